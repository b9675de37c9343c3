// Solid-model kernels and their baseline solver.
//  1. At n^3 nodes (default 129): one Gauss-Seidel sweep forward and one backward, one
//     product K v and one restoring force f - K u in ns per node on one thread, beside the
//     arithmetic bound of the brick formulation at the measured peak multiply-add rate of
//     this processor, and beside a streaming probe that moves the bytes one sweep
//     touches. The bound is 576 multiply-adds per node: every node's three rows take
//     8 bricks x 3 rows x 24 columns (the sweep), or every brick one 24 x 24 product
//     (product, restoring force).
//     Combining the eight bricks' rows per node beforehand would cut that to
//     27 x 3 x 3 = 243, at 243 doubles of storage per node. What the kernels issue:
//     the sweep 8 x 3 x 32 = 768 for the forces (each node as x, y, z and a zero lane),
//     plus 24 x 8 for the moduli and 24 x 8 for its couplings with itself and the
//     previous node, 1152 lanes in all; the product and the restoring force 576 plus 24
//     for the modulus. Then the product and the restoring force on one and on two
//     threads (wall-clock time), their outputs compared bit by bit.
//  2. Memory per finest node of an n^3 solid model, all levels and the preconditioner
//     levels included.
//  3. Conjugate gradients with the solid product to a relative Euclidean error of 1e-6
//     at 33^3 and 65^3 nodes (time, iterations, memory), and the same system solved by
//     CHOLMOD (supernodal Cholesky) as the direct peer.
//  4. Multigrid on the whole hierarchy (the library's MGCGSolver with each preconditioner,
//     the cycle table as a solver, and its CGSolver2and3d as the baseline) at the --mg
//     sizes and stiffness contrasts: iterations and processor seconds to a relative
//     Euclidean error of 1e-6 and 1e-8, the convergence factor per iteration, the phase
//     times and the peak resident memory of the process.
//
// Usage: bench_solid [--n 129] [--cg 33,65 | 0 for none] [--direct-max 65] [--kernels 0|1]
//                    [--mg 33,65 | 0 for none] [--contrast 2,10,100] [--cap SECONDS]
//                    [--only TEXT] [--width 2|4|8: the kernels' vector width, default the widest]
#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "core/numeric.h"
#include "app/startup.h"
#include "core/run_control.h"
#include "core/solve_block.h"
#include "core/ui_hooks.h"
#include "core/win_records.h"
#include "elements/element_matrices.h"
#include "elements/node_force3d.h"
#include "graphics/graphic_block.h"
#include "grid/grid.h"
#include "loads/boundary3d.h"
#include "meso/materials.h"
#include "post/internal_forces.h"
#include "core/parallel.h"
#include "solver/coarse_solve.h"
#include "solver/krylov.h"
#include "solver/multigrid.h"
#include "solver/residual3d.h"
#include "solver/smoother3d.h"

#if defined(KESTRAVO_HAVE_CHOLMOD)
#include <Eigen/CholmodSupport>
#include <Eigen/Sparse>
#endif

namespace {

// Processor time of this thread: the machine may be shared, and waiting for it is not
// the kernels' cost.
struct Clock {
    using time_point = double;
    static double now() {
        timespec t;
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return t.tv_sec + 1e-9 * t.tv_nsec;
    }
};
double Seconds(double a, double b) { return b - a; }

template <class F>
double Best(int reps, F&& f) {
    double best = 1e300;
    for (int k = 0; k < reps; ++k) {
        const double a = Clock::now();
        f();
        best = std::min(best, Seconds(a, Clock::now()));
    }
    return best;
}

template <class F>
double BestWall(int reps, F&& f) {
    double best = 1e300;
    for (int k = 0; k < reps; ++k) {
        timespec a, b;
        clock_gettime(CLOCK_MONOTONIC, &a);
        f();
        clock_gettime(CLOCK_MONOTONIC, &b);
        best = std::min(best, (b.tv_sec - a.tv_sec) + 1e-9 * (b.tv_nsec - a.tv_nsec));
    }
    return best;
}

size_t AllocatedBytes() {
    const struct mallinfo2 mi = mallinfo2();
    return mi.uordblks + mi.hblkhd + MappedVectorBytes();  // the large arrays are mapped apart
}

constexpr double kFmaPerNode = 576.0;

#pragma GCC diagnostic ignored "-Wpsabi"

// Peak multiply-add rate of the vector width the kernels run at on this processor
// (nodeforce3d::KernelWidth), a multiply and a separate add per lane as the kernels issue
// them: twelve independent chains of native vectors, enough to cover the latency, all
// in registers.
template <class N>
__attribute__((always_inline)) inline double FmaProbeOf(long reps, double* sink) {
    constexpr int W = sizeof(N) / sizeof(double);
    N a[12];
    for (int k = 0; k < 12; ++k) a[k] = N{} + (1.0 + k * 1e-3);
    const N m = N{} + 0.999999999, c = N{} + 1e-9;
    for (long r = 0; r < reps; ++r)
#pragma GCC unroll 12
        for (int k = 0; k < 12; ++k) a[k] = a[k] * m + c;
    N s = {};
    for (int k = 0; k < 12; ++k) s += a[k];
    *sink = s[0] + s[W - 1];
    return 12.0 * W * static_cast<double>(reps);  // multiply-adds done
}
__attribute__((target("avx512f"), noinline)) double FmaProbe8(long reps, double* sink) {
    return FmaProbeOf<nodeforce3d::N8>(reps, sink);
}
__attribute__((target("avx2"), noinline)) double FmaProbe4(long reps, double* sink) {
    return FmaProbeOf<nodeforce3d::N4>(reps, sink);
}
__attribute__((noinline)) double FmaProbe2(long reps, double* sink) { return FmaProbeOf<nodeforce3d::N2>(reps, sink); }
double FmaProbe(long reps, double* sink) {
    switch (nodeforce3d::KernelWidth()) {
        case 8: return FmaProbe8(reps, sink);
        case 4: return FmaProbe4(reps, sink);
        default: return FmaProbe2(reps, sink);
    }
}

// Streaming probe: reads what a sweep reads (three displacements, three flags, three
// forces, the modulus and the material number of each node) and writes the displacements.
__attribute__((noinline)) void StreamProbe(const MGBlock& f) {
    const int n = f.NumNodes;
    double* __restrict ux = f.Ux;
    double* __restrict uy = f.Uy;
    double* __restrict uz = f.Uz;
    const int* __restrict gx = f.BCFlagX;
    const int* __restrict gy = f.BCFlagY;
    const int* __restrict gz = f.BCFlagZ;
    const double* __restrict bx = f.BCValuesX;
    const double* __restrict by = f.BCValuesY;
    const double* __restrict bz = f.BCValuesZ;
    const double* __restrict e = f.EModul;
    const int* __restrict m = f.EModulInt;
    for (int i = 0; i < n; ++i) {
        const double s = e[i] * (1.0 + m[i]) * 1e-300;
        ux[i] = gx[i] ? ux[i] : ux[i] + s * bx[i];
        uy[i] = gy[i] ? uy[i] : uy[i] + s * by[i];
        uz[i] = gz[i] ? uz[i] : uz[i] + s * bz[i];
    }
}

// Runs f with standard output discarded (the mesher's and the load code's progress
// lines are not part of the report).
template <class F>
void Quietly(F&& f) {
    std::fflush(stdout);
    std::FILE* keep = stdout;
    stdout = std::fopen("/dev/null", "w");
    f();
    std::fclose(stdout);
    stdout = keep;
}

// Solid model of n^3 nodes on a unit cube: one level (or the whole hierarchy), two
// materials (matrix and a random 40 % of stiffer bricks), bottom face clamped, top face
// pressed down by 1 % in z. stiff: Young's modulus of the stiffer bricks (the matrix has
// 30000). With the hierarchy, every level gets the boundary conditions and the coarse
// levels the modulus field, as the solver driver does.
MGBlock* BuildModel(int n, bool hierarchy, double stiff = 70000.0) {
    InitRecordsWithoutWindows();
    PutGetModelDim(0, 3);
    SolveBlock* sb = GetSolveBlock();
    if (hierarchy) {
        int levels = 0;
        Quietly([&] { CreateMeshes3D(1.0, 1.0, 1.0, n * n * n, &levels, &sb->Levels); });
        sb->NumLevels = levels;
        sb->MeshFlag = 1;
        InitPreMeshes();
    } else {
        MGBlock* lv = nullptr;
        InitMGData(&lv, 1);
        InitMGBlock2and3d(1.0, 1.0, 1.0, n - 1, n - 1, n - 1, lv);
        sb->Levels = lv;
        sb->NumLevels = 1;
        sb->MeshFlag = 1;
    }
    MGBlock* f = &sb->Levels[sb->NumLevels - 1];
    MaterialBlock* table = nullptr;
    InitMaterialBlock(2, &table);
    table[0].EModulMat = 30000.0;
    table[0].Nu = 0.2;
    table[1].EModulMat = stiff;
    table[1].Nu = 0.25;
    InstallMaterialTable(table, 2);
    BuildStiffnessMatrices();
    std::mt19937 rng(1);
    const int elems = f->nex * f->ney * f->nez;
    for (int e = 0; e < elems; ++e) {
        const int m = rng() % 10 < 4 ? 1 : 0;
        f->EModulInt[e] = m;
        f->EModul[e] = table[m].EModulMat;
    }
    const OneLoad loads[4] = {{0, 4, 0, 0.0, 0.0}, {0, 4, 1, 0.0, 0.0}, {0, 4, 2, 0.0, 0.0}, {0, 5, 2, -0.01, 0.0}};
    Quietly([&] {
        for (int k = 0; k < sb->NumLevels; ++k) BCmain3dOn(sb->Levels[k], loads, 4);
    });
    TransMatFieldToCoarse(sb->Levels, sb->NumLevels);
    return f;
}

// Relative Euclidean error: |K u - f| over free dofs / sqrt(|f_free|^2 + |reactions|^2).
double RelEuclid(MGBlock* f) {
    SolveBlock* sb = GetSolveBlock();
    PostRestoringForce3d(f->nnx, f->nny, f->nnz, sb->Materials, f->EModul, f->EModulInt, f->Ux, f->Uy, f->Uz, f->Qx,
                         f->Qy, f->Qz);
    double e = 0.0, s = 0.0;
    for (int d = 0; d < f->NumDof; ++d) {
        if (f->BCFlag[d] == 1) {
            s += f->Q[d] * f->Q[d];
        } else {
            const double r = f->Q[d] - f->BCValues[d];
            e += r * r;
            s += f->BCValues[d] * f->BCValues[d];
        }
    }
    return std::sqrt(e) / (s > 0.0 ? std::sqrt(s) : 1.0);
}

double Dot(int n, const double* a, const double* b) {
    double s = 0.0;
    for (int i = 0; i < n; ++i) s += a[i] * b[i];
    return s;
}

// Conjugate gradients on the free dofs, from the prescribed values, until the relative
// Euclidean error (checked every ten iterations) is below tol. Returns the iterations.
int ConjugateGradients(MGBlock* f, double tol, int maxIt) {
    SolveBlock* sb = GetSolveBlock();
    const int nd = f->NumDof;
    for (int d = 0; d < nd; ++d) f->U[d] = f->BCFlag[d] == 1 ? f->BCValues[d] : 0.0;
    GetRestoringForce3d(f->nnx, f->nny, f->nnz, sb->Materials, f->EModul, f->EModulInt, f->Ux, f->Uy, f->Uz, f->Rx,
                        f->Ry, f->Rz, f->BCFlagX, f->BCFlagY, f->BCFlagZ, f->BCValuesX, f->BCValuesY, f->BCValuesZ);
    std::copy(f->R, f->R + nd, f->P);
    double rr = Dot(nd, f->R, f->R);
    int it = 0;
    while (it < maxIt) {
        GetRestoringForceIncrement3d(f->nnx, f->nny, f->nnz, sb->Materials, f->EModul, f->EModulInt, f->Px, f->Py,
                                     f->Pz, f->Qx, f->Qy, f->Qz, f->BCFlagX, f->BCFlagY, f->BCFlagZ, f->BCValuesX,
                                     f->BCValuesY, f->BCValuesZ);
        const double alpha = rr / Dot(nd, f->P, f->Q);
        for (int d = 0; d < nd; ++d) {
            f->U[d] += alpha * f->P[d];
            f->R[d] -= alpha * f->Q[d];
        }
        const double rrNew = Dot(nd, f->R, f->R);
        for (int d = 0; d < nd; ++d) f->P[d] = f->R[d] + rrNew / rr * f->P[d];
        rr = rrNew;
        ++it;
        if (it % 10 == 0 && RelEuclid(f) < tol) break;
    }
    return it;
}

#if defined(KESTRAVO_HAVE_CHOLMOD)
// The same system by supernodal Cholesky: lower triangle of K with the prescribed rows
// and columns replaced by identity, right-hand side f - K u_p (the restoring force of
// the prescribed values) and u_p at prescribed dofs.
void DirectSolve(MGBlock* f, double* seconds, double* assembly, double* factor, double* err, double* bytesPerNode) {
    SolveBlock* sb = GetSolveBlock();
    const int nnx = f->nnx, nny = f->nny, nnz = f->nnz, nn = f->NumNodes, nd = f->NumDof;
    const int plane = nnx * nny;
    const auto t0 = Clock::now();
    // Column c (component a, node n): rows of the 27 neighbours' three components, row >= c.
    auto rowsOf = [&](int c, auto&& emit) {
        const int a = c / nn, n = c % nn;
        const int i = n % nnx, j = n / nnx % nny, k = n / plane;
        for (int b = a; b < 3; ++b)
            for (int dk = -1; dk <= 1; ++dk)
                for (int dj = -1; dj <= 1; ++dj)
                    for (int di = -1; di <= 1; ++di) {
                        const int ii = i + di, jj = j + dj, kk = k + dk;
                        if (ii < 0 || jj < 0 || kk < 0 || ii >= nnx || jj >= nny || kk >= nnz) continue;
                        const int r = b * nn + ii + jj * nnx + kk * plane;
                        if (r >= c) emit(r);
                    }
    };
    std::vector<int> colStart(nd + 1, 0);
    for (int c = 0; c < nd; ++c) {
        int cnt = 0;
        rowsOf(c, [&](int) { ++cnt; });
        colStart[c + 1] = colStart[c] + cnt;
    }
    const long nzCount = colStart[nd];
    Eigen::SparseMatrix<double> K(nd, nd);
    K.resizeNonZeros(nzCount);
    std::copy(colStart.begin(), colStart.end(), K.outerIndexPtr());
    std::vector<int>().swap(colStart);
    const int* cs = K.outerIndexPtr();
    int* rows = K.innerIndexPtr();
    double* vals = K.valuePtr();
    std::fill(vals, vals + nzCount, 0.0);
    for (int c = 0; c < nd; ++c) {
        int p = cs[c];
        rowsOf(c, [&](int r) { rows[p++] = r; });
    }
    auto at = [&](int row, int col) -> double& {
        const int* b = rows + cs[col];
        const int* e = rows + cs[col + 1];
        return vals[cs[col] + (std::lower_bound(b, e, row) - b)];
    };
    int off[8];
    for (int m = 0; m < 8; ++m) {
        static const int dx[8] = {0, 1, 1, 0, 0, 1, 1, 0}, dy[8] = {0, 0, 1, 1, 0, 0, 1, 1},
                         dz[8] = {0, 0, 0, 0, 1, 1, 1, 1};
        off[m] = dx[m] + dy[m] * nnx + dz[m] * plane;
    }
    for (int ek = 0; ek < f->nez; ++ek)
        for (int ej = 0; ej < f->ney; ++ej)
            for (int ei = 0; ei < f->nex; ++ei) {
                const int e = ei + ej * f->nex + ek * f->nex * f->ney;
                const double* Ke = sb->Materials[f->EModulInt[e]].StiffMat;
                const double E = f->EModul[e];
                const int n0 = ei + ej * nnx + ek * plane;
                for (int a = 0; a < 24; ++a)
                    for (int b = 0; b < 24; ++b) {
                        const int r = (a % 3) * nn + n0 + off[a / 3], c = (b % 3) * nn + n0 + off[b / 3];
                        if (r >= c) at(r, c) += E * Ke[a * 24 + b];
                    }
            }
    for (int d = 0; d < nd; ++d) f->U[d] = f->BCFlag[d] == 1 ? f->BCValues[d] : 0.0;
    GetRestoringForce3d(nnx, nny, nnz, sb->Materials, f->EModul, f->EModulInt, f->Ux, f->Uy, f->Uz, f->Rx, f->Ry,
                        f->Rz, f->BCFlagX, f->BCFlagY, f->BCFlagZ, f->BCValuesX, f->BCValuesY, f->BCValuesZ);
    Eigen::VectorXd rhs(nd);
    for (int d = 0; d < nd; ++d) rhs[d] = f->BCFlag[d] == 1 ? f->BCValues[d] : f->R[d];
    for (int c = 0; c < nd; ++c)
        for (int p = cs[c]; p < cs[c + 1]; ++p) {
            const int r = rows[p];
            if (f->BCFlag[r] == 1 || f->BCFlag[c] == 1) vals[p] = r == c ? 1.0 : 0.0;
        }
    const auto t1 = Clock::now();
    Eigen::CholmodSupernodalLLT<Eigen::SparseMatrix<double>, Eigen::Lower> llt;
    llt.compute(K);
    const auto t2 = Clock::now();
    const Eigen::VectorXd u = llt.solve(rhs);
    *seconds = Seconds(t0, Clock::now());
    *assembly = Seconds(t0, t1);
    *factor = Seconds(t1, t2);
    *bytesPerNode = (static_cast<double>(llt.cholmod().memory_usage) + nzCount * 12.0) / nn;
    for (int d = 0; d < nd; ++d) f->U[d] = u[d];
    *err = RelEuclid(f);
}
#endif

// --- section 4: multigrid ---------------------------------------------------------------

// Processor time of the whole process (every thread of the solid product counts).
double ProcessSeconds() {
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec + 1e-9 * t.tv_nsec;
}

double PeakResidentMiB() {
    rusage u;
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024.0;
}

struct MGRun {
    std::vector<long> it;     // control call of each measurement
    std::vector<double> err;  // relative Euclidean error there
    std::vector<double> t;    // processor seconds up to there (measurements excluded)
    bool capped = false;
    float phase[14] = {};
};

// Drives a solver through its control calls: every call measures the relative Euclidean
// error (not charged to the solver) and stops below 1e-8 or at the time cap.
MGRun MeasureSolid(double cap, const std::function<void()>& solve) {
    MGRun r;
    GraphicBlock* gb = GetGraphicBlock();
    SolveBlock* sb = GetSolveBlock();
    MGBlock* f = &sb->Levels[sb->NumLevels - 1];
    gb->Frames = 1;
    gb->FrameCount = 0;
    gb->UpdateFlag = 1;
    gb->RunFlag = kRunGo;
    sb->EuclidNormFlag = sb->RelEuclidFlag = sb->RelEnergyFlag = 0;
    double measuring = 0.0, start = 0.0;
    long calls = 0;
    GetUiHooks().redraw = [&] {
        const double now = ProcessSeconds();
        ++calls;
        // The error needs Q, which the Krylov loops own between iterations: keep it.
        const std::vector<double> q(f->Q, f->Q + f->NumDof);
        const double e = RelEuclid(f);
        std::copy(q.begin(), q.end(), f->Q);
        const double solver = now - start - measuring;
        r.it.push_back(calls);
        r.err.push_back(e);
        r.t.push_back(solver);
        if (e < 1e-8 || !std::isfinite(e)) gb->RunFlag = kRunStop;
        if (solver >= cap) {
            r.capped = e >= 1e-8;
            gb->RunFlag = kRunStop;
        }
        measuring += ProcessSeconds() - now;
    };
    for (int d = 0; d < f->NumDof; ++d) f->U[d] = f->BCFlag[d] == 1 ? f->BCValues[d] : 0.0;
    ResetCoarseSolve();
    std::fflush(stdout);
    std::FILE* keep = stdout;
    stdout = std::fopen("/dev/null", "w");
    ChangeTimeFlag(kPhaseReset);
    ChangeTimeFlag(kPhasePrep);
    start = ProcessSeconds();
    {
        SolverRunScope running;
        solve();
    }
    ChangeTimeFlag(kPhaseControl);
    std::fclose(stdout);
    stdout = keep;
    std::copy(sb->Time.PhaseTime, sb->Time.PhaseTime + 14, r.phase);
    GetUiHooks().redraw = nullptr;
    return r;
}

// Geometric mean factor per iteration from the first error below 1e-2 to the end.
double FactorOf(const MGRun& r) {
    if (r.err.size() < 2) return NAN;
    size_t a = 0;
    while (a + 1 < r.err.size() && r.err[a] > 1e-2) ++a;
    const size_t b = r.err.size() - 1;
    if (b <= a || !(r.err[a] > 0) || !(r.err[b] > 0)) return NAN;
    return std::pow(r.err[b] / r.err[a], 1.0 / static_cast<double>(r.it[b] - r.it[a]));
}

// "iterations | seconds" to tol, or ">" with what ran.
std::string ToTol(const MGRun& r, double tol) {
    char buf[64];
    for (size_t i = 0; i < r.err.size(); ++i)
        if (r.err[i] < tol) {
            std::snprintf(buf, sizeof buf, "%ld | %.2f", r.it[i], r.t[i]);
            return buf;
        }
    if (r.err.empty()) return "- | -";
    std::snprintf(buf, sizeof buf, ">%ld | >%.1f", r.it.back(), r.t.back());
    return buf;
}

void MultigridRows(const std::vector<int>& sizes, const std::vector<double>& contrasts, double cap,
                   const std::string& only) {
    std::printf("\nMultigrid on the hierarchy (processor seconds of the process, measurements excluded; "
                "matrix E 30000 nu 0.2, stiffer bricks nu 0.25)\n\n");
    std::printf("| nodes | levels | contrast | solver | it to 1e-6 | s to 1e-6 | it to 1e-8 | s to 1e-8 | "
                "factor/it | peak RSS MiB |\n|---|---|---|---|---|---|---|---|---|---|\n");
    struct Solver {
        const char* name;
        int kind;  // 0 MGCG, 1 cycle table, 2 CG
        int preCond;
        int cycle;
        double smooth;
    };
    const Solver solvers[] = {
        {"MGCG, MG - Cycle V (default)", 0, kPreCondMGCycle, kCycleV, 1.0},
        {"MGCG, MG - Cycle V, Smooth 2", 0, kPreCondMGCycle, kCycleV, 2.0},
        {"MGCG, MG - Cycle W", 0, kPreCondMGCycle, kCycleW, 1.0},
        {"MGCG, MG - V", 0, kPreCondMGV, kCycleV, 1.0},
        {"MGCG, MG - CS", 0, kPreCondMGCS, kCycleV, 1.0},
        {"MG - Cycle V", 1, 0, kCycleV, 1.0},
        {"MG - Cycle W", 1, 0, kCycleW, 1.0},
        {"Conjugate Gradient", 2, 0, kCycleV, 1.0},
    };
    for (int n : sizes)
        for (double contrast : contrasts) {
            MGBlock* f = BuildModel(n, true, 30000.0 * contrast);
            SolveBlock* sb = GetSolveBlock();
            SolveWinStruct sw = DefaultSolveWinStruct();
            const int L = sb->NumLevels;
            for (const Solver& s : solvers) {
                const std::string label = std::to_string(n) + " " + s.name;
                if (!only.empty() && label.find(only) == std::string::npos) continue;
                GetCycleSettings() = {s.cycle, s.smooth};
                Quietly([] { CreateCycle(); });
                sb->PreCondType = s.preCond;
                const MGRun r = MeasureSolid(cap, [&] {
                    if (s.kind == 0) MGCGSolver(L, &sw, sb, f, sb->Levels);
                    if (s.kind == 1) MGSolverVariable(0, L, &sw, sb, f, sb->Levels);
                    if (s.kind == 2) CGSolver2and3d(sb, f);
                });
                std::printf("| %d^3 | %d | %g | %s | %s | %s | %.3f | %.0f |\n", n, L, contrast, s.name,
                            ToTol(r, 1e-6).c_str(), ToTol(r, 1e-8).c_str(), FactorOf(r), PeakResidentMiB());
                std::printf("<!-- phases: residual %.2f sweeps %.2f vector %.2f restrict %.2f interpolate %.2f "
                            "other %.2f -->\n",
                            r.phase[kPhaseResidual], r.phase[kPhaseSmooth], r.phase[kPhaseVector],
                            r.phase[kPhaseRestrict], r.phase[kPhaseProlong], r.phase[kPhaseOther]);
                std::fflush(stdout);
            }
            ReleaseSolveBlock(sb);
        }
}

std::vector<int> ParseSizes(const char* s) {
    std::vector<int> v;
    for (const char* p = s; *p;) {
        // A grid needs two nodes a side: "--cg 0" asks for no solve at all.
        if (const int m = std::atoi(p); m >= 2) v.push_back(m);
        const char* c = std::strchr(p, ',');
        if (!c) break;
        p = c + 1;
    }
    return v;
}

}  // namespace

int main(int argc, char** argv) {
    int n = 129, directMax = 65, kernels = 1;
    double cap = 60.0;
    std::string only;
    std::vector<int> cgSizes = {33, 65}, mgSizes = {33, 65};
    std::vector<double> contrasts = {2.0, 10.0, 100.0};
    for (int a = 1; a + 1 < argc; a += 2) {
        if (!std::strcmp(argv[a], "--n")) n = std::atoi(argv[a + 1]);
        if (!std::strcmp(argv[a], "--cg")) cgSizes = ParseSizes(argv[a + 1]);
        if (!std::strcmp(argv[a], "--direct-max")) directMax = std::atoi(argv[a + 1]);
        if (!std::strcmp(argv[a], "--kernels")) kernels = std::atoi(argv[a + 1]);
        if (!std::strcmp(argv[a], "--mg")) mgSizes = ParseSizes(argv[a + 1]);
        if (!std::strcmp(argv[a], "--cap")) cap = std::atof(argv[a + 1]);
        if (!std::strcmp(argv[a], "--only")) only = argv[a + 1];
        if (!std::strcmp(argv[a], "--width") && !nodeforce3d::SetKernelWidth(std::atoi(argv[a + 1]))) {
            std::fprintf(stderr, "vectors of %s doubles: not on this processor\n", argv[a + 1]);
            return 2;
        }
        if (!std::strcmp(argv[a], "--contrast")) {
            contrasts.clear();
            for (const char* p = argv[a + 1]; *p;) {
                if (const double c = std::atof(p); c > 0.0) contrasts.push_back(c);
                const char* c = std::strchr(p, ',');
                if (!c) break;
                p = c + 1;
            }
        }
    }
    if (!kernels) {
        MultigridRows(mgSizes, contrasts, cap, only);
        return 0;
    }

    // 1. Kernels.
    double sink = 0.0;
    const long reps = 20000000;
    double fmaDone = 0.0;
    const double fmaRate = 1.0 / Best(3, [&] { fmaDone = FmaProbe(reps, &sink); }) * fmaDone;
    const double boundNs = kFmaPerNode / fmaRate * 1e9;
    MGBlock* f = BuildModel(n, false);
    SolveBlock* sb = GetSolveBlock();
    const double nodes = f->NumNodes;
    const double stream = Best(5, [&] { StreamProbe(*f); });
    const double streamBytes = nodes * (3 * 8 * 2 + 3 * 4 + 3 * 8 + 8 + 4);
    SetSolidOperatorThreads(1);
    par::SetThreads(1);  // the sweep's pipeline takes the common thread count
    par::SetAdaptive(false);
    auto sweepOnce = [&] {
        GetLocalDisplacements_GS_3d(f->nnx, f->nny, f->nnz, sb->Materials, f->EModul, f->EModulInt, f->Ux, f->Uy,
                                    f->Uz, 1.0, f->BCFlagX, f->BCFlagY, f->BCFlagZ, f->BCValuesX, f->BCValuesY,
                                    f->BCValuesZ);
    };
    const double sweep = Best(3, sweepOnce);
    auto sweepBackOnce = [&] {
        GetLocalDisplacements_GS_3d_backward(f->nnx, f->nny, f->nnz, sb->Materials, f->EModul, f->EModulInt, f->Ux,
                                             f->Uy, f->Uz, 1.0, f->BCFlagX, f->BCFlagY, f->BCFlagZ, f->BCValuesX,
                                             f->BCValuesY, f->BCValuesZ);
    };
    const double sweepBack = Best(3, sweepBackOnce);
    // The first sweep after a level was cleared (each run from zero displacements).
    const std::vector<double> moved(f->U, f->U + f->NumDof);
    auto sweepRestOnce = [&] {
        std::fill(f->U, f->U + f->NumDof, 0.0);
        GetLocalDisplacements_GS_3d_from_rest(f->nnx, f->nny, f->nnz, sb->Materials, f->EModul, f->EModulInt, f->Ux,
                                              f->Uy, f->Uz, 1.0, f->BCFlagX, f->BCFlagY, f->BCFlagZ, f->BCValuesX,
                                              f->BCValuesY, f->BCValuesZ);
    };
    const double sweepRest = Best(3, sweepRestOnce);
    std::copy(moved.begin(), moved.end(), f->U);
    auto product = [&] {
        GetRestoringForceIncrement3d(f->nnx, f->nny, f->nnz, sb->Materials, f->EModul, f->EModulInt, f->Ux, f->Uy,
                                     f->Uz, f->Qx, f->Qy, f->Qz, f->BCFlagX, f->BCFlagY, f->BCFlagZ, f->BCValuesX,
                                     f->BCValuesY, f->BCValuesZ);
    };
    auto restoring = [&] {
        GetRestoringForce3d(f->nnx, f->nny, f->nnz, sb->Materials, f->EModul, f->EModulInt, f->Ux, f->Uy, f->Uz,
                            f->Rx, f->Ry, f->Rz, f->BCFlagX, f->BCFlagY, f->BCFlagZ, f->BCValuesX, f->BCValuesY,
                            f->BCValuesZ);
    };
    const double productOne = Best(3, product);
    const double restoringOne = Best(3, restoring);
    std::printf("Solid kernels at %d^3 nodes, vectors of %d doubles; peak multiply-add rate %.1f G/s (one core); "
                "arithmetic bound %.0f multiply-adds per node = %.2f ns/node; streaming probe %.2f ns/node (%.1f "
                "GB/s)\n\n",
                n, nodeforce3d::KernelWidth(), fmaRate * 1e-9, kFmaPerNode, boundNs, stream / nodes * 1e9, streamBytes / stream * 1e-9);
    std::printf("| kernel (one thread) | ns/node | x arithmetic bound | x streaming probe |\n|---|---|---|---|\n");
    const struct { const char* name; double s; } rows[] = {
        {"Gauss-Seidel sweep", sweep},
        {"Gauss-Seidel sweep, backward", sweepBack},
        {"Gauss-Seidel sweep from rest (zeroing included)", sweepRest},
        {"product K v", productOne},
        {"restoring force f - K u", restoringOne}};
    for (const auto& r : rows)
        std::printf("| %s | %.2f | %.2f | %.2f |\n", r.name, r.s / nodes * 1e9, r.s / nodes * 1e9 / boundNs,
                    r.s / stream);

    // Thread scaling of the product and the restoring force on wall-clock time (processor
    // time of one thread says nothing about the others), outputs compared bit by bit.
    std::printf("\n| kernel | threads | wall ns/node | speed-up | bitwise equal to one thread |\n|---|---|---|---|---|\n");
    const struct { const char* name; const std::function<void()> run; const double* out; } scaled[] = {
        {"product K v", product, f->Q}, {"restoring force f - K u", restoring, f->R}};
    for (const auto& k : scaled) {
        SetSolidOperatorThreads(1);
        const double one = BestWall(5, k.run);
        const std::vector<double> ref(k.out, k.out + f->NumDof);
        for (int t : {1, 2}) {
            SetSolidOperatorThreads(t);
            const double s = t == 1 ? one : BestWall(5, k.run);
            const bool same = std::memcmp(ref.data(), k.out, ref.size() * sizeof(double)) == 0;
            std::printf("| %s | %d | %.2f | %.2f | %s |\n", k.name, t, s / nodes * 1e9, one / s, same ? "yes" : "NO");
        }
    }
    // The sweeps' plane pipeline: the same sweeps from the same start on 1 and 2 threads.
    const struct { const char* name; const std::function<void()> run; } pipelined[] = {
        {"Gauss-Seidel sweep", sweepOnce},
        {"Gauss-Seidel sweep, backward", sweepBackOnce},
        {"Gauss-Seidel sweep from rest (zeroing included)", sweepRestOnce}};
    for (const auto& k : pipelined) {
        std::vector<double> start(f->U, f->U + f->NumDof), ref;
        double best[2] = {1e300, 1e300};
        for (int rep = 0; rep < 3; ++rep)
            for (int t : {1, 2}) {
                par::SetThreads(t);
                std::copy(start.begin(), start.end(), f->U);
                best[t - 1] = std::min(best[t - 1], BestWall(1, k.run));
                if (t == 1) ref.assign(f->U, f->U + f->NumDof);
                const bool same = std::memcmp(ref.data(), f->U, ref.size() * sizeof(double)) == 0;
                if (rep == 2)
                    std::printf("| %s | %d | %.2f | %.2f | %s |\n", k.name, t, best[t - 1] / nodes * 1e9,
                                best[0] / best[t - 1], same ? "yes" : "NO");
            }
    }
    par::SetThreads(0);
    par::SetAdaptive(true);
    SetSolidOperatorThreads(0);
    ReleaseSolveBlock(sb);

    // 2. Memory of the whole model.
    {
        const size_t before = AllocatedBytes();
        MGBlock* fin = BuildModel(n, true);
        const size_t after = AllocatedBytes();
        std::printf("\nMemory: %d^3 solid model with %d levels and the preconditioner levels: %.0f bytes per finest "
                    "node\n",
                    n, GetSolveBlock()->NumLevels, static_cast<double>(after - before) / fin->NumNodes);
        ReleaseSolveBlock(GetSolveBlock());
    }

    // 3. Conjugate gradients and the direct peer.
    std::printf("\n| nodes | solver | iterations | s | rel. Euclid err | bytes/node |\n|---|---|---|---|---|---|\n");
    for (int m : cgSizes) {
        const size_t before = AllocatedBytes();
        MGBlock* g = BuildModel(m, false);
        const double modelBytes = static_cast<double>(AllocatedBytes() - before) / g->NumNodes;
        const auto t0 = Clock::now();
        const int it = ConjugateGradients(g, 1e-6, 100000);
        const double secs = Seconds(t0, Clock::now());
        std::printf("| %d^3 | CG | %d | %.2f | %.1e | %.0f |\n", m, it, secs, RelEuclid(g), modelBytes);
        std::fflush(stdout);
#if defined(KESTRAVO_HAVE_CHOLMOD)
        if (m <= directMax) {
            double s = 0, as = 0, fa = 0, err = 0, bytes = 0;
            DirectSolve(g, &s, &as, &fa, &err, &bytes);
            std::printf("| %d^3 | CHOLMOD (assembly %.2f s, factorisation %.2f s) | 1 | %.2f | %.1e | %.0f |\n", m, as,
                        fa, s, err, bytes);
        }
#endif
        ReleaseSolveBlock(GetSolveBlock());
    }

    // 4. Multigrid.
    MultigridRows(mgSizes, contrasts, cap, only);
    return sink == 12345.0 ? 1 : 0;
}
