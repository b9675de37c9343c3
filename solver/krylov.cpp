// Conjugate gradients on the finest plane level (Saad, Iterative Methods for Sparse
// Linear Systems, Alg. 6.18 and 9.1), matrix-free with each element's own material
// matrix. MGCG applies one multigrid cycle on the preconditioner levels to every new
// residual; the cycle is not symmetric, so its direction update is the flexible one
// (Notay, SIAM J. Sci. Comput. 22, 2000). The residual is updated recursively, never
// recomputed from u during the iteration.
#include "solver/krylov.h"

#include <cstdio>

#include "core/report.h"
#include "core/run_control.h"
#include "core/solve_block.h"
#include "core/win_records.h"
#include "grid/grid.h"
#include "solver/multigrid.h"
#include "solver/residual.h"

namespace {
// x.y with four partial sums (the loop vectorises; the order is fixed for every n).
double Dot(int n, const double* __restrict x, const double* __restrict y) {
    double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
    int i = 0;
    for (; i + 3 < n; i += 4) {
        s0 += x[i] * y[i];
        s1 += x[i + 1] * y[i + 1];
        s2 += x[i + 2] * y[i + 2];
        s3 += x[i + 3] * y[i + 3];
    }
    for (; i < n; ++i) s0 += x[i] * y[i];
    return (s0 + s1) + (s2 + s3);
}

// u += alpha p, r -= alpha q.
void Update(int n, double alpha, double* __restrict u, double* __restrict r, const double* __restrict p,
            const double* __restrict q) {
    for (int i = 0; i < n; ++i) {
        u[i] += alpha * p[i];
        r[i] -= alpha * q[i];
    }
}

// p = beta p + z.
void NewDirection(int n, double beta, double* __restrict p, const double* __restrict z) {
    for (int i = 0; i < n; ++i) p[i] = beta * p[i] + z[i];
}

void Copy(int n, double* __restrict dst, const double* __restrict src) {
    for (int i = 0; i < n; ++i) dst[i] = src[i];
}

// R = f - K u on the finest level.
void StartResidual(SolveBlock* sb, MGBlock* f) {
    GetRestoringForce2(f->nnx, f->nny, f->EModul, f->EModulInt, sb->Materials, f->Ux, f->Uy, f->Rx, f->Ry,
                       f->BCFlagX, f->BCFlagY, f->BCValuesX, f->BCValuesY);
}

// Q = K P on the finest level (0 at prescribed degrees of freedom).
void Product(SolveBlock* sb, MGBlock* f) {
    GetRestoringForceIncrement2(f->nnx, f->nny, f->EModul, f->EModulInt, sb->Materials, f->Px, f->Py, f->Qx, f->Qy,
                                f->BCFlagX, f->BCFlagY, f->BCValuesX, f->BCValuesY);
}

// z = M^-1 r: one cycle on the preconditioner levels from z = 0 with r as the force
// vector of the top preconditioner level (borrowed, not copied). Result in Z.
void Precondition(int L, SolveWinStruct* sw, SolveBlock* sb, MGBlock* f) {
    MGBlock* pre = &sb->PreLevels[L - 1];
    double* ownX = pre->BCValuesX;
    double* ownY = pre->BCValuesY;
    pre->BCValuesX = f->Rx;
    pre->BCValuesY = f->Ry;
    const int n = pre->nnx * pre->nny;
    for (int i = 0; i < n; ++i) pre->Ux[i] = 0.0;
    for (int i = 0; i < n; ++i) pre->Uy[i] = 0.0;
    switch (sb->PreCondType) {
        case kPreCondMGCycle:
            MGSolverVariable(1, L, sw, sb, pre, sb->PreLevels);
            break;
        case kPreCondMGCS:
            MGSolver(1, L, sw, sb, pre, sb->PreLevels);
            break;
        case kPreCondMGV:
            MGVCycle(1, L, sw, sb, pre, sb->PreLevels);
            break;
        default:
            break;
    }
    pre->BCValuesX = ownX;
    pre->BCValuesY = ownY;
    ChangeTimeFlag(kPhaseVector);
    Copy(n, f->Zx, pre->Ux);
    Copy(n, f->Zy, pre->Uy);
}
}  // namespace

int CGSolver2and3d(SolveBlock* sb, MGBlock* f) {
    if (GetModelDim() == 3) {
        Say("Conjugate Gradient refused: the solid-model operators are not available. Nothing was changed.");
        return 1;
    }
    const int n = 2 * f->NumNodes;  // the x block, then the y block

    // 1.-2. r = f - K u, p = r.
    ChangeTimeFlag(kPhaseResidual);
    StartResidual(sb, f);
    ChangeTimeFlag(kPhaseVector);
    Copy(n, f->P, f->R);

    int last = 0;
    for (int i = 0; i < kKrylovMaxIterations; ++i) {
        // 3.1 rho = r.r
        ChangeTimeFlag(kPhaseVector);
        const double rho = Dot(n, f->R, f->R);
        std::printf("tmp1: %f\n", rho);
        if (rho == 0.0) {
            Say("Conjugate Gradient stopped: the residual is exactly 0; the displacements are kept.");
            return 1;
        }
        // 3.2-3.4 q = K p, sigma = p.q, alpha = rho / sigma
        ChangeTimeFlag(kPhaseResidual);
        Product(sb, f);
        ChangeTimeFlag(kPhaseVector);
        const double sigma = Dot(n, f->P, f->Q);
        std::printf("tmp2: %f\n", sigma);
        if (sigma == 0.0) {
            Say("Conjugate Gradient stopped: p.q = 0, no further step is possible; the displacements are kept.");
            return 1;
        }
        const double alpha = rho / sigma;
        std::printf("alpha: %f\n", alpha);
        std::fflush(stdout);
        // 3.5-3.6 u += alpha p, r -= alpha q, p = (r'.r' / rho) p + r
        Update(n, alpha, f->U, f->R, f->P, f->Q);
        const double beta = Dot(n, f->R, f->R) / rho;
        NewDirection(n, beta, f->P, f->R);
        // 3.7
        sb->Iteration = i;
        last = MyControl();
        if (last == 1) return 1;
    }
    return last;
}

int MGCGSolver(int L, SolveWinStruct* sw, SolveBlock* sb, MGBlock* f, MGBlock* levels) {
    (void)levels;
    if (GetModelDim() == 3) {
        Say("MGCG refused: the multigrid preconditioner works on plane models only. Nothing was changed.");
        return 1;
    }
    if (sb->PreCondType < kPreCondMGCycle || sb->PreCondType > kPreCondMGV) {
        std::printf("MGCG refused: preconditioner %i is none of MG - Cycle, MG - CS, MG - V. Nothing was changed.\n",
                    sb->PreCondType);
        std::fflush(stdout);
        return 1;
    }
    // 1. The cycle table, and preconditioner levels that fit the present hierarchy.
    ReadCycle();
    ChangeTimeFlag(kPhasePrep);
    if (sb->PreCondFlag == 0 || !sb->PreLevels) InitPreMeshes();
    const int n = 2 * f->NumNodes;

    // 2. r = f - K u.
    ChangeTimeFlag(kPhaseResidual);
    StartResidual(sb, f);
    ChangeTimeFlag(kPhaseVector);
    if (Dot(n, f->R, f->R) == 0.0) {
        Say("MGCG stopped: the residual is exactly 0; the displacements are kept.");
        return 1;
    }
    // 3. z = M^-1 r, p = z.
    Precondition(L, sw, sb, f);
    Copy(n, f->P, f->Z);

    int last = 0;
    for (int i = 0; i < kKrylovMaxIterations; ++i) {
        // 4.1-4.3 rho = r.z, q = K p, alpha = rho / (p.q)
        ChangeTimeFlag(kPhaseVector);
        const double rho = Dot(n, f->R, f->Z);
        ChangeTimeFlag(kPhaseResidual);
        Product(sb, f);
        ChangeTimeFlag(kPhaseVector);
        const double sigma = Dot(n, f->P, f->Q);
        if (sigma == 0.0 || rho == 0.0) {
            Say(sigma == 0.0 ? "MGCG stopped: p.q = 0, no further step is possible; the displacements are kept."
                             : "MGCG stopped: r.z = 0, no further step is possible; the displacements are kept.");
            return 1;
        }
        const double alpha = rho / sigma;
        // 4.4 u += alpha p, r -= alpha q
        Update(n, alpha, f->U, f->R, f->P, f->Q);
        // 4.5-4.6 z = M^-1 r, p = beta p + z. The cycle is not symmetric, so beta takes
        // the flexible form z.(r - r_old) / rho = -alpha (z.q) / rho: with the plain form
        // (r.z / rho) the lost conjugacy stalls the iteration (with MyCycle, near a
        // relative error of 1e-8); for a symmetric preconditioner both forms agree.
        Precondition(L, sw, sb, f);
        const double beta = -alpha * Dot(n, f->Z, f->Q) / rho;
        NewDirection(n, beta, f->P, f->Z);
        // 4.7
        sb->Iteration = i;
        last = MyControl();
        if (last == 1) return 1;
    }
    return last;
}
