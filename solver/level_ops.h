// The operations the cycles, the Krylov loops and the driver perform on one grid
// level: Gauss-Seidel relaxation, the restoring force r = f - K u, the product q = K v,
// the transfers between two levels, the coarse correction u += du, and vector updates.
// Each picks the plane or the solid kernel from the level itself (LevelDim), and every
// vector is a whole NumDof array (all x, then all y, then all z), so the callers never
// see the dimension. Every operation returns 1 (LevelSolveCoarsest: see there).
#pragma once

struct MGBlock;
struct MaterialBlock;

// `sweeps` Gauss-Seidel sweeps on the level's U with relaxation factor omega, against
// the level's force vector (the BCValues views).
int LevelRelax(MGBlock& lv, MaterialBlock* mats, int sweeps, double omega);
// The same sweeps on a level whose displacements are all +0 (just cleared): the same
// values to the last bit, the first plane sweep leaving out the terms of nodes still at
// rest.
int LevelRelaxFromRest(MGBlock& lv, MaterialBlock* mats, int sweeps, double omega);
// Whether every displacement of the level is +0 (all bits clear).
bool LevelAtRest(const MGBlock& lv);
// The same sweeps against memory order, on a plane level and on a solid one (a forward
// sweep followed by a backward one is symmetric).
int LevelRelaxBackward(MGBlock& lv, MaterialBlock* mats, int sweeps, double omega);
// The forward sweeps over a solid level's first node plane only (k = 0), its nodes taking
// the values LevelRelax gives them; on a plane level, which is one plane, LevelRelax.
int LevelRelaxFirstPlane(MGBlock& lv, MaterialBlock* mats, int sweeps, double omega);
// The work of the level a cycle solves exactly (see CoarseExactLevel), once the cycle has
// restricted a residual to it: solved exactly (its matrix factorised once while it stays
// the same), or relaxed as by LevelRelax when it cannot be factorised (one line says
// why). 0 sweeps: nothing, as for LevelRelax. Returns 1 when the level was solved
// exactly, 0 when it was relaxed or left.
int LevelSolveCoarsest(MGBlock& lv, MaterialBlock* mats, int sweeps, double omega);
// r = f - K u of the level's U into r (NumDof); 0 at prescribed degrees of freedom.
int LevelResidual(MGBlock& lv, MaterialBlock* mats, double* r);
// q = K v (NumDof each); 0 at prescribed degrees of freedom.
int LevelProduct(MGBlock& lv, MaterialBlock* mats, const double* v, double* q);
// F = K v (NumDof each) at every degree of freedom: the reactions at prescribed ones kept.
int LevelInternalForce(MGBlock& lv, MaterialBlock* mats, const double* v, double* f);

// The fine level's R restricted into the coarse level's force vector (its BCValues).
int LevelRestrict(const MGBlock& fine, MGBlock& coarse);
// The coarse level's U interpolated into the fine level's dU.
int LevelInterpolate(const MGBlock& coarse, MGBlock& fine);
// U += dU at the free degrees of freedom of the level.
int LevelAddCorrection(MGBlock& lv);
// LevelInterpolate followed by LevelAddCorrection in one pass, to the same bits, with no
// use of the fine level's correction array.
int LevelInterpolateAdd(const MGBlock& coarse, MGBlock& fine);
// U = 0.
int LevelClearDisplacements(MGBlock& lv);

// Vector operations over the level's NumDof entries, in a fixed summation order.
double LevelDot(const MGBlock& lv, const double* x, const double* y);
// Its blocks are summed with BlockDot (core/numeric.h): every pass that must give
// LevelDot's bits sums its blocks with that.
// u += alpha p, r -= alpha q.
void LevelUpdate(const MGBlock& lv, double alpha, double* u, double* r, const double* p, const double* q);
// p = beta p + z.
void LevelNewDirection(const MGBlock& lv, double beta, double* p, const double* z);
void LevelCopy(const MGBlock& lv, double* dst, const double* src);
