// Test helper (header only): the fixture of the view tests. A fresh view settings
// record and a w x h window holding one pixel-reading view (probe_view.h), installed
// as the drawing widget; shown and drawn once before each test, hidden and released
// after it.
#pragma once

#include <gtest/gtest.h>

#include <FL/Fl.H>
#include <FL/Fl_Window.H>

#include <string>

#include "glview/graphics_window.h"
#include "graphics/graphic_block.h"
#include "support/capture.h"
#include "support/probe_view.h"

class ViewFixture : public ::testing::Test {
protected:
    ViewFixture(const char* title, int w, int h) : title_(title), w_(w), h_(h) {}

    void SetUp() override {
        InitGraphicBlock();
        win = new Fl_Window(w_, h_, title_);
        view = new ProbeView(0, 0, w_, h_);
        win->end();
        MyGraphicsWindow* held = view;
        PutGetGraphicWindow(0, &held);
        CaptureStdout([&] {
            win->show();
            Frame();
        });
    }
    void TearDown() override {
        win->hide();
        Fl::check();
        delete win;
        MyGraphicsWindow* none = nullptr;
        PutGetGraphicWindow(0, &none);
    }
    // Draws one frame and returns what it printed.
    std::string Frame() {
        const int before = view->draws;
        return CaptureStdout([&] {
            view->redraw();
            for (int i = 0; i < 500 && view->draws == before; ++i) Fl::wait(0.01);
        });
    }

    Fl_Window* win = nullptr;
    ProbeView* view = nullptr;

private:
    const char* title_;
    int w_, h_;
};
