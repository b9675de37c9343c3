// Restriction and bilinear interpolation between two nested 2D levels. Coarse node
// (J, I) lies on fine node (a*J, a*I). Both operators touch each fine value a fixed
// number of times and allocate nothing. Coarse rows (restriction) and coarse row
// intervals (interpolation) go to the threads; each output value is written by one of
// them from the same terms, so the split changes no bit.
#include "solver/transfer.h"

#include <cstdlib>

#include "core/parallel.h"
#include "solver/transfer_targets.h"

namespace {
// Restriction of one component. Each coarse value is summed in the order k (fine row
// offset) outer, l (fine column offset) inner; the coarse row is swept for every
// (k, l) so the inner loop runs over consecutive coarse nodes.
void RestrictComponent(int fnnx, int fnny, const double* __restrict f, int cnnx, int cnny, double* __restrict c,
                       int a) {
    (void)fnny;
    const double inva = 1.0 / a;
    // A coarse row reads a fine rows per coarse row of its own and their neighbours.
    const long grain = 1 + (1L << 14) / (static_cast<long>(a) * a * cnnx);
    par::For(cnny, grain, [=](long I0, long I1) {
        for (int I = static_cast<int>(I0); I < I1; ++I) {
            const int kmin = I >= 1 ? 1 - a : 0;
            const int kmax = I < cnny - 1 ? a - 1 : 0;
            double* __restrict crow = c + static_cast<long>(I) * cnnx;
            for (int J = 0; J < cnnx; ++J) crow[J] = 0.0;
            for (int k = kmin; k <= kmax; ++k) {
                const double wk = 1.0 - std::abs(k) * inva;
                const double* __restrict frow = f + static_cast<long>(a * I + k) * fnnx;
                for (int l = 1 - a; l <= a - 1; ++l) {
                    // w(k, l) = (1 - |k|/a)(1 - |l|/a): exact for a power of two.
                    const double w = wk * (1.0 - std::abs(l) * inva);
                    // Coarse columns that have a fine column at offset l.
                    const int J0 = l < 0 ? 1 : 0;
                    const int J1 = l > 0 ? cnnx - 2 : cnnx - 1;
                    if (a == 1) {
                        for (int J = J0; J <= J1; ++J) crow[J] += w * frow[J + l];
                    } else if (a == 2) {
                        for (int J = J0; J <= J1; ++J) crow[J] += w * frow[2 * J + l];
                    } else {
                        for (int J = J0; J <= J1; ++J) crow[J] += w * frow[a * J + l];
                    }
                }
            }
        }
    });
}

// Bilinear interpolation of one component, fine row by fine row (between coarse rows I
// and I+1; the last interval also takes the last row): the values on the coarse columns
// and the blends between them, each fine value formed and put once.
using transfer::AddToFree;
using transfer::WriteTo;

template <class Put>
void InterpolComponent(int cnnx, int cnny, const double* __restrict c, int fnnx, const Put put, int a,
                       const double* __restrict w) {
    const long grain = 1 + (1L << 14) / (static_cast<long>(a) * a * cnnx);
    par::For(cnny - 1, grain, [=](long I0, long I1) {
        for (int I = static_cast<int>(I0); I < I1; ++I) {
            const double* __restrict c0 = c + static_cast<long>(I) * cnnx;
            const double* __restrict c1 = c0 + cnnx;
            const int kmax = I + 2 == cnny ? a : a - 1;
            for (int k = 0; k <= kmax; ++k) {
                const double wk = w[k];
                const double vk = 1.0 - wk;
                const long row = static_cast<long>(a * I + k) * fnnx;
                // Each fine value once: those on the coarse columns, and between two of them
                // the blend of the pair.
                double left = vk * c0[0] + wk * c1[0];
                put(row, left);
                for (int J = 0; J + 1 < cnnx; ++J) {
                    const double right = vk * c0[J + 1] + wk * c1[J + 1];
                    if (a == 2) {
                        put(row + 2 * J + 1, 0.5 * left + 0.5 * right);
                    } else {
                        for (int m = 1; m < a; ++m) put(row + a * J + m, (1.0 - w[m]) * left + w[m] * right);
                    }
                    put(row + a * J + a, right);
                    left = right;
                }
            }
        }
    });
}
}  // namespace

int TransForceOnCoarseMesh(int fineNnx, int fineNny, const double* fx, const double* fy, int coarseNnx,
                           int coarseNny, double* cx, double* cy) {
    const int a = (fineNnx - 1) / (coarseNnx - 1);
    RestrictComponent(fineNnx, fineNny, fx, coarseNnx, coarseNny, cx, a);
    RestrictComponent(fineNnx, fineNny, fy, coarseNnx, coarseNny, cy, a);
    return 1;
}

int InterpolDispsOnFineMesh(int coarseNnx, int coarseNny, const double* cx, const double* cy, int fineNnx,
                            int fineNny, double* fx, double* fy, double* weights) {
    (void)fineNny;
    const int a = (fineNnx - 1) / (coarseNnx - 1);
    // w_k = k/a, k = 0..a.
    for (int k = 0; k <= a; ++k) weights[k] = static_cast<double>(k) / a;
    InterpolComponent(coarseNnx, coarseNny, cx, fineNnx, WriteTo{fx}, a, weights);
    InterpolComponent(coarseNnx, coarseNny, cy, fineNnx, WriteTo{fy}, a, weights);
    return 1;
}

int InterpolAddDispsOnFineMesh(int coarseNnx, int coarseNny, const double* cx, const double* cy, int fineNnx,
                               int fineNny, double* ux, double* uy, const int* flagX, const int* flagY,
                               double* weights) {
    (void)fineNny;
    const int a = (fineNnx - 1) / (coarseNnx - 1);
    for (int k = 0; k <= a; ++k) weights[k] = static_cast<double>(k) / a;
    InterpolComponent(coarseNnx, coarseNny, cx, fineNnx, AddToFree{ux, flagX}, a, weights);
    InterpolComponent(coarseNnx, coarseNny, cy, fineNnx, AddToFree{uy, flagY}, a, weights);
    return 1;
}
