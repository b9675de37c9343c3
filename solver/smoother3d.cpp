// Gauss-Seidel sweep of the solid problem, node by node in memory order; x, then y,
// then z of a node, each direction seeing the new values before it:
//   u_c <- u_c + omega (f_c - F_c) / D_c,   D_c = (sum_e E_e) Kref[c][c],
// which is the node's diagonal while its bricks share one Poisson's ratio; on a table of
// several ratios D_c = sum_e E_e K_e[c][c], brick by brick (see TrueDivisors).
// The forces are gathered on packed node planes (see node_force3d.h): when plane k is
// relaxed, planes k-1 (already new), k and k+1 are packed, and every change is written to
// the packed copy as well, so the rows behind the node hold new values and those ahead
// old ones, as the order demands. Along a row the pairs of nodes are carried from one
// node to the next: the pair (i-1, i) of the node's own row still holds node i-1 from
// before its update, and node i-1's coupling with this node times its change brings the
// forces up to date. The three forces of a node are summed from its own values before
// the update; its own 3x3 coupling then brings the y force up to the new x and the z
// force up to the new x and y. This is the same arithmetic as relaxing each direction
// from the current values, in another order of the sums, and keeps the chain from one
// node to the next down to a few multiply-adds.
//
// On several threads the node planes are dealt round-robin and run as a pipeline: plane k
// relaxes row j once plane k-1 has relaxed row j+1, so every node sees new values in the
// plane below and old ones in the plane above, as in the single-thread order, and the
// result is the same to the last bit. Each thread packs its own three planes: its plane
// and the one above whole when it starts (nobody changes them yet), the one below row by
// row as that plane's thread finishes them.
//
// The backward sweep is the mirror image: last node first, at each node z, then y, then
// x, with the same divisors, so that a forward sweep followed by a backward one is the
// symmetric Gauss-Seidel step of the same system. The same kernels run it against the
// order: the pairs carried along a row are (i, i+1), the packed plane k+1 is the new one
// and k-1 the old one, and the pipeline runs from the top plane down.
#include "solver/smoother3d.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <memory>
#include <vector>

#include "core/parallel.h"
#include "elements/node_force3d.h"

// Eight-wide vectors stay inside these functions; no call passes one (see node_force3d.h).
#pragma GCC diagnostic ignored "-Wpsabi"

namespace {

using nodeforce3d::kDx;
using nodeforce3d::kDy;
using nodeforce3d::kDz;
using nodeforce3d::Lane;
using nodeforce3d::Sum8;
using nodeforce3d::V8;

struct Arrays {
    int nnx, nny, nnz;
    const MaterialBlock* mats;
    const double* E;
    const int* matOf;
    double* u[3];
    const int* flag[3];
    const double* f[3];
    double omega;
    bool mixedDiagonals;  // the table's materials differ in their diagonal (Poisson's ratio)
};

// Whether two materials of the table have different diagonals (c, c) of their unit
// matrices: those depend on Poisson's ratio only, and the same for every corner of a brick.
bool MixedDiagonals(const MaterialBlock* mats, const int* matOf, const long bricks) {
    const double* first = nullptr;
    for (long e = 0; e < bricks; ++e) {
        const double* K = mats[matOf[e]].StiffMat;
        if (!first) first = K;
        if (K != first && (K[0] != first[0] || K[25] != first[25] || K[50] != first[50])) return true;
    }
    return false;
}

// omega / D_c of node i of the row with the node's true diagonal D_c = sum_e E_e K_e[c][c],
// brick by brick with the brick's own matrix (bricks in the order lambda = 0..7; a ghost
// brick adds 0), into wD, and whether D_c is not 0. Where the node's bricks differ in
// Poisson's ratio, (sum_e E_e) times one brick's entry can lie far below the true
// diagonal (a ratio of -0.9 raises it about sixfold), and the sweep then over-relaxes
// beyond 2 and diverges. The diagonal of a unit matrix depends on Poisson's ratio only,
// the same for every corner: entry (c, c) of local node 0 stands for all eight.
__attribute__((always_inline)) inline void TrueDivisors(const nodeforce3d::RowView& v, const int i,
                                                        const double omega, bool stiff[3], double wD[3]) {
    double D[3] = {0.0, 0.0, 0.0};
    for (int l = 0; l < 8; ++l) {
        const int bxi = 1 - kDx[l], byi = 1 - kDy[l], bzi = 1 - kDz[l];
        const int b = byi + 2 * bzi;
        const double E = v.E[b][i + bxi];
        const double* K = v.K[b][i + bxi];  // rearranged: entry (c, c) of node 0 at c (kPaddedRow + 1)
        for (int c = 0; c < 3; ++c) D[c] += E * K[c * (nodeforce3d::kPaddedRow + 1)];
    }
    for (int c = 0; c < 3; ++c) {
        stiff[c] = D[c] != 0.0;
        wD[c] = stiff[c] ? omega / D[c] : 0.0;
    }
}

// The material whose local-node-0 diagonal gives the divisor of node (i, j, k): that
// of the brick where the node is local node 0 inside the box, of the last existing brick
// in the order lambda = 0..7 on its surface; -1 when the node has no brick.
int Reference(const Arrays& a, const int i, const int j, const int k) {
    const int nex = a.nnx - 1, ney = a.nny - 1, nez = a.nnz - 1;
    const bool interior = i > 0 && j > 0 && k > 0 && i < nex && j < ney && k < nez;
    int m = -1;
    for (int l = 0; l < 8; ++l) {
        const int ei = i - kDx[l], ej = j - kDy[l], ek = k - kDz[l];
        if (ei < 0 || ej < 0 || ek < 0 || ei >= nex || ej >= ney || ek >= nez) continue;
        m = a.matOf[ei + (ej + ek * ney) * nex];
        if (interior) break;
    }
    return m;
}

constexpr int kCouplingDoubles = 16;

// The directions of a node in the order the sweep relaxes them: x, y, z in memory order,
// z, y, x against it.
template <bool kBackward>
constexpr int kDir[3] = {kBackward ? 2 : 0, 1, kBackward ? 0 : 2};

// Row (j, k); center is the packed copy of this row, kept up to date; couplings has
// room for kCouplingDoubles per node of the row, forces for three. W: the vector width
// of the version (see node_force3d.h). kBackward: the row right to left, each node z,
// then y, then x; below, "previous" is the node the sweep has just left (i-1 in memory
// order, i+1 against it) and the directions are numbered in the order they are relaxed.
template <int W, bool kBackward, bool kFromRest = false>
__attribute__((always_inline)) inline void SweepRowOf(const nodeforce3d::RowView& v, double* center,
                                                      double* couplings, double* forces,
                                                      const nodeforce3d::PaddedMatrices& pm, const Arrays& a,
                                                      const int j, const int k) {
    constexpr int o0 = kDir<kBackward>[0], o1 = kDir<kBackward>[1], o2 = kDir<kBackward>[2];
    // Lanes of the previous node and of the node itself in G, of the node itself in H
    // (see NodeCouplings).
    constexpr int prevG = kBackward ? 4 : 0, selfG = kBackward ? 0 : 4, selfH = kBackward ? 4 : 0;
    const int nnx = a.nnx;
    const int n0 = (j + k * a.nny) * nnx;
    const bool innerRow = j > 0 && k > 0 && j < a.nny - 1 && k < a.nnz - 1;
    double* __restrict u0 = a.u[o0] + n0;
    double* __restrict u1 = a.u[o1] + n0;
    double* __restrict u2 = a.u[o2] + n0;
    const double* f0 = a.f[o0] + n0;
    const double* f1 = a.f[o1] + n0;
    const double* f2 = a.f[o2] + n0;
    const int nex = nnx - 1;
    const int e0 = (j + k * (a.nny - 1)) * nex;
    const double w = a.omega;
    // The forces of the whole row from the values before the row is relaxed: the rows
    // around it are as the order wants them, and within the row only the previous node
    // (through C) and node i itself (through its own coupling) move before node i is
    // relaxed. Every node here is independent of the others, so this loop runs at the
    // width of the vector units; the chain from one node to the next is left to the
    // loop below.
    for (int i = 0; i < nnx; ++i) {
        V8<W> acc[3] = {};
        if constexpr (kFromRest)
            nodeforce3d::NodeForceFromRest<W>(v, i, acc);
        else
            nodeforce3d::NodeForce<W>(v, i, acc);
        forces[3 * i] = Sum8(acc[0]);
        forces[3 * i + 1] = Sum8(acc[1]);
        forces[3 * i + 2] = Sum8(acc[2]);
    }
    // Then node by node the couplings and divisors, which depend on the moduli and flags
    // only: C (3x3, direction c's coupling with direction d of the previous node), a10,
    // a20, a21 (the second direction's coupling with the node's own first, the third's
    // with its first and second), omega / D of each direction (0 for a direction that
    // stays) and which directions move (bits 1, 2, 4); and the update, whose chain runs
    // from one node to the next. The couplings of the next node do not wait for that
    // chain, so the processor works them out while the chain runs.
    // Change of the previous node in this sweep (0 before the first).
    double p0 = 0.0, p1 = 0.0, p2 = 0.0;
    for (int s = 0; s < nnx; ++s) {
        const int i = kBackward ? nnx - 1 - s : s;
        double* cp = couplings + kCouplingDoubles * i;
        {
            V8<W> G[3] = {}, H[3] = {};
            double S = 0.0;
            nodeforce3d::NodeCouplings<W, kBackward>(v, i, G, H, S);
            for (int c = 0; c < 3; ++c)
                for (int d = 0; d < 3; ++d) cp[3 * c + d] = Lane(G[kDir<kBackward>[c]], prevG + kDir<kBackward>[d]);
            cp[9] = Lane(G[o1], selfG + o0) + Lane(H[o1], selfH + o0);
            cp[10] = Lane(G[o2], selfG + o0) + Lane(H[o2], selfH + o0);
            cp[11] = Lane(G[o2], selfG + o1) + Lane(H[o2], selfH + o1);
            // omega / D = (omega / S) / Kref[c][c]: one division per node, the reciprocals
            // of the diagonals come with the matrices.
            const int mref = innerRow && i > 0 && i < nnx - 1 ? a.matOf[e0 + i] : Reference(a, i, j, k);
            const double* Kref = mref >= 0 ? a.mats[mref].StiffMat : nullptr;
            const double* inverse = mref >= 0 ? pm.InverseDiagonal(mref) : nullptr;
            const double wS = Kref && S != 0.0 ? w / S : 0.0;
            bool stiff[3];
            double wD[3];
            if (a.mixedDiagonals) {
                TrueDivisors(v, i, w, stiff, wD);
            } else {
                for (int c = 0; c < 3; ++c) {
                    stiff[c] = Kref && S * Kref[25 * c] != 0.0;
                    wD[c] = wS * inverse[c];
                }
            }
            int moves = 0;
            for (int c = 0; c < 3; ++c) {
                const int dir = kDir<kBackward>[c];
                const bool free = a.flag[dir][n0 + i] != 1 && stiff[dir];
                cp[12 + c] = free ? wD[dir] : 0.0;
                moves |= free ? 1 << c : 0;
            }
            cp[15] = moves;
        }
        // Sums ordered so that the chain from the previous node's last change (p2) to
        // this node's last one is one multiply-add per step: the terms in p0 and p1,
        // known earlier, are added first.
        const double a10 = cp[9], a20 = cp[10], a21 = cp[11];
        const double w0 = cp[12], w1 = cp[13], w2 = cp[14];
        const int moves = static_cast<int>(cp[15]);
        const bool free0 = moves & 1, free1 = moves & 2, free2 = moves & 4;
        const double F0 = (forces[3 * i + o0] + cp[0] * p0 + cp[1] * p1) + cp[2] * p2;
        const double d0 = free0 ? w0 * f0[i] - w0 * F0 : 0.0;
        const double F1 = (forces[3 * i + o1] + cp[3] * p0 + cp[4] * p1 + cp[5] * p2) + a10 * d0;
        const double d1 = free1 ? w1 * f1[i] - w1 * F1 : 0.0;
        const double F2 = (forces[3 * i + o2] + cp[6] * p0 + cp[7] * p1 + cp[8] * p2 + a20 * d0) + a21 * d1;
        const double d2 = free2 ? w2 * f2[i] - w2 * F2 : 0.0;
        // A prescribed value is not touched at all (not even -0 turned into +0).
        if (free0) center[4 * i + o0] = u0[i] = u0[i] + d0;
        if (free1) center[4 * i + o1] = u1[i] = u1[i] + d1;
        if (free2) center[4 * i + o2] = u2[i] = u2[i] + d2;
        p0 = d0;
        p1 = d1;
        p2 = d2;
    }
}

template <bool kBackward, bool kFromRest = false>
__attribute__((target("avx512f"))) void SweepRow8(const nodeforce3d::RowView& v, double* center, double* couplings,
                                                  double* forces, const nodeforce3d::PaddedMatrices& pm,
                                                  const Arrays& a, const int j, const int k) {
    SweepRowOf<8, kBackward, kFromRest>(v, center, couplings, forces, pm, a, j, k);
}
template <bool kBackward, bool kFromRest = false>
__attribute__((target("avx2"))) void SweepRow4(const nodeforce3d::RowView& v, double* center, double* couplings,
                                               double* forces, const nodeforce3d::PaddedMatrices& pm,
                                               const Arrays& a, const int j, const int k) {
    SweepRowOf<4, kBackward, kFromRest>(v, center, couplings, forces, pm, a, j, k);
}
template <bool kBackward, bool kFromRest = false>
void SweepRow2(const nodeforce3d::RowView& v, double* center, double* couplings, double* forces,
               const nodeforce3d::PaddedMatrices& pm, const Arrays& a, const int j, const int k) {
    SweepRowOf<2, kBackward, kFromRest>(v, center, couplings, forces, pm, a, j, k);
}

// The version of the widest vectors this processor has; all give the same bits.
template <bool kBackward, bool kFromRest = false>
void SweepRow(const nodeforce3d::RowView& v, double* center, double* couplings, double* forces,
              const nodeforce3d::PaddedMatrices& pm, const Arrays& a, const int j, const int k) {
    switch (nodeforce3d::KernelWidth()) {
        case 8: SweepRow8<kBackward, kFromRest>(v, center, couplings, forces, pm, a, j, k); break;
        case 4: SweepRow4<kBackward, kFromRest>(v, center, couplings, forces, pm, a, j, k); break;
        default: SweepRow2<kBackward, kFromRest>(v, center, couplings, forces, pm, a, j, k); break;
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

namespace {

// How many rows of a plane are relaxed, on a cache line of its own.
struct alignas(64) PlaneProgress {
    std::atomic<int> rows{0};
};

// Packs row j of plane k (inside the box) from the displacement arrays.
void PackRow(nodeforce3d::PackedPlanes& planes, const Arrays& a, const int j, const int k) {
    double* p = planes.Row(j, k);
    const int n0 = (j + k * a.nny) * a.nnx;
    for (int i = 0; i < a.nnx; ++i) {
        p[4 * i] = a.u[0][n0 + i];
        p[4 * i + 1] = a.u[1][n0 + i];
        p[4 * i + 2] = a.u[2][n0 + i];
    }
}

// The order's own coordinates: plane kk and row jj of the order are grid plane kk and
// row jj in memory order, nnz-1-kk and nny-1-jj against it. The pipeline and the packing
// are written in them: the mirror of the box has the same neighbourhoods, so "the plane
// below" is the one relaxed before (k+1 in a backward sweep) and "the plane above" the
// one still to come. Plane -1 and plane nnz of the order are the ghost planes.
template <bool kBackward>
struct Order {
    int nny, nnz;
    int Plane(const int kk) const { return kBackward ? nnz - 1 - kk : kk; }
    int Row(const int jj) const { return kBackward ? nny - 1 - jj : jj; }
};

// Below this many nodes the sweep stays on one thread.
constexpr long kPipelineNodes = 1L << 15;

template <bool kBackward, bool kFromRest>
void PipelinedSweep(const Arrays& a, const nodeforce3d::PaddedMatrices& pm, const int threads) {
    const int nnx = a.nnx, nny = a.nny, nnz = a.nnz;
    const int nex = nnx - 1, ney = nny - 1, nez = nnz - 1;
    const Order<kBackward> order{nny, nnz};
    const std::unique_ptr<PlaneProgress[]> progress(new PlaneProgress[nnz]);
    par::Sleeps sleeps;
    const double start = par::Seconds();
    int teamSize = 1;
    par::Team(threads, [&](const int t, const int count) {
        if (t == 0) teamSize = count;
        double slept = 0.0, own = 0.0;
        long ownNodes = 0;
        nodeforce3d::PackedPlanes planes(nnx, nny, nnz);
        nodeforce3d::BrickRow rows[4];
        nodeforce3d::RowView v;
        std::vector<double> couplings(static_cast<std::size_t>(kCouplingDoubles) * nnx);
        std::vector<double> forces(static_cast<std::size_t>(3) * nnx);
        for (int kk = t; kk < nnz; kk += count) {
            const int k = order.Plane(kk);
            planes.Pack(k, a.u[0], a.u[1], a.u[2]);
            planes.Pack(order.Plane(kk + 1), a.u[0], a.u[1], a.u[2]);
            if (kk == 0) planes.Pack(order.Plane(-1), a.u[0], a.u[1], a.u[2]);
            for (int jj = 0; jj < nny; ++jj) {
                if (kk > 0) {
                    // Rows jj-1..jj+1 of the plane below are final; rows up to jj are packed.
                    const int need = std::min(nny, jj + 2);
                    slept += par::WaitUntilAtLeast(progress[kk - 1].rows, need);
                    for (int r = jj == 0 ? 0 : jj + 1; r < need; ++r)
                        PackRow(planes, a, order.Row(r), order.Plane(kk - 1));
                }
                const int j = order.Row(jj);
                const double began = t == 0 ? par::Seconds() : 0.0;
                nodeforce3d::ViewRow(v, rows, planes, j, k, nex, ney, nez, a.E, a.matOf, pm);
                SweepRow<kBackward, kFromRest>(v, planes.Row(j, k), couplings.data(), forces.data(), pm, a, j, k);
                if (t == 0) own += par::Seconds() - began;
                par::Announce(progress[kk].rows, jj + 1);
            }
            ownNodes += static_cast<long>(nnx) * nny;
        }
        sleeps.Add(slept);
        // The calling thread's pace on its planes' rows, its waits left out, stands in for
        // a sweep on one thread (see par::Site).
        if (t == 0) par::NoteOwnPace(ownNodes, own);
    });
    sleeps.Judge(par::Seconds() - start, teamSize);
}

// relaxed: how many node planes of the order are relaxed (nnz: all of them).
template <bool kBackward, bool kFromRest>
void SequentialSweep(const Arrays& a, const nodeforce3d::PaddedMatrices& pm, const int relaxed) {
    const int nnx = a.nnx, nny = a.nny, nnz = a.nnz;
    const int nex = nnx - 1, ney = nny - 1, nez = nnz - 1;
    const Order<kBackward> order{nny, nnz};
    double* Ux = a.u[0];
    double* Uy = a.u[1];
    double* Uz = a.u[2];
    nodeforce3d::PackedPlanes planes(nnx, nny, nnz);
    nodeforce3d::BrickRow rows[4];
    nodeforce3d::RowView v;
    std::vector<double> couplings(static_cast<std::size_t>(kCouplingDoubles) * nnx);
    std::vector<double> forces(static_cast<std::size_t>(3) * nnx);
    planes.Pack(order.Plane(-1), Ux, Uy, Uz);
    planes.Pack(order.Plane(0), Ux, Uy, Uz);
    for (int kk = 0; kk < relaxed; ++kk) {
        // The plane above goes where the one two below was; the plane below and this one
        // already hold what the sweep wrote into them.
        const int k = order.Plane(kk);
        planes.Pack(order.Plane(kk + 1), Ux, Uy, Uz);
        for (int jj = 0; jj < nny; ++jj) {
            const int j = order.Row(jj);
            nodeforce3d::ViewRow(v, rows, planes, j, k, nex, ney, nez, a.E, a.matOf, pm);
            SweepRow<kBackward, kFromRest>(v, planes.Row(j, k), couplings.data(), forces.data(), pm, a, j, k);
        }
    }
}

// kFromRest: the forward sweep over displacements all at +0 (see NodeForceFromRest).
// planes: how many node planes are relaxed, the first ones of the order (-1: all). The
// divisors and the matrices are those of the whole box either way, so a node of those
// planes takes the values the whole sweep gives it.
template <bool kBackward, bool kFromRest = false>
int Sweep(int nnx, int nny, int nnz, MaterialBlock* Materials, double* EModul, int* EModulInt, double* Ux,
          double* Uy, double* Uz, double omega, int* BCFlagX, int* BCFlagY, int* BCFlagZ, double* BCValuesX,
          double* BCValuesY, double* BCValuesZ, const int planes = -1) {
    const Arrays a{nnx,
                   nny,
                   nnz,
                   Materials,
                   EModul,
                   EModulInt,
                   {Ux, Uy, Uz},
                   {BCFlagX, BCFlagY, BCFlagZ},
                   {BCValuesX, BCValuesY, BCValuesZ},
                   omega,
                   MixedDiagonals(Materials, EModulInt, static_cast<long>(nnx - 1) * (nny - 1) * (nnz - 1))};
    const int nex = nnx - 1, ney = nny - 1, nez = nnz - 1;
    const nodeforce3d::PaddedMatrices pm(Materials, EModulInt, nex * ney * nez);
    const int threads = std::min(par::Threads(), nnz / 2);
    const long nodes = static_cast<long>(nnx) * nny * nnz;
    if (planes >= 0 && planes < nnz) {
        SequentialSweep<kBackward, kFromRest>(a, pm, planes);
        return 1;
    }
    if (threads > 1 && nodes >= kPipelineNodes) {
        // The result is the same either way; the site (one per direction) keeps to the
        // faster one.
        static par::Site site;
        par::Timed(
            site, nodes, [&] { PipelinedSweep<kBackward, kFromRest>(a, pm, threads); },
            [&] { SequentialSweep<kBackward, kFromRest>(a, pm, nnz); });
        return 1;
    }
    SequentialSweep<kBackward, kFromRest>(a, pm, nnz);
    return 1;
}

}  // namespace

int GetLocalDisplacements_GS_3d(int nnx, int nny, int nnz, MaterialBlock* Materials, double* EModul, int* EModulInt,
                                double* Ux, double* Uy, double* Uz, double omega, int* BCFlagX, int* BCFlagY,
                                int* BCFlagZ, double* BCValuesX, double* BCValuesY, double* BCValuesZ) {
    return Sweep<false>(nnx, nny, nnz, Materials, EModul, EModulInt, Ux, Uy, Uz, omega, BCFlagX, BCFlagY, BCFlagZ,
                        BCValuesX, BCValuesY, BCValuesZ);
}

int GetLocalDisplacements_GS_3d_backward(int nnx, int nny, int nnz, MaterialBlock* Materials, double* EModul,
                                         int* EModulInt, double* Ux, double* Uy, double* Uz, double omega,
                                         int* BCFlagX, int* BCFlagY, int* BCFlagZ, double* BCValuesX,
                                         double* BCValuesY, double* BCValuesZ) {
    return Sweep<true>(nnx, nny, nnz, Materials, EModul, EModulInt, Ux, Uy, Uz, omega, BCFlagX, BCFlagY, BCFlagZ,
                       BCValuesX, BCValuesY, BCValuesZ);
}

int GetLocalDisplacements_GS_3d_from_rest(int nnx, int nny, int nnz, MaterialBlock* Materials, double* EModul,
                                          int* EModulInt, double* Ux, double* Uy, double* Uz, double omega,
                                          int* BCFlagX, int* BCFlagY, int* BCFlagZ, double* BCValuesX,
                                          double* BCValuesY, double* BCValuesZ) {
    return Sweep<false, true>(nnx, nny, nnz, Materials, EModul, EModulInt, Ux, Uy, Uz, omega, BCFlagX, BCFlagY,
                              BCFlagZ, BCValuesX, BCValuesY, BCValuesZ);
}

int GetLocalDisplacements_GS_3d_first_plane(int nnx, int nny, int nnz, MaterialBlock* Materials, double* EModul,
                                            int* EModulInt, double* Ux, double* Uy, double* Uz, double omega,
                                            int* BCFlagX, int* BCFlagY, int* BCFlagZ, double* BCValuesX,
                                            double* BCValuesY, double* BCValuesZ) {
    return Sweep<false>(nnx, nny, nnz, Materials, EModul, EModulInt, Ux, Uy, Uz, omega, BCFlagX, BCFlagY, BCFlagZ,
                        BCValuesX, BCValuesY, BCValuesZ, 1);
}
