// Level operations: each dispatches on the level's dimension to the plane kernels
// (node by node over the four elements of a node) or to the solid ones. The vector
// operations are the same for both: they run over NumDof entries, on every core; the dot
// product is summed in fixed blocks, so its bits do not depend on the thread count.
#include "solver/level_ops.h"

#include <atomic>

#include "core/numeric.h"
#include "core/parallel.h"
#include "core/solve_block.h"
#include "post/internal_forces.h"
#include "solver/coarse_solve.h"
#include "solver/relax_watch.h"
#include "solver/residual.h"
#include "solver/residual3d.h"
#include "solver/smoother.h"
#include "solver/smoother3d.h"
#include "solver/transfer.h"
#include "solver/transfer3d.h"

namespace {

// Entries per chunk of a vector loop: enough work to outweigh handing the chunk out.
constexpr long kGrain = 1L << 14;

// --- solid kernels ------------------------------------------------------------------
// The brick-element sweep, restoring force and product, each brick with its own
// material's 24x24 matrix; trilinear transfers.

int SolidResidual(MGBlock& lv, MaterialBlock* mats, double* r) {
    const int n = lv.NumNodes;
    return GetRestoringForce3d(lv.nnx, lv.nny, lv.nnz, mats, lv.EModul, lv.EModulInt, lv.Ux, lv.Uy, lv.Uz, r, r + n,
                               r + 2 * n, lv.BCFlagX, lv.BCFlagY, lv.BCFlagZ, lv.BCValuesX, lv.BCValuesY,
                               lv.BCValuesZ);
}

int SolidProduct(MGBlock& lv, MaterialBlock* mats, const double* v, double* q) {
    const int n = lv.NumNodes;
    // The solid kernel reads v only; its signature predates const.
    double* vx = const_cast<double*>(v);
    return GetRestoringForceIncrement3d(lv.nnx, lv.nny, lv.nnz, mats, lv.EModul, lv.EModulInt, vx, vx + n,
                                        vx + 2 * n, q, q + n, q + 2 * n, lv.BCFlagX, lv.BCFlagY, lv.BCFlagZ,
                                        lv.BCValuesX, lv.BCValuesY, lv.BCValuesZ);
}

int SolidRestrict(const MGBlock& fine, MGBlock& coarse) {
    return TransForceOnCoarseMesh3d(fine.nnx, fine.nny, fine.nnz, fine.Rx, fine.Ry, fine.Rz, coarse.nnx, coarse.nny,
                                    coarse.nnz, coarse.BCValuesX, coarse.BCValuesY, coarse.BCValuesZ);
}

int SolidInterpolate(const MGBlock& coarse, MGBlock& fine) {
    return InterpolDispsOnFineMesh3d(coarse.nnx, coarse.nny, coarse.nnz, coarse.Ux, coarse.Uy, coarse.Uz, fine.nnx,
                                     fine.nny, fine.nnz, fine.dUx, fine.dUy, fine.dUz);
}

bool Solid(const MGBlock& lv) { return LevelDim(lv) == 3; }

// The ways a level is relaxed: in memory order, against it, in memory order over
// displacements all at +0, and in memory order over a solid level's first node plane only.
enum class Way { kForward, kBackward, kFromRest, kFirstPlane };

void SweepOnce(MGBlock& lv, MaterialBlock* mats, const double omega, const Way way) {
    if (Solid(lv)) {
        const auto sweep = way == Way::kBackward   ? GetLocalDisplacements_GS_3d_backward
                           : way == Way::kFromRest   ? GetLocalDisplacements_GS_3d_from_rest
                           : way == Way::kFirstPlane ? GetLocalDisplacements_GS_3d_first_plane
                                                     : GetLocalDisplacements_GS_3d;
        sweep(lv.nnx, lv.nny, lv.nnz, mats, lv.EModul, lv.EModulInt, lv.Ux, lv.Uy, lv.Uz, omega, lv.BCFlagX,
              lv.BCFlagY, lv.BCFlagZ, lv.BCValuesX, lv.BCValuesY, lv.BCValuesZ);
        return;
    }
    const auto sweep = way == Way::kBackward   ? GetLocalDisplacements_GS_backward
                       : way == Way::kFromRest ? GetLocalDisplacements_GS_from_rest
                                               : GetLocalDisplacements_GS_real3;
    sweep(lv.nnx, lv.nny, mats, lv.EModul, lv.EModulInt, lv.Ux, lv.Uy, omega, lv.BCFlagX, lv.BCFlagY, lv.BCValuesX,
          lv.BCValuesY);
}

// `sweeps` sweeps, the first one `first`, the others `rest`; a Stop pressed during very
// many sweeps ends them.
int Relax(MGBlock& lv, MaterialBlock* mats, const int sweeps, const double omega, const Way first, const Way rest) {
    RelaxWatch watch;
    for (int s = 0; s < sweeps && !watch.StopRequested(); ++s) SweepOnce(lv, mats, omega, s == 0 ? first : rest);
    return 1;
}

}  // namespace

int LevelRelax(MGBlock& lv, MaterialBlock* mats, int sweeps, double omega) {
    return Relax(lv, mats, sweeps, omega, Way::kForward, Way::kForward);
}

int LevelRelaxFromRest(MGBlock& lv, MaterialBlock* mats, int sweeps, double omega) {
    return Relax(lv, mats, sweeps, omega, Way::kFromRest, Way::kForward);
}

int LevelRelaxBackward(MGBlock& lv, MaterialBlock* mats, int sweeps, double omega) {
    return Relax(lv, mats, sweeps, omega, Way::kBackward, Way::kBackward);
}

int LevelRelaxFirstPlane(MGBlock& lv, MaterialBlock* mats, int sweeps, double omega) {
    return Relax(lv, mats, sweeps, omega, Way::kFirstPlane, Way::kFirstPlane);
}

bool LevelAtRest(const MGBlock& lv) {
    // Bit patterns, not values: -0 is not at rest for the sweep that leaves out zeros.
    const auto* __restrict bits = reinterpret_cast<const unsigned long long*>(lv.U);
    const long n = lv.NumDof;
    std::atomic<bool> moved{false};
    par::For(n, kGrain, [&](long b, long e) {
        if (moved.load(std::memory_order_relaxed)) return;
        unsigned long long any = 0;
        for (long i = b; i < e; ++i) any |= bits[i];
        if (any != 0) moved.store(true, std::memory_order_relaxed);
    });
    return !moved.load();
}

int LevelSolveCoarsest(MGBlock& lv, MaterialBlock* mats, int sweeps, double omega) {
    if (sweeps <= 0) return 0;
    if (CoarseSolve(lv, mats)) return 1;
    LevelRelax(lv, mats, sweeps, omega);
    return 0;
}

int LevelResidual(MGBlock& lv, MaterialBlock* mats, double* r) {
    if (Solid(lv)) return SolidResidual(lv, mats, r);
    return GetRestoringForce2(lv.nnx, lv.nny, lv.EModul, lv.EModulInt, mats, lv.Ux, lv.Uy, r, r + lv.NumNodes,
                              lv.BCFlagX, lv.BCFlagY, lv.BCValuesX, lv.BCValuesY);
}

int LevelProduct(MGBlock& lv, MaterialBlock* mats, const double* v, double* q) {
    if (Solid(lv)) return SolidProduct(lv, mats, v, q);
    // The plane kernel reads v only; its signature predates const.
    double* vx = const_cast<double*>(v);
    return GetRestoringForceIncrement2(lv.nnx, lv.nny, lv.EModul, lv.EModulInt, mats, vx, vx + lv.NumNodes, q,
                                       q + lv.NumNodes, lv.BCFlagX, lv.BCFlagY, lv.BCValuesX, lv.BCValuesY);
}

int LevelInternalForce(MGBlock& lv, MaterialBlock* mats, const double* v, double* f) {
    const int n = lv.NumNodes;
    if (Solid(lv))
        return GetInternalForce3d(lv.nnx, lv.nny, lv.nnz, mats, lv.EModul, lv.EModulInt, v, v + n, v + 2 * n, f,
                                  f + n, f + 2 * n);
    // The plane's node-by-node sum is already the fast kernel, post/'s own; it reads v only.
    double* vx = const_cast<double*>(v);
    return PostRestoringForce2(lv.nnx, lv.nny, lv.EModul, lv.EModulInt, mats, vx, vx + n, f, f + n);
}

int LevelRestrict(const MGBlock& fine, MGBlock& coarse) {
    if (Solid(fine)) return SolidRestrict(fine, coarse);
    return TransForceOnCoarseMesh(fine.nnx, fine.nny, fine.Rx, fine.Ry, coarse.nnx, coarse.nny, coarse.BCValuesX,
                                  coarse.BCValuesY);
}

int LevelInterpolate(const MGBlock& coarse, MGBlock& fine) {
    if (Solid(fine)) return SolidInterpolate(coarse, fine);
    return InterpolDispsOnFineMesh(coarse.nnx, coarse.nny, coarse.Ux, coarse.Uy, fine.nnx, fine.nny, fine.dUx,
                                   fine.dUy, fine.LineBuf);
}

int LevelInterpolateAdd(const MGBlock& coarse, MGBlock& fine) {
    if (Solid(fine))
        return InterpolAddDispsOnFineMesh3d(coarse.nnx, coarse.nny, coarse.nnz, coarse.Ux, coarse.Uy, coarse.Uz,
                                            fine.nnx, fine.nny, fine.nnz, fine.Ux, fine.Uy, fine.Uz, fine.BCFlagX,
                                            fine.BCFlagY, fine.BCFlagZ);
    return InterpolAddDispsOnFineMesh(coarse.nnx, coarse.nny, coarse.Ux, coarse.Uy, fine.nnx, fine.nny, fine.Ux,
                                      fine.Uy, fine.BCFlagX, fine.BCFlagY, fine.LineBuf);
}

int LevelAddCorrection(MGBlock& lv) {
    const int n = lv.NumNodes;
    double* const u[3] = {lv.Ux, lv.Uy, lv.Uz};
    const double* const du[3] = {lv.dUx, lv.dUy, lv.dUz};
    const int* const flag[3] = {lv.BCFlagX, lv.BCFlagY, lv.BCFlagZ};
    for (int c = 0; c < LevelDim(lv); ++c) {
        double* __restrict uc = u[c];
        const double* __restrict dc = du[c];
        const int* __restrict fc = flag[c];
        par::For(n, kGrain, [=](long b, long e) {
            for (long i = b; i < e; ++i)
                if (fc[i] == 0) uc[i] += dc[i];
        });
    }
    return 1;
}

int LevelClearDisplacements(MGBlock& lv) {
    double* __restrict u = lv.U;
    par::For(lv.NumDof, kGrain, [=](long b, long e) {
        for (long i = b; i < e; ++i) u[i] = 0.0;
    });
    return 1;
}

// The blocks and both orders are fixed by the length alone.
double LevelDot(const MGBlock& lv, const double* __restrict x, const double* __restrict y) {
    return par::Sum(lv.NumDof, [=](long b, long e) { return BlockDot(x, y, b, e); });
}

void LevelUpdate(const MGBlock& lv, double alpha, double* __restrict u, double* __restrict r,
                 const double* __restrict p, const double* __restrict q) {
    par::For(lv.NumDof, kGrain, [=](long b, long e) {
        for (long i = b; i < e; ++i) {
            u[i] += alpha * p[i];
            r[i] -= alpha * q[i];
        }
    });
}

void LevelNewDirection(const MGBlock& lv, double beta, double* __restrict p, const double* __restrict z) {
    par::For(lv.NumDof, kGrain, [=](long b, long e) {
        for (long i = b; i < e; ++i) p[i] = beta * p[i] + z[i];
    });
}

void LevelCopy(const MGBlock& lv, double* __restrict dst, const double* __restrict src) {
    par::For(lv.NumDof, kGrain, [=](long b, long e) {
        for (long i = b; i < e; ++i) dst[i] = src[i];
    });
}
