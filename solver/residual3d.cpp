// Restoring force R = f - K u and product K v of a solid level, brick by brick:
// y_e = E_e K_e u_e is added to the eight corner nodes of the brick, then the prescribed
// degrees of freedom are set to 0 (kept for the internal forces of the measures). The
// node planes are split among threads in fixed contiguous ranges; every node's value is
// put together from the same parts in the same order whichever thread computes it (see
// Planes), so the result does not depend on the number of threads. The threads are
// those of the common layer (core/parallel.h).
#include "solver/residual3d.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/parallel.h"
#include "elements/node_force3d.h"

// Eight-wide vectors stay inside these functions; no call passes one (see node_force3d.h).
#pragma GCC diagnostic ignored "-Wpsabi"

namespace {

using nodeforce3d::Load8;
using nodeforce3d::Store8;
using nodeforce3d::V8;

std::atomic<int> g_threads{0};

// Below this many nodes a second thread costs more than it saves.
constexpr int kNodesPerThread = 1 << 15;

struct Operator {
    int nnx, nny, nnz;
    const MaterialBlock* mats;
    const double* const* K;  // aligned copies of the matrices, by material (see Run)
    const double* EModul;
    const int* matOf;
    const double* u[3];
    double* out[3];
    const int* flag[3];
    const double* f[3];  // null for the product
};

// The four nodes of a face x = const of a brick, in the order (j, k), (j+1, k), (j, k+1),
// (j+1, k+1): the left face holds local nodes 0, 3, 4, 7, the right one 1, 2, 5, 6.
constexpr int kLeft[4] = {0, 3, 4, 7};
constexpr int kRight[4] = {1, 2, 5, 6};

// Lane l of a stored matrix row holds column kColumnOf[l] of the brick matrix: lanes 0..11
// the left face (face node f, direction c at 3 f + c), 12..23 the right face, so that a
// brick's forces come out face by face.
constexpr int ColumnOf(const int l) { return l < 12 ? 3 * kLeft[l / 3] + l % 3 : 3 * kRight[(l - 12) / 3] + l % 3; }

// Element plane ek: y_e = E_e K_e u_e of every brick of the plane, its local nodes 0..3
// added into bottom (node plane ek), 4..7 into top (node plane ek+1), both indexed
// within the plane. Along a row of bricks the right face of one brick is the left face
// of the next: the forces of both bricks on it are added before they go to memory. K[m]
// is the matrix of material m, 64-byte aligned, its rows in the lane order of ColumnOf.
// W: the vector width of the version (see node_force3d.h).
template <int W>
__attribute__((always_inline)) inline void ElementPlaneOf(
    const int nnx, const int nny, const int ek, const double* const* __restrict Ks, const double* __restrict E,
    const int* __restrict matOf, const double* __restrict ux, const double* __restrict uy,
    const double* __restrict uz, double* __restrict bx, double* __restrict by, double* __restrict bz,
    double* __restrict tx, double* __restrict ty, double* __restrict tz) {
    const int plane = nnx * nny;
    const int nex = nnx - 1, ney = nny - 1;
    double* const out[2][3] = {{bx, by, bz}, {tx, ty, tz}};
    int offset[8];
    nodeforce3d::LocalOffsets(nnx, plane, offset);
    const double* const comp[3] = {ux, uy, uz};
    for (int j = 0; j < ney; ++j) {
        const int e0 = j * nex + ek * nex * ney;
        const int n0 = j * nnx + ek * plane;  // in u
        const int m0 = j * nnx;               // in the plane buffers
        // Displacement q = 3 lambda + d of brick i of the row is src[q][i].
        const double* src[24];
        for (int q = 0; q < 24; ++q) src[q] = comp[q % 3] + n0 + offset[q / 3];
        alignas(64) double pend[12] = {};  // forces of the previous brick on its right face
        for (int i = 0; i < nex; ++i) {
            const int e = e0 + i;
            const double* __restrict K = Ks[matOf[e]];
            // The brick matrix is symmetric, so its column q is read as row q: y_e is a
            // sum of 24 row-vectors scaled by u_e[q]. Two partial sums per third of y_e
            // (even and odd q) halve the chain. Not unrolled: unrolled, the compiler
            // broadcasts all 24 displacements ahead of the loop and keeps most of them on
            // the stack.
            V8<W> a0 = {}, a1 = {}, a2 = {}, b0 = {}, b1 = {}, b2 = {};
#pragma GCC unroll 1
            for (int q = 0; q < 24; q += 2) {
                // A scalar operand is broadcast as it is: no 0 + x to carry out first
                // (that is not x when x is -0, so the compiler cannot drop it).
                const double s = src[q][i];
                const double t = src[q + 1][i];
                const double* r = K + 24 * q;
                a0 += Load8<W>(r) * s;
                a1 += Load8<W>(r + 8) * s;
                a2 += Load8<W>(r + 16) * s;
                b0 += Load8<W>(r + 24) * t;
                b1 += Load8<W>(r + 32) * t;
                b2 += Load8<W>(r + 40) * t;
            }
            const double Ee = E[e];
            alignas(64) double y[24];
            Store8(y, (a0 + b0) * Ee);
            Store8(y + 8, (a1 + b1) * Ee);
            Store8(y + 16, (a2 + b2) * Ee);
            alignas(64) double sum[12];
            for (int l = 0; l < 12; ++l) sum[l] = pend[l] + y[l];
            for (int l = 0; l < 12; ++l) pend[l] = y[12 + l];
#pragma GCC unroll 4
            for (int f = 0; f < 4; ++f) {
                const int m = m0 + i + (f & 1) * nnx;
                double* const* o = out[f >> 1];
                o[0][m] += sum[3 * f];
                o[1][m] += sum[3 * f + 1];
                o[2][m] += sum[3 * f + 2];
            }
        }
        for (int f = 0; f < 4; ++f) {
            const int m = m0 + nex + (f & 1) * nnx;
            for (int c = 0; c < 3; ++c) out[f >> 1][c][m] += pend[3 * f + c];
        }
    }
}

__attribute__((target("avx512f"))) void ElementPlane8(const int nnx, const int nny, const int ek, const double* const* __restrict Ks,
                  const double* __restrict E, const int* __restrict matOf, const double* __restrict ux,
                  const double* __restrict uy, const double* __restrict uz, double* __restrict bx,
                  double* __restrict by, double* __restrict bz, double* __restrict tx, double* __restrict ty,
                  double* __restrict tz) {
    ElementPlaneOf<8>(nnx, nny, ek, Ks, E, matOf, ux, uy, uz, bx, by, bz, tx, ty, tz);
}
__attribute__((target("avx2"))) void ElementPlane4(const int nnx, const int nny, const int ek, const double* const* __restrict Ks,
                  const double* __restrict E, const int* __restrict matOf, const double* __restrict ux,
                  const double* __restrict uy, const double* __restrict uz, double* __restrict bx,
                  double* __restrict by, double* __restrict bz, double* __restrict tx, double* __restrict ty,
                  double* __restrict tz) {
    ElementPlaneOf<4>(nnx, nny, ek, Ks, E, matOf, ux, uy, uz, bx, by, bz, tx, ty, tz);
}
void ElementPlane2(const int nnx, const int nny, const int ek, const double* const* __restrict Ks,
                  const double* __restrict E, const int* __restrict matOf, const double* __restrict ux,
                  const double* __restrict uy, const double* __restrict uz, double* __restrict bx,
                  double* __restrict by, double* __restrict bz, double* __restrict tx, double* __restrict ty,
                  double* __restrict tz) { ElementPlaneOf<2>(nnx, nny, ek, Ks, E, matOf, ux, uy, uz, bx, by, bz, tx, ty, tz); }

// The version of the widest vectors this processor has; all give the same bits.
void ElementPlane(const int nnx, const int nny, const int ek, const double* const* __restrict Ks,
                  const double* __restrict E, const int* __restrict matOf, const double* __restrict ux,
                  const double* __restrict uy, const double* __restrict uz, double* __restrict bx,
                  double* __restrict by, double* __restrict bz, double* __restrict tx, double* __restrict ty,
                  double* __restrict tz) {
    switch (nodeforce3d::KernelWidth()) {
        case 8: ElementPlane8(nnx, nny, ek, Ks, E, matOf, ux, uy, uz, bx, by, bz, tx, ty, tz); break;
        case 4: ElementPlane4(nnx, nny, ek, Ks, E, matOf, ux, uy, uz, bx, by, bz, tx, ty, tz); break;
        default: ElementPlane2(nnx, nny, ek, Ks, E, matOf, ux, uy, uz, bx, by, bz, tx, ty, tz); break;
    }
}

// Node planes k0..k1-1. Every node sums, from 0, what the bricks below it give (element
// plane m-1), then what those above it give (element plane m), each plane in row order:
// the same order as one pass over all planes. A thread that starts at plane k0 > 0
// works out element plane k0-1 itself, exactly as its neighbour does, for the first
// part of its plane k0; the parts that fall on planes of other threads go to scratch.
void Planes(const Operator& op, const int k0, const int k1) {
    const int nnx = op.nnx, nny = op.nny, nez = op.nnz - 1;
    const int plane = nnx * nny;
    std::vector<double> scratch(static_cast<std::size_t>(3) * plane);
    auto element = [&](int ek, double* const bot[3], double* const top[3]) {
        ElementPlane(nnx, nny, ek, op.K, op.EModul, op.matOf, op.u[0], op.u[1], op.u[2], bot[0], bot[1], bot[2],
                     top[0], top[1], top[2]);
    };
    double* const elsewhere[3] = {scratch.data(), scratch.data() + plane, scratch.data() + 2 * plane};
    auto nodePlane = [&](int m, double* out[3]) {
        for (int c = 0; c < 3; ++c) {
            out[c] = op.out[c] + static_cast<std::size_t>(m) * plane;
        }
    };
    auto clear = [&](int m) {
        double* out[3];
        nodePlane(m, out);
        for (int c = 0; c < 3; ++c) std::fill(out[c], out[c] + plane, 0.0);
    };
    clear(k0);
    if (k0 >= 1) {
        double* top[3];
        nodePlane(k0, top);
        element(k0 - 1, elsewhere, top);
    }
    for (int m = k0; m < k1; ++m) {
        double* bot[3];
        nodePlane(m, bot);
        if (m < nez) {
            double* top[3] = {elsewhere[0], elsewhere[1], elsewhere[2]};
            if (m + 1 < k1) {
                clear(m + 1);
                nodePlane(m + 1, top);
            }
            element(m, bot, top);
        }
        // Plane m is complete. Without flags (the internal forces) every row is kept.
        const std::size_t n0 = static_cast<std::size_t>(m) * plane;
        for (int c = 0; c < 3 && op.flag[c]; ++c) {
            const int* flag = op.flag[c] + n0;
            double* out = bot[c];
            if (op.f[c]) {
                const double* f = op.f[c] + n0;
                for (int n = 0; n < plane; ++n) out[n] = flag[n] == 1 ? 0.0 : f[n] - out[n];
            } else {
                for (int n = 0; n < plane; ++n)
                    if (flag[n] == 1) out[n] = 0.0;
            }
        }
    }
}

void Run(Operator op) {
    const int nodes = op.nnx * op.nny * op.nnz;
    // The hot loop reads a matrix row as whole cache lines: copy the matrices of the
    // materials in use to 64-byte aligned storage, each row in the lane order of ColumnOf.
    const int elems = (op.nnx - 1) * (op.nny - 1) * (op.nnz - 1);
    int top = -1;
    for (int e = 0; e < elems; ++e) top = std::max(top, op.matOf[e]);
    std::vector<char> used(static_cast<std::size_t>(top + 1), 0);
    for (int e = 0; e < elems; ++e) used[op.matOf[e]] = 1;
    constexpr std::size_t kMatrix = 24 * 24;
    std::vector<double> store(static_cast<std::size_t>(top + 1) * kMatrix + 8);
    double* base = store.data();
    while (reinterpret_cast<std::uintptr_t>(base) % 64 != 0) ++base;
    std::vector<const double*> matrices(static_cast<std::size_t>(top + 1), nullptr);
    for (int m = 0; m <= top; ++m) {
        if (!used[m]) continue;
        double* K = base + static_cast<std::size_t>(m) * kMatrix;
        for (int q = 0; q < 24; ++q)
            for (int l = 0; l < 24; ++l) K[24 * q + l] = op.mats[m].StiffMat[24 * q + ColumnOf(l)];
        matrices[m] = K;
    }
    op.K = matrices.data();
    int threads = g_threads.load();
    if (threads <= 0) threads = std::min(par::Threads(), std::max(1, nodes / kNodesPerThread));
    threads = std::max(1, std::min(threads, op.nnz));
    // Contiguous ranges of node planes, one a thread; a range's bounds depend on the count
    // the region really got, each range is computed whole by one thread.
    const auto team = [&] {
        par::Team(threads, [&](const long t, const long count) {
            const int k0 = static_cast<int>(op.nnz * t / count), k1 = static_cast<int>(op.nnz * (t + 1) / count);
            const double began = par::Seconds();
            Planes(op, k0, k1);
            // The calling thread's own pace stands in for a run on one thread (see Site).
            if (t == 0) par::NoteOwnPace(static_cast<long>(k1 - k0) * op.nnx * op.nny, par::Seconds() - began);
        });
    };
    const auto alone = [&] { Planes(op, 0, op.nnz); };
    // A count set by SetSolidOperatorThreads is taken as it is; otherwise the faster
    // way lately (core/parallel.h), the same result either way.
    static par::Site site;
    if (threads <= 1)
        alone();
    else if (g_threads.load() > 0)
        team();
    else
        par::Timed(site, nodes, team, alone);
}

}  // namespace

void SetSolidOperatorThreads(int count) { g_threads.store(std::max(0, count)); }

int GetRestoringForce3d(int nnx, int nny, int nnz, MaterialBlock* Materials, double* EModul, int* EModulInt,
                        double* Ux, double* Uy, double* Uz, double* Rx, double* Ry, double* Rz, int* BCFlagX,
                        int* BCFlagY, int* BCFlagZ, double* BCValuesX, double* BCValuesY, double* BCValuesZ) {
    const Operator op{nnx,          nny,          nnz,
                      Materials,    nullptr,      EModul,       EModulInt,
                      {Ux, Uy, Uz}, {Rx, Ry, Rz}, {BCFlagX, BCFlagY, BCFlagZ},
                      {BCValuesX, BCValuesY, BCValuesZ}};
    Run(op);
    return 1;
}

int GetRestoringForceIncrement3d(int nnx, int nny, int nnz, MaterialBlock* Materials, double* EModul,
                                 int* EModulInt, double* Vx, double* Vy, double* Vz, double* Qx, double* Qy,
                                 double* Qz, int* BCFlagX, int* BCFlagY, int* BCFlagZ, double*, double*, double*) {
    const Operator op{nnx,          nny,          nnz,
                      Materials,    nullptr,      EModul,       EModulInt,
                      {Vx, Vy, Vz}, {Qx, Qy, Qz}, {BCFlagX, BCFlagY, BCFlagZ},
                      {nullptr, nullptr, nullptr}};
    Run(op);
    return 1;
}

int GetInternalForce3d(int nnx, int nny, int nnz, MaterialBlock* Materials, double* EModul, int* EModulInt,
                       const double* Ux, const double* Uy, const double* Uz, double* Fx, double* Fy, double* Fz) {
    const Operator op{nnx,          nny,          nnz,
                      Materials,    nullptr,      EModul,       EModulInt,
                      {Ux, Uy, Uz}, {Fx, Fy, Fz}, {nullptr, nullptr, nullptr},
                      {nullptr, nullptr, nullptr}};
    Run(op);
    return 1;
}
