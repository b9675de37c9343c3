// The generators' shared pieces: growth of the scratch arrays (zero-filled, content
// kept, doubling), the grain table sorted by decreasing area, the random sequence and
// the refusal lines.
#include "meso/grains.h"

#include <stdlib.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/numeric.h"
#include "core/report.h"
#include "core/solve_block.h"
#include "core/win_records.h"
#include "meso/materials.h"

namespace {

// Replaces *arr (old entries) by a zero-filled array of n entries holding the old content.
bool Regrow(int** arr, int old, long long n) {
    // Array lengths are passed on as int, so a larger request fails here before the cast could
    // wrap.
    if (n > 0x7fffffffLL) return false;
    int* fresh = nullptr;
    InitVector_int(static_cast<int>(n), &fresh);  // the arrays are InitVector_int's, FreeVector returns them
    // Up to this point *arr is untouched, so a failed allocation leaves the caller with its old
    // array and content.
    if (!fresh) return false;
    if (*arr && old > 0) std::memcpy(fresh, *arr, static_cast<size_t>(old) * sizeof(int));
    FreeVector(*arr);
    *arr = fresh;
    return true;
}

// Doubles until need is covered: have 100 and need 250 go through 200 to 400. The floor of 16 lets
// the doubling advance even from 0. The result is capped at the int maximum and can then fall
// short of need, which the callers test for before regrowing.
long long GrownSize(long long have, long long need) {
    long long n = std::max<long long>(have, 16);
    while (n < need) n *= 2;
    return std::min<long long>(n, 0x7fffffffLL);
}

}  // namespace

int InitMesoPixTmp(int npix, int withZ, MesoPixTmp* tmp) {
    *tmp = MesoPixTmp{};
    // At least one entry is requested, so the doubling later starts from a real array even when
    // npix is 0 or negative.
    const int n = npix > 0 ? npix : 1;
    int** arrays[] = {&tmp->ContourX, &tmp->ContourStart, &tmp->ContourY, &tmp->GrainArea, &tmp->FillBitmap,
                      &tmp->WorkField, &tmp->ContourCount, &tmp->GrainTable, &tmp->FillFlag, &tmp->ContourZ};
    // ContourZ is last in the list, so a count of 9 skips exactly that array and leaves it null;
    // the growth code reads that null as the plane case.
    const int count = withZ ? 10 : 9;
    for (int a = 0; a < count; ++a) {
        InitVector_int(n, arrays[a]);
        if (!*arrays[a]) {
            // FreeMesoPixTmp works on a copy of the struct, so the pointers here would still refer
            // to freed arrays without the reset that follows.
            FreeMesoPixTmp(*tmp);
            *tmp = MesoPixTmp{};
            return 0;
        }
    }
    tmp->ContourCapacity = n;
    tmp->GrainCapacity = n;
    tmp->BitmapCapacity = n;
    tmp->WorkCapacity = n;
    return 1;
}

void FreeMesoPixTmp(MesoPixTmp tmp) {
    FreeVector(tmp.ContourX);
    FreeVector(tmp.ContourStart);
    FreeVector(tmp.ContourY);
    FreeVector(tmp.ContourZ);
    FreeVector(tmp.GrainArea);
    FreeVector(tmp.FillBitmap);
    FreeVector(tmp.WorkField);
    FreeVector(tmp.ContourCount);
    FreeVector(tmp.GrainTable);
    FreeVector(tmp.FillFlag);
}

int GrowMesoPixContour(MesoPixTmp* tmp, long long entries) {
    if (entries <= tmp->ContourCapacity) return 1;
    const long long n = GrownSize(tmp->ContourCapacity, entries);
    if (n < entries) return 0;
    const int old = tmp->ContourCapacity;
    // Each array is swapped in as soon as it has grown, but the capacity is raised only after the
    // last one. If a later array fails, the recorded capacity still holds for all of them.
    if (!Regrow(&tmp->ContourX, old, n) || !Regrow(&tmp->ContourY, old, n)) return 0;
    if (tmp->ContourZ && !Regrow(&tmp->ContourZ, old, n)) return 0;
    tmp->ContourCapacity = static_cast<int>(n);
    return 1;
}

// The four per-grain arrays share one capacity and grow together. GrainTable is left out, because
// BuildSortedGrainTable sizes it once the grain count is known.
int GrowMesoPixGrains(MesoPixTmp* tmp, long long grains) {
    if (grains <= tmp->GrainCapacity) return 1;
    const long long n = GrownSize(tmp->GrainCapacity, grains);
    if (n < grains) return 0;
    const int old = tmp->GrainCapacity;
    if (!Regrow(&tmp->ContourStart, old, n) || !Regrow(&tmp->GrainArea, old, n) ||
        !Regrow(&tmp->ContourCount, old, n) || !Regrow(&tmp->FillFlag, old, n))
        return 0;
    tmp->GrainCapacity = static_cast<int>(n);
    return 1;
}

int GrowMesoPixBitmap(MesoPixTmp* tmp, long long cells) {
    if (cells <= tmp->BitmapCapacity) return 1;
    const long long n = GrownSize(tmp->BitmapCapacity, cells);
    if (n < cells) return 0;
    // The bitmap is all zero between grains, so nothing needs to be kept.
    if (!Regrow(&tmp->FillBitmap, 0, n)) return 0;
    tmp->BitmapCapacity = static_cast<int>(n);
    return 1;
}

// The C library's rand() sequence from its unseeded start, in a state of its own: the
// process-wide rand() is also drawn by other libraries (the window toolkit's font
// rendering draws it for every text), which would make a generation depend on what the
// windows drew before it instead of repeating at every program start.
namespace {
struct MesoGenerator {
    random_data data{};
    char state[128]{};
    MesoGenerator() { Seed(1); }
    void Seed(unsigned seed) {
        // initstate_r expects a cleared random_data on entry, also when reseeding. Afterwards data
        // points into the state member, so the object must stay where it is; the function-local
        // static guarantees that.
        data = random_data{};
        initstate_r(seed, state, sizeof state, &data);
    }
};

MesoGenerator& TheMesoGenerator() {
    static MesoGenerator g;
    return g;
}
}  // namespace

double MesoRandom() {
    int32_t r = 0;
    random_r(&TheMesoGenerator().data, &r);
    // random_r yields 0 to 2^31 - 1, so the result lies in [0, 1) and never reaches 1. Code that
    // scales it to an index relies on this.
    return static_cast<double>(r) * (1.0 / 2147483648.0);
}

void SeedMesoRandom(unsigned seed) { TheMesoGenerator().Seed(seed); }

void SayNoGrid(const char* action) {
    SayF("%s refused: no grid exists yet (create a mesh first); nothing was changed.\n", action);
    std::fflush(stdout);
}

// Expects the area column of the sorted table, whose first entries are the grains already placed.
// With areas 50 and 30 placed on 400 pixels it reports 0.2000.
void SayJammedAt(const int* areas, int placed, long long npix, double asked) {
    long long sum = 0;
    for (int k = 0; k < placed; ++k) sum += areas[k];
    std::printf("Jammed at a grain fraction of %.4f (%.4f asked for); the dense placement (Placement \"dense\") "
                "places grains past this point.\n",
                static_cast<double>(sum) / static_cast<double>(npix), asked);
    std::fflush(stdout);
}

void SayGrainsOutOfMemory() {
    SayF("Generation stopped: not enough memory for the grains; nothing was changed.\n");
    std::fflush(stdout);
}

AggBlock GrainInputCopies(const MesoWinStruct& in) {
    AggBlock agg{};
    agg.Compactness = in.Compactness;
    agg.Smoothness = in.Smoothness;
    agg.Roughness = in.Roughness;
    agg.Deformed = in.Deformed;
    agg.RoughFlag = in.RoughFlag;
    agg.DeformedFlag = in.DeformedFlag;
    return agg;
}

bool FractionRefused(double fraction) {
    // Written as a pass test so that NaN is refused as well. Zero and negative fractions pass and
    // become a target of 0 in StartGeneration.
    if (fraction <= 1.0) return false;
    SayF("Generate refused: a volume fraction of %g cannot be placed (at most 1); nothing was changed.\n", fraction);
    std::fflush(stdout);
    return true;
}

// The table holds four columns of n entries one after the other. For n = 3, starts are at 0 to 2,
// counts at 3 to 5, fill flags at 6 to 8 and areas at 9 to 11.
int BuildSortedGrainTable(MesoPixTmp* tmp, int n, long long npix) {
    // The initial table has npix entries, which suffices until four columns need more. Nothing is
    // copied on replacement, since the loop below fills every column.
    if (4LL * n > npix) {
        int* grown = nullptr;
        InitVector_int(4 * n, &grown);
        if (!grown) return 0;
        FreeVector(tmp->GrainTable);
        tmp->GrainTable = grown;
    }
    int* table = tmp->GrainTable;
    for (int g = 0; g < n; ++g) {
        table[g] = tmp->ContourStart[g];
        table[n + g] = tmp->ContourCount[g];
        table[2 * n + g] = tmp->FillFlag[g];
        table[3 * n + g] = tmp->GrainArea[g];
    }
    if (n > 1) shellsort3(table, n, 4, 4, 5);
    return 1;
}

bool GrainsTooBig(const MGBlock& f, double maxSize) {
    const double Rmax = maxSize / 2.0;
    const double lmin = LevelDim(f) == 3 ? std::min({f.la, f.lb, f.lc}) : std::min(f.la, f.lb);
    // Cells spanned by the largest grain with a diagonal allowance and a margin of 2, counted at
    // the finest spacing. A size of 10 at spacing 1 gives 14.14 + 2, truncated to 16, so nex and
    // ney must both be at least 16.
    const double D = std::trunc(2.0 * std::sqrt(2.0) * Rmax / lmin + 2.0);
    if (D <= f.ney && D <= f.nex) return false;
    std::printf("Aggregate size is too big compared too object dimensions");
    std::fflush(stdout);
    return true;
}

bool GrainSizesRefused(const MesoWinStruct& in) {
    // The size laws raise the radii to negative powers, so zero has no usable value. NaN fails
    // this test too and is refused.
    if (in.MinSize / 2.0 > 0.0 && in.MaxSize / 2.0 > 0.0) return false;
    Say("Generate refused: the aggregate sizes must be positive; nothing was changed.");
    return true;
}

bool AddRangeRefused(const MesoWinStruct& in) {
    const int lo = in.MatNumBegin, hi = in.MaterialNumEnd;
    if (!(in.AddFlag == 1 && lo <= -1 && -1 <= hi)) return false;
    SayF("Add refused: the material range %i to %i contains -1, the value of the specimen edge; "
         "nothing was changed.\n",
         lo, hi);
    return true;
}

bool StartGeneration(const MesoWinStruct& in, const int* field, long long npix, int withZ, MesoPixTmpScope* tmp,
                     long long* target) {
    // The range test must come first, because Init takes the cell count as an int.
    if (npix > INT_MAX || !tmp->Init(static_cast<int>(npix), withZ)) {
        SayGrainsOutOfMemory();
        return false;
    }
    // Without AddFlag the work field keeps its zero fill, which is all matrix.
    if (in.AddFlag == 1) std::copy(field, field + npix, (*tmp)->WorkField);
    // The target is rounded down to whole cells: 0.3 of 1005 cells gives 301. A negative or NaN
    // product ends as 0.
    const double targetD = std::trunc(in.VolFraction * static_cast<double>(npix));
    *target = targetD > 0.0 ? static_cast<long long>(targetD) : 0;
    std::printf("GENERATING!\n");
    std::fflush(stdout);
    return true;
}

bool InstallGrainTable(SolveBlock* sb, const MesoWinStruct& in, bool solid, int P, const int* work,
                       long long npix) {
    int count = P + 2;
    if (solid) {
        int maxNum = 0;
        for (long long c = 0; c < npix; ++c) maxNum = std::max(maxNum, work[c]);
        // The count below is maxNum + 1, which would overflow here.
        if (maxNum == INT_MAX) return false;
        count = maxNum >= 3 ? maxNum + 1 : 3;
    }
    MaterialBlock* mats = nullptr;
    // The new table is completed before the old one is released, so a failure leaves sb with its
    // previous materials.
    if (!InitMaterialBlock(count, &mats)) return false;
    const int oldCount = sb->Materials ? sb->NumMaterials : 0;
    if (oldCount > 0) CopyMaterialBlock(std::min(oldCount, count), mats, sb->Materials);
    if (in.AddFlag != 1) {
        mats[0].EModulMat = in.E_Matrix;
        mats[0].Nu = in.Mu_Matrix;
    }
    // Entries carried over from the old table survive unless this rule claims them. In a solid
    // with 5 old and 8 new entries, 1, 2, 5, 6 and 7 get the inclusion values while 3 and 4 keep
    // theirs. In the plane case with P = 4, entries 4 and 5 are set.
    for (int m = 1; m < count; ++m)
        if (solid ? (m <= 2 || m >= oldCount) : m >= P) {
            mats[m].EModulMat = in.E_Inclusion;
            mats[m].Nu = in.Mu_Inclusion;
        }
    if (oldCount > 0) FreeMaterialBlock(oldCount, sb->Materials);
    sb->Materials = mats;
    sb->NumMaterials = count;
    return true;
}

void ModuliFromTable(const SolveBlock& sb, const int* mat, double* e, long long npix) {
    const MaterialBlock* mats = sb.Materials;
    const int count = sb.NumMaterials;
    // Cells whose number has no table entry keep their present modulus. The table must already be
    // the one installed for this field.
    for (long long c = 0; c < npix; ++c)
        if (mat[c] >= 0 && mat[c] < count) e[c] = mats[mat[c]].EModulMat;
}
