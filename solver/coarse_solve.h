// Exact solve on the coarsest level of a plane or solid hierarchy. The multigrid cycles
// reach it with a restricted residual as its force vector; relaxation alone cannot resolve
// the soft, nearly rigid modes of a weakly held specimen there, a direct solve does.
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

// Forgets the factor: the next CoarseSolve factorises again (and repeats its line when it
// cannot). The driver calls it at the start of every solve.
void ResetCoarseSolve();

// Limits of the factorisation: entries of the band (8 bytes each) and multiply-adds.
constexpr long long kCoarseMaxBandEntries = 1LL << 24;
constexpr double kCoarseMaxFactorFlops = 2e10;
