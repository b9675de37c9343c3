// Solver scoreboard on the default specimen (100 x 100, default grain structure,
// Uy = 0 on edge 1, Uy = -1 on edge 3, Ux = 0 at corner 1), meshed to n x n nodes.
// For every solver and preconditioner: iterations and time to a relative Euclidean
// error of 1e-6 and 1e-8 and the convergence factor per iteration or cycle; the
// memory of the model; a streaming probe that moves the bytes one sweep must touch
// (the memory floor of a sweep); and the same system solved by CHOLMOD as the peer.
//
// Usage: bench_solvers [--sizes 257,513,1025,2049] [--cap SECONDS] [--direct-max N]
//   --cap: processor-time limit of one solver run (default 60 s); a run that stops
//          there shows ">" with the iterations and seconds it ran.
//   --direct-max: largest n for the direct solve (default 1025; 0: none).
//   --only TEXT: run only the solvers whose name contains TEXT.
//   --holes F: the grain structure at volume fraction F with grains of 1e-5 of the matrix
//          modulus: a specimen with holes.
//
// bench_solvers --threads [--sizes 2049] [--pairs 5]
//   Wall time of every kernel on 1 and on 2 threads (best of --pairs alternating pairs,
//   1 thread then 2), beside the streaming probe; and MGCG iterations with the solver
//   window's preconditioner, in sweep-equivalents of the single-thread fine sweep.
// bench_solvers --threads --busy [--sizes 257,513,1025,2049] [--pairs 5]
//   The same beside a process of its own that spins on the same processors (another
//   program that keeps one core busy): every run is a fresh process (forked after the
//   model is built on one thread) with the loops choosing by timing, as a user's run
//   does, on 1 and on 2 threads in alternating pairs; the median wall time of each.
// bench_solvers --direct-job BASE
//   The direct peer as a whole job: open BASE's geometry and loads as the file window
//   does, assemble, factor, solve (time the process from outside).
#include <fcntl.h>
#include <malloc.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "app/actions.h"
#include "core/numeric.h"
#include "core/parallel.h"
#include "core/run_control.h"
#include "app/startup.h"
#include "core/solve_block.h"
#include "core/ui_hooks.h"
#include "core/win_records.h"
#include "elements/element_matrices.h"
#include "elements/kernel_width.h"
#include "graphics/graphic_block.h"
#include "grid/grid.h"
#include "loads/boundary.h"
#include "loads/load_list.h"
#include "meso/generator.h"
#include "meso/materials.h"
#include "post/corner_fields.h"
#include "post/internal_forces.h"
#include "solver/driver.h"
#include "solver/krylov.h"
#include "solver/measures.h"
#include "solver/level_ops.h"
#include "solver/multigrid.h"
#include "solver/residual.h"
#include "solver/smoother.h"
#include "solver/transfer.h"

#if defined(KESTRAVO_HAVE_CHOLMOD)
#include <Eigen/CholmodSupport>
#include <Eigen/Sparse>
#endif

namespace {
// Processor time of the whole process: the machine is shared, so wall time would
// mostly measure the neighbours; a multi-threaded peer is charged for all its threads.
struct Clock {
    using time_point = double;
    static double now() {
        timespec ts{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
        return static_cast<double>(ts.tv_sec) + 1e-9 * static_cast<double>(ts.tv_nsec);
    }
};
double Seconds(double a, double b) { return b - a; }

FILE* g_out = stdout;  // the report; the solvers' own lines go to /dev/null
int g_savedStdout = -1;
void MuteSolvers() {
    std::fflush(stdout);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    close(null);
}
void UnmuteSolvers() {
    std::fflush(stdout);
    dup2(g_savedStdout, STDOUT_FILENO);
}

size_t AllocatedBytes() {
    const struct mallinfo2 mi = mallinfo2();
    return mi.uordblks + mi.hblkhd + MappedVectorBytes();  // the large arrays are mapped apart
}

// --- the model ----------------------------------------------------------------------

struct Model {
    int n = 0;          // nodes per direction on the finest level
    int levels = 0;
    double setupSeconds = 0;
    size_t modelBytes = 0;  // all levels, preconditioner levels and material table
};

void Load(int prim, int num, int phy, double value) {
    OneLoad l{};
    l.PrimFlag = prim;
    l.NumFlag = num;
    l.PhyFlag = phy;
    l.BCVal = value;
    l.BCPot = 0.0;
    LoadWinAdd(2, l);
}

double g_holes = 0.0;  // > 0: grains of this volume fraction as holes (--holes)
double g_stiff = 0.0;  // > 0: the default grains this many times as stiff as the matrix (--stiff)

bool BuildModel(int n, Model* m) {
    AllWinStruct* a = GetAllWinStruct();
    SolveBlock* sb = GetSolveBlock();
    const size_t before = AllocatedBytes();
    const auto t0 = Clock::now();
    *a->Geom = DefaultGeomWinStruct();
    a->Mesh->MinDof = 2 * n * n;  // (n x n nodes are the smallest grid with 2 n^2 dofs)
    MuteSolvers();
    const int meshed = MeshWinAction();
    *a->Meso = DefaultMesoWinStruct();
    if (g_holes > 0.0) {
        a->Meso->VolFraction = g_holes;
        a->Meso->E_Inclusion = 1e-5 * a->Meso->E_Matrix;
    }
    if (g_stiff > 0.0) a->Meso->E_Inclusion = g_stiff * a->Meso->E_Matrix;
    const int generated = meshed ? MesoWinGenerate() : 0;
    UnmuteSolvers();
    if (!meshed || !generated || sb->Levels[sb->NumLevels - 1].nnx != n) return false;
    LoadWinDeleteAll(2);
    Load(0, 0, 1, 0.0);   // "Uy" 0 on edge 1
    Load(0, 2, 1, -1.0);  // "Uy" -1 on edge 3
    Load(1, 0, 0, 0.0);   // "Ux" 0 at corner 1
    LoadWinOk(2);
    BuildStiffnessMatrices();
    m->n = n;
    m->levels = sb->NumLevels;
    m->setupSeconds = Seconds(t0, Clock::now());
    m->modelBytes = AllocatedBytes() - before;
    return true;
}

void FreeModel() {
    SolveBlock* sb = GetSolveBlock();
    FreeSolveBlock(sb);
    sb->MeshFlag = 0;
}

// Boundary conditions on every level, modulus field down, finest displacements 0.
void ResetSolution() {
    SolveBlock* sb = GetSolveBlock();
    MGBlock* f = &sb->Levels[sb->NumLevels - 1];
    for (int i = 0; i < f->NumDof; ++i) f->U[i] = 0.0;
    for (int k = 0; k < sb->NumLevels; ++k) BCmain(k);
    TransMatFieldToCoarse(sb->Levels, sb->NumLevels);
}

// MGCG from zero displacements, stopped at the control call after `iterations` of them,
// measures off and the solvers' lines muted.
void RunMGCGIterations(const long iterations) {
    SolveBlock* sb = GetSolveBlock();
    GraphicBlock* gb = GetGraphicBlock();
    const int L = sb->NumLevels;
    long calls = 0;
    GetUiHooks().redraw = [&] {
        if (++calls >= iterations) gb->RunFlag = kRunStop;
    };
    ResetSolution();
    gb->Frames = 1;
    gb->FrameCount = 0;
    gb->RunFlag = kRunGo;
    sb->EuclidNormFlag = sb->RelEuclidFlag = sb->RelEnergyFlag = 0;
    MuteSolvers();
    {
        SolverRunScope running;
        MGCGSolver(L, GetAllWinStruct()->Solve, sb, &sb->Levels[L - 1], sb->Levels);
    }
    UnmuteSolvers();
    GetUiHooks().redraw = nullptr;
}

double RelEuclid() { return GetErrorEuclidean() / std::max(GetSystemEuclidean(), 1e-300); }

// --- one solver run -----------------------------------------------------------------

struct Run {
    std::string name;
    std::vector<long> it;     // iteration (control call) of each measurement
    std::vector<double> err;  // relative Euclidean error there
    std::vector<double> t;    // solver seconds up to there (measurements excluded)
    bool stopped = false;     // ended by the time cap, not by reaching 1e-8
    float phase[14] = {};     // the solver's own phase timing (seconds)
};

// Drives a solver through its control calls: every stride-th call measures the error
// (its time is not charged to the solver) and stops at 1e-8 or at the time cap.
Run Measure(const std::string& name, int stride, double cap, const std::function<void()>& solve) {
    Run r;
    r.name = name;
    GraphicBlock* gb = GetGraphicBlock();
    SolveBlock* sb = GetSolveBlock();
    gb->Frames = 1;
    gb->FrameCount = 0;
    gb->UpdateFlag = 1;
    gb->RunFlag = kRunGo;
    sb->EuclidNormFlag = sb->RelEuclidFlag = sb->RelEnergyFlag = 0;
    double measuring = 0;
    long calls = 0;
    Clock::time_point start;
    GetUiHooks().redraw = [&] {
        const auto now = Clock::now();
        ++calls;
        if (calls % stride != 0 && Seconds(start, now) - measuring < cap) return;
        const double e = RelEuclid();
        const double solver = Seconds(start, now) - measuring;
        r.it.push_back(calls);
        r.err.push_back(e);
        r.t.push_back(solver);
        if (e < 1e-8 || !std::isfinite(e)) gb->RunFlag = kRunStop;
        if (solver >= cap) {
            r.stopped = e >= 1e-8;
            gb->RunFlag = kRunStop;
        }
        measuring += Seconds(now, Clock::now());
    };
    ResetSolution();
    MuteSolvers();
    ChangeTimeFlag(kPhaseReset);
    ChangeTimeFlag(kPhasePrep);
    start = Clock::now();
    {
        SolverRunScope running;
        solve();
    }
    ChangeTimeFlag(kPhaseControl);
    std::copy(sb->Time.PhaseTime, sb->Time.PhaseTime + 14, r.phase);
    UnmuteSolvers();
    GetUiHooks().redraw = nullptr;
    return r;
}

// Convergence factor per iteration over the asymptotic part of a run (from the first
// error below 1e-2, or the second half, to the end).
double Factor(const Run& r) {
    if (r.err.size() < 2) return NAN;
    size_t a = 0;
    while (a + 1 < r.err.size() && r.err[a] > 1e-2) ++a;
    if (a + 1 >= r.err.size()) a = r.err.size() / 2;
    const size_t b = r.err.size() - 1;
    if (b <= a || r.it[b] == r.it[a] || !(r.err[a] > 0) || !(r.err[b] > 0)) return NAN;
    return std::pow(r.err[b] / r.err[a], 1.0 / static_cast<double>(r.it[b] - r.it[a]));
}

// Iterations and seconds to reach tol; a run that ended at the time cap first shows
// ">" with the iterations and seconds it ran (its factor column tells the rate).
std::string ToTol(const Run& r, double tol, double* seconds) {
    for (size_t i = 0; i < r.err.size(); ++i)
        if (r.err[i] < tol) {
            *seconds = r.t[i];
            return std::to_string(r.it[i]);
        }
    if (r.err.empty()) {
        *seconds = NAN;
        return "-";
    }
    *seconds = r.t.back();
    char buf[32];
    std::snprintf(buf, sizeof buf, ">%ld", r.it.back());
    return buf;
}

std::vector<std::string> g_phases;
std::string Fixed(double v) {
    char b[32];
    std::snprintf(b, sizeof b, "%.2f", v);
    return b;
}

void Report(int n, const Run& r) {
    double t6 = 0, t8 = 0;
    const std::string i6 = ToTol(r, 1e-6, &t6), i8 = ToTol(r, 1e-8, &t8);
    std::fprintf(g_out, "| %5d | %-22s | %8s | %s%8.3f | %8s | %s%8.3f | %.4f |\n", n, r.name.c_str(), i6.c_str(),
                 i6[0] == '>' ? ">" : " ", t6, i8.c_str(), i8[0] == '>' ? ">" : " ", t8, Factor(r));
    std::fflush(g_out);
    const float* p = r.phase;
    g_phases.push_back(std::to_string(n) + " " + r.name + ": restrict " + Fixed(p[4]) + ", interpolate " +
                       Fixed(p[5]) + ", residual " + Fixed(p[9]) + ", sweeps " + Fixed(p[10]) + ", vectors " +
                       Fixed(p[12]) + ", other " + Fixed(p[7]) + ", control and measuring " + Fixed(p[11] + p[6]));
}

// --- probe and sweep ----------------------------------------------------------------

// Reads what one sweep reads (Ux, Uy, both flags, both force arrays, EModul,
// EModulInt) and writes Ux, Uy, once per node: the memory floor of a sweep.
void Probe(int nn, double* __restrict ux, double* __restrict uy, const int* __restrict fx, const int* __restrict fy,
           const double* __restrict bx, const double* __restrict by, const double* __restrict e,
           const int* __restrict m) {
    for (int i = 0; i < nn; ++i) {
        const double s = e[i] * (1.0 + m[i]) * 1e-300;
        ux[i] = fx[i] ? ux[i] : ux[i] + s * bx[i];
        uy[i] = fy[i] ? uy[i] : uy[i] + s * by[i];
    }
}

template <class F>
double Best(int reps, F&& f) {
    double best = 1e300;
    for (int k = 0; k < reps; ++k) {
        const auto a = Clock::now();
        f();
        best = std::min(best, Seconds(a, Clock::now()));
    }
    return best;
}

// --- direct peer --------------------------------------------------------------------

#if defined(KESTRAVO_HAVE_CHOLMOD)
// K of the finest level in compressed columns (all x dofs, then all y dofs), prescribed
// dofs eliminated symmetrically (unit row and column, value on the right-hand side).
void DirectSolve(double* seconds, double* assembly, double* factor, double* err, double* bytesPerNode) {
    SolveBlock* sb = GetSolveBlock();
    MGBlock* f = &sb->Levels[sb->NumLevels - 1];
    const int nnx = f->nnx, nny = f->nny, nn = f->NumNodes, nd = 2 * nn, nex = f->nex;
    ResetSolution();
    const auto t0 = Clock::now();
    // Column pattern: the 3 x 3 neighbour nodes of a node, x dofs then y dofs.
    std::vector<int> colStart(nd + 1, 0);  // copied into the matrix below
    auto count = [&](int node) {
        const int i = node % nnx, j = node / nnx;
        return (1 + (i > 0) + (i < nnx - 1)) * (1 + (j > 0) + (j < nny - 1));
    };
    for (int c = 0; c < nd; ++c) colStart[c + 1] = colStart[c] + 2 * count(c % nn);
    const long nnz = colStart[nd];
    Eigen::SparseMatrix<double> K(nd, nd);
    K.resizeNonZeros(nnz);
    std::copy(colStart.begin(), colStart.end(), K.outerIndexPtr());
    std::vector<int>().swap(colStart);
    const int* cs = K.outerIndexPtr();
    int* rows = K.innerIndexPtr();
    double* vals = K.valuePtr();
    std::fill(vals, vals + nnz, 0.0);
    for (int c = 0; c < nd; ++c) {
        const int node = c % nn, i = node % nnx, j = node / nnx;
        int p = cs[c];
        for (int comp = 0; comp < 2; ++comp)
            for (int dj = -1; dj <= 1; ++dj)
                for (int di = -1; di <= 1; ++di) {
                    const int ii = i + di, jj = j + dj;
                    if (ii < 0 || ii >= nnx || jj < 0 || jj >= nny) continue;
                    rows[p++] = ii + jj * nnx + comp * nn;
                }
    }
    auto at = [&](int row, int col) -> double& {
        const int* b = rows + cs[col];
        const int* e = rows + cs[col + 1];
        return vals[cs[col] + (std::lower_bound(b, e, row) - b)];
    };
    for (int ej = 0; ej < nny - 1; ++ej)
        for (int ei = 0; ei < nex; ++ei) {
            const int e = ei + ej * nex;
            const double* K = sb->Materials[f->EModulInt[e]].StiffMat;
            const double E = f->EModul[e];
            const int n0 = ei + ej * nnx;
            const int ln[4] = {n0, n0 + 1, n0 + 1 + nnx, n0 + nnx};
            for (int a = 0; a < 8; ++a)
                for (int b = 0; b < 8; ++b)
                    at(ln[a / 2] + (a % 2) * nn, ln[b / 2] + (b % 2) * nn) += E * K[a * 8 + b];
        }
    // Right-hand side f - K u_p, then the prescribed rows and columns eliminated.
    const int* flag = f->BCFlag;
    Eigen::VectorXd up = Eigen::VectorXd::Zero(nd), rhs(nd);
    for (int d = 0; d < nd; ++d) {
        up[d] = flag[d] ? f->BCValues[d] : 0.0;
        rhs[d] = flag[d] ? 0.0 : f->BCValues[d];
    }
    for (int c = 0; c < nd; ++c)
        if (up[c] != 0.0)
            for (int p = cs[c]; p < cs[c + 1]; ++p) rhs[rows[p]] -= vals[p] * up[c];
    for (int c = 0; c < nd; ++c)
        for (int p = cs[c]; p < cs[c + 1]; ++p) {
            const int r = rows[p];
            if (flag[r] || flag[c]) vals[p] = (r == c) ? 1.0 : 0.0;
        }
    for (int d = 0; d < nd; ++d)
        if (flag[d]) rhs[d] = up[d];
    const auto t1 = Clock::now();
    Eigen::CholmodSupernodalLLT<Eigen::SparseMatrix<double>, Eigen::Lower> llt;
    llt.compute(K);
    const auto t2 = Clock::now();
    const Eigen::VectorXd u = llt.solve(rhs);
    *seconds = Seconds(t0, Clock::now());
    *assembly = Seconds(t0, t1);
    *factor = Seconds(t1, t2);
    *bytesPerNode = (static_cast<double>(llt.cholmod().memory_usage) + nnz * 12.0) / nn;
    for (int d = 0; d < nd; ++d) f->U[d] = u[d];
    *err = RelEuclid();
}
#endif

std::string g_only;  // run only the solvers whose name contains this
bool Selected(const std::string& name) { return g_only.empty() || name.find(g_only) != std::string::npos; }

// --- 1 and 2 threads ------------------------------------------------------------------

double WallNow() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + 1e-9 * static_cast<double>(ts.tv_nsec);
}

// Best wall time of f on 1 and on 2 threads, over `pairs` alternating pairs.
std::pair<double, double> OneAndTwo(int pairs, const std::function<void()>& f) {
    double best[2] = {1e300, 1e300};
    for (int k = 0; k < pairs; ++k)
        for (int t = 1; t <= 2; ++t) {
            par::SetThreads(t);
            const double a = WallNow();
            f();
            best[t - 1] = std::min(best[t - 1], WallNow() - a);
        }
    par::SetThreads(0);
    return {best[0], best[1]};
}

void ThreadTable(const std::vector<int>& sizes, int pairs) {
    par::SetAdaptive(false);  // 2 threads means 2 threads in every loop long enough
    SolveBlock* sb = GetSolveBlock();
    std::fprintf(g_out, "\n| n | kernel | 1 thread (ms) | 2 threads (ms) | speed-up |\n|---|---|---|---|---|\n");
    for (int n : sizes) {
        Model m;
        if (!BuildModel(n, &m)) continue;
        MGBlock* f = &sb->Levels[sb->NumLevels - 1];
        MGBlock* c = &sb->Levels[sb->NumLevels - 2];
        ResetSolution();
        MaterialBlock* mats = sb->Materials;
        const int nn = f->NumNodes;
        double sweep1 = 0;
        const auto row = [&](const char* name, const std::function<void()>& k) {
            if (!Selected(name)) return 0.0;
            const auto [one, two] = OneAndTwo(pairs, k);
            std::fprintf(g_out, "| %d | %s | %.2f | %.2f | %.2f |\n", n, name, one * 1e3, two * 1e3, one / two);
            std::fflush(g_out);
            return one;
        };
        row("streaming probe", [&] {
            par::For(nn, 1L << 14, [&](long b, long e) {
                Probe(static_cast<int>(e - b), f->Ux + b, f->Uy + b, f->BCFlagX + b, f->BCFlagY + b,
                      f->BCValuesX + b, f->BCValuesY + b, f->EModul + b, f->EModulInt + b);
            });
        });
        sweep1 = row("Gauss-Seidel sweep", [&] { LevelRelax(*f, mats, 1, 1.0); });
        {
            const std::vector<double> moved(f->U, f->U + f->NumDof);
            row("Gauss-Seidel sweep from rest (clearing included)", [&] {
                LevelClearDisplacements(*f);
                LevelRelaxFromRest(*f, mats, 1, 1.0);
            });
            std::copy(moved.begin(), moved.end(), f->U);
        }
        row("product K p", [&] { LevelProduct(*f, mats, f->P, f->Q); });
        row("restoring force f - K u", [&] { LevelResidual(*f, mats, f->R); });
        row("internal forces K u", [&] {
            PostRestoringForce2(f->nnx, f->nny, f->EModul, f->EModulInt, mats, f->Ux, f->Uy, f->Qx, f->Qy);
        });
        row("restriction", [&] { LevelRestrict(*f, *c); });
        row("interpolation, added into u", [&] { LevelInterpolateAdd(*c, *f); });
        row("dot product", [&] {
            volatile double d = LevelDot(*f, f->R, f->P);
            (void)d;
        });
        row("u += a p, r -= a q", [&] { LevelUpdate(*f, 1e-30, f->U, f->R, f->P, f->Q); });
        row("relative Euclidean error", [&] { RelEuclid(); });
        row("Stress Sxx corners", [&] {
            PostStressSxx(f->nnx, f->nny, f->la, f->lb, f->Ux, f->Uy, f->EModul, f->EModulInt, mats, f->PostValue0,
                          f->PostValue1, f->PostValue2, f->PostValue3);
        });
        if (!Selected("MGCG iteration")) {
            FreeModel();
            continue;
        }
        // MGCG with the window's preconditioner: wall time per iteration (measure off).
        GetCycleSettings() = {0, 1.0};
        std::remove("cycle.tmp");
        MuteSolvers();
        CreateCycle();
        UnmuteSolvers();
        sb->PreCondType = DefaultSolveWinStruct().PreCondType;
        // Iterations 2 to 6 alone: six iterations less one (start residual, first
        // preconditioner and start-up are in both).
        int iterations = 6;
        const auto mgcg = [&] { RunMGCGIterations(iterations); };
        const auto six = OneAndTwo(pairs, mgcg);
        iterations = 1;
        const auto one = OneAndTwo(pairs, mgcg);
        const double it1 = (six.first - one.first) / 5, it2 = (six.second - one.second) / 5;
        std::fprintf(g_out, "| %d | MGCG iteration | %.2f | %.2f | %.2f |\n", n, it1 * 1e3, it2 * 1e3, it1 / it2);
        par::SetAdaptive(true);
        iterations = 6;
        const auto sixA = OneAndTwo(pairs, mgcg);
        iterations = 1;
        const auto oneA = OneAndTwo(pairs, mgcg);
        const double a2 = (sixA.second - oneA.second) / 5;
        par::SetAdaptive(false);
        std::fprintf(g_out, "| %d | MGCG iteration, loops choosing by timing | %.2f | %.2f | %.2f |\n", n,
                     (sixA.first - oneA.first) / 5 * 1e3, a2 * 1e3, it1 / a2);
        std::fprintf(g_out,
                     "\n%d: one MGCG iteration = %.2f single-thread fine sweeps on 1 thread, %.2f on 2 threads\n", n,
                     it1 / sweep1, it2 / sweep1);
        FreeModel();
    }
}

// --- 1 and 2 threads beside a busy process --------------------------------------------

// A child that keeps one processor busy until it is killed; it inherits this process's
// processor set, so it competes for the cores the runs get.
pid_t StartSpinner() {
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        volatile unsigned long spin = 0;
        for (;;) spin = spin + 1;
    }
    return pid;
}

// Wall time of run() in a fresh child process on `threads` threads (nothing learnt by
// an earlier run carries over), -1 when the child failed.
double InChild(int threads, const std::function<void()>& run) {
    int fd[2];
    if (pipe(fd) != 0) return -1;
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        close(fd[0]);
        par::SetThreads(threads);
        const double a = WallNow();
        run();
        const double s = WallNow() - a;
        const ssize_t w = write(fd[1], &s, sizeof s);
        _exit(w == static_cast<ssize_t>(sizeof s) ? 0 : 1);
    }
    close(fd[1]);
    double s = -1;
    if (pid < 0 || read(fd[0], &s, sizeof s) != static_cast<ssize_t>(sizeof s)) s = -1;
    close(fd[0]);
    if (pid > 0) waitpid(pid, nullptr, 0);
    return s;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v.size() % 2 ? v[v.size() / 2] : 0.5 * (v[v.size() / 2 - 1] + v[v.size() / 2]);
}

void BusyTable(const std::vector<int>& sizes, int pairs) {
    // The model is built on this thread alone: a child forked from a process with running
    // worker threads would not have them.
    par::SetThreads(1);
    SolveBlock* sb = GetSolveBlock();
    const pid_t spinner = StartSpinner();
    if (spinner < 0) {
        std::fprintf(g_out, "could not start the busy process\n");
        return;
    }
    std::fprintf(g_out,
                 "\nBeside a busy process on the same processors; fresh process per run, loops choosing by timing; "
                 "median of %d alternating pairs\n\n| n | run | 1 thread (ms) | 2 threads (ms) | 2 threads / 1 |\n"
                 "|---|---|---|---|---|\n",
                 pairs);
    for (int n : sizes) {
        Model m;
        if (!BuildModel(n, &m)) continue;
        MGBlock* f = &sb->Levels[sb->NumLevels - 1];
        GetCycleSettings() = {0, 1.0};
        std::remove("cycle.tmp");
        MuteSolvers();
        CreateCycle();
        UnmuteSolvers();
        sb->PreCondType = DefaultSolveWinStruct().PreCondType;
        const auto row = [&](const char* name, const std::function<void()>& run) {
            if (!Selected(name)) return;
            std::vector<double> t[2];
            for (int k = 0; k < pairs; ++k)
                for (int threads = 1; threads <= 2; ++threads) t[threads - 1].push_back(InChild(threads, run));
            const double one = Median(t[0]), two = Median(t[1]);
            std::fprintf(g_out, "| %d | %s | %.1f | %.1f | %.2f |\n", n, name, one * 1e3, two * 1e3, two / one);
            std::fflush(g_out);
        };
        row("Gauss-Seidel, 40 sweeps", [&] {
            ResetSolution();
            LevelRelax(*f, sb->Materials, 40, 1.0);
        });
        row("MGCG, 10 iterations (window's preconditioner)", [] { RunMGCGIterations(10); });
        FreeModel();
    }
    kill(spinner, SIGKILL);
    waitpid(spinner, nullptr, 0);
    par::SetThreads(0);
}

int DirectJob(const char* base) {
#if defined(KESTRAVO_HAVE_CHOLMOD)
    MuteSolvers();
    const int failed = FileWinAction(kFileWinOpen, 1, 1, 0, base);
    UnmuteSolvers();
    if (failed != 0) {
        std::fprintf(g_out, "could not open %s\n", base);
        return 1;
    }
    BuildStiffnessMatrices();
    double secs = 0, assembly = 0, factor = 0, err = 0, bytes = 0;
    DirectSolve(&secs, &assembly, &factor, &err, &bytes);
    std::fprintf(g_out, "direct job: assembly %.2f s, factor %.2f s, total %.2f s (processor), rel. err %.1e\n",
                 assembly, factor, secs, err);
    return 0;
#else
    (void)base;
    std::fprintf(g_out, "direct solve not built (no CHOLMOD)\n");
    return 1;
#endif
}


std::vector<int> ParseSizes(const char* s) {
    std::vector<int> v;
    for (const char* p = s; *p;) {
        v.push_back(std::atoi(p));
        const char* c = std::strchr(p, ',');
        if (!c) break;
        p = c + 1;
    }
    return v;
}
}  // namespace

int main(int argc, char** argv) {
    std::vector<int> sizes = {257, 513, 1025, 2049};
    double cap = 60.0;
    int directMax = 1025;
    bool threads = false, busy = false;
    int pairs = 5;
    const char* directJob = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--threads") || !std::strcmp(argv[i], "--busy")) {
            (argv[i][2] == 't' ? threads : busy) = true;
            for (int k = i; k + 1 < argc; ++k) argv[k] = argv[k + 1];
            --argc;
            --i;
        }
    }
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--pairs")) pairs = std::atoi(argv[i + 1]);
        if (!std::strcmp(argv[i], "--direct-job")) directJob = argv[i + 1];
        if (!std::strcmp(argv[i], "--sizes")) sizes = ParseSizes(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--cap")) cap = std::atof(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--direct-max")) directMax = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--only")) g_only = argv[i + 1];
        else if (!std::strcmp(argv[i], "--holes")) g_holes = std::atof(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--stiff")) g_stiff = std::atof(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--width") && !kernelwidth::SetKernelWidth(std::atoi(argv[i + 1]))) {
            std::fprintf(stderr, "vectors of %s doubles: not on this processor\n", argv[i + 1]);
            return 2;
        }
    }
    g_savedStdout = dup(STDOUT_FILENO);
    g_out = fdopen(g_savedStdout, "w");

    InitRecordsWithoutWindows();
    AllWinStruct* a = GetAllWinStruct();
    *a->Solve = DefaultSolveWinStruct();
    SolveWinStruct* sw = a->Solve;
    if (directJob) return DirectJob(directJob);
    if (threads && busy) {
        BusyTable(sizes, pairs);
        std::remove("cycle.tmp");
        return 0;
    }
    if (threads) {
        ThreadTable(sizes, pairs);
        std::remove("cycle.tmp");
        return 0;
    }

    std::vector<std::string> notes;
    std::fprintf(g_out, "\n| n | solver | it to 1e-6 | s to 1e-6 | it to 1e-8 | s to 1e-8 | factor/it |\n");
    std::fprintf(g_out, "|---|---|---|---|---|---|---|\n");
    for (int n : sizes) {
        Model m;
        if (!BuildModel(n, &m)) {
            notes.push_back(std::to_string(n) + ": no model (mesh or structure refused)");
            continue;
        }
        SolveBlock* sb = GetSolveBlock();
        MGBlock* f = &sb->Levels[sb->NumLevels - 1];
        const int L = sb->NumLevels;

        // Streaming probe and one fine sweep, best of five.
        ResetSolution();
        const double probe = Best(5, [&] {
            Probe(f->NumNodes, f->Ux, f->Uy, f->BCFlagX, f->BCFlagY, f->BCValuesX, f->BCValuesY, f->EModul,
                  f->EModulInt);
        });
        const double sweep = Best(5, [&] {
            GetLocalDisplacements_GS_real3(f->nnx, f->nny, sb->Materials, f->EModul, f->EModulInt, f->Ux, f->Uy, 1.0,
                                           f->BCFlagX, f->BCFlagY, f->BCValuesX, f->BCValuesY);
        });
        char line[256];
        std::snprintf(line, sizeof line,
                      "%d: %d levels, set-up %.1f s; probe %.4f s (%.2f GB/s), sweep %.4f s = %.2f x probe; "
                      "model %.0f bytes per finest node",
                      n, L, m.setupSeconds, probe, 68.0 * f->NumNodes / probe * 1e-9, sweep, sweep / probe,
                      static_cast<double>(m.modelBytes) / f->NumNodes);
        notes.push_back(line);

        const int big = n >= 1025;
        if (Selected("Gauss-Seidel"))
            Report(n, Measure("Gauss-Seidel", big ? 20 : 10, cap, [&] { GSSolver(sb, f, 1.0); }));
        if (Selected("Conjugate Gradient"))
            Report(n, Measure("Conjugate Gradient", big ? 20 : 10, cap, [&] { CGSolver2and3d(sb, f); }));
        const char* cycleNames[] = {"V", "F", "W", "MyCycle"};
        for (int type = 0; type < 4; ++type) {
            if (!Selected(std::string("MG - Cycle ") + cycleNames[type])) continue;
            GetCycleSettings() = {type, 1.0};
            std::remove("cycle.tmp");
            MuteSolvers();
            CreateCycle();
            UnmuteSolvers();
            Report(n, Measure(std::string("MG - Cycle ") + cycleNames[type], 1, cap,
                              [&] { MGSolverVariable(0, L, sw, sb, f, sb->Levels); }));
        }
        struct Pre {
            const char* name;
            int type, cycle;
        };
        const Pre pres[] = {{"MGCG, MG - Cycle V", 0, 0},
                            {"MGCG, MG - Cycle W", 0, 2},
                            {"MGCG, MG - CS", 1, 0},
                            {"MGCG, MG - V", 2, 0}};
        for (const Pre& p : pres) {
            if (!Selected(p.name)) continue;
            GetCycleSettings() = {p.cycle, 1.0};
            std::remove("cycle.tmp");
            MuteSolvers();
            CreateCycle();
            UnmuteSolvers();
            sb->PreCondType = p.type;
            Report(n, Measure(p.name, 1, cap, [&] { MGCGSolver(L, sw, sb, f, sb->Levels); }));
        }
#if defined(KESTRAVO_HAVE_CHOLMOD)
        if (n <= directMax && Selected("CHOLMOD (direct)")) {
            double secs = 0, assembly = 0, factor = 0, err = 0, bytes = 0;
            DirectSolve(&secs, &assembly, &factor, &err, &bytes);
            std::fprintf(g_out, "| %5d | %-22s | %8s |  %8.3f | %8s |  %8.3f | rel. err %.1e |\n", n,
                         "CHOLMOD (direct)", "1", secs, "1", secs, err);
            std::snprintf(line, sizeof line,
                          "%d: CHOLMOD %.2f s (assembly %.2f, analysis and factorisation %.2f), about %.0f bytes per "
                          "node (factor and matrix)",
                          n, secs, assembly, factor, bytes);
            notes.push_back(line);
        } else {
            notes.push_back(std::to_string(n) + ": direct solve skipped (--direct-max " + std::to_string(directMax) +
                            ")");
        }
#else
        notes.push_back("direct solve not built (no CHOLMOD)");
#endif
        std::fflush(g_out);
        FreeModel();
    }
    std::fprintf(g_out, "\n");
    for (const std::string& s : notes) std::fprintf(g_out, "- %s\n", s.c_str());
    std::fprintf(g_out, "\nPhase times (s):\n");
    for (const std::string& s : g_phases) std::fprintf(g_out, "- %s\n", s.c_str());
    std::fflush(g_out);
    std::remove("cycle.tmp");
    std::remove("test2.dat");
    return 0;
}
