// Transfers between two levels of a nested 2D grid hierarchy, any number of levels
// apart (ratio a = (fine nnx - 1) / (coarse nnx - 1), a power of two, the same in y).
// Restriction sums fine nodal forces onto the coarse nodes with the transposed
// bilinear weights w(k, l) = (1 - |k|/a)(1 - |l|/a), so the total force is kept;
// interpolation is bilinear, first along the coarse columns, then along the rows.
#pragma once

// Coarse forces (cx, cy), every coarse node overwritten, from fine forces (fx, fy).
int TransForceOnCoarseMesh(int fineNnx, int fineNny, const double* fx, const double* fy, int coarseNnx,
                           int coarseNny, double* cx, double* cy);

// Fine values (fx, fy), every fine node overwritten, interpolated from coarse values
// (cx, cy). weights: scratch of at least a+1 doubles (a level's LineBuf).
int InterpolDispsOnFineMesh(int coarseNnx, int coarseNny, const double* cx, const double* cy, int fineNnx,
                            int fineNny, double* fx, double* fy, double* weights);
// The same interpolated values added to the free fine values (flag 0) of (ux, uy), as
// AddIncrement with factor 1 adds an interpolated correction, to the same bits, without
// an array for the correction.
int InterpolAddDispsOnFineMesh(int coarseNnx, int coarseNny, const double* cx, const double* cy, int fineNnx,
                               int fineNny, double* ux, double* uy, const int* flagX, const int* flagY,
                               double* weights);
