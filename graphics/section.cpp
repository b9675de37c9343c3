// Kept layers of a section of the solid view, and the corner arrays of the data image
// (the cut face gathered brick by brick, or the level's own arrays).
#include "graphics/section.h"

#include <algorithm>
#include <cmath>

#include "core/solve_block.h"
#include "graphics/graphic_block.h"

int SectionLastLayer(double at, int n, double l) {
    if (n < 1) return 0;
    if (!(l > 0) || !std::isfinite(at)) return n - 1;
    const double t = at / l;
    // Clamp before the conversion: a position far outside the block stays a valid int.
    if (!(t < n)) return n - 1;
    if (!(t > 0)) return 0;
    const int last = static_cast<int>(std::ceil(t - 1e-9 * std::max(1.0, t))) - 1;
    return std::clamp(last, 0, n - 1);
}

SectionBox KeptPart(const GraphicBlock& g, const MGBlock& lv) {
    SectionBox b{kSectionOff, {lv.nex - 1, lv.ney - 1, lv.nez - 1}};
    if (LevelDim(lv) != 3 || g.Section < kSectionX || g.Section > kSectionZ) return b;
    b.axis = g.Section;
    const int a = g.Section - kSectionX;
    const int n[3] = {lv.nex, lv.ney, lv.nez};
    const double l[3] = {lv.la, lv.lb, lv.lc};
    b.last[a] = SectionLastLayer(g.SectionAt, n[a], l[a]);
    return b;
}

double BlockLength(const MGBlock& lv, int axis) {
    switch (axis) {
        case kSectionX: return lv.nex * lv.la;
        case kSectionY: return lv.ney * lv.lb;
        case kSectionZ: return lv.nez * lv.lc;
        default: return 0.0;
    }
}

const char* SectionAxisName(int axis) {
    switch (axis) {
        case kSectionX: return "x";
        case kSectionY: return "y";
        case kSectionZ: return "z";
        default: return "off";
    }
}

DataImageCorners DataImageValues(const GraphicBlock& g, const MGBlock& lv) {
    DataImageCorners d;
    double* const corner[8] = {lv.PostValue0, lv.PostValue1, lv.PostValue2, lv.PostValue3,
                                     lv.PostValue4, lv.PostValue5, lv.PostValue6, lv.PostValue7};
    const SectionBox kept = KeptPart(g, lv);
    if (kept.axis == kSectionOff || !lv.PostValue7) {
        // The grid of a plane level, or the first layer of a solid one: its lower corners.
        d.w = lv.nnx - 1;
        d.h = lv.nny - 1;
        for (int q = 0; q < 4; ++q) d.c[q] = corner[q];
        return d;
    }
    // Corners of a brick on its upper face normal to x (1 2 6 5), y (3 2 6 7), z (4 5 6 7).
    static constexpr int kUpperFace[3][4] = {{1, 2, 6, 5}, {3, 2, 6, 7}, {4, 5, 6, 7}};
    const int a = kept.axis - kSectionX;
    const int nex = lv.nex, ney = lv.ney;
    const int last = kept.last[a];
    d.w = a == 0 ? ney : nex;
    d.h = a == 2 ? ney : lv.nez;
    const long count = static_cast<long>(d.w) * d.h;
    for (int q = 0; q < 4; ++q) {
        d.own[q].resize(count);
        d.c[q] = d.own[q].data();
    }
    for (int y = 0; y < d.h; ++y)
        for (int x = 0; x < d.w; ++x) {
            // Brick (i, j, k) of the last kept layer seen at pixel (x, y).
            const int i = a == 0 ? last : x;
            const int j = a == 0 ? x : (a == 1 ? last : y);
            const int k = a == 2 ? last : y;
            const long e = i + static_cast<long>(j) * nex + static_cast<long>(k) * nex * ney;
            const long p = x + static_cast<long>(y) * d.w;
            for (int q = 0; q < 4; ++q) d.own[q][p] = corner[kUpperFace[a][q]][e];
        }
    return d;
}
