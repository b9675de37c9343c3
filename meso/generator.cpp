// The 2D aggregate generation: grains are drawn and rasterised until their area sum
// reaches VolFraction of the field, sorted by area, and placed largest first at random
// centres where every contour pixel and its eight neighbours hold a free material
// number (a frame of -1 keeps grains off the specimen edge). Placement is integer work
// on the contour lists only; the interior is filled afterwards. Also the 3x3 mean
// smoothing of the modulus field and the two window actions.
#include "meso/generator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <vector>

#include "core/report.h"
#include "core/numeric.h"
#include "core/run_control.h"
#include "core/solve_block.h"
#include "core/win_records.h"
#include "graphics/graphic_block.h"
#include "grid/grid.h"
#include "meso/color_index.h"
#include "meso/materials.h"

namespace {

// Every entry shifted by (x, y) must lie strictly inside the frame, and it and its
// eight neighbours must hold numbers in lo..hi. Stops at the first failing entry.
bool GrainFits(const int* __restrict cx, const int* __restrict cy, int count, int x, int y, const int* __restrict field,
               int nex, int ney, int lo, int hi) {
    for (int e = 0; e < count; ++e) {
        const int px = cx[e] + x, py = cy[e] + y;
        if (px < 1 || py < 1 || px > nex - 2 || py > ney - 2) return false;
        const int* row = field + (px - 1) + (py - 1) * nex;
        for (int j = 0; j < 3; ++j, row += nex)
            for (int i = 0; i < 3; ++i)
                if (row[i] < lo || row[i] > hi) return false;
    }
    return true;
}

void SetFrame(int* field, int nex, int ney, int value) {
    for (int i = 0; i < nex; ++i) {
        field[i] = value;
        field[i + (ney - 1) * nex] = value;
    }
    for (int j = 0; j < ney; ++j) {
        field[j * nex] = value;
        field[nex - 1 + j * nex] = value;
    }
}


// The inputs that cannot give a structure on the plane level f: one line, nothing changed.
bool PlaneInputsRefused(const MGBlock& f, const MesoWinStruct& in) {
    return GrainsTooBig(f, in.MaxSize) || AddRangeRefused(in) || FractionRefused(in.VolFraction);
}

// Draws and rasterises grains into tmp until their area sum reaches target: *n grains
// of *areaSum pixels. False when the memory ran out.
bool DrawPlaneGrains(const MesoWinStruct& in, const MGBlock& f, long long target, MesoPixTmp* tmp, int* n,
                     long long* areaSum) {
    const double Rmax = in.MaxSize / 2.0, Rmin = in.MinSize / 2.0;
    AggBlock agg = GrainInputCopies(in);
    return DrawGrainsUpTo(target, tmp, n, areaSum, [&](int g) {
        GenerateOneInclusion(Rmax, Rmin, &agg);
        return BitmapInclEdge(f.la, f.lb, &agg, f.nex, f.ney, tmp, g) != 0;
    });
}

// Places the n grains of the sorted table into the framed work field at random centres,
// contours as P, interiors filled with P+1, and prints the trial counts. False (with
// the "No Solution" line) when a grain found no place within 10 * npix trials.
bool PlacePlaneGrains(const MesoPixTmp& tmp, int n, int* work, int nex, int ney, int lo, int hi, int P,
                      double asked, double* trialSum) {
    const int* table = tmp.GrainTable;
    const long long maxTrials = 10LL * nex * ney;
    for (int k = 0; k < n; ++k) {
        const int start = table[k], count = table[n + k], fill = table[2 * n + k];
        const int* cx = tmp.ContourX + start;
        const int* cy = tmp.ContourY + start;
        long long trials = 0;
        int x = 0, y = 0;
        bool placed = FirstEntryCanFit(cx[0], nex) && FirstEntryCanFit(cy[0], ney);
        while (placed) {
            x = static_cast<int>(MesoRandom() * (nex - 1));
            y = static_cast<int>(MesoRandom() * (ney - 1));
            const int x0 = cx[0] + x, y0 = cy[0] + y;
            if (!(x0 > 0 && x0 < nex - 1 && y0 > 0 && y0 < ney - 1)) continue;
            const bool fits = GrainFits(cx, cy, count, x, y, work, nex, ney, lo, hi);
            ++trials;
            if (trials > maxTrials) placed = false;
            else if (fits) break;
        }
        if (!placed) {
            SayJammedAt(table + 3 * n, k, static_cast<long long>(nex) * ney, asked);
            std::printf("\nNo Solution - Number of trials:%lld\n", trials);
            std::fflush(stdout);
            return false;
        }
        if (k % 100 == 0) {
            std::printf("%i: %lld \n", k, trials);
            std::fflush(stdout);
        }
        for (int e = 0; e < count; ++e) work[(cx[e] + x) + (cy[e] + y) * nex] = P;
        if (fill == 1) RecFill2WithNumber(x, y, nex, ney, work, P, P + 1);
        *trialSum += static_cast<double>(trials);
    }
    return true;
}

}  // namespace

int MesoPixMainLoop(SolveBlock* sb, const MesoWinStruct& in, int* done) {
    if (done) *done = 0;
    if (!HasGrid(sb)) {
        SayNoGrid("Generate");
        return 1;
    }
    MGBlock& f = sb->Levels[sb->NumLevels - 1];
    if (LevelDim(f) == 3) {
        Say("Generate refused: the grid in memory is a solid one; nothing was changed.");
        return 1;
    }
    const int nex = f.nex, ney = f.ney;
    const int npix = nex * ney;

    // 1. The largest grain, turned by any angle, must fit the grid; range and fraction
    //    must be ones that can be placed.
    if (PlaneInputsRefused(f, in)) return 1;

    // 2.-3. Free material numbers lo..hi and the numbers P (contour) and P+1 (interior);
    //      the scratch arrays, holding the present field when grains are added, and the
    //      target area.
    const int add = in.AddFlag == 1;
    const int lo = add ? in.MatNumBegin : 0;
    const int hi = add ? in.MaterialNumEnd : 0;
    const int P = add ? (sb->NumMaterials > 0 ? sb->NumMaterials : 3) : 1;
    MesoPixTmpScope tmp;
    long long target = 0;
    if (!StartGeneration(in, f.EModulInt, npix, 0, &tmp, &target)) return 1;
    int* work = tmp->WorkField;
    const std::clock_t t0 = std::clock();

    // 4. Draw and rasterise grains until their area sum reaches the target.
    int n = 0;
    long long areaSum = 0;
    if (!DrawPlaneGrains(in, f, target, &*tmp, &n, &areaSum)) {
        SayGrainsOutOfMemory();
        return 1;
    }

    // 5.-6. Report and sort by area, largest first.
    std::printf("Inclusions %i:\n", n);
    std::printf("SORTING!\n");
    std::printf("AREA %g\n", static_cast<double>(areaSum) / npix);
    std::fflush(stdout);
    if (!BuildSortedGrainTable(&*tmp, n, npix)) {
        SayGrainsOutOfMemory();
        return 1;
    }

    // 7. Frame of -1 around the working field.
    SetFrame(work, nex, ney, -1);

    // 8.-9. Place the grains in table order.
    double trialSum = 0.0;
    if (!PlacePlaneGrains(*tmp, n, work, nex, ney, lo, hi, P, in.VolFraction, &trialSum)) return 1;

    // 10.-11. New material table first, so that a failure leaves everything as it was.
    if (!InstallGrainTable(sb, in, false, P, work, npix)) {
        SayGrainsOutOfMemory();
        return 1;
    }
    std::printf("Sum of trials %g \n", trialSum);
    std::fflush(stdout);
    SetFrame(work, nex, ney, 0);
    std::copy(work, work + npix, f.EModulInt);

    // 12. Modulus field from the table.
    ModuliFromTable(*sb, f.EModulInt, f.EModul, npix);

    // 13. Time and the coarser levels; the scratch arrays go with tmp.
    std::printf("\n Generation Time %g\n", static_cast<double>(std::clock() - t0) / CLOCKS_PER_SEC);
    std::fflush(stdout);
    TransMatFieldToCoarse(sb->Levels, sb->NumLevels);
    if (done) *done = 1;
    return 1;
}

int MesoSmooth() {
    GraphicBlock* gb = GetGraphicBlock();
    if (!MesoSmooth(GetSolveBlock(), gb ? gb->SmoothNum : 0)) return 0;
    if (gb) gb->PostFlag = 1;
    UpdateGraphicWindow();
    return 1;
}

int MesoSmooth(SolveBlock* sb, int passes) {
    if (!HasGrid(sb)) {
        SayNoGrid("Smooth");
        return 0;
    }
    std::printf("\nnum %i\n", passes);
    std::fflush(stdout);
    MGBlock& f = sb->Levels[sb->NumLevels - 1];
    const int nex = f.nex, ney = f.ney;
    std::vector<double> copy(static_cast<size_t>(nex) * ney);
    double* __restrict e = f.EModul;
    for (int p = 0; p < passes; ++p) {
        std::copy(e, e + copy.size(), copy.begin());
        const double* __restrict c = copy.data();
        for (int j = 1; j < ney - 1; ++j)
            for (int i = 1; i < nex - 1; ++i) {
                const int n = i + j * nex;
                const double sum = c[n - nex - 1] + c[n - nex] + c[n - nex + 1] + c[n - 1] + c[n] + c[n + 1] +
                                   c[n + nex - 1] + c[n + nex] + c[n + nex + 1];
                e[n] = sum / 9.0;
            }
    }
    TransMatFieldToCoarse(sb->Levels, sb->NumLevels);
    return 1;
}
