// Solid models solved through the driver: Gauss-Seidel and conjugate gradients against
// an assembled direct solve, a homogeneous block under uniaxial displacement against the
// analytic linear field, the convergence measures on a solid level against the
// assembled operator, the system check timing the solid sweep, and the refusals of a
// solve (free rigid motions, tolerances that could never be met, a grid of the other
// model dimension), each one line with nothing changed.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "app/startup.h"
#include "core/numeric.h"
#include "core/report.h"
#include "core/solve_block.h"
#include "core/ui_hooks.h"
#include "core/win_records.h"
#include "elements/element_matrices.h"
#include "graphics/graphic_block.h"
#include "grid/grid.h"
#include "meso/materials.h"
#include "solver/driver.h"
#include "solver/measures.h"
#include "solver/multigrid.h"
#include "solver/smoother3d.h"
#include "support/assembled.h"
#include "support/assembled3d.h"
#include "support/capture.h"
#include "support/solid_model.h"
#include "support/temp_dir.h"

namespace {

using Eigen::VectorXd;

enum { kFace = 0 };
enum { kUx = 0, kUy = 1, kUz = 2, kFx = 3, kFy = 4, kFz = 5 };
// Faces: 0 x = 0, 1 x = Length, 2 y = 0, 3 y = Height, 4 z = 0, 5 z = Depth.
OneLoad Face(int face, int phy, double value) { return OneLoad{kFace, face, phy, value, 0.0}; }

std::vector<double> Copy(const double* v, int n) { return std::vector<double>(v, v + n); }
std::vector<int> Copy(const int* v, int n) { return std::vector<int>(v, v + n); }

// Everything of a level a refused solve must leave alone.
struct LevelState {
    explicit LevelState(const MGBlock& lv)
        : u(Copy(lv.U, lv.NumDof)), flags(Copy(lv.BCFlag, lv.NumDof)), values(Copy(lv.BCValues, lv.NumDof)) {}
    bool operator==(const LevelState&) const = default;
    std::vector<double> u;
    std::vector<int> flags;
    std::vector<double> values;
};

// A model in the holders with a two-level hierarchy (the coarse level has nex0 x ney0
// (x nez0) elements, the fine one twice as many per direction), two materials that
// differ in modulus and Poisson's ratio scattered over the fine elements, the
// library's element matrices, the solver record as the window leaves it and a run
// control that stops after maxCalls control calls at the latest.
class Model : public solidmodel::Fixture {
protected:
    void Build(int dim, int nex0, int ney0, int nez0, double lx, double ly, double lz, bool twoMaterials = true) {
        BuildLevels(dim, nex0, ney0, nez0, 2, lx, ly, lz);
        if (HasFatalFailure()) return;
        ScatterMaterials(10.0, 0.2, 35.0, 0.35,
                         twoMaterials ? [](std::mt19937::result_type r) { return r % 3 == 0; }
                                      : std::function<bool(std::mt19937::result_type)>());
        if (HasFatalFailure()) return;
        ReadyToRun();
    }

    int Solve(std::string* out = nullptr) {
        int ran = -1;
        const std::string text = CaptureStdout([&] { ran = SolverMainLoop(); });
        if (out) *out = text;
        return ran;
    }

    VectorXd U3() const { return assembled3d::Stack(f->Ux, f->Uy, f->Uz, f->NumNodes); }

    ScopedWorkDir dir{"kestravo_solid"};
};

// A box clamped on z = 0, pressed on z = Depth and sheared on x = Length.
const std::vector<OneLoad> kClampedBox = {Face(4, kUx, 0.0), Face(4, kUy, 0.0), Face(4, kUz, 0.0),
                                          Face(5, kFz, -2.0), Face(1, kFy, 0.5)};

TEST_F(Model, GaussSeidelAndConjugateGradientsReachTheDirectSolveOfATwoMaterialBox) {
    for (const int method : {kSolverCG, kSolverGS}) {
        SCOPED_TRACE(method);
        Build(3, 2, 2, 1, 2.0, 1.2, 1.0);
        SetLoads(3, kClampedBox);
        SolveWinStruct* sw = GetAllWinStruct()->Solve;
        sw->SolverMethod = method;
        sw->RelEuclidFlag = 1;
        sw->RelEuclidTol = 1e-13;
        std::string out;
        ASSERT_EQ(1, Solve(&out));

        // The hierarchy in the solid lines, the conditions on every level.
        EXPECT_NE(out.find("Level:0  Nodes:18   nnx:3   nny:3   nnz:2  la:1  lb:0.6  lc:1\n"
                           "Level:1  Nodes:75   nnx:5   nny:5   nnz:3  la:0.5  lb:0.3  lc:0.5\n"),
                  std::string::npos);
        const MGBlock& coarse = sb->Levels[0];
        EXPECT_EQ(1, coarse.BCFlagZ[0]);
        EXPECT_EQ(0, coarse.BCFlagZ[coarse.NumNodes - 1]);
        EXPECT_LT(calls, 100000) << "stopped by the cap, not by the tolerance";

        VectorXd direct;
        ASSERT_TRUE(assembled3d::DirectSolve(*f, sb->Materials, &direct));
        EXPECT_LE((U3() - direct).norm(), 1e-8 * direct.norm());
        TearDown();
    }
}

TEST_F(Model, HomogeneousBlockUnderUniaxialDisplacementIsTheLinearField) {
    Build(3, 2, 1, 2, 2.0, 1.0, 1.5, false);
    const double nu = sb->Materials[0].Nu, delta = 0.03, depth = 1.5;
    // Rollers on x = 0, y = 0 and z = 0; the top face moved down by delta. The stress is
    // uniaxial: uz = -delta z / depth, ux = nu delta x / depth, uy = nu delta y / depth.
    SetLoads(3, {Face(0, kUx, 0.0), Face(2, kUy, 0.0), Face(4, kUz, 0.0), Face(5, kUz, -delta)});
    SolveWinStruct* sw = GetAllWinStruct()->Solve;
    sw->SolverMethod = kSolverCG;
    sw->RelEuclidFlag = 0;
    StopAfter(300);
    ASSERT_EQ(1, Solve());

    double worst = 0.0;
    for (int k = 0; k < f->nnz; ++k)
        for (int j = 0; j < f->nny; ++j)
            for (int i = 0; i < f->nnx; ++i) {
                const int n = i + j * f->nnx + k * f->nnx * f->nny;
                const double x = i * f->la, y = j * f->lb, z = k * f->lc;
                worst = std::max({worst, std::fabs(f->Ux[n] - nu * delta * x / depth),
                                  std::fabs(f->Uy[n] - nu * delta * y / depth),
                                  std::fabs(f->Uz[n] + delta * z / depth)});
            }
    EXPECT_LE(worst, 1e-14 * delta);
}

// The measures of a solid level against sums over the assembled operator, for a field
// that is not a solution; then for the exact solution all three are 0 up to round-off.
TEST_F(Model, MeasuresOfASolidLevelEqualTheAssembledSums) {
    Build(3, 2, 1, 1, 2.0, 1.2, 1.0);
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> uni(-1.0, 1.0);
    for (int d = 0; d < f->NumDof; ++d) {
        f->BCFlag[d] = uni(rng) < -0.5 ? 1 : 0;
        f->BCValues[d] = uni(rng);
        f->U[d] = uni(rng);
    }
    const Eigen::SparseMatrix<double> K = assembled3d::AssembleStiffness(*f, sb->Materials);
    const auto expected = [&](const VectorXd& u) {
        const VectorXd F = K * u;
        double r2 = 0.0, e2 = 0.0, s2 = 0.0, ee = 0.0, se = 0.0;
        for (int d = 0; d < f->NumDof; ++d) {
            if (f->BCFlag[d]) {
                s2 += F(d) * F(d);
                se += F(d) * u(d);
            } else {
                const double r = f->BCValues[d] - F(d);
                r2 += r * r;
                e2 += r * r;
                s2 += f->BCValues[d] * f->BCValues[d];
                ee += std::fabs(r * u(d));
                se += f->BCValues[d] * u(d);
            }
        }
        return std::vector<double>{std::sqrt(r2), std::sqrt(e2) / std::sqrt(s2), ee / se};
    };
    const std::vector<double> want = expected(U3());
    ComputeEuclideanNorm();
    ComputeRelEuclideanError();
    ComputeRelEnergyError();
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(sb->ErrorValue[k], want[k], 1e-12 * std::fabs(want[k])) << k;

    VectorXd direct;
    ASSERT_TRUE(assembled3d::DirectSolve(*f, sb->Materials, &direct));
    assembled3d::Unstack(direct, f->Ux, f->Uy, f->Uz, f->NumNodes);
    sb->ErrorTol[0] = sb->ErrorTol[1] = sb->ErrorTol[2] = 1e-9;
    EXPECT_EQ(1, ComputeEuclideanNorm());
    EXPECT_EQ(1, ComputeRelEuclideanError());
    EXPECT_EQ(1, ComputeRelEnergyError());
}

// The check times the 3D sweep on the first node plane, once per level, on the state
// the previous solve left: those nodes take what the whole sweep gives them, every
// other node keeps its value. The truth is the whole sweep with every node above the
// first plane held.
TEST_F(Model, SystemCheckOfASolidModelSweepsTheFirstPlaneWithTheSolidSweep) {
    Build(3, 2, 1, 1, 2.0, 1.2, 1.0);
    const int plane = f->nnx * f->nny;
    ASSERT_GT(f->nnz, 2);
    for (int n = f->NumNodes - plane; n < f->NumNodes; ++n) f->BCFlagX[n] = f->BCFlagY[n] = f->BCFlagZ[n] = 1;
    // Forces on a first-plane node and on one above it, and a previous result everywhere.
    f->BCValuesZ[1] = -1.0;
    f->BCValuesX[plane + 1] = 0.5;
    for (int n = 0; n < f->NumNodes; ++n) {
        f->Ux[n] = 1e-3 * (n % 5);
        f->Uy[n] = -2e-3 * (n % 3);
        f->Uz[n] = 1e-3 * (n % 7);
    }
    std::vector<double> ux = Copy(f->Ux, f->NumNodes), uy = Copy(f->Uy, f->NumNodes), uz = Copy(f->Uz, f->NumNodes);
    std::vector<int> held[3] = {Copy(f->BCFlagX, f->NumNodes), Copy(f->BCFlagY, f->NumNodes),
                                Copy(f->BCFlagZ, f->NumNodes)};
    for (auto& flags : held) std::fill(flags.begin() + plane, flags.end(), 1);
    for (int s = 0; s < sb->NumLevels; ++s)
        GetLocalDisplacements_GS_3d(f->nnx, f->nny, f->nnz, sb->Materials, f->EModul, f->EModulInt, ux.data(),
                                    uy.data(), uz.data(), 1.0, held[0].data(), held[1].data(), held[2].data(),
                                    f->BCValuesX, f->BCValuesY, f->BCValuesZ);
    const std::vector<double> before = Copy(f->Uz, f->NumNodes), beforeX = Copy(f->Ux, f->NumNodes);
    int passed = -1;
    const std::string out = CaptureStdout([&] { passed = SystemCheck2(); });
    EXPECT_EQ(1, passed);
    EXPECT_EQ(0u, out.find("\nSystem Check: "));
    EXPECT_NE(before[1], f->Uz[1]) << "the forced first-plane node moved";
    EXPECT_EQ(beforeX[plane + 1], f->Ux[plane + 1]) << "a forced node above the first plane kept its value";
    EXPECT_EQ(uz, Copy(f->Uz, f->NumNodes));
    EXPECT_EQ(ux, Copy(f->Ux, f->NumNodes));
    EXPECT_EQ(uy, Copy(f->Uy, f->NumNodes));
}

// Every refusal: one line, the solver does not run, and the previous result, the
// boundary arrays and the run state are as they were.
TEST_F(Model, RefusalsSayOneLineAndChangeNothing) {
    const std::string rigid = "Solve refused: the supports leave a rigid motion free (";
    const std::string more = "); prescribe more displacements. Nothing was changed.";
    const std::string tol = "; a switched-on tolerance must be positive, or the solve could never stop. "
                            "Nothing was changed.";
    const double nan = std::numeric_limits<double>::quiet_NaN();
    enum Setting { kNone, kZeroRelEuclid, kNegativeEuclid, kNaNEnergy };
    struct Case {
        const char* name;
        int dim;
        std::vector<OneLoad> loads;
        int method;
        Setting setting;
        std::string line;
    };
    // Plane edges: 0 bottom, 1 right, 2 top, 3 left; Ux 0, Uy 1, Fx 2, Fy 3.
    const std::vector<OneLoad> planeHeld = {{0, 0, 1, 0.0, 0.0}, {1, 0, 0, 0.0, 0.0}, {0, 2, 3, -1.0, 0.0}};
    const Case cases[] = {
        {"plane, forces only", 2, {{0, 2, 3, -1.0, 0.0}, {0, 1, 2, 1.0, 0.0}}, kSolverGS, kNone,
         rigid + "translation in x, translation in y, rotation about z" + more},
        {"plane, only y held", 2, {{0, 0, 1, 0.0, 0.0}, {0, 2, 3, -1.0, 0.0}}, kSolverCG, kNone,
         rigid + "translation in x" + more},
        {"solid, forces only", 3, {Face(5, kFz, -1.0)}, kSolverCG, kNone,
         rigid + "translation in x, translation in y, translation in z, rotation about x, rotation about y, "
                 "rotation about z" + more},
        {"solid, only z held", 3, {Face(4, kUz, 0.0), Face(5, kFz, -1.0)}, kSolverGS, kNone,
         rigid + "translation in x, translation in y, rotation about z" + more},
        {"plane, zero tolerance", 2, planeHeld, kSolverGS, kZeroRelEuclid,
         "Solve refused: the tolerance of Relative Error Euclid is 0" + tol},
        {"solid, negative tolerance", 3, kClampedBox, kSolverCG, kNegativeEuclid,
         "Solve refused: the tolerance of Euclidean Norm is -1" + tol},
        {"plane, NaN tolerance", 2, planeHeld, kSolverCG, kNaNEnergy,
         "Solve refused: the tolerance of Relative Error Energy is nan" + tol},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Build(c.dim, 2, 2, 1, 1.0, 1.0, 1.0);
        SetLoads(c.dim, c.loads);
        SolveWinStruct* sw = GetAllWinStruct()->Solve;
        sw->SolverMethod = c.method;
        sw->ContinueFlag = 1;
        if (c.setting == kZeroRelEuclid) sw->RelEuclidTol = 0.0;
        if (c.setting == kNegativeEuclid) sw->EuclidNormFlag = 1, sw->EuclidNormTol = -1.0;
        if (c.setting == kNaNEnergy) sw->RelEnergyFlag = 1, sw->RelEnergyTol = nan;
        // A previous result and the boundary arrays of the previous solve.
        std::mt19937 rng(3);
        std::uniform_real_distribution<double> uni(-1.0, 1.0);
        for (MGBlock* lv : {&sb->Levels[0], f})
            for (int d = 0; d < lv->NumDof; ++d) {
                lv->U[d] = uni(rng);
                lv->BCFlag[d] = uni(rng) < 0.0;
                lv->BCValues[d] = uni(rng);
            }
        const LevelState fine(*f), coarse(sb->Levels[0]);
        const SolveBlock record = *sb;
        GetGraphicBlock()->RunFlag = kRunStop;

        std::string out;
        EXPECT_EQ(0, Solve(&out));
        EXPECT_EQ(c.line, LastSaid());
        if (c.dim == 2) {
            EXPECT_EQ(c.line + "\n", out);
        }
        EXPECT_NE(std::string::npos, out.find(c.line + "\n"));
        EXPECT_EQ(std::string::npos, out.find("System Check"));
        EXPECT_EQ(0, calls);
        EXPECT_TRUE(fine == LevelState(*f));
        EXPECT_TRUE(coarse == LevelState(sb->Levels[0]));
        EXPECT_EQ(record.PreCondFlag, sb->PreCondFlag);
        EXPECT_EQ(record.ErrorTol[1], sb->ErrorTol[1]);
        EXPECT_EQ(kRunStop, GetGraphicBlock()->RunFlag);
        TearDown();
    }
}

// A solid solve starts from zero even when "Continue computation" is set: one
// Gauss-Seidel iteration from two different previous fields gives the same field.
TEST_F(Model, SolidSolveStartsFromZeroEvenWhenContinuing) {
    std::vector<double> results[2];
    for (int start = 0; start < 2; ++start) {
        Build(3, 2, 2, 1, 2.0, 1.2, 1.0);
        SetLoads(3, kClampedBox);
        SolveWinStruct* sw = GetAllWinStruct()->Solve;
        sw->SolverMethod = kSolverGS;
        sw->ContinueFlag = 1;
        StopAfter(1);
        for (int d = 0; d < f->NumDof; ++d) f->U[d] = start == 0 ? 0.0 : 0.3 * d;
        ASSERT_EQ(1, Solve());
        results[start] = Copy(f->U, f->NumDof);
        TearDown();
    }
    EXPECT_EQ(results[0], results[1]);
    EXPECT_NE(results[0], std::vector<double>(results[0].size(), 0.0));
}

// Grains of Poisson's ratio -0.9 in a matrix of 0.2: the node's divisor must be its true
// diagonal, brick by brick (the sum of moduli times one brick's entry is about six times
// too small next to such a grain and the sweep diverges). Gauss-Seidel then reaches the
// direct solve in both dimensions; the plain multigrid cycle, whose coarse levels carry
// the matrix's ratio, is refused with one line.
TEST_F(Model, AuxeticGrainsConvergeUnderGaussSeidelAndAreRefusedByThePlainCycle) {
    const std::vector<OneLoad> planeHeld = {{0, 0, 1, 0.0, 0.0}, {1, 0, 0, 0.0, 0.0}, {0, 2, 3, -1.0, 0.0}};
    for (const int dim : {2, 3}) {
        SCOPED_TRACE(dim);
        Build(dim, 2, 2, 1, 2.0, 1.2, 1.0);
        sb->Materials[1].Nu = -0.9;
        ASSERT_EQ(1, BuildStiffnessMatrices());
        SetLoads(dim, dim == 3 ? kClampedBox : planeHeld);
        SolveWinStruct* sw = GetAllWinStruct()->Solve;
        sw->SolverMethod = kSolverGS;
        sw->RelEuclidFlag = 1;
        sw->RelEuclidTol = 1e-12;
        StopAfter(20000);
        std::string out;
        ASSERT_EQ(1, Solve(&out));
        EXPECT_LT(calls, 20000) << "stopped by the cap, not by the tolerance";
        VectorXd direct;
        if (dim == 3) {
            ASSERT_TRUE(assembled3d::DirectSolve(*f, sb->Materials, &direct));
            EXPECT_LE((U3() - direct).norm(), 1e-8 * direct.norm());
        } else {
            ASSERT_TRUE(assembled::DirectSolve(*f, sb->Materials, &direct));
            EXPECT_LE((assembled::Stack(f->Ux, f->Uy, f->NumNodes) - direct).norm(), 1e-8 * direct.norm());
        }
        sw->SolverMethod = kSolverMGCycle;
        const LevelState before(*f);
        EXPECT_EQ(0, Solve(&out));
        EXPECT_EQ(LastSaid(), "Solve refused: MG - Cycle may diverge here: material 1 has Poisson's ratio -0.9 against "
                              "the matrix's 0.2, so it is 12 times stiffer in shear on the finest level than on the "
                              "coarse levels (at most 2.5 converges); use MGCG, CG or Gauss-Seidel. Nothing was changed.");
        EXPECT_TRUE(LevelState(*f) == before);
        TearDown();
    }
}

// Moduli and loads whose products leave the double range are refused before anything
// changes: a force on a modulus of 1e-300 overflows every displacement, and a prescribed
// displacement on it gives forces whose squares underflow to a residual of exactly 0.
TEST_F(Model, ModuliAndLoadsBeyondTheDoubleRangeAreRefusedWithOneLine) {
    struct Case {
        const char* name;
        double modulus;
        OneLoad load;
        bool accepted;
    };
    const Case cases[] = {
        {"force on 1e-300", 1e-300, Face(5, kFz, -1e30), false},
        {"displacement on 1e-300", 1e-300, Face(5, kUz, -5.0), false},
        {"tiny force on 1e30", 1e30, Face(5, kFz, -1e-140), false},
        {"displacement on 1", 1.0, Face(5, kUz, -5.0), true},
        {"force on 1e-200", 1e-200, Face(5, kFz, -1e30), false},
        {"force on 1e-20", 1e-20, Face(5, kFz, -1.0), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Build(3, 2, 2, 1, 1.0, 1.0, 1.0, false);
        for (int e = 0; e < f->NumNodes; ++e) f->EModul[e] = c.modulus;
        SetLoads(3, {Face(4, kUx, 0.0), Face(4, kUy, 0.0), Face(4, kUz, 0.0), c.load});
        SolveWinStruct* sw = GetAllWinStruct()->Solve;
        sw->SolverMethod = kSolverCG;
        sw->RelEuclidFlag = 1;
        sw->RelEuclidTol = 1e-10;
        StopAfter(500);
        const LevelState before(*f);
        std::string out;
        const int ran = Solve(&out);
        if (c.accepted) {
            EXPECT_EQ(1, ran) << out;
            EXPECT_LT(sb->ErrorValue[1], 1e-10);
            bool finite = true;
            for (int d = 0; d < f->NumDof; ++d) finite = finite && std::isfinite(f->U[d]);
            EXPECT_TRUE(finite);
            EXPECT_NE(f->Uz[f->NumNodes - 1], 0.0);
        } else {
            EXPECT_EQ(0, ran) << out;
            EXPECT_EQ(LastSaid().rfind("Solve refused: moduli from ", 0), 0u) << LastSaid();
            EXPECT_NE(LastSaid().find("Nothing was changed."), std::string::npos);
            EXPECT_TRUE(LevelState(*f) == before);
        }
        TearDown();
    }
}

// The solver record for the finite-guard tests: `method` with the V-cycle preconditioner
// and a relative Euclidean tolerance no solve reaches, so only the guard or a Stop ends it.
static void UseSolverThatNeverConverges(int method) {
    SolveWinStruct* sw = GetAllWinStruct()->Solve;
    sw->SolverMethod = method;
    sw->PreCondType = kPreCondMGCycle;
    sw->RelEuclidFlag = 1;
    sw->RelEuclidTol = 1e-300;
    GetCycleSettings() = {kCycleV, 1.0};
    std::remove("cycle.tmp");
}

// Conjugate gradients and MGCG copy the displacements only before a step that could take
// one out of the range in which K u stays finite: a displacement of 1e300 (set at the third
// control call) makes the next step such a step, K u overflows at the control call after
// it, and the displacements from before that step are put back. A NaN written into the
// displacements from outside (nothing in the solver writes one) stops the next step before
// it is taken; no copy of the state before it exists, so the start is put back.
TEST_F(Model, AKrylovStepThatCouldOverflowIsTakenFromAKeptCopy) {
    const std::vector<OneLoad> planeHeld = {{0, 0, 1, 0.0, 0.0}, {1, 0, 0, 0.0, 0.0}, {0, 2, 3, -1.0, 0.0}};
    for (const int method : {kSolverCG, kSolverMGCG})
    for (const bool nan : {false, true}) {
        SCOPED_TRACE("method " + std::to_string(method) + (nan ? ", NaN" : ", 1e300"));
        Build(2, 4, 4, 2, 1.0, 1.0, 1.0);
        SetLoads(2, planeHeld);
        UseSolverThatNeverConverges(method);
        std::vector<double> kept;
        calls = 0;
        GetUiHooks().redraw = [&] {
            if (++calls == 3) {
                for (int d = 0; d < f->NumDof; ++d)
                    if (!f->BCFlag[d]) {
                        f->U[d] = nan ? std::numeric_limits<double>::quiet_NaN() : 1e300;
                        break;
                    }
                kept.assign(f->U, f->U + f->NumDof);
                if (nan) kept.assign(f->NumDof, 0.0);
            }
            if (calls >= 50) GetGraphicBlock()->RunFlag = kRunStop;
        };
        std::string out;
        ASSERT_EQ(kSolveNotFinite, Solve(&out)) << out;
        EXPECT_NE(out.find(nan ? "\nthe solution is no longer a finite number: a displacement became NaN or infinite"
                               : "\nthe solution is no longer a finite number: the relative Euclidean error became "),
                  std::string::npos)
            << out;
        EXPECT_NE(out.find(nan ? " in iteration 3; the solve stopped and the displacements the solve started from are "
                                 "kept.\n"
                               : " in iteration 3; the solve stopped and the displacements of iteration 2 are kept.\n"),
                  std::string::npos)
            << out;
        EXPECT_EQ(calls, 3);
        ASSERT_EQ(kept.size(), static_cast<size_t>(f->NumDof));
        EXPECT_EQ(Copy(f->U, f->NumDof), kept);
        TearDown();
    }
}

// A displacement that turns into NaN during a solve (as an overflow would leave it) stops
// every solver at its next control call with one line; the displacements of the last
// finite control call are put back, so nothing NaN is held, and the solve counts as failed.
// Conjugate gradients and MGCG keep no copy at the control calls: their NaN enters where
// their own step would carry it into the displacements, the search direction, and the
// step is never taken.
TEST_F(Model, ASolveThatMeetsNaNStopsWithTheLineAndKeepsTheLastFiniteDisplacements) {
    const std::vector<OneLoad> planeHeld = {{0, 0, 1, 0.0, 0.0}, {1, 0, 0, 0.0, 0.0}, {0, 2, 3, -1.0, 0.0}};
    for (const int dim : {2, 3}) {
        for (const int method : {kSolverCG, kSolverGS, kSolverMGCycle, kSolverMGCG}) {
            SCOPED_TRACE(std::to_string(dim) + "D, method " + std::to_string(method));
            Build(dim, 4, 4, 2, 1.0, 1.0, 1.0);
            SetLoads(dim, dim == 3 ? kClampedBox : planeHeld);
            UseSolverThatNeverConverges(method);
            // At the third control call, after the state was kept, a free displacement
            // (a free entry of the search direction) turns into NaN.
            const bool krylov = method == kSolverCG || method == kSolverMGCG;
            std::vector<double> kept;
            calls = 0;
            GetUiHooks().redraw = [&] {
                if (++calls == 3) {
                    kept.assign(f->U, f->U + f->NumDof);
                    double* hit = krylov ? f->P : f->U;
                    for (int d = 0; d < f->NumDof; ++d)
                        if (!f->BCFlag[d]) {
                            hit[d] = std::numeric_limits<double>::quiet_NaN();
                            break;
                        }
                }
                if (calls >= 50) GetGraphicBlock()->RunFlag = kRunStop;
            };
            std::string out;
            ASSERT_EQ(kSolveNotFinite, Solve(&out)) << out;
            EXPECT_NE(out.find(std::string("\nthe solution is no longer a finite number: ") +
                               (krylov ? "p.q became nan" : "a displacement became NaN or infinite") +
                               " in iteration 3; the solve stopped and the displacements of iteration 2 are kept.\n"),
                      std::string::npos)
                << out;
            EXPECT_EQ(LastSaid().rfind("the solution is no longer a finite number: ", 0), 0u);
            EXPECT_EQ(calls, 3);
            ASSERT_EQ(kept.size(), static_cast<size_t>(f->NumDof));
            EXPECT_EQ(Copy(f->U, f->NumDof), kept);
            TearDown();
        }
    }
}

}  // namespace
