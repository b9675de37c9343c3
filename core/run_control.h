// Per-iteration run control of the solvers (redraw, convergence measures, pause,
// step, stop), the phase timing, and the guard that keeps model-changing actions
// away while a solve runs inside a window callback.
#pragma once

struct TimeBlock;

// The solvers' per-iteration control call and its pause loop; defined with the
// solvers (solver/my_control.h), declared here as well for the solver loops.
int MyControl();
void MyPause();
void SaveTwoValues(double a, double b);
void ChangeTimeFlag(int code);
void UpdateTimeData(TimeBlock* t);
void PrintTimeData();
void PrintCheckTimeData();

// Phase codes of TimeBlock.PhaseFlag.
enum TimePhase {
    kPhaseReset = 0, kPhaseRestrict = 4, kPhaseProlong = 5, kPhaseError = 6, kPhaseOther = 7,
    kPhasePrep = 8, kPhaseResidual = 9, kPhaseSmooth = 10, kPhaseControl = 11, kPhaseVector = 12,
    kPhaseCheck = 13
};

// True while a solver runs (its window callbacks keep being served by the redraws).
bool SolverIsRunning();
// RAII marker for the duration of a solve.
class SolverRunScope {
public:
    SolverRunScope();
    ~SolverRunScope();
    SolverRunScope(const SolverRunScope&) = delete;
    SolverRunScope& operator=(const SolverRunScope&) = delete;
};
// Control calls since the current solve started (lets a script stop a run at a given call).
long ControlCallCount();
void NoteControlCall();
// A Step pressed while paused: the run pauses again at the next control call.
void ResetStepRequest();
void SetStepRequest();
bool StepRequested();
// What the present (or the last) solve is doing, for the status line. A solve starts
// running; the run control marks it paused, stopped (by the user) or converged; a
// solve whose solver returned on its own (an iteration limit, a breakdown) finished.
enum RunStateValue {
    kRunStateIdle = 0, kRunStateRunning, kRunStatePaused, kRunStateStopped, kRunStateConverged, kRunStateFinished
};
int RunState();
void SetRunState(int state);
// Wall-clock seconds since the present solve started; after its end, its duration.
double RunSeconds();
// For an action that would change grids, structure, materials or loads, or start a
// second solve: when a solve runs, prints one line naming the action and returns true.
bool RefuseWhileSolving(const char* action);
