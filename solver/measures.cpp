// Convergence measures of the finest level. With F = K u (reactions at prescribed
// dofs) and f the external forces:
//   Euclidean norm      |R|, R = f - F at free dofs, 0 at prescribed ones
//   relative Euclidean  sqrt(sum_free (F-f)^2) / sqrt(sum_free f^2 + sum_presc F^2)
//   relative energy     sum_free |(F-f) u| / (sum_free f u + sum_presc F u)
// A zero denominator is replaced by 1; a NaN value never counts as converged.
#include "solver/measures.h"

#include <cmath>
#include <cstdio>

#include "core/solve_block.h"
#include "post/internal_forces.h"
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
void InternalForces(SolveBlock* sb, MGBlock* f) {
    if (LevelDim(*f) == 3)
        PostRestoringForce3d(f->nnx, f->nny, f->nnz, sb->Materials, f->EModul, f->EModulInt, f->Ux, f->Uy, f->Uz,
                             f->Qx, f->Qy, f->Qz);
    else
        PostRestoringForce2(f->nnx, f->nny, f->EModul, f->EModulInt, sb->Materials, f->Ux, f->Uy, f->Qx, f->Qy);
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
    long double sum = 0.0L;
    for (int d = 0; d < nd; ++d) sum += static_cast<long double>(f->Q[d]) * f->Q[d];
    const double value = std::sqrt(static_cast<double>(sum));
    ChangeErrorValue(0, value);
    return CheckErrorTol(0, value);
}

double GetErrorEuclidean() {
    SolveBlock* sb = nullptr;
    MGBlock* f = Finest(&sb);
    if (!f) return 0.0;
    InternalForces(sb, f);
    const int nd = f->NumDof;
    long double sum = 0.0L;
    for (int d = 0; d < nd; ++d) {
        if (f->BCFlag[d] != 0) continue;
        const long double r = static_cast<long double>(f->Q[d]) - f->BCValues[d];
        sum += r * r;
    }
    return std::sqrt(static_cast<double>(sum));
}

double GetSystemEuclidean() {
    SolveBlock* sb = nullptr;
    MGBlock* f = Finest(&sb);
    if (!f) return 0.0;
    const int nd = f->NumDof;
    long double sum = 0.0L;
    for (int d = 0; d < nd; ++d) {
        const long double v = f->BCFlag[d] != 0 ? f->Q[d] : f->BCValues[d];
        sum += v * v;
    }
    return std::sqrt(static_cast<double>(sum));
}

double GetErrorEnergy() {
    SolveBlock* sb = nullptr;
    MGBlock* f = Finest(&sb);
    if (!f) return 0.0;
    InternalForces(sb, f);
    const int nd = f->NumDof;
    long double sum = 0.0L;
    for (int d = 0; d < nd; ++d) {
        if (f->BCFlag[d] != 0) continue;
        sum += std::fabs((static_cast<long double>(f->Q[d]) - f->BCValues[d]) * f->U[d]);
    }
    return static_cast<double>(sum);
}

double GetSystemEnergy() {
    SolveBlock* sb = nullptr;
    MGBlock* f = Finest(&sb);
    if (!f) return 0.0;
    const int nd = f->NumDof;
    long double sum = 0.0L;
    for (int d = 0; d < nd; ++d) {
        const long double force = f->BCFlag[d] != 0 ? f->Q[d] : f->BCValues[d];
        sum += force * f->U[d];
    }
    return static_cast<double>(sum);
}

int ComputeRelEuclideanError() {
    SolveBlock* sb = nullptr;
    if (!Finest(&sb)) return 0;
    const double e = GetErrorEuclidean();  // leaves K u in Q for the system part
    double s = GetSystemEuclidean();
    if (s == 0.0) s = 1.0;
    const double value = e / s;
    ChangeErrorValue(1, value);
    return CheckErrorTol(1, value);
}

int ComputeRelEnergyError() {
    SolveBlock* sb = nullptr;
    if (!Finest(&sb)) return 0;
    const double e = GetErrorEnergy();  // leaves K u in Q for the system part
    double s = GetSystemEnergy();
    if (s == 0.0) s = 1.0;
    const double value = e / s;
    ChangeErrorValue(2, value);
    return CheckErrorTol(2, value);
}
