// The OpenGL drawing widget, its holders and the redraw / event-wait functions that
// the start-up installs into the UI seam.
#include "graphics/gl/graphics_window.h"

#include <FL/Fl.H>
#include <GL/gl.h>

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
    // A new or resized context needs viewport and shared state set again.
    if (!valid()) {
        MySetViewport(w(), h());
        MyGlContext();
        std::printf("\n invalid!\n");
        std::fflush(stdout);
    }
    DrawStructure();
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

void GlRedrawAndProcessEvents() {
    MyGraphicsWindow* gw = nullptr;
    PutGetGraphicWindow(kHolderFetch, &gw);
    if (gw) gw->redraw();
    Fl::check();
}

void GlWaitForEvent() {
    Fl::wait(0.1);
}
