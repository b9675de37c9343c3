// A relaxation of absurdly many sweeps stays under the user's control: the Stop button
// (a redraw that sets RunFlag, as the window's event pass does) ends it, and short
// relaxations never poll the windows.
#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <vector>

#include "core/run_control.h"
#include "core/solve_block.h"
#include "core/ui_hooks.h"
#include "graphics/graphic_block.h"
#include "solver/level_ops.h"
#include "support/assembled.h"

namespace {

class RelaxWatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        assembled::SetUpPlaneModel(2, 2, 2, 100, 100);
        assembled::InstallPlaneMaterials({{100000, 0.2}});
        GetUiHooks() = UiHooks{};
        GetGraphicBlock()->RunFlag = kRunGo;
    }
    void TearDown() override { GetUiHooks() = UiHooks{}; }
};

}  // namespace

TEST_F(RelaxWatchTest, StopPressedDuringEndlessSweepsEndsThem) {
    SolveBlock* sb = GetSolveBlock();
    MGBlock& fine = sb->Levels[sb->NumLevels - 1];
    int redraws = 0;
    GetUiHooks().redraw = [&] {
        ++redraws;
        GetGraphicBlock()->RunFlag = kRunStop;  // the user pressed Stop meanwhile
    };
    SolverRunScope running;
    const auto t0 = std::chrono::steady_clock::now();
    LevelRelax(fine, sb->Materials, INT_MAX, 1.0);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_EQ(redraws, 1);
    // INT_MAX sweeps take hours even on this grid; the stop came after about a second.
    EXPECT_LT(seconds, 120.0);
}

// A Pause pressed during the sweeps pauses between two of them, shown as paused, until
// Cont.; a Stop pressed later ends them and stays in RunFlag for the control call.
TEST_F(RelaxWatchTest, PausePressedDuringEndlessSweepsWaitsForCont) {
    SolveBlock* sb = GetSolveBlock();
    MGBlock& fine = sb->Levels[sb->NumLevels - 1];
    int redraws = 0, waits = 0;
    GetUiHooks().redraw = [&] {
        ++redraws;
        if (redraws == 1) GetGraphicBlock()->RunFlag = kRunPause;
        if (redraws == 3) GetGraphicBlock()->RunFlag = kRunStop;
    };
    GetUiHooks().waitForEvent = [&] {
        EXPECT_EQ(RunState(), kRunStatePaused);
        if (++waits == 2) GetGraphicBlock()->RunFlag = kRunGo;  // Cont.
    };
    SolverRunScope running;
    LevelRelax(fine, sb->Materials, INT_MAX, 1.0);
    EXPECT_EQ(waits, 2);
    EXPECT_EQ(redraws, 3);  // the press, the paused picture, the Stop
    EXPECT_EQ(GetGraphicBlock()->RunFlag, kRunStop);
    EXPECT_EQ(RunState(), kRunStateRunning);
}

TEST_F(RelaxWatchTest, ShortRelaxationsAndRelaxationsOutsideASolveNeverPoll) {
    SolveBlock* sb = GetSolveBlock();
    MGBlock& fine = sb->Levels[sb->NumLevels - 1];
    int redraws = 0;
    GetUiHooks().redraw = [&] { ++redraws; };
    {
        SolverRunScope running;
        LevelRelax(fine, sb->Materials, 50, 1.0);
    }
    // Without a running solve a set Stop flag is a leftover of the last run: the
    // relaxation runs in full.
    GetGraphicBlock()->RunFlag = kRunStop;
    for (int e = 0; e < fine.nex * fine.ney; ++e) fine.EModul[e] = 1e5;
    for (int i = 0; i < fine.NumDof; ++i) {  // free and far from equilibrium
        fine.BCFlag[i] = 0;
        fine.BCValues[i] = 0;
        fine.U[i] = i % 7;
    }
    std::vector<double> once(fine.U, fine.U + fine.NumDof);
    LevelRelax(fine, sb->Materials, 3, 1.0);
    EXPECT_NE(std::vector<double>(fine.U, fine.U + fine.NumDof), once);
    EXPECT_EQ(redraws, 0);
}
