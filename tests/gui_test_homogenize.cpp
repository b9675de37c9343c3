// The solver window's "Homogenize" under a display: the button sits beside OK; a run on
// a saved project shows the result window and writes the CSV beside the project; the
// status line names the case and the iteration while it runs; Stop pressed during the
// run ends it with no new CSV and the model's results as they were.
#include <gtest/gtest.h>

#include <FL/Fl.H>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/actions.h"
#include "app/homogenize.h"
#include "core/report.h"
#include "core/run_control.h"
#include "core/solve_block.h"
#include "core/win_records.h"
#include "glview/graphics_window.h"
#include "graphics/graphic_block.h"
#include "graphics/view_math.h"
#include "support/capture.h"
#include "support/temp_dir.h"
#include "ui/homogenize_window.h"
#include "ui/input_windows.h"
#include "ui/main_routine.h"
#include "ui/main_window.h"

namespace {

MyInputSolveWindowUI* SolveWin() {
    MyInputSolveWindowUI* w = nullptr;
    PutGetSolveInputWindow(kHolderFetch, &w);
    return w;
}

// A missing file gives an empty string, because the iterator of a failed stream is at its end at
// once.
std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class HomogenizeWindow : public ::testing::Test {
protected:
    // Builds the model once for both tests: the inputs go into the shared window records first,
    // then the mesh is made, then the materials on it.
    static void SetUpTestSuite() {
        workDir = std::make_unique<ScopedWorkDir>("kestravo_homogwin");
        CaptureStdout([] { MainRoutineSetup(); });
        AllWinStruct* a = GetAllWinStruct();
        a->Mesh->MinDof = 2000;
        a->Meso->VolFraction = 0.2;
        CaptureStdout([] {
            MeshWinAction();
            MesoWinGenerate();
        });
        ASSERT_GT(GetSolveBlock()->NumMaterials, 1);
    }
    static void TearDownTestSuite() { workDir.reset(); }
    static inline std::unique_ptr<ScopedWorkDir> workDir;

    // Fills in the solver window and runs the button's callback, which returns only when the run
    // is over. Anything to be seen or done during the run must therefore come from a timer.
    static std::string PressHomogenize() {
        MyInputSolveWindowUI* w = SolveWin();
        w->SolverMethod->value(kSolverMGCG);
        w->RelEuclidTol->value(1e-8);
        GetGraphicBlock()->Frames = 1;
        return CaptureStdout([w] { w->HomogenizeButton->do_callback(); });
    }
};

// Kept at file level because the timer callback is a plain function and the status has to outlive
// the run.
std::string g_statusDuringRun;

// Polls every 2 ms until the solver runs and the status line names the second case, then presses
// the main window's Stop button. It fires only while FLTK events are processed, so during a run it
// depends on the solver serving them. If that case never shows up, g_statusDuringRun stays empty
// and the test's status check fails.
void StopInTheSecondCase(void*) {
    const std::string status = ViewStatusLine();
    if (!SolverIsRunning() || status.find("kinematic yy (2/6)") == std::string::npos)
        return Fl::repeat_timeout(0.002, StopInTheSecondCase);
    // Copied before Stop is pressed, since the line may change afterwards.
    g_statusDuringRun = status;
    MyMainWindowUI* m = nullptr;
    PutGetMainWindow(kHolderFetch, &m);
    for (int i = 0; i < m->MainWindow->children(); ++i) {
        Fl_Widget* c = m->MainWindow->child(i);
        if (c->label() && std::strcmp(c->label(), "Stop") == 0) return c->do_callback();
    }
}

}  // namespace

TEST_F(HomogenizeWindow, ButtonBesideOkRunsAndShowsTheTableAndWritesTheCsvBesideTheProject) {
    MyInputSolveWindowUI* w = SolveWin();
    EXPECT_EQ(w->HomogenizeButton->parent(), w->OkButton->parent());
    EXPECT_EQ(w->HomogenizeButton->y(), w->OkButton->y());
    // Starting past OK's right edge on the same row means the two buttons cannot overlap.
    EXPECT_GT(w->HomogenizeButton->x(), w->OkButton->x() + w->OkButton->w());

    // Saving first gives the project its base name, from which the CSV name follows: specimen
    // becomes specimen_homogenization.csv.
    CaptureStdout([] { FileWinAction(kFileWinSave, 1, 0, 0, "specimen"); });
    const std::string out = PressHomogenize();
    EXPECT_NE(out.find("Homogenization written to specimen_homogenization.csv"), std::string::npos) << out;
    // Searching backwards from position 0 can match only at the start, so this checks that the
    // file begins with the header and the kinematic xx row.
    EXPECT_EQ(ReadText("specimen_homogenization.csv").rfind("case,row,c1,c2,c3\nkinematic,xx,", 0), 0u);
    MyHomogenizationWindowUI* r = HomogenizationWindow();
    EXPECT_TRUE(r->Window->shown());
    const std::string table = r->Text->text();
    EXPECT_NE(table.find("isotropic part"), std::string::npos);
    EXPECT_NE(table.find("Gap between kinematic and static"), std::string::npos);
    EXPECT_FALSE(SolverIsRunning());
    EXPECT_EQ(StatusPrefix(), "");
    // Closing the result window here also matters to the next test, which expects it to be hidden
    // after a stopped run.
    r->OkButton->do_callback();
    EXPECT_FALSE(r->Window->shown());
}

TEST_F(HomogenizeWindow, StopDuringTheRunWritesNoCsvAndKeepsTheResults) {
    // Uses the CSV left by the previous test, so this test cannot pass when run alone.
    const std::string before = ReadText("specimen_homogenization.csv");
    ASSERT_FALSE(before.empty());
    // The last level is the finest grid. Its U values are copied now, to be compared after the
    // stopped run.
    MGBlock& f = GetSolveBlock()->Levels[GetSolveBlock()->NumLevels - 1];
    const std::vector<double> u(f.U, f.U + f.NumDof);
    // Armed before the press because the callback blocks until the run ends. A firing that comes
    // too early just re-arms itself.
    Fl::add_timeout(0.0, StopInTheSecondCase);
    const std::string out = PressHomogenize();
    // Only the start of the line is compared, as the iteration number after it depends on when the
    // timer fired.
    EXPECT_EQ(g_statusDuringRun.rfind("Homogenize kinematic yy (2/6)  Iteration ", 0), 0u) << g_statusDuringRun;
    EXPECT_NE(out.find("Homogenize stopped in case 2 of 6 (kinematic yy)"), std::string::npos) << out;
    EXPECT_EQ(ReadText("specimen_homogenization.csv"), before);
    // A byte comparison allows no rounding difference: the earlier values must be back exactly,
    // not merely solved again to the tolerance.
    EXPECT_EQ(0, std::memcmp(f.U, u.data(), u.size() * sizeof(double)));
    EXPECT_FALSE(HomogenizationWindow()->Window->shown());
    EXPECT_FALSE(SolverIsRunning());
}
