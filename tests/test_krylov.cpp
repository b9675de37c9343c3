// Conjugate gradients and MGCG on a two-material plane model whose materials differ
// in Poisson's ratio, against an assembled direct solve; the printed lines; the clean
// ends at a zero residual and at p.q = 0; the refusal of an unknown preconditioner; Omega in every
// preconditioner.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "solver/driver.h"
#include "solver/krylov.h"
#include "solver/level_ops.h"
#include "solver/multigrid.h"
#include "support/capture.h"
#include "support/plane_model.h"
#include "support/reference_cycles.h"

namespace {
::testing::Environment* const kTempDir = ::testing::AddGlobalTestEnvironment(new planemodel::TempDirEnvironment);

using refcycle::ExpectPrescribedKept;

std::vector<double> Values(const MGBlock* f) { return std::vector<double>(f->U, f->U + f->NumDof); }
}  // namespace

TEST(ConjugateGradient, ConvergesToTheDirectSolutionWithEachMaterialsOwnMatrix) {
    planemodel::Model m({3, 2, 3, true, false});
    const Eigen::VectorXd direct = m.Direct();
    // The single material-0 matrix describes another model: its solution is far off.
    Eigen::VectorXd other;
    ASSERT_TRUE(assembled::DirectSolve(*m.finest, m.sb->Materials, &other, 0));
    ASSERT_GT((other - direct).norm(), 1e-3 * direct.norm());

    m.StopNear(direct, 1e-11, 5000);
    const std::string out = CaptureStdout([&] { EXPECT_EQ(1, CGSolver2and3d(m.sb, m.finest)); });
    EXPECT_LT(m.calls, 5000);
    EXPECT_LE((m.Finest() - direct).norm(), 1e-8 * direct.norm());
    EXPECT_EQ(m.calls - 1, m.sb->Iteration);
    ExpectPrescribedKept(m.finest);

    // Three diagnostic lines per iteration; the first iteration's values checked
    // against the assembled system: rho = |r0|^2, sigma = r0.K r0 at free dofs.
    const Eigen::SparseMatrix<double> K = assembled::AssembleStiffness(*m.finest, m.sb->Materials);
    const Eigen::VectorXi mask = assembled::PrescribedMask(*m.finest);
    Eigen::VectorXd u0 = Eigen::VectorXd::Zero(direct.size());
    for (int i = 0; i < u0.size(); ++i)
        if (mask[i]) u0[i] = direct[i];
    Eigen::VectorXd r0 = assembled::ExternalForce(*m.finest) - K * u0;
    for (int i = 0; i < r0.size(); ++i)
        if (mask[i]) r0[i] = 0.0;
    Eigen::VectorXd q0 = K * r0;
    for (int i = 0; i < q0.size(); ++i)
        if (mask[i]) q0[i] = 0.0;
    double rho = 0, sigma = 0, alpha = 0;
    ASSERT_EQ(3, std::sscanf(out.c_str(), "tmp1: %lf\ntmp2: %lf\nalpha: %lf\n", &rho, &sigma, &alpha)) << out;
    EXPECT_NEAR(r0.squaredNorm(), rho, 1e-6 * rho + 1e-6);
    EXPECT_NEAR(r0.dot(q0), sigma, 1e-6 * sigma + 1e-6);
    EXPECT_NEAR(rho / sigma, alpha, 1e-6);
    std::istringstream lines(out);
    std::string line;
    long tmp1 = 0, tmp2 = 0, alphas = 0;
    while (std::getline(lines, line)) {
        tmp1 += line.rfind("tmp1: ", 0) == 0;
        tmp2 += line.rfind("tmp2: ", 0) == 0;
        alphas += line.rfind("alpha: ", 0) == 0;
    }
    EXPECT_EQ(m.calls, tmp1);
    EXPECT_EQ(m.calls, tmp2);
    EXPECT_EQ(m.calls, alphas);
}

TEST(MGCG, EveryPreconditionerConvergesToTheDirectSolution) {
    struct Case {
        const char* name;
        int preCond, cycleType;
        long maxIterations;
    };
    const Case cases[] = {
        {"MG - Cycle, V", 0, kCycleV, 40}, {"MG - Cycle, W", 0, kCycleW, 40}, {"MG - Cycle, MyCycle", 0, kCycleMy, 40},
        {"MG - CS", 1, kCycleV, 40},       {"MG - V", 2, kCycleV, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        planemodel::Model m({2, 2, 5, true, true});
        std::remove("cycle.tmp");
        GetCycleSettings() = {c.cycleType, 2.0};
        m.sb->PreCondType = c.preCond;
        const Eigen::VectorXd direct = m.Direct();
        m.StopNear(direct, 1e-11, 5000);
        CaptureStdout([&] { EXPECT_EQ(1, MGCGSolver(5, &m.sw, m.sb, m.finest, m.levels)); });
        EXPECT_LT(m.calls, c.maxIterations);
        EXPECT_LE((m.Finest() - direct).norm(), 1e-8 * direct.norm());
        ExpectPrescribedKept(m.finest);
        // The preconditioner level's own force vector is back in place.
        MGBlock* pre = &m.sb->PreLevels[4];
        EXPECT_EQ(pre->BCValues, pre->BCValuesX);
        EXPECT_EQ(pre->BCValues + pre->NumNodes, pre->BCValuesY);
    }
}

TEST(MGCG, BuildsMissingPreconditionerLevels) {
    planemodel::Model m({2, 2, 3, true, false});
    ASSERT_EQ(0, m.sb->PreCondFlag);
    m.sb->PreCondType = 2;
    const Eigen::VectorXd direct = m.Direct();
    m.StopNear(direct, 1e-11, 200);
    CaptureStdout([&] { MGCGSolver(3, &m.sw, m.sb, m.finest, m.levels); });
    EXPECT_EQ(1, m.sb->PreCondFlag);
    EXPECT_LE((m.Finest() - direct).norm(), 1e-8 * direct.norm());
}

TEST(Krylov, ProblemInEquilibriumEndsCleanly) {
    planemodel::Model m({2, 2, 3, false, true});
    m.sb->PreCondType = 0;
    m.StopWhen([] { return false; }, 10);
    std::string out = CaptureStdout([&] { EXPECT_EQ(1, CGSolver2and3d(m.sb, m.finest)); });
    EXPECT_EQ("tmp1: 0.000000\nConjugate Gradient stopped: the residual is exactly 0; the displacements are kept.\n",
              out);
    out = CaptureStdout([&] { EXPECT_EQ(1, MGCGSolver(3, &m.sw, m.sb, m.finest, m.levels)); });
    EXPECT_EQ("MGCG stopped: the residual is exactly 0; the displacements are kept.\n", out);
    EXPECT_EQ(0, m.calls);
    for (double v : Values(m.finest)) EXPECT_EQ(0.0, v);
}

TEST(MGCG, CoarseCorrectionsOnTwoLevelsEndCleanly) {
    // "MG - CS" uses no level on a two-level hierarchy: z = 0, so p.q = 0 at once.
    planemodel::Model m({4, 4, 2, true, true});
    m.sb->PreCondType = 1;
    m.StopWhen([] { return false; }, 10);
    const std::vector<double> before = Values(m.finest);
    const std::string out = CaptureStdout([&] { EXPECT_EQ(1, MGCGSolver(2, &m.sw, m.sb, m.finest, m.levels)); });
    EXPECT_EQ("MGCG stopped: p.q = 0, no further step is possible; the displacements are kept.\n", out);
    EXPECT_EQ(before, Values(m.finest));
    EXPECT_EQ(0, m.calls);
}

TEST(MGCG, RefusesUnknownPreconditioners) {
    planemodel::Model m({2, 2, 3, true, true});
    const std::vector<double> before = Values(m.finest);
    m.sb->PreCondType = 5;
    std::string out = CaptureStdout([&] { MGCGSolver(3, &m.sw, m.sb, m.finest, m.levels); });
    EXPECT_EQ("MGCG refused: preconditioner 5 is none of MG - Cycle, MG - CS, MG - V. Nothing was changed.\n", out);
    EXPECT_EQ(before, Values(m.finest));
}

// The first MGCG step with every preconditioner against the same step written out from
// the level operations, bit for bit, for omega 1 and 0.7: a preconditioner cycle that
// relaxes with another factor than the window's Omega fails here.
TEST(MGCG, PreconditionerRelaxesWithTheWindowsOmega) {
    const int L = 4;
    planemodel::Model m({2, 2, L, true, true});
    MaterialBlock* mats = m.sb->Materials;
    GetCycleSettings() = {kCycleW, 1.0};
    std::remove("cycle.tmp");
    CaptureStdout([] { CreateCycle(); });
    const std::vector<int> table(m.sb->Cycle, m.sb->Cycle + m.sb->CycleLength);
    const refcycle::Snapshot start(m.levels, L);
    const int reps = TruncToInt(m.sw.Repititions);
    MGBlock& f = *m.finest;
    MGBlock* pre = m.sb->PreLevels;

    // u += alpha z with z one cycle from 0 on the preconditioner levels for r = f - K u.
    const auto firstStep = [&](int type, double w) {
        LevelResidual(f, mats, f.R);
        MGBlock& top = pre[L - 1];
        double* ownX = top.BCValuesX;
        double* ownY = top.BCValuesY;
        top.BCValuesX = f.Rx;
        top.BCValuesY = f.Ry;
        LevelClearDisplacements(top);
        if (type == kPreCondMGCycle) refcycle::TablePass(table, pre, mats, w, -1, true);
        if (type == kPreCondMGCS) refcycle::CoarseCorrections(L, pre, mats, w, reps);
        if (type == kPreCondMGV) refcycle::VCycle(L - 1, pre, mats, w);
        top.BCValuesX = ownX;
        top.BCValuesY = ownY;
        LevelCopy(f, f.P, top.U);
        const double rho = LevelDot(f, f.R, f.P);
        LevelProduct(f, mats, f.P, f.Q);
        LevelUpdate(f, rho / LevelDot(f, f.P, f.Q), f.U, f.R, f.P, f.Q);
    };
    for (int type : {kPreCondMGCycle, kPreCondMGCS, kPreCondMGV}) {
        std::vector<double> want[2];
        const double omegas[2] = {1.0, 0.7};
        for (int o = 0; o < 2; ++o) {
            SCOPED_TRACE("preconditioner " + std::to_string(type) + ", omega " + std::to_string(omegas[o]));
            start.Restore();
            m.sw.Omega = omegas[o];
            m.sb->PreCondType = type;
            m.StopWhen([] { return false; }, 1);
            GetGraphicBlock()->RunFlag = kRunGo;
            CaptureStdout([&] { MGCGSolver(L, &m.sw, m.sb, m.finest, m.levels); });
            ASSERT_EQ(1, m.calls);
            const std::vector<double> got = Values(m.finest);
            start.Restore();
            firstStep(type, omegas[o]);
            want[o] = Values(m.finest);
            EXPECT_EQ(want[o], got);
        }
        EXPECT_NE(want[0], want[1]) << "preconditioner " << type << ": omega makes no difference";
    }
}

// Conjugate gradients want a symmetric preconditioner. One pass of a table that goes
// down and up with the same sweeps (V, Smooth 1 and 2; the coarsest level solved
// exactly) relaxes forward on the way down and backward on the way up, and is then a
// symmetric operator on the free degrees of freedom (see the helper for what is checked).
TEST(MGCG, VTablePreconditionerIsSymmetric) {
    const int L = 4;
    planemodel::Model m({3, 2, L, true, true});
    refcycle::ExpectSymmetricVTablePreconditioner(m.sb, &m.sw, L);
}
