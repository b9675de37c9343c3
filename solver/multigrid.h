// Multigrid schemes on the plane or solid grid hierarchy (level 0 coarsest, L-1 finest): the
// cycle table of (level, sweeps) pairs, built from the "Cycle"/"Smooth" settings and
// exchanged through ./cycle.tmp; direct coarse corrections; the recursive V-cycle.
// Every scheme relaxes with Gauss-Seidel sweeps and corrects a fine level with the
// interpolated solution of its restricted residual. The coarsest level is solved exactly
// (LevelSolveCoarsest).
#pragma once

struct SolveBlock;
struct MGBlock;
struct SolveWinStruct;

// The solver window's "Cycle" choice and "Smooth" input. The cycle builder reads
// them directly; the window writes them on every change, the batch runner from its
// "Cycle" and "Smooth" lines.
enum CycleType { kCycleV = 0, kCycleF = 1, kCycleW = 2, kCycleMy = 3 };
struct CycleSettings {
    int CycleType;  // 0-based position in the "Cycle" choice: 0 V, 1 F, 2 W, 3 MyCycle
    double Smooth;  // sweeps per pair (truncated toward zero)
};
CycleSettings& GetCycleSettings();

// Builds the table of the current settings for NumLevels levels into the SolveBlock
// and writes ./cycle.tmp.
int CreateCycle();
// Writes the SolveBlock table to ./cycle.tmp; nothing if the file cannot be opened.
int WriteCycle();
// Reads ./cycle.tmp into the SolveBlock; nothing if the file cannot be opened. A
// malformed file is refused with one line and the table is rebuilt from the settings.
int ReadCycle();
// The "Create" button: stores the two settings and builds the table (refused with one
// line when there is no grid hierarchy).
int SolveWinCreateCycle(int cycleType, double smooth);

// count 0: endless until MyControl stops it; count 1: exactly one pass of the table, as
// MGCG's preconditioner, whose up legs relax with backward sweeps.
int MGSolverVariable(int count, int L, SolveWinStruct* sw, SolveBlock* sb, MGBlock* finest, MGBlock* levels);
// Whether the last one-pass run of MGSolverVariable was a symmetric operator: a V table
// (the same levels and sweeps down to level 0 and up again) whose coarsest level was
// solved exactly. Conjugate gradients need nothing more than the plain direction update
// then (see MGCGSolver).
bool CyclePassWasSymmetric();
// One pass of corrections from every intermediate level straight to the finest one.
int MGSolver(int count, int L, SolveWinStruct* sw, SolveBlock* sb, MGBlock* finest, MGBlock* levels);
// One recursive V-cycle from level L-1.
int MGVCycle(int count, int L, SolveWinStruct* sw, SolveBlock* sb, MGBlock* finest, MGBlock* levels);
int MGSubVCycle(int p, SolveWinStruct* sw, SolveBlock* sb, MGBlock* levels);
