// Homogenization against one solve of the same specimen, and the kinematic/static gap of
// a disk composite as the specimen grows. One process per measurement, so whole-process
// timers compare them:
//   bench_homogenization plane N setup|solve|homogenize   N x N elements, disks
//   bench_homogenization solid N setup|solve|homogenize   N x N x N elements, balls
//   bench_homogenization gap [N1,N2,...]                  the gap table (default 64..1024)
// The specimen: equal disks (balls) of radius 8 (6) elements placed at random without
// overlap (a fixed seed) to an inclusion fraction of 0.4 (0.3); moduli 10000 and 100000
// (contrast 10), Poisson's ratio 0.2. Solver: MGCG with the "MG - V" preconditioner to
// a relative Euclidean error of 1e-8. "solve" is a compression test (edge/face 1 and 3
// held normal to them, the opposite edge/face pressed), "setup" only meshes and fills.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/actions.h"
#include "app/batch_script.h"
#include "app/homogenize.h"
#include "core/solve_block.h"
#include "core/win_records.h"
#include "graphics/graphic_block.h"
#include "grid/grid.h"
#include "meso/materials.h"
#include "post/homogenization.h"

namespace {

constexpr double kMatrixE = 10000, kInclusionE = 100000, kNu = 0.2;

bool Script(const std::string& text) {
    std::istringstream in(text);
    return RunBatchScript(in, "bench") == 0;
}

// Random sequential placement of equal disks (balls) of radius r in an n^dim box.
std::vector<std::vector<double>> PlaceInclusions(int dim, int n, double r, double fraction) {
    std::mt19937_64 rng(20261215);
    std::uniform_real_distribution<double> at(0.0, n);
    const double one = dim == 3 ? 4.0 / 3.0 * M_PI * r * r * r : M_PI * r * r;
    const double total = std::pow(static_cast<double>(n), dim);
    std::vector<std::vector<double>> centres;
    double placed = 0.0;
    for (long trial = 0; placed < fraction * total && trial < 100000000; ++trial) {
        std::vector<double> c(3, 0.0);
        for (int a = 0; a < dim; ++a) c[a] = at(rng);
        bool free = true;
        for (const auto& o : centres) {
            // Periodic distance is not needed: inclusions may leave the box.
            double d2 = 0.0;
            for (int a = 0; a < dim; ++a) d2 += (c[a] - o[a]) * (c[a] - o[a]);
            if (d2 < 4.0 * r * r * 1.05) {
                free = false;
                break;
            }
        }
        if (!free) continue;
        centres.push_back(c);
        placed += one;
    }
    return centres;
}

// Meshes an n^dim specimen and fills it with the two materials; returns the element
// fraction of the inclusions.
double Specimen(int dim, int n) {
    BatchSetup();
    char text[400];
    const long nodes = n + 1;
    std::snprintf(text, sizeof text,
                  "Geom.Dim = %d\nGeom.Length = %d\nGeom.Height = %d\nGeom.Depth = %d\nMesh.MinDof = %ld\n"
                  "Meso.E_Matrix = %g\nMeso.Mu_Matrix = %g\nmesh\nSolve.SolverMethod = 7\nSolve.PreCondType = 2\n"
                  "Solve.RelEuclidTol = 1e-8\nGraphic.Frames = 1\n",
                  dim, n, n, n, dim == 3 ? 3 * nodes * nodes * nodes : 2 * nodes * nodes, kMatrixE, kNu);
    if (!Script(text)) std::exit(2);
    SolveBlock* sb = GetSolveBlock();
    MGBlock& f = sb->Levels[sb->NumLevels - 1];
    if (f.nex != n) {
        std::fprintf(stderr, "mesh has %d elements a side, not %d\n", f.nex, n);
        std::exit(2);
    }
    MaterialBlock* table = nullptr;
    InitMaterialBlock(2, &table);
    table[0].EModulMat = kMatrixE, table[0].Nu = kNu;
    table[1].EModulMat = kInclusionE, table[1].Nu = kNu;
    InstallMaterialTable(table, 2);
    const double r = dim == 3 ? 6.0 : 8.0;
    const auto centres = PlaceInclusions(dim, n, r, dim == 3 ? 0.3 : 0.4);
    const int nez = dim == 3 ? n : 1;
    const long cells = static_cast<long>(n) * n * nez;
    std::vector<char> in(static_cast<size_t>(cells), 0);
    for (const auto& c : centres) {
        const int lo[3] = {std::max(0, int(c[0] - r)), std::max(0, int(c[1] - r)), dim == 3 ? std::max(0, int(c[2] - r)) : 0};
        const int hi[3] = {std::min(n - 1, int(c[0] + r)), std::min(n - 1, int(c[1] + r)),
                           dim == 3 ? std::min(n - 1, int(c[2] + r)) : 0};
        for (int k = lo[2]; k <= hi[2]; ++k)
            for (int j = lo[1]; j <= hi[1]; ++j)
                for (int i = lo[0]; i <= hi[0]; ++i) {
                    const double dx = i + 0.5 - c[0], dy = j + 0.5 - c[1], dz = dim == 3 ? k + 0.5 - c[2] : 0.0;
                    if (dx * dx + dy * dy + dz * dz < r * r) in[i + static_cast<long>(j) * n + static_cast<long>(k) * n * n] = 1;
                }
    }
    long count = 0;
    for (long e = 0; e < cells; ++e) {
        f.EModulInt[e] = in[e];
        f.EModul[e] = in[e] ? kInclusionE : kMatrixE;
        count += in[e];
    }
    TransMatFieldToCoarse(sb->Levels, sb->NumLevels);
    return static_cast<double>(count) / cells;
}

void CompressionLoads(int dim, int n) {
    std::string text = dim == 3 ? "load Face 1 Ux 0\nload Face 3 Uy 0\nload Face 5 Uz 0\nload Face 6 Uz " +
                                      std::to_string(-0.1 * n) + "\n"
                                : "load Edge 1 Uy 0\nload Edge 3 Uy " + std::to_string(-0.1 * n) +
                                      "\nload Corner 1 Ux 0\nloads ok\n";
    if (!Script(text)) std::exit(2);
}

int Gap(const std::string& sizes) {
    std::printf("| elements | inclusion fraction | E kinematic | E static | gap |C_kin - C_static|/|C_kin| |\n");
    std::printf("|---|---|---|---|---|\n");
    std::istringstream list(sizes);
    std::string item;
    while (std::getline(list, item, ',')) {
        const int n = std::atoi(item.c_str());
        std::fflush(stdout);
        const double fraction = Specimen(2, n);
        HomogenizationResult r;
        if (!HomogenizeRun(&r)) return 1;
        const IsotropicPart k = IsotropicPartOf(r.n, r.kinematic), s = IsotropicPartOf(r.n, r.statics);
        std::fprintf(stderr, "| %d^2 | %.4f | %.6g | %.6g | %.3g %% |\n", n, fraction, k.E, s.E,
                     100.0 * RelativeGap(r.n, r.kinematic, r.statics));
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "gap") return Gap(argc > 2 ? argv[2] : "64,128,256,512,1024");
    if ((mode != "plane" && mode != "solid") || argc != 4) {
        std::fprintf(stderr, "usage: bench_homogenization plane|solid N setup|solve|homogenize, or gap [N,...]\n");
        return 2;
    }
    const int dim = mode == "solid" ? 3 : 2;
    const int n = std::atoi(argv[2]);
    const std::string what = argv[3];
    Specimen(dim, n);
    if (what == "setup") return 0;
    if (what == "solve") {
        CompressionLoads(dim, n);
        return SolveWinAction() ? 0 : 1;
    }
    if (what == "homogenize") {
        HomogenizationResult r;
        return HomogenizeRun(&r) ? 0 : 1;
    }
    return 2;
}
