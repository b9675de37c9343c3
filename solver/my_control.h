// The per-iteration control call of every solver and its pause loop.
#pragma once

// Counts the call; every Frames-th call evaluates the switched-on convergence
// measures, prints the error and time lines, redraws, and reads RunFlag.
// Returns 1 when the solver must stop, 0 to go on.
int MyControl();
// Serves window events while RunFlag says pause (returns at once without an event loop).
void MyPause();
