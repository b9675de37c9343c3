// Multigrid cycles: the cycle tables of every type, the ./cycle.tmp text and its
// reader (tables of another hierarchy, malformed files), the table executor against
// an assembled direct solve, and the work of one V-cycle against plain sweeps.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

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
         [&](double w) { refcycle::TablePass(table, m.levels, mats, w); }},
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
