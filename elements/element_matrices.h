// Element stiffness matrices for unit Young's modulus, one per material, kept in the
// material table. The plane element is the bilinear four-node rectangle in plane
// stress (thickness 1), written in closed form; it equals 2x2 Gauss integration.
// Degrees of freedom x0 y0 x1 y1 x2 y2 x3 y3, local nodes counter-clockwise from the
// lower-left corner; 8x8 doubles row by row.
#pragma once

// Rebuilds StiffMat of every material from its Nu and the finest level's element size.
// Returns 1 when the matrices were rebuilt, 0 when nothing was done (no grid, no
// material table, or a solid model, whose brick matrices are not available yet).
int BuildStiffnessMatrices();

// Allocates (InitVector_double, release with FreeVector) an 8x8 matrix into *out and
// fills it for Poisson's ratio nu, Young's modulus E and element edges a (x), b (y).
// Returns 1, or 0 when the memory is not there (then *out is null).
int GetStiffnessMatrix(double nu, double E, double a, double b, double** out);
