// Matrix-free restoring force R = f - K u, product K v and correction update on a
// plane level; 0 at every prescribed degree of freedom, so that the product is the
// operator of the free-free block.
//
// Every node's value depends on the input alone, so the rows are shared among threads
// in any way without changing a bit.
#include "solver/residual.h"

#include "core/parallel.h"
#include "elements/node_force2d.h"

namespace {

// Rows per chunk: at least this many nodes, so a chunk outweighs handing it out.
inline long RowGrain(int nnx) { return 1 + (1L << 14) / nnx; }

template <class Op>
void ByRows(int nny, int nnx, const Op& rows) {
    par::For(nny, RowGrain(nnx), [&](long i0, long i1) { rows(static_cast<int>(i0), static_cast<int>(i1)); });
}

template <class Mat>
void RestoringForce(int nnx, int nny, const Mat& mat, const double* EModul, const double* Ux, const double* Uy,
                    double* __restrict Rx, double* __restrict Ry, const int* __restrict flagX,
                    const int* __restrict flagY, const double* __restrict fx, const double* __restrict fy) {
    const auto put = [=](const int n, const nodeforce::NodeSum& s) {
        Rx[n] = flagX[n] == 1 ? 0.0 : fx[n] - s.Fx;
        Ry[n] = flagY[n] == 1 ? 0.0 : fy[n] - s.Fy;
    };
    ByRows(nny, nnx, [&](int i0, int i1) { nodeforce::ForRows<false>(nnx, nny, mat, EModul, Ux, Uy, put, i0, i1); });
}

template <class Mat>
void Product(int nnx, int nny, const Mat& mat, const double* EModul, const double* Vx, const double* Vy,
             double* __restrict Qx, double* __restrict Qy, const int* __restrict flagX, const int* __restrict flagY) {
    const auto put = [=](const int n, const nodeforce::NodeSum& s) {
        Qx[n] = flagX[n] == 1 ? 0.0 : s.Fx;
        Qy[n] = flagY[n] == 1 ? 0.0 : s.Fy;
    };
    ByRows(nny, nnx, [&](int i0, int i1) { nodeforce::ForRows<false>(nnx, nny, mat, EModul, Vx, Vy, put, i0, i1); });
}

}  // namespace

int GetRestoringForce2(int nnx, int nny, double* EModul, int* EModulInt, MaterialBlock* Materials, double* Ux,
                       double* Uy, double* Rx, double* Ry, int* BCFlagX, int* BCFlagY, double* BCValuesX,
                       double* BCValuesY) {
    nodeforce::WithMaterials(Materials, EModulInt, [&](const auto& mat) {
        RestoringForce(nnx, nny, mat, EModul, Ux, Uy, Rx, Ry, BCFlagX, BCFlagY, BCValuesX, BCValuesY);
    });
    return 1;
}

int GetRestoringForce(int nnx, int nny, double* K, double* EModul, double* Ux, double* Uy, double* Rx, double* Ry,
                      int* BCFlagX, int* BCFlagY, double* BCValuesX, double* BCValuesY) {
    RestoringForce(nnx, nny, nodeforce::OneMatrix{K}, EModul, Ux, Uy, Rx, Ry, BCFlagX, BCFlagY, BCValuesX, BCValuesY);
    return 1;
}

int GetRestoringForceIncrement2(int nnx, int nny, double* EModul, int* EModulInt, MaterialBlock* Materials,
                                double* Vx, double* Vy, double* Qx, double* Qy, int* BCFlagX, int* BCFlagY,
                                double* /*BCValuesX*/, double* /*BCValuesY*/) {
    nodeforce::WithMaterials(Materials, EModulInt, [&](const auto& mat) {
        Product(nnx, nny, mat, EModul, Vx, Vy, Qx, Qy, BCFlagX, BCFlagY);
    });
    return 1;
}

int GetRestoringForceIncrement(int nnx, int nny, double* K, double* EModul, double* Vx, double* Vy, double* Qx,
                               double* Qy, int* BCFlagX, int* BCFlagY, double* /*BCValuesX*/, double* /*BCValuesY*/) {
    Product(nnx, nny, nodeforce::OneMatrix{K}, EModul, Vx, Vy, Qx, Qy, BCFlagX, BCFlagY);
    return 1;
}

int AddIncrement(int nnx, int nny, double* Ux, double* Uy, double* dUx, double* dUy, int* BCFlagX, int* BCFlagY,
                 double factor) {
    const int count = nnx * nny;
    double* __restrict ux = Ux;
    double* __restrict uy = Uy;
    const double* __restrict dx = dUx;
    const double* __restrict dy = dUy;
    const int* __restrict flagX = BCFlagX;
    const int* __restrict flagY = BCFlagY;
    const double a = factor;
    par::For(count, 1L << 14, [=](long b, long e) {
        for (long n = b; n < e; ++n) {
            if (flagX[n] == 0) ux[n] += a * dx[n];
            if (flagY[n] == 0) uy[n] += a * dy[n];
        }
    });
    return 1;
}
