// The last finite displacements of a solve. Every control call checks that the
// finest level's displacements are finite numbers and keeps a copy of them; once a
// displacement, a convergence measure or a step of the solver is NaN or infinite, the
// solve stops with one line and the kept displacements are put back, so no NaN is ever
// held, drawn or saved.
//
// A solver that checks its own steps (conjugate gradients: every scalar of a step is
// checked before the displacements take it, and a step that could leave the double
// range is announced) switches the copies at the control calls off: it copies only
// before such a step, so the same displacements are put back at the same line.
#pragma once

#include <string>

struct MGBlock;

// Room for a copy of `numDof` displacements, taken before the solve changes anything.
// False when memory is short. Released by FiniteGuardEnd.
bool FiniteGuardReserve(long numDof);
// Starts watching `finest`: its present displacements are the first kept state.
void FiniteGuardStart(MGBlock& finest);
// Stops watching and frees the copy.
void FiniteGuardEnd();
// True while a solve is watched.
bool FiniteGuardActive();

// True when all n values are finite numbers.
bool AllFinite(const double* v, long n);

// The control call's check at `iteration`: the displacements are finite, so they are
// kept (returns false), or they are not, so the kept ones are put back and the line is
// said (returns true: the solver must stop). Does nothing without a watched solve.
bool FiniteGuardCheck(int iteration);
// Keeps the present displacements (after the measures of a control call were found finite);
// nothing while the solver checks its own steps.
void FiniteGuardKeep(int iteration);
// The watched solver checks its own steps from now on (see above): control calls neither
// copy nor check the displacements until FiniteGuardBeforeRiskyStep.
void FiniteGuardSolverChecksSteps();
// The next step of such a solver could make a displacement NaN or infinite: the present
// displacements, those of the control call at `lastIteration` (-1: the start), are kept,
// and the next control calls check the displacements again.
void FiniteGuardBeforeRiskyStep(int lastIteration);
// Stops a watched solve: the kept displacements are put back and one line says
// "the solution is no longer a finite number: " + what + where it happened. Returns true.
bool FiniteGuardStop(int iteration, const std::string& what);
// The solver's own check found a step NaN or infinite before the displacements took it.
// For a solver that checks its steps, the displacements are still those of the last
// control call: they stay (the line names that call). Otherwise as FiniteGuardStop.
bool FiniteGuardStopBeforeStep(int iteration, const std::string& what);
// True when the watched solve (or the last one) was stopped by FiniteGuardStop.
bool FiniteGuardTripped();
