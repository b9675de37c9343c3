// Dense grain placement (MesoDenseMainLoop): processor time, grains placed, fraction
// reached and the sieve curve's largest miss, on a solid 128^3 box of 100^3 and a plane
// 1024^2 square of 100^2 at the mesostructure window's defaults (Fuller curve, exponent
// 0.5, "compact" and "rounded" 0.5), seeded. Then the two-point correlation of the grain
// phase along x, y (and z): S(r) = share of voxel pairs r apart that are both grain;
// a lattice or a preferred direction would show as S differing between the axes.
// Each run's grains are checked for the free voxel they keep to the others, the fibres
// and the faces (a run line ending "GRAINS TOO CLOSE" breaks that).
//
// BENCH_COMPACTNESS=c sets the "compact" slider of the dense runs; BENCH_MIN, BENCH_MAX the
// grain sizes of --solid.
// bench_dense [--random] [--solid N FRACTION...] [--plane N MIN MAX FRACTION...]
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "app/startup.h"
#include "core/solve_block.h"
#include "core/win_records.h"
#include "meso/dense_placement.h"
#include "meso/generator.h"
#include "meso/generator3d.h"
#include "meso/materials.h"
#include "support/grain_specimen.h"

namespace {

double ProcessSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// The random placement on the same specimen: where it jammed (its extra line), or the
// fraction it placed in full.
void RunRandom(int n, bool solid, double minSize, double maxSize, double fraction, unsigned seed) {
    GrainBox box(n, n, solid ? n : 0, 100.0 / n);
    MesoWinStruct in = DefaultMesoWinStruct();
    in.MinSize = minSize;
    in.MaxSize = maxSize;
    in.VolFraction = fraction;
    SeedMesoRandom(seed);
    std::fflush(stdout);
    FILE* log = std::tmpfile();
    const int saved = dup(STDOUT_FILENO);
    dup2(fileno(log), STDOUT_FILENO);
    int done = 0;
    const double c0 = ProcessSeconds();
    MesoPixMainLoop(&box.sb, in, &done);
    const double c1 = ProcessSeconds();
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    std::rewind(log);
    char line[512];
    double jam = -1.0;
    while (std::fgets(line, sizeof line, log)) std::sscanf(line, "Jammed at a grain fraction of %lf", &jam);
    std::fclose(log);
    std::printf("%s %d%s, sizes %g-%g, asked %.2f, seed %u, random placement: %.2f s processor time, %s", solid ? "solid" : "plane",
                n, solid ? "^3" : "^2", minSize, maxSize, fraction, seed, c1 - c0, done ? "placed in full" : "jammed at ");
    if (!done) std::printf("%.4f", jam);
    std::printf("\n");
    std::fflush(stdout);
}

void Run(int n, bool solid, double minSize, double maxSize, double fraction, unsigned seed, bool correlation) {
    GrainBox box(n, n, solid ? n : 0, 100.0 / n);
    MesoWinStruct in = DefaultMesoWinStruct();
    in.MinSize = minSize;
    in.MaxSize = maxSize;
    in.VolFraction = fraction;
    in.Placement = kPlacementDense;
    if (const char* c = std::getenv("BENCH_COMPACTNESS")) in.Compactness = std::atof(c);
    SeedMesoRandom(seed);
    std::fflush(stdout);
    const int saved = dup(STDOUT_FILENO);
    FILE* null = std::fopen("/dev/null", "w");
    dup2(fileno(null), STDOUT_FILENO);
    std::vector<int> label(box.mat.size(), 0);
    DenseSummary s;
    s.grainOf = label.data();
    int done = 0;
    const double c0 = ProcessSeconds();
    MesoDenseMainLoop(&box.sb, in, &done, &s);
    const double c1 = ProcessSeconds();
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    std::fclose(null);
    double miss = 0.0;
    for (int k = 0; k < kSieveCount; ++k) miss = std::max(miss, std::fabs(s.passing[k] - s.target[k]));
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    // Every placed grain keeps its free voxel to the others, the fibres and the faces.
    const std::vector<int> fibre = FibreVoxels(box);
    const bool separated = SeparatedGrains(box, fibre, label) == s.placed;
    std::printf("%s %d%s, sizes %g-%g, asked %.2f, seed %u: %.2f s processor time, %d of %d grains placed, "
                "reached %.4f, sieve miss %.1f %% (at sieves", solid ? "solid" : "plane", n, solid ? "^3" : "^2",
                minSize, maxSize, fraction, seed, c1 - c0, s.placed, s.drawn, s.reached, 100.0 * miss);
    for (int k = 0; k < kSieveCount; ++k) std::printf(" %.3g:%.1f/%.1f", s.sieves[k], 100 * s.target[k], 100 * s.passing[k]);
    std::printf("), peak RSS %.0f MB%s\n", u.ru_maxrss / 1024.0, separated ? "" : ", GRAINS TOO CLOSE");
    std::fflush(stdout);
    if (!correlation) return;
    // The fibres (along z and y) are not grains: they leave the phase.
    for (size_t v = 0; v < fibre.size(); ++v)
        if (fibre[v]) box.mat[v] = 0;
    std::printf("  two-point correlation S(r) of the grain phase (fibres left out), x / y%s:", solid ? " / z" : "");
    for (int r : {1, 2, 4, 8, 12, 16, 24, 32}) {
        std::printf("  r %d: %.4f / %.4f", r, TwoPoint(box, 0, r), TwoPoint(box, 1, r));
        if (solid) std::printf(" / %.4f", TwoPoint(box, 2, r));
    }
    std::printf("\n");
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    InitRecordsWithoutWindows();
    std::vector<std::string> a(argv + 1, argv + argc);
    if (a.empty()) {
        for (unsigned seed : {1u, 2u, 3u}) Run(128, true, 8, 32, 0.50, seed, seed == 1);
        Run(128, true, 8, 32, 0.70, 1, false);
        for (unsigned seed : {1u, 2u, 3u}) Run(1024, false, 2, 8, 0.70, seed, seed == 1);
        Run(1024, false, 2, 8, 0.80, 1, false);
        Run(1024, false, 8, 32, 0.70, 1, false);
        return 0;
    }
    if (a[0] == "--random") {
        RunRandom(128, true, 8, 32, 0.40, 1);
        RunRandom(1024, false, 2, 8, 0.70, 1);
        return 0;
    }
    if (a[0] == "--solid" && a.size() >= 3) {
        const double dmin = std::getenv("BENCH_MIN") ? std::atof(std::getenv("BENCH_MIN")) : 8.0;
        const double dmax = std::getenv("BENCH_MAX") ? std::atof(std::getenv("BENCH_MAX")) : 32.0;
        for (size_t i = 2; i < a.size(); ++i)
            Run(std::atoi(a[1].c_str()), true, dmin, dmax, std::atof(a[i].c_str()), 1, false);
    } else if (a[0] == "--plane" && a.size() >= 5) {
        for (size_t i = 4; i < a.size(); ++i)
            Run(std::atoi(a[1].c_str()), false, std::atof(a[2].c_str()), std::atof(a[3].c_str()),
                std::atof(a[i].c_str()), 1, false);
    } else {
        std::fprintf(stderr, "bench_dense [--random] [--solid N FRACTION...] [--plane N MIN MAX FRACTION...]\n");
        return 1;
    }
    return 0;
}
