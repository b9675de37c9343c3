// Restoring force R = f - K u and product K v of a solid level, gathered node by node:
// each node's three forces are summed from its eight bricks (ghost bricks of modulus 0
// outside the grid) on packed node planes (see node_force3d.h), then the prescribed
// degrees of freedom are set to 0. A node reads only the input and writes only its own
// outputs, so the planes are split among threads in fixed contiguous ranges; every node
// is computed by the same instructions in the same order whichever thread runs it.
#include "solver/residual3d.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "elements/node_force3d.h"
#include "meso/materials.h"

// Eight-wide vectors stay inside these functions; no call passes one (see node_force3d.h).
#pragma GCC diagnostic ignored "-Wpsabi"

namespace {

using nodeforce3d::Load8;
using nodeforce3d::Sum8;
using nodeforce3d::V8;

std::atomic<int> g_threads{0};

// Below this many nodes a second thread costs more than it saves.
constexpr int kNodesPerThread = 1 << 15;

struct Operator {
    int nnx, nny, nnz;
    const double* EModul;
    const int* matOf;
    const double* u[3];
    double* out[3];
    const int* flag[3];
    const double* f[3];  // null for the product
    const nodeforce3d::PaddedMatrices* pm;
};

// Row (j, k): out = f - F or F at free dofs, 0 at prescribed ones.
__attribute__((target_clones("avx512f", "avx2", "default"))) void Row(const nodeforce3d::RowView& v, const int nnx,
                                                                        const int n0, const Operator& op) {
    V8 L[9];
    for (int r = 0; r < 9; ++r) L[r] = Load8(v.P[r] - 4);
    double* __restrict ox = op.out[0] + n0;
    double* __restrict oy = op.out[1] + n0;
    double* __restrict oz = op.out[2] + n0;
    const int* gx = op.flag[0] + n0;
    const int* gy = op.flag[1] + n0;
    const int* gz = op.flag[2] + n0;
    for (int i = 0; i < nnx; ++i) {
        V8 R[9];
#pragma GCC unroll 9
        for (int r = 0; r < 9; ++r) R[r] = Load8(v.P[r] + 4 * i);
        V8 acc[3] = {};
        nodeforce3d::NodeForce(v, i, L, R, acc);
        const double Fx = Sum8(acc[0]), Fy = Sum8(acc[1]), Fz = Sum8(acc[2]);
        if (op.f[0]) {
            ox[i] = gx[i] == 1 ? 0.0 : op.f[0][n0 + i] - Fx;
            oy[i] = gy[i] == 1 ? 0.0 : op.f[1][n0 + i] - Fy;
            oz[i] = gz[i] == 1 ? 0.0 : op.f[2][n0 + i] - Fz;
        } else {
            ox[i] = gx[i] == 1 ? 0.0 : Fx;
            oy[i] = gy[i] == 1 ? 0.0 : Fy;
            oz[i] = gz[i] == 1 ? 0.0 : Fz;
        }
#pragma GCC unroll 9
        for (int r = 0; r < 9; ++r) L[r] = R[r];
    }
}

// Node planes k0..k1-1.
void Planes(const Operator& op, const int k0, const int k1) {
    const int nnx = op.nnx, nny = op.nny, nnz = op.nnz;
    const int nex = nnx - 1, ney = nny - 1, nez = nnz - 1;
    nodeforce3d::PackedPlanes planes(nnx, nny, nnz);
    nodeforce3d::BrickRow rows[4];
    nodeforce3d::RowView v;
    planes.Pack(k0 - 1, op.u[0], op.u[1], op.u[2]);
    planes.Pack(k0, op.u[0], op.u[1], op.u[2]);
    for (int k = k0; k < k1; ++k) {
        planes.Pack(k + 1, op.u[0], op.u[1], op.u[2]);
        for (int j = 0; j < nny; ++j) {
            nodeforce3d::ViewRow(v, rows, planes, j, k, nex, ney, nez, op.EModul, op.matOf, *op.pm);
            Row(v, nnx, (j + k * nny) * nnx, op);
        }
    }
}

void Run(const Operator& op) {
    const int nodes = op.nnx * op.nny * op.nnz;
    int threads = g_threads.load();
    if (threads <= 0)
        threads = std::min(static_cast<int>(std::max(1u, std::thread::hardware_concurrency())),
                           std::max(1, nodes / kNodesPerThread));
    threads = std::max(1, std::min(threads, op.nnz));
    std::vector<std::thread> pool;
    int done = 1;  // ranges 1..done-1 run on their own threads, range 0 here
    for (int t = 1; t < threads; ++t) {
        const int k0 = static_cast<int>(static_cast<long>(op.nnz) * t / threads);
        const int k1 = static_cast<int>(static_cast<long>(op.nnz) * (t + 1) / threads);
        try {
            pool.emplace_back(Planes, std::cref(op), k0, k1);
            done = t + 1;
        } catch (...) {
            break;  // no more threads to be had: the rest runs here
        }
    }
    Planes(op, 0, static_cast<int>(static_cast<long>(op.nnz) * 1 / threads));
    if (done < threads) Planes(op, static_cast<int>(static_cast<long>(op.nnz) * done / threads), op.nnz);
    for (std::thread& t : pool) t.join();
}

}  // namespace

void SetSolidOperatorThreads(int count) { g_threads.store(std::max(0, count)); }

int GetRestoringForce3d(int nnx, int nny, int nnz, MaterialBlock* Materials, double* EModul, int* EModulInt,
                        double* Ux, double* Uy, double* Uz, double* Rx, double* Ry, double* Rz, int* BCFlagX,
                        int* BCFlagY, int* BCFlagZ, double* BCValuesX, double* BCValuesY, double* BCValuesZ) {
    const nodeforce3d::PaddedMatrices pm(Materials, EModulInt, (nnx - 1) * (nny - 1) * (nnz - 1));
    const Operator op{nnx,          nny,          nnz,
                      EModul,       EModulInt,    {Ux, Uy, Uz},
                      {Rx, Ry, Rz}, {BCFlagX, BCFlagY, BCFlagZ}, {BCValuesX, BCValuesY, BCValuesZ},
                      &pm};
    Run(op);
    return 1;
}

int GetRestoringForceIncrement3d(int nnx, int nny, int nnz, MaterialBlock* Materials, double* EModul,
                                 int* EModulInt, double* Vx, double* Vy, double* Vz, double* Qx, double* Qy,
                                 double* Qz, int* BCFlagX, int* BCFlagY, int* BCFlagZ, double*, double*, double*) {
    const nodeforce3d::PaddedMatrices pm(Materials, EModulInt, (nnx - 1) * (nny - 1) * (nnz - 1));
    const Operator op{nnx,          nny,          nnz,
                      EModul,       EModulInt,    {Vx, Vy, Vz},
                      {Qx, Qy, Qz}, {BCFlagX, BCFlagY, BCFlagZ}, {nullptr, nullptr, nullptr},
                      &pm};
    Run(op);
    return 1;
}
