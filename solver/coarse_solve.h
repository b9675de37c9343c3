// Exact solve on a coarse level of a plane or solid hierarchy. The multigrid cycles reach
// it with a restricted residual as its force vector; relaxation alone cannot resolve the
// soft, nearly rigid modes of a weakly held specimen there, a direct solve does. The
// cycles solve the finest coarse level whose factor is cheap beside the finest level's
// work (CoarseExactLevel), not level 0: the coarser a level, the worse its modulus rule
// stands for a specimen with holes, and the stiffer a point support looks on it (a
// support held at one node costs a strain energy that falls with the log of the mesh
// size), so every level the cycle leaves to the direct solve is one approximation less.
// The level's stiffness matrix is assembled from the same element matrices and modulus
// field the level operations use (E_e times StiffMat of material EModulInt[e]: 8 x 8 for a
// rectangle, 24 x 24 for a brick); prescribed degrees of freedom, and free ones no element
// stiffens (the sweeps leave those too), are kept at their present values and moved to the
// right-hand side. The rest, numbered node by node with the shortest grid direction
// fastest, is factorised K = L L^T in band storage (dense at the few dozen to few hundred
// unknowns of a usual coarsest grid) and kept while the level's matrix stays the same:
// once per solve.
#pragma once

struct MGBlock;
struct MaterialBlock;

// U of the free degrees of freedom = K_ff^-1 (f_f - K_fp u_p), f the level's force vector
// (the BCValues views). Returns 1 when solved, 0 when the level cannot be factorised: too
// many unknowns for the band (beyond kCoarseMaxBandEntries or kCoarseMaxFactorFlops) or a
// singular matrix (a part of the level that nothing holds). Then U is unchanged and one
// line says why, once per factorisation attempt; the caller relaxes instead.
int CoarseSolve(MGBlock& lv, const MaterialBlock* mats);

// The level of a hierarchy of L levels (finest L - 1) that the cycles solve exactly: the
// finest one below the finest whose band factor (its size estimated from its nodes, the
// shortest direction fastest) takes at most kCoarseFactorFlopsPerFinestDof multiply-adds
// per degree of freedom of the finest level and fits the band limit; 0 when none does,
// and for one or two levels. From the sizes alone: a level that then cannot be factorised
// (singular) is relaxed, and the cycle goes on down to the next.
int CoarseExactLevel(const MGBlock* levels, int L);

// Forgets the factor: the next CoarseSolve factorises again (and repeats its line when it
// cannot). The driver calls it at the start of every solve.
void ResetCoarseSolve();

// Limits of the factorisation: entries of the band (8 bytes each) and multiply-adds.
constexpr long long kCoarseMaxBandEntries = 1LL << 24;
constexpr double kCoarseMaxFactorFlops = 2e10;
// About a fifth of one cycle's work on the finest level, and the solves of a whole run
// (2 n b multiply-adds each) about as much again: 65 x 65 nodes below 1025 x 1025,
// 9 x 9 x 9 below 129 x 129 x 129.
constexpr double kCoarseFactorFlopsPerFinestDof = 40.0;
