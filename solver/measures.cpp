// Convergence measures of the finest level. With F = K u (reactions at prescribed
// dofs) and f the external forces:
//   Euclidean norm      |R|, R = f - F at free dofs, 0 at prescribed ones
//   relative Euclidean  sqrt(sum_free (F-f)^2) / sqrt(sum_free f^2 + sum_presc F^2)
//   relative energy     sum_free |(F-f) u| / (sum_free f u + sum_presc F u)
// A zero denominator is replaced by 1; a NaN value never counts as converged.
// The sums run in fixed blocks (core/parallel.h): the same bits on any thread count.
#include "solver/measures.h"

#include <cmath>
#include <cstdio>

#include "core/parallel.h"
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
    const int nd = f->NumDof;
    const double* q = f->Q;
    const double* force = f->BCValues;
    const int* flag = f->BCFlag;
    const long double sum = par::Sum(nd, [=](long b, long e) {
        long double s = 0.0L;
        for (long d = b; d < e; ++d) {
            if (flag[d] != 0) continue;
            const long double r = static_cast<long double>(q[d]) - force[d];
            s += r * r;
        }
        return s;
    });
    return std::sqrt(static_cast<double>(sum));
}

double GetSystemEuclidean() {
    SolveBlock* sb = nullptr;
    MGBlock* f = Finest(&sb);
    if (!f) return 0.0;
    const int nd = f->NumDof;
    const double* q = f->Q;
    const double* force = f->BCValues;
    const int* flag = f->BCFlag;
    const long double sum = par::Sum(nd, [=](long b, long e) {
        long double s = 0.0L;
        for (long d = b; d < e; ++d) {
            const long double v = flag[d] != 0 ? q[d] : force[d];
            s += v * v;
        }
        return s;
    });
    return std::sqrt(static_cast<double>(sum));
}

double GetErrorEnergy() {
    SolveBlock* sb = nullptr;
    MGBlock* f = Finest(&sb);
    if (!f) return 0.0;
    InternalForces(sb, f);
    const int nd = f->NumDof;
    const double* q = f->Q;
    const double* force = f->BCValues;
    const double* u = f->U;
    const int* flag = f->BCFlag;
    const long double sum = par::Sum(nd, [=](long b, long e) {
        long double s = 0.0L;
        for (long d = b; d < e; ++d) {
            if (flag[d] != 0) continue;
            s += std::fabs((static_cast<long double>(q[d]) - force[d]) * u[d]);
        }
        return s;
    });
    return static_cast<double>(sum);
}

double GetSystemEnergy() {
    SolveBlock* sb = nullptr;
    MGBlock* f = Finest(&sb);
    if (!f) return 0.0;
    const int nd = f->NumDof;
    const double* q = f->Q;
    const double* ext = f->BCValues;
    const double* u = f->U;
    const int* flag = f->BCFlag;
    const long double sum = par::Sum(nd, [=](long b, long e) {
        long double s = 0.0L;
        for (long d = b; d < e; ++d) {
            const long double force = flag[d] != 0 ? q[d] : ext[d];
            s += force * u[d];
        }
        return s;
    });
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
