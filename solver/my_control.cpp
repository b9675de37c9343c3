// MyControl and MyPause: the per-iteration control call of every solver. Every
// Frames-th call evaluates the switched-on measures, prints, redraws (which serves
// pending button presses) and turns RunFlag into go on / pause / step / stop.
#include "solver/my_control.h"

#include <cstdio>

#include "core/history.h"
#include "core/run_control.h"
#include "core/solve_block.h"
#include "core/ui_hooks.h"
#include "graphics/graphic_block.h"
#include "solver/measures.h"

namespace {
// What a RunFlag read after a redraw or a pause means for the solver.
int EvaluateRunFlag(GraphicBlock* gb, SolveBlock* sb) {
    for (;;) {
        switch (gb->RunFlag) {
            case kRunPause:
                ResetStepRequest();
                PrintCheckTimeData();
                MyPause();
                if (gb->RunFlag == kRunPause) return 0;  // no event loop: nothing can resume or stop
                continue;
            case kRunStep:
                gb->RunFlag = kRunPause;
                SetStepRequest();
                return 0;
            case kRunStop:
                ResetStepRequest();
                SaveTwoValues(sb->Iteration, 0);
                return 1;
            default:
                return 0;
        }
    }
}
}  // namespace

int MyControl() {
    SolveBlock* sb = GetSolveBlock();
    GraphicBlock* gb = GetGraphicBlock();
    NoteControlCall();
    ChangeTimeFlag(kPhaseControl);
    gb->RunFlag = kRunGo;
    gb->FrameCount += 1;
    if (gb->FrameCount < gb->Frames) {
        HistoryRecord(*sb, false);
        return 0;
    }

    // 4. Measures: converged when at least one is on and all that are on are below tolerance.
    gb->FrameCount = 0;
    ChangeTimeFlag(kPhaseError);
    int computed = 0, converged = 0;
    if (sb->EuclidNormFlag) {
        ++computed;
        converged += ComputeEuclideanNorm();
    }
    if (sb->RelEuclidFlag) {
        ++computed;
        converged += ComputeRelEuclideanError();
    }
    if (sb->RelEnergyFlag) {
        ++computed;
        converged += ComputeRelEnergyError();
    }
    if (computed > 0 && converged == computed) gb->RunFlag = kRunStop;

    // 5. Report and redraw; button presses since the last redraw land in RunFlag now.
    ChangeTimeFlag(kPhaseControl);
    HistoryRecord(*sb, true);
    PrintErrorData();
    PrintTimeData();
    gb->PostFlag = 1;
    UpdateGraphicWindow();
    if (StepRequested() && gb->RunFlag == kRunGo) gb->RunFlag = kRunPause;

    // 6. Go on, pause, step or stop.
    return EvaluateRunFlag(gb, sb);
}

void MyPause() {
    GraphicBlock* gb = GetGraphicBlock();
    while (gb->RunFlag == kRunPause) {
        if (!HookWaitForEvent()) break;
    }
}

