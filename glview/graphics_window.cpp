// The OpenGL drawing widget, its holders and the redraw / event-wait functions that
// the start-up installs into the UI seam.
#include "glview/graphics_window.h"

#include <FL/Fl.H>

#include <chrono>
#include <cstdio>

#include "core/run_control.h"
#include "core/solve_block.h"
#include "glview/draw_structure.h"
#include "graphics/graphic_block.h"
#include "graphics/view_math.h"

namespace {

double Seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// When the last frame was drawn and how long it took (for the frame pacing of a solve).
struct FrameTimes {
    double start = 0.0;
    double end = 0.0;
};
FrameTimes& LastFrame() {
    static FrameTimes t;
    return t;
}
double& DrawSecondsTotal() {
    static double total = 0.0;
    return total;
}

}  // namespace

MyGraphicsWindow::MyGraphicsWindow(int x, int y, int w, int h, const char* /*l*/)
    : Fl_Gl_Window(x, y, w, h) {}

MyGraphicsWindow::~MyGraphicsWindow() {
    MyGraphicsWindow* held = nullptr;
    PutGetGraphicWindow(kHolderFetch, &held);
    if (held == this) {
        MyGraphicsWindow* none = nullptr;
        PutGetGraphicWindow(kHolderStore, &none);
    }
}

void MyGraphicsWindow::draw() {
    // A new or resized context needs viewport and shared state set again. The frame
    // repeats both (cheap), so an offscreen context that calls it alone is complete.
    if (!valid()) {
        MySetViewport(w(), h());
        MyGlContext();
        std::printf("\n invalid!\n");
        std::fflush(stdout);
    }
    const double start = Seconds();
    DrawFrame(w(), h());
    LastFrame() = {start, Seconds()};
    DrawSecondsTotal() += LastFrame().end - start;
}

double GlDrawSeconds() { return DrawSecondsTotal(); }

int MyGraphicsWindow::handle(int event) {
    // Zoom, pan and rotation come from the main window's controls only.
    return Fl_Window::handle(event);
}

void MyGraphicsWindow::draw_overlay() {}

void PutGetMainWindow(int mode, MyMainWindowUI** p) {
    static MyMainWindowUI* held = nullptr;
    if (mode == kHolderStore) held = *p;
    else if (mode == kHolderFetch) *p = held;
}

void PutGetGraphicWindow(int mode, MyGraphicsWindow** p) {
    static MyGraphicsWindow* held = nullptr;
    if (mode == kHolderStore) held = *p;
    else if (mode == kHolderFetch) *p = held;
}

void GlRedrawAndProcessEvents() {
    MyGraphicsWindow* gw = nullptr;
    PutGetGraphicWindow(kHolderFetch, &gw);
    const GraphicBlock* g = GetGraphicBlock();
    const FrameTimes& last = LastFrame();
    const bool skip = gw && g &&
                      SkipSolverFrame(SolverIsRunning(), g->RunFlag, Seconds() - last.end, last.end - last.start);
    if (gw && !skip) gw->redraw();
    Fl::check();
    // A button pressed meanwhile paused, stepped or stopped the run: show where it stands.
    if (skip && g->RunFlag != kRunGo) {
        gw->redraw();
        Fl::check();
    }
}

void GlServeEvents() {
    // A few passes a second are enough for a hand on a button and cost nothing next to
    // the iterations of any grid worth stopping.
    static double lastPass = 0.0;
    const double now = Seconds();
    if (now - lastPass < 0.05) return;
    lastPass = now;
    Fl::check();
}

void GlWaitForEvent() {
    Fl::wait(0.1);
}
