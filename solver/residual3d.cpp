// Restoring force R = f - K u and product K v of a solid level, assembled brick by
// brick: y_e = E_e K_e u_e is added to the eight corner nodes of the brick, then the
// prescribed degrees of freedom are set to 0. The brick matrix is symmetric, so its
// column q is read as row q: y_e is a sum of 24 row-vectors scaled by u_e[q], which
// runs on full vector registers without horizontal sums.
#include "solver/residual3d.h"

#include "elements/node_force3d.h"
#include "meso/materials.h"

// Eight-wide vectors stay inside these functions; no call passes one (see node_force3d.h).
#pragma GCC diagnostic ignored "-Wpsabi"

namespace {

using nodeforce3d::Load8;
using nodeforce3d::Store8;
using nodeforce3d::V8;

// out_x, out_y, out_z = K u over all bricks (the outputs are cleared first). Along a
// row of bricks the right face of one brick is the left face of the next: its twelve
// displacements are carried over instead of loaded again, and the forces of both
// bricks on it are added before they go to memory.
__attribute__((target_clones("avx512f", "avx2", "default"))) void Accumulate(
    const int nnx, const int nny, const int nnz, const MaterialBlock* __restrict mats, const double* __restrict E,
    const int* __restrict matOf, const double* __restrict ux, const double* __restrict uy,
    const double* __restrict uz, double* __restrict ox, double* __restrict oy, double* __restrict oz) {
    const int count = nnx * nny * nnz;
    for (int n = 0; n < count; ++n) ox[n] = oy[n] = oz[n] = 0.0;
    const int nex = nnx - 1, ney = nny - 1, nez = nnz - 1;
    const int plane = nnx * nny;
    // The four nodes of a face x = const, in the order (j, k), (j+1, k), (j, k+1),
    // (j+1, k+1); the left face holds local nodes 0, 3, 4, 7, the right one 1, 2, 5, 6.
    const int face[4] = {0, nnx, plane, nnx + plane};
    constexpr int kLeft[4] = {0, 3, 4, 7};
    constexpr int kRight[4] = {1, 2, 5, 6};
    for (int k = 0; k < nez; ++k) {
        for (int j = 0; j < ney; ++j) {
            const int e0 = j * nex + k * nex * ney;
            const int n0 = j * nnx + k * plane;
            alignas(64) double u[24];
            double pend[12];  // forces of the previous brick on its right face
            for (int f = 0; f < 4; ++f) {
                u[3 * kLeft[f]] = ux[n0 + face[f]];
                u[3 * kLeft[f] + 1] = uy[n0 + face[f]];
                u[3 * kLeft[f] + 2] = uz[n0 + face[f]];
                pend[3 * f] = pend[3 * f + 1] = pend[3 * f + 2] = 0.0;
            }
            for (int i = 0; i < nex; ++i) {
                const int e = e0 + i;
                const int n = n0 + i;
#pragma GCC unroll 4
                for (int f = 0; f < 4; ++f) {
                    u[3 * kRight[f]] = ux[n + 1 + face[f]];
                    u[3 * kRight[f] + 1] = uy[n + 1 + face[f]];
                    u[3 * kRight[f] + 2] = uz[n + 1 + face[f]];
                }
                const double* __restrict K = mats[matOf[e]].StiffMat;
                // Two partial sums per third of y_e (even and odd q) halve the chain.
                V8 a0 = {}, a1 = {}, a2 = {}, b0 = {}, b1 = {}, b2 = {};
#pragma GCC unroll 12
                for (int q = 0; q < 24; q += 2) {
                    const V8 s = V8{} + u[q];
                    const V8 t = V8{} + u[q + 1];
                    const double* r = K + 24 * q;
                    a0 += Load8(r) * s;
                    a1 += Load8(r + 8) * s;
                    a2 += Load8(r + 16) * s;
                    b0 += Load8(r + 24) * t;
                    b1 += Load8(r + 32) * t;
                    b2 += Load8(r + 40) * t;
                }
                const V8 Ee = V8{} + E[e];
                alignas(64) double y[24];
                Store8(y, Ee * (a0 + b0));
                Store8(y + 8, Ee * (a1 + b1));
                Store8(y + 16, Ee * (a2 + b2));
#pragma GCC unroll 4
                for (int f = 0; f < 4; ++f) {
                    const int m = n + face[f];
                    ox[m] += pend[3 * f] + y[3 * kLeft[f]];
                    oy[m] += pend[3 * f + 1] + y[3 * kLeft[f] + 1];
                    oz[m] += pend[3 * f + 2] + y[3 * kLeft[f] + 2];
                    pend[3 * f] = y[3 * kRight[f]];
                    pend[3 * f + 1] = y[3 * kRight[f] + 1];
                    pend[3 * f + 2] = y[3 * kRight[f] + 2];
                    // The right face becomes the next brick's left face.
                    u[3 * kLeft[f]] = u[3 * kRight[f]];
                    u[3 * kLeft[f] + 1] = u[3 * kRight[f] + 1];
                    u[3 * kLeft[f] + 2] = u[3 * kRight[f] + 2];
                }
            }
            for (int f = 0; f < 4; ++f) {
                const int m = n0 + nex + face[f];
                ox[m] += pend[3 * f];
                oy[m] += pend[3 * f + 1];
                oz[m] += pend[3 * f + 2];
            }
        }
    }
}

}  // namespace

int GetRestoringForce3d(int nnx, int nny, int nnz, MaterialBlock* Materials, double* EModul, int* EModulInt,
                        double* Ux, double* Uy, double* Uz, double* Rx, double* Ry, double* Rz, int* BCFlagX,
                        int* BCFlagY, int* BCFlagZ, double* BCValuesX, double* BCValuesY, double* BCValuesZ) {
    Accumulate(nnx, nny, nnz, Materials, EModul, EModulInt, Ux, Uy, Uz, Rx, Ry, Rz);
    const int count = nnx * nny * nnz;
    // R = f - K u at free dofs, 0 at prescribed ones.
    for (int n = 0; n < count; ++n) {
        Rx[n] = BCFlagX[n] == 1 ? 0.0 : BCValuesX[n] - Rx[n];
        Ry[n] = BCFlagY[n] == 1 ? 0.0 : BCValuesY[n] - Ry[n];
        Rz[n] = BCFlagZ[n] == 1 ? 0.0 : BCValuesZ[n] - Rz[n];
    }
    return 1;
}

int GetRestoringForceIncrement3d(int nnx, int nny, int nnz, MaterialBlock* Materials, double* EModul,
                                 int* EModulInt, double* Vx, double* Vy, double* Vz, double* Qx, double* Qy,
                                 double* Qz, int* BCFlagX, int* BCFlagY, int* BCFlagZ, double*, double*, double*) {
    Accumulate(nnx, nny, nnz, Materials, EModul, EModulInt, Vx, Vy, Vz, Qx, Qy, Qz);
    const int count = nnx * nny * nnz;
    for (int n = 0; n < count; ++n) {
        if (BCFlagX[n] == 1) Qx[n] = 0.0;
        if (BCFlagY[n] == 1) Qy[n] = 0.0;
        if (BCFlagZ[n] == 1) Qz[n] = 0.0;
    }
    return 1;
}
