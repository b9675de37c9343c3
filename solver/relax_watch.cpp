// Stop and Pause checks between the sweeps of a long relaxation (see relax_watch.h).
#include "solver/relax_watch.h"

#include "core/run_control.h"
#include "core/ui_hooks.h"
#include "graphics/graphic_block.h"

namespace {
constexpr std::chrono::milliseconds kQuiet{1000};     // a relaxation shorter than this never polls
constexpr std::chrono::milliseconds kInterval{500};   // then one event pass per interval
}  // namespace

RelaxWatch::RelaxWatch() : start_(std::chrono::steady_clock::now()), next_(start_ + kQuiet) {}

bool RelaxWatch::StopRequested() {
    if (!SolverIsRunning()) return false;
    GraphicBlock* gb = GetGraphicBlock();
    if (!gb) return false;
    if (gb->RunFlag == kRunStop) return true;
    const auto now = std::chrono::steady_clock::now();
    if (now < next_) return false;
    next_ = now + kInterval;
    HookRedraw();  // button presses since the last pass land in RunFlag
    if (gb->RunFlag == kRunPause) {
        // Paused here, between two sweeps, until Cont., Step or Stop; the view shows it.
        SetRunState(kRunStatePaused);
        HookRedraw();
        MyPause();
        if (gb->RunFlag != kRunPause) SetRunState(kRunStateRunning);
        next_ = std::chrono::steady_clock::now() + kInterval;
    }
    return gb->RunFlag == kRunStop;
}

// The pause loop of the control call and of a long relaxation: serves events until the
// run leaves "paused" (Cont., Step or Stop) or the window side has no events to wait for.
void MyPause() {
    GraphicBlock* gb = GetGraphicBlock();
    while (gb->RunFlag == kRunPause) {
        if (!HookWaitForEvent()) break;
    }
}
