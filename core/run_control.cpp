// Run control and phase timing. A solver calls MyControl once per iteration; every
// Frames-th call evaluates the measures, prints, redraws (processing pending button
// presses) and turns RunFlag into go on / pause / step / stop.
#include "core/run_control.h"

#include <cstdio>

namespace {
int g_running = 0;
}

bool SolverIsRunning() { return g_running > 0; }
SolverRunScope::SolverRunScope() { ++g_running; }
SolverRunScope::~SolverRunScope() { --g_running; }

bool RefuseWhileSolving(const char* action) {
    if (!SolverIsRunning()) return false;
    std::printf("%s refused: a solution is running; stop it first. Nothing was changed.\n", action);
    std::fflush(stdout);
    return true;
}
