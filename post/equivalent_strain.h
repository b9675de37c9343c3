// Equivalent strain of the matrix (material 0): sqrt(sxx^2 + syy^2 + sxy^2/2) / E from
// plane-stress stresses with a fixed Poisson's ratio of 0.2, at the element corners
// (tensile parts only), at the element centre, and as a non-local average of the
// centre values with the weight (1 - r^2/R^2)^2 over the matrix within radius R.
// Aggregate (material number above 0) gets 0.
#pragma once

// Corner version: the corner strains of the plane corner fields, every stress term cut
// off at 0 (compression and negative shear do not count). A matrix element of modulus
// 0 gets 0. Returns 1.
int PostEqStrain(int nnx, int nny, double la, double lb, const double* Ux, const double* Uy, const double* EModul,
                 const int* EModulInt, double* P0, double* P1, double* P2, double* P3);

// Centre version: strains averaged over the element, no cut-off; out has one entry per
// element (index i + j*(nnx-1)). A matrix element of modulus 0 gets 0. Returns 1.
int PostEqStrainCenter(int nnx, int nny, double la, double lb, const double* Ux, const double* Uy,
                       const double* EModul, const int* EModulInt, double* out);

// Non-local average of in over the matrix elements whose centres lie within R; the
// element itself always counts with weight 1, so R <= 0 copies the matrix values.
// Aggregate elements get 0 and never contribute. Returns 1.
int PostEqStrainNonLocal(int nnx, int nny, double la, double lb, const int* EModulInt, double R, const double* in,
                         double* out);
