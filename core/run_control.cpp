// Run control and phase timing: the solve-in-progress marker and its guard, the
// step request, the control-call count and the phase clock. The per-iteration
// control call itself (MyControl) lives with the solvers, beside the measures it
// evaluates.
#include "core/run_control.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>

#include "core/report.h"
#include "core/solve_block.h"
#include "core/ui_hooks.h"

namespace {
// A count rather than a flag, so the end of a nested scope leaves the outer solve marked as
// running.
int g_running = 0;
long g_controlCalls = 0;
// Set by Step: the run pauses again at the next control call.
bool g_stepPending = false;
int g_runState = kRunStateIdle;
std::chrono::steady_clock::time_point g_runStart, g_runEnd;

float ProcessorSeconds() { return static_cast<float>(static_cast<double>(std::clock()) / CLOCKS_PER_SEC); }

}  // namespace

bool SolverIsRunning() { return g_running > 0; }
SolverRunScope::SolverRunScope() {
    // A nested scope also restarts the call count, the step request and the clock, so RunSeconds
    // then measures from the innermost start.
    ++g_running;
    g_controlCalls = 0;
    ResetStepRequest();
    g_runState = kRunStateRunning;
    g_runStart = std::chrono::steady_clock::now();
}
SolverRunScope::~SolverRunScope() {
    --g_running;
    g_runEnd = std::chrono::steady_clock::now();
    // A stopped or converged state set during the solve survives; only running or paused turns
    // into finished.
    if (g_runState == kRunStateRunning || g_runState == kRunStatePaused) g_runState = kRunStateFinished;
}
long ControlCallCount() { return g_controlCalls; }
void NoteControlCall() { ++g_controlCalls; }
void ResetStepRequest() { g_stepPending = false; }
void SetStepRequest() { g_stepPending = true; }
bool StepRequested() { return g_stepPending; }

int RunState() { return g_runState; }
void SetRunState(int state) { g_runState = state; }
double RunSeconds() {
    // During a solve g_runEnd is unset or left from an earlier scope, so the present time stands
    // in until the last scope has ended.
    const auto end = g_running > 0 ? std::chrono::steady_clock::now() : g_runEnd;
    return g_runState == kRunStateIdle ? 0.0 : std::chrono::duration<double>(end - g_runStart).count();
}

bool RefuseWhileSolving(const char* action) {
    if (!SolverIsRunning()) return false;
    Say(std::string(action) + " refused: a solution is running; stop it first. Nothing was changed.");
    return true;
}

void SaveTwoValues(double a, double b) {
    // Append mode: the pairs of successive calls and runs collect in one file in the working
    // directory.
    FILE* f = std::fopen("test2.dat", "a");
    if (!f) {
        std::printf("Error: cannot open the file ");
        std::fflush(stdout);
        return;
    }
    std::fprintf(f, "%g   %g\n", a, b);
    std::fclose(f);
}

// Charges the time since the last change to the phase that is ending, so it must run before
// PhaseFlag changes. With flag 10, a last change at 2.0 s and now at 2.5 s, PhaseTime[10] and the
// sum in [2] each gain 0.5 and [1] becomes 2.5.
void UpdateTimeData(TimeBlock* t) {
    const float now = ProcessorSeconds();
    if (t->PhaseFlag == kPhaseReset) {
        for (float& v : t->PhaseTime) v = 0.0f;
        t->PhaseTime[0] = now;
        t->PhaseTime[1] = now;
        return;
    }
    const float d = now - t->PhaseTime[1];
    if (t->PhaseFlag >= 0 && t->PhaseFlag < 14) t->PhaseTime[t->PhaseFlag] += d;
    t->PhaseTime[2] += d;
    t->PhaseTime[3] = now - t->PhaseTime[0];
    t->PhaseTime[1] = now;
}

// Passing kPhaseReset only sets the code; the zeroing happens at the next update, so the time
// between the two is charged to no phase.
void ChangeTimeFlag(int code) {
    SolveBlock* sb = GetSolveBlock();
    UpdateTimeData(&sb->Time);
    sb->Time.PhaseFlag = code;
}

void PrintTimeData() {
    // The "Effective" figure adds restriction, prolongation, residual, smoothing and vector time;
    // error, other, preparation and control time are left out of it.
    const float* p = GetSolveBlock()->Time.PhaseTime;
    std::printf(
        "Effective:%5.2f  Total:%5.2f/%5.2f Rest:%5.2f Pro:%5.2f Err:%5.2f Oth:%5.2f Prep: %5.2f Resf: %5.2f "
        "Smo:%5.2f Contr:%5.2f Vec:%5.2f\n",
        static_cast<double>(p[4] + p[5] + p[9] + p[10] + p[12]), static_cast<double>(p[2]),
        static_cast<double>(p[3]), static_cast<double>(p[4]), static_cast<double>(p[5]), static_cast<double>(p[6]),
        static_cast<double>(p[7]), static_cast<double>(p[8]), static_cast<double>(p[9]),
        static_cast<double>(p[10]), static_cast<double>(p[11]), static_cast<double>(p[12]));
    std::fflush(stdout);
}

void PrintCheckTimeData() {
    std::printf("\nSystem Check: %e\n", static_cast<double>(GetSolveBlock()->Time.PhaseTime[13]));
    std::fflush(stdout);
}
