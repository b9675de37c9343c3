// The ten built-in colour palettes. The smooth palettes (6000 and 7001 colours) are
// built from piecewise linear ramps so that a drawn field shows no visible steps; the
// banded variant lifts five narrow bands of each ramp segment towards white with a
// sin^10 weight, which gives the coloured surface a contour-line look.
#include "graphics/palettes.h"

#include <cmath>

namespace {

// Keeps the pointers without copying, so the arrays must outlive the record; every builder here
// therefore passes function-local static arrays.
void SetPalette(ColorPalette* p, int n, float* r, float* g, float* b) {
    p->NumColors = n;
    p->Red = r;
    p->Green = g;
    p->Blue = b;
}

// Copies a fixed table of n (red, green, blue) triples into the builder's arrays.
void FillFromTriples(const float (*rgb)[3], int n, float* r, float* g, float* b) {
    for (int i = 0; i < n; ++i) {
        r[i] = rgb[i][0];
        g[i] = rgb[i][1];
        b[i] = rgb[i][2];
    }
}

constexpr int kSmooth = 6000;   // colours of the smooth violet-to-red palettes
// The loops over segments use a literal 6, so kSmooth, kSegment and those loops have to change
// together.
constexpr int kSegment = 1000;  // entries per ramp segment

// Working table of the smooth violet-to-red palettes, before the reversal: six ramps
// red - orange - yellow - green - cyan - blue - violet of 1000 entries each.
void FillRamp(double* wr, double* wg, double* wb) {
    for (int s = 0; s < 6; ++s) {
        for (int j = 0; j < kSegment; ++j) {
            // Dividing by 999 lets a reach exactly 1 at j = 999, so each segment ends on the
            // colour that starts the next: entries 999 and 1000 are both (1, 0.5, 0).
            const double a = j / 999.0;
            double r = 0, g = 0, b = 0;
            switch (s) {
                case 0: r = 1; g = 0.5 * a; b = 0; break;
                case 1: r = 1; g = 0.5 + 0.5 * a; b = 0; break;
                case 2: r = 1 - a; g = 1; b = 0; break;
                case 3: r = 0; g = 1; b = a; break;
                case 4: r = 0; g = 1 - a; b = 1; break;
                default: r = 0.647 * a; g = 0; b = 1; break;
            }
            const int k = kSegment * s + j;
            wr[k] = r;
            wg[k] = g;
            wb[k] = b;
        }
    }
}

// The palette is the working table reversed, so that violet is the lowest value.
void StoreReversed(const double* wr, const double* wg, const double* wb, float* r, float* g,
                   float* b) {
    for (int k = 0; k < kSmooth; ++k) {
        // Index 0 takes entry 5999, violet (0.647, 0, 1), and index 5999 takes entry 0, red (1, 0,
        // 0).
        r[k] = static_cast<float>(wr[kSmooth - 1 - k]);
        g[k] = static_cast<float>(wg[kSmooth - 1 - k]);
        b[k] = static_cast<float>(wb[kSmooth - 1 - k]);
    }
}

// Serves both as the 8-colour palette and as the anchors of the blended one, so an edit here
// changes both; the 7 intervals and 7001 entries of the blend follow from these 8 rows.
const float kPantone8[8][3] = {
    {0.0f, 0.271f, 0.549f}, {0.0f, 0.271f, 0.388f}, {0.0f, 0.427f, 0.42f},
    {0.259f, 0.62f, 0.161f}, {1.0f, 0.765f, 0.063f}, {1.0f, 0.51f, 0.161f},
    {0.937f, 0.235f, 0.094f}, {0.906f, 0.0f, 0.259f},
};

}  // namespace

int CreateColorPalette_32(ColorPalette* p) {
    static const float kTable[32][3] = {
        {0.647f, 0.0f, 1.0f},   {0.498f, 0.0f, 1.0f},   {0.349f, 0.0f, 1.0f},
        {0.2f, 0.0f, 1.0f},     {0.047f, 0.0f, 1.0f},   {0.0f, 0.098f, 1.0f},
        {0.0f, 0.247f, 1.0f},   {0.0f, 0.4f, 1.0f},     {0.0f, 0.549f, 1.0f},
        {0.0f, 0.698f, 1.0f},   {0.0f, 0.847f, 1.0f},   {0.0f, 1.0f, 1.0f},
        {0.0f, 1.0f, 1.0f},     {0.0f, 1.0f, 0.847f},   {0.0f, 1.0f, 0.698f},
        {0.0f, 1.0f, 0.549f},   {0.0f, 1.0f, 0.4f},     {0.0f, 1.0f, 0.247f},
        {0.0f, 1.0f, 0.098f},   {0.047f, 1.0f, 0.0f},   {0.2f, 1.0f, 0.0f},
        {0.349f, 1.0f, 0.0f},   {0.498f, 1.0f, 0.0f},   {0.647f, 1.0f, 0.0f},
        {0.8f, 1.0f, 0.0f},     {0.949f, 1.0f, 0.0f},   {1.0f, 0.898f, 0.0f},
        {1.0f, 0.749f, 0.0f},   {1.0f, 0.596f, 0.0f},   {1.0f, 0.447f, 0.0f},
        {1.0f, 0.2f, 0.0f},     {1.0f, 0.0f, 0.0f},
    };
    static float r[32], g[32], b[32];
    FillFromTriples(kTable, 32, r, g, b);
    SetPalette(p, 32, r, g, b);
    return 1;
}

int CreateColorPalette_bw32(ColorPalette* p) {
    static float r[32], g[32], b[32];
    for (int i = 0; i < 32; ++i) {
        // Falls from 1 to 0, the opposite direction to the 256-step grey palette.
        const float v = 1.0f - static_cast<float>(i) / 31.0f;
        r[i] = g[i] = b[i] = v;
    }
    SetPalette(p, 32, r, g, b);
    return 1;
}

int CreateColorPalette_bw256(ColorPalette* p) {
    static float r[256], g[256], b[256];
    for (int i = 0; i < 256; ++i) {
        const float v = static_cast<float>(i / 255.0);
        r[i] = g[i] = b[i] = v;
    }
    SetPalette(p, 256, r, g, b);
    return 1;
}

int CreateColorPalette_9(ColorPalette* p) {
    static const float kTable[9][3] = {
        {0.0f, 0.0f, 1.0f}, {0.0f, 0.698f, 1.0f}, {0.0f, 1.0f, 1.0f},
        {0.0f, 1.0f, 0.706f}, {0.0f, 1.0f, 0.0f}, {0.706f, 1.0f, 0.0f},
        {1.0f, 1.0f, 0.0f}, {1.0f, 0.698f, 0.0f}, {1.0f, 0.0f, 0.0f},
    };
    static float r[9], g[9], b[9];
    FillFromTriples(kTable, 9, r, g, b);
    SetPalette(p, 9, r, g, b);
    return 1;
}

int CreateColorPalette7(ColorPalette* p) {
    static float r[kSmooth], g[kSmooth], b[kSmooth];
    // Static storage keeps these 18000 doubles off the stack; FillRamp rewrites them all on each
    // call, so nothing carries over.
    static double wr[kSmooth], wg[kSmooth], wb[kSmooth];
    FillRamp(wr, wg, wb);
    StoreReversed(wr, wg, wb, r, g, b);
    SetPalette(p, kSmooth, r, g, b);
    return 1;
}

int CreateColorPalette7b(ColorPalette* p) {
    static float r[kSmooth], g[kSmooth], b[kSmooth];
    static double wr[kSmooth], wg[kSmooth], wb[kSmooth];
    // The plain ramp has to come first: the bands overwrite only 500 of the 1000 entries of a
    // segment, and the rest keep its colours.
    FillRamp(wr, wg, wb);
    // Bands are 100 entries long and start 200 apart, from 50..149 to 850..949. They never
    // overlap, and the 50 entries at either end of a segment stay plain, so the joins between
    // segments are unchanged.
    static const int kBandStart[5] = {50, 250, 450, 650, 850};
    for (int s = 0; s < 6; ++s) {
        for (int band = 0; band < 5; ++band) {
            for (int q = 0; q < 100; ++q) {
                const int pos = kBandStart[band] + q;  // position inside the segment
                // The divisors multiply to 31.835, so the angle is about pi / 2 at q = 50 and just
                // under pi at q = 99: the weight climbs from 0 to almost 1 and falls back to
                // almost 0. The tenth power keeps the bright part narrow.
                const double w = std::pow(std::sin(q / 6.367 / 5.0), 10);
                const double d = pos / 1000.0;
                // m and o are the rising and falling ramp moved the fraction w of the way to 1, as
                // h does for other channels. In segment 2, d = 0.3 and w = 0.5 give o = 0.85 and
                // the colour (0.85, 1, 0.5).
                const double m = d + w * (1 - d);
                const double o = (1 - d) + w * d;
                const double u = 0.5 + 0.5 * m;
                auto h = [w](double x) { return x + w * (1 - x); };
                double cr = 0, cg = 0, cb = 0;
                switch (s) {
                    case 0: cr = 1; cg = h(0.5 * m); cb = w; break;
                    case 1: cr = 1; cg = h(u); cb = w; break;
                    case 2: cr = o; cg = 1; cb = w; break;
                    case 3: cr = w; cg = 1; cb = m; break;
                    case 4: cr = w; cg = o; cb = 1; break;
                    default: cr = 0.647 * m; cg = w; cb = 1; break;
                }
                const int k = kSegment * s + pos;
                wr[k] = cr;
                wg[k] = cg;
                wb[k] = cb;
            }
        }
    }
    StoreReversed(wr, wg, wb, r, g, b);
    SetPalette(p, kSmooth, r, g, b);
    return 1;
}

int CreateColorPalette_Pantone8(ColorPalette* p) {
    static float r[8], g[8], b[8];
    FillFromTriples(kPantone8, 8, r, g, b);
    SetPalette(p, 8, r, g, b);
    return 1;
}

int CreateColorPalette_PantoneSmooth(ColorPalette* p) {
    constexpr int n = 7001;
    static float r[n], g[n], b[n];
    // Entry 1000 k + j (j = 0..1000) blends anchor k into anchor k + 1.
    for (int k = 0; k < 7; ++k) {
        const float* a0 = kPantone8[k];
        const float* a1 = kPantone8[k + 1];
        for (int j = 0; j <= 1000; ++j) {
            // Entry 1500 is k = 1, j = 500, halfway between anchors 1 and 2: (0, 0.349, 0.404).
            // Entries 1000, 2000 .. 6000 are written twice, at t = 1 and then at t = 0 of the next
            // k, with the same anchor colour.
            const double t = j / 1000.0;
            const int e = 1000 * k + j;
            r[e] = static_cast<float>((1 - t) * a0[0] + t * a1[0]);
            g[e] = static_cast<float>((1 - t) * a0[1] + t * a1[1]);
            b[e] = static_cast<float>((1 - t) * a0[2] + t * a1[2]);
        }
    }
    SetPalette(p, n, r, g, b);
    return 1;
}

int CreateColorPalette_BlueRed(ColorPalette* p) {
    static float r[256], g[256], b[256];
    for (int i = 0; i < 128; ++i) {
        // Both halves fill from the ends inwards: i = 0 sets blue at 0 and red at 255, and i = 127
        // sets white at both 127 and 128.
        const float x = static_cast<float>(i / 127.0);
        r[i] = x;
        g[i] = x;
        b[i] = 1.0f;
        r[255 - i] = 1.0f;
        g[255 - i] = x;
        b[255 - i] = x;
    }
    SetPalette(p, 256, r, g, b);
    return 1;
}

int CreateColorPalette_RedGreenBlue(ColorPalette* p) {
    static const float kTable[3][3] = {{0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f}, {1.0f, 0.0f, 0.0f}};
    static float r[3], g[3], b[3];
    FillFromTriples(kTable, 3, r, g, b);
    SetPalette(p, 3, r, g, b);
    return 1;
}

int PickColor(int n, double min, double max, double value) {
    // Adding 0.499 before truncation rounds to the nearest index, exact halves going down: with n
    // = 32 on 0..10, value 5 lands on 15.5 and gives 15, and 10 gives 31. A value of 11 would give
    // 34, beyond the last entry.
    return static_cast<int>((value - min) / (max - min) * (n - 1) + 0.499);
}
