// Conjugate gradients on the finest level (Saad, Iterative Methods for Sparse
// Linear Systems, Alg. 6.18 and 9.1), matrix-free with each element's own material
// matrix. MGCG applies one multigrid cycle on the preconditioner levels to every new
// residual. A cycle that is not symmetric needs the flexible direction update (Notay,
// SIAM J. Sci. Comput. 22, 2000), each new direction made conjugate to the last two
// (FCG(2)); with a symmetric one (a V table) the update is the plain one. The residual is updated recursively, never recomputed from u during the
// iteration.
#include "solver/krylov.h"

#include <cmath>
#include <cstdio>

#include "core/numeric.h"
#include "core/parallel.h"
#include "core/report.h"
#include "core/run_control.h"
#include "core/solve_block.h"
#include "core/win_records.h"
#include "grid/grid.h"
#include "solver/finite_guard.h"
#include "solver/level_ops.h"
#include "solver/multigrid.h"

namespace {

// Displacements up to this size keep every value the solve computes from them finite
// (K u, the sums of the convergence measures) for any accepted modulus, ratio and
// element size; the solve itself refuses models whose displacements reach 1e30. A step
// that could take a displacement beyond it is announced to the finite check, which keeps
// the displacements before it (the steps below it cannot overflow, and their scalars are
// checked, so the check copies nothing in a sound solve).
constexpr double kSafeDisplacement = 1e60;

// The larger of m and a; a NaN, once met, stays.
inline double Larger(double m, double a) { return (a > m || a != a) ? a : m; }

struct StepSums {
    double pq;    // p.q, the same bits as LevelDot
    double pMax;  // max |p|
    double uMax;  // max |u|
};

// p.q in LevelDot's fixed blocks and order, with the largest |p| and |u| of the same pass.
StepSums DotAndSizes(const MGBlock& lv, const double* __restrict p, const double* __restrict q,
                     const double* __restrict u) {
    const long n = lv.NumDof;
    auto block = [=](long b, long e) {
        const double pq = BlockDot(p, q, b, e);
        // Plain maxima (they vectorise); u - u is 0 for every finite u and NaN otherwise,
        // so a NaN in u shows in uMax. A NaN in p needs no care: p.q is then NaN.
        double pm = 0.0, um = 0.0, nan = 0.0;
        for (long i = b; i < e; ++i) {
            const double a = std::fabs(p[i]), c = std::fabs(u[i]);
            pm = a > pm ? a : pm;
            um = c > um ? c : um;
            nan += u[i] - u[i];
        }
        return StepSums{pq, pm, nan == 0.0 ? um : nan};
    };
    if (n <= 0) return StepSums{0.0, 0.0, 0.0};
    const long size = par::BlockSize(n);
    const long blocks = (n + size - 1) / size;
    if (blocks == 1) return block(0L, n);
    StepSums part[par::kMaxBlocks];
    par::For(blocks, 2, [&](long b0, long b1) {
        for (long b = b0; b < b1; ++b) part[b] = block(b * size, (b + 1) * size < n ? (b + 1) * size : n);
    });
    StepSums total{0.0, 0.0, 0.0};
    for (long b = 0; b < blocks; ++b) {
        total.pq += part[b].pq;
        total.pMax = Larger(total.pMax, part[b].pMax);
        total.uMax = Larger(total.uMax, part[b].uMax);
    }
    return total;
}

// p = beta p + z + gamma pOld, with the present p and q moved into pOld and qOld, in one
// pass. With gamma 0 pOld is only written: before the first direction it holds whatever
// its array held (0 times a NaN there would be NaN).
void NewDirectionKeepingOld(const MGBlock& lv, double beta, double gamma, double* __restrict p,
                            const double* __restrict z, double* __restrict pOld, const double* __restrict q,
                            double* __restrict qOld) {
    par::For(lv.NumDof, 1L << 14, [=](long b, long e) {
        if (gamma == 0.0)
            for (long i = b; i < e; ++i) {
                const double v = beta * p[i] + z[i];
                pOld[i] = p[i];
                p[i] = v;
                qOld[i] = q[i];
            }
        else
            for (long i = b; i < e; ++i) {
                const double v = beta * p[i] + z[i] + gamma * pOld[i];
                pOld[i] = p[i];
                p[i] = v;
                qOld[i] = q[i];
            }
    });
}

// Before u += alpha p (p finite: a NaN or an infinity in it makes p.q non-finite, which
// stops the solve first). Displacements that are no longer finite stop the solve (true);
// a step that could take one past kSafeDisplacement has the finite check keep the present
// displacements, those of the control call at iteration - 1.
bool StepStops(const StepSums& s, double alpha, int iteration) {
    if (!std::isfinite(s.uMax)) return FiniteGuardStop(iteration, "a displacement became NaN or infinite");
    if (!(s.uMax + std::fabs(alpha) * s.pMax <= kSafeDisplacement)) FiniteGuardBeforeRiskyStep(iteration - 1);
    return false;
}

// The scalars of a step are checked before the displacements take it: a NaN or an
// infinity there ends the solve with the last finite displacements (see finite_guard.h).
bool NotFinite(const char* name, double value, int iteration) {
    if (std::isfinite(value)) return false;
    char text[96];
    std::snprintf(text, sizeof text, "%s became %g", name, value);
    return FiniteGuardStopBeforeStep(iteration, text);
}

// z = M^-1 r: one cycle on the preconditioner levels from z = 0 with r as the force
// vector of the top preconditioner level and Z as its displacements (both borrowed, not
// copied), so the result needs no copy and the top level's own displacement array is
// never touched (its own force array keeps MGCG's older product).
void Precondition(int L, SolveWinStruct* sw, SolveBlock* sb, MGBlock* f) {
    MGBlock* pre = &sb->PreLevels[L - 1];
    double* const own[4] = {pre->BCValues, pre->BCValuesX, pre->BCValuesY, pre->BCValuesZ};
    double* const ownU[4] = {pre->U, pre->Ux, pre->Uy, pre->Uz};
    pre->BCValues = f->R;
    pre->BCValuesX = f->Rx;
    pre->BCValuesY = f->Ry;
    pre->BCValuesZ = f->Rz;
    pre->U = f->Z;
    pre->Ux = f->Zx;
    pre->Uy = f->Zy;
    pre->Uz = f->Zz;
    ChangeTimeFlag(kPhaseVector);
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
    pre->U = ownU[0];
    pre->Ux = ownU[1];
    pre->Uy = ownU[2];
    pre->Uz = ownU[3];
}
}  // namespace

int CGSolver2and3d(SolveBlock* sb, MGBlock* f) {
    // 1. r = f - K u.
    ChangeTimeFlag(kPhaseResidual);
    LevelResidual(*f, sb->Materials, f->R);
    // 2. p = r. The finite check copies nothing at the control calls: the scalars and
    //    the size of every step are checked here.
    ChangeTimeFlag(kPhaseVector);
    LevelCopy(*f, f->P, f->R);
    FiniteGuardSolverChecksSteps();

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
        const StepSums step = DotAndSizes(*f, f->P, f->Q, f->U);
        const double sigma = step.pq;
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
        if (StepStops(step, alpha, i)) return 1;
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
    FiniteGuardSolverChecksSteps();

    // 4. Iterate. A preconditioner that is not symmetric (a W, F or MyCycle table, "MG -
    //    CS", "MG - V", a coarsest level only relaxed) needs each new direction conjugate
    //    to the last two: against one only, the slowest mode of the cycle (the nearly
    //    rigid one of a weakly held specimen) comes back. The direction before the
    //    present one and its product then live in two arrays idle while MGCG runs, so a
    //    solve needs no memory beyond the model's: the finest level's correction vector
    //    (the cycles add their corrections straight into the displacements and leave it
    //    alone) and the top preconditioner level's own force vector (Precondition
    //    lends it r instead at every cycle, and nothing else reads it). Neither is read
    //    before MGCG has written it. A symmetric cycle (a V table, its coarsest level
    //    solved exactly) makes the older direction's coefficient vanish: MGCG then keeps
    //    none, and those two arrays are never touched.
    const bool keepOld = !(sb->PreCondType == kPreCondMGCycle && CyclePassWasSymmetric());
    double* const oldP = f->dU;
    double* const oldQ = sb->PreLevels[L - 1].BCValues;
    double oldSigma = 0.0;
    int last = 0;
    for (int i = 0; i < kKrylovMaxIterations; ++i) {
        ChangeTimeFlag(kPhaseVector);
        const double rho = LevelDot(*f, f->R, f->Z);
        ChangeTimeFlag(kPhaseResidual);
        LevelProduct(*f, sb->Materials, f->P, f->Q);
        ChangeTimeFlag(kPhaseVector);
        const StepSums step = DotAndSizes(*f, f->P, f->Q, f->U);
        const double sigma = step.pq;
        if (NotFinite("r.z", rho, i) || NotFinite("p.q", sigma, i)) return 1;
        if (sigma == 0.0 || rho == 0.0) {
            Say(sigma == 0.0 ? "MGCG stopped: p.q = 0, no further step is possible; the displacements are kept."
                             : "MGCG stopped: r.z = 0, no further step is possible; the displacements are kept.");
            return 1;
        }
        const double alpha = rho / sigma;
        if (NotFinite("the step length alpha", alpha, i)) return 1;
        if (StepStops(step, alpha, i)) return 1;
        LevelUpdate(*f, alpha, f->U, f->R, f->P, f->Q);
        // The cycle is not symmetric, so beta takes the flexible form
        // z.(r - r_old) / rho = -alpha (z.q) / rho: with the plain form (r.z / rho) the
        // lost conjugacy stalls the iteration (with MyCycle, near a relative error of
        // 1e-8); for a symmetric preconditioner both forms agree.
        Precondition(L, sw, sb, f);
        const double beta = -alpha * LevelDot(*f, f->Z, f->Q) / rho;
        if (keepOld) {
            const double gamma = oldSigma != 0.0 ? -LevelDot(*f, f->Z, oldQ) / oldSigma : 0.0;
            NewDirectionKeepingOld(*f, beta, gamma, f->P, f->Z, oldP, f->Q, oldQ);
        } else {
            LevelNewDirection(*f, beta, f->P, f->Z);
        }
        oldSigma = sigma;
        sb->Iteration = i;
        last = MyControl();
        if (last == 1) return 1;
    }
    return last;
}
