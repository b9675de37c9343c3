// Convergence measures on the finest level, for the run control:
//   0: Euclidean norm of the restoring force  |f - K u| over all dofs (0 where prescribed)
//   1: relative Euclidean error  |K u - f|_free / sqrt(|f|^2_free + |reaction|^2)
//   2: relative energy error  sum_free |(K u - f) u| / (work of forces and reactions)
// Each Compute... stores its value in ErrorValue and returns 1 when below tolerance.
#pragma once

int ComputeEuclideanNorm();
int ComputeRelEuclideanError();
int ComputeRelEnergyError();
// 1 when ErrorTol[k] > value strictly; a NaN value or a k outside 0..2 gives 0.
int CheckErrorTol(int k, double value);
// Stores value as ErrorValue[k] (k outside 0..2 is ignored).
void ChangeErrorValue(int k, double value);
// "\n%i: Euclid Err.:%g Rel. Euclid Err.:%g Rel. Energy Err.:%g " (no line feed).
void PrintErrorData();

// The four sums behind the relative measures. The error sums compute the internal
// forces K u into the finest level's Q; the system sums read the Q left there, so an
// error sum must run first.
double GetErrorEuclidean();
double GetSystemEuclidean();
double GetErrorEnergy();
double GetSystemEnergy();
