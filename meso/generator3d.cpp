// The solid aggregate generation: grains are drawn and listed voxel by voxel until
// their volume sum reaches VolFraction of the box, sorted by volume and placed largest
// first at random centres where every grain voxel lies strictly inside the box and its
// 3x3x3 block holds only matrix (a frame of -1 on the six faces and the five fibres
// block the rest). A trial tests the grain dilated by one voxel, a list built once per
// grain: the same yes or no as testing every voxel's 27 neighbours, with fewer reads.
#include "meso/generator3d.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <vector>

#include "core/numeric.h"
#include "core/report.h"
#include "core/solve_block.h"
#include "core/win_records.h"
#include "meso/materials.h"

namespace {

constexpr double kPi = 3.14159265359;

// Appends (x, y, z) as store entry `at`; grows the store.
bool PutEntry(MesoPixTmp* tmp, long long at, int x, int y, int z) {
    if (at >= tmp->ContourCapacity && !GrowMesoPixContour(tmp, at + 1)) return false;
    tmp->ContourX[at] = x;
    tmp->ContourY[at] = y;
    tmp->ContourZ[at] = z;
    return true;
}

// Sets every voxel on the six faces of the field to value.
void SetFaces(int* field, int nex, int ney, int nez, int value) {
    const long long nxy = static_cast<long long>(nex) * ney;
    for (int k = 0; k < nez; ++k)
        for (int j = 0; j < ney; ++j) {
            int* row = field + j * static_cast<long long>(nex) + k * nxy;
            if (k == 0 || k == nez - 1 || j == 0 || j == ney - 1) {
                std::fill(row, row + nex, value);
            } else {
                row[0] = value;
                row[nex - 1] = value;
            }
        }
}

// One grain ready for placement: its bounding box and the linear offsets (from the
// centre voxel) of the grain dilated by one voxel in every direction, z-major so that
// a trial walks the field in memory order.
struct PlacedShape {
    int minX = 0, maxX = 0, minY = 0, maxY = 0, minZ = 0, maxZ = 0;
    std::vector<long long> dilated;
};

void BuildShape(const int* cx, const int* cy, const int* cz, int count, long long nex, long long nxy,
                PlacedShape* s) {
    s->dilated.clear();
    if (count == 0) return;
    s->minX = *std::min_element(cx, cx + count);
    s->maxX = *std::max_element(cx, cx + count);
    s->minY = *std::min_element(cy, cy + count);
    s->maxY = *std::max_element(cy, cy + count);
    s->minZ = *std::min_element(cz, cz + count);
    s->maxZ = *std::max_element(cz, cz + count);
    // Mask of the box grown by one voxel on each side: box voxel (a, b, c) is offset
    // (a + minX - 1, b + minY - 1, c + minZ - 1).
    const int bx = s->maxX - s->minX + 3, by = s->maxY - s->minY + 3, bz = s->maxZ - s->minZ + 3;
    std::vector<unsigned char> mask(static_cast<size_t>(bx) * by * bz, 0);
    for (int e = 0; e < count; ++e) {
        const int a = cx[e] - s->minX, b = cy[e] - s->minY, c = cz[e] - s->minZ;
        for (int dc = 0; dc < 3; ++dc)
            for (int db = 0; db < 3; ++db) {
                unsigned char* m = mask.data() + a + static_cast<size_t>(b + db) * bx +
                                   static_cast<size_t>(c + dc) * bx * by;
                m[0] = m[1] = m[2] = 1;
            }
    }
    for (int c = 0; c < bz; ++c)
        for (int b = 0; b < by; ++b)
            for (int a = 0; a < bx; ++a)
                if (mask[a + static_cast<size_t>(b) * bx + static_cast<size_t>(c) * bx * by])
                    s->dilated.push_back((a + s->minX - 1) + (b + s->minY - 1) * nex + (c + s->minZ - 1) * nxy);
}

// The grain with centre (x, y, z): every voxel strictly inside the box and every voxel
// of its dilation at 0.
bool ShapeFits(const PlacedShape& s, int count, int x, int y, int z, const int* __restrict work, int nex, int ney,
               int nez, long long nxy) {
    if (count == 0) return true;
    if (x + s.minX < 1 || x + s.maxX > nex - 2 || y + s.minY < 1 || y + s.maxY > ney - 2 || z + s.minZ < 1 ||
        z + s.maxZ > nez - 2)
        return false;
    const int* __restrict centre = work + x + y * static_cast<long long>(nex) + z * nxy;
    for (const long long d : s.dilated)
        if (centre[d] != 0) return false;
    return true;
}

// The inputs that cannot give a structure on the solid level f: one line, nothing changed.
bool SolidInputsRefused(const MGBlock& f, const MesoWinStruct& in) {
    return GrainsTooBig(f, in.MaxSize) || GrainSizesRefused(in) || FractionRefused(in.VolFraction);
}

// Draws and lists grains into tmp until their volume sum reaches target: *n grains of
// *volSum voxels. False when the memory ran out.
bool DrawSolidGrains(const MesoWinStruct& in, const MGBlock& f, long long target, MesoPixTmp* tmp, int* n,
                     long long* volSum) {
    const double Rmax = in.MaxSize / 2.0, Rmin = in.MinSize / 2.0;
    AggBlock agg = GrainInputCopies(in);
    return DrawGrainsUpTo(target, tmp, n, volSum, [&](int g) {
        GenerateOneInclusion3d(Rmax, Rmin, &agg);
        return BitmapInclEdge3d(f.la, f.lb, f.lc, &agg, f.nex, f.ney, f.nez, tmp, g) != 0;
    });
}

// Places the n grains of the sorted table into the framed work field at random centres
// as material 1 and prints the trial counts. False (with the "No Solution" line and
// the grain that found no place) when a grain found no place within 10 * npix trials.
bool PlaceSolidGrains(const MesoPixTmp& tmp, int n, int* work, int nex, int ney, int nez, double asked,
                      double* trialSum) {
    const int* table = tmp.GrainTable;
    const long long nxy = static_cast<long long>(nex) * ney;
    const long long maxTrials = 10LL * nxy * nez;
    PlacedShape shape;
    for (int k = 0; k < n; ++k) {
        const int start = table[k], count = table[n + k];
        const int* cx = tmp.ContourX + start;
        const int* cy = tmp.ContourY + start;
        const int* cz = tmp.ContourZ + start;
        BuildShape(cx, cy, cz, count, nex, nxy, &shape);
        long long trials = 0;
        int x = 0, y = 0, z = 0;
        // A grain whose first voxel no centre brings inside the box has no place at all
        // (the redraws of such centres are not counted and would never end).
        bool placed = FirstEntryCanFit(cx[0], nex) && FirstEntryCanFit(cy[0], ney) && FirstEntryCanFit(cz[0], nez);
        while (placed) {
            x = static_cast<int>(MesoRandom() * (nex - 1));
            y = static_cast<int>(MesoRandom() * (ney - 1));
            z = static_cast<int>(MesoRandom() * (nez - 1));
            const int x0 = cx[0] + x, y0 = cy[0] + y, z0 = cz[0] + z;
            if (!(x0 > 0 && x0 < nex - 1 && y0 > 0 && y0 < ney - 1 && z0 > 0 && z0 < nez - 1)) continue;
            const bool fits = ShapeFits(shape, count, x, y, z, work, nex, ney, nez, nxy);
            ++trials;
            if (trials > maxTrials) placed = false;
            else if (fits) break;
        }
        if (!placed) {
            SayJammedAt(table + 3 * n, k, nxy * nez, asked);
            std::printf("\nNo Solution - Number of trials:%lld\n", trials);
            std::fflush(stdout);
            SayF("Generate: no place found for grain %i of %i; nothing was changed.\n", k + 1, n);
            return false;
        }
        if (k % 100 == 0) std::printf("%i: %lld \n", k, trials);
        std::printf("%i: %lld \n", k, trials);
        int* centre = work + x + y * static_cast<long long>(nex) + z * nxy;
        for (int e = 0; e < count; ++e) centre[cx[e] + cy[e] * static_cast<long long>(nex) + cz[e] * nxy] = 1;
        *trialSum += static_cast<double>(trials);
    }
    return true;
}

}  // namespace

int GenerateOneInclusion3d(double Rmax, double Rmin, AggBlock* agg) {
    double r[8];
    for (int k = 1; k <= 7; ++k) r[k] = MesoRandom();

    // 1. Fuller-type grading of the volume: more small grains than large ones.
    const double a = std::pow(Rmax, -2.5), b = std::pow(Rmin, -2.5);
    const double R = std::pow(a + r[1] * (b - a), -0.4);
    // 3. Orientation Rz(t2) Rx(t1) Rz(t3), row by row.
    const double t1 = kPi * r[4], t2 = kPi * r[5], t3 = 2.0 * kPi * r[6];
    const double c1 = std::cos(t1), s1 = std::sin(t1);
    const double c2 = std::cos(t2), s2 = std::sin(t2);
    const double c3 = std::cos(t3), s3 = std::sin(t3);
    double* Rot = agg->Rot;
    Rot[0] = c2 * c3 - c1 * s2 * s3;
    Rot[1] = -c2 * s3 - c1 * s2 * c3;
    Rot[2] = s1 * s2;
    Rot[3] = s2 * c3 + c1 * c2 * s3;
    Rot[4] = c1 * c2 * c3 - s2 * s3;
    Rot[5] = -s1 * c2;
    Rot[6] = s1 * s3;
    Rot[7] = s1 * c3;
    Rot[8] = c1;
    // 4. Exponent by the plane rule (drawn; the solid inside test does not use it).
    const double S = agg->Smoothness;
    if (r[7] > 0.5)
        agg->Exponent = 2.0 - 0.4 * S - 0.6 * S * r[7];
    else
        agg->Exponent = 2.0 + 3.0 * S + 8.3 * S * r[7];
    // 5. Semi-axes: the first is the size, the other two shortened by Compactness.
    const double K = agg->Compactness;
    agg->AxisA = R;
    agg->AxisB = R * (1.0 - 0.8 * K - 0.1 * K * r[2]);
    agg->AxisC = R * (1.0 - 0.8 * K - 0.1 * K * r[3]);
    return 1;
}

int InclFunc3d(AggBlock* agg, double la, double lb, double lc, int i, int j, int k, int* inside) {
    const double x = i * la, y = j * lb, z = k * lc;
    const double* Rot = agg->Rot;
    // (u, v, w) = Rot^T (x, y, z), scaled by the semi-axes.
    const double u = (Rot[0] * x + Rot[3] * y + Rot[6] * z) / agg->AxisA;
    const double v = (Rot[1] * x + Rot[4] * y + Rot[7] * z) / agg->AxisB;
    const double w = (Rot[2] * x + Rot[5] * y + Rot[8] * z) / agg->AxisC;
    const double u2 = u * u;
    *inside = u2 * u2 + v * v + w * w - 1.0 < 0.0 ? 1 : 0;
    return 1;
}

int BitmapInclEdge3d(double la, double lb, double lc, AggBlock* agg, int limitX, int limitY, int limitZ,
                     MesoPixTmp* tmp, int grain) {
    const double m = 1.3 * std::sqrt(agg->AxisA * agg->AxisA + agg->AxisB * agg->AxisB + agg->AxisC * agg->AxisC);
    // Half-widths of the search box, clipped before the conversion so that no size
    // overflows an int.
    auto half = [m](double l, int limit) {
        const double h = std::trunc(m / l);
        return h >= 0.0 && h < limit ? static_cast<int>(h) : std::max(limit, 0);
    };
    const int bi = half(la, limitX), bj = half(lb, limitY), bk = half(lc, limitZ);
    const long long start = tmp->ContourStart[grain];
    long long n = 0;
    for (int i = -bi; i <= bi; ++i)
        for (int j = -bj; j <= bj; ++j)
            for (int k = -bk; k <= bk; ++k) {
                int in = 0;
                InclFunc3d(agg, la, lb, lc, i, j, k, &in);
                if (!in) continue;
                if (start + n >= INT_MAX - 1 || !PutEntry(tmp, start + n, i, j, k)) return 0;
                ++n;
            }
    // The reserved entry after the list stays at offset 0.
    if (!PutEntry(tmp, start + n, 0, 0, 0)) return 0;
    tmp->ContourCount[grain] = static_cast<int>(n);
    tmp->GrainArea[grain] = static_cast<int>(n);
    tmp->FillFlag[grain] = 0;
    return 1;
}

int MesoFibres3d(int* field, int nex, int ney, int nez) {
    // Centre of the cross-section in the two voxel coordinates across the fibre.
    struct Fibre {
        int a, b;
        bool alongZ;  // true: across are (x, y); false: along y, across are (x, z)
    };
    static const Fibre kFibres[5] = {{21, 64, true}, {64, 42, true}, {109, 21, true}, {42, 88, false}, {88, 42, false}};
    const long long nxy = static_cast<long long>(nex) * ney;
    for (const Fibre& f : kFibres) {
        const int nb = f.alongZ ? ney : nez;
        for (int q = std::max(f.b - 8, 0); q <= std::min(f.b + 8, nb - 1); ++q)
            for (int x = std::max(f.a - 8, 0); x <= std::min(f.a + 8, nex - 1); ++x) {
                if ((x - f.a) * (x - f.a) + (q - f.b) * (q - f.b) > 63) continue;
                if (f.alongZ)
                    for (int z = 0; z < nez; ++z) field[x + q * static_cast<long long>(nex) + z * nxy] = 1;
                else
                    for (int y = 0; y < ney; ++y) field[x + y * static_cast<long long>(nex) + q * nxy] = 1;
            }
    }
    return 1;
}

int MesoPixMainLoop3d(SolveBlock* sb, const MesoWinStruct& in, int* done) {
    if (done) *done = 0;
    if (!HasGrid(sb)) {
        SayNoGrid("Generate");
        return 1;
    }
    MGBlock& f = sb->Levels[sb->NumLevels - 1];
    if (LevelDim(f) != 3) {
        Say("Generate refused: the grid in memory is a plane one; nothing was changed.");
        return 1;
    }
    const int nex = f.nex, ney = f.ney, nez = f.nez;
    const long long nxy = static_cast<long long>(nex) * ney;
    const long long npix = nxy * nez;

    // 1. The largest grain, turned any way, must fit across x and y; sizes and fraction
    //    must be ones that can be placed.
    if (SolidInputsRefused(f, in)) return 1;

    // 2.-3. Temporaries (with AddFlag the grains go into the present field) and the
    //      target volume.
    MesoPixTmpScope tmp;
    long long target = 0;
    if (!StartGeneration(in, f.EModulInt, npix, 1, &tmp, &target)) return 1;
    int* work = tmp->WorkField;
    const std::clock_t t0 = std::clock();

    // 4. Draw and list grains until their volume sum reaches the target.
    int n = 0;
    long long volSum = 0;
    if (!DrawSolidGrains(in, f, target, &*tmp, &n, &volSum)) {
        SayGrainsOutOfMemory();
        return 1;
    }
    std::printf("Inclusions %i:\n", n);
    std::printf("SORTING!\n");
    std::printf("AREA %g\n", static_cast<double>(volSum) / static_cast<double>(npix));
    std::fflush(stdout);

    // 5. Grain table: start, count, fill flag, volume; largest volume first.
    if (!BuildSortedGrainTable(&*tmp, n, npix)) {
        SayGrainsOutOfMemory();
        return 1;
    }

    // 6.-7. Frame of -1 on the faces, then the fibres (which overwrite their ends).
    SetFaces(work, nex, ney, nez, -1);
    MesoFibres3d(work, nex, ney, nez);

    // 8. Place the grains in table order.
    double trialSum = 0.0;
    if (!PlaceSolidGrains(*tmp, n, work, nex, ney, nez, in.VolFraction, &trialSum)) return 1;
    std::printf("Sum of trials %g \n", trialSum);
    std::fflush(stdout);

    // 9. The faces become matrix again (fibre ends included).
    SetFaces(work, nex, ney, nez, 0);

    // 10. Material table for every number in the field.
    if (!InstallGrainTable(sb, in, true, 1, work, npix)) {
        SayGrainsOutOfMemory();
        return 1;
    }

    // 11. Field and moduli. Numbers 0, 1 and 2 give exactly the matrix and inclusion
    //     moduli; numbers kept from an earlier field keep their own entry's modulus.
    std::copy(work, work + npix, f.EModulInt);
    ModuliFromTable(*sb, f.EModulInt, f.EModul, npix);

    // 12. Time; the scratch arrays go with tmp. The coarser levels get their moduli at
    //     the next solve.
    std::printf("\n Generation Time %g\n", static_cast<double>(std::clock() - t0) / CLOCKS_PER_SEC);
    std::fflush(stdout);
    if (done) *done = 1;
    return 1;
}
