// The OpenGL drawing widget of the main window and the redraw entry points the UI
// installs into the seam. The widget owns no data: on every draw it sets up viewport
// and GL state when its context is new or resized and hands over to DrawFrame,
// which reads everything from the view settings and the solver state.
#pragma once

#include <FL/Fl_Gl_Window.H>

class MyMainWindowUI;

class MyGraphicsWindow : public Fl_Gl_Window {
public:
    // Geometry as given; the label is not used. GL mode stays at the widget's default
    // (RGB, double-buffered, depth buffer).
    MyGraphicsWindow(int x, int y, int w, int h, const char* l = nullptr);
    // Clears the drawing-widget holder when it still points at this widget.
    ~MyGraphicsWindow() override;

    void draw() override;
    int handle(int event) override;
    void draw_overlay() override;
};

// Holders: mode 0 stores *p, mode 1 fetches into *p, any other mode does nothing.
void PutGetMainWindow(int mode, MyMainWindowUI** p);
void PutGetGraphicWindow(int mode, MyGraphicsWindow** p);

// The redraw hook: marks the held drawing widget for redraw and lets FLTK process
// pending events once (Fl::check), so the picture is refreshed and button presses
// run their callbacks before a computation continues. During a solve a frame may be
// left out to keep drawing below about half the wall time (SkipSolverFrame); the
// events are processed at every call all the same.
void GlRedrawAndProcessEvents();
// Wall-clock seconds spent in the widget's draw() since the program started (for the
// measurements of how much of a solve goes into drawing).
double GlDrawSeconds();
// The event-serving hook of the run control: processes pending events (Fl::check) at
// most every 50 ms of wall time, so a press lands within an iteration or so.
void GlServeEvents();
// The event-wait hook of a paused solver: waits at most a tenth of a second for the
// next event and processes it.
void GlWaitForEvent();
