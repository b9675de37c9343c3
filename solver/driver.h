// The solver driver: system check, boundary conditions on every level, modulus
// field to the coarser levels, then the chosen solver.
#pragma once

// What SolverMainLoop returns when the solver ran but stopped because its solution was
// no longer a finite number (one line says what happened; the last finite
// displacements are kept): a failed solve.
constexpr int kSolveNotFinite = 2;

// One solve on the present hierarchy, loads and solver record. Returns 1 when the
// solver ran, 0 when the solve was refused (one line says why) or abandoned by the
// system check, kSolveNotFinite when it ran and failed.
int SolverMainLoop();
int SystemCheck2();
// The boundary flags and forces of the present load list on the finest level, as a
// solve applies them, so that the view can draw the supports and loads before any
// solve: the displacements stay as they are (the prescribed values land in the
// scratch vector P, which every solve writes before it reads it). Returns 0 without a
// grid, and while a solve runs (it keeps the conditions it started with).
int ApplyBoundaryFlagsForView();
struct SolveBlock;
struct MGBlock;
struct SolveWinStruct;
// The solver window's switches and tolerances into the solver record (what the run
// control and the preconditioner read).
void CopySolveSwitches(SolveBlock* sb, const SolveWinStruct& sw);
// The chosen solver on the present boundary arrays of every level, until the run control
// stops it: the dispatch of SolverMainLoop without its preparation.
void RunSolverMethod(SolveBlock* sb, SolveWinStruct* sw);
// The range refusal of a solve for the boundary arrays the finest level `f` holds now
// (its flags, prescribed displacements and forces) and its moduli: true when they fit;
// otherwise the solve's one line is said.
bool LoadedLevelScalesFit(const MGBlock& f);
// Gauss-Seidel sweeps on the finest level until the run control stops them.
int GSSolver(SolveBlock* sb, MGBlock* finest, double omega);
