// Dense placement of the written generators' grains (see meso/dense_placement.h).
// 1. Draw and rasterise grains as the written generators do (sizes from the Fuller curve
//    class by class when asked), sort them by area/volume, largest first.
// 2. Squared distance field D of the occupied voxels (faces, fibres, an added structure).
// 3. Per grain: its body, the body dilated by one voxel, and reach2 = the smallest |q|^2
//    of an offset q outside the dilated body. A centre c can only take the grain when
//    D(c) >= reach2 (everything closer must be free); it takes it exactly when every
//    surface voxel v of the body has D(c + v) >= 4 (its 3x3x3 block free), and D is
//    1-Lipschitz, so v needs no look when D(c) >= (|v| + 2)^2.
// 4. Centres with D >= T (T <= reach2) are kept in a list; one is drawn at random, tested,
//    and set aside for this grain when it fails: the first that fits is uniform among all
//    centres where the grain fits. Entries whose D fell below T leave the list for good.
//    From there the grain settles: it steps to the neighbouring centre that gains most
//    along a direction drawn for it, as long as it fits, and rests where no step does.
// 5. After a grain is written, D is recomputed in its box widened by sqrt(C), C the
//    largest reach2 still to come: D is exact below C, which is all the later tests read.
#include "meso/dense_placement.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <new>
#include <vector>

#include "core/report.h"
#include "core/solve_block.h"
#include "core/win_records.h"
#include "grid/grid.h"
#include "meso/generator.h"
#include "meso/grains.h"
#include "meso/generator3d.h"
#include "meso/materials.h"

namespace {


// Occupied while placing: numbers outside the free range, and this generation's own
// grain numbers (which an added structure's free range may contain).
struct Blocked {
    int lo, hi;
    int extra[2];
    bool operator()(int v) const { return v < lo || v > hi || v == extra[0] || v == extra[1]; }
};

// Lower envelope of the parabolas (x - q)^2 + f[q] over the sites q with f[q] < kFarAway
// (Felzenszwalb and Huttenlocher), sampled at 0..n-1 into d.
void Envelope(const int* f, int n, int* d, int* v, double* z) {
    int k = -1;
    for (int q = 0; q < n; ++q) {
        if (f[q] >= kFarAway) continue;
        double s = 0.0;
        while (k >= 0) {
            const int p = v[k];
            s = ((static_cast<double>(f[q]) + static_cast<double>(q) * q) -
                 (static_cast<double>(f[p]) + static_cast<double>(p) * p)) /
                (2.0 * (q - p));
            if (s <= z[k]) --k;
            else break;
        }
        ++k;
        v[k] = q;
        z[k] = k == 0 ? -1e300 : s;
    }
    if (k < 0) {
        std::fill(d, d + n, kFarAway);
        return;
    }
    int j = 0;
    for (int q = 0; q < n; ++q) {
        while (j < k && z[j + 1] < q) ++j;
        const long long dq = q - v[j];
        const long long val = dq * dq + f[v[j]];
        d[q] = val < kFarAway ? static_cast<int>(val) : kFarAway;
    }
}

// Sets every voxel on the faces of the field (the outer ring of a plane one) to value.
void SetFaces(int* field, int nex, int ney, int nez, bool solid, int value) {
    const long long nxy = static_cast<long long>(nex) * ney;
    for (int k = 0; k < nez; ++k)
        for (int j = 0; j < ney; ++j) {
            int* row = field + j * static_cast<long long>(nex) + k * nxy;
            if ((solid && (k == 0 || k == nez - 1)) || j == 0 || j == ney - 1) {
                std::fill(row, row + nex, value);
            } else {
                row[0] = value;
                row[nex - 1] = value;
            }
        }
}

// One grain ready for dense placement.
struct Shape {
    int minX = 0, maxX = 0, minY = 0, maxY = 0, minZ = 0, maxZ = 0;  // body box, offsets from the centre
    int reach2 = 4;                  // every offset q with |q|^2 < reach2 lies in the dilated body
    std::vector<long long> test;     // linear offsets of the tested voxels, farthest from the centre first
    std::vector<double> clear;       // (|v| + 2)^2 for each: a centre with D at least this clears v and the rest
    std::vector<long long> body;     // linear offsets of the body
    std::vector<unsigned char> fill; // per body voxel: 1 interior of a traced plane grain (number P + 1)
};

// Body, dilation, reach2 and the tested voxels of one grain from its entries. A traced
// plane grain (fill 1) is its contour plus the 8-connected interior the contour encloses;
// otherwise the entries are the body. The tested voxels are the body voxels with a face
// neighbour outside the body (any occupied voxel next to the body is next to one of them,
// and nothing occupied can lie inside: earlier grains are at least as large, faces and
// fibres reach the outside), or every body voxel when testAll (an added structure).
void BuildShape(const int* cx, const int* cy, const int* cz, int count, int fill, bool testAll, long long nex,
                long long nxy, Shape* s) {
    s->test.clear();
    s->clear.clear();
    s->body.clear();
    s->fill.clear();
    s->minX = s->maxX = cx[0];
    s->minY = s->maxY = cy[0];
    s->minZ = s->maxZ = cz ? cz[0] : 0;
    for (int e = 0; e < count; ++e) {
        s->minX = std::min(s->minX, cx[e]);
        s->maxX = std::max(s->maxX, cx[e]);
        s->minY = std::min(s->minY, cy[e]);
        s->maxY = std::max(s->maxY, cy[e]);
        if (cz) {
            s->minZ = std::min(s->minZ, cz[e]);
            s->maxZ = std::max(s->maxZ, cz[e]);
        }
    }
    // Local box with a margin of two: the dilation stays inside and its outer ring is
    // never dilated, so reach2 always finds an offset.
    const int ox = s->minX - 2, oy = s->minY - 2, oz = cz ? s->minZ - 2 : 0;
    const int bx = s->maxX - s->minX + 5, by = s->maxY - s->minY + 5, bz = cz ? s->maxZ - s->minZ + 5 : 1;
    const long long bxy = static_cast<long long>(bx) * by;
    std::vector<int> mask(static_cast<size_t>(bxy * bz), 0);
    for (int e = 0; e < count; ++e)
        mask[(cx[e] - ox) + (cy[e] - oy) * static_cast<long long>(bx) + (cz ? cz[e] - oz : 0) * bxy] = 1;
    if (fill == 1) RecFill2WithNumber(-ox, -oy, bx, by, mask.data(), 1, 2);
    std::vector<unsigned char> dilated(mask.size(), 0);
    const int dz = cz ? 1 : 0;
    for (int c = 0; c < bz; ++c)
        for (int b = 0; b < by; ++b)
            for (int a = 0; a < bx; ++a) {
                if (!mask[a + b * static_cast<long long>(bx) + c * bxy]) continue;
                for (int k = c - dz; k <= c + dz; ++k)
                    for (int j = b - 1; j <= b + 1; ++j) {
                        unsigned char* m = dilated.data() + (a - 1) + j * static_cast<long long>(bx) + k * bxy;
                        m[0] = m[1] = m[2] = 1;
                    }
            }
    std::vector<std::pair<int, long long>> tested;
    int reach2 = INT_MAX;
    for (int c = 0; c < bz; ++c)
        for (int b = 0; b < by; ++b)
            for (int a = 0; a < bx; ++a) {
                const long long at = a + b * static_cast<long long>(bx) + c * bxy;
                const int x = a + ox, y = b + oy, z = c + oz;
                const int r2 = x * x + y * y + z * z;
                if (!dilated[at]) {
                    reach2 = std::min(reach2, r2);
                    continue;
                }
                if (!mask[at]) continue;
                const long long off = x + y * nex + z * nxy;
                s->body.push_back(off);
                s->fill.push_back(mask[at] == 2 ? 1 : 0);
                bool surface = testAll;
                auto outside = [&](long long n) { surface = surface || !mask[n]; };
                outside(at - 1);
                outside(at + 1);
                outside(at - bx);
                outside(at + bx);
                if (cz) {
                    outside(at - bxy);
                    outside(at + bxy);
                }
                if (surface) tested.push_back({r2, off});
            }
    std::stable_sort(tested.begin(), tested.end(),
                     [](const std::pair<int, long long>& p, const std::pair<int, long long>& q) { return p.first > q.first; });
    for (const auto& t : tested) {
        s->test.push_back(t.second);
        const double r = std::sqrt(static_cast<double>(t.first)) + 2.0;
        s->clear.push_back(r * r);
    }
    s->reach2 = std::max(reach2, 4);
}

struct Grid {
    int* work;
    int nex, ney, nez;
    long long nxy;
    bool solid;
    Blocked blocked;
};

// Whether the grain fits with centre p: its box strictly inside the field, every tested
// voxel with its 3x3(x3) block free. cap: D is exact below it.
bool Fits(const Shape& s, long long p, const Grid& g, const int* D, int cap) {
    const int x = static_cast<int>(p % g.nex), y = static_cast<int>((p / g.nex) % g.ney);
    const int z = static_cast<int>(p / g.nxy);
    if (x + s.minX < 1 || x + s.maxX > g.nex - 2 || y + s.minY < 1 || y + s.maxY > g.ney - 2) return false;
    if (g.solid && (z + s.minZ < 1 || z + s.maxZ > g.nez - 2)) return false;
    const double dc = std::min(D[p], cap);
    const int* __restrict centre = D + p;
    const size_t n = s.test.size();
    for (size_t t = 0; t < n; ++t) {
        if (dc >= s.clear[t]) return true;
        if (centre[s.test[t]] < 4) return false;
    }
    return true;
}

// Moves a grain that fits with centre p downhill along the direction u: one voxel at a
// time, to the neighbouring centre (of 8, or 26 in the solid) that gains most along u
// and where the grain still fits, until no step with a gain fits. The position along u
// grows at every step, so this ends; it ends with the grain resting against other
// grains, fibres or faces, as a grain settles under a pull of its own direction.
long long SettleAlong(const Shape& s, long long p, const double u[3], const Grid& g, const int* D, int cap) {
    struct Step {
        double gain;
        int dx, dy, dz;
    };
    Step steps[26];
    int count = 0;
    for (int dz = g.solid ? -1 : 0; dz <= (g.solid ? 1 : 0); ++dz)
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const double gain = dx * u[0] + dy * u[1] + dz * u[2];
                if (gain > 1e-12) steps[count++] = {gain, dx, dy, dz};
            }
    std::stable_sort(steps, steps + count, [](const Step& a, const Step& b) { return a.gain > b.gain; });
    const int nz = g.solid ? g.nez : 1;
    for (;;) {
        const int x = static_cast<int>(p % g.nex), y = static_cast<int>((p / g.nex) % g.ney);
        const int z = static_cast<int>(p / g.nxy);
        long long next = -1;
        for (int k = 0; k < count && next < 0; ++k) {
            const int X = x + steps[k].dx, Y = y + steps[k].dy, Z = z + steps[k].dz;
            if (X < 0 || Y < 0 || Z < 0 || X >= g.nex || Y >= g.ney || Z >= nz) continue;
            const long long q = X + Y * static_cast<long long>(g.nex) + Z * g.nxy;
            if (Fits(s, q, g, D, cap)) next = q;
        }
        if (next < 0) return p;
        p = next;
    }
}

// A direction drawn uniformly on the unit sphere (solid) or circle (plane).
void RandomDirection(bool solid, double u[3]) {
    constexpr double kTwoPi = 6.283185307179586;
    if (solid) {
        const double cz = 2.0 * MesoRandom() - 1.0, phi = kTwoPi * MesoRandom();
        const double r = std::sqrt(std::max(0.0, 1.0 - cz * cz));
        u[0] = r * std::cos(phi);
        u[1] = r * std::sin(phi);
        u[2] = cz;
    } else {
        const double phi = kTwoPi * MesoRandom();
        u[0] = std::cos(phi);
        u[1] = std::sin(phi);
        u[2] = 0.0;
    }
}

// D = min(D, distance to the occupied voxels of the grain's box widened by r).
void UpdateDistance(const Shape& s, long long p, int r, const Grid& g, int* D, std::vector<int>* scratch) {
    const int x = static_cast<int>(p % g.nex), y = static_cast<int>((p / g.nex) % g.ney);
    const int z = static_cast<int>(p / g.nxy);
    const int box[6] = {std::max(0, x + s.minX - r), std::min(g.nex - 1, x + s.maxX + r),
                        std::max(0, y + s.minY - r), std::min(g.ney - 1, y + s.maxY + r),
                        g.solid ? std::max(0, z + s.minZ - r) : 0, g.solid ? std::min(g.nez - 1, z + s.maxZ + r) : 0};
    const int bw = box[1] - box[0] + 1, bh = box[3] - box[2] + 1, bd = box[5] - box[4] + 1;
    scratch->resize(static_cast<size_t>(bw) * bh * bd);
    SquaredDistanceBox(g.work, g.blocked.lo, g.blocked.hi, g.blocked.extra, g.nex, g.ney, g.nez, box, scratch->data());
    const int* __restrict near = scratch->data();
    for (int k = 0; k < bd; ++k)
        for (int j = 0; j < bh; ++j) {
            int* __restrict row = D + box[0] + (box[2] + j) * static_cast<long long>(g.nex) + (box[4] + k) * g.nxy;
            const int* __restrict from = near + (j + static_cast<long long>(k) * bh) * bw;
            for (int i = 0; i < bw; ++i) row[i] = std::min(row[i], from[i]);
        }
}

// Says that the memory ran out; returns the generator's 1 (the scratch arrays go with
// their scope).
int OutOfMemory() {
    SayGrainsOutOfMemory();
    return 1;
}

}  // namespace

void SquaredDistanceBox(const int* field, int lo, int hi, const int extra[2], int nex, int ney, int nez,
                        const int box[6], int* out) {
    (void)nez;
    const int x0 = box[0], y0 = box[2], z0 = box[4];
    const int bw = box[1] - x0 + 1, bh = box[3] - y0 + 1, bd = box[5] - z0 + 1;
    const long long bxy = static_cast<long long>(bw) * bh;
    const long long nxy = static_cast<long long>(nex) * ney;
    const int len = std::max({bw, bh, bd});
    std::vector<int> f(len), g(len), v(len);
    std::vector<double> z(static_cast<size_t>(len) + 1);
    const Blocked blocked{lo, hi, {extra[0], extra[1]}};
    for (int k = 0; k < bd; ++k)
        for (int j = 0; j < bh; ++j) {
            const int* row = field + x0 + (y0 + j) * static_cast<long long>(nex) + (z0 + k) * nxy;
            for (int i = 0; i < bw; ++i) f[i] = blocked(row[i]) ? 0 : kFarAway;
            Envelope(f.data(), bw, out + j * static_cast<long long>(bw) + k * bxy, v.data(), z.data());
        }
    if (bh > 1)
        for (int k = 0; k < bd; ++k)
            for (int i = 0; i < bw; ++i) {
                int* col = out + i + k * bxy;
                for (int j = 0; j < bh; ++j) f[j] = col[j * static_cast<long long>(bw)];
                Envelope(f.data(), bh, g.data(), v.data(), z.data());
                for (int j = 0; j < bh; ++j) col[j * static_cast<long long>(bw)] = g[j];
            }
    if (bd > 1)
        for (int j = 0; j < bh; ++j)
            for (int i = 0; i < bw; ++i) {
                int* col = out + i + j * static_cast<long long>(bw);
                for (int k = 0; k < bd; ++k) f[k] = col[k * bxy];
                Envelope(f.data(), bd, g.data(), v.data(), z.data());
                for (int k = 0; k < bd; ++k) col[k * bxy] = g[k];
            }
}

int MesoDenseMainLoop(SolveBlock* sb, const MesoWinStruct& in, int* done, DenseSummary* summary) {
    if (done) *done = 0;
    if (!HasGrid(sb)) {
        SayNoGrid("Generate");
        return 1;
    }
    MGBlock& f = sb->Levels[sb->NumLevels - 1];
    const bool solid = LevelDim(f) == 3;
    const int nex = f.nex, ney = f.ney, nez = solid ? f.nez : 1;
    const long long nxy = static_cast<long long>(nex) * ney;
    const long long npix = nxy * nez;
    const double la = f.la, lb = f.lb, lc = solid ? f.lc : f.la;
    const double Rmax = in.MaxSize / 2.0, Rmin = in.MinSize / 2.0;

    // 1. The checks of the written generators, and what the grading needs.
    if (GrainsTooBig(f, in.MaxSize) || GrainSizesRefused(in)) return 1;
    if (!(in.MinSize <= in.MaxSize)) {
        Say("Generate refused: the smallest aggregate size must not exceed the largest; nothing was changed.");
        return 1;
    }
    if (in.FullerFlag && !(in.FullerExponent > 0.0 && std::isfinite(in.FullerExponent))) {
        Say("Generate refused: the Fuller exponent must be a positive number; nothing was changed.");
        return 1;
    }
    if ((!solid && AddRangeRefused(in)) || FractionRefused(in.VolFraction)) return 1;

    // 2.-3. The written generators' scratch arrays (holding the present field when grains
    //      are added) and target, with the free range lo..hi of an added plane structure
    //      and the plane's contour number P (interior P + 1; the solid's grains are 1).
    const bool add = in.AddFlag == 1;
    const int lo = add && !solid ? in.MatNumBegin : 0;
    const int hi = add && !solid ? in.MaterialNumEnd : 0;
    const int P = solid ? 1 : (add ? (sb->NumMaterials > 0 ? sb->NumMaterials : 3) : 1);
    MesoPixTmpScope scope;
    long long target = 0;
    if (!StartGeneration(in, f.EModulInt, npix, solid ? 1 : 0, &scope, &target)) return 1;
    MesoPixTmp& tmp = *scope;
    int* work = tmp.WorkField;
    const std::clock_t t0 = std::clock();

    // 4. Draw and rasterise grains: the written law until the target is reached, or the
    //    Fuller curve class by class.
    AggBlock agg = GrainInputCopies(in);
    const GradingCurve curve{in.MinSize, in.MaxSize, in.FullerFlag ? 1 : 0, in.FullerExponent, solid ? 3 : 2};
    FullerSizes fuller(curve, static_cast<double>(target));
    std::vector<double> sizes;
    long long drawnSum = 0;
    int n = 0;
    tmp.ContourStart[0] = 0;
    for (;;) {
        int cls = 0;
        if (curve.fuller ? !fuller.Next(&cls) : drawnSum >= target) break;
        if (!GrowMesoPixGrains(&tmp, static_cast<long long>(n) + 2)) return OutOfMemory();
        if (solid) GenerateOneInclusion3d(Rmax, Rmin, &agg);
        else GenerateOneInclusion(Rmax, Rmin, &agg);
        if (curve.fuller) {
            const double scale = fuller.Size(cls, MesoRandom()) / 2.0 / agg.AxisA;
            agg.AxisA *= scale;
            agg.AxisB *= scale;
            agg.AxisC *= scale;
        }
        const int ok = solid ? BitmapInclEdge3d(la, lb, lc, &agg, nex, ney, nez, &tmp, n)
                             : BitmapInclEdge(la, lb, &agg, nex, ney, &tmp, n);
        if (!ok) return OutOfMemory();
        tmp.ContourStart[n + 1] = tmp.ContourStart[n] + tmp.ContourCount[n] + 1;
        drawnSum += tmp.GrainArea[n];
        fuller.Add(tmp.GrainArea[n]);
        sizes.push_back(2.0 * agg.AxisA);
        ++n;
    }
    std::printf("Inclusions %i:\n", n);
    std::printf("SORTING!\n");
    std::printf("AREA %g\n", static_cast<double>(drawnSum) / static_cast<double>(npix));
    std::fflush(stdout);
    if (!BuildSortedGrainTable(&tmp, n, npix)) return OutOfMemory();
    const int* table = tmp.GrainTable;

    // 5. Faces (and fibres) occupied, the distance field, every grain's reach2 and the
    //    largest reach2 still to come after each grain.
    SetFaces(work, nex, ney, nez, solid, -1);
    if (solid) MesoFibres3d(work, nex, ney, nez);
    const int extra[2] = {solid ? INT_MIN : P, solid ? INT_MIN : P + 1};
    const Grid grid{work, nex, ney, nez, nxy, solid, Blocked{lo, hi, {extra[0], extra[1]}}};
    std::vector<int> field, list, scratch;
    std::vector<int> reach(n), capAfter(n);
    std::vector<double> placedSizes;
    std::vector<long long> placedVoxels;
    int topUp = 0;
    Shape shape;
    long long placedSum = 0;
    int placed = 0;
    const int whole[6] = {0, nex - 1, 0, ney - 1, 0, nez - 1};
    try {
        field.resize(static_cast<size_t>(npix));
        SquaredDistanceBox(work, lo, hi, extra, nex, ney, nez, whole, field.data());
        auto shapeOf = [&](int k) {
            const int start = table[k];
            BuildShape(tmp.ContourX + start, tmp.ContourY + start, solid ? tmp.ContourZ + start : nullptr,
                       table[n + k], table[2 * n + k], add, nex, nxy, &shape);
        };
        for (int k = 0; k < n; ++k) {
            shapeOf(k);
            reach[k] = shape.reach2;
        }
        for (int k = n - 1, later = 4; k >= 0; --k) {
            capAfter[k] = later;
            later = std::max(later, reach[k]);
        }

        // 6. Place in table order. D is exact below cap.
        int* Dp = field.data();
        int listT = INT_MAX;
        int cap = kFarAway;
        auto placeOne = [&](int capNext, double size) {
            const int need = shape.reach2;
            if (need > cap) {
                SquaredDistanceBox(work, lo, hi, extra, nex, ney, nez, whole, Dp);
                cap = kFarAway;
            }
            if (need < listT) {
                listT = std::max(4, need / 4 * 3);
                list.clear();
                for (long long p = 0; p < npix; ++p)
                    if (Dp[p] >= listT) list.push_back(static_cast<int>(p));
            }
            size_t active = list.size();
            long long at = -1;
            while (active > 0) {
                size_t i = static_cast<size_t>(MesoRandom() * static_cast<double>(active));
                if (i >= active) i = active - 1;
                const int p = list[i];
                const int d = Dp[p];
                if (d < listT) {
                    list[i] = list[active - 1];
                    list[active - 1] = list.back();
                    list.pop_back();
                    --active;
                    continue;
                }
                if (d < need || !Fits(shape, p, grid, Dp, cap)) {
                    std::swap(list[i], list[active - 1]);
                    --active;
                    continue;
                }
                at = p;
                break;
            }
            if (at < 0) return false;
            // Parked where it was drawn, a grain leaves gaps too thin for any later one;
            // settled against its neighbours it leaves the free space in fewer, larger
            // pockets. Each grain settles along a direction of its own, drawn
            // isotropically, so no axis is preferred.
            double u[3];
            RandomDirection(solid, u);
            at = SettleAlong(shape, at, u, grid, Dp, cap);
            int* centre = work + at;
            const int nb = static_cast<int>(shape.body.size());
            for (int b = 0; b < nb; ++b) centre[shape.body[b]] = solid ? 1 : P + shape.fill[b];
            if (summary && summary->grainOf)
                for (int b = 0; b < nb; ++b) summary->grainOf[at + shape.body[b]] = placed + 1;
            cap = std::min(cap, capNext);
            UpdateDistance(shape, at, static_cast<int>(std::ceil(std::sqrt(static_cast<double>(cap)))), grid, Dp,
                           &scratch);
            placedSum += nb;
            placedSizes.push_back(size);
            placedVoxels.push_back(nb);
            ++placed;
            return true;
        };
        for (int k = 0; k < n; ++k) {
            shapeOf(k);
            const long g = std::lower_bound(tmp.ContourStart, tmp.ContourStart + n, table[k]) - tmp.ContourStart;
            placeOne(capAfter[k], sizes[g]);
        }

        // 7. Grains left out are made up for with grains of the smallest sizes (the
        //    smallest of the grading's 24 classes, with or without the Fuller curve),
        //    placed as they are drawn, until the fraction is reached or kMisses of them
        //    in a row find no place.
        constexpr int kMisses = 40;
        for (int misses = 0; placedSum < target && misses < kMisses; ++topUp) {
            const int g = n + topUp;
            if (!GrowMesoPixGrains(&tmp, static_cast<long long>(g) + 2)) throw std::bad_alloc();
            if (solid) GenerateOneInclusion3d(Rmax, Rmin, &agg);
            else GenerateOneInclusion(Rmax, Rmin, &agg);
            const double scale = fuller.Size(0, MesoRandom()) / 2.0 / agg.AxisA;
            agg.AxisA *= scale;
            agg.AxisB *= scale;
            agg.AxisC *= scale;
            const int ok = solid ? BitmapInclEdge3d(la, lb, lc, &agg, nex, ney, nez, &tmp, g)
                                 : BitmapInclEdge(la, lb, &agg, nex, ney, &tmp, g);
            if (!ok) throw std::bad_alloc();
            const int start = tmp.ContourStart[g];
            tmp.ContourStart[g + 1] = start + tmp.ContourCount[g] + 1;
            BuildShape(tmp.ContourX + start, tmp.ContourY + start, solid ? tmp.ContourZ + start : nullptr,
                       tmp.ContourCount[g], tmp.FillFlag[g], add, nex, nxy, &shape);
            // D stays exact up to twice this grain's need; a later one that needs more
            // has the field recomputed first.
            if (placeOne(std::max(4, 2 * shape.reach2), 2.0 * agg.AxisA)) misses = 0;
            else ++misses;
        }
    } catch (const std::bad_alloc&) {
        return OutOfMemory();
    }
    std::vector<int>().swap(field);
    std::vector<int>().swap(list);

    // 8. Summary and sieve curve of the placed grains.
    const double reached = static_cast<double>(placedSum) / static_cast<double>(npix);
    const int drawn = n + topUp;
    if (topUp > 0)
        std::printf("Dense placement: %i grains of the smallest sizes drawn to make up for those left out\n", topUp);
    std::printf("Dense placement: %i of %i grains placed; grain fraction %.4f reached, %.4f asked for\n", placed,
                drawn, reached, in.VolFraction);
    if (placedSum < target)
        std::printf("Dense placement: %i grains found no place; the structure is kept short of the fraction asked "
                    "for\n",
                    drawn - placed);
    DenseSummary s;
    s.drawn = drawn;
    s.placed = placed;
    s.asked = in.VolFraction;
    s.reached = reached;
    SieveSizes(curve, s.sieves);
    for (int k = 0; k < kSieveCount; ++k) s.target[k] = PassingFraction(curve, s.sieves[k]);
    PassingOfGrains(placedSizes.data(), placedVoxels.data(), placed, s.sieves, s.passing);
    if (curve.dmax > curve.dmin) PrintSieveTable(curve, s.sieves, s.target, s.passing);
    if (summary) {
        s.grainOf = summary->grainOf;
        *summary = s;
    }

    // 9. Material table and moduli as the written generators make them: the plane P + 2
    //    entries, the solid three or as many as the largest number needs.
    SetFaces(work, nex, ney, nez, solid, 0);
    if (!InstallGrainTable(sb, in, solid, P, work, npix)) return OutOfMemory();
    std::copy(work, work + npix, f.EModulInt);
    ModuliFromTable(*sb, f.EModulInt, f.EModul, npix);

    // 10. Time and the coarser levels (the solid ones follow at the next solve); the
    //     scratch arrays go with their scope.
    std::printf("\n Generation Time %g\n", static_cast<double>(std::clock() - t0) / CLOCKS_PER_SEC);
    std::fflush(stdout);
    if (!solid) TransMatFieldToCoarse(sb->Levels, sb->NumLevels);
    if (done) *done = 1;
    return 1;
}
