// The OpenGL drawing widget, its holders and the redraw / event-wait functions that
// the start-up installs into the UI seam.
#include "graphics/gl/graphics_window.h"

#include <FL/Fl.H>

#include <cstdio>

#include "core/solve_block.h"
#include "graphics/gl/draw_structure.h"
#include "graphics/graphic_block.h"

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
    DrawFrame(w(), h());
}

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
    if (gw) gw->redraw();
    Fl::check();
}

void GlWaitForEvent() {
    Fl::wait(0.1);
}
