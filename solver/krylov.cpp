// Conjugate gradients on the finest level (Saad, Iterative Methods for Sparse
// Linear Systems, Alg. 6.18 and 9.1), matrix-free with each element's own material
// matrix. MGCG applies one multigrid cycle on the preconditioner levels to every new
// residual; the cycle is not symmetric, so its direction update is the flexible one
// (Notay, SIAM J. Sci. Comput. 22, 2000). The residual is updated recursively, never
// recomputed from u during the iteration.
#include "solver/krylov.h"

#include <cmath>
#include <cstdio>

#include "core/report.h"
#include "core/run_control.h"
#include "core/solve_block.h"
#include "core/win_records.h"
#include "grid/grid.h"
#include "solver/finite_guard.h"
#include "solver/level_ops.h"
#include "solver/multigrid.h"

namespace {
// The scalars of a step are checked before the displacements take it: a NaN or an
// infinity there ends the solve with the last finite displacements (see finite_guard.h).
bool NotFinite(const char* name, double value, int iteration) {
    if (std::isfinite(value)) return false;
    char text[96];
    std::snprintf(text, sizeof text, "%s became %g", name, value);
    return FiniteGuardStop(iteration, text);
}

// z = M^-1 r: one cycle on the preconditioner levels from z = 0 with r as the force
// vector of the top preconditioner level (borrowed, not copied). Result in Z.
void Precondition(int L, SolveWinStruct* sw, SolveBlock* sb, MGBlock* f) {
    MGBlock* pre = &sb->PreLevels[L - 1];
    double* const own[4] = {pre->BCValues, pre->BCValuesX, pre->BCValuesY, pre->BCValuesZ};
    pre->BCValues = f->R;
    pre->BCValuesX = f->Rx;
    pre->BCValuesY = f->Ry;
    pre->BCValuesZ = f->Rz;
    LevelClearDisplacements(*pre);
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
    pre->BCValues = own[0];
    pre->BCValuesX = own[1];
    pre->BCValuesY = own[2];
    pre->BCValuesZ = own[3];
    ChangeTimeFlag(kPhaseVector);
    LevelCopy(*f, f->Z, pre->U);
}
}  // namespace

int CGSolver2and3d(SolveBlock* sb, MGBlock* f) {
    // 1. r = f - K u.
    ChangeTimeFlag(kPhaseResidual);
    LevelResidual(*f, sb->Materials, f->R);
    // 2. p = r.
    ChangeTimeFlag(kPhaseVector);
    LevelCopy(*f, f->P, f->R);

    // 3. Iterate.
    int last = 0;
    for (int i = 0; i < kKrylovMaxIterations; ++i) {
        ChangeTimeFlag(kPhaseVector);
        const double rho = LevelDot(*f, f->R, f->R);
        std::printf("tmp1: %f\n", rho);
        if (NotFinite("the squared residual r.r", rho, i)) return 1;
        if (rho == 0.0) {
            Say("Conjugate Gradient stopped: the residual is exactly 0; the displacements are kept.");
            return 1;
        }
        ChangeTimeFlag(kPhaseResidual);
        LevelProduct(*f, sb->Materials, f->P, f->Q);
        ChangeTimeFlag(kPhaseVector);
        const double sigma = LevelDot(*f, f->P, f->Q);
        std::printf("tmp2: %f\n", sigma);
        if (NotFinite("p.q", sigma, i)) return 1;
        if (sigma == 0.0) {
            Say("Conjugate Gradient stopped: p.q = 0, no further step is possible; the displacements are kept.");
            return 1;
        }
        const double alpha = rho / sigma;
        std::printf("alpha: %f\n", alpha);
        std::fflush(stdout);
        if (NotFinite("the step length alpha", alpha, i)) return 1;
        LevelUpdate(*f, alpha, f->U, f->R, f->P, f->Q);
        const double beta = LevelDot(*f, f->R, f->R) / rho;
        LevelNewDirection(*f, beta, f->P, f->R);
        sb->Iteration = i;
        last = MyControl();
        if (last == 1) return 1;
    }
    return last;
}

int MGCGSolver(int L, SolveWinStruct* sw, SolveBlock* sb, MGBlock* f, MGBlock* levels) {
    (void)levels;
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

    // 2. r = f - K u.
    ChangeTimeFlag(kPhaseResidual);
    LevelResidual(*f, sb->Materials, f->R);
    ChangeTimeFlag(kPhaseVector);
    if (LevelDot(*f, f->R, f->R) == 0.0) {
        Say("MGCG stopped: the residual is exactly 0; the displacements are kept.");
        return 1;
    }
    // 3. z = M^-1 r, p = z.
    Precondition(L, sw, sb, f);
    LevelCopy(*f, f->P, f->Z);

    // 4. Iterate.
    int last = 0;
    for (int i = 0; i < kKrylovMaxIterations; ++i) {
        ChangeTimeFlag(kPhaseVector);
        const double rho = LevelDot(*f, f->R, f->Z);
        ChangeTimeFlag(kPhaseResidual);
        LevelProduct(*f, sb->Materials, f->P, f->Q);
        ChangeTimeFlag(kPhaseVector);
        const double sigma = LevelDot(*f, f->P, f->Q);
        if (NotFinite("r.z", rho, i) || NotFinite("p.q", sigma, i)) return 1;
        if (sigma == 0.0 || rho == 0.0) {
            Say(sigma == 0.0 ? "MGCG stopped: p.q = 0, no further step is possible; the displacements are kept."
                             : "MGCG stopped: r.z = 0, no further step is possible; the displacements are kept.");
            return 1;
        }
        const double alpha = rho / sigma;
        if (NotFinite("the step length alpha", alpha, i)) return 1;
        LevelUpdate(*f, alpha, f->U, f->R, f->P, f->Q);
        // The cycle is not symmetric, so beta takes the flexible form
        // z.(r - r_old) / rho = -alpha (z.q) / rho: with the plain form (r.z / rho) the
        // lost conjugacy stalls the iteration (with MyCycle, near a relative error of
        // 1e-8); for a symmetric preconditioner both forms agree.
        Precondition(L, sw, sb, f);
        const double beta = -alpha * LevelDot(*f, f->Z, f->Q) / rho;
        LevelNewDirection(*f, beta, f->P, f->Z);
        sb->Iteration = i;
        last = MyControl();
        if (last == 1) return 1;
    }
    return last;
}
