// Grid hierarchies: level counts and sizes, the modulus transfer, preconditioner
// levels sharing their main level's fields, refusal of sizes that cannot exist.
#include <gtest/gtest.h>

#include <climits>

#include "app/actions.h"
#include "app/startup.h"
#include "core/solve_block.h"
#include "core/ui_hooks.h"
#include "core/win_records.h"
#include "graphics/graphic_block.h"
#include "grid/grid.h"
#include "support/capture.h"

namespace {
// Each test works on process-wide records, solve block and hooks, so the fixture has to undo what
// a test changes. TearDown does not put Geom or Mesh values back; tests that use the default sizes
// rely on SetUp for them.
class Grid : public ::testing::Test {
protected:
    void SetUp() override {
        InitRecordsWithoutWindows();
        // The lambda holds this, so TearDown must replace the hooks before the fixture object is
        // destroyed.
        GetUiHooks().setLevelCounters = [this](int finest) { counters = finest; };
    }
    void TearDown() override {
        ReleaseSolveBlock(GetSolveBlock());
        GetUiHooks() = UiHooks{};
        // The solid tests switch the dimension to 3; without this the next plane test would start
        // in the wrong mode.
        PutGetModelDim(0, 2);
    }
    // Starts at -1, a value no finest level index can have, so a hook that was not called fails
    // the comparison.
    int counters = -1;
};
}  // namespace

TEST_F(Grid, PlaneHierarchies) {
    struct Case { double lx, ly; int minDof; int levels, nex0, ney0; };
    const Case cases[] = {
        {100, 100, 20000, 7, 2, 2},  // finest 128 x 128, 16641 nodes
        {200, 100, 20000, 7, 4, 2},  // finest 256 x 128, 33153 nodes
        {100, 30, 20000, 6, 6, 2},   // floor(100/15) = 6
        {100, 100, 18, 2, 2, 2},     // never fewer than two levels
        {100, 100, 0, 2, 2, 2},
    };
    // Levels are added until the unknowns, two per node, reach minDof. For 100 x 100, 64 x 64
    // elements give 65 * 65 * 2 = 8450, too few for 20000, while 128 x 128 give 33282, hence 2 <<
    // 6 and seven levels.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lx / c.ly);
        AllWinStruct* a = GetAllWinStruct();
        a->Geom->Length = c.lx;
        a->Geom->Height = c.ly;
        a->Mesh->MinDof = c.minDof;
        ASSERT_EQ(MesherMainLoop(), 1);
        SolveBlock* sb = GetSolveBlock();
        ASSERT_EQ(sb->NumLevels, c.levels);
        EXPECT_EQ(sb->MeshFlag, 1);
        for (int k = 0; k < sb->NumLevels; ++k) {
            const MGBlock& lv = sb->Levels[k];
            EXPECT_EQ(lv.nex, c.nex0 << k);
            EXPECT_EQ(lv.ney, c.ney0 << k);
            EXPECT_DOUBLE_EQ(lv.la, c.lx / lv.nex);
            EXPECT_DOUBLE_EQ(lv.lb, c.ly / lv.ney);
        }
        EXPECT_EQ(counters, c.levels - 1);
        EXPECT_EQ(GetGraphicBlock()->ShowLevel, c.levels - 1);
        EXPECT_EQ(GetGraphicBlock()->DetailLevel, c.levels - 1);
    }
    // The last case leaves two levels, so index 1 is the finest: 4 x 4 elements with 5 * 5 = 25
    // nodes.
    const MGBlock& finest = GetSolveBlock()->Levels[1];
    EXPECT_EQ(finest.NumNodes, 25);
}

TEST_F(Grid, DefaultFinestLevel) {
    ASSERT_EQ(MesherMainLoop(), 1);
    const SolveBlock* sb = GetSolveBlock();
    const MGBlock& f = sb->Levels[sb->NumLevels - 1];
    EXPECT_EQ(f.NumNodes, 16641);
    EXPECT_DOUBLE_EQ(f.la, 0.78125);
    EXPECT_DOUBLE_EQ(f.lb, 0.78125);
}

TEST_F(Grid, SolidHierarchyPrintsEveryLevel) {
    PutGetModelDim(0, 3);
    std::string out = CaptureStdout([] { MesherMainLoop3d(); });
    EXPECT_EQ(out, "x: 2 y: 2 z: 2\nx: 4 y: 4 z: 4\nx: 8 y: 8 z: 8\nx: 16 y: 16 z: 16\nx: 32 y: 32 z: 32\n");
    const SolveBlock* sb = GetSolveBlock();
    ASSERT_EQ(sb->NumLevels, 5);
    const MGBlock& f = sb->Levels[4];
    EXPECT_EQ(f.NumNodes, 33 * 33 * 33);
    EXPECT_EQ(f.NumDof, 3 * f.NumNodes);
    // Pointer differences check the layout: the displacement components lie in one allocation,
    // each NumNodes long, so Uz begins two lengths after Ux.
    EXPECT_EQ(f.Uz - f.Ux, 2 * f.NumNodes);
    EXPECT_EQ(f.PostValue7 - f.PostValue0, 7 * f.NumNodes);

    int nex0, ney0, nez0, L;
    // The shortest side, 50, gets two elements of size 25, and the others follow from it: 100 / 25
    // = 4 and 200 / 25 = 8. A minimum of 1 still yields two levels.
    CalcElementSizes3d(100, 50, 200, 1, &nex0, &ney0, &nez0, &L);
    EXPECT_EQ(nex0, 4);
    EXPECT_EQ(ney0, 2);
    EXPECT_EQ(nez0, 8);
    EXPECT_EQ(L, 2);
}

TEST_F(Grid, FlexibleMeshesHaveUnitElements) {
    MGBlock* levels = nullptr;
    CreateFlexibleMeshes(4, 2, 5, &levels);
    ASSERT_NE(levels, nullptr);
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(levels[k].nex, 4 << k);
        EXPECT_EQ(levels[k].ney, 2 << k);
        EXPECT_EQ(levels[k].la, 1.0);
        EXPECT_EQ(levels[k].lb, 1.0);
    }
    // The caller owns this hierarchy: the fields of each level go first, then the array that holds
    // their pointers.
    for (int k = 0; k < 5; ++k) FreeMGBlock2and3d(&levels[k]);
    FreeMGData(levels);
}

TEST_F(Grid, ModulusTransferMeansInThePlaneAndSumsOverFourInTheSolid) {
    MGBlock* levels = nullptr;
    CreateFlexibleMeshes(1, 1, 2, &levels);  // 1x1 over 2x2
    double* ef = levels[1].EModul;
    // The four children average to (1 + 1 + 1 + 5) / 4 = 2.
    ef[0] = 1; ef[1] = 1; ef[2] = 1; ef[3] = 5;
    TransMatFieldToCoarse(levels, 2);
    EXPECT_EQ(levels[0].EModul[0], 2.0);
    for (int k = 0; k < 2; ++k) FreeMGBlock2and3d(&levels[k]);
    FreeMGData(levels);

    PutGetModelDim(0, 3);
    GeomWinStruct* g = GetAllWinStruct()->Geom;
    int L = 0;
    CreateMeshes3D(g->Length, g->Height, g->Depth, 1, &L, &levels);
    ASSERT_EQ(L, 2);
    const MGBlock& f = levels[1];
    for (int e = 0; e < f.nex * f.ney * f.nez; ++e) f.EModul[e] = 1.0;
    TransMatFieldToCoarse(levels, 2);
    // Eight children of 1.0 sum to 8, and 8 / 4 = 2.0; a plain mean would give 1.0 here.
    for (int e = 0; e < 8; ++e) EXPECT_EQ(levels[0].EModul[e], 2.0);
    for (int k = 0; k < 2; ++k) FreeMGBlock2and3d(&levels[k]);
    FreeMGData(levels);
}

TEST_F(Grid, PreconditionerLevelsAreBuiltOnceAndShareFields) {
    ASSERT_EQ(MeshWinAction(), 1);
    SolveBlock* sb = GetSolveBlock();
    ASSERT_EQ(sb->PreCondFlag, 1);
    MGBlock* pre = sb->PreLevels;
    // MeshWinAction has already built these levels, so a second call must leave the same array in
    // place.
    InitPreMeshes();
    EXPECT_EQ(sb->PreLevels, pre);
    for (int k = 0; k < sb->NumLevels; ++k) {
        const MGBlock& lv = sb->Levels[k];
        const MGBlock& p = pre[k];
        EXPECT_EQ(p.EModul, lv.EModul);
        EXPECT_EQ(p.EModulInt, lv.EModulInt);
        EXPECT_EQ(p.BCFlagY, lv.BCFlagY);
        EXPECT_EQ(p.ColorIndex, lv.ColorIndex);
        // Solution and boundary values are separate, so work on a preconditioner level cannot
        // overwrite those of the main level.
        EXPECT_NE(p.U, lv.U);
        EXPECT_NE(p.BCValues, lv.BCValues);
        EXPECT_EQ(p.NumDof, lv.NumDof);
    }
    sb->Levels[sb->NumLevels - 1].EModul[3] = 7.5;
    EXPECT_EQ(pre[sb->NumLevels - 1].EModul[3], 7.5);
    // Re-meshing releases both sets and builds new preconditioner levels.
    ASSERT_EQ(MeshWinAction(), 1);
    EXPECT_EQ(sb->PreCondFlag, 1);
}

TEST_F(Grid, AbsurdSizesAreRefusedAndTheOldMeshStays) {
    ASSERT_EQ(MeshWinAction(), 1);
    SolveBlock* sb = GetSolveBlock();
    MGBlock* before = sb->Levels;
    const int levelsBefore = sb->NumLevels;
    GetAllWinStruct()->Mesh->MinDof = INT_MAX;
    std::string out = CaptureStdout([] { EXPECT_EQ(MeshWinAction(), 0); });
    EXPECT_NE(out.find("old mesh is kept"), std::string::npos);
    // The same pointer and count show that the refusal came before the old hierarchy was released.
    EXPECT_EQ(sb->Levels, before);
    EXPECT_EQ(sb->NumLevels, levelsBefore);

    // MinDof goes back to a normal value so that the length alone causes the next refusal.
    GetAllWinStruct()->Mesh->MinDof = 20000;
    GetAllWinStruct()->Geom->Length = 1e12;  // the coarsest grid alone would overflow
    out = CaptureStdout([] { EXPECT_EQ(MeshWinAction(), 0); });
    EXPECT_EQ(sb->Levels, before);
    GetAllWinStruct()->Geom->Length = 1e6;  // fits int, but not in any memory: 2e4 x 4 coarse, 1e9 nodes
    GetAllWinStruct()->Mesh->MinDof = 2000000000;
    out = CaptureStdout([] { EXPECT_EQ(MeshWinAction(), 0); });
    EXPECT_EQ(sb->Levels, before);
    GetAllWinStruct()->Geom->Length = 0;
    out = CaptureStdout([] { EXPECT_EQ(MeshWinAction(), 0); });
    EXPECT_EQ(sb->Levels, before);
    // 2^20 * 2^20 is 2^40 elements, far beyond int, while 1025 * 1025 nodes fit easily.
    EXPECT_FALSE(GridSizeFits(1LL << 20, 1LL << 20, 0, 2));
    EXPECT_TRUE(GridSizeFits(1024, 1024, 0, 2));
}
