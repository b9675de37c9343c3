// The GL drawing widget under a real display: the first drawing and a resize set up
// viewport and GL state and say so, the empty picture is drawn in white over whatever
// was there, the redraw hook repaints the held widget, and the holders behave.
#include <gtest/gtest.h>

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <GL/gl.h>

#include <functional>
#include <string>
#include <vector>

#include "glview/graphics_window.h"
#include "graphics/graphic_block.h"
#include "support/capture.h"

namespace {

// Records what each drawing left in the back buffer and in the GL state.
class ProbeView : public MyGraphicsWindow {
public:
    ProbeView(int x, int y, int w, int h) : MyGraphicsWindow(x, y, w, h) {}

    void draw() override {
        // Paint the whole view red first, so a picture that is not drawn shows up.
        if (valid()) {
            glMatrixMode(GL_PROJECTION);
            glLoadIdentity();
            glMatrixMode(GL_MODELVIEW);
            glLoadIdentity();
            glDisable(GL_DEPTH_TEST);
            glDisable(GL_LIGHTING);
            glColor3f(1.0f, 0.0f, 0.0f);
            glBegin(GL_QUADS);
            glVertex2f(-1, -1);
            glVertex2f(1, -1);
            glVertex2f(1, 1);
            glVertex2f(-1, 1);
            glEnd();
        }
        MyGraphicsWindow::draw();
        glFinish();
        pixels.assign(static_cast<size_t>(w()) * h() * 3, 0);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadBuffer(GL_BACK);
        glReadPixels(0, 0, w(), h(), GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
        GLint vp[4];
        glGetIntegerv(GL_VIEWPORT, vp);
        viewport.assign(vp, vp + 4);
        GLfloat clear[4];
        glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
        clearColor.assign(clear, clear + 4);
        GLfloat diffuse[4];
        glGetMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);
        materialDiffuse.assign(diffuse, diffuse + 4);
        GLint shade = 0;
        glGetIntegerv(GL_SHADE_MODEL, &shade);
        smooth = shade == GL_SMOOTH;
        normalize = glIsEnabled(GL_NORMALIZE) == GL_TRUE;
        ++draws;
    }

    // Count of pixels of the last drawing that are not white.
    long NonWhite() const {
        long n = 0;
        for (size_t i = 0; i + 2 < pixels.size(); i += 3) {
            if (pixels[i] != 255 || pixels[i + 1] != 255 || pixels[i + 2] != 255) ++n;
        }
        return n;
    }

    int draws = 0;
    std::vector<unsigned char> pixels;
    std::vector<int> viewport;
    std::vector<float> clearColor;
    std::vector<float> materialDiffuse;
    bool smooth = false;
    bool normalize = false;
};

// Processes events until pred holds, at most about five seconds.
bool RunUntil(const std::function<bool()>& pred) {
    for (int i = 0; i < 500 && !pred(); ++i) Fl::wait(0.01);
    return pred();
}

class GlViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitGraphicBlock();
        win = new Fl_Window(300, 200, "glview");
        view = new ProbeView(0, 0, 240, 160);
        win->end();
        MyGraphicsWindow* held = view;
        PutGetGraphicWindow(0, &held);
    }
    void TearDown() override {
        win->hide();
        Fl::check();
        delete win;
    }
    Fl_Window* win = nullptr;
    ProbeView* view = nullptr;
};

TEST_F(GlViewTest, FirstDrawingSetsUpAndDrawsNothingPicture) {
    const std::string out = CaptureStdout([&] {
        win->show();
        RunUntil([&] { return view->draws > 0; });
    });
    ASSERT_GT(view->draws, 0);
    EXPECT_EQ(out, "\n invalid!\n");
    const GraphicBlock* g = GetGraphicBlock();
    EXPECT_EQ(g->ViewWidth, 240);
    EXPECT_EQ(g->ViewHeight, 160);
    EXPECT_EQ(view->viewport, (std::vector<int>{0, 0, 240, 160}));
    EXPECT_EQ(view->clearColor, (std::vector<float>{1, 1, 1, 0}));
    EXPECT_EQ(view->materialDiffuse, (std::vector<float>{0.1f, 0.5f, 0.8f, 1}));
    EXPECT_TRUE(view->smooth);
    EXPECT_TRUE(view->normalize);
    EXPECT_EQ(view->NonWhite(), 0);

    // A later drawing of "Nothing" wipes the red the probe paints first, without a
    // second set-up.
    const int before = view->draws;
    const std::string again = CaptureStdout([&] {
        view->redraw();
        RunUntil([&] { return view->draws > before; });
    });
    ASSERT_GT(view->draws, before);
    EXPECT_EQ(again, "");
    EXPECT_EQ(view->NonWhite(), 0);
}

TEST_F(GlViewTest, ResizeRunsTheSetUpAgain) {
    CaptureStdout([&] {
        win->show();
        RunUntil([&] { return view->draws > 0; });
    });
    ASSERT_GT(view->draws, 0);
    const int before = view->draws;
    const std::string out = CaptureStdout([&] {
        view->resize(0, 0, 200, 120);
        view->redraw();
        RunUntil([&] { return view->draws > before; });
    });
    ASSERT_GT(view->draws, before);
    EXPECT_EQ(out, "\n invalid!\n");
    EXPECT_EQ(GetGraphicBlock()->ViewWidth, 200);
    EXPECT_EQ(GetGraphicBlock()->ViewHeight, 120);
    EXPECT_EQ(view->viewport, (std::vector<int>{0, 0, 200, 120}));
    EXPECT_EQ(view->NonWhite(), 0);
}

TEST_F(GlViewTest, RedrawHookRepaintsHeldWidgetAndServesCallbacks) {
    CaptureStdout([&] {
        win->show();
        RunUntil([&] { return view->draws > 0; });
    });
    ASSERT_GT(view->draws, 0);
    // A field other than "Nothing" shows the same empty picture for now.
    std::snprintf(GetGraphicBlock()->SelectObject, 36, "%s", "Ux");
    const int before = view->draws;
    bool served = false;
    Fl::add_timeout(0.0, [](void* p) { *static_cast<bool*>(p) = true; }, &served);
    for (int i = 0; i < 100 && (view->draws == before || !served); ++i) {
        GlRedrawAndProcessEvents();
    }
    EXPECT_GT(view->draws, before);
    EXPECT_TRUE(served);
    EXPECT_EQ(view->NonWhite(), 0);
    GlWaitForEvent();  // returns by itself when nothing happens
}

TEST(GlViewHolders, StoreFetchIgnoreAndForgetDestroyedWidget) {
    MyGraphicsWindow* none = nullptr;
    PutGetGraphicWindow(0, &none);
    MyGraphicsWindow* p = reinterpret_cast<MyGraphicsWindow*>(0x1);
    PutGetGraphicWindow(1, &p);
    EXPECT_EQ(p, nullptr);

    auto* view = new MyGraphicsWindow(0, 0, 50, 50);
    PutGetGraphicWindow(0, &view);
    MyGraphicsWindow* fetched = nullptr;
    PutGetGraphicWindow(1, &fetched);
    EXPECT_EQ(fetched, view);
    MyGraphicsWindow* other = nullptr;
    PutGetGraphicWindow(2, &other);  // other modes change nothing
    EXPECT_EQ(other, nullptr);
    PutGetGraphicWindow(1, &fetched);
    EXPECT_EQ(fetched, view);

    delete view;
    PutGetGraphicWindow(1, &fetched);
    EXPECT_EQ(fetched, nullptr);
    GlRedrawAndProcessEvents();  // no widget held: only processes events

    MyMainWindowUI* mw = reinterpret_cast<MyMainWindowUI*>(&fetched);
    PutGetMainWindow(0, &mw);
    MyMainWindowUI* mwFetched = nullptr;
    PutGetMainWindow(1, &mwFetched);
    EXPECT_EQ(mwFetched, mw);
    MyMainWindowUI* none2 = nullptr;
    PutGetMainWindow(0, &none2);
}

}  // namespace
