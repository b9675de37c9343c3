// The per-iteration control call of every solver and its pause loop.
#pragma once

// Counts the call, serves pending window events, evaluates the switched-on convergence
// measures and reads RunFlag; every Frames-th call, and every call at which the run
// pauses or stops, also prints the error and time lines and redraws.
// Returns 1 when the solver must stop, 0 to go on.
int MyControl();
// Serves window events while RunFlag says pause (returns at once without an event loop);
// defined in solver/relax_watch.cpp, whose long relaxations pause with it too.
void MyPause();
