// Test helper: the multigrid schemes written out plainly from the level operations,
// each relaxation with the omega it is given and the level the cycles solve exactly
// (CoarseExactLevel) solved so, the levels below it passed over, so a
// test can compare a solver's result bit for bit with what it must compute for that omega. Also the checks and the solid
// level shared by the multigrid and Krylov tests.
#pragma once

#include <vector>

#include "core/solve_block.h"

struct MaterialBlock;
struct SolveWinStruct;

namespace refcycle {

// One pass of a cycle table t ((level, sweeps) pairs ending with a negative level) on
// levels, stopping after `transitions` transitions (-1: the whole pass); backwardUp: the
// up legs relax with backward sweeps (the one pass of MGCG's preconditioner).
void TablePass(const std::vector<int>& t, MGBlock* levels, MaterialBlock* mats, double omega, int transitions = -1,
               bool backwardUp = false);
// One pass of coarse corrections from every level 1..L-2 straight to level L-1, with
// reps * (L - j)^2 sweeps on level j.
void CoarseCorrections(int L, MGBlock* levels, MaterialBlock* mats, double omega, int reps);
// One recursive V-cycle from level p: 4 sweeps before and after each coarse correction.
void VCycle(int p, MGBlock* levels, MaterialBlock* mats, double omega);

// Every level's U and force vector, to run two computations from the same state.
class Snapshot {
public:
    Snapshot(MGBlock* levels, int L);
    void Restore() const;

private:
    MGBlock* levels_;
    std::vector<std::vector<double>> u_, f_;
};

// One pass of the V table (Smooth 1 and 2) on the preconditioner levels, run as MGCG runs
// its preconditioner from z = 0 (the finest of the L levels is the top one): a symmetric
// operator B on the free degrees of freedom, s . B r = r . B s to 1e-13 for random force
// vectors r and s, positive on r, and the same bits as the reference pass written out from
// the level operations; the same pass with forward sweeps on its up legs misses the
// symmetry by more than 1e-5, so the check can tell the two apart.
void ExpectSymmetricVTablePreconditioner(SolveBlock* sb, SolveWinStruct* sw, int L);

// Every prescribed degree of freedom of the level still holds its prescribed value.
void ExpectPrescribedKept(const MGBlock* f);

// A solid level (nez > 0) as the mesher builds one for a solid model.
struct SolidLevel {
    SolidLevel(int nex, int ney, int nez);
    ~SolidLevel();
    SolidLevel(const SolidLevel&) = delete;
    SolidLevel& operator=(const SolidLevel&) = delete;
    MGBlock lv{};
};

}  // namespace refcycle
