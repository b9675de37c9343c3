// A solve started from the solver window under a display, with the real event loop
// serving the buttons between iterations: it stops by itself at its tolerance; Pause,
// Step and Stop pressed during the run (from timeout callbacks, as a user's clicks
// arrive) take effect; a Mesh OK during the run is refused and the run finishes.
#include <gtest/gtest.h>

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Window.H>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <memory>
#include <string>

#include "app/actions.h"
#include "core/run_control.h"
#include "core/solve_block.h"
#include "core/win_records.h"
#include "glview/graphics_window.h"
#include "graphics/graphic_block.h"
#include "grid/grid.h"
#include "loads/load_list.h"
#include "meso/generator.h"
#include "support/capture.h"
#include "support/loaded_plane.h"
#include "support/temp_dir.h"
#include "ui/input_windows.h"
#include "ui/main_routine.h"
#include "ui/main_window.h"

namespace {

Fl_Widget* MainButton(const char* label) {
    MyMainWindowUI* w = nullptr;
    PutGetMainWindow(kHolderFetch, &w);
    for (int i = 0; i < w->MainWindow->children(); ++i) {
        Fl_Widget* c = w->MainWindow->child(i);
        if (c->label() && std::strcmp(c->label(), label) == 0) return c;
    }
    return nullptr;
}

MyInputSolveWindowUI* SolveWin() {
    MyInputSolveWindowUI* w = nullptr;
    PutGetSolveInputWindow(kHolderFetch, &w);
    return w;
}

// Counts of what the run printed.
int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
    return n;
}

class SolveRun : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        workDir = std::make_unique<ScopedWorkDir>("kestravo_solverun");
        CaptureStdout([] { MainRoutineSetup(); });
        // A small plane model of one material, "Uy" 0 on edge 1, "Uy" -1 on edge 3, "Ux" 0 at corner 1.
        BuildLoadedPlaneModel();
        ASSERT_GT(GetSolveBlock()->NumMaterials, 0);
    }

    static void TearDownTestSuite() { workDir.reset(); }
    static inline std::unique_ptr<ScopedWorkDir> workDir;

    // Gauss-Seidel with the relative Euclidean error to tol, redrawing every frames-th iteration.
    static std::string PressSolverOk(double tol, int frames) {
        MyInputSolveWindowUI* w = SolveWin();
        w->SolverMethod->value(1);
        w->RelEuclidTol->value(tol);
        GetGraphicBlock()->Frames = frames;
        return CaptureStdout([w] { w->OkButton->do_callback(); });
    }

    static std::string ReadStopRecord() {
        std::ifstream in("test2.dat");
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
};

}  // namespace

TEST_F(SolveRun, SolverOkRunsASolveThatStopsByItself) {
    const std::string out = PressSolverOk(1e-3, 20);
    EXPECT_NE(out.find("SolverMethod:  (0=J, 1=GS, 2=BJ)  1\n"), std::string::npos);
    EXPECT_NE(out.find("Iteration: 0\n"), std::string::npos);
    EXPECT_GT(GetSolveBlock()->ErrorValue[1], 0.0);
    EXPECT_LT(GetSolveBlock()->ErrorValue[1], 1e-3);
    EXPECT_FALSE(SolverIsRunning());
    EXPECT_FALSE(SolveWin()->InputSolveWindow->shown());
}

// Clicks of the pause test: each waits until the run is in the state it reacts to.
int g_sweepsAtStep = -1;
int g_sweepsAtStop = -1;

void StopOncePausedAgain(void*) {
    if (!(GetGraphicBlock()->RunFlag == kRunPause && GetSolveBlock()->Iteration > g_sweepsAtStep))
        return Fl::repeat_timeout(0.01, StopOncePausedAgain);
    g_sweepsAtStop = GetSolveBlock()->Iteration;
    MainButton("Stop")->do_callback();
}

void StepOncePaused(void*) {
    if (GetGraphicBlock()->RunFlag != kRunPause) return Fl::repeat_timeout(0.01, StepOncePaused);
    g_sweepsAtStep = GetSolveBlock()->Iteration;
    MainButton("Step")->do_callback();
    Fl::add_timeout(0.01, StopOncePausedAgain);
}

TEST_F(SolveRun, PauseStepAndStopPressedDuringTheRun) {
    std::remove("test2.dat");
    // Pause at the first redraw; once paused, Step; once paused again after the stepped
    // iteration, Stop.
    Fl::add_timeout(0.0, [](void*) { MainButton("Pause")->do_callback(); });
    Fl::add_timeout(0.01, StepOncePaused);
    const std::string out = PressSolverOk(1e-14, 1);
    // Each pause prints the system-check line once more; the step ran exactly one iteration.
    EXPECT_EQ(Count(out, "\nSystem Check: "), 1 + 2);
    EXPECT_EQ(g_sweepsAtStop, g_sweepsAtStep + 1);
    EXPECT_EQ(ReadStopRecord(), std::to_string(g_sweepsAtStop) + "   0\n");
    EXPECT_GT(GetSolveBlock()->ErrorValue[1], 1e-14);  // it was stopped, it did not converge
    EXPECT_FALSE(SolverIsRunning());
}

TEST_F(SolveRun, MeshOkDuringTheRunIsRefusedAndTheRunFinishes) {
    SolveBlock* sb = GetSolveBlock();
    MGBlock* levels = sb->Levels;
    Fl::add_timeout(0.0, [](void*) {
        MyInputMeshWindowUI* mesh = nullptr;
        PutGetMeshInputWindow(kHolderFetch, &mesh);
        mesh->MinDof->value(50000);
        mesh->OkButton->do_callback();
    });
    const std::string out = PressSolverOk(1e-3, 20);
    EXPECT_NE(out.find("Meshing refused"), std::string::npos);
    EXPECT_EQ(sb->Levels, levels);
    EXPECT_LT(sb->ErrorValue[1], 1e-3);  // the run went on to its tolerance
}
