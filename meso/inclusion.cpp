// One grain of the 2D generator: its random size and shape, the inside test of the
// rotated, roughened superellipse, and its rasterisation. A grain whose 3x3 core is
// inside is traced as a 4-connected outer contour (wall following from the lowest
// pixel below the centre); its area is the contour plus the 8-connected fill of the
// interior. Smaller grains are short pixel lists. Fills use an explicit stack.
#include <algorithm>
#include <cmath>
#include <vector>

#include "meso/generator.h"

namespace {

constexpr double kHalfPi = 1.570796327;

bool Inside(AggBlock* agg, double la, double lb, int i, int j, int limitX, int limitY) {
    if (i > limitX || i < -limitX || j > limitY || j < -limitY) return false;
    int in = 0;
    InclFunc(agg, la, lb, i, j, &in);
    return in != 0;
}

// Appends (x, y) as entry `at` of the grain starting at `start`; grows the store.
bool PutEntry(MesoPixTmp* tmp, long long at, int x, int y) {
    if (at >= tmp->ContourCapacity && !GrowMesoPixContour(tmp, at + 1)) return false;
    tmp->ContourX[at] = x;
    tmp->ContourY[at] = y;
    return true;
}

// Fallback for an outline whose trace does not enclose the centre (a one-pixel
// bridge through the start pixel of a very rough grain, or a trace that never
// returns): the grain becomes the list of all inside pixels 4-connected to the centre.
int ListWholeRegion(double la, double lb, AggBlock* agg, int limitX, int limitY, MesoPixTmp* tmp, int grain) {
    const int w = 2 * limitX + 1, h = 2 * limitY + 1;
    std::vector<unsigned char> seen(static_cast<size_t>(w) * h, 0);
    std::vector<int> stack;
    const long long start = tmp->ContourStart[grain];
    long long n = 0;
    auto visit = [&](int x, int y) {
        const size_t c = static_cast<size_t>(x + limitX) + static_cast<size_t>(y + limitY) * w;
        if (seen[c]) return;
        seen[c] = 1;
        if (!Inside(agg, la, lb, x, y, limitX, limitY)) return;
        stack.push_back(x);
        stack.push_back(y);
    };
    visit(0, 0);
    while (!stack.empty()) {
        const int y = stack.back();
        stack.pop_back();
        const int x = stack.back();
        stack.pop_back();
        if (!PutEntry(tmp, start + n, x, y)) return 0;
        ++n;
        if (x < limitX) visit(x + 1, y);
        if (x > -limitX) visit(x - 1, y);
        if (y < limitY) visit(x, y + 1);
        if (y > -limitY) visit(x, y - 1);
    }
    if (n == 0 && !PutEntry(tmp, start + n++, 0, 0)) return 0;
    tmp->ContourCount[grain] = static_cast<int>(n);
    tmp->GrainArea[grain] = static_cast<int>(n);
    tmp->FillFlag[grain] = 0;
    return 1;
}

}  // namespace

int GenerateOneInclusion(double Rmax, double Rmin, AggBlock* agg) {
    double r[14];
    for (int k = 1; k <= 13; ++k) r[k] = MesoRandom();  // r[1], r[2] are drawn and not used

    // Fuller-type grading: more small grains than large ones.
    const double a = std::pow(Rmax, -1.5), b = std::pow(Rmin, -1.5);
    const double R = std::pow(a + r[3] * (b - a), -2.0 / 3.0);
    // Radius of a plane section through a sphere of radius R at relative height r4.
    agg->AxisA = std::max(Rmin, R * std::sqrt(1.0 - r[4] * r[4]));
    const double C = agg->Compactness;
    agg->AxisB = agg->AxisA * (1.0 - 0.8 * C - 0.1 * C * r[5]);
    agg->Angle = 180.0 * r[6];
    // Boxy outlines for one half of the grains, pointed ones for the other half.
    const double S = agg->Smoothness;
    if (r[7] > 0.5)
        agg->Exponent = 2.0 - 0.4 * S - 0.6 * S * r[7];
    else
        agg->Exponent = 2.0 + 3.0 * S + 8.3 * S * r[7];
    agg->Exponent2 = agg->Exponent;
    agg->RoughAmp = agg->Roughness * (0.1 * r[8] + 0.05);
    agg->DeformAmp = agg->Deformed * (0.1 * r[9] + 0.05);
    agg->RoughPhase = kHalfPi * r[10];
    agg->DeformPhase = kHalfPi * r[11];
    agg->RoughFreq = 2 * static_cast<int>(std::trunc(4.0 * r[12] + 5.1));
    agg->DeformFreq = 2 * static_cast<int>(std::trunc(2.0 * r[13] + 1.6));
    return 1;
}

int InclFunc(AggBlock* agg, double la, double lb, int i, int j, int* inside) {
    const double x = i * la, y = j * lb;
    const double u = x * agg->CosAngle + y * agg->SinAngle;
    const double v = y * agg->CosAngle - x * agg->SinAngle;
    double t = std::pow(std::fabs(u) / agg->AxisA, agg->Exponent) + std::pow(std::fabs(v) / agg->AxisB, agg->Exponent) -
               1.0;
    if (agg->RoughFlag || agg->DeformedFlag) {
        // atan keeps phi in (-pi/2, pi/2): the waves repeat on opposite sides of the centre.
        const double phi = x == 0.0 ? kHalfPi : std::atan(y / x);
        if (agg->RoughFlag) t += agg->RoughAmp * std::sin((phi + agg->RoughPhase) * agg->RoughFreq);
        if (agg->DeformedFlag) t += agg->DeformAmp * std::sin((phi + agg->DeformPhase) * agg->DeformFreq);
    }
    *inside = t < 0.0 ? 1 : 0;
    return 1;
}

int BitmapInclEdge(double la, double lb, AggBlock* agg, int limitX, int limitY, MesoPixTmp* tmp, int grain) {
    agg->SinAngle = std::sin(agg->Angle / 180.0 * 3.14159265359);
    agg->CosAngle = std::cos(agg->Angle / 180.0 * 3.14159265359);
    limitX = std::max(limitX, 1);
    limitY = std::max(limitY, 1);
    const long long start = tmp->ContourStart[grain];

    // 1. Small grain: some pixel of the 3x3 core is outside; list the inside ones.
    bool core = true;
    for (int i = -1; i <= 1 && core; ++i)
        for (int j = -1; j <= 1 && core; ++j) core = Inside(agg, la, lb, i, j, limitX, limitY);
    if (!core) {
        long long n = 0;
        if (!PutEntry(tmp, start + n++, 0, 0)) return 0;
        for (int i = -1; i <= 1; ++i)
            for (int j = -1; j <= 1; ++j)
                if ((i == 0 && j == 0) || Inside(agg, la, lb, i, j, limitX, limitY))
                    if (!PutEntry(tmp, start + n++, i, j)) return 0;
        tmp->ContourCount[grain] = static_cast<int>(n);
        tmp->GrainArea[grain] = static_cast<int>(n);
        tmp->FillFlag[grain] = 0;
        return 1;
    }

    // 2. Trace the outer contour from the lowest pixel below the centre. Direction d:
    //    1 right, 2 up, 3 left, 4 down; step and turn clockwise, or turn anticlockwise.
    int s = 0;
    while (Inside(agg, la, lb, 0, s - 1, limitX, limitY)) --s;
    static const int kDx[5] = {0, 1, 0, -1, 0}, kDy[5] = {0, 0, 1, 0, -1};
    int cx = 0, cy = s, d = 1;
    long long steps = 0;
    if (!PutEntry(tmp, start, cx, cy)) return 0;
    // Every (pixel, direction) state of the clip box at most once: beyond that the
    // walk circles without coming back to the start pixel.
    const long long maxIter = 4LL * (2 * limitX + 1) * (2 * limitY + 1) + 8;
    bool closed = false;
    for (long long it = 0; it < maxIter; ++it) {
        if (steps > 0 && cx == 0 && cy == s) {
            closed = true;
            break;
        }
        const int nx = cx + kDx[d], ny = cy + kDy[d];
        if (Inside(agg, la, lb, nx, ny, limitX, limitY)) {
            cx = nx;
            cy = ny;
            ++steps;
            if (!PutEntry(tmp, start + steps, cx, cy)) return 0;
            d = d == 1 ? 4 : d - 1;
        } else {
            d = d == 4 ? 1 : d + 1;
        }
    }
    if (!closed || steps > 0x7ffffffeLL) return ListWholeRegion(la, lb, agg, limitX, limitY, tmp, grain);
    const int count = static_cast<int>(steps);

    // 3. Area: mark the contour in the bitmap of its bounding box, fill from the centre,
    //    count and clear.
    int minX = 0, maxX = 0, minY = 0, maxY = 0;
    for (int e = 0; e < count; ++e) {
        const int x = tmp->ContourX[start + e], y = tmp->ContourY[start + e];
        if (e == 0 || x < minX) minX = x;
        if (e == 0 || x > maxX) maxX = x;
        if (e == 0 || y < minY) minY = y;
        if (e == 0 || y > maxY) maxY = y;
    }
    const int w = maxX - minX + 1, h = maxY - minY + 1;
    if (!GrowMesoPixBitmap(tmp, static_cast<long long>(w) * h)) return 0;
    int* bitmap = tmp->FillBitmap;
    for (int e = 0; e < count; ++e)
        bitmap[(tmp->ContourX[start + e] - minX) + w * (tmp->ContourY[start + e] - minY)] = 1;
    bool enclosed = minX < 0 && maxX > 0 && minY < 0 && maxY > 0;
    if (enclosed) {
        RecFill2(-minX, -minY, w, h, bitmap);
        // Any filled cell on the box edge means the traced curve does not enclose the centre.
        for (int x = 0; x < w && enclosed; ++x) enclosed = bitmap[x] != 2 && bitmap[x + (h - 1) * w] != 2;
        for (int y = 0; y < h && enclosed; ++y) enclosed = bitmap[y * w] != 2 && bitmap[w - 1 + y * w] != 2;
    }
    int area = 0;
    CountPixelArea(0, w - 1, 0, h - 1, w, bitmap, &area);
    if (!enclosed) return ListWholeRegion(la, lb, agg, limitX, limitY, tmp, grain);
    tmp->ContourCount[grain] = count;
    tmp->GrainArea[grain] = area;
    tmp->FillFlag[grain] = 1;
    return 1;
}

int RecFill2WithNumber(int x, int y, int width, int height, int* field, int boundary, int fill) {
    if (x < 0 || y < 0 || x >= width || y >= height) return 0;
    std::vector<int> stack;
    int filled = 1;
    field[x + y * width] = fill;
    stack.push_back(x + y * width);
    while (!stack.empty()) {
        const int c = stack.back();
        stack.pop_back();
        const int cx = c % width, cy = c / width;
        const int x0 = std::max(cx - 1, 0), x1 = std::min(cx + 1, width - 1);
        const int y0 = std::max(cy - 1, 0), y1 = std::min(cy + 1, height - 1);
        for (int j = y0; j <= y1; ++j)
            for (int i = x0; i <= x1; ++i) {
                const int n = i + j * width;
                if (field[n] == fill || field[n] == boundary) continue;
                field[n] = fill;
                ++filled;
                stack.push_back(n);
            }
    }
    return filled;
}

int RecFill2(int x, int y, int width, int height, int* bitmap) {
    return RecFill2WithNumber(x, y, width, height, bitmap, 1, 2);
}

int CountPixelArea(int minX, int maxX, int minY, int maxY, int width, int* bitmap, int* count) {
    int n = 0;
    for (int y = minY; y <= maxY; ++y)
        for (int x = minX; x <= maxX; ++x) {
            int& c = bitmap[x + y * width];
            if (c != 0) {
                ++n;
                c = 0;
            }
        }
    *count = n;
    return 1;
}
