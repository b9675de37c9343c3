// Transfers between two levels of a nested solid (brick) grid hierarchy, any number of
// levels apart: ratio a = (fine nnx - 1) / (coarse nnx - 1), a power of two, the same
// in y and z; coarse node (I, J, K) lies on fine node (aI, aJ, aK).
// Interpolation is trilinear: a fine value is sum_c phi_c(x) u_c over the coarse nodes
// of its brick, phi_c the coarse trilinear shape functions. Restriction is its exact
// transpose: a fine nodal force is shared among the coarse nodes by the same weights,
//   w(l, m, n) = (1 - |l|/a)(1 - |m|/a)(1 - |n|/a)  for fine offsets |l|, |m|, |n| < a,
// so the total force is kept. Neither treats prescribed degrees of freedom specially: the
// fine restoring force is 0 there, and the correction is added only to free values.
#pragma once

// Coarse forces (cx, cy, cz), every coarse node overwritten, from fine forces.
int TransForceOnCoarseMesh3d(int fineNnx, int fineNny, int fineNnz, const double* fx, const double* fy,
                             const double* fz, int coarseNnx, int coarseNny, int coarseNnz, double* cx, double* cy,
                             double* cz);

// Fine values (fx, fy, fz), every fine node overwritten, interpolated from coarse values.
int InterpolDispsOnFineMesh3d(int coarseNnx, int coarseNny, int coarseNnz, const double* cx, const double* cy,
                              const double* cz, int fineNnx, int fineNny, int fineNnz, double* fx, double* fy,
                              double* fz);
// The same interpolated values added to the free fine values (flag 0) of (ux, uy, uz),
// to the bits of interpolating into a correction and adding it, without that array.
int InterpolAddDispsOnFineMesh3d(int coarseNnx, int coarseNny, int coarseNnz, const double* cx, const double* cy,
                                 const double* cz, int fineNnx, int fineNny, int fineNnz, double* ux, double* uy,
                                 double* uz, const int* flagX, const int* flagY, const int* flagZ);
