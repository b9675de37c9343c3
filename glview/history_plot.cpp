// The plot area is the viewport less a margin for the labels; x runs over the first
// to the last recorded iteration, y over whole decades that hold every plotted value.
// Values that are not positive and finite have no logarithm and are left out.
#include "glview/history_plot.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/history.h"
#include "glview/overlay.h"

namespace {

constexpr int kLeft = 46, kRight = 10, kBottom = 26, kTop = 20;  // label margins, pixels

bool Plottable(double v) { return std::isfinite(v) && v > 0.0; }

}  // namespace

void HistoryCurveColour(int k, float rgb[3]) {
    static const float kColours[3][3] = {{0.85f, 0.1f, 0.1f}, {0.1f, 0.2f, 0.85f}, {0.1f, 0.6f, 0.1f}};
    const int c = k >= 0 && k < 3 ? k : 0;
    std::copy(kColours[c], kColours[c] + 3, rgb);
}

void DrawHistoryPlot(int w, int h, const SolveHistory& history) {
    // 1. Window pixels as coordinates, white background.
    glViewport(0, 0, w, h);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, w, 0, h, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    // 2. Ranges: iterations of the measured rows, whole decades of their values.
    int it0 = 0, it1 = 1;
    double lo = HUGE_VAL, hi = -HUGE_VAL;
    bool any = false;
    for (const HistoryRow& r : history.Rows) {
        if (!r.Measured) continue;
        for (int k = 0; k < 3; ++k) {
            if (!history.MeasureOn[k] || !Plottable(r.Value[k])) continue;
            const double l = std::log10(r.Value[k]);
            lo = std::min(lo, l);
            hi = std::max(hi, l);
            if (!any) it0 = it1 = r.Iteration;
            it0 = std::min(it0, r.Iteration);
            it1 = std::max(it1, r.Iteration);
            any = true;
        }
    }
    if (!any) lo = -1, hi = 0;
    lo = std::floor(lo);
    hi = std::max(std::ceil(hi), lo + 1);
    if (it1 <= it0) it1 = it0 + 1;
    const double x0 = kLeft, x1 = w - kRight, y0 = kBottom, y1 = h - kTop;
    auto X = [&](double it) { return x0 + (it - it0) / (it1 - it0) * (x1 - x0); };
    auto Y = [&](double l) { return y0 + (l - lo) / (hi - lo) * (y1 - y0); };

    // 3. Axes, decade lines and labels.
    glColor3f(0.85f, 0.85f, 0.85f);
    const int decades = static_cast<int>(hi - lo);
    const int step = std::max(1, decades / 6);
    glBegin(GL_LINES);
    for (int d = 0; d <= decades; d += step) {
        glVertex2d(x0, Y(lo + d));
        glVertex2d(x1, Y(lo + d));
    }
    glEnd();
    glColor3f(0, 0, 0);
    glBegin(GL_LINE_STRIP);
    glVertex2d(x0, y1);
    glVertex2d(x0, y0);
    glVertex2d(x1, y0);
    glEnd();
    char text[48];
    for (int d = 0; d <= decades; d += step) {
        std::snprintf(text, sizeof text, "1e%d", static_cast<int>(lo) + d);
        DrawText(4, static_cast<int>(Y(lo + d)) - 4, text);
    }
    std::snprintf(text, sizeof text, "%d", it0);
    DrawText(kLeft - 3, 8, text);
    std::snprintf(text, sizeof text, "%d", it1);
    DrawText(static_cast<int>(x1) - 6 * static_cast<int>(std::strlen(text)), 8, text);
    DrawText(w / 2 - 27, 8, "iteration");
    if (!any) DrawText(w / 2 - 33, h / 2, "no solve yet");

    // 4. One polyline per measure that is on.
    static const char* const kNames[3] = {"Euclid", "Rel. Euclid", "Rel. Energy"};
    int legend = kLeft + 4;
    for (int k = 0; k < 3; ++k) {
        if (!history.MeasureOn[k]) continue;
        float rgb[3];
        HistoryCurveColour(k, rgb);
        glColor3fv(rgb);
        glLineWidth(2.0f);
        glBegin(GL_LINE_STRIP);
        for (const HistoryRow& r : history.Rows)
            if (r.Measured && Plottable(r.Value[k])) glVertex2d(X(r.Iteration), Y(std::log10(r.Value[k])));
        glEnd();
        glLineWidth(1.0f);
        DrawText(legend, h - 14, kNames[k]);
        legend += 6 * static_cast<int>(std::strlen(kNames[k])) + 12;
    }
}
