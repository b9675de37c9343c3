// MyControl and MyPause: the per-iteration control call of every solver. Every
// Frames-th call evaluates the switched-on measures, prints, redraws (which serves
// pending button presses) and turns RunFlag into go on / pause / step / stop.
#include "solver/my_control.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "core/history.h"
#include "core/run_control.h"
#include "core/solve_block.h"
#include "core/ui_hooks.h"
#include "graphics/graphic_block.h"
#include "solver/finite_guard.h"
#include "solver/measures.h"

namespace {
// The end of a solve stopped by the finite check: the run ends as a Stop does, the
// stop recorded at the kept state.
int StopNotFinite(GraphicBlock* gb) {
    ResetStepRequest();
    gb->RunFlag = kRunStop;
    return 1;
}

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
    // A displacement that is no longer a finite number ends the solve at once; the
    // displacements of the previous call are put back.
    if (FiniteGuardCheck(sb->Iteration)) return StopNotFinite(gb);
    gb->RunFlag = kRunGo;
    gb->FrameCount += 1;
    if (gb->FrameCount < gb->Frames) {
        FiniteGuardKeep(sb->Iteration);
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
    // A measure that overflowed says as much as a NaN displacement: K u left the double range.
    static constexpr const char* kMeasureNames[3] = {"the Euclidean norm of the residual",
                                                     "the relative Euclidean error", "the relative energy error"};
    const int on[3] = {sb->EuclidNormFlag, sb->RelEuclidFlag, sb->RelEnergyFlag};
    for (int k = 0; k < 3; ++k) {
        if (on[k] && !std::isfinite(sb->ErrorValue[k])) {
            char value[32];
            std::snprintf(value, sizeof value, "%g", sb->ErrorValue[k]);
            FiniteGuardStop(sb->Iteration, std::string(kMeasureNames[k]) + " became " + value);
            return StopNotFinite(gb);
        }
    }
    FiniteGuardKeep(sb->Iteration);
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

