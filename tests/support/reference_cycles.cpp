#include "support/reference_cycles.h"

#include <gtest/gtest.h>

#include "grid/grid.h"
#include "solver/level_ops.h"

namespace refcycle {

namespace {
// Coarse correction of `fine` from `coarse`, which is relaxed `sweeps` times from 0, or
// solved exactly when it is the coarsest level (`coarsest`) and sweeps > 0 (that solve is
// checked against an assembled direct solve on its own).
void Down(MGBlock& fine, MGBlock& coarse, MaterialBlock* mats, double omega, int sweeps, bool coarsest) {
    LevelResidual(fine, mats, fine.R);
    LevelRestrict(fine, coarse);
    LevelClearDisplacements(coarse);
    if (coarsest)
        LevelSolveCoarsest(coarse, mats, sweeps, omega);
    else
        LevelRelax(coarse, mats, sweeps, omega);
}
void Up(MGBlock& coarse, MGBlock& fine, MaterialBlock* mats, double omega, int sweeps, bool backward = false) {
    LevelInterpolate(coarse, fine);
    LevelAddCorrection(fine);
    if (backward)
        LevelRelaxBackward(fine, mats, sweeps, omega);
    else
        LevelRelax(fine, mats, sweeps, omega);
}
}  // namespace

void TablePass(const std::vector<int>& t, MGBlock* levels, MaterialBlock* mats, double omega, int transitions,
               bool backwardUp) {
    const int first = t[2] > t[0] ? t[2] : t[0];
    LevelRelax(levels[first], mats, t[1], omega);
    for (size_t k = 2; k + 1 < t.size() && t[k] >= 0 && transitions != 0; k += 2, --transitions) {
        const int from = t[k - 2], to = t[k], sweeps = t[k + 1];
        if (to < from) Down(levels[from], levels[to], mats, omega, sweeps, to == 0);
        if (to > from) Up(levels[from], levels[to], mats, omega, sweeps, backwardUp);
    }
}

void CoarseCorrections(int L, MGBlock* levels, MaterialBlock* mats, double omega, int reps) {
    MGBlock& finest = levels[L - 1];
    for (int j = 1; j <= L - 2; ++j) {
        Down(finest, levels[j], mats, omega, reps * (L - j) * (L - j), false);
        Up(levels[j], finest, mats, omega, 1);
    }
}

void VCycle(int p, MGBlock* levels, MaterialBlock* mats, double omega) {
    if (p <= 0) return;
    Down(levels[p], levels[p - 1], mats, omega, 4, p - 1 == 0);
    VCycle(p - 1, levels, mats, omega);
    Up(levels[p - 1], levels[p], mats, omega, 4);
}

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
            lv.U[d] = u_[k][d];
            lv.BCValues[d] = f_[k][d];
        }
    }
}

void ExpectPrescribedKept(const MGBlock* f) {
    for (int n = 0; n < f->NumNodes; ++n) {
        if (f->BCFlagX[n]) {
            EXPECT_EQ(f->BCValuesX[n], f->Ux[n]) << "node " << n;
        }
        if (f->BCFlagY[n]) {
            EXPECT_EQ(f->BCValuesY[n], f->Uy[n]) << "node " << n;
        }
    }
}

SolidLevel::SolidLevel(int nex, int ney, int nez) {
    const int dim = GetModelDim();
    PutGetModelDim(0, 3);
    EXPECT_TRUE(InitMGBlock2and3d(nex, ney, nez, nex, ney, nez, &lv));
    PutGetModelDim(0, dim);
}

SolidLevel::~SolidLevel() { FreeMGBlock2and3d(&lv); }

}  // namespace refcycle
