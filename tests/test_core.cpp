// Holders, solver records, input records and their printed forms, numeric helpers.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/numeric.h"
#include "core/solve_block.h"
#include "core/win_records.h"
#include "grid/grid.h"
#include "support/capture.h"

// Must run before anything stores into the holders (tests of one file run in order).
TEST(Holders, FetchBeforeStoreGivesNullAndOtherModesDoNothing) {
    // A non-null marker that is never dereferenced: if the fetch left the pointer alone, it would
    // still be 0x1 instead of null.
    SolveBlock* sb = reinterpret_cast<SolveBlock*>(0x1);
    PutGetSolveBlock(kHolderFetch, &sb);
    EXPECT_EQ(sb, nullptr);
    AllWinStruct* aw = reinterpret_cast<AllWinStruct*>(0x1);
    PutGetAllWinStruct(kHolderFetch, &aw);
    EXPECT_EQ(aw, nullptr);
    // Mode 1 reads the dimension and ignores the second argument; before any store the answer is
    // 0.
    EXPECT_EQ(PutGetModelDim(1, 123), 0);

    SolveBlock block{};
    SolveBlock* p = &block;
    PutGetSolveBlock(2, &p);  // mode 2: neither stores nor fetches
    EXPECT_EQ(p, &block);
    // Fetching again shows that mode 2 did not store the local block, whose address would dangle
    // after this test.
    PutGetSolveBlock(kHolderFetch, &p);
    EXPECT_EQ(p, nullptr);

    EXPECT_EQ(PutGetModelDim(0, 3), 3);
    EXPECT_EQ(PutGetModelDim(1, 123), 3);
    // The dimension is shared by the whole program, so it is put back to the plane model for the
    // tests that follow.
    PutGetModelDim(0, 2);
}

TEST(Holders, InitSolveBlockStoresTheOneBlock) {
    InitSolveBlock();
    SolveBlock* sb = GetSolveBlock();
    ASSERT_NE(sb, nullptr);
    EXPECT_EQ(sb->MeshFlag, 0);
    EXPECT_EQ(sb->PreCondFlag, 0);
    EXPECT_EQ(sb->CycleLength, 0);
    EXPECT_EQ(sb->NumLevels, 0);
    // A second call must keep the same block, so pointers fetched earlier remain valid.
    InitSolveBlock();
    EXPECT_EQ(GetSolveBlock(), sb);
}

TEST(Records, LevelLayoutOfATwoByTwoPlaneLevel) {
    PutGetModelDim(0, 2);
    MGBlock lv;
    // A 2 x 2 level has 3 * 3 = 9 nodes and two degrees of freedom per node. The 7 layers passed
    // for z are dropped in a plane model and nez is stored as 0.
    ASSERT_TRUE(InitMGBlock2and3d(10.0, 4.0, 1.0, 2, 2, 7, &lv));
    EXPECT_EQ(lv.NumNodes, 9);
    EXPECT_EQ(lv.NumDof, 18);
    EXPECT_EQ(lv.nez, 0);
    EXPECT_EQ(lv.nnz, 1);
    // The y components start one node count after the x components, so 9 entries separate them.
    EXPECT_EQ(lv.Uy - lv.Ux, 9);
    EXPECT_EQ(lv.BCFlagY - lv.BCFlagX, 9);
    // Three steps of 9 entries lead from the first post value array to the fourth.
    EXPECT_EQ(lv.PostValue3 - lv.PostValue0, 27);
    // With nez = 0 the element depth is 1.0 / 0, which is infinite in floating point; code for
    // plane levels must not rely on lc.
    EXPECT_TRUE(std::isinf(lv.lc) && lv.lc > 0);
    EXPECT_DOUBLE_EQ(lv.la, 5.0);
    EXPECT_DOUBLE_EQ(lv.lb, 2.0);
    EXPECT_LT(lv.nex * lv.ney - 1, lv.NumNodes);  // last element fits the element arrays
    for (int i = 0; i < lv.NumDof; ++i) EXPECT_EQ(lv.U[i] + lv.BCValues[i] + lv.BCFlag[i], 0);
    FreeMGBlock2and3d(&lv);
}

TEST(Records, FreeSolveBlockWithoutPreconditionerReleasesOnlyTheLevels) {
    InitSolveBlock();
    SolveBlock* sb = GetSolveBlock();
    PutGetModelDim(0, 2);
    int n = 0;
    MGBlock* levels = nullptr;
    CreateMeshes(100, 100, 50, &n, &levels);
    ASSERT_NE(levels, nullptr);
    sb->Levels = levels;
    sb->NumLevels = n;
    sb->MeshFlag = 1;
    // The levels are released, but NumLevels and MeshFlag keep their values, as the checks below
    // show.
    FreeSolveBlock(sb);  // the sanitizer build reports any leak or double free here
    EXPECT_EQ(sb->PreCondFlag, 0);
    EXPECT_EQ(sb->NumLevels, n);
    EXPECT_EQ(sb->MeshFlag, 1);
    // Reset by hand, because the shared block would otherwise still announce levels that have been
    // freed.
    sb->NumLevels = 0;
    sb->MeshFlag = 0;
}

class InputRecords : public ::testing::Test {
protected:
    // The static record goes into the holder first, is then initialised, and is fetched back last.
    void SetUp() override {
        AllWinStruct* a = StaticAllWinStruct();
        PutGetAllWinStruct(kHolderStore, &a);
        InitAllWinStruct();
        all = GetAllWinStruct();
        PutGetModelDim(0, 2);
    }
    AllWinStruct* all = nullptr;
};

TEST_F(InputRecords, InitFillsTheFivePointers) {
    ASSERT_NE(all, nullptr);
    EXPECT_NE(all->Geom, nullptr);
    EXPECT_NE(all->Mesh, nullptr);
    EXPECT_NE(all->Meso, nullptr);
    EXPECT_NE(all->Load, nullptr);
    EXPECT_NE(all->Solve, nullptr);
    EXPECT_EQ(all->Load->num_loads, 0);
    EXPECT_EQ(all->Solve->SolverMethod, 0);
    EXPECT_EQ(all->Solve->Omega, 0.0);  // untouched until the solver window's OK
}

TEST_F(InputRecords, PrintedFormsAreExact) {
    // The printed text is compared byte for byte, spelling and spacing included, so a changed
    // label has to be changed here as well.
    GeomWinStruct g = DefaultGeomWinStruct();
    EXPECT_EQ(CaptureStdout([&] { PrintGeomWinData(&g); }),
              "\n------------------------------\nLength  : 100\nHeigth  : 100\nDepth   : 100\nModelDim: 2\n"
              "------------------------------\n");
    MeshWinStruct m{TruncToInt(2000.9)};
    EXPECT_EQ(CaptureStdout([&] { PrintMeshWinData(&m); }),
              "\n------------------------------\nMinimum degrees of freedom: 2000\n------------------------------\n");
    MesoWinStruct me = DefaultMesoWinStruct();
    EXPECT_EQ(CaptureStdout([&] { PrintMesoWinData(&me); }),
              "\n------------------------------\n"
              "E_Matrix:       100000\nE_Inclusion:    200000\nMu_Matrix:      0.2\nMu_Inclusion:   0.2\n"
              "MinSize:        8\nMaxSize:        32\nVolFraction:    0.4\nFullerFlag:     1\n"
              "FullerExponent: 0.5\nSmoothness:     0.5\nCompactness:    0.5\nRoughness:      0.5\n"
              "Deformed:       0.5\nRoughFlag:      0\nDeformedFlag:   0\nAddFlag:        0\n"
              "MatNumBegin:    0\nMaterialNumEnd: 0\n\n------------------------------\n");
    SolveWinStruct s = DefaultSolveWinStruct();
    // 7 lies outside the 0 to 2 named in the label and is printed as it stands. The order -3 is
    // stored as 1.
    s.SolverMethod = 7;
    s.BSplineOrder = StoredBSplineOrder(-3);
    EXPECT_EQ(CaptureStdout([&] { PrintSolveWinData(&s); }),
              "\n------------------------------\n"
              "SolverMethod:  (0=J, 1=GS, 2=BJ)  7\n"
              "Omega:                            1.000000\n"
              "OptFactorFlag:                    1\n"
              "BSplineFlag:                      0\n"
              "B-Spline order:                   1\n"
              "YMsmoothFlag:                     0\n"
              "Repititions:                      5.000000\n"
              "NLRadius:                         10.000000\n"
              "Limit Strain:                     0.000100\n"
              "Ductile Strain:                   0.000170\n"
              "LoadSteps:                        20\n"
              "\n------------------------------\n");
}

TEST(Conversions, TruncationAndBSplineOrder) {
    struct Case { double in; int trunc; int order; };
    // Truncation goes towards zero, values too large for int stop at 2147483647, and NaN becomes
    // 0. The spline order is the same number raised to at least 1, so -0.7 gives 0 and 1.
    const Case cases[] = {{2000.9, 2000, 2000}, {-0.7, 0, 1}, {0.0, 0, 1}, {1.0, 1, 1},
                          {3.99, 3, 3}, {1e12, 2147483647, 2147483647}, {NAN, 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(TruncToInt(c.in), c.trunc);
        EXPECT_EQ(StoredBSplineOrder(c.in), c.order);
    }
}

TEST(Numeric, AllocationsAreZeroFilled) {
    // Small arrays come from the heap, large ones (a fine level's) are mapped apart; both
    // zero-filled, writable to the last entry, and returned by FreeVector.
    for (const int n : {1000, 3 << 20}) {
        SCOPED_TRACE(n);
        // Taken before the allocations, so only the bytes mapped by this round are counted.
        const unsigned long long mappedBefore = MappedVectorBytes();
        double* d = nullptr;
        int* i = nullptr;
        float* f = nullptr;
        ASSERT_EQ(InitVector_double(n, &d), 1);
        InitVector_int(n, &i);
        InitVector_float(n, &f);
        ASSERT_TRUE(d && i && f);
        long nonzero = 0;
        for (int k = 0; k < n; ++k) nonzero += d[k] != 0.0 || i[k] != 0 || f[k] != 0.0f;
        EXPECT_EQ(nonzero, 0);
        // Writing the last entry of each array shows that its full length is usable.
        d[n - 1] = 1.0;
        i[n - 1] = 1;
        f[n - 1] = 1.0f;
        const unsigned long long mapped = MappedVectorBytes() - mappedBefore;
        // The large round needs at least 3145728 * 16 = 50331648 bytes. The check is a lower bound
        // because a mapping may be larger than the data.
        if (n == 1000) EXPECT_EQ(mapped, 0u);
        else EXPECT_GE(mapped, static_cast<unsigned long long>(n) * (8 + 4 + 4));
        FreeVector(d);
        FreeVector(i);
        FreeVector(f);
        EXPECT_EQ(MappedVectorBytes(), mappedBefore);
    }
    // Freeing a null pointer is allowed.
    FreeVector(nullptr);
}

TEST(Numeric, MatrixProductTransposeAndSums) {
    // Entry (i, j) of a matrix with r rows sits at i + j * r, so A[2] = 2 is row 0, column 1.
    double A[] = {1, 4, 2, 5, 3, 6};  // [1 2 3; 4 5 6], column by column
    double B[] = {1, 1, 1};
    // The filler 99 would show up in the sums if the product added to the output instead of
    // overwriting it.
    double out[2] = {99, 99};
    EXPECT_EQ(MatrixMultMatrix(2, 3, 1, A, B, out), 2);
    EXPECT_EQ(out[0], 6);
    EXPECT_EQ(out[1], 15);

    double At[6];
    TransposeMatrix(2, 3, A, At);
    const double expectT[] = {1, 2, 3, 4, 5, 6};  // 3x2, column by column
    for (int k = 0; k < 6; ++k) EXPECT_EQ(At[k], expectT[k]);

    double C[] = {1, 1, 1, 1, 1, 1};
    AddMatrix(2, 3, C, A);
    MatrixMultScalar(2, 3, C, 0.5);
    // The last entry is (1 + 6) * 0.5; both operations change C in place.
    EXPECT_EQ(C[5], 3.5);

    double v[] = {3, -1, 7};
    double mn = 0, mx = 0;
    FindMinMaxVector(3, v, &mn, &mx);
    EXPECT_EQ(mn, -1);
    EXPECT_EQ(mx, 7);
    // With a length of 0 both results are the first entry, so the vector must hold at least one
    // value even then.
    FindMinMaxVector(0, v, &mn, &mx);
    EXPECT_EQ(mn, 3);
    EXPECT_EQ(mx, 3);

    // Starts at 1 so that an empty product has to write the 0 itself.
    double s = 1;
    ScalarProduct(0, v, v, &s);
    EXPECT_EQ(s, 0);
    ScalarProduct(3, v, v, &s);
    EXPECT_EQ(s, 59);
    // The running sum keeps the small terms that a double sum would lose.
    double big[] = {1e16, 1.0, 1.0, -1e16};
    double ones[] = {1, 1, 1, 1};
    // Near 1e16 neighbouring doubles are 2 apart, so adding 1 is rounded away and a plain double
    // sum would end at 0.
    ScalarProduct(4, big, ones, &s);
    EXPECT_EQ(s, 2.0);
}
