// Multigrid on solid hierarchies: the trilinear transfers (exact on trilinear fields,
// restriction the transpose of interpolation, any ratio 2^k), the coarse operators as
// the Galerkin product of the transfers, the exact coarsest-level solve against the
// assembled direct solve (and its refusals, and a void brick it keeps solving), the cycle
// table and MGCG with every preconditioner through the driver against the assembled
// direct solve of a two-material box, one V-cycle against plain sweeps, the V table as a
// symmetric preconditioner, and the runner solving a solid model with methods 3 and 7.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/batch_script.h"
#include "app/startup.h"
#include "core/report.h"
#include "core/solve_block.h"
#include "core/ui_hooks.h"
#include "core/win_records.h"
#include "elements/element_matrices.h"
#include "graphics/graphic_block.h"
#include "grid/grid.h"
#include "loads/boundary3d.h"
#include "meso/materials.h"
#include "solver/coarse_solve.h"
#include "solver/driver.h"
#include "solver/level_ops.h"
#include "solver/multigrid.h"
#include "solver/transfer3d.h"
#include "support/assembled3d.h"
#include "support/capture.h"
#include "support/reference_cycles.h"
#include "support/solid_model.h"
#include "support/temp_dir.h"

namespace {

using Eigen::VectorXd;

enum { kFace = 0 };
enum { kUx = 0, kUy = 1, kUz = 2, kFx = 3, kFy = 4, kFz = 5 };
// Faces: 0 x = 0, 1 x = Length, 2 y = 0, 3 y = Height, 4 z = 0, 5 z = Depth.
OneLoad Face(int face, int phy, double value) { return OneLoad{kFace, face, phy, value, 0.0}; }

// --- transfers ------------------------------------------------------------------------

struct Grid {
    int nx, ny, nz;  // nodes
    int Nodes() const { return nx * ny * nz; }
};

// Coarse grids of 1 to 3 elements a side and ratios 1, 2 and 4.
struct TransferCase {
    Grid coarse;
    int a;
};
const TransferCase kTransferCases[] = {{{2, 2, 2}, 1}, {{3, 3, 2}, 2}, {{4, 2, 3}, 2}, {{3, 4, 2}, 4}, {{2, 3, 3}, 4}};

Grid Fine(const TransferCase& c) {
    return {c.a * (c.coarse.nx - 1) + 1, c.a * (c.coarse.ny - 1) + 1, c.a * (c.coarse.nz - 1) + 1};
}

// A trilinear field with the xyz term, in coarse node units; exact in binary at every
// fine node for a ratio up to 4.
double Trilinear(int comp, double x, double y, double z) {
    return (1.0 + 2.0 * x + comp) * (3.0 - y) * (2.0 + 0.5 * z) + 0.25 * x * y - comp * z;
}

TEST(Transfer3d, InterpolationReproducesTrilinearFieldsExactly) {
    for (const TransferCase& c : kTransferCases) {
        SCOPED_TRACE("ratio " + std::to_string(c.a));
        const Grid f = Fine(c);
        std::vector<double> cu(3 * c.coarse.Nodes()), fu(3 * f.Nodes(), -7.0);
        for (int comp = 0; comp < 3; ++comp)
            for (int k = 0; k < c.coarse.nz; ++k)
                for (int j = 0; j < c.coarse.ny; ++j)
                    for (int i = 0; i < c.coarse.nx; ++i)
                        cu[comp * c.coarse.Nodes() + i + j * c.coarse.nx + k * c.coarse.nx * c.coarse.ny] =
                            Trilinear(comp, i, j, k);
        const int cn = c.coarse.Nodes(), fn = f.Nodes();
        EXPECT_EQ(1, InterpolDispsOnFineMesh3d(c.coarse.nx, c.coarse.ny, c.coarse.nz, &cu[0], &cu[cn], &cu[2 * cn],
                                               f.nx, f.ny, f.nz, &fu[0], &fu[fn], &fu[2 * fn]));
        for (int comp = 0; comp < 3; ++comp)
            for (int k = 0; k < f.nz; ++k)
                for (int j = 0; j < f.ny; ++j)
                    for (int i = 0; i < f.nx; ++i)
                        ASSERT_EQ(Trilinear(comp, double(i) / c.a, double(j) / c.a, double(k) / c.a),
                                  fu[comp * fn + i + j * f.nx + k * f.nx * f.ny])
                            << comp << " " << i << " " << j << " " << k;
    }
}

// Interpolating straight into the free values gives the bits of interpolating into a
// correction and adding it at the free values, and leaves the prescribed ones alone.
TEST(Transfer3d, InterpolationAddedToTheFreeValuesIsInterpolateThenAdd) {
    std::mt19937 rng(8);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    for (const TransferCase& c : kTransferCases) {
        SCOPED_TRACE("ratio " + std::to_string(c.a));
        const Grid f = Fine(c);
        const int cn = c.coarse.Nodes(), fn = f.Nodes();
        std::vector<double> cu(3 * cn), u(3 * fn), du(3 * fn);
        std::vector<int> flag(3 * fn);
        for (double& v : cu) v = unit(rng);
        for (double& v : u) v = unit(rng);
        for (int d = 0; d < 3 * fn; ++d) flag[d] = d % 4 == 1;
        EXPECT_EQ(1, InterpolDispsOnFineMesh3d(c.coarse.nx, c.coarse.ny, c.coarse.nz, &cu[0], &cu[cn], &cu[2 * cn],
                                               f.nx, f.ny, f.nz, &du[0], &du[fn], &du[2 * fn]));
        std::vector<double> want = u;
        for (int d = 0; d < 3 * fn; ++d)
            if (flag[d] == 0) want[d] += du[d];
        EXPECT_EQ(1, InterpolAddDispsOnFineMesh3d(c.coarse.nx, c.coarse.ny, c.coarse.nz, &cu[0], &cu[cn], &cu[2 * cn],
                                                  f.nx, f.ny, f.nz, &u[0], &u[fn], &u[2 * fn], &flag[0], &flag[fn],
                                                  &flag[2 * fn]));
        EXPECT_EQ(want, u);
    }
}

// (R r) . u = r . (P u) for random r and u: the restriction is the interpolation's
// transpose, so the coarse operator R K P stays symmetric and forces keep their sum.
TEST(Transfer3d, RestrictionIsTheTransposeOfInterpolation) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> uni(-1.0, 1.0);
    for (const TransferCase& c : kTransferCases) {
        SCOPED_TRACE("ratio " + std::to_string(c.a));
        const Grid f = Fine(c);
        const int cn = c.coarse.Nodes(), fn = f.Nodes();
        std::vector<double> r(3 * fn), u(3 * cn), Rr(3 * cn, 99.0), Pu(3 * fn, 99.0);
        for (double& v : r) v = uni(rng);
        for (double& v : u) v = uni(rng);
        EXPECT_EQ(1, TransForceOnCoarseMesh3d(f.nx, f.ny, f.nz, &r[0], &r[fn], &r[2 * fn], c.coarse.nx, c.coarse.ny,
                                              c.coarse.nz, &Rr[0], &Rr[cn], &Rr[2 * cn]));
        InterpolDispsOnFineMesh3d(c.coarse.nx, c.coarse.ny, c.coarse.nz, &u[0], &u[cn], &u[2 * cn], f.nx, f.ny, f.nz,
                                  &Pu[0], &Pu[fn], &Pu[2 * fn]);
        double lhs = 0.0, rhs = 0.0, scale = 0.0;
        for (int d = 0; d < 3 * cn; ++d) lhs += Rr[d] * u[d], scale += std::fabs(Rr[d] * u[d]);
        for (int d = 0; d < 3 * fn; ++d) rhs += r[d] * Pu[d];
        EXPECT_NEAR(lhs, rhs, 1e-13 * scale);
        // A unit force on a fine node that lies on a coarse node goes to that node whole.
        std::fill(r.begin(), r.end(), 0.0);
        const int I = c.coarse.nx - 1, J = c.coarse.ny / 2, K = 1;
        r[fn + c.a * I + c.a * J * f.nx + c.a * K * f.nx * f.ny] = 1.0;
        TransForceOnCoarseMesh3d(f.nx, f.ny, f.nz, &r[0], &r[fn], &r[2 * fn], c.coarse.nx, c.coarse.ny, c.coarse.nz,
                                 &Rr[0], &Rr[cn], &Rr[2 * cn]);
        for (int d = 0; d < 3 * cn; ++d)
            EXPECT_EQ(d == cn + I + J * c.coarse.nx + K * c.coarse.nx * c.coarse.ny ? 1.0 : 0.0, Rr[d]) << d;
    }
}

// --- a solid model in the holders -------------------------------------------------------

// A box of nex0 x ney0 x nez0 bricks on the coarsest of L levels, two materials that differ
// in modulus (contrast given) and Poisson's ratio scattered over the finest bricks, the
// library's element matrices, the solver record as the window leaves it, and a run
// control that stops after maxCalls control calls at the latest.
class SolidModel : public solidmodel::Fixture {
protected:
    void Build(int nex0, int ney0, int nez0, int L, double contrast = 3.5) {
        BuildLevels(3, nex0, ney0, nez0, L, 2.0, 1.2, 1.0);
        if (HasFatalFailure()) return;
        ScatterMaterials(10.0, 0.2, 10.0 * contrast, 0.3, [](std::mt19937::result_type r) { return r % 5 < 2; });
        if (HasFatalFailure()) return;
        InitPreMeshes();
        ReadyToRun();
    }

    void SetLoads(const std::vector<OneLoad>& list) { Fixture::SetLoads(3, list); }

    // Boundary conditions on every level and the modulus field down, as the driver does.
    void Prepare() {
        CaptureStdout([&] {
            for (int k = 0; k < sb->NumLevels; ++k) BCmain3d(k);
        });
        TransMatFieldToCoarse(sb->Levels, sb->NumLevels);
    }

    VectorXd U3() const { return assembled3d::Stack(f->Ux, f->Uy, f->Uz, f->NumNodes); }
    VectorXd Direct() const {
        VectorXd u;
        EXPECT_TRUE(assembled3d::DirectSolve(*f, sb->Materials, &u));
        return u;
    }

    ScopedWorkDir dir{"kestravo_mg3d"};
};

// Sheared by face forces, then held in y and z on its bottom and in x on one side, and
// pressed by a displacement of its top.
const std::vector<OneLoad> kBox = {Face(1, kFy, 0.5), Face(3, kFx, -0.3), Face(4, kUz, 0.0),
                                   Face(4, kUy, 0.0), Face(0, kUx, 0.0), Face(5, kUz, -0.02)};

// With one material, the coarse operator the levels carry (bricks of twice the size with
// twice the mean modulus of their children) is the Galerkin operator R K P of the
// transfers: K_c u = R K_f P u for any coarse u, two levels apart as well.
TEST_F(SolidModel, CoarseOperatorIsTheGalerkinProductOfTheTransfers) {
    Build(2, 1, 1, 3, 1.0);
    for (int e = 0; e < f->nex * f->ney * f->nez; ++e) f->EModulInt[e] = 0;
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> uni(-1.0, 1.0);
    for (int coarse = 0; coarse < 2; ++coarse) {
        SCOPED_TRACE(coarse);
        MGBlock& c = sb->Levels[coarse];
        // A modulus that differs from coarse brick to coarse brick, constant within each
        // (within a brick the mean is exact only for a constant field).
        for (int k = 0; k < f->nez; ++k)
            for (int j = 0; j < f->ney; ++j)
                for (int i = 0; i < f->nex; ++i) {
                    const int s = f->nex / c.nex;
                    const int ce = i / s + j / s * c.nex + k / s * c.nex * c.ney;
                    f->EModul[i + j * f->nex + k * f->nex * f->ney] = 10.0 + ce;
                }
        TransMatFieldToCoarse(sb->Levels, sb->NumLevels);
        for (int d = 0; d < c.NumDof; ++d) c.U[d] = uni(rng);
        std::vector<double> kc(c.NumDof);
        LevelProduct(c, sb->Materials, c.U, kc.data());
        LevelInterpolate(c, *f);
        LevelProduct(*f, sb->Materials, f->dU, f->R);
        LevelRestrict(*f, c);
        double worst = 0.0, scale = 0.0;
        for (int d = 0; d < c.NumDof; ++d) {
            worst = std::max(worst, std::fabs(kc[d] - c.BCValues[d]));
            scale = std::max(scale, std::fabs(kc[d]));
        }
        EXPECT_LE(worst, 1e-13 * scale);
    }
}

// --- the exact coarsest-level solve -------------------------------------------------------

// Random forces and prescribed values on a small level: the solve is the assembled direct
// solve; a changed modulus is seen at the next call (the old factor is not reused).
TEST_F(SolidModel, CoarseSolveIsTheDirectSolveAndFollowsAChangedMatrix) {
    Build(2, 3, 2, 1);
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> uni(-1.0, 1.0);
    for (int d = 0; d < f->NumDof; ++d) {
        f->BCFlag[d] = uni(rng) < -0.6 ? 1 : 0;
        f->BCValues[d] = uni(rng);
        f->U[d] = f->BCFlag[d] ? f->BCValues[d] : uni(rng);
    }
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        if (pass == 1) f->EModul[3] *= 20.0;
        const VectorXd u0 = U3();
        ASSERT_EQ(1, CoarseSolve(*f, sb->Materials));
        const VectorXd direct = Direct();
        EXPECT_LE((U3() - direct).norm(), 1e-12 * direct.norm());
        for (int d = 0; d < f->NumDof; ++d)
            if (f->BCFlag[d]) {
                EXPECT_EQ(u0[d], U3()[d]) << d;
            }
        // Back to the start for the second pass.
        assembled3d::Unstack(u0, f->Ux, f->Uy, f->Uz, f->NumNodes);
    }
}

// A level nothing holds is singular, a very flat wide level has too many unknowns for the
// band: the solve says so in one line, changes nothing and returns 0.
TEST_F(SolidModel, CoarseSolveRefusesSingularAndOversizedLevels) {
    struct Case {
        int nex, ney, nez;
        const char* line;
    };
    const Case cases[] = {
        {2, 2, 2, "Coarse level of 3 x 3 x 3 nodes: its stiffness is singular (a part of it is held by nothing); it "
                  "is relaxed like the finer levels instead."},
        {100, 100, 2, "Coarse level of 101 x 101 x 3 nodes: 61206 unknowns with a band of "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nex);
        Build(c.nex, c.ney, c.nez, 1);
        if (c.nex == 100)  // held on its large faces: not singular, only large
            for (int n = 0; n < f->nnx * f->nny; ++n) f->BCFlagX[n] = f->BCFlagY[n] = f->BCFlagZ[n] = 1;
        for (int d = 0; d < f->NumDof; ++d) f->BCValues[d] = 1.0;
        const std::vector<double> before(f->U, f->U + f->NumDof);
        int solved = -1;
        const std::string out = CaptureStdout([&] { solved = CoarseSolve(*f, sb->Materials); });
        EXPECT_EQ(0, solved);
        EXPECT_EQ(0u, out.find(c.line)) << out;
        EXPECT_EQ(1, std::count(out.begin(), out.end(), '\n')) << out;
        EXPECT_EQ(before, std::vector<double>(f->U, f->U + f->NumDof));
        // Said once per factorisation: a second call is silent.
        EXPECT_EQ("", CaptureStdout([&] { CoarseSolve(*f, sb->Materials); }));
        TearDown();
    }
}

// --- the cycles and MGCG through the driver ---------------------------------------------

// Every multigrid method of the solver window on a two-material box of three levels,
// through SolverMainLoop, to the assembled direct solve; prescribed values kept.
TEST_F(SolidModel, CyclesAndMGCGReachTheDirectSolveOfATwoMaterialBox) {
    struct Case {
        const char* name;
        int method, cycle, preCond;
        long maxCalls;
    };
    const Case cases[] = {
        {"MG - Cycle, V", kSolverMGCycle, kCycleV, 0, 200},
        {"MG - Cycle, W", kSolverMGCycle, kCycleW, 0, 200},
        {"MG - Cycle, MyCycle", kSolverMGCycle, kCycleMy, 0, 200},
        {"MGCG, MG - Cycle V", kSolverMGCG, kCycleV, kPreCondMGCycle, 100},
        {"MGCG, MG - CS", kSolverMGCG, kCycleV, kPreCondMGCS, 100},
        {"MGCG, MG - V", kSolverMGCG, kCycleV, kPreCondMGV, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Build(2, 1, 1, 3, 10.0);
        SetLoads(kBox);
        SolveWinStruct* sw = GetAllWinStruct()->Solve;
        sw->SolverMethod = c.method;
        sw->PreCondType = c.preCond;
        sw->RelEuclidFlag = 1;
        sw->RelEuclidTol = 1e-12;
        GetCycleSettings() = {c.cycle, 1.0};
        StopAfter(c.maxCalls);
        std::remove("cycle.tmp");
        std::string out;
        int ran = -1;
        out = CaptureStdout([&] { ran = SolverMainLoop(); });
        ASSERT_EQ(1, ran) << out;
        EXPECT_LT(calls, c.maxCalls) << "stopped by the cap, not by the tolerance";
        EXPECT_EQ(std::string::npos, out.find("Coarse level")) << out;
        const VectorXd direct = Direct();
        EXPECT_LE((U3() - direct).norm(), 1e-8 * direct.norm());
        for (int d = 0; d < f->NumDof; ++d)
            if (f->BCFlag[d]) {
                ASSERT_EQ(f->BCValues[d], f->U[d]) << d;
            }
        TearDown();
    }
}

// One V-cycle (one sweep before and after each coarse correction, exact coarsest solve)
// against as many plain sweeps on the finest level as the cycle spends there, both from 0.
// The errors are measured in the energy norm, the one in which the pass (forward sweeps
// on the way down, backward ones on the way up) is a contraction.
TEST_F(SolidModel, OneVCycleBeatsTheSameNumberOfFinestSweeps) {
    Build(2, 1, 1, 4);
    SetLoads(kBox);
    Prepare();
    const VectorXd direct = Direct();
    const Eigen::SparseMatrix<double> K = assembled3d::AssembleStiffness(*f, sb->Materials);
    const auto energyError = [&](const VectorXd& u) {
        const VectorXd e = u - direct;  // 0 at the prescribed dofs
        return std::sqrt(e.dot(K * e));
    };
    SolveWinStruct* sw = GetAllWinStruct()->Solve;
    GetCycleSettings() = {kCycleV, 1.0};
    CaptureStdout([&] { CreateCycle(); });
    const VectorXd start = U3();
    const double startError = energyError(start);
    MGSolverVariable(1, sb->NumLevels, sw, sb, f, sb->Levels);
    const double cycleError = energyError(U3());
    assembled3d::Unstack(start, f->Ux, f->Uy, f->Uz, f->NumNodes);
    LevelRelax(*f, sb->Materials, 2, sw->Omega);
    const double sweepError = energyError(U3());
    // Two sweeps leave most of the smooth error; the cycle removes about three quarters.
    EXPECT_LT(cycleError, 0.5 * sweepError) << cycleError << " vs " << sweepError;
    EXPECT_LT(cycleError, 0.35 * startError) << cycleError << " vs " << startError;
}

// Conjugate gradients want a symmetric preconditioner. One pass of a table that goes down
// and up with the same sweeps (V, Smooth 1 and 2; the coarsest level solved exactly)
// relaxes the solid levels forward on the way down and backward on the way up, and is
// then a symmetric operator B on the free degrees of freedom: s . B r = r . B s for any two
// force vectors. It is the plain pass written out from the level operations, bit for bit.
// The same pass with forward sweeps on the way up is far from symmetric, so the check can
// tell the two apart.
TEST_F(SolidModel, VTablePreconditionerIsSymmetric) {
    const int L = 3;
    Build(2, 1, 1, L);
    SetLoads(kBox);
    Prepare();
    refcycle::ExpectSymmetricVTablePreconditioner(sb, GetAllWinStruct()->Solve, L);
}

// A box whose coarsest level holds a void brick (modulus 0, as are its eight children on
// the finest level): the nodes only void bricks touch have no stiffness and are left as
// they are, the rest of the coarsest level is solved exactly, with no line about a
// singular level, and the cycle table reaches the direct solution of the part that carries
// load.
TEST_F(SolidModel, AVoidBrickOnTheCoarsestLevelIsSolvedNotRelaxed) {
    Build(2, 1, 1, 2);
    // kBox without its face forces, which would load the void half.
    SetLoads({Face(4, kUz, 0.0), Face(4, kUy, 0.0), Face(0, kUx, 0.0), Face(5, kUz, -0.02)});
    for (int k = 0; k < f->nez; ++k)
        for (int j = 0; j < f->ney; ++j)
            for (int i = f->nex / 2; i < f->nex; ++i) f->EModul[i + j * f->nex + k * f->nex * f->ney] = 0.0;
    SolveWinStruct* sw = GetAllWinStruct()->Solve;
    sw->SolverMethod = kSolverMGCycle;
    sw->RelEuclidFlag = 1;
    sw->RelEuclidTol = 1e-12;
    GetCycleSettings() = {kCycleV, 1.0};
    StopAfter(100);
    std::remove("cycle.tmp");
    int ran = -1;
    const std::string out = CaptureStdout([&] { ran = SolverMainLoop(); });
    ASSERT_EQ(1, ran) << out;
    ASSERT_EQ(0.0, sb->Levels[0].EModul[1]);
    EXPECT_EQ(std::string::npos, out.find("singular")) << out;
    EXPECT_EQ(std::string::npos, out.find("Coarse level")) << out;
    EXPECT_LT(calls, 100) << "stopped by the cap, not by the tolerance";
    // Hold the nodes no brick stiffens at their values and solve the rest directly.
    std::vector<bool> stiff(f->NumNodes, false);
    for (int k = 0; k < f->nez; ++k)
        for (int j = 0; j < f->ney; ++j)
            for (int i = 0; i < f->nex / 2; ++i)
                for (int c = 0; c < 8; ++c)
                    stiff[(i + c % 2) + (j + c / 2 % 2) * f->nnx + (k + c / 4) * f->nnx * f->nny] = true;
    for (int d = 0; d < f->NumDof; ++d)
        if (!stiff[d % f->NumNodes] && !f->BCFlag[d]) {
            f->BCFlag[d] = 1;
            f->BCValues[d] = f->U[d];
        }
    const VectorXd direct = Direct();
    EXPECT_LE((U3() - direct).norm(), 1e-9 * direct.norm());
}

// --- the runner ---------------------------------------------------------------------------

// A solid block under uniaxial compression on rollers, solved by the cycle table and by
// MGCG from a script: both reach the analytic linear field.
TEST(SolidRunner, SolvesASolidModelWithMethods3And7) {
    for (const int method : {3, 7}) {
        SCOPED_TRACE(method);
        ScopedWorkDir dir{"kestravo_mg3d_batch"};
        BatchSetup();
        const std::string script = "Geom.Dim = 3\nGeom.Length = 100\nGeom.Height = 60\nGeom.Depth = 50\n"
                                   "Mesh.MinDof = 3000\nmesh\n"
                                   "load Face 1 Ux 0\nload Face 3 Uy 0\nload Face 5 Uz 0\nload Face 6 Uz -5\n"
                                   "Solve.SolverMethod = " + std::to_string(method) + "\n"
                                   "Solve.RelEuclidTol = 1e-10\nGraphic.Frames = 1\nstop after 200\nsolve\n";
        int rc = -1;
        const std::string out = CaptureStdout([&] {
            std::istringstream in(script);
            rc = RunBatchScript(in, "block.kes");
        });
        ASSERT_EQ(0, rc) << out;
        EXPECT_NE(std::string::npos, out.find(method == 3 ? "\nCycle is read!\n" : "Rel. Euclid Err.:")) << out;
        const SolveBlock* sb = GetSolveBlock();
        ASSERT_GE(sb->NumLevels, 3);
        const MGBlock& f = sb->Levels[sb->NumLevels - 1];
        ASSERT_EQ(3, LevelDim(f));
        EXPECT_LT(sb->ErrorValue[1], 1e-10);
        EXPECT_LT(sb->Iteration, 60);
        const double nu = sb->Materials[0].Nu, strain = 5.0 / 50.0;
        double worst = 0.0;
        for (int k = 0; k < f.nnz; ++k)
            for (int j = 0; j < f.nny; ++j)
                for (int i = 0; i < f.nnx; ++i) {
                    const int n = i + j * f.nnx + k * f.nnx * f.nny;
                    worst = std::max({worst, std::fabs(f.Ux[n] - nu * strain * i * f.la),
                                      std::fabs(f.Uy[n] - nu * strain * j * f.lb),
                                      std::fabs(f.Uz[n] + strain * k * f.lc)});
                }
        EXPECT_LE(worst, 1e-7 * 5.0);
        ReleaseSolveBlock(GetSolveBlock());
    }
}

}  // namespace
