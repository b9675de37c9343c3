// Matrix-free operators on one plane grid level. Every node of the output pair is
// written (nothing accumulates) and prescribed degrees of freedom get 0:
//   restoring force R = f - K u,   product K v,   and u += factor * du at free dofs.
// The "2" variants take each element's matrix from its material; the others use one
// matrix for all elements (the conjugate-gradient solver's operator).
#pragma once

struct MaterialBlock;

int GetRestoringForce2(int nnx, int nny, double* EModul, int* EModulInt, MaterialBlock* Materials, double* Ux,
                       double* Uy, double* Rx, double* Ry, int* BCFlagX, int* BCFlagY, double* BCValuesX,
                       double* BCValuesY);
int GetRestoringForce(int nnx, int nny, double* K, double* EModul, double* Ux, double* Uy, double* Rx, double* Ry,
                      int* BCFlagX, int* BCFlagY, double* BCValuesX, double* BCValuesY);
// K v into (Qx, Qy); the force arrays are accepted for symmetry and not read.
int GetRestoringForceIncrement2(int nnx, int nny, double* EModul, int* EModulInt, MaterialBlock* Materials,
                                double* Vx, double* Vy, double* Qx, double* Qy, int* BCFlagX, int* BCFlagY,
                                double* BCValuesX, double* BCValuesY);
int GetRestoringForceIncrement(int nnx, int nny, double* K, double* EModul, double* Vx, double* Vy, double* Qx,
                               double* Qy, int* BCFlagX, int* BCFlagY, double* BCValuesX, double* BCValuesY);
int AddIncrement(int nnx, int nny, double* Ux, double* Uy, double* dUx, double* dUy, int* BCFlagX, int* BCFlagY,
                 double factor);
