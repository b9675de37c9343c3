// Time of one 2D aggregate generation (MesoPixMainLoop: drawing, rasterising, sorting,
// placing, table and modulus field, coarser levels) at the mesostructure window's
// default inputs, on the default mesh (128 x 128 elements) and on a 1024 x 1024 finest
// grid; then solid generations (MesoPixMainLoop3d: grains, fibres, placement, table
// and moduli) on a 128^3 box at the window's default inputs (VolFraction 0.4, and 0.35
// for comparison), in processor time, with the drawing and listing timed apart.
// Successive generations continue the random sequence, so every run is a new
// structure: the report gives the mean, the fastest and the slowest run.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "app/actions.h"
#include "app/startup.h"
#include "core/solve_block.h"
#include "core/win_records.h"
#include "graphics/graphic_block.h"
#include "grid/grid.h"
#include "meso/generator.h"
#include "meso/generator3d.h"
#include "meso/materials.h"

namespace {

struct Run {
    double seconds;
    int grains;
    double trials;
};

// One generation with its printing sent to a file, from which the grain count and the
// trial sum are read back.
Run OneGeneration() {
    std::fflush(stdout);
    FILE* log = std::tmpfile();
    const int saved = dup(STDOUT_FILENO);
    dup2(fileno(log), STDOUT_FILENO);
    const auto t0 = std::chrono::steady_clock::now();
    int done = 0;
    MesoPixMainLoop(&done);
    const auto t1 = std::chrono::steady_clock::now();
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    Run r{std::chrono::duration<double>(t1 - t0).count(), -1, -1.0};
    std::rewind(log);
    char line[256];
    while (std::fgets(line, sizeof line, log)) {
        std::sscanf(line, "Inclusions %d:", &r.grains);
        std::sscanf(line, "Sum of trials %lf", &r.trials);
    }
    std::fclose(log);
    if (!done) std::printf("  (a run found no place for a grain)\n");
    return r;
}

void Report(int minDof, int runs) {
    GetAllWinStruct()->Mesh->MinDof = minDof;
    std::fflush(stdout);
    const int saved = dup(STDOUT_FILENO);
    FILE* null = std::fopen("/dev/null", "w");
    dup2(fileno(null), STDOUT_FILENO);
    MesherMainLoop();
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    std::fclose(null);
    const SolveBlock* sb = GetSolveBlock();
    const MGBlock& f = sb->Levels[sb->NumLevels - 1];

    double sum = 0.0, best = 1e300, worst = 0.0;
    int grains = 0;
    double trials = 0.0;
    for (int k = 0; k < runs; ++k) {
        const Run r = OneGeneration();
        sum += r.seconds;
        best = std::min(best, r.seconds);
        worst = std::max(worst, r.seconds);
        grains += r.grains;
        trials += r.trials;
    }
    std::printf("generation on %4d x %4d elements: mean %.4f s (fastest %.4f s, slowest %.4f s) over %d runs; "
                "%.0f grains and %.0f trials per run\n",
                f.nex, f.ney, sum / runs, best, worst, runs, static_cast<double>(grains) / runs, trials / runs);
    std::fflush(stdout);
}

// Processor time of the process (the machine is shared, so wall time says little).
double ProcessSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// A solid finest level of n^3 elements over a 100^3 box that carries only what the
// generator reads and writes (the moduli and the material numbers), in a record of
// its own.
struct SolidBox {
    MGBlock level{};
    SolveBlock sb{};
    std::vector<int> mat;
    std::vector<double> e;
    explicit SolidBox(int n) : mat(static_cast<size_t>(n) * n * n, 0), e(mat.size(), 0.0) {
        level.nex = level.ney = level.nez = n;
        level.nnx = level.nny = level.nnz = n + 1;
        level.la = level.lb = level.lc = 100.0 / n;
        level.EModulInt = mat.data();
        level.EModul = e.data();
        sb.Levels = &level;
        sb.NumLevels = 1;
        sb.MeshFlag = 1;
    }
    ~SolidBox() { FreeMaterialBlock(sb.NumMaterials, sb.Materials); }
};

// Solid generations at one volume fraction, read back from their printing: grains
// drawn, grains placed, trials (also those of a run that found no place for a grain,
// whose last grain counts with the trials it used up). Then the drawing and listing of
// as many grains alone, for the split of the time.
void ReportSolid(int n, double fraction, int runs) {
    SolidBox box(n);
    MesoWinStruct in = *GetAllWinStruct()->Meso;
    in.VolFraction = fraction;
    double sum = 0.0, best = 1e300, worst = 0.0, grains = 0.0, placed = 0.0, trials = 0.0, voxels = 0.0;
    int failed = 0;
    for (int r = 0; r < runs; ++r) {
        std::fflush(stdout);
        FILE* log = std::tmpfile();
        const int saved = dup(STDOUT_FILENO);
        dup2(fileno(log), STDOUT_FILENO);
        const double c0 = ProcessSeconds();
        int done = 0;
        MesoPixMainLoop3d(&box.sb, in, &done);
        const double c1 = ProcessSeconds();
        std::fflush(stdout);
        dup2(saved, STDOUT_FILENO);
        close(saved);
        std::rewind(log);
        char line[256];
        int g = 0, k = -1, lastK = -1;
        long long t = 0;
        double area = 0.0, runTrials = 0.0;
        while (std::fgets(line, sizeof line, log)) {
            std::sscanf(line, "Inclusions %d:", &g);
            std::sscanf(line, "AREA %lf", &area);
            if (std::sscanf(line, "No Solution - Number of trials:%lld", &t) == 1) runTrials += static_cast<double>(t);
            // Every grain's "k: trials" line; multiples of 100 come twice.
            if (std::sscanf(line, "%d: %lld", &k, &t) == 2 && k != lastK) {
                runTrials += static_cast<double>(t);
                lastK = k;
            }
        }
        std::fclose(log);
        failed += !done;
        const double s = c1 - c0;
        sum += s;
        best = std::min(best, s);
        worst = std::max(worst, s);
        grains += g;
        placed += lastK + 1;
        trials += runTrials;
        voxels += area * n * n * n;
    }
    std::printf("solid generation on %d^3 elements, VolFraction %.2f: processor time mean %.3f s "
                "(fastest %.3f s, slowest %.3f s) "
                "over %d runs, %d without a place for a grain; per run %.0f grains drawn (%.0f voxels), %.0f "
                "placed, %.0f trials, %.1f trials per placed grain\n",
                n, fraction, sum / runs, best, worst, runs, failed, grains / runs, voxels / runs, placed / runs,
                trials / runs, trials / std::max(placed, 1.0));

    MesoPixTmp tmp;
    InitMesoPixTmp(n * n * n, 1, &tmp);
    AggBlock agg{};
    agg.Compactness = in.Compactness;
    agg.Smoothness = in.Smoothness;
    const int count = static_cast<int>(grains / runs);
    GrowMesoPixGrains(&tmp, count + 2);
    const double c0 = ProcessSeconds();
    for (int g = 0; g < count; ++g) {
        GenerateOneInclusion3d(in.MaxSize / 2, in.MinSize / 2, &agg);
        BitmapInclEdge3d(box.level.la, box.level.lb, box.level.lc, &agg, n, n, n, &tmp, g);
        tmp.ContourStart[g + 1] = tmp.ContourStart[g] + tmp.ContourCount[g] + 1;
    }
    const double c1 = ProcessSeconds();
    FreeMesoPixTmp(tmp);
    std::printf("  of which drawing and listing %d grains: %.3f s\n", count, c1 - c0);
    std::fflush(stdout);
}

}  // namespace

// bench_generation [--solid-only]
int main(int argc, char** argv) {
    InitRecordsWithoutWindows();
    const bool solidOnly = argc > 1 && std::string(argv[1]) == "--solid-only";

    if (!solidOnly) {
        Report(20000, 10);    // the default mesh: 129 x 129 nodes
        Report(2100000, 5);   // 1025 x 1025 nodes
        SolveBlock* sb = GetSolveBlock();
        FreeSolveBlock(sb);
        FreeMaterialBlock(sb->NumMaterials, sb->Materials);
    }
    // 128^3 elements, the window's default inputs, and a fraction below the jamming of
    // the random placement for comparison.
    ReportSolid(128, 0.4, 3);
    ReportSolid(128, 0.35, 3);
    return 0;
}
