// Gauss-Seidel sweep of the solid problem, node by node in memory order; x, then y,
// then z of a node, each direction seeing the new values before it:
//   u_c <- u_c + omega (f_c - F_c) / D_c,   D_c = (sum_e E_e) Kref[c][c].
// Nodes on the box surface gather their force brick by brick through the existence
// tests. Interior rows carry the bricks along x: the four bricks right of a node are
// the four left of the next one, so each node gathers only four bricks' displacements
// (scaled by their moduli) and reuses four; the reused ones hold the previous node's
// values from before its update, and its 3x3 coupling with this node times its change
// brings the forces up to date. The three forces of a node are summed from its own
// values before the update; its own 3x3 coupling then brings the y force up to the new
// x and the z force up to the new x and y. This is the same arithmetic as relaxing each
// direction from the current values, in another order of the sums, and keeps the
// chain from one node to the next down to a few multiply-adds.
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
using nodeforce3d::Splat8;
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
constexpr int kPrevLocal[4] = {0, 3, 4, 7};  // local number of node (i-1, j, k) there

// The vectors of a brick are written and read whole: a wide load right after narrow
// stores to the same place would wait for them to reach the cache.
struct Brick {
    V8 w[3];          // E_e times the brick's 24 displacements, local order x, y, z per node
    const double* K;  // the brick's unit-modulus matrix
    double E;         // its modulus
};

// Fills slot b with the brick whose local node 0 is node o and element e.
static inline void Gather(Brick& b, const Arrays& a, const int e, const int o, const int* off) {
    const double* __restrict ux = a.u[0];
    const double* __restrict uy = a.u[1];
    const double* __restrict uz = a.u[2];
    const int o0 = o + off[0], o1 = o + off[1], o2 = o + off[2], o3 = o + off[3];
    const int o4 = o + off[4], o5 = o + off[5], o6 = o + off[6], o7 = o + off[7];
    const V8 E = Splat8(a.E[e]);
    b.w[0] = E * V8{ux[o0], uy[o0], uz[o0], ux[o1], uy[o1], uz[o1], ux[o2], uy[o2]};
    b.w[1] = E * V8{uz[o2], ux[o3], uy[o3], uz[o3], ux[o4], uy[o4], uz[o4], ux[o5]};
    b.w[2] = E * V8{uy[o5], uz[o5], ux[o6], uy[o6], uz[o6], ux[o7], uy[o7], uz[o7]};
    b.K = a.mats[a.matOf[e]].StiffMat;
    b.E = a.E[e];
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
    // Change of the previous node (i - 1) in this sweep: the left bricks carry its old
    // values, and C (its coupling with this node) brings the forces up to date.
    double px = 0.0, py = 0.0, pz = 0.0;
    for (int i = 1; i < nnx - 1; ++i) {
        const int n = rowNode + i;
#pragma GCC unroll 4
        for (int s = 0; s < 4; ++s) Gather(right[s], a, rowElem + i + elemShift[s], n + nodeShift[s], off);
        // F_c = sum_e K_e[3 lambda + c] . (E_e u_e), three partial vectors per direction.
        V8 fx0 = {}, fx1 = {}, fx2 = {}, fy0 = {}, fy1 = {}, fy2 = {}, fz0 = {}, fz1 = {}, fz2 = {};
        double S = 0.0, a10 = 0.0, a20 = 0.0, a21 = 0.0;
        double C[3][3] = {};
#pragma GCC unroll 8
        for (int s = 0; s < 8; ++s) {
            const Brick& b = s < 4 ? right[s] : left[s - 4];
            const int l = s < 4 ? kRightLambda[s] : kLeftLambda[s - 4];
            const double* r = b.K + 72 * l;  // rows 3l, 3l+1, 3l+2
            const V8 w0 = b.w[0], w1 = b.w[1], w2 = b.w[2];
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
            if (s >= 4) {
                // The previous node is local node lambda - 1 (1 -> 0, 2 -> 3, 5 -> 4, 6 -> 7).
                const int m = kPrevLocal[s - 4];
                for (int c = 0; c < 3; ++c)
                    for (int d = 0; d < 3; ++d) C[c][d] += b.E * r[24 * c + 3 * m + d];
            }
        }
        double Fx = Sum8(fx0 + fx1 + fx2) + (C[0][0] * px + C[0][1] * py + C[0][2] * pz);
        double Fy = Sum8(fy0 + fy1 + fy2) + (C[1][0] * px + C[1][1] * py + C[1][2] * pz);
        double Fz = Sum8(fz0 + fz1 + fz2) + (C[2][0] * px + C[2][1] * py + C[2][2] * pz);
        // Kref: the brick in which the node is local node 0. omega / D is formed apart
        // from the force, off the chain from one node to the next.
        const double* Kref = right[0].K;
        const double Dx = S * Kref[0], Dy = S * Kref[25], Dz = S * Kref[50];
        const bool freeX = a.flag[0][n] != 1 && Dx != 0.0;
        const bool freeY = a.flag[1][n] != 1 && Dy != 0.0;
        const bool freeZ = a.flag[2][n] != 1 && Dz != 0.0;
        const double wx = freeX ? w / Dx : 0.0, wy = freeY ? w / Dy : 0.0, wz = freeZ ? w / Dz : 0.0;
        const double dx = wx * (a.f[0][n] - Fx);
        Fy += a10 * dx;
        Fz += a20 * dx;
        const double dy = wy * (a.f[1][n] - Fy);
        Fz += a21 * dy;
        const double dz = wz * (a.f[2][n] - Fz);
        ux[n] += dx;
        uy[n] += dy;
        uz[n] += dz;
        px = dx;
        py = dy;
        pz = dz;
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
