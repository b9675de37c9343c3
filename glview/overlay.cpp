// The pixel overlay of the GL view: colour scale, status line and bitmap-font text,
// drawn in window pixels with lighting and depth test off, and the empty picture.
#include "glview/overlay.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <string>

#include "glview/bitmap_font.h"
#include "graphics/graphic_block.h"
#include "graphics/view_math.h"

namespace {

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

void DrawNothing() {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluOrtho2D(0.0, 100.0, 0.0, 100.0);
    glClear(GL_COLOR_BUFFER_BIT);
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

void DrawStatusLine(int w, int h, const char* given) {
    std::string text = given ? given : ViewStatusLine();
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
