// MyControl: the per-iteration control call of every solver (its pause loop, MyPause,
// lives with the relaxation watch, which pauses between sweeps the same way). Every call
// serves pending button presses and evaluates the switched-on measures, so a Stop, a
// Pause or convergence takes effect at the iteration it happens; every Frames-th call,
// and every call at which the run pauses or stops, prints and redraws.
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
// The end of a solve stopped by the finite check: the run ends as a Stop does.
int StopNotFinite(GraphicBlock* gb) {
    ResetStepRequest();
    gb->RunFlag = kRunStop;
    SetRunState(kRunStateStopped);
    return 1;
}

// What a RunFlag read after a redraw or a pause means for the solver.
int EvaluateRunFlag(GraphicBlock* gb, SolveBlock* sb) {
    for (;;) {
        switch (gb->RunFlag) {
            case kRunPause:
                ResetStepRequest();
                SetRunState(kRunStatePaused);
                PrintCheckTimeData();
                MyPause();
                if (gb->RunFlag == kRunPause) return 0;  // no event loop: nothing can resume or stop
                SetRunState(kRunStateRunning);
                continue;
            case kRunStep:
                // One more iteration runs; the next call draws it and pauses again.
                gb->RunFlag = kRunGo;
                SetStepRequest();
                SetRunState(kRunStateRunning);
                return 0;
            case kRunStop:
                ResetStepRequest();
                if (RunState() != kRunStateConverged) SetRunState(kRunStateStopped);
                SaveTwoValues(sb->Iteration, 0);
                return 1;
            default:
                SetRunState(kRunStateRunning);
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
    // A Stop or Pause pressed at any moment stands until it is served here: RunFlag is
    // never set back to go (a press served inside a long relaxation would be lost).
    HookServeEvents();
    gb->FrameCount += 1;
    const bool frame = gb->FrameCount >= gb->Frames;

    // 4. Measures at every call: converged when at least one is on and all that are on
    //    are below tolerance.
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
    if (computed > 0 && converged == computed) {
        gb->RunFlag = kRunStop;
        SetRunState(kRunStateConverged);
    }
    ChangeTimeFlag(kPhaseControl);
    // Every call is measured, so every call is a row of the history.
    HistoryRecord(*sb, true);

    // 5. Report and redraw every Frames-th call, and whenever the run pauses, stops or
    //    ends a step, so the last state is printed and shown; presses since the last redraw
    //    land in RunFlag now.
    if (frame || gb->RunFlag != kRunGo || StepRequested()) {
        gb->FrameCount = 0;
        if (gb->RunFlag == kRunPause) SetRunState(kRunStatePaused);
        else if (gb->RunFlag == kRunStop && RunState() != kRunStateConverged) SetRunState(kRunStateStopped);
        PrintErrorData();
        PrintTimeData();
        gb->PostFlag = 1;
        UpdateGraphicWindow();
    }
    if (StepRequested() && gb->RunFlag == kRunGo) gb->RunFlag = kRunPause;

    // 6. Go on, pause, step or stop.
    return EvaluateRunFlag(gb, sb);
}

