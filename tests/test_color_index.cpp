// Colour index: hand-made fields for both indexes, properties of the 2D index on random
// fields, and the 3D index against a slow, literal form of its region-growing
// procedure (work list, sweeps until nothing changes, list compaction).
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "core/solve_block.h"
#include "graphics/graphic_block.h"
#include "grid/grid.h"
#include "meso/color_index.h"
#include "meso/materials.h"
#include "support/capture.h"

namespace {

class ColorIndex : public ::testing::Test {
protected:
    void SetUp() override {
        InitSolveBlock();
        InitGraphicBlock();
    }
    void TearDown() override {
        ReleaseSolveBlock(GetSolveBlock());
        PutGetModelDim(0, 2);
    }
    // One level of nex x ney (x nez, 0 for the plane model) elements holding `field`.
    MGBlock& Level(int nex, int ney, int nez, const std::vector<int>& field) {
        PutGetModelDim(0, nez > 0 ? 3 : 2);
        SolveBlock* sb = GetSolveBlock();
        if (sb->MeshFlag == 1) FreeSolveBlock(sb);
        MGBlock* lv = nullptr;
        InitMGData(&lv, 1);
        InitMGBlock2and3d(nex, ney, nez > 0 ? nez : 1, nex, ney, nez, lv);
        sb->Levels = lv;
        sb->NumLevels = 1;
        sb->MeshFlag = 1;
        std::copy(field.begin(), field.end(), lv->EModulInt);
        return *lv;
    }
    void Table(int n) {
        MaterialBlock* t = nullptr;
        InitMaterialBlock(n, &t);
        InstallMaterialTable(t, n);
    }
    static std::vector<int> Index(const MGBlock& f, int cells) {
        return std::vector<int>(f.ColorIndex, f.ColorIndex + cells);
    }
};

// ---------------------------------------------------------------- 2D

struct Case2d {
    const char* name;
    int nex, ney;
    std::vector<int> field;  // rows from the bottom
    std::vector<int> want;
    int numColorIndex;
};

TEST_F(ColorIndex, PlaneHandMadeFields) {
    const Case2d cases[] = {
        {"single material", 5, 3, std::vector<int>(15, 2), std::vector<int>(15, 0), 1},
        // Material 1 at (2,0) and at (0,1),(1,1): the upper pair takes its label from
        // its left neighbour, so the diagonal contact of (1,1) with (2,0) is never
        // merged. (3,0) joins the matrix through its lower-right neighbour, which
        // without a row test is cell 0.
        {"diagonal contact", 4, 2, {0, 0, 1, 0, 1, 1, 0, 0}, {0, 0, 2, 0, 1, 1, 0, 0}, 3},
        // A U of material 1 whose arms get two labels, joined by a vertical merge; the
        // emptied label counts and gets the last number, which no cell carries.
        {"merge",
         5,
         3,
         {0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 0, 1, 1, 1, 0},
         {0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 0, 1, 1, 1, 0},
         3},
        // No row test: (0,1) takes the last cell of row 0 as its left neighbour.
        {"row wrap", 3, 2, {0, 0, 1, 1, 0, 0}, {0, 0, 1, 1, 0, 0}, 2},
        // The larger region gets 0 even when its label came second.
        {"by size", 3, 1, {0, 1, 1}, {1, 0, 0}, 2},
    };
    for (const Case2d& c : cases) {
        SCOPED_TRACE(c.name);
        MGBlock& f = Level(c.nex, c.ney, 0, c.field);
        std::string out = CaptureStdout([] { EXPECT_EQ(CreateColorIndexC(), 1); });
        EXPECT_EQ(out, "\nCreate-Color Index\nFinish-Color Index\n... and resorted\n");
        EXPECT_EQ(Index(f, c.nex * c.ney), c.want);
        EXPECT_EQ(f.NumColorIndex, c.numColorIndex);
    }
}

// Neighbours of the raster rule (left, lower-left, below, lower-right and the reverse
// directions), by linear index without a row test.
std::vector<int> RuleNeighbours2d(int i, int nex, int count) {
    std::vector<int> out;
    for (int o : {-1, -nex - 1, -nex, -nex + 1, 1, nex + 1, nex, nex - 1}) {
        const int nb = i + o;
        if (nb >= 0 && nb < count) out.push_back(nb);
    }
    return out;
}

TEST_F(ColorIndex, PlaneRandomFieldsKeepEdgeNeighboursTogether) {
    std::mt19937 rng(11);
    const int sizes[][2] = {{7, 5}, {16, 9}, {1, 12}, {13, 1}, {31, 30}};
    for (const auto& s : sizes) {
        for (int numMat : {2, 3}) {
            const int nex = s[0], ney = s[1], count = nex * ney;
            SCOPED_TRACE(testing::Message() << nex << "x" << ney << " materials " << numMat);
            std::uniform_int_distribution<int> pick(0, numMat - 1);
            std::vector<int> field(count);
            for (int& m : field) m = pick(rng);
            MGBlock& f = Level(nex, ney, 0, field);
            CaptureStdout([] { CreateColorIndexC(); });
            const std::vector<int> L = Index(f, count);
            const int n = f.NumColorIndex;

            std::vector<int> size(n, 0), material(n, -1);
            for (int i = 0; i < count; ++i) {
                ASSERT_GE(L[i], 0);
                ASSERT_LT(L[i], n);
                ++size[L[i]];
                if (material[L[i]] < 0) material[L[i]] = field[i];
                EXPECT_EQ(material[L[i]], field[i]) << "region mixes materials at " << i;
                const int x = i % nex, y = i / nex;
                if (x + 1 < nex && field[i + 1] == field[i]) {
                    EXPECT_EQ(L[i + 1], L[i]) << i;
                }
                if (y + 1 < ney && field[i + nex] == field[i]) {
                    EXPECT_EQ(L[i + nex], L[i]) << i;
                }
            }
            for (int r = 1; r < n; ++r) EXPECT_GE(size[r - 1], size[r]);

            // Every region is connected through the raster rule's neighbours.
            std::vector<char> seen(count, 0);
            for (int r = 0; r < n; ++r) {
                int start = -1;
                for (int i = 0; i < count && start < 0; ++i)
                    if (L[i] == r) start = i;
                if (start < 0) continue;
                std::vector<int> stack = {start};
                seen[start] = 1;
                int reached = 0;
                while (!stack.empty()) {
                    const int c = stack.back();
                    stack.pop_back();
                    ++reached;
                    for (int nb : RuleNeighbours2d(c, nex, count))
                        if (!seen[nb] && L[nb] == r) {
                            seen[nb] = 1;
                            stack.push_back(nb);
                        }
                }
                EXPECT_EQ(reached, size[r]) << "region " << r << " is split";
            }
        }
    }
}

// ---------------------------------------------------------------- 3D

TEST_F(ColorIndex, SolidHandMadeFields) {
    // Matrix cells at the two far corners, everything else one inclusion. The corners
    // are numbered first (material 0) but the inclusion is largest: it becomes 0, and
    // the two one-cell corners swap their order in the size sort.
    std::vector<int> field(27, 1);
    field[0] = 0;
    field[26] = 0;
    Table(2);
    MGBlock& f = Level(3, 3, 3, field);
    std::string out = CaptureStdout([] { EXPECT_EQ(CreateColorIndex2and3d(), 1); });
    EXPECT_EQ(out, "\nCreate-Color Index\nFinish-Color Index\n");
    std::vector<int> want(27, 0);
    want[0] = 2;
    want[26] = 1;
    EXPECT_EQ(Index(f, 27), want);
    EXPECT_EQ(f.NumColorIndex, 3);

    // Cells that touch only at a corner belong to one region; a single material gives
    // one region.
    std::vector<int> g(64, 0);
    g[0] = 1;       // (0,0,0)
    g[21] = 1;      // (1,1,1)
    g[63] = 2;      // (3,3,3)
    Table(3);
    MGBlock& h = Level(4, 4, 4, g);
    CaptureStdout([] { CreateColorIndex2and3d(); });
    EXPECT_EQ(h.NumColorIndex, 3);
    EXPECT_EQ(h.ColorIndex[0], h.ColorIndex[21]);
    EXPECT_EQ(h.ColorIndex[0], 1);
    EXPECT_EQ(h.ColorIndex[63], 2);
    EXPECT_EQ(h.ColorIndex[5], 0);

    MGBlock& one = Level(2, 3, 4, std::vector<int>(24, 0));
    CaptureStdout([] { CreateColorIndex2and3d(); });
    EXPECT_EQ(one.NumColorIndex, 1);
    EXPECT_EQ(Index(one, 24), std::vector<int>(24, 0));
}

// The region-growing procedure as the mesostructure code describes it, cell by cell:
// material by material, walk the work list; a cell of that material without a label
// seeds a new label, sweeps over the whole list grow it until a sweep labels nothing,
// the grown cells leave the list and the walk goes on after the seed. Labels before
// renumbering.
std::vector<int> SlowRegionGrowing(int nex, int ney, int nez, const std::vector<int>& mat, int numMat,
                                   int* numLabels) {
    const int count = nex * ney * nez, nxy = nex * ney;
    std::vector<int> L(count, -1), marks(count, 0), list(count);
    for (int i = 0; i < count; ++i) list[i] = i;
    int len = count, next = 0;
    auto touches = [&](int c, int label) {
        for (int dz = -1; dz <= 1; ++dz)
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    if (!dx && !dy && !dz) continue;
                    const int nb = c + dx + dy * nex + dz * nxy;
                    if (nb >= 0 && nb < count && L[nb] == label) return true;
                }
        return false;
    };
    for (int n = 0; n < numMat; ++n) {
        for (int pos = 0; pos < len; ++pos) {
            const int e = list[pos];
            if (L[e] != -1 || mat[e] != n) continue;
            const int label = next++;
            L[e] = label;
            for (bool grew = true; grew;) {
                grew = false;
                for (int q = 0; q < len; ++q) {
                    const int c = list[q];
                    if (mat[c] == n && L[c] == -1 && touches(c, label)) {
                        L[c] = label;
                        marks[c] = 1;
                        grew = true;
                    }
                }
            }
            UpdateList(marks.data(), list.data(), &len);
            pos = static_cast<int>(std::find(list.begin(), list.begin() + len, e) - list.begin());
        }
    }
    *numLabels = next;
    return L;
}

TEST_F(ColorIndex, SolidIndexEqualsTheRegionGrowingProcedure) {
    std::mt19937 rng(2024);
    const int sizes[][3] = {{3, 4, 5}, {5, 5, 5}, {7, 2, 3}, {1, 1, 9}, {2, 1, 5}, {1, 3, 4}, {6, 6, 4}};
    for (const auto& s : sizes) {
        for (int numMat : {2, 3, 5}) {
            for (double sparse : {0.1, 0.5}) {
                const int nex = s[0], ney = s[1], nez = s[2], count = nex * ney * nez;
                SCOPED_TRACE(testing::Message() << nex << "x" << ney << "x" << nez << " materials " << numMat
                                                << " inclusions " << sparse);
                // Matrix with scattered inclusions of the other numbers; now and then a
                // number beyond the table, which neither labelling touches.
                std::uniform_real_distribution<double> u(0, 1);
                std::uniform_int_distribution<int> other(1, numMat);
                std::vector<int> field(count);
                for (int& m : field) m = u(rng) < sparse ? other(rng) : 0;
                Table(numMat);
                MGBlock& f = Level(nex, ney, nez, field);
                CaptureStdout([] { CreateColorIndex2and3d(); });
                const std::vector<int> fast = Index(f, count);
                const int fastCount = f.NumColorIndex;

                int slowCount = 0;
                const std::vector<int> slow = SlowRegionGrowing(nex, ney, nez, field, numMat, &slowCount);
                std::copy(slow.begin(), slow.end(), f.ColorIndex);
                f.NumColorIndex = slowCount;
                ReSortColorIndex2and3d();
                EXPECT_EQ(fastCount, slowCount);
                EXPECT_EQ(fast, Index(f, count));
                for (int i = 0; i < count; ++i) {
                    if (field[i] >= numMat) {
                        EXPECT_EQ(fast[i], -1);
                    }
                }
            }
        }
    }
}

TEST_F(ColorIndex, WithoutGridNothingHappens) {
    std::string out = CaptureStdout([] {
        EXPECT_EQ(CreateColorIndexC(), 0);
        EXPECT_EQ(CreateColorIndex2and3d(), 0);
        EXPECT_EQ(ReSortColorIndex2and3d(), 0);
    });
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 3) << out;
}

}  // namespace
