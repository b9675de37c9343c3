// Internal nodal forces F = K u of a level, prescribed degrees of freedom included
// (there F is the reaction), from the per-material unit-modulus element matrices
// scaled by each element's modulus; nothing is assembled.
#pragma once

struct MaterialBlock;

// Plane level: every node of Fx, Fy is assigned. Returns 1.
int PostRestoringForce2(int nnx, int nny, double* EModul, int* EModulInt, MaterialBlock* Materials, double* Ux,
                        double* Uy, double* Fx, double* Fy);
// Solid level, element by element with the 24x24 brick matrices: Fx, Fy, Fz are cleared
// and accumulated. Returns 1.
int PostRestoringForce3d(int nnx, int nny, int nnz, MaterialBlock* Materials, double* EModul, int* EModulInt,
                         double* Ux, double* Uy, double* Uz, double* Fx, double* Fy, double* Fz);
