// Time of one 2D aggregate generation (MesoPixMainLoop: drawing, rasterising, sorting,
// placing, table and modulus field, coarser levels) at the mesostructure window's
// default inputs, on the default mesh (128 x 128 elements) and on a 1024 x 1024 finest
// grid. Successive generations continue the random sequence, so every run is a new
// structure: the report gives the mean, the fastest and the slowest run.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "app/startup.h"
#include "core/solve_block.h"
#include "core/win_records.h"
#include "graphics/graphic_block.h"
#include "grid/grid.h"
#include "meso/generator.h"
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

}  // namespace

int main() {
    InitRecordsWithoutWindows();

    Report(20000, 10);    // the default mesh: 129 x 129 nodes
    Report(2100000, 5);   // 1025 x 1025 nodes
    SolveBlock* sb = GetSolveBlock();
    FreeSolveBlock(sb);
    FreeMaterialBlock(sb->NumMaterials, sb->Materials);
    return 0;
}
