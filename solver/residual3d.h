// Matrix-free operators on one solid grid level, brick by brick: each brick's 24
// displacements times E_e StiffMat of its own material, added to its eight nodes.
// Every node of the outputs is written and prescribed degrees of freedom get 0:
//   restoring force R = f - K u,   product K v.
// The node planes are shared among threads, and the result is bitwise the same for any
// thread count.
#pragma once

struct MaterialBlock;

int GetRestoringForce3d(int nnx, int nny, int nnz, MaterialBlock* Materials, double* EModul, int* EModulInt,
                        double* Ux, double* Uy, double* Uz, double* Rx, double* Ry, double* Rz, int* BCFlagX,
                        int* BCFlagY, int* BCFlagZ, double* BCValuesX, double* BCValuesY, double* BCValuesZ);
// K v into (Qx, Qy, Qz); the force arrays are accepted for symmetry and not read.
int GetRestoringForceIncrement3d(int nnx, int nny, int nnz, MaterialBlock* Materials, double* EModul,
                                 int* EModulInt, double* Vx, double* Vy, double* Vz, double* Qx, double* Qy,
                                 double* Qz, int* BCFlagX, int* BCFlagY, int* BCFlagZ, double* BCValuesX,
                                 double* BCValuesY, double* BCValuesZ);
// F = K u at every degree of freedom, the reactions at prescribed ones included: the
// product above without its rows set to 0 (the convergence measures need both).
int GetInternalForce3d(int nnx, int nny, int nnz, MaterialBlock* Materials, double* EModul, int* EModulInt,
                       const double* Ux, const double* Uy, const double* Uz, double* Fx, double* Fy, double* Fz);

// Threads of the three operators above: 0 (the default) uses the threads of the common
// layer (every core, or OMP_NUM_THREADS) for levels large enough to gain from it and one
// thread below; n > 0 uses n threads (at most one per node plane) whatever the size.
void SetSolidOperatorThreads(int count);
