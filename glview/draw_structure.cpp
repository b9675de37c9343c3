// One frame of the GL view. The plane renderer maps the corner values that the post-
// processing prepared (PostValue0..3 of the drawn level) to palette colours and relief
// heights, places every node at its position plus Deflect times its displacement,
// draws iso lines, supports and loads, and the colour scale as a pixel overlay.
// Faces go to GL from vertex arrays in chunks, in the element order i outer, j inner,
// two triangles per element fanned from corner 0 as the five-vertex polygon would be.
#include "graphics/gl/draw_structure.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "core/solve_block.h"
#include "graphics/bmp.h"
#include "graphics/gl/bitmap_font.h"
#include "graphics/gl/draw_meso3d.h"
#include "graphics/gl/screenshot.h"
#include "graphics/graphic_block.h"
#include "graphics/view_math.h"
#include "post/corner_fields.h"

void MySetViewport(int w, int h) {
    if (GraphicBlock* g = GetGraphicBlock()) {
        g->ViewWidth = w;
        g->ViewHeight = h;
    }
    glViewport(0, 0, w, h);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void MyGlContext() {
    static const GLfloat kAmbient[] = {0.0f, 0.0f, 0.0f, 1.0f};
    static const GLfloat kDiffuse[] = {0.1f, 0.5f, 0.8f, 1.0f};
    static const GLfloat kSpecular[] = {1.0f, 1.0f, 1.0f, 1.0f};
    static const GLfloat kShininess[] = {100.0f};
    static const GLfloat kEmission[] = {0.0f, 0.0f, 0.0f, 1.0f};
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, kAmbient);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, kDiffuse);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, kSpecular);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SHININESS, kShininess);
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, kEmission);
    // Renderers hand over unnormalised face normals.
    glEnable(GL_NORMALIZE);
    glClearColor(1.0f, 1.0f, 1.0f, 0.0f);
    glShadeModel(GL_SMOOTH);
}

void DrawFrame(int w, int h) {
    MySetViewport(w, h);
    MyGlContext();
    if (w <= 0 || h <= 0) return;
    DrawStructure();
    DrawStatusLine(w, h);
}

void DrawNothing() {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluOrtho2D(0.0, 100.0, 0.0, 100.0);
    glClear(GL_COLOR_BUFFER_BIT);
}

void DrawStructure() {
    GraphicBlock* g = GetGraphicBlock();
    // 1. "Nothing", or nothing to draw yet: the empty picture.
    if (!g || std::string(g->SelectObject) == "Nothing" || !DrawnLevel(*g)) {
        DrawNothing();
        return;
    }
    // 2. Stale display values are recomputed first.
    if (g->PostFlag == 1) {
        PostMainLoop();
        g->PostFlag = 0;
    }
    // 3. The renderer of the drawn grid's dimension.
    if (LevelDim(*DrawnLevel(*g)) == 3) DrawMesoStructure3d();
    else DrawMesoStructureDeformed();
}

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

// Elements per vertex-array batch: bounded buffers whatever the grid size.
constexpr int kBatch = 16384;

struct FaceBatch {
    std::vector<float> pos, nrm, col;
    std::vector<GLuint> idx;
    int count = 0;

    FaceBatch() {
        pos.resize(kBatch * 12);
        nrm.resize(kBatch * 12);
        col.resize(kBatch * 12);
        idx.resize(kBatch * 6);
        for (int e = 0; e < kBatch; ++e) {
            const GLuint b = 4u * e;
            const GLuint tri[6] = {b, b + 1, b + 2, b, b + 2, b + 3};
            std::copy(tri, tri + 6, idx.begin() + 6 * e);
        }
    }
    void Flush() {
        if (count == 0) return;
        glVertexPointer(3, GL_FLOAT, 0, pos.data());
        glNormalPointer(GL_FLOAT, 0, nrm.data());
        glColorPointer(3, GL_FLOAT, 0, col.data());
        glDrawElements(GL_TRIANGLES, 6 * count, GL_UNSIGNED_INT, idx.data());
        count = 0;
    }
};

// Window-pixel 2D drawing with lighting and depth off (scale and status line).
void PixelOverlay(int w, int h) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_LIGHTING);
    glDisable(GL_LIGHT0);
    glDisable(GL_COLOR_MATERIAL);
    glDisable(GL_DEPTH_TEST);
    gluOrtho2D(0.0, static_cast<double>(w), 0.0, static_cast<double>(h));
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

    // 1. Light 0: directional, grey diffuse and specular.
    static const GLfloat kLightPos[] = {1.0f, 1.0f, 30.0f, 0.0f};
    static const GLfloat kLightCol[] = {0.6f, 0.6f, 0.6f, 1.0f};

    // 2. The drawn level.
    const int nnx = lv->nnx, nny = lv->nny;
    const int nex = nnx - 1, ney = nny - 1;
    const double la = lv->la, lb = lv->lb;
    const double* const corner[4] = {lv->PostValue0, lv->PostValue1, lv->PostValue2, lv->PostValue3};

    // 3. Value range over the four corner arrays, widened when degenerate (the data
    // image of the runner takes the same).
    const ValueRange range = LevelValueRange(*lv);
    std::printf("\nMinimum: %.12e  Maximum: %.12e\n", range.RawMin, range.RawMax);
    std::fflush(stdout);
    const double min = range.Min, max = range.Max;
    g->ScaleMin = min;
    g->ScaleMax = max;

    // 4. View box in model units.
    const double aspect = static_cast<double>(g->ViewHeight) / g->ViewWidth;
    const double Lx = nex * la, Ly = ney * lb;
    double W, H;
    if (aspect <= (nny * lb) / (nnx * la)) {
        H = 1.1 * Ly;
        W = H / aspect;
    } else {
        W = 1.1 * Lx;
        H = aspect * W;
    }
    W /= g->Zoomfactor;
    H /= g->Zoomfactor;
    const double cx = 0.5 * Lx, cy = 0.5 * Ly;
    const double px = g->transX * Lx, py = g->transY * Ly;
    const double left = cx + px - W / 2, right = cx + px + W / 2;
    const double bottom = cy - py - H / 2, top = cy - py + H / 2;

    // 5. Palette; the data image when one was asked for.
    const int act = std::clamp(g->ActPalette, 0, 9);
    const ColorPalette pal = g->Palettes[act];
    if (g->BmpDataFlag > 0) {
        WriteBmp(nex, ney, lv->PostValue0, lv->PostValue1, lv->PostValue2, lv->PostValue3, min, max, pal);
        if (g->BmpDataFlag == 1) g->BmpDataFlag = 0;
    }

    // 6. Orthographic box, rotations about the specimen centre.
    const double D = std::sqrt(W * W + H * H);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glOrtho(left, right, bottom, top, -D, D);
    glTranslated(cx, cy, 0.0);
    glRotated(g->RotateAngleX, 1.0, 0.0, 0.0);
    glRotated(g->RotateAngleZ, 0.0, 0.0, 1.0);
    glTranslated(-cx, -cy, 0.0);

    // 7. Clear; light and depth test. A flat picture has one normal everywhere, where
    // lighting would only tint every colour alike and the field would no longer match
    // its scale: it is drawn unlit, in the palette's own colours. Relief is shaded.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLightfv(GL_LIGHT0, GL_POSITION, kLightPos);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, kLightCol);
    glLightfv(GL_LIGHT0, GL_SPECULAR, kLightCol);
    const bool relief = g->ExtrudeZ != 0.0f;
    if (relief) {
        glEnable(GL_LIGHTING);
        glEnable(GL_LIGHT0);
    } else {
        glDisable(GL_LIGHTING);
    }
    glEnable(GL_COLOR_MATERIAL);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);

    // 8. Iso levels min + k (max - min) / IsoLines, both ends included.
    const int iso = g->IsoLines;
    std::vector<double> levels;
    if (iso > 1) {
        levels.resize(iso + 1);
        for (int k = 0; k <= iso; ++k) levels[k] = min + k * (max - min) / iso;
    }
    std::vector<float> isoVerts;

    // 9. Elements, i outer, j inner; hidden materials leave holes.
    const MaterialBlock* mats = sb->Materials;
    const int numMat = mats ? sb->NumMaterials : 0;
    const float defl = g->Deflect;
    const float ez = g->ExtrudeZ;
    const float lift = static_cast<float>(g->Extrude);
    const double span = max - min;
    static FaceBatch batch;
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    // Faces sit a little behind lines drawn on them (iso lines with Extrude 0).
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.0f, 1.0f);
    for (int i = 0; i < nex; ++i) {
        for (int j = 0; j < ney; ++j) {
            const int e = i + j * nex;
            const int m = lv->EModulInt[e];
            if (m >= 0 && m < numMat && mats[m].Visible != 1) continue;
            const int n = i + j * nnx;
            const int node[4] = {n, n + 1, n + nnx + 1, n + nnx};
            const int di[4] = {0, 1, 1, 0}, dj[4] = {0, 0, 1, 1};
            float P[4][3];
            double V[4];
            bool finite = true;
            for (int k = 0; k < 4; ++k) {
                V[k] = corner[k][e];
                P[k][0] = static_cast<float>((i + di[k]) * la + defl * lv->Ux[node[k]]);
                P[k][1] = static_cast<float>((j + dj[k]) * lb + defl * lv->Uy[node[k]]);
                if (std::isfinite(V[k])) {
                    P[k][2] = static_cast<float>((V[k] - min) / span * ez);
                } else {
                    P[k][2] = 0.0f;
                    finite = false;
                }
            }
            float* pos = &batch.pos[12 * batch.count];
            float* nrm = &batch.nrm[12 * batch.count];
            float* col = &batch.col[12 * batch.count];
            for (int k = 0; k < 4; ++k) {
                std::copy(P[k], P[k] + 3, pos + 3 * k);
                CompNormalVector(P[(k + 3) % 4], P[k], P[(k + 1) % 4], nrm + 3 * k);
                PaletteColour(pal, min, max, V[k], col + 3 * k);
            }
            if (++batch.count == kBatch) batch.Flush();

            if (!levels.empty() && finite) {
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
                    for (int s = 0; s < ns; ++s) isoVerts.insert(isoVerts.end(), &seg[s][0][0], &seg[s][0][0] + 6);
                }
            }
        }
    }
    batch.Flush();
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);

    // Lines and symbols are drawn unlit in their own colour.
    glDisable(GL_LIGHTING);
    glDisable(GL_COLOR_MATERIAL);
    glLineWidth(1.0f);
    if (!isoVerts.empty()) {
        glColor3f(1.0f, 1.0f, 1.0f);
        glDepthFunc(GL_LEQUAL);
        glVertexPointer(3, GL_FLOAT, 0, isoVerts.data());
        glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(isoVerts.size() / 3));
        glDepthFunc(GL_LESS);
    }
    glDisableClientState(GL_VERTEX_ARRAY);

    // 10. Supports and loads.
    if (g->DrawBCFlag == 1 && lv->BCFlagX && lv->BCFlagY && lv->BCValuesX && lv->BCValuesY) {
        const double R = std::sqrt(nnx * la * nny * lb);
        const int nn = nnx * nny;
        float F = 0.0f;
        for (int n = 0; n < nn; ++n) {
            if (lv->BCFlagX[n] == 0) F = std::max(F, std::fabs(static_cast<float>(lv->BCValuesX[n])));
            if (lv->BCFlagY[n] == 0) F = std::max(F, std::fabs(static_cast<float>(lv->BCValuesY[n])));
        }
        const float scale = (F > 0.0f && std::isfinite(F)) ? static_cast<float>(0.1 * R / F) : 0.0f;
        const float tri = static_cast<float>(0.03 * R);
        glColor3f(0.0f, 0.0f, 0.0f);
        for (int i = 0; i < nnx; ++i) {
            for (int j = 0; j < nny; ++j) {
                const int n = i + j * nnx;
                const float x = static_cast<float>(i * la + defl * lv->Ux[n]);
                const float y = static_cast<float>(j * lb + defl * lv->Uy[n]);
                if (lv->BCFlagX[n] == 0 && lv->BCValuesX[n] != 0.0)
                    DrawArrow(x, y, static_cast<float>(lv->BCValuesX[n]) * scale, 0);
                if (lv->BCFlagY[n] == 0 && lv->BCValuesY[n] != 0.0)
                    DrawArrow(x, y, static_cast<float>(lv->BCValuesY[n]) * scale, 1);
                if (lv->BCFlagX[n] == 1) DrawTriangle(x, y, tri, 0);
                if (lv->BCFlagY[n] == 1) DrawTriangle(x, y, tri, 1);
            }
        }
    }

    // 11. The colour scale.
    DrawScale();

    // 12. Screenshot of the finished picture, scale included.
    if (g->BmpScreenFlag > 0) {
        glFinish();
        WriteBmp2(g->ViewWidth, g->ViewHeight);
        if (g->BmpScreenFlag == 1) g->BmpScreenFlag = 0;
    }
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

void DrawScale() {
    GraphicBlock* g = GetGraphicBlock();
    if (!g) return;
    const double w = g->ViewWidth, h = g->ViewHeight;
    const int act = std::clamp(g->ActPalette, 0, 9);
    const ColorPalette& pal = g->Palettes[act];
    const int n = pal.NumColors;

    // 1. Pixel coordinates, nothing lit or depth-tested.
    PixelOverlay(g->ViewWidth, g->ViewHeight);

    // 2. Ticks of this palette.
    const int T = ScaleTicks(act);

    // 3. The bar, lowest value at the bottom.
    const double step = 0.9 * h / n;
    for (int k = 0; k < n; ++k) {
        glColor3f(pal.Red[k], pal.Green[k], pal.Blue[k]);
        glRectd(0.96 * w, 0.05 * h + k * step, 0.99 * w, 0.05 * h + (k + 1) * step);
    }

    // 4. Separators.
    if (g->ShowValues == 1 && act != 5) {
        glColor3f(1.0f, 1.0f, 1.0f);
        glBegin(GL_LINES);
        for (int t = 0; t <= T; ++t) {
            const double y = 0.05 * h + t * 0.9 * h / T;
            glVertex2d(0.961 * w, y);
            glVertex2d(0.99 * w, y);
        }
        glEnd();
    }

    // 5. Labels.
    glColor3f(0.0f, 0.0f, 0.0f);
    const int x = static_cast<int>(0.96 * w - kScaleLabelRoom);
    const int y0 = static_cast<int>(0.05 * h + 2);
    const int y1 = static_cast<int>(0.95 * h - 9);
    DrawText(x, y0, ScaleLabel(g->ScaleMin).c_str());
    DrawText(x, y1, ScaleLabel(g->ScaleMax).c_str());
    if (g->ShowValues == 1 && T > 1) {
        for (int t = 1; t < T; ++t) {
            const double v = g->ScaleMin + t * (g->ScaleMax - g->ScaleMin) / T;
            DrawText(x, static_cast<int>(y0 + t * (y1 - y0) / static_cast<double>(T)), ScaleLabel(v).c_str());
        }
    }
}

void DrawText(int x, int y, const char* text) {
    if (!text) return;
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glRasterPos2i(x, y);
    for (const char* c = text; *c; ++c) {
        const unsigned char u = static_cast<unsigned char>(*c);
        const unsigned char* glyph = (u >= 32 && u < 127) ? kFont6x10[u - 32] : kFont6x10['?' - 32];
        glBitmap(kGlyphWidth, kGlyphHeight, 0.0f, static_cast<float>(kGlyphDescent), kGlyphWidth, 0.0f, glyph);
    }
}

void DrawStatusLine(int w, int h) {
    std::string text = ViewStatusLine();
    const size_t first = text.find_first_not_of(" \n");
    text.erase(0, first == std::string::npos ? text.size() : first);
    // One line only, and only what fits left of the colour scale's labels.
    if (const size_t nl = text.find('\n'); nl != std::string::npos) text.resize(nl);
    if (text.empty()) return;
    const int room = static_cast<int>(0.96 * w) - kScaleLabelRoom - 8;
    const size_t fit = room > 0 ? static_cast<size_t>(room / kGlyphWidth) : 0;
    if (text.size() > fit) text.resize(fit);
    if (text.empty()) return;
    PixelOverlay(w, h);
    // A white band under the text keeps it legible over any field colour.
    const int x = 4, y = 4;
    glColor3f(1.0f, 1.0f, 1.0f);
    glRecti(x - 2, y - 2, x + TextWidthPixels(text) + 2, y + kGlyphHeight);
    glColor3f(0.0f, 0.0f, 0.0f);
    DrawText(x, y + kGlyphDescent, text.c_str());
}
