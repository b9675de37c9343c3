// The solver driver: system check, boundary conditions on every level, modulus
// field to the coarser levels, then the chosen solver.
#pragma once

void SolverMainLoop();
int SystemCheck2();
struct SolveBlock;
struct MGBlock;
// Gauss-Seidel sweeps on the finest level until the run control stops them.
int GSSolver(SolveBlock* sb, MGBlock* finest, double omega);
