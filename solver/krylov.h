// Conjugate gradients on the finest level, matrix-free: plain CG and CG
// preconditioned by one multigrid cycle on the preconditioner levels (MGCG).
// Prescribed degrees of freedom stay out of the iteration: residuals and products
// are 0 there, so no search direction ever moves a prescribed value.
#pragma once

struct SolveBlock;
struct MGBlock;
struct SolveWinStruct;

// Iteration limit of both solvers.
constexpr int kKrylovMaxIterations = 100000;

// Return the last MyControl result (1 when the run ends by a clean stop).
int CGSolver2and3d(SolveBlock* sb, MGBlock* finest);
int MGCGSolver(int L, SolveWinStruct* sw, SolveBlock* sb, MGBlock* finest, MGBlock* levels);
