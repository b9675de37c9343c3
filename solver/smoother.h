// Matrix-free Gauss-Seidel sweep on one plane grid level: nodes in lexicographic
// order (x fastest), both components of a node relaxed from the node's old values,
// u_new = u - omega * (K u - f) / diag(K), at free degrees of freedom only.
#pragma once

struct MaterialBlock;

// One sweep in place. Element e contributes EModul[e] times StiffMat of material
// EModulInt[e]. A free degree of freedom whose divisor is 0 (all its elements have
// modulus 0) is left unchanged. Returns 1.
int GetLocalDisplacements_GS_real3(int nnx, int nny, MaterialBlock* Materials, double* EModul, int* EModulInt,
                                   double* Ux, double* Uy, double omega, int* BCFlagX, int* BCFlagY,
                                   double* BCValuesX, double* BCValuesY);

// The same sweep against memory order: last node first, each node from the values its
// neighbours have then. A forward sweep followed by this one is a symmetric relaxation
// (the symmetric Gauss-Seidel step of the same system), which is what a multigrid
// cycle needs to precondition conjugate gradients: the cycle's down legs relax forward,
// its up legs backward. Returns 1.
int GetLocalDisplacements_GS_backward(int nnx, int nny, MaterialBlock* Materials, double* EModul, int* EModulInt,
                                      double* Ux, double* Uy, double omega, int* BCFlagX, int* BCFlagY,
                                      double* BCValuesX, double* BCValuesY);

// The forward sweep of displacements that are all +0 when it starts (a level cleared for
// a coarse correction): the same values as GetLocalDisplacements_GS_real3 to the last
// bit, with the terms of the nodes still at rest left out. Returns 1.
int GetLocalDisplacements_GS_from_rest(int nnx, int nny, MaterialBlock* Materials, double* EModul, int* EModulInt,
                                       double* Ux, double* Uy, double omega, int* BCFlagX, int* BCFlagY,
                                       double* BCValuesX, double* BCValuesY);
