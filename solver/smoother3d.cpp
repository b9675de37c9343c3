// Gauss-Seidel sweep of the solid problem, node by node in memory order; x, then y,
// then z of a node, each direction seeing the new values before it:
//   u_c <- u_c + omega (f_c - F_c) / D_c,   D_c = (sum_e E_e) Kref[c][c].
// Nodes on the box surface gather their force brick by brick through the existence
// tests. Interior rows carry the bricks along x: the four bricks right of a node are
// the four left of the next one, so each node gathers only four bricks' displacements
// (scaled by their moduli) and reuses four. The three forces of a node are summed from
// its values before the update; the node's own 3x3 coupling then brings the y force
// up to the new x and the z force up to the new x and y, which is the same arithmetic
// as relaxing each direction from the current values, in another order of the sums.
#include "solver/smoother3d.h"

#include "elements/node_force3d.h"
#include "meso/materials.h"

// Eight-wide vectors stay inside these functions; no call passes one (see node_force3d.h).
#pragma GCC diagnostic ignored "-Wpsabi"

namespace {

using nodeforce3d::kDx;
using nodeforce3d::kDy;
using nodeforce3d::kDz;
using nodeforce3d::Load8;
using nodeforce3d::Store8;
using nodeforce3d::Sum8;
using nodeforce3d::V8;

struct Arrays {
    const MaterialBlock* mats;
    const double* E;
    const int* matOf;
    double* u[3];
    const int* flag[3];
    const double* f[3];
    double omega;
};

// Any node (i, j, k): the bricks outside the grid are skipped; each direction reads
// the displacements as they are at that moment.
void BoundaryNode(const Arrays& a, const int i, const int j, const int k, const int nnx, const int nny,
                  const int nnz) {
    const int nex = nnx - 1, ney = nny - 1, nez = nnz - 1;
    const int plane = nnx * nny;
    const int n = i + j * nnx + k * plane;
    for (int c = 0; c < 3; ++c) {
        if (a.flag[c][n] == 1) continue;
        double F = 0.0, S = 0.0;
        const double* Kref = nullptr;
        for (int l = 0; l < 8; ++l) {
            const int ei = i - kDx[l], ej = j - kDy[l], ek = k - kDz[l];
            if (ei < 0 || ej < 0 || ek < 0 || ei >= nex || ej >= ney || ek >= nez) continue;
            const int e = ei + ej * nex + ek * nex * ney;
            const int o = ei + ej * nnx + ek * plane;
            const double* K = a.mats[a.matOf[e]].StiffMat;
            GetResForceOfOneElement3d(a.E[e], K, a.u[0] + o, a.u[1] + o, a.u[2] + o, nnx, nny, l, &F, c);
            S += a.E[e];
            Kref = K;
        }
        const double D = Kref ? S * Kref[25 * c] : 0.0;
        if (D != 0.0) a.u[c][n] += a.omega * (a.f[c][n] - F) / D;
    }
}

// Slots of the eight bricks around an interior node: 0..3 the right-hand bricks
// (lambda 0, 3, 4, 7), 4..7 the left-hand ones (lambda 1, 2, 5, 6). Stepping right,
// brick lambda 0 becomes lambda 1, 3 becomes 2, 4 becomes 5 and 7 becomes 6.
constexpr int kRightLambda[4] = {0, 3, 4, 7};
constexpr int kLeftLambda[4] = {1, 2, 5, 6};

struct Brick {
    alignas(64) double w[24];  // E_e times the brick's displacements, local order
    const double* K;           // the brick's unit-modulus matrix
    double E;                  // its modulus
};

// Fills slot b with the brick whose local node 0 is node o and element e.
static inline void Gather(Brick& b, const Arrays& a, const int e, const int o, const int* off) {
    const double E = a.E[e];
    const double* __restrict ux = a.u[0];
    const double* __restrict uy = a.u[1];
    const double* __restrict uz = a.u[2];
    for (int m = 0; m < 8; ++m) {
        b.w[3 * m] = E * ux[o + off[m]];
        b.w[3 * m + 1] = E * uy[o + off[m]];
        b.w[3 * m + 2] = E * uz[o + off[m]];
    }
    b.K = a.mats[a.matOf[e]].StiffMat;
    b.E = E;
}

// The interior nodes 1..nnx-2 of row (j, k), 0 < j < nny-1, 0 < k < nnz-1.
__attribute__((target_clones("avx512f", "avx2", "default"))) void InteriorRow(const Arrays& a, const int j,
                                                                                const int k, const int nnx,
                                                                                const int nny) {
    const int nex = nnx - 1, ney = nny - 1;
    const int plane = nnx * nny, eplane = nex * ney;
    int off[8];
    nodeforce3d::LocalOffsets(nnx, plane, off);
    // Local-node-0 node and element of the four right-hand bricks of node (i, j, k),
    // relative to (i, j, k): lambda 0 at (i, j, k), 3 at (i, j-1, k), 4 at (i, j, k-1),
    // 7 at (i, j-1, k-1).
    const int rowNode = j * nnx + k * plane;
    const int rowElem = j * nex + k * eplane;
    const int nodeShift[4] = {0, -nnx, -plane, -nnx - plane};
    const int elemShift[4] = {0, -nex, -eplane, -nex - eplane};
    Brick buf[8];
    Brick* right = buf;
    Brick* left = buf + 4;
    // Node 1's left bricks are node 0's right-hand ones.
    for (int s = 0; s < 4; ++s) Gather(left[s], a, rowElem + elemShift[s], rowNode + nodeShift[s], off);
    double* const ux = a.u[0];
    double* const uy = a.u[1];
    double* const uz = a.u[2];
    const double w = a.omega;
    for (int i = 1; i < nnx - 1; ++i) {
        const int n = rowNode + i;
        for (int s = 0; s < 4; ++s) Gather(right[s], a, rowElem + i + elemShift[s], n + nodeShift[s], off);
        // F_c = sum_e K_e[3 lambda + c] . (E_e u_e), three partial vectors per direction.
        V8 fx0 = {}, fx1 = {}, fx2 = {}, fy0 = {}, fy1 = {}, fy2 = {}, fz0 = {}, fz1 = {}, fz2 = {};
        double S = 0.0, a10 = 0.0, a20 = 0.0, a21 = 0.0;
        for (int s = 0; s < 8; ++s) {
            const Brick& b = s < 4 ? right[s] : left[s - 4];
            const int l = s < 4 ? kRightLambda[s] : kLeftLambda[s - 4];
            const double* r = b.K + 72 * l;  // rows 3l, 3l+1, 3l+2
            const V8 w0 = Load8(b.w), w1 = Load8(b.w + 8), w2 = Load8(b.w + 16);
            fx0 += Load8(r) * w0;
            fx1 += Load8(r + 8) * w1;
            fx2 += Load8(r + 16) * w2;
            fy0 += Load8(r + 24) * w0;
            fy1 += Load8(r + 32) * w1;
            fy2 += Load8(r + 40) * w2;
            fz0 += Load8(r + 48) * w0;
            fz1 += Load8(r + 56) * w1;
            fz2 += Load8(r + 64) * w2;
            // The node's own coupling y-x, z-x, z-y in this brick.
            S += b.E;
            a10 += b.E * r[24 + 3 * l];
            a20 += b.E * r[48 + 3 * l];
            a21 += b.E * r[48 + 3 * l + 1];
        }
        double Fx = Sum8(fx0 + fx1 + fx2);
        double Fy = Sum8(fy0 + fy1 + fy2);
        double Fz = Sum8(fz0 + fz1 + fz2);
        // Kref: the brick in which the node is local node 0.
        const double* Kref = right[0].K;
        double x = ux[n], y = uy[n], z = uz[n];
        const double Dx = S * Kref[0], Dy = S * Kref[25], Dz = S * Kref[50];
        if (a.flag[0][n] != 1 && Dx != 0.0) {
            const double d = w * (a.f[0][n] - Fx) / Dx;
            x += d;
            Fy += a10 * d;
            Fz += a20 * d;
        }
        if (a.flag[1][n] != 1 && Dy != 0.0) {
            const double d = w * (a.f[1][n] - Fy) / Dy;
            y += d;
            Fz += a21 * d;
        }
        if (a.flag[2][n] != 1 && Dz != 0.0) z += w * (a.f[2][n] - Fz) / Dz;
        ux[n] = x;
        uy[n] = y;
        uz[n] = z;
        // The right-hand bricks go on as the next node's left ones, with this node's
        // new values: it is local node 0, 3, 4, 7 in them.
        for (int s = 0; s < 4; ++s) {
            Brick& b = right[s];
            const int l = kRightLambda[s];
            b.w[3 * l] = b.E * x;
            b.w[3 * l + 1] = b.E * y;
            b.w[3 * l + 2] = b.E * z;
        }
        Brick* t = left;
        left = right;
        right = t;
    }
}

}  // namespace

void GetResForceOfOneElement3d(double E, const double* K, const double* Ux, const double* Uy, const double* Uz,
                               int nnx, int nny, int lambda, double* acc, int c) {
    const int plane = nnx * nny;
    int off[8];
    nodeforce3d::LocalOffsets(nnx, plane, off);
    const double* row = K + 24 * (3 * lambda + c);
    double s = 0.0;
    for (int m = 0; m < 8; ++m)
        s += row[3 * m] * Ux[off[m]] + row[3 * m + 1] * Uy[off[m]] + row[3 * m + 2] * Uz[off[m]];
    *acc += E * s;
}

int GetLocalDisplacements_GS_3d(int nnx, int nny, int nnz, MaterialBlock* Materials, double* EModul, int* EModulInt,
                                double* Ux, double* Uy, double* Uz, double omega, int* BCFlagX, int* BCFlagY,
                                int* BCFlagZ, double* BCValuesX, double* BCValuesY, double* BCValuesZ) {
    const Arrays a{Materials,
                   EModul,
                   EModulInt,
                   {Ux, Uy, Uz},
                   {BCFlagX, BCFlagY, BCFlagZ},
                   {BCValuesX, BCValuesY, BCValuesZ},
                   omega};
    for (int k = 0; k < nnz; ++k) {
        for (int j = 0; j < nny; ++j) {
            const bool surface = k == 0 || k == nnz - 1 || j == 0 || j == nny - 1 || nnx < 3;
            if (surface) {
                for (int i = 0; i < nnx; ++i) BoundaryNode(a, i, j, k, nnx, nny, nnz);
                continue;
            }
            BoundaryNode(a, 0, j, k, nnx, nny, nnz);
            InteriorRow(a, j, k, nnx, nny);
            BoundaryNode(a, nnx - 1, j, k, nnx, nny, nnz);
        }
    }
    return 1;
}
