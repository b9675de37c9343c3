// Matrix-free Gauss-Seidel sweep on one solid grid level: nodes plane by plane, row by
// row, x fastest; at each node x, then y, then z, each direction seeing the values
// already updated (its own node's included):
//   u_c <- u_c + omega (f_c - F_c) / D_c,   D_c = (sum_e E_e) * Kref[c][c],
// F_c the internal force gathered from the node's (up to) eight bricks.
#pragma once

struct MaterialBlock;

// One sweep in place over free degrees of freedom. Each brick contributes EModul[e]
// times StiffMat (24x24) of material EModulInt[e]. Kref is the matrix of the brick in
// which the node is local node 0 for an interior node, of the last existing brick in
// the order lambda = 0..7 for a node on the box surface. A free degree of freedom whose
// divisor is 0 (all its bricks have modulus 0) keeps its value. Returns 1.
int GetLocalDisplacements_GS_3d(int nnx, int nny, int nnz, MaterialBlock* Materials, double* EModul, int* EModulInt,
                                double* Ux, double* Uy, double* Uz, double omega, int* BCFlagX, int* BCFlagY,
                                int* BCFlagZ, double* BCValuesX, double* BCValuesY, double* BCValuesZ);

// The same sweep against memory order: last node first (planes from the top, rows from
// the back, x from the right), at each node z, then y, then x, each direction seeing the
// values already updated, with the same divisors. A forward sweep followed by this one is
// the symmetric Gauss-Seidel step of the same system, the relaxation a multigrid cycle
// needs to precondition conjugate gradients (forward on its down legs, backward on its
// up legs). Returns 1.
int GetLocalDisplacements_GS_3d_backward(int nnx, int nny, int nnz, MaterialBlock* Materials, double* EModul,
                                         int* EModulInt, double* Ux, double* Uy, double* Uz, double omega,
                                         int* BCFlagX, int* BCFlagY, int* BCFlagZ, double* BCValuesX,
                                         double* BCValuesY, double* BCValuesZ);

// *acc += E * sum_d K[3*lambda + c][d] u_e[d], where u_e are the brick's 24 displacements
// and Ux, Uy, Uz point at its local node 0 (nnx, nny give the other seven).
void GetResForceOfOneElement3d(double E, const double* K, const double* Ux, const double* Uy, const double* Uz,
                               int nnx, int nny, int lambda, double* acc, int c);

// The forward sweep of displacements that are all +0 when it starts (a level cleared for
// a coarse correction): the same values as GetLocalDisplacements_GS_3d to the last bit,
// with the terms of the nodes still at rest left out. Returns 1.
int GetLocalDisplacements_GS_3d_from_rest(int nnx, int nny, int nnz, MaterialBlock* Materials, double* EModul,
                                          int* EModulInt, double* Ux, double* Uy, double* Uz, double omega,
                                          int* BCFlagX, int* BCFlagY, int* BCFlagZ, double* BCValuesX,
                                          double* BCValuesY, double* BCValuesZ);

// The forward sweep over the first node plane only (k = 0, the first nnx * nny nodes):
// each of its nodes takes the value GetLocalDisplacements_GS_3d gives it, to the last
// bit, and every other node keeps its own. The system check's probe of a solid level,
// which times the brick sweep without sweeping the whole box. Returns 1.
int GetLocalDisplacements_GS_3d_first_plane(int nnx, int nny, int nnz, MaterialBlock* Materials, double* EModul,
                                            int* EModulInt, double* Ux, double* Uy, double* Uz, double omega,
                                            int* BCFlagX, int* BCFlagY, int* BCFlagZ, double* BCValuesX,
                                            double* BCValuesY, double* BCValuesZ);
