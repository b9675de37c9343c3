// The program at the desk, in the real windows under a display: Stop pressed inside a
// long relaxation stops the run (plane and solid); the status line after a refusal
// and a later success, and during a run; the View entry and the drawn field after a
// change of dimension; the solid von Mises field against the stress tensor; the mesh
// window's refusal of degrees of freedom below 1; the zoom controls after the
// reset-view button; support symbols before the first solve; Frames against the stop
// test.
#include <gtest/gtest.h>

#include <FL/Fl.H>
#include <GL/gl.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/report.h"
#include "core/run_control.h"
#include "core/solve_block.h"
#include "core/ui_hooks.h"
#include "core/win_records.h"
#include "glview/draw_structure.h"
#include "glview/graphics_window.h"
#include "graphics/graphic_block.h"
#include "graphics/view_math.h"
#include "support/capture.h"
#include "support/temp_dir.h"
#include "ui/input_windows.h"
#include "ui/main_routine.h"
#include "ui/main_window.h"

namespace {

template <class W>
W* Held(void (*holder)(int, W**)) {
    W* w = nullptr;
    holder(kHolderFetch, &w);
    return w;
}

MyMainWindowUI* MainWin() {
    MyMainWindowUI* w = nullptr;
    PutGetMainWindow(kHolderFetch, &w);
    return w;
}

Fl_Widget* MainButton(const char* label) {
    Fl_Window* win = MainWin()->MainWindow;
    for (int i = 0; i < win->children(); ++i) {
        Fl_Widget* c = win->child(i);
        if (c->label() && std::strcmp(c->label(), label) == 0) return c;
    }
    return nullptr;
}

std::string ChosenEntry(Fl_Choice* c) { return c->mvalue() ? c->mvalue()->label() : ""; }

int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
    return n;
}

class Desk : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        workDir = std::make_unique<ScopedWorkDir>("kestravo_desk");
        CaptureStdout([] { MainRoutineSetup(); });
    }
    static void TearDownTestSuite() { workDir.reset(); }
    static inline std::unique_ptr<ScopedWorkDir> workDir;

    void SetUp() override {
        GraphicBlock* g = GetGraphicBlock();
        g->Frames = 1;
        g->RotateAngleX = g->RotateAngleZ = 0.0f;
        g->Zoomfactor = 1.0f;
        g->transX = g->transY = 0.0;
        g->DrawBCFlag = 0;
        hooks = GetUiHooks();
    }
    void TearDown() override { GetUiHooks() = hooks; }

    // The geometry window's OK with lengths 100 x 100 x 100 and dimension dim.
    static std::string GeomOk(int dim) {
        MyInputGeomWindowUI* w = Held(PutGetGeomInputWindow);
        w->Length->value(100);
        w->Height->value(100);
        w->Depth->value(100);
        w->DModel->value(dim);
        return CaptureStdout([w] { w->OkButton->do_callback(); });
    }
    static std::string MeshOk(double dof) {
        MyInputMeshWindowUI* w = Held(PutGetMeshInputWindow);
        w->MinDof->value(dof);
        return CaptureStdout([w] { w->OkButton->do_callback(); });
    }
    // A homogeneous structure (no grains) from the mesostructure window.
    static std::string Generate() {
        MyInputMesoWindowUI* w = Held(PutGetMesoInputWindow);
        w->VolFraction->value(0);
        return CaptureStdout([w] { w->GenerateButton->do_callback(); });
    }
    // Plane: Uy 0 on edge 1, Uy -1 on edge 3, Ux 0 at corner 1. Solid: faces 1, 3, 5
    // held in their normal direction, face 2 moved by 1 in x (uniaxial stress).
    static void Loads(int dim) {
        MyInputLoadWindowUI* w = Held(PutGetLoadInputWindow);
        struct Row {
            int prim, num, phy;
            double value;
        };
        const std::vector<Row> plane = {{0, 0, 1, 0.0}, {0, 2, 1, -1.0}, {1, 0, 0, 0.0}};
        const std::vector<Row> solid = {{0, 0, 0, 0.0}, {0, 2, 1, 0.0}, {0, 4, 2, 0.0}, {0, 1, 0, 1.0}};
        const bool solidModel = dim == 3;
        Fl_Choice* prim = solidModel ? w->PrimFlag3d : w->PrimFlag;
        Fl_Choice* num = solidModel ? w->NumFlag3d : w->NumFlag;
        Fl_Choice* phy = solidModel ? w->PhyFlag3d : w->PhyFlag;
        Fl_Value_Input* value = solidModel ? w->BCVal3d : w->BCVal;
        CaptureStdout([&] {
            (solidModel ? w->DeleteAllButton3d : w->DeleteAllButton)->do_callback();
            for (const Row& r : solidModel ? solid : plane) {
                prim->value(r.prim);
                num->value(r.num);
                phy->value(r.phy);
                value->value(r.value);
                (solidModel ? w->AddButton3d : w->AddButton)->do_callback();
            }
            (solidModel ? w->OkButton3d : w->OkButton)->do_callback();
        });
    }
    // A meshed and loaded model of dimension dim: a homogeneous plane structure, or the
    // solid block of the matrix material the mesh gives.
    static void Model(int dim, double dof) {
        GeomOk(dim);
        MeshOk(dof);
        if (dim == 2) Generate();
        Loads(dim);
        ASSERT_EQ(LevelDim(GetSolveBlock()->Levels[GetSolveBlock()->NumLevels - 1]), dim);
    }
    // The solver window's OK: method is the menu index (0 CG, 1 GS, 3 MG - Cycle, 7 MGCG).
    static std::string SolveOk(int method, double tol) {
        MyInputSolveWindowUI* w = Held(PutGetSolveInputWindow);
        w->SolverMethod->value(method);
        w->RelEuclid->value(1);
        w->RelEuclidTol->value(tol);
        return CaptureStdout([w] { w->OkButton->do_callback(); });
    }
    static void Choose(Fl_Choice* c, const char* label) {
        const int index = c->find_index(label);
        ASSERT_GE(index, 0) << label;
        c->value(index);
        CaptureStdout([c] { c->do_callback(); });
    }
    // The picture of the settings in force, drawn into the back buffer and read.
    static std::vector<unsigned char> Picture() {
        MyGraphicsWindow* view = MainWin()->GraphicsWindow;
        view->make_current();
        CaptureStdout([&] { DrawFrame(view->w(), view->h()); });
        glFinish();
        glReadBuffer(GL_BACK);
        std::vector<unsigned char> px(static_cast<size_t>(view->w()) * view->h() * 3);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, view->w(), view->h(), GL_RGB, GL_UNSIGNED_BYTE, px.data());
        return px;
    }
    // Pixels of the picture area that are not white (the colour scale's column and the
    // status line's rows left out).
    static int Coloured(const std::vector<unsigned char>& px) {
        MyGraphicsWindow* view = MainWin()->GraphicsWindow;
        const int w = view->w(), h = view->h();
        int n = 0;
        for (int y = 20; y < h; ++y)
            for (int x = 0; x < static_cast<int>(0.8 * w); ++x) {
                const unsigned char* p = &px[(static_cast<size_t>(y) * w + x) * 3];
                n += p[0] != 255 || p[1] != 255 || p[2] != 255;
            }
        return n;
    }

    UiHooks hooks;
};

}  // namespace

// Stop pressed while a relaxation of 100000 sweeps runs (its event pass after a second
// serves the press) ends the run at the control call that follows: the press is not
// thrown away. The status line shows the running state meanwhile and the stopped state
// afterwards; the printed output names the solver that ran.
TEST_F(Desk, StopPressedInsideALongRelaxationStopsTheRun) {
    for (int dim : {2, 3}) {
        SCOPED_TRACE(dim);
        Model(dim, dim == 3 ? 3000 : 2000);
        MyInputSolveWindowUI* sw = Held(PutGetSolveInputWindow);
        sw->Cycle->value(0);
        sw->Smooth->value(100000);
        CaptureStdout([sw] {
            sw->Cycle->do_callback();
            sw->CreateButton->do_callback();
        });
        int presses = 0;
        long callsAtPress = -1;
        std::string during;
        const auto redraw = GetUiHooks().redraw;
        GetUiHooks().redraw = [&, redraw] {
            // Inside the first relaxation (no control call yet), and, should the press be
            // lost, again later so that the run still ends.
            if (SolverIsRunning() && (presses == 0 || ControlCallCount() >= 3)) {
                if (presses == 0) during = ViewStatusLine();
                callsAtPress = presses == 0 ? ControlCallCount() : callsAtPress;
                ++presses;
                MainButton("Stop")->do_callback();
            }
            redraw();
        };
        const std::string out = SolveOk(3, 1e-14);
        GetUiHooks().redraw = redraw;
        EXPECT_EQ(callsAtPress, 0);
        EXPECT_EQ(presses, 1);
        EXPECT_EQ(ControlCallCount(), 1) << "the Stop was lost";
        EXPECT_EQ(during.rfind("Running  Iteration ", 0), 0u) << during;
        EXPECT_EQ(RunState(), kRunStateStopped);
        EXPECT_EQ(ViewStatusLine().rfind("Stopped  Iteration 0  Rel. Euclid Err.: ", 0), 0u) << ViewStatusLine();
        EXPECT_EQ(Count(out, "\nSolver: MG - Cycle\n"), 1) << out;
        EXPECT_FALSE(SolverIsRunning());
        sw->Smooth->value(1);
        CaptureStdout([sw] { sw->CreateButton->do_callback(); });
    }
}

// Frames sets how often the view redraws, not how often the run checks: with Frames
// 1000 a run stops at the iteration it converges at, as with Frames 1, and prints its
// error line once, at the end.
TEST_F(Desk, FramesDoNotDelayTheStopTest) {
    Model(2, 2000);
    const std::string every = SolveOk(0, 1e-8);
    const int iterations = GetSolveBlock()->Iteration;
    ASSERT_LT(iterations, 500);
    GetGraphicBlock()->Frames = 1000;
    GetGraphicBlock()->FrameCount = 0;
    const std::string rare = SolveOk(0, 1e-8);
    EXPECT_EQ(GetSolveBlock()->Iteration, iterations);
    EXPECT_EQ(Count(rare, "alpha: "), iterations + 1);
    EXPECT_EQ(Count(rare, "Effective:"), 1);
    EXPECT_EQ(Count(every, "Effective:"), iterations + 1);
    EXPECT_LT(GetSolveBlock()->ErrorValue[1], 1e-8);
    EXPECT_EQ(RunState(), kRunStateConverged);
    EXPECT_EQ(ViewStatusLine().rfind("Converged  Iteration " + std::to_string(iterations) + "  ", 0), 0u)
        << ViewStatusLine();
    EXPECT_NE(every.find("\nSolver: Conjugate Gradient\n"), std::string::npos);
}

// A refusal stays in the status line until an action succeeds, also across view
// changes; the success replaces it; the next refusal replaces that.
TEST_F(Desk, StatusLineShowsTheLatestStateAndMeshRefusesDofBelowOne) {
    Model(2, 2000);
    SolveBlock* sb = GetSolveBlock();
    MGBlock* levels = sb->Levels;
    for (double dof : {0.0, -5.0}) {
        SCOPED_TRACE(dof);
        const std::string out = MeshOk(dof);
        const std::string line = "Mesh refused: the degrees of freedom must be a whole number of at least 1, not " +
                                 std::to_string(static_cast<int>(dof)) + "; the old mesh is kept.";
        EXPECT_EQ(Count(out, line + "\n"), 1) << out;
        EXPECT_EQ(Count(out, "refused"), 1) << out;
        EXPECT_EQ(sb->Levels, levels);
        EXPECT_EQ(ViewStatusLine(), line);
    }
    Choose(MainWin()->Choice2d, "E-Modul");
    EXPECT_EQ(ViewStatusLine().rfind("Mesh refused", 0), 0u);
    MeshOk(2000);
    EXPECT_EQ(ViewStatusLine(), "Mesh built: 5 levels, finest grid 32 x 32 elements");
    Choose(MainWin()->Choice2d, "Material Type");
    EXPECT_EQ(ViewStatusLine(), "Mesh built: 5 levels, finest grid 32 x 32 elements");
    Generate();
    EXPECT_EQ(ViewStatusLine().rfind("Structure generated: 5 levels", 0), 0u) << ViewStatusLine();
    Loads(2);
    EXPECT_EQ(ViewStatusLine(), "Loads set: 3 loads in the list");
}

// The View entry and the drawn field agree across a change of dimension: a solid-only
// field gives way to "Nothing" in the plane menu (empty picture), a field both menus
// offer stays chosen and is drawn on the solid block.
TEST_F(Desk, ViewEntryAndDrawnFieldAgreeAfterAChangeOfDimension) {
    MyMainWindowUI* mw = MainWin();
    Model(3, 1500);
    Choose(mw->Choice3d, "Stress Szz");
    SolveOk(0, 1e-8);
    EXPECT_GT(Coloured(Picture()), 1000);

    GeomOk(2);
    EXPECT_TRUE(mw->Choice2d->visible());
    EXPECT_EQ(ChosenEntry(mw->Choice2d), "Nothing");
    EXPECT_STREQ(GetGraphicBlock()->SelectObject, "Nothing");
    Model(2, 2000);
    SolveOk(0, 1e-8);
    EXPECT_EQ(ChosenEntry(mw->Choice2d), "Nothing");
    EXPECT_EQ(Coloured(Picture()), 0);

    Choose(mw->Choice2d, "Stress Syy");
    EXPECT_GT(Coloured(Picture()), 1000);
    GeomOk(3);
    EXPECT_TRUE(mw->Choice3d->visible());
    EXPECT_EQ(ChosenEntry(mw->Choice3d), "Stress Syy");
    EXPECT_STREQ(GetGraphicBlock()->SelectObject, "Stress Syy");
    Model(3, 1500);
    SolveOk(0, 1e-8);
    EXPECT_EQ(ChosenEntry(mw->Choice3d), "Stress Syy");
    EXPECT_GT(Coloured(Picture()), 1000);
}

// The solid "Mises Stress" at every corner against the six stress components chosen one
// by one from the same menu, and against the hand value of the uniaxial block: face 2
// moved by 1 over a length of 100 with rollers elsewhere is sxx = E / 100, all else 0.
// "Eq Strain" has its solid values; an entry without a solid computation draws the
// empty picture and says so.
TEST_F(Desk, SolidMisesFieldMatchesTheStressTensor) {
    MyMainWindowUI* mw = MainWin();
    Model(3, 1500);
    SolveOk(0, 1e-12);
    SolveBlock* sb = GetSolveBlock();
    MGBlock& f = sb->Levels[sb->NumLevels - 1];
    const long ne = static_cast<long>(f.nex) * f.ney * f.nez;
    const double E = GetAllWinStruct()->Meso->E_Matrix;
    auto corners = [&](const char* label) {
        Choose(mw->Choice3d, label);
        Picture();  // the frame recomputes the chosen field
        std::vector<double> v;
        for (double* p : {f.PostValue0, f.PostValue1, f.PostValue2, f.PostValue3, f.PostValue4, f.PostValue5,
                          f.PostValue6, f.PostValue7})
            v.insert(v.end(), p, p + ne);
        return v;
    };
    const char* names[6] = {"Stress Sxx", "Stress Syy", "Stress Szz", "Stress Sxy", "Stress Syz", "Stress Sxz"};
    std::vector<double> s[6];
    for (int c = 0; c < 6; ++c) s[c] = corners(names[c]);
    const std::vector<double> mises = corners("Mises Stress");
    ASSERT_EQ(mises.size(), s[0].size());
    double worst = 0.0;
    for (size_t i = 0; i < mises.size(); ++i) {
        const double a = s[0][i] - s[1][i], b = s[1][i] - s[2][i], c = s[2][i] - s[0][i];
        const double expect = std::sqrt(0.5 * (a * a + b * b + c * c) +
                                        3.0 * (s[3][i] * s[3][i] + s[4][i] * s[4][i] + s[5][i] * s[5][i]));
        worst = std::max(worst, std::fabs(mises[i] - expect));
        ASSERT_NEAR(mises[i], E / 100.0, 1e-6 * E) << i;
    }
    EXPECT_LT(worst, 1e-9 * E);

    // Eq Strain: strains e = 0.01 along x and -nu e across; with the fixed ratio 0.2 the
    // stresses follow from D(0.2), only the positive ones count.
    const double nu = GetAllWinStruct()->Meso->Mu_Matrix, e = 0.01, r = 0.2;
    const double lambda = r / ((1 + r) * (1 - 2 * r)), mu = 1 / (2 * (1 + r));
    const double sx = (lambda + 2 * mu) * e + lambda * (-2 * nu * e);
    const double sy = lambda * (e - nu * e) + (lambda + 2 * mu) * (-nu * e);
    const double hand = std::sqrt(std::max(0.0, sx) * std::max(0.0, sx) + 2 * std::max(0.0, sy) * std::max(0.0, sy));
    for (double v : corners("Eq Strain")) ASSERT_NEAR(v, hand, 1e-9) << v;

    Choose(mw->Choice3d, "Unbalanced Fz");
    EXPECT_EQ(Coloured(Picture()), 0);
    // The status line (drawn over the empty picture) says so; a solve's state is not drawn then.
    const std::vector<unsigned char> px = Picture();
    int dark = 0;
    for (int x = 0; x < 200; ++x) dark += px[(6 * MainWin()->GraphicsWindow->w() + x) * 3] < 128;
    EXPECT_GT(dark, 20);
}

// The reset-view button sets the zoom back to 1: the roller and its read-out follow.
TEST_F(Desk, ResetViewSetsTheZoomControlsBack) {
    MyMainWindowUI* mw = MainWin();
    mw->ZoomRoller->value(0.68);
    CaptureStdout([mw] { mw->ZoomRoller->do_callback(); });
    EXPECT_FLOAT_EQ(GetGraphicBlock()->Zoomfactor, 0.68f);
    EXPECT_DOUBLE_EQ(mw->ZoomOutput->value(), 0.68);
    CaptureStdout([mw] { mw->IsoViewButton->do_callback(); });
    EXPECT_DOUBLE_EQ(mw->RXRoller->value(), 114);
    EXPECT_DOUBLE_EQ(mw->RZRoller->value(), -122);
    mw->ZoomRoller->value(0.68);
    CaptureStdout([mw] { mw->ZoomRoller->do_callback(); });
    CaptureStdout([mw] { mw->ResetViewButton->do_callback(); });
    EXPECT_FLOAT_EQ(GetGraphicBlock()->Zoomfactor, 1.0f);
    EXPECT_DOUBLE_EQ(mw->ZoomRoller->value(), 1.0);
    EXPECT_DOUBLE_EQ(mw->ZoomOutput->value(), 1.0);
    EXPECT_DOUBLE_EQ(mw->RXRoller->value(), 0);
    EXPECT_DOUBLE_EQ(mw->RZRoller->value(), 0);
}

// Supports and loads are drawn as soon as the loads window's OK sets them, before any
// solve; deleting them takes the symbols away again.
TEST_F(Desk, SupportSymbolsAppearBeforeTheFirstSolve) {
    MyMainWindowUI* mw = MainWin();
    GeomOk(2);
    MeshOk(2000);
    Generate();
    Choose(mw->Choice2d, "E-Modul");
    MyInputLoadWindowUI* lw = Held(PutGetLoadInputWindow);
    CaptureStdout([lw] {
        lw->DeleteAllButton->do_callback();
        lw->OkButton->do_callback();
    });
    GetGraphicBlock()->DrawBCFlag = 1;
    const std::vector<unsigned char> bare = Picture();
    Loads(2);
    const std::vector<unsigned char> loaded = Picture();
    int changed = 0;
    for (size_t i = 0; i < bare.size(); i += 3)
        changed += bare[i] != loaded[i] || bare[i + 1] != loaded[i + 1] || bare[i + 2] != loaded[i + 2];
    EXPECT_GT(changed, 500);
    GetGraphicBlock()->DrawBCFlag = 0;
    const std::vector<unsigned char> off = Picture();
    int again = 0;
    for (size_t i = 0; i < bare.size(); i += 3)
        again += bare[i] != off[i] || bare[i + 1] != off[i + 1] || bare[i + 2] != off[i + 2];
    EXPECT_LT(again, 100);  // only the status line differs
}
