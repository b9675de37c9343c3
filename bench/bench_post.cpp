// Post-processing of one display field beside one plane Gauss-Seidel sweep on the same
// level: the default specimen with its default grain structure, meshed to n x n nodes,
// Uy = 0 on edge 1, Uy = -1 on edge 3, Ux = 0 at corner 1, relaxed by a few sweeps so
// the displacements are not trivial. Times are processor time, best of a few runs.
//   stress field: "Stress Sxx" as the view recomputes it (corner stresses + smoothing)
//   von Mises: "Mises Stress" (the most arithmetic of the stress rows)
//   non-local: "NLEq Strain" at the default radius 10 (centre values, the average over
//              the circle, corners)
// Solid rows (--solid N, default 129, 0 for none): one level of N^3 nodes on a unit
// cube, two materials (a random 40 % of the bricks stiffer, nu 0.2 and 0.25), smooth
// displacements; one field of the view beside one product K v of the same level on
// one thread (the solver's operator).
// Usage: bench_post [--sizes 513,1025] [--radius R] [--solid N]
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cmath>
#include <ctime>
#include <random>
#include <string>
#include <vector>

#include "app/actions.h"
#include "app/startup.h"
#include "core/solve_block.h"
#include "core/win_records.h"
#include "elements/element_matrices.h"
#include "graphics/graphic_block.h"
#include "grid/grid.h"
#include "loads/boundary.h"
#include "loads/load_list.h"
#include "meso/generator.h"
#include "meso/materials.h"
#include "post/corner_fields.h"
#include "post/corner_fields3d.h"
#include "solver/residual3d.h"
#include "solver/smoother.h"

namespace {

double Now() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + 1e-9 * static_cast<double>(ts.tv_nsec);
}

// Best processor time of runs calls of f, its printing sent to /dev/null.
template <class F>
double Best(int runs, F&& f) {
    double best = 1e300;
    for (int r = 0; r < runs; ++r) {
        std::fflush(stdout);
        const int saved = dup(STDOUT_FILENO);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        const double t0 = Now();
        f();
        const double t1 = Now();
        std::fflush(stdout);
        dup2(saved, STDOUT_FILENO);
        close(null);
        close(saved);
        best = std::min(best, t1 - t0);
    }
    return best;
}

void Load(int prim, int num, int phy, double value) {
    OneLoad l{};
    l.PrimFlag = prim;
    l.NumFlag = num;
    l.PhyFlag = phy;
    l.BCVal = value;
    LoadWinAdd(2, l);
}

// The default specimen at n x n nodes with its loads; false when it cannot be built.
bool BuildModel(int n) {
    AllWinStruct* a = GetAllWinStruct();
    *a->Geom = DefaultGeomWinStruct();
    a->Mesh->MinDof = 2 * n * n;
    *a->Meso = DefaultMesoWinStruct();
    bool ok = false;
    Best(1, [&] { ok = MeshWinAction() && MesoWinGenerate(); });
    SolveBlock* sb = GetSolveBlock();
    if (!ok || sb->Levels[sb->NumLevels - 1].nnx != n) return false;
    Best(1, [] {
        LoadWinDeleteAll(2);
        Load(0, 0, 1, 0.0);   // "Uy" 0 on edge 1
        Load(0, 2, 1, -1.0);  // "Uy" -1 on edge 3
        Load(1, 0, 0, 0.0);   // "Ux" 0 at corner 1
        LoadWinOk(2);
        BuildStiffnessMatrices();
    });
    for (int k = 0; k < sb->NumLevels; ++k) BCmain(k);
    return true;
}

std::vector<int> ParseSizes(const char* text) {
    std::vector<int> sizes;
    for (const char* p = text; *p;) {
        char* end = nullptr;
        const long v = std::strtol(p, &end, 10);
        if (end == p) break;
        if (v > 2) sizes.push_back(static_cast<int>(v));
        p = *end == ',' ? end + 1 : end;
    }
    return sizes;
}

void SolidRows(int n) {
    SolveBlock* sb = GetSolveBlock();
    PutGetModelDim(0, 3);
    InitMGData(&sb->Levels, 1);
    InitMGBlock2and3d(1.0, 1.0, 1.0, n - 1, n - 1, n - 1, 3, &sb->Levels[0]);
    sb->NumLevels = 1;
    sb->MeshFlag = 1;
    MaterialBlock* table = nullptr;
    InitMaterialBlock(2, &table);
    table[0].EModulMat = 30000.0;
    table[0].Nu = 0.2;
    table[1].EModulMat = 70000.0;
    table[1].Nu = 0.25;
    InstallMaterialTable(table, 2);
    Best(1, [] { BuildStiffnessMatrices(); });
    MGBlock* f = &sb->Levels[0];
    std::mt19937 rng(1);
    const long elems = static_cast<long>(n - 1) * (n - 1) * (n - 1);
    for (long e = 0; e < elems; ++e) {
        const int m = rng() % 10 < 4 ? 1 : 0;
        f->EModulInt[e] = m;
        f->EModul[e] = table[m].EModulMat;
    }
    for (int d = 0; d < f->NumDof; ++d) f->U[d] = std::sin(1e-3 * d);
    SetSolidOperatorThreads(1);
    const double product = Best(3, [&] {
        GetRestoringForceIncrement3d(f->nnx, f->nny, f->nnz, sb->Materials, f->EModul, f->EModulInt, f->Ux, f->Uy,
                                     f->Uz, f->Qx, f->Qy, f->Qz, f->BCFlagX, f->BCFlagY, f->BCFlagZ, f->BCValuesX,
                                     f->BCValuesY, f->BCValuesZ);
    });
    SetSolidOperatorThreads(0);
    std::printf("\n| solid nodes | K v s (1 thread) | field | s | ratio |\n|---|---|---|---|---|\n");
    for (const char* name : {"Stress Sxx", "Stress Sxy", "Strain Exx", "Displacement Uz", "Material Type"}) {
        const double t = Best(3, [&] { PostLevel3d(*f, sb->Materials, name); });
        std::printf("| %d^3 | %.4f | %s | %.4f | %.2f |\n", n, product, name, t, t / product);
        std::fflush(stdout);
    }
    ReleaseSolveBlock(sb);
    PutGetModelDim(0, 2);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<int> sizes = {1025};
    double radius = 10.0;  // the solver window's non-local radius
    int solid = 129;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--sizes")) sizes = ParseSizes(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--radius")) radius = std::atof(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--solid")) solid = std::atoi(argv[i + 1]);
    }
    InitRecordsWithoutWindows();
    std::printf("| n | GS sweep s | Stress Sxx s | ratio | Mises Stress s | ratio | NLEq Strain (R %g) s | ratio |\n",
                radius);
    std::printf("|---|---|---|---|---|---|---|---|\n");
    for (int n : sizes) {
        if (!BuildModel(n)) {
            std::printf("| %d | no model (mesh or structure refused) |\n", n);
            continue;
        }
        SolveBlock* sb = GetSolveBlock();
        MGBlock* f = &sb->Levels[sb->NumLevels - 1];
        auto sweep = [&] {
            GetLocalDisplacements_GS_real3(f->nnx, f->nny, sb->Materials, f->EModul, f->EModulInt, f->Ux, f->Uy, 1.0,
                                           f->BCFlagX, f->BCFlagY, f->BCValuesX, f->BCValuesY);
        };
        for (int k = 0; k < 5; ++k) sweep();
        const double sweepSeconds = Best(5, sweep);
        auto field = [&](const char* name) {
            return Best(5, [&] { PostLevel(*f, sb->Materials, name, 1, radius); });
        };
        const double stress = field("Stress Sxx");
        const double mises = field("Mises Stress");
        const double nonLocal = Best(1, [&] { PostLevel(*f, sb->Materials, "NLEq Strain", 1, radius); });
        std::printf("| %d | %.4f | %.4f | %.2f | %.4f | %.2f | %.2f | %.0f |\n", n, sweepSeconds, stress,
                    stress / sweepSeconds, mises, mises / sweepSeconds, nonLocal, nonLocal / sweepSeconds);
        std::fflush(stdout);
        FreeSolveBlock(sb);
        sb->MeshFlag = 0;
    }
    if (solid > 1) SolidRows(solid);
    std::remove("test2.dat");
    return 0;
}
