// Time of the 3D colour index (labelling and renumbering by size) on a 128^3 random
// field: uniform among three materials (few, large regions) and a matrix with 5 %
// one-cell inclusions (tens of thousands of small regions). Best of five runs.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <random>

#include "core/solve_block.h"
#include "graphics/graphic_block.h"
#include "grid/grid.h"
#include "meso/color_index.h"
#include "meso/materials.h"

namespace {

// Best wall time of `runs` calls of f, with its printing sent to /dev/null.
template <class F>
double BestSeconds(int runs, F f) {
    double best = 1e300;
    for (int r = 0; r < runs; ++r) {
        // The index prints two lines per call; keep them out of the report.
        std::fflush(stdout);
        const int saved = dup(STDOUT_FILENO);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        const auto t0 = std::chrono::steady_clock::now();
        f();
        const auto t1 = std::chrono::steady_clock::now();
        std::fflush(stdout);
        dup2(saved, STDOUT_FILENO);
        close(null);
        close(saved);
        const double s = std::chrono::duration<double>(t1 - t0).count();
        if (s < best) best = s;
    }
    return best;
}

void Report(const char* field, int n, const MGBlock* lv) {
    const double all = BestSeconds(5, [] { CreateColorIndex2and3d(); });
    // Renumbering an index that is already in size order changes nothing: its share.
    const double resort = BestSeconds(5, [] { ReSortColorIndex2and3d(); });
    std::printf("3D colour index, %d^3 cells, %-20s %.3f s (renumbering %.3f s), %d regions\n", n, field, all,
                resort, lv->NumColorIndex);
}

}  // namespace

int main() {
    const int n = 128;
    InitSolveBlock();
    InitGraphicBlock();
    PutGetModelDim(0, 3);
    SolveBlock* sb = GetSolveBlock();
    MGBlock* lv = nullptr;
    InitMGData(&lv, 1);
    InitMGBlock2and3d(n, n, n, n, n, n, lv);
    sb->Levels = lv;
    sb->NumLevels = 1;
    sb->MeshFlag = 1;
    MaterialBlock* table = nullptr;
    InitMaterialBlock(3, &table);
    InstallMaterialTable(table, 3);

    const int cells = n * n * n;
    std::mt19937 rng(1);
    std::uniform_int_distribution<int> three(0, 2);
    for (int c = 0; c < cells; ++c) lv->EModulInt[c] = three(rng);
    Report("3 materials uniform", n, lv);

    std::uniform_real_distribution<double> u(0, 1);
    for (int c = 0; c < cells; ++c) lv->EModulInt[c] = u(rng) < 0.05 ? 1 : 0;
    Report("5% inclusions", n, lv);

    FreeSolveBlock(sb);
    FreeMaterialBlock(sb->NumMaterials, sb->Materials);
    return 0;
}
