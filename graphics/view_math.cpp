// Value range, palette index, normals, iso segments, scale labels and status line of
// the plane view (no GL here; the renderer in glview/ draws from these).
#include "graphics/view_math.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/report.h"
#include "core/run_control.h"
#include "core/solve_block.h"

ValueRange FieldValueRange(const double* const* c, int corners, long count) {
    double lo = 0.0, hi = 0.0;
    bool any = false;
    for (int k = 0; k < corners; ++k) {
        const double* __restrict v = c[k];
        if (!v) continue;
        for (long e = 0; e < count; ++e) {
            const double x = v[e];
            if (!std::isfinite(x)) continue;
            if (!any) {
                lo = hi = x;
                any = true;
            } else {
                lo = std::min(lo, x);
                hi = std::max(hi, x);
            }
        }
    }
    ValueRange r{lo, hi, lo, hi};
    if (lo == 0.0 && hi == 0.0) {
        r.Min = -1.0;
        r.Max = 1.0;
    } else if (lo != 0.0 && (hi - lo) / lo > -1e-6 && (hi - lo) / lo < 1e-6) {
        r.Min = lo * 0.99999;
        r.Max = hi * 1.00001;
        // A negative constant field turns the widened ends round; keep min below max.
        if (r.Min > r.Max) std::swap(r.Min, r.Max);
    }
    // Values so small that the relative widening is lost in rounding.
    if (!(r.Min < r.Max)) {
        r.Min = lo - 1.0;
        r.Max = hi + 1.0;
    }
    return r;
}

ValueRange LevelValueRange(const MGBlock& level) {
    const bool solid = LevelDim(level) == 3;
    const long n = static_cast<long>(level.nnx - 1) * (level.nny - 1) * (solid ? level.nnz - 1 : 1);
    const double* corners[8] = {level.PostValue0, level.PostValue1, level.PostValue2, level.PostValue3,
                                level.PostValue4, level.PostValue5, level.PostValue6, level.PostValue7};
    return FieldValueRange(corners, solid ? 8 : 4, n > 0 ? n : 0);
}

namespace {
// The box that shows a picture of ex x ey with a tenth to spare in the tighter direction
// (the height when fitHeight), zoomed and panned about the centre of the model's Lx x Ly.
ViewBox PlaceViewBox(const GraphicBlock& g, bool fitHeight, double ex, double ey, double Lx, double Ly) {
    ViewBox b{};
    const double aspect = static_cast<double>(g.ViewHeight) / g.ViewWidth;
    if (fitHeight) {
        b.H = 1.1 * ey;
        b.W = b.H / aspect;
    } else {
        b.W = 1.1 * ex;
        b.H = aspect * b.W;
    }
    b.W /= g.Zoomfactor;
    b.H /= g.Zoomfactor;
    b.cx = 0.5 * Lx;
    b.cy = 0.5 * Ly;
    const double px = g.transX * Lx, py = g.transY * Ly;
    b.left = b.cx + px - b.W / 2;
    b.right = b.cx + px + b.W / 2;
    b.bottom = b.cy - py - b.H / 2;
    b.top = b.cy - py + b.H / 2;
    return b;
}
}  // namespace

ViewBox FitViewBox(const GraphicBlock& g, int nnx, int nny, double la, double lb) {
    const double aspect = static_cast<double>(g.ViewHeight) / g.ViewWidth;
    const double Lx = (nnx - 1) * la, Ly = (nny - 1) * lb;
    return PlaceViewBox(g, aspect <= (nny * lb) / (nnx * la), Lx, Ly, Lx, Ly);
}

void SolidViewRotation(const GraphicBlock& g, double R[3][3]) {
    constexpr double kRad = 3.14159265358979323846 / 180.0;
    const double ax = static_cast<double>(g.RotateAngleX) * kRad, az = static_cast<double>(g.RotateAngleZ) * kRad;
    const double cx = std::cos(ax), sx = std::sin(ax), cz = std::cos(az), sz = std::sin(az);
    // Rx = [1 0 0; 0 cx -sx; 0 sx cx], Rz = [cz -sz 0; sz cz 0; 0 0 1].
    const double r[3][3] = {{cz, -sz, 0.0}, {cx * sz, cx * cz, -sx}, {sx * sz, sx * cz, cx}};
    for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b) R[a][b] = r[a][b];
}

ViewBox FitSolidViewBox(const GraphicBlock& g, double Lx, double Ly, double Lz) {
    double R[3][3];
    SolidViewRotation(g, R);
    const double L[3] = {Lx, Ly, Lz};
    double ex = 0.0, ey = 0.0;
    for (int m = 0; m < 3; ++m) {
        ex += std::fabs(R[0][m]) * L[m];
        ey += std::fabs(R[1][m]) * L[m];
    }
    const double aspect = static_cast<double>(g.ViewHeight) / g.ViewWidth;
    return PlaceViewBox(g, aspect <= ey / ex, ex, ey, Lx, Ly);
}

void ForEachShellElement(int nex, int ney, int nez, const std::function<void(int i, int j, int k)>& visit) {
    if (nex < 1 || ney < 1 || nez < 1) return;
    // The two ends of an axis with n elements: one layer when n is 1.
    auto ends = [](int n) { return n == 1 ? 1 : 2; };
    auto end = [](int n, int which) { return which == 0 ? 0 : n - 1; };
    for (int w = 0; w < ends(nez); ++w)
        for (int i = 0; i < nex; ++i)
            for (int j = 0; j < ney; ++j) visit(i, j, end(nez, w));
    for (int w = 0; w < ends(nex); ++w)
        for (int j = 0; j < ney; ++j)
            for (int k = 1; k < nez - 1; ++k) visit(end(nex, w), j, k);
    for (int w = 0; w < ends(ney); ++w)
        for (int i = 1; i < nex - 1; ++i)
            for (int k = 1; k < nez - 1; ++k) visit(i, end(ney, w), k);
}

int PaletteIndex(int n, double min, double max, double value) {
    if (!std::isfinite(value) || n <= 0) return -1;
    const double t = (value - min) / (max - min) * (n - 1) + 0.499;
    if (!std::isfinite(t)) return -1;  // the scale gives the value no position
    if (t <= 0.0) return 0;
    if (t >= static_cast<double>(n - 1)) return n - 1;
    return static_cast<int>(t);
}

void CompNormalVector(const float p[3], const float q[3], const float r[3], float n[3]) {
    const float a[3] = {p[0] - q[0], p[1] - q[1], p[2] - q[2]};
    const float b[3] = {q[0] - r[0], q[1] - r[1], q[2] - r[2]};
    n[0] = a[1] * b[2] - a[2] * b[1];
    n[1] = a[2] * b[0] - a[0] * b[2];
    n[2] = a[0] * b[1] - a[1] * b[0];
}

void CompIsoVector(const float pa[3], const float pb[3], float va, float vb, const float pc[3], const float pd[3],
                   float vc, float vd, double level, float out1[3], float out2[3]) {
    const float s = static_cast<float>((level - va) / (vb - va));
    const float t = static_cast<float>((level - vc) / (vd - vc));
    for (int k = 0; k < 3; ++k) {
        out1[k] = pa[k] + s * (pb[k] - pa[k]);
        out2[k] = pc[k] + t * (pd[k] - pc[k]);
    }
}

namespace {

// a lies strictly on the other side of L than both b and c.
bool Apart(double a, double b, double c, double L) { return (b < L && a > L && c < L) || (b > L && a < L && c > L); }
// a and b strictly on one side of L, c and d strictly on the other.
bool Split(double a, double b, double c, double d, double L) {
    return (a < L && b < L && c > L && d > L) || (a > L && b > L && c < L && d < L);
}

}  // namespace

int IsoSegments(const float P[4][3], const double V[4], double L, float seg[4][2][3]) {
    const float v[4] = {static_cast<float>(V[0]), static_cast<float>(V[1]), static_cast<float>(V[2]),
                        static_cast<float>(V[3])};
    int n = 0;
    auto cut = [&](int a, int b, int c, int d) {
        CompIsoVector(P[a], P[b], v[a], v[b], P[c], P[d], v[c], v[d], L, seg[n][0], seg[n][1]);
        ++n;
    };
    // 1. V1 apart from V0 and V2: edges 0-1 and 1-2.
    if (Apart(V[1], V[0], V[2], L)) cut(0, 1, 1, 2);
    // 2. V0 apart from V1 and V3: edges 0-1 and 0-3.
    if (Apart(V[0], V[1], V[3], L)) cut(0, 1, 0, 3);
    // 3. V0, V3 against V1, V2: edges 0-1 and 3-2.
    if (Split(V[0], V[3], V[1], V[2], L)) cut(0, 1, 3, 2);
    // 4. V2 apart from V1 and V3: edges 2-1 and 2-3.
    if (Apart(V[2], V[1], V[3], L)) cut(2, 1, 2, 3);
    // 5. V0, V1 against V2, V3: edges 1-2 and 0-3.
    if (Split(V[0], V[1], V[2], V[3], L)) cut(1, 2, 0, 3);
    // 6. V3 apart from V0 and V2: edges 0-3 and 2-3.
    if (Apart(V[3], V[0], V[2], L)) cut(0, 3, 2, 3);
    return n;
}

int ScaleTicks(int actPalette) {
    switch (actPalette) {
        case 3: return 9;
        case 6: return 8;
        case 9: return 3;
        default: return 32;
    }
}

std::string ScaleLabel(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%+4.4E", v);
    return buf;
}

int TextWidthPixels(const std::string& text) { return static_cast<int>(text.size()) * kGlyphWidth; }

std::string RunStatusLine(const SolveBlock& sb, int state, double seconds) {
    static const char* const kStates[] = {"Idle", "Running", "Paused", "Stopped", "Converged", "Finished"};
    const char* word = state >= 0 && state <= kRunStateFinished ? kStates[state] : "Running";
    char buf[200];
    int len = std::snprintf(buf, sizeof buf, "%s  Iteration %d", word, sb.Iteration);
    static const char* const kNames[3] = {"Euclid Err.", "Rel. Euclid Err.", "Rel. Energy Err."};
    const int on[3] = {sb.EuclidNormFlag, sb.RelEuclidFlag, sb.RelEnergyFlag};
    for (int k = 0; k < 3; ++k) {
        if (!on[k] || len < 0 || len >= static_cast<int>(sizeof buf)) continue;
        len += std::snprintf(buf + len, sizeof buf - len, "  %s: %.4e", kNames[k], sb.ErrorValue[k]);
    }
    if (len >= 0 && len < static_cast<int>(sizeof buf))
        std::snprintf(buf + len, sizeof buf - len, "  %.1f s", seconds);
    return StatusPrefix() + buf;
}

std::string ViewStatusLine() {
    const SolveBlock* sb = GetSolveBlock();
    if (!SolverIsRunning() || !sb) return StatusText();
    return RunStatusLine(*sb, RunState(), RunSeconds());
}

MGBlock* DrawnLevel(const GraphicBlock& g) {
    SolveBlock* sb = GetSolveBlock();
    if (!HasGrid(sb)) return nullptr;
    if (g.DetailLevel < 0 || g.DetailLevel >= sb->NumLevels) return nullptr;
    MGBlock* lv = &sb->Levels[g.DetailLevel];
    if (lv->nnx < 2 || lv->nny < 2 || !lv->PostValue0 || !lv->EModulInt || !lv->Ux || !lv->Uy) return nullptr;
    return lv;
}

bool SkipSolverFrame(bool solving, int runFlag, double sinceLastFrame, double lastFrameTime) {
    return solving && runFlag == kRunGo && sinceLastFrame < lastFrameTime;
}
