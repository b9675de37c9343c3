// Run control (frames, measures, pause, step, stop, the stop record), phase timing,
// and the solver driver (system check, continue, level lines, dispatch).
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include <unistd.h>

#include "app/actions.h"
#include "core/run_control.h"
#include "core/solve_block.h"
#include "core/ui_hooks.h"
#include "core/win_records.h"
#include "graphics/graphic_block.h"
#include "loads/load_list.h"
#include "meso/materials.h"
#include "solver/driver.h"
#include "support/assembled.h"
#include "support/capture.h"
#include "support/temp_dir.h"

namespace {
class RunControl : public ::testing::Test {
protected:
    void SetUp() override {
        assembled::SetUpPlaneModel(2, 2, 2, 100, 100);
        assembled::InstallPlaneMaterials({{100000, 0.2}});
        sb = GetSolveBlock();
        gb = GetGraphicBlock();
        sb->EuclidNormFlag = sb->RelEuclidFlag = sb->RelEnergyFlag = 0;
        GetUiHooks() = UiHooks{};
        GetUiHooks().redraw = [this] {
            ++redraws;
            if (onRedraw) onRedraw();
        };
    }
    void TearDown() override {
        GetUiHooks() = UiHooks{};
    }
    std::string ReadFile(const std::string& name) {
        std::ifstream in(name);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    ScopedWorkDir workDir{"kestravo_rc"};
    SolveBlock* sb = nullptr;
    GraphicBlock* gb = nullptr;
    int redraws = 0;
    std::function<void()> onRedraw;
};
}  // namespace

TEST_F(RunControl, FramesDecideWhichCallsDrawAndNothingConvergesWithoutMeasures) {
    for (int frames : {0, 1, 5}) {
        SCOPED_TRACE(frames);
        gb->Frames = frames;
        gb->FrameCount = 0;
        redraws = 0;
        CaptureStdout([&] {
            for (int call = 0; call < 10; ++call) EXPECT_EQ(MyControl(), 0);
        });
        EXPECT_EQ(redraws, frames <= 1 ? 10 : 2);
    }
}

TEST_F(RunControl, AllSelectedMeasuresMustConverge) {
    // u = 0 and no loads: every measure is exactly 0.
    gb->Frames = 1;
    sb->ErrorTol[0] = sb->ErrorTol[1] = sb->ErrorTol[2] = 1e-6;
    sb->RelEuclidFlag = 1;
    sb->EuclidNormFlag = 1;
    std::string out = CaptureStdout([&] { EXPECT_EQ(MyControl(), 1); });
    EXPECT_NE(out.find("Euclid Err.:0 Rel. Euclid Err.:0 "), std::string::npos);
    EXPECT_EQ(ReadFile("test2.dat"), "0   0\n");

    // One of two converged: the run goes on (a new run starts with go, as the driver sets it).
    sb->ErrorTol[0] = 0;  // 0 is never greater than the value 0
    gb->RunFlag = kRunGo;
    CaptureStdout([&] { EXPECT_EQ(MyControl(), 0); });
}

TEST_F(RunControl, StopPressedDuringTheRunStopsAtTheNextDrawingAndIsRecorded) {
    gb->Frames = 3;
    gb->FrameCount = 0;
    sb->Iteration = 41;
    onRedraw = [this] { gb->RunFlag = kRunStop; };
    CaptureStdout([&] {
        EXPECT_EQ(MyControl(), 0);
        EXPECT_EQ(MyControl(), 0);
        EXPECT_EQ(MyControl(), 1);
    });
    EXPECT_EQ(ReadFile("test2.dat"), "41   0\n");
}

// A press served anywhere during a run (inside a long relaxation, or by the event pass
// of a control call that does not draw) is never set back to go: it takes effect at the
// call it is seen by, whatever Frames says, and that call prints and draws the state.
TEST_F(RunControl, StopAndPausePressedAnywhereTakeEffectAtTheNextCall) {
    gb->Frames = 1000;
    gb->FrameCount = 0;
    sb->Iteration = 3;
    // Pressed inside the relaxation before the call.
    gb->RunFlag = kRunStop;
    std::string out = CaptureStdout([&] { EXPECT_EQ(MyControl(), 1); });
    EXPECT_EQ(redraws, 1);
    EXPECT_NE(out.find("\n3: Euclid Err.:"), std::string::npos) << out;
    EXPECT_EQ(ReadFile("test2.dat"), "3   0\n");
    EXPECT_EQ(RunState(), kRunStateStopped);

    // Pressed while a call serves events, with Frames far from due.
    gb->RunFlag = kRunGo;
    redraws = 0;
    int served = 0;
    GetUiHooks().serveEvents = [&] {
        if (++served == 4) gb->RunFlag = kRunPause;
    };
    int waits = 0;
    GetUiHooks().waitForEvent = [&] {
        ++waits;
        EXPECT_EQ(RunState(), kRunStatePaused);
        gb->RunFlag = kRunGo;  // Cont.
    };
    out = CaptureStdout([&] {
        for (int call = 0; call < 6; ++call) EXPECT_EQ(MyControl(), 0);
    });
    EXPECT_EQ(served, 6);
    EXPECT_EQ(waits, 1);
    EXPECT_EQ(redraws, 1);  // the pause was drawn; no other call was due
    EXPECT_EQ(RunState(), kRunStateRunning);
}

// The stop test runs at every call: a run that converges between two frames stops at
// once, prints its lines once and is recorded as converged.
TEST_F(RunControl, ConvergenceStopsAtItsCallWhateverFramesSays) {
    gb->Frames = 1000;
    gb->FrameCount = 0;
    gb->RunFlag = kRunGo;
    sb->ErrorTol[1] = 1e-6;
    sb->RelEuclidFlag = 1;  // u = 0 and no loads: exactly 0
    const std::string out = CaptureStdout([&] { EXPECT_EQ(MyControl(), 1); });
    EXPECT_EQ(redraws, 1);
    EXPECT_EQ(RunState(), kRunStateConverged);
    size_t lines = 0;
    for (size_t p = out.find("Effective:"); p != std::string::npos; p = out.find("Effective:", p + 1)) ++lines;
    EXPECT_EQ(lines, 1u) << out;
}

TEST_F(RunControl, PauseWaitsUntilContinueAndStepPausesAgainAfterTheNextDrawing) {
    gb->Frames = 1;
    int waits = 0;
    onRedraw = [this] { gb->RunFlag = kRunPause; };
    GetUiHooks().waitForEvent = [&] {
        ++waits;
        if (waits == 3) gb->RunFlag = kRunGo;  // Cont. pressed while paused
    };
    std::string out = CaptureStdout([&] { EXPECT_EQ(MyControl(), 0); });
    EXPECT_EQ(waits, 3);
    EXPECT_NE(out.find("\nSystem Check: "), std::string::npos);

    // Step while paused: one more iteration runs, the next drawn one pauses again.
    onRedraw = nullptr;
    waits = 0;
    gb->RunFlag = kRunPause;
    GetUiHooks().waitForEvent = [&] {
        ++waits;
        gb->RunFlag = waits == 1 ? kRunStep : kRunGo;
    };
    gb->RunFlag = kRunGo;
    onRedraw = [this] { gb->RunFlag = kRunPause; };
    CaptureStdout([&] { EXPECT_EQ(MyControl(), 0); });  // paused, then Step
    EXPECT_EQ(waits, 1);
    onRedraw = nullptr;  // no button press during the stepped iteration
    CaptureStdout([&] { EXPECT_EQ(MyControl(), 0); });
    EXPECT_EQ(waits, 2);  // it paused again and waited for the next press (Cont.)
    CaptureStdout([&] { EXPECT_EQ(MyControl(), 0); });
    EXPECT_EQ(waits, 2);  // running freely after Cont.
}

TEST_F(RunControl, PhaseTimingBooksIntoTheRunningPhase) {
    TimeBlock& t = sb->Time;
    ChangeTimeFlag(kPhaseReset);
    ChangeTimeFlag(kPhaseSmooth);  // reset, then start smoothing
    EXPECT_EQ(t.PhaseFlag, kPhaseSmooth);
    EXPECT_EQ(t.PhaseTime[2], 0.0f);
    volatile double burn = 0;
    for (int i = 0; i < 20000000; ++i) burn = burn + i * 1e-9;
    ChangeTimeFlag(kPhaseVector);
    EXPECT_GT(t.PhaseTime[10], 0.0f);
    EXPECT_EQ(t.PhaseTime[12], 0.0f);
    EXPECT_FLOAT_EQ(t.PhaseTime[2], t.PhaseTime[10]);
    EXPECT_FLOAT_EQ(t.PhaseTime[3], t.PhaseTime[1] - t.PhaseTime[0]);
    const std::string line = CaptureStdout(PrintTimeData);
    EXPECT_EQ(line.rfind("Effective:", 0), 0u);
    EXPECT_NE(line.find("  Total:"), std::string::npos);
    EXPECT_NE(line.find(" Prep:  0.00 Resf:  0.00 Smo:"), std::string::npos);
    EXPECT_EQ(line.back(), '\n');
}

namespace {
// A plane model with loads, its solver record as an untouched solver window leaves it.
void LoadedModel() {
    AllWinStruct* a = GetAllWinStruct();
    *a->Solve = DefaultSolveWinStruct();
    a->Load->num_loads = 0;
    MGBlock& f = GetSolveBlock()->Levels[GetSolveBlock()->NumLevels - 1];
    for (int e = 0; e < f.nex * f.ney; ++e) f.EModul[e] = 100000;
    LoadWinAdd(2, OneLoad{0, 0, 1, 0.0, 0.0});   // edge 1: Uy 0
    LoadWinAdd(2, OneLoad{0, 2, 1, -1.0, 0.0});  // edge 3: Uy -1
    LoadWinAdd(2, OneLoad{1, 0, 0, 0.0, 0.0});   // corner 1: Ux 0
    LoadWinOk(2);
}
}  // namespace

TEST_F(RunControl, DriverRefusesWithoutGridOrTableAndAbandonsOnTheCheckTime) {
    LoadedModel();
    MaterialBlock* table = sb->Materials;
    const int count = sb->NumMaterials;
    sb->NumMaterials = 0;
    std::string out = CaptureStdout([] { EXPECT_EQ(SolveWinAction(), 0); });
    EXPECT_NE(out.find("no material table"), std::string::npos);
    sb->NumMaterials = count;
    sb->Materials = table;

    // A check time below any measured time: abandoned before anything changes.
    GetAllWinStruct()->Solve->CheckTime = -1;
    MGBlock& f = sb->Levels[sb->NumLevels - 1];
    f.Ux[4] = 0.25;
    // The loads window set the flags for the view already; the solve must not touch them.
    for (int k = 0; k < f.NumDof; ++k) f.BCFlag[k] = 0;
    out = CaptureStdout(SolverMainLoop);
    EXPECT_NE(out.find("\nSystem Check: "), std::string::npos);
    EXPECT_NE(out.find("\nFailure due to user definition of checktime!\n"), std::string::npos);
    EXPECT_EQ(out.find("Level:"), std::string::npos);
    for (int k = 0; k < f.NumDof; ++k) EXPECT_EQ(f.BCFlag[k], 0);  // no boundary conditions applied
}

// A plane grid under a model dimension switched to 3 without meshing is solved as the
// plane grid it is: plane element matrices, plane kernels, the plane load list.
TEST_F(RunControl, APlaneGridUnderASwitchedDimensionIsSolvedAsAPlaneGrid) {
    LoadedModel();
    GetAllWinStruct()->Solve->SolverMethod = 1;
    GetAllWinStruct()->Solve->RelEuclidTol = 1e-10;
    gb->Frames = 1;
    PutGetModelDim(0, 3);
    const std::string out = CaptureStdout([] { EXPECT_EQ(SolveWinAction(), 1); });
    PutGetModelDim(0, 2);
    EXPECT_NE(out.find("Level:1  Nodes:25   nnx:5   nny:5 la:25   lb:25\n"), std::string::npos) << out;
    MGBlock& f = sb->Levels[sb->NumLevels - 1];
    Eigen::VectorXd direct;
    ASSERT_TRUE(assembled::DirectSolve(f, sb->Materials, &direct));
    const Eigen::VectorXd u = assembled::Stack(f.Ux, f.Uy, f.NumNodes);
    EXPECT_LT((u - direct).norm(), 1e-8 * direct.norm());
}

TEST_F(RunControl, GaussSeidelSolveAndContinue) {
    LoadedModel();
    GetAllWinStruct()->Solve->SolverMethod = 1;
    GetAllWinStruct()->Solve->RelEuclidTol = 1e-10;
    gb->Frames = 1;
    std::string out = CaptureStdout([] { EXPECT_EQ(SolveWinAction(), 1); });
    EXPECT_NE(out.find("Level:0  Nodes:9   nnx:3   nny:3 la:50   lb:50\n"
                       "Level:1  Nodes:25   nnx:5   nny:5 la:25   lb:25\n"),
              std::string::npos);
    EXPECT_NE(out.find("Iteration: 0\n"), std::string::npos);

    MGBlock& f = sb->Levels[sb->NumLevels - 1];
    Eigen::VectorXd direct;
    ASSERT_TRUE(assembled::DirectSolve(f, sb->Materials, &direct));
    const Eigen::VectorXd u = assembled::Stack(f.Ux, f.Uy, f.NumNodes);
    EXPECT_LT((u - direct).norm(), 1e-8 * direct.norm());

    // Continue: the next solve starts from this result and converges at once.
    GetAllWinStruct()->Solve->ContinueFlag = 1;
    out = CaptureStdout([] { SolveWinAction(); });
    EXPECT_NE(out.find("Iteration: 0\n"), std::string::npos);
    EXPECT_EQ(out.find("Iteration: 2\n"), std::string::npos);
    // Without it the displacements are cleared and the run starts again.
    GetAllWinStruct()->Solve->ContinueFlag = 0;
    out = CaptureStdout([] { SolveWinAction(); });
    EXPECT_NE(out.find("Iteration: 5\n"), std::string::npos);
}

TEST_F(RunControl, ActionsAreRefusedWhileASolveRuns) {
    LoadedModel();
    GetAllWinStruct()->Solve->SolverMethod = 1;
    gb->Frames = 1;
    std::string inner;
    onRedraw = [&] {
        inner = CaptureStdout([] { EXPECT_EQ(SolveWinAction(), 0); });
        gb->RunFlag = kRunStop;
    };
    CaptureStdout([] { SolveWinAction(); });
    EXPECT_NE(inner.find("refused"), std::string::npos);
    EXPECT_FALSE(SolverIsRunning());
}
