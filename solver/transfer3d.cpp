// Trilinear interpolation and its transpose between two nested solid levels. Both are
// written as gathers: every output value (a fine node for the interpolation, a coarse
// node for the restriction) is summed from its inputs in a fixed order and written once,
// so the rows of the output are independent of each other and the result does not depend
// on the order in which rows are computed: the planes of the output are shared out among
// the threads. Nothing is allocated.
#include "solver/transfer3d.h"

#include "core/parallel.h"
#include "solver/transfer_targets.h"

namespace {

// Planes per chunk: enough nodes that waking a thread pays.
long PlaneGrain(long plane) { return plane >= 4096 ? 1 : 4096 / (plane > 0 ? plane : 1); }

// Position of fine index f on the coarse axis: the coarse node at or below it, and the
// weight t = (f mod a)/a of the next coarse node (0 when f lies on a coarse node).
struct AxisPos {
    int lo;
    double t;
};
inline AxisPos Locate(int f, int a, double inva) {
    const int lo = f / a;
    return {lo, static_cast<double>(f - lo * a) * inva};
}

// One component. Fine row (j, k) is the blend of at most four coarse rows (two in y, two
// in z, weights 1 - t and t); along x, fine node aI takes the blended coarse value at I
// and fine node aI + m the blend (1 - m/a) v(I) + (m/a) v(I + 1).
using transfer::AddToFree;
using transfer::WriteTo;

template <class Put>
void InterpolComponent(int cnnx, int cnny, const double* __restrict c, int fnnx, int fnny, int fnnz, const Put put,
                       int a) {
    const double inva = 1.0 / a;
    const long cplane = static_cast<long>(cnnx) * cnny;
    const long fplane = static_cast<long>(fnnx) * fnny;
    par::For(fnnz, PlaneGrain(fplane), [=](long k0, long k1) {
        for (int k = static_cast<int>(k0); k < k1; ++k) {
            const AxisPos pz = Locate(k, a, inva);
            for (int j = 0; j < fnny; ++j) {
                const AxisPos py = Locate(j, a, inva);
                // The coarse rows of the blend and their weights; a weight-0 row is left out
                // (it may lie outside the grid on the last fine row or plane).
                const double* rows[4];
                double w[4];
                int nr = 0;
                for (int dz = 0; dz < 2; ++dz) {
                    const double wz = dz == 0 ? 1.0 - pz.t : pz.t;
                    if (wz == 0.0) continue;
                    for (int dy = 0; dy < 2; ++dy) {
                        const double wy = dy == 0 ? 1.0 - py.t : py.t;
                        if (wy == 0.0) continue;
                        rows[nr] = c + (pz.lo + dz) * cplane + static_cast<long>(py.lo + dy) * cnnx;
                        w[nr] = wz * wy;
                        ++nr;
                    }
                }
                const long frow = k * fplane + static_cast<long>(j) * fnnx;
                auto blend = [&](int I) {
                    double v = w[0] * rows[0][I];
                    for (int r = 1; r < nr; ++r) v += w[r] * rows[r][I];
                    return v;
                };
                double left = blend(0);
                put(frow, left);
                for (int I = 0; I + 1 < cnnx; ++I) {
                    const double right = blend(I + 1);
                    for (int m = 1; m < a; ++m) {
                        const double t = m * inva;
                        put(frow + a * I + m, (1.0 - t) * left + t * right);
                    }
                    put(frow + a * I + a, right);
                    left = right;
                }
            }
        }
    });
}

// One component. Coarse node (I, J, K) = sum over fine offsets (l, m, n), |l|, |m|, |n| < a
// and inside the grid, of w(n) w(m) w(l) f(aI + l, aJ + m, aK + n); summed n outer, then m,
// then l, each (n, m) row first summed along l.
void RestrictComponent(int fnnx, int fnny, const double* __restrict f, int cnnx, int cnny, int cnnz,
                       double* __restrict c, int a) {
    const double inva = 1.0 / a;
    const long cplane = static_cast<long>(cnnx) * cnny;
    const long fplane = static_cast<long>(fnnx) * fnny;
    par::For(cnnz, PlaneGrain(fplane * a), [=](long K0, long K1) {
        for (int K = static_cast<int>(K0); K < K1; ++K) {
            const int nmin = K >= 1 ? 1 - a : 0;
            const int nmax = K < cnnz - 1 ? a - 1 : 0;
            for (int J = 0; J < cnny; ++J) {
                const int mmin = J >= 1 ? 1 - a : 0;
                const int mmax = J < cnny - 1 ? a - 1 : 0;
                double* __restrict crow = c + K * cplane + static_cast<long>(J) * cnnx;
                for (int I = 0; I < cnnx; ++I) crow[I] = 0.0;
                for (int n = nmin; n <= nmax; ++n) {
                    const double wn = 1.0 - (n < 0 ? -n : n) * inva;
                    for (int m = mmin; m <= mmax; ++m) {
                        const double wnm = wn * (1.0 - (m < 0 ? -m : m) * inva);
                        const double* __restrict frow =
                            f + (static_cast<long>(a) * K + n) * fplane + static_cast<long>(a * J + m) * fnnx;
                        for (int I = 0; I < cnnx; ++I) {
                            const int lmin = I >= 1 ? 1 - a : 0;
                            const int lmax = I < cnnx - 1 ? a - 1 : 0;
                            const double* __restrict p = frow + a * I;
                            double s = 0.0;
                            for (int l = lmin; l <= lmax; ++l) s += (1.0 - (l < 0 ? -l : l) * inva) * p[l];
                            crow[I] += wnm * s;
                        }
                    }
                }
            }
        }
    });
}

}  // namespace

int TransForceOnCoarseMesh3d(int fineNnx, int fineNny, int fineNnz, const double* fx, const double* fy,
                             const double* fz, int coarseNnx, int coarseNny, int coarseNnz, double* cx, double* cy,
                             double* cz) {
    (void)fineNnz;
    const int a = (fineNnx - 1) / (coarseNnx - 1);
    RestrictComponent(fineNnx, fineNny, fx, coarseNnx, coarseNny, coarseNnz, cx, a);
    RestrictComponent(fineNnx, fineNny, fy, coarseNnx, coarseNny, coarseNnz, cy, a);
    RestrictComponent(fineNnx, fineNny, fz, coarseNnx, coarseNny, coarseNnz, cz, a);
    return 1;
}

int InterpolDispsOnFineMesh3d(int coarseNnx, int coarseNny, int coarseNnz, const double* cx, const double* cy,
                              const double* cz, int fineNnx, int fineNny, int fineNnz, double* fx, double* fy,
                              double* fz) {
    (void)coarseNnz;
    const int a = (fineNnx - 1) / (coarseNnx - 1);
    InterpolComponent(coarseNnx, coarseNny, cx, fineNnx, fineNny, fineNnz, WriteTo{fx}, a);
    InterpolComponent(coarseNnx, coarseNny, cy, fineNnx, fineNny, fineNnz, WriteTo{fy}, a);
    InterpolComponent(coarseNnx, coarseNny, cz, fineNnx, fineNny, fineNnz, WriteTo{fz}, a);
    return 1;
}

int InterpolAddDispsOnFineMesh3d(int coarseNnx, int coarseNny, int coarseNnz, const double* cx, const double* cy,
                                 const double* cz, int fineNnx, int fineNny, int fineNnz, double* ux, double* uy,
                                 double* uz, const int* flagX, const int* flagY, const int* flagZ) {
    (void)coarseNnz;
    const int a = (fineNnx - 1) / (coarseNnx - 1);
    InterpolComponent(coarseNnx, coarseNny, cx, fineNnx, fineNny, fineNnz, AddToFree{ux, flagX}, a);
    InterpolComponent(coarseNnx, coarseNny, cy, fineNnx, fineNny, fineNnz, AddToFree{uy, flagY}, a);
    InterpolComponent(coarseNnx, coarseNny, cz, fineNnx, fineNny, fineNnz, AddToFree{uz, flagZ}, a);
    return 1;
}
