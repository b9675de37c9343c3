// Multigrid cycles: the cycle tables of every type, the ./cycle.tmp text and its
// reader (tables of another hierarchy, malformed files), the table executor against
// an assembled direct solve (every type and preconditioner at a multigrid rate, the
// coarsest level solved exactly, also with a void element), and the work of one V-cycle
// against plain sweeps.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <random>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "solver/coarse_solve.h"
#include "solver/krylov.h"
#include "solver/level_ops.h"
#include "solver/multigrid.h"
#include "solver/residual.h"
#include "solver/smoother.h"
#include "solver/transfer.h"
#include "support/capture.h"
#include "support/plane_model.h"
#include "support/reference_cycles.h"

namespace {
::testing::Environment* const kTempDir = ::testing::AddGlobalTestEnvironment(new planemodel::TempDirEnvironment);

std::string ReadFile(const char* name) {
    std::ifstream in(name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}
void WriteFile(const char* name, const std::string& text) {
    std::ofstream out(name, std::ios::binary);
    out << text;
}

std::vector<int> Table() {
    SolveBlock* sb = GetSolveBlock();
    return std::vector<int>(sb->Cycle, sb->Cycle + sb->CycleLength);
}

// Pairs of the given levels with s sweeps each, terminating pair appended.
std::vector<int> Pairs(const std::vector<int>& levels, int s) {
    std::vector<int> t;
    for (int l : levels) t.insert(t.end(), {l, s});
    t.insert(t.end(), {-1, -1});
    return t;
}

// The text ./cycle.tmp must hold for a table.
std::string FileText(const std::vector<int>& t) {
    std::string s = std::to_string(t.size()) + "\n";
    for (size_t i = 0; i < t.size(); i += 2) s += std::to_string(t[i]) + "," + std::to_string(t[i + 1]) + ",\n";
    return s;
}

// A SolveBlock with only a level count, enough for the table builder.
struct TableOnly {
    explicit TableOnly(int L) {
        InitSolveBlock();
        sb = GetSolveBlock();
        sb->NumLevels = L;
        std::remove("cycle.tmp");
    }
    ~TableOnly() {
        if (sb->CycleLength > 0) FreeVector(sb->Cycle);
        sb->Cycle = nullptr;
        sb->CycleLength = 0;
        sb->NumLevels = 0;
    }
    SolveBlock* sb;
};

double Norm(const MGBlock* lv, const double* x, const double* y) {
    double s = 0;
    for (int n = 0; n < lv->NumNodes; ++n) s += x[n] * x[n] + y[n] * y[n];
    return std::sqrt(s);
}

double ResidualNorm(SolveBlock* sb, MGBlock* f) {
    std::vector<double> rx(f->NumNodes), ry(f->NumNodes);
    GetRestoringForce2(f->nnx, f->nny, f->EModul, f->EModulInt, sb->Materials, f->Ux, f->Uy, rx.data(), ry.data(),
                       f->BCFlagX, f->BCFlagY, f->BCValuesX, f->BCValuesY);
    return Norm(f, rx.data(), ry.data());
}

// Marks the free dofs of the finest level that no element stiffens (every element around
// the node has modulus 0) as held at their present values, solves the rest directly, and
// restores the flags and values: the solution of the part of the model that carries load.
Eigen::VectorXd DirectHoldingVoidNodes(const planemodel::Model& m) {
    MGBlock* f = m.finest;
    std::vector<bool> stiff(f->NumNodes, false);
    for (int j = 0; j < f->ney; ++j)
        for (int i = 0; i < f->nex; ++i)
            if (f->EModul[i + j * f->nex] != 0.0)
                for (int n : {i + j * f->nnx, i + 1 + j * f->nnx, i + (j + 1) * f->nnx, i + 1 + (j + 1) * f->nnx})
                    stiff[n] = true;
    const std::vector<int> flags(f->BCFlag, f->BCFlag + f->NumDof);
    const std::vector<double> values(f->BCValues, f->BCValues + f->NumDof);
    for (int d = 0; d < f->NumDof; ++d)
        if (!stiff[d % f->NumNodes] && !f->BCFlag[d]) {
            f->BCFlag[d] = 1;
            f->BCValues[d] = f->U[d];
        }
    Eigen::VectorXd u;
    EXPECT_TRUE(assembled::DirectSolve(*f, m.sb->Materials, &u));
    std::copy(flags.begin(), flags.end(), f->BCFlag);
    std::copy(values.begin(), values.end(), f->BCValues);
    return u;
}

// ./cycle.tmp removed and the table of `type` with `smooth` sweeps a pair built.
void FreshCycle(int type, double smooth) {
    std::remove("cycle.tmp");
    GetCycleSettings() = {type, smooth};
    CaptureStdout([] { CreateCycle(); });
}

using refcycle::ExpectPrescribedKept;
}  // namespace

TEST(CycleTable, EveryTypeForOneToFourLevels) {
    struct Case {
        int type, L, s;
        std::vector<int> table;
    };
    const std::vector<Case> cases = {
        {kCycleV, 1, 1, Pairs({0}, 1)},
        {kCycleV, 2, 1, Pairs({1, 0, 1}, 1)},
        {kCycleV, 3, 1, Pairs({2, 1, 0, 1, 2}, 1)},
        {kCycleV, 4, 1, Pairs({3, 2, 1, 0, 1, 2, 3}, 1)},
        {kCycleF, 1, 1, Pairs({0}, 1)},
        {kCycleF, 2, 1, Pairs({1, 0, 1}, 1)},
        {kCycleF, 3, 1, Pairs({2, 1, 0, 1, 0, 1, 2}, 1)},
        {kCycleF, 4, 1, Pairs({3, 2, 1, 0, 1, 0, 1, 2, 1, 0, 1, 2, 3}, 1)},
        {kCycleW, 1, 1, Pairs({0}, 1)},
        {kCycleW, 2, 1, Pairs({1, 0, 1}, 1)},
        {kCycleW, 3, 1, Pairs({2, 1, 0, 1, 0, 1, 2}, 1)},
        {kCycleW, 4, 1, Pairs({3, 2, 1, 0, 1, 0, 1, 2, 1, 0, 1, 0, 1, 2, 3}, 1)},
        {kCycleMy, 1, 1, {0, 1, -1, -1}},
        {kCycleMy, 2, 1, {1, 1, 0, 1, 1, 1, -1, -1}},
        {kCycleMy, 3, 2, {2, 2, 0, 8, 2, 2, 1, 2, 2, 2, -1, -1}},
        {kCycleMy, 4, 1, {3, 1, 0, 9, 3, 1, 1, 4, 3, 1, 2, 1, 3, 1, -1, -1}},
        {kCycleV, 2, 0, Pairs({1, 0, 1}, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.type) + " L " + std::to_string(c.L) + " s " + std::to_string(c.s));
        TableOnly t(c.L);
        GetCycleSettings() = {c.type, static_cast<double>(c.s)};
        const std::string out = CaptureStdout([] { EXPECT_EQ(1, CreateCycle()); });
        EXPECT_EQ("\nCycle Type:" + std::to_string(c.type) + "\n", out);
        EXPECT_EQ(c.table, Table());
        EXPECT_EQ(static_cast<int>(c.table.size()), t.sb->CycleLength);
        EXPECT_EQ(FileText(c.table), ReadFile("cycle.tmp"));
    }
    // The number of entries of F and W for a deeper hierarchy.
    for (int L = 2; L <= 7; ++L) {
        TableOnly t(L);
        GetCycleSettings() = {kCycleF, 1.0};
        CaptureStdout([] { CreateCycle(); });
        EXPECT_EQ(2 * (L + (L - 1) * (L - 1)) + 2, t.sb->CycleLength) << "F, L " << L;
        GetCycleSettings() = {kCycleW, 1.0};
        CaptureStdout([] { CreateCycle(); });
        EXPECT_EQ(2 * ((1 << L) - 1) + 2, t.sb->CycleLength) << "W, L " << L;
    }
}

TEST(CycleTable, VCycleFileTextAndTruncatedSmooth) {
    TableOnly t(3);
    GetCycleSettings() = {kCycleV, 1.0};
    CaptureStdout([] { CreateCycle(); });
    EXPECT_EQ(12, t.sb->CycleLength);
    EXPECT_EQ("12\n2,1,\n1,1,\n0,1,\n1,1,\n2,1,\n-1,-1,\n", ReadFile("cycle.tmp"));

    GetCycleSettings() = {kCycleF, 2.7};
    CaptureStdout([] { CreateCycle(); });
    EXPECT_EQ(Pairs({2, 1, 0, 1, 0, 1, 2}, 2), Table());
}

TEST(CycleTable, CreateButtonStoresTheSettingsAndNeedsAMesh) {
    TableOnly t(3);
    t.sb->MeshFlag = 0;
    std::string out = CaptureStdout([] { EXPECT_EQ(0, SolveWinCreateCycle(kCycleW, 3.0)); });
    EXPECT_EQ("Create refused: there is no mesh yet; press OK in the mesh window first. Nothing was changed.\n", out);
    EXPECT_EQ(0, t.sb->CycleLength);
    EXPECT_EQ(kCycleW, GetCycleSettings().CycleType);
    EXPECT_EQ(3.0, GetCycleSettings().Smooth);

    planemodel::Model m({2, 2, 3, true, false});
    out = CaptureStdout([] { EXPECT_EQ(1, SolveWinCreateCycle(kCycleMy, 1.0)); });
    EXPECT_EQ("\nCycle Type:3\n", out);
    EXPECT_EQ((std::vector<int>{2, 1, 0, 4, 2, 1, 1, 1, 2, 1, -1, -1}), Table());
}

TEST(CycleFile, ReadBackAHandWrittenTable) {
    TableOnly t(3);
    // Trailing commas are optional; blanks are skipped.
    WriteFile("cycle.tmp", "10\n2,3,\n0,20\n2,0,\n 1,1,\n-1,-1,\n");
    EXPECT_EQ("", CaptureStdout([] { EXPECT_EQ(1, ReadCycle()); }));
    EXPECT_EQ((std::vector<int>{2, 3, 0, 20, 2, 0, 1, 1, -1, -1}), Table());

    // No file: nothing happens.
    std::remove("cycle.tmp");
    EXPECT_EQ("", CaptureStdout([] { EXPECT_EQ(0, ReadCycle()); }));
    EXPECT_EQ(10, t.sb->CycleLength);
}

TEST(CycleFile, MalformedFilesAreRefusedAndRebuiltFromTheSettings) {
    struct Case {
        const char* name;
        const char* text;
    };
    const Case cases[] = {
        {"unreadable count", "twelve\n2,1,\n-1,-1,\n"},
        {"unreadable pair", "6\n2,1,\n1,x,\n-1,-1,\n"},
        {"odd count", "5\n2,1,\n-1,-1,\n"},
        {"fewer pairs than the count", "12\n2,1,\n1,1,\n-1,-1,\n"},
        {"more pairs than the count", "4\n2,1,\n-1,-1,\n0,1,\n"},
        {"level above the hierarchy", "6\n2,1,\n3,1,\n-1,-1,\n"},
        {"negative level inside", "8\n2,1,\n-1,1,\n2,1,\n-1,-1,\n"},
        {"no terminating pair", "6\n2,1,\n1,1,\n2,1,\n"},
        {"empty file", ""},
    };
    const std::vector<int> rebuilt = Pairs({2, 1, 0, 1, 2}, 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TableOnly t(3);
        GetCycleSettings() = {kCycleV, 2.0};
        WriteFile("cycle.tmp", c.text);
        const std::string out = CaptureStdout([] { EXPECT_EQ(0, ReadCycle()); });
        EXPECT_EQ(0u, out.find("./cycle.tmp refused: ")) << out;
        EXPECT_NE(std::string::npos, out.find("; the cycle is rebuilt from the Cycle and Smooth settings.\n"));
        EXPECT_NE(std::string::npos, out.find("\nCycle Type:0\n"));
        EXPECT_EQ(rebuilt, Table());
        EXPECT_EQ(FileText(rebuilt), ReadFile("cycle.tmp"));
    }
}

TEST(CycleSolver, TableOfAnotherHierarchyIsReplacedAndTheFileRewritten) {
    planemodel::Model m({2, 2, 3, true, false});
    WriteFile("cycle.tmp", FileText(Pairs({4, 3, 2, 1, 0, 1, 2, 3, 4}, 1)));
    GetCycleSettings() = {kCycleMy, 1.0};
    m.StopWhen([] { return true; }, 1);
    const std::string out =
        CaptureStdout([&] { EXPECT_EQ(1, MGSolverVariable(0, 3, &m.sw, m.sb, m.finest, m.levels)); });
    EXPECT_EQ(0u, out.find("\nCycle is read!\n\nCycle Type:3\n")) << out;
    const std::vector<int> my = {2, 1, 0, 4, 2, 1, 1, 1, 2, 1, -1, -1};
    EXPECT_EQ(my, Table());
    EXPECT_EQ(FileText(my), ReadFile("cycle.tmp"));
    EXPECT_EQ(0, m.sb->Iteration);
}

TEST(CycleSolver, PairsWithoutSweepsMoveWithoutRelaxing) {
    planemodel::Model m({2, 2, 3, true, false});
    MGBlock* f = m.finest;
    MGBlock* c = &m.levels[0];
    for (int n = 0; n < f->NumNodes; ++n) {
        if (!f->BCFlagX[n]) f->Ux[n] = 1e-3 * std::sin(0.7 * n);
        if (!f->BCFlagY[n]) f->Uy[n] = 1e-3 * std::cos(0.3 * n);
    }
    for (int n = 0; n < c->NumNodes; ++n) c->Ux[n] = c->Uy[n] = 5.0;
    const std::vector<double> before(f->U, f->U + f->NumDof);
    // The force the coarse level must receive: the restricted fine residual.
    std::vector<double> rx(f->NumNodes), ry(f->NumNodes), cx(c->NumNodes), cy(c->NumNodes);
    GetRestoringForce2(f->nnx, f->nny, f->EModul, f->EModulInt, m.sb->Materials, f->Ux, f->Uy, rx.data(), ry.data(),
                       f->BCFlagX, f->BCFlagY, f->BCValuesX, f->BCValuesY);
    TransForceOnCoarseMesh(f->nnx, f->nny, rx.data(), ry.data(), c->nnx, c->nny, cx.data(), cy.data());

    WriteFile("cycle.tmp", "8\n2,0,\n0,0,\n2,0,\n-1,-1,\n");
    CaptureStdout([] { ReadCycle(); });
    const std::string out =
        CaptureStdout([&] { EXPECT_EQ(0, MGSolverVariable(1, 3, &m.sw, m.sb, m.finest, m.levels)); });
    EXPECT_EQ("", out);
    EXPECT_EQ(before, std::vector<double>(f->U, f->U + f->NumDof));
    for (int n = 0; n < c->NumNodes; ++n) {
        EXPECT_EQ(0.0, c->Ux[n]);
        EXPECT_EQ(0.0, c->Uy[n]);
        EXPECT_NEAR(cx[n], c->BCValuesX[n], 1e-12 * (1 + std::fabs(cx[n])));
        EXPECT_NEAR(cy[n], c->BCValuesY[n], 1e-12 * (1 + std::fabs(cy[n])));
    }
}

TEST(CycleSolver, EveryCycleTypeConvergesToTheDirectSolution) {
    for (int type : {kCycleV, kCycleF, kCycleW, kCycleMy}) {
        SCOPED_TRACE(type);
        planemodel::Model m;
        std::remove("cycle.tmp");
        GetCycleSettings() = {type, 2.0};
        const Eigen::VectorXd direct = m.Direct();
        m.StopNear(direct, 1e-11, 400);
        CaptureStdout([&] { EXPECT_EQ(1, MGSolverVariable(0, 4, &m.sw, m.sb, m.finest, m.levels)); });
        EXPECT_LT(m.calls, 400);
        EXPECT_LE((m.Finest() - direct).norm(), 1e-8 * direct.norm());
        EXPECT_EQ(m.calls - 1, m.sb->Iteration);
        ExpectPrescribedKept(m.finest);
    }
}

// The model is held in x at one corner only, which leaves a soft, nearly rigid x mode.
// With the coarsest level solved exactly every cycle type and MGCG with every
// preconditioner reach the direct solution at a rate no number of sweeps on a relaxed
// coarsest level gives (then V and MyCycle reduce the error by about 0.92 per cycle);
// MGCG's directions conjugate to the last two reach rates that conjugacy to the last
// one alone does not (0.34, 0.31 and 0.19 for the three preconditioners).
TEST(CycleSolver, EveryCycleAndPreconditionerConvergesWithTheCoarsestLevelSolved) {
    struct Case {
        const char* name;
        int cycle, preCond;  // preCond -1: the cycle table alone
        double factor;       // largest mean factor per cycle or iteration
    };
    const Case cases[] = {
        {"MG - Cycle V", kCycleV, -1, 0.65},      {"MG - Cycle F", kCycleF, -1, 0.45},
        {"MG - Cycle W", kCycleW, -1, 0.45},      {"MG - Cycle MyCycle", kCycleMy, -1, 0.65},
        {"MGCG, MG - Cycle V", kCycleV, kPreCondMGCycle, 0.28},
        {"MGCG, MG - CS", kCycleV, kPreCondMGCS, 0.25},
        {"MGCG, MG - V", kCycleV, kPreCondMGV, 0.17},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        planemodel::Model m;
        FreshCycle(c.cycle, 1.0);
        const Eigen::VectorXd direct = m.Direct();
        const double e0 = (m.Finest() - direct).norm();
        m.StopNear(direct, 1e-10, 200);
        m.sb->PreCondType = c.preCond;
        const std::string out = CaptureStdout([&] {
            if (c.preCond < 0)
                MGSolverVariable(0, 4, &m.sw, m.sb, m.finest, m.levels);
            else
                MGCGSolver(4, &m.sw, m.sb, m.finest, m.levels);
        });
        EXPECT_EQ(std::string::npos, out.find("Coarse level")) << out;
        const double e = (m.Finest() - direct).norm();
        ASSERT_LE(e, 1e-10 * direct.norm()) << "not converged in " << m.calls << " calls";
        EXPECT_LE(std::pow(e / e0, 1.0 / m.calls), c.factor) << m.calls << " calls";
        ExpectPrescribedKept(m.finest);
    }
}

// MGCG keeps its older direction and product in two arrays it borrows (the finest
// correction vector, the top preconditioner level's force vector) and reads neither before
// it has written it: NaN there beforehand gives the same bits as zeros, and the direct
// solution.
TEST(CycleSolver, MGCGReadsNothingOfTheArraysItBorrowsBeforeWritingThem) {
    std::vector<double> reference;
    for (const bool poisoned : {false, true}) {
        SCOPED_TRACE(poisoned ? "NaN" : "zeros");
        planemodel::Model m;
        std::remove("cycle.tmp");
        GetCycleSettings() = {kCycleV, 1.0};
        CaptureStdout([] { CreateCycle(); });
        MGBlock& top = m.sb->PreLevels[3];
        const double fill = poisoned ? std::numeric_limits<double>::quiet_NaN() : 0.0;
        for (int d = 0; d < m.finest->NumDof; ++d) m.finest->dU[d] = top.BCValues[d] = fill;
        const Eigen::VectorXd direct = m.Direct();
        m.StopNear(direct, 1e-10, 200);
        m.sb->PreCondType = kPreCondMGCycle;
        CaptureStdout([&] { MGCGSolver(4, &m.sw, m.sb, m.finest, m.levels); });
        ASSERT_LE((m.Finest() - direct).norm(), 1e-10 * direct.norm()) << m.calls << " calls";
        const std::vector<double> u(m.finest->U, m.finest->U + m.finest->NumDof);
        if (reference.empty()) reference = u;
        EXPECT_EQ(reference, u);
    }
}

// With a symmetric cycle (a V table, its coarsest level solved exactly) the older
// direction's coefficient vanishes: MGCG keeps no older direction, and the two arrays it
// would borrow for one keep what they held. With a table that is not a V (W, MyCycle, a V
// whose way up takes other sweep counts than its way down), or a V whose coarsest level can
// only be relaxed (nothing holds it in x there), it keeps one there. Every case reaches
// the direct solution.
TEST(CycleSolver, MGCGKeepsAnOlderDirectionOnlyForACycleThatIsNotSymmetric) {
    struct Case {
        const char* name;
        const char* table;  // ./cycle.tmp, or null: the V table of the settings
        int cycle;
        bool keeps;
        bool freeCoarsest = false;  // x dofs all free on the level solved exactly and below: singular there
    };
    const Case cases[] = {
        {"V, Smooth 1", nullptr, kCycleV, false},
        {"W", nullptr, kCycleW, true},
        {"MyCycle", nullptr, kCycleMy, true},
        {"V with two sweeps on the way up", "16\n3,1,\n2,1,\n1,1,\n0,1,\n1,2,\n2,2,\n3,2,\n-1,-1,\n", kCycleV, true},
        {"V, the levels it would solve only relaxed", nullptr, kCycleV, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        planemodel::Model m;
        FreshCycle(c.cycle, 1.0);
        if (c.table) WriteFile("cycle.tmp", c.table);
        MGBlock& top = m.sb->PreLevels[3];
        for (int d = 0; d < m.finest->NumDof; ++d) m.finest->dU[d] = top.BCValues[d] = 12345.0;
        const Eigen::VectorXd direct = m.Direct();
        m.StopNear(direct, 1e-10, 200);
        m.sb->PreCondType = kPreCondMGCycle;
        if (c.freeCoarsest)
            for (int k = 0; k <= CoarseExactLevel(m.levels, 4); ++k)
                for (int n = 0; n < m.levels[k].NumNodes; ++n) m.levels[k].BCFlagX[n] = 0;
        ResetCoarseSolve();
        const std::string out = CaptureStdout([&] { MGCGSolver(4, &m.sw, m.sb, m.finest, m.levels); });
        ResetCoarseSolve();
        EXPECT_EQ(c.freeCoarsest, out.find("singular") != std::string::npos) << out;
        ASSERT_LE((m.Finest() - direct).norm(), 1e-10 * direct.norm()) << m.calls << " calls";
        bool untouched = true;
        for (int d = 0; d < m.finest->NumDof; ++d)
            untouched = untouched && m.finest->dU[d] == 12345.0 && top.BCValues[d] == 12345.0;
        EXPECT_EQ(!c.keeps, untouched);
    }
}

// A hierarchy whose level solved exactly holds a void element (upper left, modulus 0, as
// is every finest element below it): its corner nodes have no stiffness and are left as
// they are, the rest is solved exactly, with no line about a singular level; the cycles
// reach the direct solution of the part that carries load.
TEST(CycleSolver, AVoidElementOnTheLevelSolvedExactlyIsSolvedNotRelaxed) {
    for (const bool mgcg : {false, true}) {
        SCOPED_TRACE(mgcg ? "MGCG" : "MG - Cycle");
        planemodel::Model m({2, 2, 3, true, true});
        MGBlock* f = m.finest;
        for (int j = f->ney / 2; j < f->ney; ++j)
            for (int i = 0; i < f->nex / 2; ++i) f->EModul[i + j * f->nex] = 0.0;
        TransMatFieldToCoarse(m.levels, 3);
        const MGBlock& solved = m.levels[CoarseExactLevel(m.levels, 3)];
        ASSERT_EQ(0.0, solved.EModul[(solved.ney - 1) * solved.nex]);
        const Eigen::VectorXd direct = DirectHoldingVoidNodes(m);
        std::remove("cycle.tmp");
        GetCycleSettings() = {kCycleV, 1.0};
        m.sb->PreCondType = kPreCondMGCycle;
        // The void nodes are not part of the problem: the error is that of the others.
        m.StopWhen([&] { return (DirectHoldingVoidNodes(m) - m.Finest()).norm() <= 1e-10 * direct.norm(); }, 200);
        const std::string out = CaptureStdout([&] {
            if (mgcg)
                MGCGSolver(3, &m.sw, m.sb, f, m.levels);
            else
                MGSolverVariable(0, 3, &m.sw, m.sb, f, m.levels);
        });
        EXPECT_EQ(std::string::npos, out.find("singular")) << out;
        EXPECT_EQ(std::string::npos, out.find("Coarse level")) << out;
        EXPECT_LT(m.calls, 60);
        EXPECT_LE((DirectHoldingVoidNodes(m) - m.Finest()).norm(), 1e-10 * direct.norm());
        ExpectPrescribedKept(f);
    }
}

// The exact solve of a plane level against the assembled direct solve, with random
// prescribed dofs, values and forces; a changed modulus and a changed element matrix are
// both seen at the next call (the old factor is not reused), and a level nothing holds in
// x is refused in the one line the solid model prints and left as it was.
TEST(CoarseSolve, PlaneLevelIsTheDirectSolveAndFollowsItsInputs) {
    planemodel::Model m({3, 2, 1, true, false});
    MGBlock* f = m.finest;
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> uni(-1.0, 1.0);
    for (int d = 0; d < f->NumDof; ++d) {
        f->BCFlag[d] = uni(rng) < -0.6 ? 1 : 0;
        f->BCValues[d] = uni(rng);
        f->U[d] = f->BCFlag[d] ? f->BCValues[d] : uni(rng);
    }
    f->EModulInt[1] = 1;
    const std::vector<double> u0(f->U, f->U + f->NumDof);
    for (int pass = 0; pass < 3; ++pass) {
        SCOPED_TRACE(pass);
        if (pass == 1) f->EModul[4] *= 20.0;
        if (pass == 2) {  // another Poisson's ratio: a new element matrix, same moduli
            m.sb->Materials[1].Nu = 0.05;
            assembled::FillUnitMatrices(m.sb->Materials, 2, f->la, f->lb);
        }
        std::copy(u0.begin(), u0.end(), f->U);
        ASSERT_EQ(1, CoarseSolve(*f, m.sb->Materials));
        Eigen::VectorXd direct;
        ASSERT_TRUE(assembled::DirectSolve(*f, m.sb->Materials, &direct));
        EXPECT_LE((m.Finest() - direct).norm(), 1e-12 * direct.norm());
        for (int d = 0; d < f->NumDof; ++d)
            if (f->BCFlag[d]) {
                EXPECT_EQ(u0[d], f->U[d]) << d;
            }
    }
    for (int n = 0; n < f->NumNodes; ++n) f->BCFlagX[n] = 0;
    const std::vector<double> before(f->U, f->U + f->NumDof);
    int solved = -1;
    const std::string out = CaptureStdout([&] { solved = CoarseSolve(*f, m.sb->Materials); });
    EXPECT_EQ(0, solved);
    EXPECT_EQ("Coarse level of 4 x 3 nodes: its stiffness is singular (a part of it is held by nothing); it is "
              "relaxed like the finer levels instead.\n",
              out);
    EXPECT_EQ(before, std::vector<double>(f->U, f->U + f->NumDof));
    ResetCoarseSolve();
}

// The level the cycles solve exactly, from the hierarchy's sizes. Band factor costs
// (n b^2 / 2, the shortest direction fastest) against 40 per finest dof:
//   plane 1025^2 (2101250 dofs, 84.1e6): 129^2 33282 * 261^2 / 2 = 1.13e9 no, 65^2
//     8450 * 133^2 / 2 = 74.7e6 yes: level 5;
//   plane 257^2 (132098, 5.28e6): 65^2 no, 33^2 2178 * 69^2 / 2 = 5.18e6 yes: level 4;
//   plane 17^2 (578, 23120): 9^2 162 * 21^2 / 2 = 35721 no, 5^2 yes: level 1;
//   plane 65 x 33 over 4 levels (nex0 8, ney0 4; 4290, 171600): 33 x 17 1122 * 37^2 / 2
//     = 768009 no, 17 x 9 306 * 21^2 / 2 = 67473 yes: level 1 (the short direction counts);
//   solid 129^3 (6440067, 257.6e6): 17^3 14739 * 923^2 / 2 = 6.28e9 no, 9^3
//     2187 * 275^2 / 2 = 82.7e6 yes: level 2;
//   solid 65^3 (823875, 32.96e6): 9^3 no, 5^3 375 * 95^2 / 2 = 1.69e6 yes: level 1;
//   two levels, one level: 0.
TEST(CoarseExact, TheFinestCoarseLevelWhoseFactorIsCheapBesideTheFinestLevel) {
    struct Case {
        const char* name;
        int nex0, ney0, nez0, levels, exact;
    };
    const Case cases[] = {
        {"plane 1025^2", 2, 2, 0, 10, 5}, {"plane 257^2", 2, 2, 0, 8, 4},  {"plane 17^2", 2, 2, 0, 4, 1},
        {"plane 65 x 33", 8, 4, 0, 4, 1}, {"solid 129^3", 2, 2, 2, 7, 2}, {"solid 65^3", 2, 2, 2, 6, 1},
        {"plane, two levels", 2, 2, 0, 2, 0}, {"plane, one level", 2, 2, 0, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<MGBlock> levels(static_cast<size_t>(c.levels));
        for (int k = 0; k < c.levels; ++k) {
            MGBlock& lv = levels[k];
            lv.nex = c.nex0 << k;
            lv.ney = c.ney0 << k;
            lv.nez = c.nez0 << k;
            lv.nnx = lv.nex + 1;
            lv.nny = lv.ney + 1;
            lv.nnz = lv.nez + 1;
            lv.NumNodes = lv.nnx * lv.nny * lv.nnz;
            lv.NumDof = lv.NumNodes * (c.nez0 > 0 ? 3 : 2);
        }
        EXPECT_EQ(c.exact, CoarseExactLevel(levels.data(), c.levels));
    }
}

// One pass of MGCG's V preconditioner goes down to the level solved exactly (level 1 of
// the 17^2 model) and no further: that level satisfies its equations, level 0 is never
// touched. When that level cannot be factorised (x held nowhere on it) it is relaxed, said
// once in the whole solve, and the cycle goes on down to level 0, which it solves: MGCG
// still reaches the direct solution.
TEST(CoarseExact, TheCycleStopsAtTheLevelItSolvesAndFallsBackBelowIt) {
    {
        planemodel::Model m;
        ASSERT_EQ(1, CoarseExactLevel(m.sb->PreLevels, 4));
        FreshCycle(kCycleV, 1.0);
        MGBlock* pre = m.sb->PreLevels;
        const double marker = 12345.0;
        for (int d = 0; d < pre[0].NumDof; ++d) pre[0].U[d] = pre[0].BCValues[d] = marker;
        const std::vector<double> level0(pre[0].U, pre[0].U + pre[0].NumDof);
        for (int d = 0; d < pre[3].NumDof; ++d) pre[3].BCValues[d] = pre[3].BCFlag[d] ? 0.0 : 1.0 + 0.01 * d;
        LevelClearDisplacements(pre[3]);
        ResetCoarseSolve();
        CaptureStdout([&] { MGSolverVariable(1, 4, &m.sw, m.sb, &pre[3], pre); });
        ResetCoarseSolve();
        EXPECT_EQ(level0, std::vector<double>(pre[0].U, pre[0].U + pre[0].NumDof));
        for (int d = 0; d < pre[0].NumDof; ++d) ASSERT_EQ(marker, pre[0].BCValues[d]) << d;
        std::vector<double> r(static_cast<size_t>(pre[1].NumDof));
        LevelResidual(pre[1], m.sb->Materials, r.data());
        double rr = 0.0, ff = 0.0;
        for (int d = 0; d < pre[1].NumDof; ++d) {
            rr += r[d] * r[d];
            ff += pre[1].BCFlag[d] ? 0.0 : pre[1].BCValues[d] * pre[1].BCValues[d];
        }
        ASSERT_GT(ff, 0.0);
        EXPECT_LE(std::sqrt(rr), 1e-12 * std::sqrt(ff));
        EXPECT_TRUE(CyclePassWasSymmetric());
    }
    {
        planemodel::Model m;
        FreshCycle(kCycleV, 1.0);
        for (int n = 0; n < m.levels[1].NumNodes; ++n) m.levels[1].BCFlagX[n] = 0;
        const Eigen::VectorXd direct = m.Direct();
        m.StopNear(direct, 1e-10, 200);
        m.sb->PreCondType = kPreCondMGCycle;
        ResetCoarseSolve();
        const std::string out = CaptureStdout([&] { MGCGSolver(4, &m.sw, m.sb, m.finest, m.levels); });
        ResetCoarseSolve();
        const std::string line = "Coarse level of 5 x 5 nodes: its stiffness is singular (a part of it is held by "
                                 "nothing); it is relaxed like the finer levels instead.\n";
        const size_t at = out.find(line);
        ASSERT_NE(std::string::npos, at) << out;
        EXPECT_EQ(std::string::npos, out.find(line, at + 1)) << "said once";
        EXPECT_EQ(std::string::npos, out.find("Coarse level of 3 x 3")) << out;
        EXPECT_GT(m.calls, 1);
        ASSERT_LE((m.Finest() - direct).norm(), 1e-10 * direct.norm()) << m.calls << " calls";
    }
}

TEST(CycleSolver, OneLevelTableRelaxesAndStillCallsTheRunControl) {
    planemodel::Model m({8, 8, 1, true, false});
    std::remove("cycle.tmp");
    GetCycleSettings() = {kCycleV, 1.0};
    m.StopWhen([] { return false; }, 3);
    CaptureStdout([&] { EXPECT_EQ(1, MGSolverVariable(0, 1, &m.sw, m.sb, m.finest, m.levels)); });
    EXPECT_EQ(3, m.calls);
    EXPECT_EQ(2, m.sb->Iteration);
    EXPECT_EQ((std::vector<int>{0, 1, -1, -1}), Table());
}

TEST(CycleSolver, CoarseCorrectionsBeatPlainSweeps) {
    // 129 x 129 nodes, 7 levels. A V-cycle table with Smooth 2 makes 13 * 2 sweeps;
    // the recursive V-cycle makes 4 + 4 on every level below the top and 4 on the top.
    planemodel::Model m({2, 2, 7, true, false, true});
    ASSERT_EQ(129, m.finest->nnx);
    MGBlock* f = m.finest;
    const std::vector<double> start(f->U, f->U + f->NumDof);
    const Eigen::VectorXd direct = m.Direct();
    auto sweeps = [&](int n) {
        std::copy(start.begin(), start.end(), f->U);
        for (int s = 0; s < n; ++s)
            GetLocalDisplacements_GS_real3(f->nnx, f->nny, m.sb->Materials, f->EModul, f->EModulInt, f->Ux, f->Uy,
                                           1.0, f->BCFlagX, f->BCFlagY, f->BCValuesX, f->BCValuesY);
        return std::make_pair(ResidualNorm(m.sb, f), (m.Finest() - direct).norm());
    };
    const double e0 = (m.Finest() - direct).norm();

    const auto [rSweeps26, eSweeps26] = sweeps(26);
    std::copy(start.begin(), start.end(), f->U);
    std::remove("cycle.tmp");
    GetCycleSettings() = {kCycleV, 2.0};
    CaptureStdout([&] { CreateCycle(); });
    CaptureStdout([&] { MGSolverVariable(1, 7, &m.sw, m.sb, m.finest, m.levels); });
    const double eTable = (m.Finest() - direct).norm();
    EXPECT_LT(eSweeps26, e0);
    EXPECT_LT(eTable, 0.1 * eSweeps26) << "start " << e0 << ", residual after sweeps " << rSweeps26;

    // Right after a cycle the residual still holds the local misfit of the interpolated
    // correction; a few cycles leave it far below that of as many plain sweeps.
    const auto [rSweeps52, eSweeps52] = sweeps(52);
    const auto [rSweeps156, eSweeps156] = sweeps(156);
    std::copy(start.begin(), start.end(), f->U);
    MGVCycle(1, 7, &m.sw, m.sb, m.finest, m.levels);
    const double eV = (m.Finest() - direct).norm();
    EXPECT_LT(eV, 0.1 * eSweeps52);
    MGVCycle(1, 7, &m.sw, m.sb, m.finest, m.levels);
    MGVCycle(1, 7, &m.sw, m.sb, m.finest, m.levels);
    EXPECT_LT(ResidualNorm(m.sb, f), 0.05 * rSweeps156) << "one cycle " << eV << " " << rSweeps52;
    EXPECT_LT((m.Finest() - direct).norm(), 0.01 * eSweeps156);
}

TEST(CoarseCorrections, TwoLevelsChangeNothing) {
    planemodel::Model m({2, 2, 2, true, false});
    MGBlock* f = m.finest;
    const std::vector<double> before(f->U, f->U + f->NumDof);
    const std::string out = CaptureStdout([&] { MGSolver(1, 2, &m.sw, m.sb, f, m.levels); });
    EXPECT_EQ("", out);
    EXPECT_EQ(before, std::vector<double>(f->U, f->U + f->NumDof));
}

TEST(CoarseCorrections, OnePassPrintsTheSweepCountsAndReducesTheError) {
    planemodel::Model m({2, 2, 4, true, false});
    m.sw.Repititions = 2.9;
    const Eigen::VectorXd direct = m.Direct();
    const double e0 = (m.Finest() - direct).norm();
    const std::string out = CaptureStdout([&] { MGSolver(1, 4, &m.sw, m.sb, m.finest, m.levels); });
    // Levels 1 and 2: 2*(4-1)^2 and 2*(4-2)^2 sweeps.
    EXPECT_EQ("Repitition_int: 18Repitition_int: 8", out);
    EXPECT_LT((m.Finest() - direct).norm(), 0.9 * e0);
    ExpectPrescribedKept(m.finest);
}

TEST(VCycle, RepeatedCyclesConvergeToTheDirectSolution) {
    planemodel::Model m({3, 2, 4, true, false, true});
    const Eigen::VectorXd direct = m.Direct();
    double last = (m.Finest() - direct).norm();
    for (int k = 0; k < 40; ++k) {
        MGVCycle(1, 4, &m.sw, m.sb, m.finest, m.levels);
        const double e = (m.Finest() - direct).norm();
        EXPECT_LT(e, 0.5 * last + 1e-14 * direct.norm()) << "cycle " << k;
        last = e;
    }
    EXPECT_LE(last, 1e-8 * direct.norm());
    ExpectPrescribedKept(m.finest);
    // Nothing below level 1.
    const std::vector<double> before(m.levels[0].U, m.levels[0].U + m.levels[0].NumDof);
    EXPECT_EQ(0, MGSubVCycle(0, &m.sw, m.sb, m.levels));
    EXPECT_EQ(before, std::vector<double>(m.levels[0].U, m.levels[0].U + m.levels[0].NumDof));
}

// Every scheme against the same scheme written out from the level operations, bit
// for bit, for omega 1 and 0.7: a scheme that relaxes any level with another factor
// than the window's Omega fails here.
TEST(CycleSolver, EverySchemeRelaxesWithTheWindowsOmega) {
    const int L = 4;
    planemodel::Model m({2, 2, L, true, false});
    MaterialBlock* mats = m.sb->Materials;
    GetCycleSettings() = {kCycleF, 2.0};
    std::remove("cycle.tmp");
    CaptureStdout([] { CreateCycle(); });
    const std::vector<int> table = Table();
    // Start from displacements other than the prescribed ones alone.
    LevelRelax(*m.finest, mats, 3, 0.9);
    const refcycle::Snapshot start(m.levels, L);
    const int reps = TruncToInt(m.sw.Repititions);

    struct Case {
        const char* name;
        std::function<void()> run;
        std::function<void(double)> reference;
    };
    const std::vector<Case> cases = {
        {"cycle table, one pass", [&] { MGSolverVariable(1, L, &m.sw, m.sb, m.finest, m.levels); },
         [&](double w) { refcycle::TablePass(table, m.levels, mats, w, -1, true); }},
        {"cycle table, endless, stopped at the second control call",
         [&] {
             m.StopWhen([] { return false; }, 2);
             GetGraphicBlock()->RunFlag = kRunGo;
             MGSolverVariable(0, L, &m.sw, m.sb, m.finest, m.levels);
         },
         [&](double w) {
             refcycle::TablePass(table, m.levels, mats, w);
             refcycle::TablePass(table, m.levels, mats, w, 1);
         }},
        {"direct coarse corrections", [&] { MGSolver(1, L, &m.sw, m.sb, m.finest, m.levels); },
         [&](double w) { refcycle::CoarseCorrections(L, m.levels, mats, w, reps); }},
        {"V-cycle", [&] { MGVCycle(1, L, &m.sw, m.sb, m.finest, m.levels); },
         [&](double w) { refcycle::VCycle(L - 1, m.levels, mats, w); }},
    };
    for (const Case& c : cases) {
        std::vector<double> want[2];
        const double omegas[2] = {1.0, 0.7};
        for (int o = 0; o < 2; ++o) {
            SCOPED_TRACE(std::string(c.name) + ", omega " + std::to_string(omegas[o]));
            start.Restore();
            m.sw.Omega = omegas[o];
            CaptureStdout(c.run);
            const std::vector<double> got(m.finest->U, m.finest->U + m.finest->NumDof);
            start.Restore();
            c.reference(omegas[o]);
            want[o].assign(m.finest->U, m.finest->U + m.finest->NumDof);
            EXPECT_EQ(want[o], got);
        }
        EXPECT_NE(want[0], want[1]) << c.name << ": omega makes no difference, the comparison shows nothing";
    }
}
