// Convergence measures of the finest level. With F = K u (reactions at prescribed
// dofs) and f the external forces:
//   Euclidean norm      |R|, R = f - F at free dofs, 0 at prescribed ones
//   relative Euclidean  sqrt(sum_free (F-f)^2) / sqrt(sum_free f^2 + sum_presc F^2)
//   relative energy     sum_free |(F-f) u| / (sum_free f u + sum_presc F u)
// A zero denominator is replaced by 1; a NaN value never counts as converged.
// The sums run in fixed blocks (core/parallel.h): the same bits on any thread count.
#include "solver/measures.h"

#include <array>
#include <cmath>
#include <cstdio>

#include "core/parallel.h"
#include "core/solve_block.h"
#include "solver/level_ops.h"

namespace {

// The finest level when a grid and a material table exist, else null.
MGBlock* Finest(SolveBlock** sbOut) {
    SolveBlock* sb = GetSolveBlock();
    if (!sb || sb->NumLevels < 1 || !sb->Levels || sb->NumMaterials < 1 || !sb->Materials) return nullptr;
    *sbOut = sb;
    return &sb->Levels[sb->NumLevels - 1];
}

// F = K u into Q (all dofs, reactions included).
void InternalForces(SolveBlock* sb, MGBlock* f) { LevelInternalForce(*f, sb->Materials, f->U, f->Q); }

// One pass over Q = K u for both sums of a relative measure, each block summed in four
// lanes so the loop vectorises (the blocks and their order depend on NumDof alone, so the
// bits do not depend on the thread count):
//   Euclidean: error sum_free (F-f)^2,   system sum_free f^2 + sum_presc F^2
//   energy:    error sum_free |(F-f) u|, system sum_free f u + sum_presc F u
// Both sums are computed; a caller that wants one reads it and drops the other.
template <bool kEnergy>
std::array<long double, 2> MeasureSums(const MGBlock& f) {
    const double* __restrict q = f.Q;
    const double* __restrict ext = f.BCValues;
    const double* __restrict u = f.U;
    const int* __restrict flag = f.BCFlag;
    return par::Sums(f.NumDof, [=](long b, long e) {
        double err[4] = {}, sys[4] = {};
        long d = b;
        const auto add = [&](const int l, const long i) {
            const bool free = flag[i] == 0;
            const double r = free ? q[i] - ext[i] : 0.0;
            const double load = free ? ext[i] : q[i];
            if constexpr (kEnergy) {
                err[l] += std::fabs(r * u[i]);
                sys[l] += load * u[i];
            } else {
                err[l] += r * r;
                sys[l] += load * load;
            }
        };
        for (; d + 3 < e; d += 4)
            for (int l = 0; l < 4; ++l) add(l, d + l);
        for (; d < e; ++d) add(0, d);
        return std::array<long double, 2>{(err[0] + err[1]) + (err[2] + err[3]),
                                          (sys[0] + sys[1]) + (sys[2] + sys[3])};
    });
}

}  // namespace

int CheckErrorTol(int k, double value) {
    SolveBlock* sb = GetSolveBlock();
    if (!sb || k < 0 || k > 2) return 0;
    return sb->ErrorTol[k] > value ? 1 : 0;
}

void ChangeErrorValue(int k, double value) {
    SolveBlock* sb = GetSolveBlock();
    if (!sb || k < 0 || k > 2) return;
    sb->ErrorValue[k] = value;
}

void PrintErrorData() {
    SolveBlock* sb = GetSolveBlock();
    if (!sb) return;
    std::printf("\n%i: Euclid Err.:%g Rel. Euclid Err.:%g Rel. Energy Err.:%g ", sb->Iteration, sb->ErrorValue[0],
                sb->ErrorValue[1], sb->ErrorValue[2]);
    std::fflush(stdout);
}

int ComputeEuclideanNorm() {
    SolveBlock* sb = nullptr;
    MGBlock* f = Finest(&sb);
    if (!f) return 0;
    // R = f - K u into Q, 0 at prescribed dofs.
    const int nd = f->NumDof;
    LevelResidual(*f, sb->Materials, f->Q);
    const double* q = f->Q;
    const long double sum = par::Sum(nd, [=](long b, long e) {
        long double s = 0.0L;
        for (long d = b; d < e; ++d) s += static_cast<long double>(q[d]) * q[d];
        return s;
    });
    const double value = std::sqrt(static_cast<double>(sum));
    ChangeErrorValue(0, value);
    return CheckErrorTol(0, value);
}

double GetErrorEuclidean() {
    SolveBlock* sb = nullptr;
    MGBlock* f = Finest(&sb);
    if (!f) return 0.0;
    InternalForces(sb, f);
    return std::sqrt(static_cast<double>(MeasureSums<false>(*f)[0]));
}

double GetSystemEuclidean() {
    SolveBlock* sb = nullptr;
    MGBlock* f = Finest(&sb);
    if (!f) return 0.0;
    return std::sqrt(static_cast<double>(MeasureSums<false>(*f)[1]));
}

double GetErrorEnergy() {
    SolveBlock* sb = nullptr;
    MGBlock* f = Finest(&sb);
    if (!f) return 0.0;
    InternalForces(sb, f);
    return static_cast<double>(MeasureSums<true>(*f)[0]);
}

double GetSystemEnergy() {
    SolveBlock* sb = nullptr;
    MGBlock* f = Finest(&sb);
    if (!f) return 0.0;
    return static_cast<double>(MeasureSums<true>(*f)[1]);
}

int ComputeRelEuclideanError() {
    SolveBlock* sb = nullptr;
    MGBlock* f = Finest(&sb);
    if (!f) return 0;
    InternalForces(sb, f);
    const std::array<long double, 2> sums = MeasureSums<false>(*f);
    const double e = std::sqrt(static_cast<double>(sums[0]));
    double s = std::sqrt(static_cast<double>(sums[1]));
    if (s == 0.0) s = 1.0;
    const double value = e / s;
    ChangeErrorValue(1, value);
    return CheckErrorTol(1, value);
}

int ComputeRelEnergyError() {
    SolveBlock* sb = nullptr;
    MGBlock* f = Finest(&sb);
    if (!f) return 0;
    InternalForces(sb, f);
    const std::array<long double, 2> sums = MeasureSums<true>(*f);
    const double e = static_cast<double>(sums[0]);
    double s = static_cast<double>(sums[1]);
    if (s == 0.0) s = 1.0;
    const double value = e / s;
    ChangeErrorValue(2, value);
    return CheckErrorTol(2, value);
}
