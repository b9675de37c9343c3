// The plot window polls the history a few times a second (the solver loop serves the
// toolkit's timers at every redraw) and redraws when a row has been added or a new
// solve has begun, so the solver needs no call of its own for it.
#include "ui/history_window.h"

#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Gl_Window.H>

#include "core/history.h"
#include "glview/history_plot.h"

namespace {

constexpr int kWidth = 320, kHeight = 220;
constexpr double kPollSeconds = 0.2;

class HistoryPlotView : public Fl_Gl_Window {
public:
    HistoryPlotView(int x, int y, int w, int h) : Fl_Gl_Window(x, y, w, h) { mode(FL_RGB | FL_DOUBLE); }
    void draw() override { DrawHistoryPlot(pixel_w(), pixel_h(), GetSolveHistory()); }
};

Fl_Double_Window* g_window = nullptr;
HistoryPlotView* g_view = nullptr;
size_t g_rowsSeen = 0;
double g_lastSeconds = -1.0;

void Poll(void*) {
    if (!g_window || !g_window->shown()) return;
    const SolveHistory& h = GetSolveHistory();
    const double last = h.Rows.empty() ? -1.0 : h.Rows.back().Seconds;
    if (h.Rows.size() != g_rowsSeen || last != g_lastSeconds) {
        g_rowsSeen = h.Rows.size();
        g_lastSeconds = last;
        g_view->redraw();
    }
    Fl::repeat_timeout(kPollSeconds, Poll);
}

}  // namespace

void ShowHistoryPlot(bool on) {
    if (!on) {
        if (g_window) g_window->hide();
        Fl::remove_timeout(Poll);
        return;
    }
    if (!g_window) {
        g_window = new Fl_Double_Window(kWidth, kHeight, "Convergence");
        g_view = new HistoryPlotView(0, 0, kWidth, kHeight);
        g_window->end();
        g_window->resizable(g_view);
    }
    // Beside the main window (the first one shown), when there is room on the screen.
    if (!g_window->shown())
        for (Fl_Window* w = Fl::first_window(); w; w = Fl::next_window(w))
            if (w != g_window && w->w() > 900) {
                g_window->position(w->x() + w->w() + 8, w->y());
                break;
            }
    g_window->show();
    g_view->redraw();
    Fl::remove_timeout(Poll);
    Fl::add_timeout(kPollSeconds, Poll);
}

bool HistoryPlotShown() { return g_window && g_window->shown(); }
