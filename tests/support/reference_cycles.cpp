/*
 * Composes multigrid passes from single level operations and uses them as the yardstick for the
 * program's own solver. Each scheme is built from two legs: down takes the residual to a coarser
 * level and relaxes or solves there, up adds the correction to the finer level and relaxes it. The
 * passes work in place on the levels they are given, so comparing two computations needs the
 * displacements and forces saved and restored between them. The symmetry check runs the solver and
 * the table pass on the same force vectors and compares their results.
 */
#include "support/reference_cycles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>

#include "core/win_records.h"
#include "grid/grid.h"
#include "solver/coarse_solve.h"
#include "solver/level_ops.h"
#include "solver/multigrid.h"
#include "support/capture.h"

namespace refcycle {

namespace {
// Coarse correction of `fine` from `coarse`, which is relaxed `sweeps` times from 0, or
// solved exactly when it is at or below the level the cycles solve (`exact`) and sweeps
// > 0 (that solve is checked against an assembled direct solve on its own). Returns
// whether it was solved exactly.
bool Down(MGBlock& fine, MGBlock& coarse, MaterialBlock* mats, double omega, int sweeps, bool exact) {
    LevelResidual(fine, mats, fine.R);
    LevelRestrict(fine, coarse);
    // The coarse unknown is a correction to the fine level, so it starts from zero, not from what
    // an earlier pass left there.
    LevelClearDisplacements(coarse);
    if (exact) return LevelSolveCoarsest(coarse, mats, sweeps, omega) == 1;
    LevelRelax(coarse, mats, sweeps, omega);
    return false;
}
void Up(MGBlock& coarse, MGBlock& fine, MaterialBlock* mats, double omega, int sweeps, bool backward = false) {
    LevelInterpolate(coarse, fine);
    LevelAddCorrection(fine);
    if (backward)
        LevelRelaxBackward(fine, mats, sweeps, omega);
    else
        LevelRelax(fine, mats, sweeps, omega);
}
void VCycleTo(int p, int exact, MGBlock* levels, MaterialBlock* mats, double omega) {
    if (p <= 0) return;
    // An exact solve ends the descent. With p = 3 and exact = 1, level 2 is relaxed, level 1 is
    // solved, and the up legs then run 1 to 2 and 2 to 3.
    if (!Down(levels[p], levels[p - 1], mats, omega, 4, p - 1 <= exact)) VCycleTo(p - 1, exact, levels, mats, omega);
    Up(levels[p - 1], levels[p], mats, omega, 4);
}
}  // namespace

void TablePass(const std::vector<int>& t, MGBlock* levels, MaterialBlock* mats, double omega, int transitions,
               bool backwardUp) {
    // The opening sweeps go to the higher of the first two levels, so t needs at least three
    // entries; a lone pair still has its negative end mark at t[2].
    const int first = t[2] > t[0] ? t[2] : t[0];
    const int exact = CoarseExactLevel(levels, t[0] + 1);
    LevelRelax(levels[first], mats, t[1], omega);
    int solvedAt = -1;  // below it the table's pairs are passed over, until it rises above
    // Passed-over pairs use up transitions too, since continue still runs the decrement. Starting
    // from -1 the count never reaches 0, so the end mark stops the pass.
    for (size_t k = 2; k + 1 < t.size() && t[k] >= 0 && transitions != 0; k += 2, --transitions) {
        int from = t[k - 2];
        const int to = t[k], sweeps = t[k + 1];
        if (solvedAt >= 0) {
            // With levels 2, 1, 0, 1, 2 and exact = 1, the solve happens at 1, the pairs for 0 and
            // the second 1 are skipped, and the last pair becomes an up leg from 1 to 2.
            if (to <= solvedAt) continue;
            from = solvedAt;
            solvedAt = -1;
        }
        if (to < from && Down(levels[from], levels[to], mats, omega, sweeps, to <= exact)) solvedAt = to;
        if (to > from) Up(levels[from], levels[to], mats, omega, sweeps, backwardUp);
    }
}

void CoarseCorrections(int L, MGBlock* levels, MaterialBlock* mats, double omega, int reps) {
    MGBlock& finest = levels[L - 1];
    for (int j = 1; j <= L - 2; ++j) {
        // Each level starts from the residual left by the previous correction. With L = 5 and reps
        // = 2, level 1 gets 2*16 = 32 sweeps and level 3 gets 2*4 = 8.
        Down(finest, levels[j], mats, omega, reps * (L - j) * (L - j), false);
        Up(levels[j], finest, mats, omega, 1);
    }
}

void VCycle(int p, MGBlock* levels, MaterialBlock* mats, double omega) {
    VCycleTo(p, CoarseExactLevel(levels, p + 1), levels, mats, omega);
}

void ExpectSymmetricVTablePreconditioner(SolveBlock* sb, SolveWinStruct* sw, const int L) {
    MGBlock* pre = sb->PreLevels;
    MGBlock& top = pre[L - 1];
    const int n = top.NumDof, dims = top.NumDof / top.NumNodes;
    std::vector<double> r(n), s(n);
    std::mt19937 rng(20261218);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    int free = 0;
    for (int d = 0; d < n; ++d) {
        free += top.BCFlag[d] ? 0 : 1;
        // Zero at prescribed dofs restricts the test vectors to the free ones, where the symmetry
        // is claimed.
        r[d] = top.BCFlag[d] ? 0.0 : unit(rng);
        s[d] = top.BCFlag[d] ? 0.0 : unit(rng);
    }
    ASSERT_GT(free, 0);
    ASSERT_LT(free, n);  // prescribed dofs are part of the case
    // z = B v: v as the top level's force, displacements from 0.
    const auto apply = [&](const std::vector<double>& v, bool program, bool backwardUp,
                           const std::vector<int>& table) {
        std::vector<double> force(v);
        // Swapping the component pointers feeds in v without overwriting the level's own force
        // array. The vector is laid out by component: all x, then all y, then z for a solid.
        double** views[3] = {&top.BCValuesX, &top.BCValuesY, &top.BCValuesZ};
        double* own[3] = {top.BCValuesX, top.BCValuesY, top.BCValuesZ};
        for (int c = 0; c < dims; ++c) *views[c] = force.data() + c * top.NumNodes;
        LevelClearDisplacements(top);
        if (program)
            CaptureStdout([&] { MGSolverVariable(1, L, sw, sb, &top, pre); });
        else
            TablePass(table, pre, sb->Materials, sw->Omega, -1, backwardUp);
        // The pointers must go back before force is destroyed on return, or the level would be
        // left pointing at freed memory.
        for (int c = 0; c < 3; ++c) *views[c] = own[c];
        return std::vector<double>(top.U, top.U + n);
    };
    const auto dot = [](const std::vector<double>& a, const std::vector<double>& b) {
        double t = 0.0;
        for (std::size_t d = 0; d < a.size(); ++d) t += a[d] * b[d];
        return t;
    };
    // |s.Br - r.Bs| relative to |s| |Br|.
    const auto asymmetry = [&](bool program, bool backwardUp, const std::vector<int>& table) {
        const std::vector<double> Br = apply(r, program, backwardUp, table);
        const std::vector<double> Bs = apply(s, program, backwardUp, table);
        EXPECT_GT(dot(r, Br), 0.0);  // positive on r: a preconditioner, not a null map
        // Dividing by both norms makes the measure independent of the scale of r and s.
        return std::fabs(dot(s, Br) - dot(r, Bs)) / std::sqrt(dot(s, s) * dot(Br, Br));
    };
    for (const double smooth : {1.0, 2.0}) {
        SCOPED_TRACE(testing::Message() << "Smooth " << smooth);
        std::remove("cycle.tmp");
        GetCycleSettings() = {kCycleV, smooth};
        CaptureStdout([] { CreateCycle(); });
        // A copy of the table just created, so the reference pass follows the same levels and
        // sweeps as the solver.
        const std::vector<int> table(sb->Cycle, sb->Cycle + sb->CycleLength);
        EXPECT_LE(asymmetry(true, true, table), 1e-13);
        // Compares element by element without tolerance, so the reference must do the same
        // floating-point operations in the same order.
        EXPECT_EQ(apply(r, true, true, table), apply(r, false, true, table));
        EXPECT_GT(asymmetry(false, false, table), 1e-5);
    }
}

// Copies the values but only keeps the pointer to the levels, which must outlive the snapshot.
Snapshot::Snapshot(MGBlock* levels, int L) : levels_(levels) {
    for (int k = 0; k < L; ++k) {
        const MGBlock& lv = levels[k];
        u_.emplace_back(lv.U, lv.U + lv.NumDof);
        f_.emplace_back(lv.BCValues, lv.BCValues + lv.NumDof);
    }
}

void Snapshot::Restore() const {
    for (size_t k = 0; k < u_.size(); ++k) {
        MGBlock& lv = levels_[k];
        for (int d = 0; d < lv.NumDof; ++d) {
            // Writes into the existing arrays, so pointers into them stay valid and the same state
            // can be restored repeatedly.
            lv.U[d] = u_[k][d];
            lv.BCValues[d] = f_[k][d];
        }
    }
}

void ExpectPrescribedKept(const MGBlock* f) {
    for (int n = 0; n < f->NumNodes; ++n) {
        if (f->BCFlagX[n]) {
            // Exact equality is meant: a prescribed value has to stay untouched, not just be
            // close.
            EXPECT_EQ(f->BCValuesX[n], f->Ux[n]) << "node " << n;
        }
        if (f->BCFlagY[n]) {
            EXPECT_EQ(f->BCValuesY[n], f->Uy[n]) << "node " << n;
        }
    }
}

SolidLevel::SolidLevel(int nex, int ney, int nez) {
    // The model dimension is global, so it is set to 3 only while the level is built. EXPECT does
    // not leave the constructor on failure, so the earlier dimension is put back either way.
    const int dim = GetModelDim();
    PutGetModelDim(0, 3);
    // Lengths equal to the element counts give elements of unit size.
    EXPECT_TRUE(InitMGBlock2and3d(nex, ney, nez, nex, ney, nez, &lv));
    PutGetModelDim(0, dim);
}

SolidLevel::~SolidLevel() { FreeMGBlock2and3d(&lv); }

}  // namespace refcycle
