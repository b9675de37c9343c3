// The plane renderer maps the corner values that the post-processing prepared
// (PostValue0..3 of the drawn level) to palette colours and relief heights, places
// every node at its position plus Deflect times its displacement, draws iso lines,
// supports and loads, and the colour scale as a pixel overlay. Faces go to GL from
// vertex arrays in chunks, in the element order i outer, j inner, two triangles per
// element fanned from corner 0 as the five-vertex polygon would be.
#include "glview/draw_meso2d.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "core/report.h"
#include "core/solve_block.h"
#include "glview/overlay.h"
#include "glview/scene.h"
#include "glview/screenshot.h"
#include "graphics/graphic_block.h"
#include "graphics/view_math.h"

namespace {

// A palette colour, or the neutral grey of a value that is not finite.
inline void PaletteColour(const ColorPalette& pal, double min, double max, double v, float* rgb) {
    const int k = PaletteIndex(pal.NumColors, min, max, v);
    if (k < 0) {
        rgb[0] = rgb[1] = rgb[2] = kNeutralGrey;
    } else {
        rgb[0] = pal.Red[k];
        rgb[1] = pal.Green[k];
        rgb[2] = pal.Blue[k];
    }
}

// Value range over the four corner arrays, widened when degenerate (the data image of
// the runner takes the same): printed, and kept in ScaleMin / ScaleMax for the scale.
ValueRange ShowValueRange(GraphicBlock& g, const MGBlock& lv) {
    const ValueRange range = LevelValueRange(lv);
    std::printf("\nMinimum: %.12e  Maximum: %.12e\n", range.RawMin, range.RawMax);
    std::fflush(stdout);
    g.ScaleMin = range.Min;
    g.ScaleMax = range.Max;
    return range;
}

// Orthographic view box with rotations about the specimen centre; a cleared frame,
// light 0 and the depth test. A flat picture has one normal everywhere, where lighting
// would only tint every colour alike and the field would no longer match its scale: it
// is drawn unlit, in the palette's own colours. Relief is shaded.
void SetUpScene(const GraphicBlock& g, const MGBlock& lv) {
    // Light 0: directional, grey diffuse and specular.
    static const GLfloat kLightPos[] = {1.0f, 1.0f, 30.0f, 0.0f};
    static const GLfloat kLightCol[] = {0.6f, 0.6f, 0.6f, 1.0f};

    const ViewBox box = FitViewBox(g, lv.nnx, lv.nny, lv.la, lv.lb);
    const double D = std::sqrt(box.W * box.W + box.H * box.H);
    LoadViewTransform(g, box, D);

    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLightfv(GL_LIGHT0, GL_POSITION, kLightPos);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, kLightCol);
    glLightfv(GL_LIGHT0, GL_SPECULAR, kLightCol);
    if (g.ExtrudeZ != 0.0f) {
        glEnable(GL_LIGHTING);
        glEnable(GL_LIGHT0);
    } else {
        glDisable(GL_LIGHTING);
    }
    glEnable(GL_COLOR_MATERIAL);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
}

// Iso levels min + k (max - min) / IsoLines, both ends included; none below two lines.
std::vector<double> IsoLevels(int iso, double min, double max) {
    std::vector<double> levels;
    if (iso > 1) {
        levels.resize(iso + 1);
        for (int k = 0; k <= iso; ++k) levels[k] = min + k * (max - min) / iso;
    }
    return levels;
}

// Corner positions (deformed, relief) and values of element (i, j); false when a
// corner value is not finite (that corner lies flat).
bool ElementCorners(const GraphicBlock& g, const MGBlock& lv, const double min, const double span, const int i,
                    const int j, float P[4][3], double V[4]) {
    const int nnx = lv.nnx, nex = nnx - 1;
    const double* const corner[4] = {lv.PostValue0, lv.PostValue1, lv.PostValue2, lv.PostValue3};
    const float defl = g.Deflect;
    const float ez = g.ExtrudeZ;
    const int e = i + j * nex;
    const int n = i + j * nnx;
    const int node[4] = {n, n + 1, n + nnx + 1, n + nnx};
    const int di[4] = {0, 1, 1, 0}, dj[4] = {0, 0, 1, 1};
    bool finite = true;
    for (int k = 0; k < 4; ++k) {
        V[k] = corner[k][e];
        P[k][0] = static_cast<float>((i + di[k]) * lv.la + defl * lv.Ux[node[k]]);
        P[k][1] = static_cast<float>((j + dj[k]) * lv.lb + defl * lv.Uy[node[k]]);
        if (std::isfinite(V[k])) {
            P[k][2] = static_cast<float>((V[k] - min) / span * ez);
        } else {
            P[k][2] = 0.0f;
            finite = false;
        }
    }
    return finite;
}

// Whether element (i, j) is drawn: hidden materials leave holes.
inline bool ElementShown(const MGBlock& lv, const SolveBlock& sb, const int i, const int j) {
    const int m = lv.EModulInt[i + j * (lv.nnx - 1)];
    const int numMat = sb.Materials ? sb.NumMaterials : 0;
    return !(m >= 0 && m < numMat && sb.Materials[m].Visible != 1);
}

// The elements, i outer, j inner, as coloured faces; hidden materials leave holes.
void DrawElements(const GraphicBlock& g, const MGBlock& lv, const SolveBlock& sb, const ColorPalette& pal,
                  const ValueRange& range) {
    const int nex = lv.nnx - 1, ney = lv.nny - 1;
    const double min = range.Min, max = range.Max;
    const double span = max - min;
    static QuadBatch batch(true);
    // Faces sit a little behind lines drawn on them (iso lines with Extrude 0).
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.0f, 1.0f);
    for (int i = 0; i < nex; ++i) {
        for (int j = 0; j < ney; ++j) {
            if (!ElementShown(lv, sb, i, j)) continue;
            float P[4][3];
            double V[4];
            ElementCorners(g, lv, min, span, i, j, P, V);
            float* pos = batch.Positions();
            float* nrm = batch.Normals();
            float* col = batch.Colours();
            for (int k = 0; k < 4; ++k) {
                std::copy(P[k], P[k] + 3, pos + 3 * k);
                CompNormalVector(P[(k + 3) % 4], P[k], P[(k + 1) % 4], nrm + 3 * k);
                PaletteColour(pal, min, max, V[k], col + 3 * k);
            }
            batch.Add();
        }
    }
    batch.Flush();
    glDisable(GL_POLYGON_OFFSET_FILL);
}

// Iso lines asked for, capped at what the picture can show: more levels than the view
// has pixels across cannot be told apart anywhere (a field spanning its whole range over
// the whole view places one level per pixel), and each costs time on every element it
// crosses. A cap is said once, when it starts or changes.
int DrawnIsoLines(const int asked) {
    GLint vp[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, vp);
    const int pixels = std::max(2, std::max(vp[2], vp[3]));
    const int drawn = std::min(asked, pixels);
    static int saidAsked = -1, saidDrawn = -1;
    if (drawn < asked && (asked != saidAsked || drawn != saidDrawn)) {
        SayF("Iso lines: %d asked for, %d drawn: the view is %d pixels across, and more lines than pixels cannot be "
             "told apart.", asked, drawn, pixels);
    }
    saidAsked = asked;
    saidDrawn = drawn;
    return drawn;
}

// Iso line segments in white over the faces, element by element as the faces were drawn,
// sent to GL in batches of a fixed size so that no picture holds all its segments at
// once. Lines and symbols are drawn unlit in their own colour from here on.
void DrawIsoLines(const GraphicBlock& g, const MGBlock& lv, const SolveBlock& sb, const ValueRange& range,
                  const std::vector<double>& levels) {
    glDisable(GL_LIGHTING);
    glDisable(GL_COLOR_MATERIAL);
    glLineWidth(1.0f);
    if (levels.empty()) return;
    const int iso = static_cast<int>(levels.size()) - 1;
    const int nex = lv.nnx - 1, ney = lv.nny - 1;
    const double min = range.Min, span = range.Max - range.Min;
    const float lift = static_cast<float>(g.Extrude);
    constexpr size_t kBatchFloats = 6 * 8192;  // 8192 segments
    std::vector<float> batch;
    batch.reserve(kBatchFloats + 24);
    glColor3f(1.0f, 1.0f, 1.0f);
    glDepthFunc(GL_LEQUAL);
    glEnableClientState(GL_VERTEX_ARRAY);
    const auto flush = [&batch] {
        if (batch.empty()) return;
        glVertexPointer(3, GL_FLOAT, 0, batch.data());
        glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(batch.size() / 3));
        batch.clear();
    };
    for (int i = 0; i < nex; ++i) {
        for (int j = 0; j < ney; ++j) {
            if (!ElementShown(lv, sb, i, j)) continue;
            float P[4][3];
            double V[4];
            if (!ElementCorners(g, lv, min, span, i, j, P, V)) continue;
            for (auto& p : P) p[2] += lift;
            const double emin = std::min(std::min(V[0], V[1]), std::min(V[2], V[3]));
            const double emax = std::max(std::max(V[0], V[1]), std::max(V[2], V[3]));
            // Only the levels that can cross this element; testing more changes nothing.
            const double a = (emin - min) / span * iso, b = (emax - min) / span * iso;
            int k0 = 0, k1 = iso + 1;
            if (a >= 0.0 && b <= iso) {
                k0 = std::max(0, static_cast<int>(std::floor(a)) - 1);
                k1 = std::min(iso + 1, static_cast<int>(std::ceil(b)) + 2);
            }
            float seg[4][2][3];
            for (int k = k0; k < k1; ++k) {
                const int ns = IsoSegments(P, V, levels[k], seg);
                for (int s = 0; s < ns; ++s) batch.insert(batch.end(), &seg[s][0][0], &seg[s][0][0] + 6);
                if (batch.size() >= kBatchFloats) flush();
            }
        }
    }
    flush();
    glDisableClientState(GL_VERTEX_ARRAY);
    glDepthFunc(GL_LESS);
}

// Supports (triangles) and loads (arrows scaled to the largest force) at the deformed
// node positions, when DrawBCFlag asks for them and the level has boundary conditions.
void DrawSupportsAndLoads(const GraphicBlock& g, const MGBlock& lv) {
    if (g.DrawBCFlag != 1 || !lv.BCFlagX || !lv.BCFlagY || !lv.BCValuesX || !lv.BCValuesY) return;
    const int nnx = lv.nnx, nny = lv.nny;
    const double la = lv.la, lb = lv.lb;
    const float defl = g.Deflect;
    const double R = std::sqrt(nnx * la * nny * lb);
    const int nn = nnx * nny;
    float F = 0.0f;
    for (int n = 0; n < nn; ++n) {
        if (lv.BCFlagX[n] == 0) F = std::max(F, std::fabs(static_cast<float>(lv.BCValuesX[n])));
        if (lv.BCFlagY[n] == 0) F = std::max(F, std::fabs(static_cast<float>(lv.BCValuesY[n])));
    }
    const float scale = (F > 0.0f && std::isfinite(F)) ? static_cast<float>(0.1 * R / F) : 0.0f;
    const float tri = static_cast<float>(0.03 * R);
    glColor3f(0.0f, 0.0f, 0.0f);
    for (int i = 0; i < nnx; ++i) {
        for (int j = 0; j < nny; ++j) {
            const int n = i + j * nnx;
            const float x = static_cast<float>(i * la + defl * lv.Ux[n]);
            const float y = static_cast<float>(j * lb + defl * lv.Uy[n]);
            if (lv.BCFlagX[n] == 0 && lv.BCValuesX[n] != 0.0)
                DrawArrow(x, y, static_cast<float>(lv.BCValuesX[n]) * scale, 0);
            if (lv.BCFlagY[n] == 0 && lv.BCValuesY[n] != 0.0)
                DrawArrow(x, y, static_cast<float>(lv.BCValuesY[n]) * scale, 1);
            if (lv.BCFlagX[n] == 1) DrawTriangle(x, y, tri, 0);
            if (lv.BCFlagY[n] == 1) DrawTriangle(x, y, tri, 1);
        }
    }
}

}  // namespace

void DrawMesoStructureDeformed() {
    GraphicBlock* g = GetGraphicBlock();
    SolveBlock* sb = GetSolveBlock();
    MGBlock* lv = g ? DrawnLevel(*g) : nullptr;
    if (!lv || !sb) {
        DrawNothing();
        return;
    }

    // 1. The value range: printed, and the scale of colours and relief.
    const ValueRange range = ShowValueRange(*g, *lv);

    // 2. Palette; the data image when one was asked for.
    const ColorPalette pal = g->Palettes[std::clamp(g->ActPalette, 0, 9)];
    DataImageWhenAsked(*g, *lv, range.Min, range.Max, pal);

    // 3. View box, rotation, cleared frame, light and depth test.
    SetUpScene(*g, *lv);

    // 4. The elements.
    DrawElements(*g, *lv, *sb, pal, range);

    // 5. Iso lines, supports and loads over the faces.
    const std::vector<double> levels =
        IsoLevels(g->IsoLines > 1 ? DrawnIsoLines(g->IsoLines) : g->IsoLines, range.Min, range.Max);
    DrawIsoLines(*g, *lv, *sb, range, levels);
    DrawSupportsAndLoads(*g, *lv);

    // 6. The colour scale; a screenshot of the finished picture when one was asked for.
    DrawScale();
    ScreenshotWhenAsked(*g);
}

void DrawArrow(float x, float y, float s, int dir) {
    const float z = std::fabs(s);
    glBegin(GL_LINES);
    if (dir == 0) {
        glVertex3f(x, y, z);
        glVertex3f(x + s, y, z);
        glVertex3f(x + s, y, z);
        glVertex3f(x + 0.8f * s, y + 0.1f * s, z);
        glVertex3f(x + s, y, z);
        glVertex3f(x + 0.8f * s, y - 0.1f * s, z);
    } else {
        glVertex3f(x, y, z);
        glVertex3f(x, y + s, z);
        glVertex3f(x, y + s, z);
        glVertex3f(x + 0.1f * s, y + 0.8f * s, z);
        glVertex3f(x, y + s, z);
        glVertex3f(x - 0.1f * s, y + 0.8f * s, z);
    }
    glEnd();
}

void DrawTriangle(float x, float y, float s, int dir) {
    const float z = std::fabs(s);
    float b0[2], b1[2];
    if (dir == 0) {
        b0[0] = b1[0] = x - s / 1.5f;
        b0[1] = y - 0.25f * s;
        b1[1] = y + 0.25f * s;
    } else {
        b0[0] = x - 0.25f * s;
        b1[0] = x + 0.25f * s;
        b0[1] = b1[1] = y - s / 1.5f;
    }
    glBegin(GL_LINES);
    glVertex3f(x, y, z);
    glVertex3f(b0[0], b0[1], z);
    glVertex3f(b0[0], b0[1], z);
    glVertex3f(b1[0], b1[1], z);
    glVertex3f(b1[0], b1[1], z);
    glVertex3f(x, y, z);
    glEnd();
}
