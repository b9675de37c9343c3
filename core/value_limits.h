// What a number must be before it may enter the model, whether it comes from a project
// file, a window or a runner script. The bounds keep every element matrix, force and
// energy the solvers form finite: element matrices scale with the edge ratio (plane) or
// the edge length (solid), so lengths stay within 1e-30..1e30, and moduli,
// displacements and load values within 1e30 keep the products K u and u K u finite.
#pragma once

#include <cmath>

inline constexpr double kMinLength = 1e-30;   // specimen lengths and element sizes
inline constexpr double kMaxLength = 1e30;
inline constexpr double kMaxModulus = 1e30;   // Young's moduli: 0..kMaxModulus
inline constexpr double kMaxMagnitude = 1e30; // displacements, load values, exponents
// Grain sizes: the grading laws raise half a size to the power -2.5 (solid) or -1.5
// (plane); below this the power leaves the double range and grains get no size at all.
inline constexpr double kMinGrainSize = 1e-100;
// Gauss-Seidel sweeps of one pair of a cycle table (and the coarse sweeps of one
// correction): more than this cannot be meant as smoothing.
inline constexpr int kMaxSweeps = 100000;

inline bool LengthFits(double v) { return std::isfinite(v) && v >= kMinLength && v <= kMaxLength; }
inline bool ModulusFits(double v) { return std::isfinite(v) && v >= 0 && v <= kMaxModulus; }
inline bool MagnitudeFits(double v) { return std::isfinite(v) && std::fabs(v) <= kMaxMagnitude; }
inline bool ExponentFits(double v) { return std::isfinite(v) && v >= 0 && v <= kMaxMagnitude; }
// Poisson's ratio of an isotropic material whose plane and solid matrices exist.
inline bool PoissonFits(double v) { return std::isfinite(v) && v > -1 && v < 0.5; }
