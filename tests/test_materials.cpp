// Material table, its range edits, the column-major table sort and the list helpers.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "app/actions.h"
#include "core/numeric.h"
#include "core/run_control.h"
#include "core/solve_block.h"
#include "core/ui_hooks.h"
#include "graphics/graphic_block.h"
#include "meso/image.h"
#include "meso/materials.h"
#include "support/capture.h"

namespace {

// ---------------------------------------------------------------- shellsort3

// Table of `rows` rows, column 1 the key, column 2 the original row number.
std::vector<int> KeyedTable(const std::vector<int>& keys) {
    const int R = static_cast<int>(keys.size());
    std::vector<int> t(2 * R);
    for (int r = 0; r < R; ++r) {
        t[r] = keys[r];
        t[R + r] = r;
    }
    return t;
}

std::vector<int> OriginsAfterSort(const std::vector<int>& keys) {
    std::vector<int> t = KeyedTable(keys);
    const int R = static_cast<int>(keys.size());
    shellsort3(t.data(), R, 2, 1, 5);
    return std::vector<int>(t.begin() + R, t.end());
}

// With 100 rows the gaps are 99, 19, 3 and a final pass with gap 1. Each case puts the
// one large key where exactly one gap pass moves it, which swaps it with a row of the
// common small key and carries that row past all its equals.
TEST(Shellsort3, TiesFollowTheGapSequenceForOneHundredRows) {
    struct Case {
        const char* name;
        int bigRow;            // row holding key 1, all other rows key 0
        std::vector<int> want;  // original rows in sorted order
    };
    auto range = [](int a, int b) {  // a..b inclusive
        std::vector<int> v;
        for (int i = a; i <= b; ++i) v.push_back(i);
        return v;
    };
    auto cat = [](std::vector<std::vector<int>> parts) {
        std::vector<int> v;
        for (auto& p : parts) v.insert(v.end(), p.begin(), p.end());
        return v;
    };
    const Case cases[] = {
        // gap 99 compares row 99 with row 0 only: row 0 lands at the very end.
        {"gap99", 99, cat({{99}, range(1, 98), {0}})},
        // gap 19 swaps rows 0 and 19; the zeros compare equal afterwards.
        {"gap19", 19, cat({{19}, range(1, 18), {0}, range(20, 99)})},
        // gap 3: row 3 moves to 0, row 0 to 3.
        {"gap3", 3, cat({{3}, {1, 2}, {0}, range(4, 99)})},
        // Only the final pass can move row 1: it passes row 0, a straight insertion.
        {"final", 1, cat({{1}, {0}, range(2, 99)})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int> keys(100, 0);
        keys[c.bigRow] = 1;
        EXPECT_EQ(OriginsAfterSort(keys), c.want);
    }
}

// The gap-19 pass carries row 0 (key 1) past rows 1..18 of the same key; equal keys
// never pass each other later, so row 0 stays behind them (a stable sort would not).
TEST(Shellsort3, EqualKeysCarriedApartStayApart) {
    std::vector<int> keys(100, 0);
    for (int r = 0; r < 19; ++r) keys[r] = 1;  // rows 0..18 key 1
    keys[19] = 2;
    std::vector<int> want = {19};
    for (int r = 1; r <= 18; ++r) want.push_back(r);
    want.push_back(0);
    for (int r = 20; r < 100; ++r) want.push_back(r);
    EXPECT_EQ(OriginsAfterSort(keys), want);
}

TEST(Shellsort3, SortsDecreasingAndMovesWholeRows) {
    std::mt19937 rng(7);
    for (int R : {0, 1, 2, 3, 5, 6, 26, 100, 127, 1000}) {
        SCOPED_TRACE(R);
        std::uniform_int_distribution<int> key(-5, 20);
        // Three columns, key in column 2: column 1 = 3*origin, column 3 = origin.
        std::vector<int> t(3 * std::max(R, 1));
        std::vector<int> keys(R);
        for (int r = 0; r < R; ++r) {
            keys[r] = key(rng);
            t[r] = 3 * r;
            t[R + r] = keys[r];
            t[2 * R + r] = r;
        }
        shellsort3(t.data(), R, 3, 2, 5);
        std::vector<int> seen(R, 0);
        for (int r = 0; r < R; ++r) {
            const int o = t[2 * R + r];
            ASSERT_GE(o, 0);
            ASSERT_LT(o, R);
            ++seen[o];
            EXPECT_EQ(t[r], 3 * o);
            EXPECT_EQ(t[R + r], keys[o]);
            if (r > 0) {
                EXPECT_GE(t[R + r - 1], t[R + r]);
            }
        }
        for (int r = 0; r < R; ++r) EXPECT_EQ(seen[r], 1);
    }
}

TEST(Shellsort3, OneColumnTableOfColours) {
    std::vector<int> c = {0, 0xFFFFFF, 0x00FF00, 0xFF0000, 0x0000FF};
    shellsort3(c.data(), 5, 1, 1, 5);
    EXPECT_EQ(c, (std::vector<int>{0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0}));
}

// ---------------------------------------------------------------- small helpers

TEST(UpdateList, KeepsUnmarkedEntriesInOrder) {
    std::vector<int> marks = {0, 1, 0, 0, 1, 1, 0};
    std::vector<int> list = {6, 5, 4, 3, 2, 1, 0};
    int n = 7;
    UpdateList(marks.data(), list.data(), &n);
    ASSERT_EQ(n, 4);
    EXPECT_EQ(std::vector<int>(list.begin(), list.begin() + n), (std::vector<int>{6, 3, 2, 0}));

    // A shorter list than the marks: only the listed entries count.
    std::vector<int> part = {1, 2};
    n = 2;
    UpdateList(marks.data(), part.data(), &n);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(part[0], 2);
}

TEST(FindMinMaxInt, ExtremesOfTheFirstCountValues) {
    std::vector<int> v = {4, -3, 9, 0, 100};
    int lo = 0, hi = 0;
    EXPECT_EQ(FindMinMax_int(4, v.data(), &lo, &hi), 1);
    EXPECT_EQ(lo, -3);
    EXPECT_EQ(hi, 9);
    FindMinMax_int(1, v.data(), &lo, &hi);
    EXPECT_EQ(lo, 4);
    EXPECT_EQ(hi, 4);
}

// ---------------------------------------------------------------- table entries

TEST(MaterialBlock, FreshEntriesAndCopyKeepsMatricesAndVisibility) {
    MaterialBlock* a = nullptr;
    MaterialBlock* b = nullptr;
    ASSERT_EQ(InitMaterialBlock(3, &a), 1);
    ASSERT_EQ(InitMaterialBlock(4, &b), 1);
    for (int m = 0; m < 3; ++m) {
        EXPECT_EQ(a[m].EModulMat, 0.0);
        EXPECT_EQ(a[m].Nu, 0.0);
        EXPECT_EQ(a[m].Visible, 1);
        ASSERT_NE(a[m].StiffMat, nullptr);
        EXPECT_EQ(a[m].StiffMat[0], 0.0);
        EXPECT_EQ(a[m].StiffMat[1], 0.0);
    }
    for (int m = 0; m < 3; ++m) {
        a[m].EModulMat = 10.0 + m;
        a[m].Nu = 0.1 * m;
        a[m].Visible = 0;
    }
    double* keep = b[1].StiffMat;
    b[3].EModulMat = 77;
    CopyMaterialBlock(3, b, a);
    for (int m = 0; m < 3; ++m) {
        EXPECT_EQ(b[m].EModulMat, 10.0 + m);
        EXPECT_EQ(b[m].Nu, 0.1 * m);
        EXPECT_EQ(b[m].Visible, 1);
    }
    EXPECT_EQ(b[1].StiffMat, keep);
    EXPECT_EQ(b[3].EModulMat, 77);
    FreeMaterialBlock(3, a);
    FreeMaterialBlock(4, b);
}

// ---------------------------------------------------------------- table in the model

class MaterialModel : public ::testing::Test {
protected:
    void SetUp() override {
        InitSolveBlock();
        InitGraphicBlock();
        PutGetModelDim(0, 2);
        GetUiHooks() = UiHooks{};
        GetUiHooks().redraw = [this] { ++redraws; };
    }
    void TearDown() override {
        ReleaseSolveBlock(GetSolveBlock());
        GetUiHooks() = UiHooks{};
    }
    // Table of n entries with E = 100 + m, nu = 0.01 m.
    void MakeTable(int n) {
        MaterialBlock* t = nullptr;
        ASSERT_EQ(InitMaterialBlock(n, &t), 1);
        for (int m = 0; m < n; ++m) {
            t[m].EModulMat = 100 + m;
            t[m].Nu = 0.01 * m;
        }
        InstallMaterialTable(t, n);
    }
    // Grid of 6 x 4 finest elements (two levels); material of cell c is c % 5, modulus
    // its table value; every coarse modulus is -1.
    void MakeGrid() {
        ASSERT_EQ(ReadDataFile(6, 4), 1);
        SolveBlock* sb = GetSolveBlock();
        ASSERT_EQ(sb->NumLevels, 2);
        MGBlock& f = sb->Levels[1];
        for (int c = 0; c < 24; ++c) {
            f.EModulInt[c] = c % 5;
            f.EModul[c] = 100 + c % 5;
        }
        MGBlock& g = sb->Levels[0];
        for (int c = 0; c < g.NumNodes; ++c) g.EModul[c] = -1;
    }
    int redraws = 0;
};

TEST_F(MaterialModel, MaterialInfoPrintsOneLinePerEntry) {
    EXPECT_EQ(CaptureStdout([] { MaterialInfo(); }), "\n");
    MakeTable(2);
    GetSolveBlock()->Materials[1].Visible = 0;
    EXPECT_EQ(CaptureStdout([] { MaterialInfo(); }),
              "\n"
              "Material Number: 0   E-Modul: 100.000000   Poisson's ratio: 0.000000   Visible: 1\n"
              "Material Number: 1   E-Modul: 101.000000   Poisson's ratio: 0.010000   Visible: 0\n");
}

TEST_F(MaterialModel, ModulusEditChangesExactlyTheCellsInRangeOnTheFinestLevel) {
    MakeTable(4);  // materials 0..3; cells also carry 4, beyond the table
    MakeGrid();
    SolveBlock* sb = GetSolveBlock();
    GetGraphicBlock()->PostFlag = 0;

    ASSERT_EQ(MesoWin_TransferEMaterial(1, 2, 5e4), 1);
    const MGBlock& f = sb->Levels[1];
    for (int c = 0; c < 24; ++c) {
        SCOPED_TRACE(c);
        const int m = c % 5;
        EXPECT_EQ(f.EModul[c], (m == 1 || m == 2) ? 5e4 : 100.0 + m);
    }
    for (int m = 0; m < 4; ++m) EXPECT_EQ(sb->Materials[m].EModulMat, (m == 1 || m == 2) ? 5e4 : 100.0 + m);
    for (int c = 0; c < sb->Levels[0].NumNodes; ++c) EXPECT_EQ(sb->Levels[0].EModul[c], -1.0);
    EXPECT_EQ(GetGraphicBlock()->PostFlag, 1);
    EXPECT_EQ(redraws, 1);

    // A range reaching past the table edits the entries that exist and the cells of
    // every number in the range; negative numbers are no entries either.
    ASSERT_EQ(MesoWin_TransferEMaterial(-3, 9, 7.0), 1);
    for (int m = 0; m < 4; ++m) EXPECT_EQ(sb->Materials[m].EModulMat, 7.0);
    for (int c = 0; c < 24; ++c) EXPECT_EQ(f.EModul[c], 7.0);

    // first > last: nothing.
    MesoWin_TransferEMaterial(3, 1, 9.0);
    for (int m = 0; m < 4; ++m) EXPECT_EQ(sb->Materials[m].EModulMat, 7.0);
    for (int c = 0; c < 24; ++c) EXPECT_EQ(f.EModul[c], 7.0);
}

TEST_F(MaterialModel, RatioAndVisibilityEditTheTableOnly) {
    MakeTable(3);
    MakeGrid();
    SolveBlock* sb = GetSolveBlock();
    std::vector<double> before(sb->Levels[1].EModul, sb->Levels[1].EModul + 24);

    ASSERT_EQ(MesoWin_TransferMuMaterial(1, 5, 0.33), 1);
    EXPECT_EQ(sb->Materials[0].Nu, 0.0);
    EXPECT_EQ(sb->Materials[1].Nu, 0.33);
    EXPECT_EQ(sb->Materials[2].Nu, 0.33);

    ASSERT_EQ(MesoWin_TransferVisibleMaterial(0, 1, 0), 1);
    EXPECT_EQ(sb->Materials[0].Visible, 0);
    EXPECT_EQ(sb->Materials[1].Visible, 0);
    EXPECT_EQ(sb->Materials[2].Visible, 1);
    ASSERT_EQ(MesoWin_TransferVisibleMaterial(1, 1, 1), 1);
    EXPECT_EQ(sb->Materials[1].Visible, 1);

    EXPECT_EQ(std::vector<double>(sb->Levels[1].EModul, sb->Levels[1].EModul + 24), before);
    for (int m = 0; m < 3; ++m) EXPECT_EQ(sb->Materials[m].EModulMat, 100.0 + m);
    EXPECT_EQ(redraws, 3);
}

TEST_F(MaterialModel, EditsWithoutTableOrGridAreRefusedWithOneLine) {
    struct Case {
        const char* name;
        int (*edit)();
    };
    const Case noTable[] = {
        {"modulus", [] { return MesoWin_TransferEMaterial(0, 3, 1.0); }},
        {"ratio", [] { return MesoWin_TransferMuMaterial(0, 3, 0.1); }},
        {"visible", [] { return MesoWin_TransferVisibleMaterial(0, 3, 0); }},
    };
    for (const Case& c : noTable) {
        SCOPED_TRACE(c.name);
        int r = -1;
        const std::string out = CaptureStdout([&] { r = c.edit(); });
        EXPECT_EQ(r, 0);
        EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1);
        EXPECT_NE(out.find("no material table"), std::string::npos) << out;
        EXPECT_NE(out.find("nothing was changed"), std::string::npos) << out;
    }
    EXPECT_EQ(GetSolveBlock()->NumMaterials, 0);

    // A table without a grid: the modulus edit needs the grid, the others do not.
    MakeTable(2);
    int r = -1;
    const std::string out = CaptureStdout([&] { r = MesoWin_TransferEMaterial(0, 1, 1.0); });
    EXPECT_EQ(r, 0);
    EXPECT_NE(out.find("no grid"), std::string::npos) << out;
    EXPECT_EQ(GetSolveBlock()->Materials[0].EModulMat, 100.0);
    EXPECT_EQ(MesoWin_TransferMuMaterial(0, 1, 0.3), 1);
    EXPECT_EQ(redraws, 1);
}

TEST_F(MaterialModel, EditsAreRefusedWhileASolveRuns) {
    MakeTable(3);
    MakeGrid();
    SolveBlock* sb = GetSolveBlock();
    std::vector<double> before(sb->Levels[1].EModul, sb->Levels[1].EModul + 24);
    GetGraphicBlock()->PostFlag = 0;
    std::string out;
    {
        SolverRunScope running;
        out = CaptureStdout([] {
            EXPECT_EQ(MesoWin_TransferEMaterial(0, 2, 1.0), 0);
            EXPECT_EQ(MesoWin_TransferMuMaterial(0, 2, 0.4), 0);
            EXPECT_EQ(MesoWin_TransferVisibleMaterial(0, 2, 0), 0);
        });
    }
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 3) << out;
    EXPECT_NE(out.find("refused"), std::string::npos);
    for (int m = 0; m < 3; ++m) {
        EXPECT_EQ(sb->Materials[m].EModulMat, 100.0 + m);
        EXPECT_EQ(sb->Materials[m].Nu, 0.01 * m);
        EXPECT_EQ(sb->Materials[m].Visible, 1);
    }
    EXPECT_EQ(std::vector<double>(sb->Levels[1].EModul, sb->Levels[1].EModul + 24), before);
    EXPECT_EQ(GetGraphicBlock()->PostFlag, 0);
    EXPECT_EQ(redraws, 0);
}

TEST_F(MaterialModel, InstallReplacesTheTable) {
    MakeTable(2);
    MakeTable(5);
    EXPECT_EQ(GetSolveBlock()->NumMaterials, 5);
    EXPECT_EQ(GetSolveBlock()->Materials[4].EModulMat, 104.0);
}

}  // namespace

// A value that is no modulus or Poisson's ratio never reaches the table or the field:
// one line, nothing changed, no redraw.
TEST_F(MaterialModel, EditsOfValuesOutsideTheirMeaningAreRefused) {
    MakeTable(3);
    MakeGrid();
    SolveBlock* sb = GetSolveBlock();
    const std::vector<double> field(sb->Levels[1].EModul, sb->Levels[1].EModul + 24);
    struct Case { const char* name; int (*edit)(); const char* line; };
    const Case cases[] = {
        {"E nan", [] { return MesoWin_TransferEMaterial(0, 2, std::nan("")); }, "is not a modulus from 0 to 1e+30"},
        {"E 1e308", [] { return MesoWin_TransferEMaterial(0, 2, 1e308); }, "E 1e+308 is not a modulus"},
        {"E -1", [] { return MesoWin_TransferEMaterial(0, 2, -1); }, "E -1 is not a modulus"},
        {"nu 0.5", [] { return MesoWin_TransferMuMaterial(0, 2, 0.5); }, "nu 0.5 is not above -1 and below 0.5"},
        {"nu -1", [] { return MesoWin_TransferMuMaterial(0, 2, -1); }, "nu -1 is not above -1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = CaptureStdout([&] { EXPECT_EQ(c.edit(), 0); });
        EXPECT_NE(out.find(c.line), std::string::npos) << out;
        EXPECT_NE(out.find("nothing was changed.\n"), std::string::npos) << out;
    }
    for (int m = 0; m < 3; ++m) {
        EXPECT_EQ(sb->Materials[m].EModulMat, 100.0 + m);
        EXPECT_EQ(sb->Materials[m].Nu, 0.01 * m);
    }
    EXPECT_EQ(std::vector<double>(sb->Levels[1].EModul, sb->Levels[1].EModul + 24), field);
    EXPECT_EQ(redraws, 0);
    // The bounds themselves are values a model may hold.
    EXPECT_EQ(MesoWin_TransferEMaterial(0, 0, 1e30), 1);
    EXPECT_EQ(MesoWin_TransferEMaterial(1, 1, 0.0), 1);
}
