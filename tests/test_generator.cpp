// 2D aggregate generator: the grain draw against its formulas, the inside test and the
// rasteriser against hand shapes, the fills, a whole generation checked against
// independent properties of the field it leaves, the paths that must change nothing,
// the smoothing on a hand field and the window actions' refusals. Runs that depend on
// the first random numbers of a process are made in fresh child processes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/actions.h"
#include "core/run_control.h"
#include "app/startup.h"
#include "core/solve_block.h"
#include "core/ui_hooks.h"
#include "core/win_records.h"
#include "graphics/graphic_block.h"
#include "grid/grid.h"
#include "meso/generator.h"
#include "meso/materials.h"
#include "support/capture.h"
#include "support/child_run.h"

namespace {

// ---------------------------------------------------------------- set-up helpers

void SetUpModel() {
    InitRecordsWithoutWindows();
}

// Undoes what a test may leave in process-wide state: the solve block with its levels, the hooks,
// and the model dimension, which some tests set to 3. The redraw hooks installed below capture
// counters on a test's own stack by reference, so they have to be gone before the next test runs.
void TearDownModel() {
    ReleaseSolveBlock(GetSolveBlock());
    GetUiHooks() = UiHooks{};
    PutGetModelDim(0, 2);
}

// Drives the mesher through the mesh window's record, as the program does, and swallows its
// output. The tests rely on these plane grids: 18 gives 4 x 4 elements, 100 gives 8 x 8, 2000
// gives 32 x 32 and 20000 gives 128 x 128.
void Mesh(int minDof) {
    GetAllWinStruct()->Mesh->MinDof = minDof;
    CaptureStdout([] { MesherMainLoop(); });
}

// Levels run from coarse to fine, so the last one is the finest. A grid must exist: with no levels
// the index would be -1.
MGBlock& Finest() {
    SolveBlock* sb = GetSolveBlock();
    return sb->Levels[sb->NumLevels - 1];
}

// Material numbers of the finest level as a copy, so that a test can hold the state before an
// action against the state after it. Cell (i, j) sits at i + j * nex. Only nex * ney cells are
// taken, which on a solid grid is one layer.
std::vector<int> Field() {
    const MGBlock& f = Finest();
    return std::vector<int>(f.EModulInt, f.EModulInt + f.nex * f.ney);
}

std::vector<double> Moduli() {
    const MGBlock& f = Finest();
    return std::vector<double>(f.EModul, f.EModul + f.nex * f.ney);
}

// One material as the tests compare it. The doubles are compared exactly, which fits because table
// values are expected to be carried over, not recomputed.
struct TableRow {
    double e, nu;
    int visible;
    bool operator==(const TableRow& o) const { return e == o.e && nu == o.nu && visible == o.visible; }
};

std::vector<TableRow> Table() {
    std::vector<TableRow> t;
    const SolveBlock* sb = GetSolveBlock();
    for (int m = 0; m < sb->NumMaterials; ++m)
        t.push_back({sb->Materials[m].EModulMat, sb->Materials[m].Nu, sb->Materials[m].Visible});
    return t;
}

// Folds the field into one number that a child process can print and its parent can compare. Each
// value is mixed in before the multiplication, so the order of the cells counts as well as their
// values; the unsigned product wraps by definition.
unsigned long long Checksum(const std::vector<int>& v) {
    unsigned long long h = 1469598103934665603ULL;
    for (int x : v) {
        h ^= static_cast<unsigned>(x);
        h *= 1099511628211ULL;
    }
    return h;
}

// 8-connected components of cells with value != 0; returns the component count.
int CountGrains(const std::vector<int>& field, int nex, int ney) {
    // Flood fill with its own stack instead of recursion. Different non-zero numbers join into one
    // component, so the contour cells (1) and interior cells (2) of a grain count as one grain.
    std::vector<int> seen(field.size(), 0);
    int count = 0;
    std::vector<int> stack;
    for (int s = 0; s < nex * ney; ++s) {
        if (field[s] == 0 || seen[s]) continue;
        ++count;
        // Cells are marked when they are pushed, not when they are popped; otherwise a cell with
        // several visited neighbours would be pushed several times.
        seen[s] = 1;
        stack.push_back(s);
        while (!stack.empty()) {
            const int c = stack.back();
            stack.pop_back();
            const int cx = c % nex, cy = c / nex;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int x = cx + dx, y = cy + dy;
                    // The range test has to come before the index is formed: x = -1 in row y would
                    // give the last cell of row y - 1 and join grains across the field's edges.
                    if (x < 0 || y < 0 || x >= nex || y >= ney) continue;
                    const int n = x + y * nex;
                    if (field[n] != 0 && !seen[n]) {
                        seen[n] = 1;
                        stack.push_back(n);
                    }
                }
        }
    }
    return count;
}

// Gives each test a process state with records but no grid; a test that needs a grid calls Mesh
// itself.
class Generator : public ::testing::Test {
protected:
    void SetUp() override { SetUpModel(); }
    void TearDown() override { TearDownModel(); }
};

}  // namespace

// ---------------------------------------------------------------- child processes

// Not run on their own: the determinism tests start them in fresh processes, where the
// random sequence begins at its very start.
TEST(GeneratorChild, DISABLED_TwoGenerations) {
    SetUpModel();
    Mesh(20000);
    // Both generations run in one process on the same grid, and the second goes on in the random
    // sequence where the first stopped. That is why their checksums are expected to differ from
    // each other, yet to repeat from process to process.
    for (int g = 1; g <= 2; ++g) {
        CaptureStdout([] { MesoWinGenerate(); });
        // The leading newline puts the tag at the start of a line, whatever was printed before it;
        // the parent looks the value up by this tag.
        std::printf("\nCHECKSUM%d %llu\n", g, Checksum(Field()));
    }
    std::fflush(stdout);
    TearDownModel();
}

// Other libraries in the process (the window toolkit's font rendering) draw rand().
TEST(GeneratorChild, DISABLED_GenerationAfterOthersDrewRand) {
    // Moves the C library's sequence on by a thousand numbers before anything is generated. A
    // generator that drew from rand() would then leave another field than DISABLED_TwoGenerations
    // does in its first round.
    for (int k = 0; k < 1000; ++k) (void)std::rand();
    SetUpModel();
    Mesh(20000);
    CaptureStdout([] { MesoWinGenerate(); });
    std::printf("\nCHECKSUM1 %llu\n", Checksum(Field()));
    std::fflush(stdout);
    TearDownModel();
}

// Prints the thirteen numbers one grain uses and the one after them. Seventeen significant digits
// bring a double back exactly when it is read, so the parent can recompute the formulas from the
// same values.
TEST(GeneratorChild, DISABLED_FourteenRandomNumbers) {
    std::printf("\nRANDOM");
    for (int k = 0; k < 14; ++k) std::printf(" %.17g", MesoRandom());
    std::printf("\n");
    std::fflush(stdout);
}

// Draws one grain from the start of the sequence and then one more number. The fields are printed
// in the order in which OneGrainDrawsThirteenNumbersByItsFormulas reads them, so the two lists
// have to be changed together.
TEST(GeneratorChild, DISABLED_OneInclusionThenOneNumber) {
    AggBlock a{};
    a.Compactness = 0.5;
    a.Smoothness = 0.5;
    a.Roughness = 0.5;
    a.Deformed = 0.5;
    GenerateOneInclusion(16.0, 4.0, &a);
    std::printf("\nAGG %.17g %.17g %.17g %.17g %.17g %.17g %.17g %.17g %.17g %d %d %.17g\n", a.AxisA, a.AxisB,
                a.Angle, a.Exponent, a.Exponent2, a.RoughAmp, a.DeformAmp, a.RoughPhase, a.DeformPhase,
                a.RoughFreq, a.DeformFreq, MesoRandom());
    std::fflush(stdout);
}

TEST(GeneratorDeterminism, FirstGenerationRepeatsAcrossProcessesAndTheSecondDiffers) {
    const std::string a = RunChild("GeneratorChild.DISABLED_TwoGenerations");
    const std::string b = RunChild("GeneratorChild.DISABLED_TwoGenerations");
    const std::string a1 = Value(a, "CHECKSUM1"), a2 = Value(a, "CHECKSUM2");
    // Two children that failed alike would both yield empty strings, which compare equal; the
    // checks for content keep that from passing as determinism.
    ASSERT_FALSE(a1.empty()) << a;
    ASSERT_FALSE(a2.empty()) << a;
    EXPECT_EQ(a1, Value(b, "CHECKSUM1"));
    EXPECT_EQ(a2, Value(b, "CHECKSUM2"));
    EXPECT_NE(a1, a2);
}

TEST(GeneratorDeterminism, RandDrawnElsewhereDoesNotChangeTheGeneration) {
    const std::string plain = Value(RunChild("GeneratorChild.DISABLED_TwoGenerations"), "CHECKSUM1");
    ASSERT_FALSE(plain.empty());
    EXPECT_EQ(plain, Value(RunChild("GeneratorChild.DISABLED_GenerationAfterOthersDrewRand"), "CHECKSUM1"));
}

TEST(GeneratorDeterminism, OneGrainDrawsThirteenNumbersByItsFormulas) {
    std::istringstream rs(Value(RunChild("GeneratorChild.DISABLED_FourteenRandomNumbers"), "RANDOM"));
    // The element at index 0 is a filler, so that r[k] is the k-th number drawn, and fourteen
    // numbers make a vector of fifteen. r[1] and r[2] appear in no formula below; only the check
    // on the fourteenth number shows that they were drawn.
    std::vector<double> r(1);
    for (double v; rs >> v;) r.push_back(v);
    ASSERT_EQ(r.size(), 15u);
    for (size_t k = 1; k < r.size(); ++k) ASSERT_TRUE(r[k] >= 0.0 && r[k] < 1.0);

    std::istringstream gs(Value(RunChild("GeneratorChild.DISABLED_OneInclusionThenOneNumber"), "AGG"));
    double A, B, angle, ex, ex2, ra, da, rp, dp, next;
    int rf, df;
    ASSERT_TRUE(gs >> A >> B >> angle >> ex >> ex2 >> ra >> da >> rp >> dp >> rf >> df >> next);

    // The inputs of the child: Rmax 16, Rmin 4, all four shape values 0.5.
    const double R = std::pow(std::pow(16.0, -1.5) + r[3] * (std::pow(4.0, -1.5) - std::pow(16.0, -1.5)), -2.0 / 3.0);
    // 16^-1.5 is 1/64 and 4^-1.5 is 1/8, so r[3] = 0 gives R = 16 and r[3] near 1 gives R near 4.
    // With r[3] = 0.5 the sum is 4.5/64 and R about 5.9, so half of the draws are smaller than
    // that. The slack covers the rounding of pow.
    EXPECT_GE(R, 4.0 - 1e-12);
    EXPECT_LE(R, 16.0 + 1e-12);
    // The root can shrink the radius towards zero, so the result is held at the lower limit: R = 5
    // and r[4] = 0.8 give 5 * 0.6 = 3, which becomes 4.
    const double wantA = std::max(4.0, R * std::sqrt(1.0 - r[4] * r[4]));
    EXPECT_DOUBLE_EQ(A, wantA);
    // The short axis is between 0.55 and 0.6 of the long one, measured from the value after the
    // limit was applied.
    EXPECT_DOUBLE_EQ(B, wantA * (1.0 - 0.4 - 0.05 * r[5]));
    EXPECT_DOUBLE_EQ(angle, 180.0 * r[6]);
    // One number chooses the kind of outline and its strength. Above 0.5 the exponent lies between
    // 1.5 and 1.65, more pointed than an ellipse (2); otherwise it runs from 3.5 to 5.575, which
    // is boxier.
    const double wantEx = r[7] > 0.5 ? 2.0 - 0.2 - 0.3 * r[7] : 2.0 + 1.5 + 4.15 * r[7];
    EXPECT_DOUBLE_EQ(ex, wantEx);
    EXPECT_EQ(ex2, ex);
    EXPECT_DOUBLE_EQ(ra, 0.5 * (0.1 * r[8] + 0.05));
    EXPECT_DOUBLE_EQ(da, 0.5 * (0.1 * r[9] + 0.05));
    EXPECT_DOUBLE_EQ(rp, 1.570796327 * r[10]);
    EXPECT_DOUBLE_EQ(dp, 1.570796327 * r[11]);
    // The cast cuts off the fraction: 4 r + 5.1 lies in [5.1, 9.1) and gives 5 to 9, while 2 r +
    // 1.6 lies in [1.6, 3.6) and gives 1 to 3. Doubling makes both frequencies even, hence the two
    // value lists below.
    EXPECT_EQ(rf, 2 * static_cast<int>(4.0 * r[12] + 5.1));
    EXPECT_EQ(df, 2 * static_cast<int>(2.0 * r[13] + 1.6));
    EXPECT_TRUE(rf == 10 || rf == 12 || rf == 14 || rf == 16 || rf == 18);
    EXPECT_TRUE(df == 2 || df == 4 || df == 6);
    // Exactly thirteen numbers were used: the next one is the fourteenth.
    EXPECT_EQ(next, r[14]);
}

// ---------------------------------------------------------------- one grain

TEST(Inclusion, InsideTestOnHandShapes) {
    // InclFunc works from the sine and cosine, not from the angle in degrees, so a grain built by
    // hand has to carry both.
    auto grain = [](double A, double B, double angle, double e) {
        AggBlock g{};
        g.AxisA = A;
        g.AxisB = B;
        g.Exponent = e;
        g.SinAngle = std::sin(angle / 180.0 * 3.14159265359);
        g.CosAngle = std::cos(angle / 180.0 * 3.14159265359);
        return g;
    };
    // i and j are pixel offsets from the grain's centre and la and lb the sides of an element, so
    // the point tested is (i * la, j * lb).
    struct Case {
        const char* name;
        AggBlock g;
        double la, lb;
        int i, j, want;
    };
    // Without roughness t is |x/A|^e + |y/B|^e - 1, and a point is inside where t < 0. At (1, 1)
    // on a circle of radius 2 this is 0.25 + 0.25 - 1 = -0.5, and the roughness lifts it to 0.1,
    // outside. At (0, 1) it is -0.75 and the roughness adds almost nothing.
    AggBlock rough = grain(2, 2, 0, 2);
    rough.RoughFlag = 1;
    rough.RoughAmp = 0.6;
    rough.RoughFreq = 10;  // at (1, 1): phi = pi/4, sin(10 pi/4) = 1, t = -0.5 + 0.6
    AggBlock roughOnAxis = rough;  // x = 0: phi = pi/2, sin(5 pi) ~ 0
    // The outline itself counts as outside: (2, 0) on the circle gives 1 - 1 = 0, and so does (1,
    // 1) on the diamond with 0.5 + 0.5 - 1. With exponent 8 the same corner gives 2/256 - 1, well
    // inside.
    const Case cases[] = {
        {"circle, inner diagonal", grain(2, 2, 0, 2), 1, 1, 1, 1, 1},
        {"circle, on the outline is outside", grain(2, 2, 0, 2), 1, 1, 2, 0, 0},
        {"circle, outside", grain(2, 2, 0, 2), 1, 1, 1, 2, 0},
        {"element size scales offsets", grain(2, 2, 0, 2), 0.5, 0.5, 3, 0, 1},
        {"long axis turned to y", grain(3, 1, 90, 2), 1, 1, 0, 2, 1},
        {"short axis turned to x", grain(3, 1, 90, 2), 1, 1, 2, 0, 0},
        {"diamond excludes the corner", grain(2, 2, 0, 1), 1, 1, 1, 1, 0},
        {"box includes the corner", grain(2, 2, 0, 8), 1, 1, 1, 1, 1},
        {"roughness pushes a point out", rough, 1, 1, 1, 1, 0},
        {"roughness vanishes on the y axis", roughOnAxis, 1, 1, 0, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AggBlock g = c.g;
        // Starts at a value that is neither answer, so a call that leaves it unwritten fails the
        // comparison.
        int in = -1;
        EXPECT_EQ(InclFunc(&g, c.la, c.lb, c.i, c.j, &in), 1);
        EXPECT_EQ(in, c.want);
    }
}

namespace {

// What BitmapInclEdge leaves for one grain, copied out of the work arrays so that it outlives
// them. The entries are (x, y) pixel offsets from the centre, in the order they were stored.
struct Raster {
    std::vector<std::pair<int, int>> entries;  // ContourCount entries
    int area = 0, fill = 0;
};

// Rasterises a single grain in slot 0 of fresh work arrays. npix is the room for contour entries
// to begin with; ContourStoreGrowsBeyondItsFirstSize passes a tiny one on purpose. The grain comes
// by value because the rasteriser is given a pointer to it.
Raster Rasterise(AggBlock g, double la, double lb, int npix = 4096) {
    MesoPixTmp t;
    EXPECT_EQ(InitMesoPixTmp(npix, 0, &t), 1);
    // The grain's entries begin at this index, which is why the copy loop below can read ContourX
    // and ContourY from 0.
    t.ContourStart[0] = 0;
    EXPECT_EQ(BitmapInclEdge(la, lb, &g, 200, 200, &t, 0), 1);
    Raster r;
    for (int e = 0; e < t.ContourCount[0]; ++e) r.entries.push_back({t.ContourX[e], t.ContourY[e]});
    r.area = t.GrainArea[0];
    r.fill = t.FillFlag[0];
    // The fill bitmap is scratch space that has to come back all zero, or leftovers of one grain
    // would act as boundary or area of the next. The capacity is read after the call, so the whole
    // of the bitmap as it then stands is checked.
    for (int c = 0; c < t.BitmapCapacity; ++c) EXPECT_EQ(t.FillBitmap[c], 0) << "bitmap not cleared";
    FreeMesoPixTmp(t);
    return r;
}

// A smooth grain: the roughness and deformation flags stay 0. Only the angle is set, not its sine
// and cosine, because BitmapInclEdge is called with the angle alone.
AggBlock Shape(double A, double B, double angle, double e) {
    AggBlock g{};
    g.AxisA = A;
    g.AxisB = B;
    g.Angle = angle;
    g.Exponent = g.Exponent2 = e;
    return g;
}

// The pixel-by-pixel answer the rasteriser is measured against. It fills in the sine and cosine
// that Shape leaves at zero; since the grain is a copy, the caller's stays as it was.
bool In(AggBlock g, double la, double lb, int i, int j) {
    g.SinAngle = std::sin(g.Angle / 180.0 * 3.14159265359);
    g.CosAngle = std::cos(g.Angle / 180.0 * 3.14159265359);
    int in = 0;
    InclFunc(&g, la, lb, i, j, &in);
    return in == 1;
}

}  // namespace

TEST(Inclusion, SmallGrainIsItsPixelListWithTheCentreTwice) {
    // A = B = 1.2 pixels: the four edge neighbours are inside, the corners are not.
    const Raster r = Rasterise(Shape(1.2, 1.2, 0, 2), 1, 1);
    // An edge neighbour gives (1/1.2)^2 = 0.69, inside, and a corner twice that, outside. After
    // the leading centre the pixels come column by column, with y rising within a column, and that
    // scan meets the centre again. The area counts entries, so five pixels give 6.
    const std::vector<std::pair<int, int>> want = {{0, 0}, {-1, 0}, {0, -1}, {0, 0}, {0, 1}, {1, 0}};
    EXPECT_EQ(r.entries, want);
    EXPECT_EQ(r.area, 6);
    EXPECT_EQ(r.fill, 0);
    // Below one pixel only the centre is inside: list (0,0), (0,0).
    const Raster tiny = Rasterise(Shape(0.4, 0.4, 0, 2), 1, 1);
    EXPECT_EQ(tiny.entries, (std::vector<std::pair<int, int>>{{0, 0}, {0, 0}}));
    EXPECT_EQ(tiny.area, 2);
}

TEST(Inclusion, TracedContourEnclosesExactlyThePixelImageOfConvexShapes) {
    struct Case {
        const char* name;
        AggBlock g;
        double la, lb;
    };
    const Case cases[] = {
        {"circle", Shape(7.3, 7.3, 0, 2), 1, 1},
        {"turned ellipse", Shape(9.1, 3.2, 33, 2), 1, 1},
        {"boxy grain", Shape(6.5, 4.5, 71, 3.2), 1, 1},
        {"pointed grain", Shape(8.0, 5.0, 150, 1.2), 1, 1},
        {"unequal element sides", Shape(6.0, 6.0, 10, 2), 0.5, 0.8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Raster r = Rasterise(c.g, c.la, c.lb);
        EXPECT_EQ(r.fill, 1);
        // A closed walk by edge steps around a single pixel already takes eight pixels, so a
        // shorter list could not enclose the centre.
        ASSERT_GE(r.entries.size(), 8u);
        // The pixel image: the inside pixels edge-connected to the centre (pixels that
        // touch it only at a corner lie outside a 4-connected contour).
        std::set<std::pair<int, int>> image;
        std::vector<std::pair<int, int>> todo = {{0, 0}};
        while (!todo.empty()) {
            const auto p = todo.back();
            todo.pop_back();
            // The search needs no box around it: the outline is bounded, so In turns false in
            // every direction and the list of pixels to visit runs empty.
            if (image.count(p) || !In(c.g, c.la, c.lb, p.first, p.second)) continue;
            image.insert(p);
            todo.push_back({p.first + 1, p.second});
            todo.push_back({p.first - 1, p.second});
            todo.push_back({p.first, p.second + 1});
            todo.push_back({p.first, p.second - 1});
        }
        EXPECT_EQ(r.area, static_cast<int>(image.size()));
        // Starts at the lowest pixel of the centre column, steps by one edge, closes.
        int lowest = 0;
        while (image.count({0, lowest - 1})) --lowest;
        EXPECT_EQ(r.entries.front(), std::make_pair(0, lowest));
        std::set<std::pair<int, int>> contour;
        for (size_t e = 0; e < r.entries.size(); ++e) {
            // The remainder pairs the last entry with the first, so the step that closes the
            // contour is checked like the others.
            const auto p = r.entries[e], q = r.entries[(e + 1) % r.entries.size()];
            EXPECT_EQ(std::abs(p.first - q.first) + std::abs(p.second - q.second), 1) << "entry " << e;
            EXPECT_TRUE(image.count(p)) << p.first << "," << p.second;
            contour.insert(p);
        }
        // Every inside pixel with an outside edge neighbour lies on the contour.
        for (const auto& p : image) {
            const bool edge = !image.count({p.first + 1, p.second}) || !image.count({p.first - 1, p.second}) ||
                              !image.count({p.first, p.second + 1}) || !image.count({p.first, p.second - 1});
            if (edge) {
                EXPECT_TRUE(contour.count(p)) << p.first << "," << p.second;
            }
        }
    }
}

TEST(Inclusion, ContourStoreGrowsBeyondItsFirstSize) {
    // Room for four entries only; a circle of radius 30 pixels needs hundreds.
    const Raster big = Rasterise(Shape(30.0, 30.0, 0, 2), 1, 1, 4);
    // An edge-connected ring of radius 30 takes about 8 * 30 = 240 steps, far below the 16384
    // entries given here. This run therefore never has to grow, and equal lists show that growing
    // lost or moved no entry.
    const Raster ref = Rasterise(Shape(30.0, 30.0, 0, 2), 1, 1, 1 << 14);
    EXPECT_GT(big.entries.size(), 100u);
    EXPECT_EQ(big.entries, ref.entries);
    EXPECT_EQ(big.area, ref.area);
}

TEST(Inclusion, RoughGrainsStayConsistent) {
    // Strongly roughened and deformed outlines: whatever the trace finds, every listed
    // pixel is inside, and the area covers at least the listed pixels.
    for (int k = 0; k < 12; ++k) {
        SCOPED_TRACE(k);
        // Odd k gives pointed grains and even k boxy ones, while size, angle, amplitude and
        // frequencies change along with k.
        AggBlock g = Shape(6.0 + k, 4.0 + 0.5 * k, 15.0 * k, k % 2 ? 1.3 : 3.0);
        g.RoughFlag = g.DeformedFlag = 1;
        g.RoughAmp = 0.15 + 0.02 * k;
        g.DeformAmp = 0.15;
        g.RoughFreq = 10 + 2 * (k % 5);
        g.DeformFreq = 2 + 2 * (k % 3);
        g.RoughPhase = 0.1 * k;
        const Raster r = Rasterise(g, 1, 1);
        // A set, because a walk around a rough outline may pass a narrow neck twice and list the
        // same pixel again; the area is compared with the distinct pixels only.
        std::set<std::pair<int, int>> listed(r.entries.begin(), r.entries.end());
        for (const auto& p : listed) EXPECT_TRUE(In(g, 1, 1, p.first, p.second));
        EXPECT_GE(r.area, static_cast<int>(listed.size()));
    }
}

TEST(Inclusion, TraceThatClosesBeforeEnclosingTheCentreFallsBackToThePixelRegion) {
    // A very rough grain whose start pixel is a one-pixel spur: the walk returns to it
    // after two steps. The grain then becomes the list of its inside pixels that are
    // edge-connected to the centre, placed without an interior fill.
    AggBlock g = Shape(3.0045801151074376, 1.1014055378083734, 75.538272382691503, 4.9807842584735589);
    // The case hangs on this particular outline, so the digits here and in the two element sides
    // are part of the test: another shape need not begin its trace on a spur.
    g.RoughFlag = 1;
    g.RoughAmp = 0.68790004688408757;
    g.RoughPhase = 0.76359005235893074;
    g.RoughFreq = 14;
    const double la = 0.64001858758886854, lb = 0.72422766583888831;
    std::set<std::pair<int, int>> region;
    std::vector<std::pair<int, int>> todo = {{0, 0}};
    while (!todo.empty()) {
        const auto p = todo.back();
        todo.pop_back();
        if (region.count(p) || !In(g, la, lb, p.first, p.second)) continue;
        region.insert(p);
        todo.push_back({p.first + 1, p.second});
        todo.push_back({p.first - 1, p.second});
        todo.push_back({p.first, p.second + 1});
        todo.push_back({p.first, p.second - 1});
    }
    // More than nine pixels means that the region reaches beyond the centre and its eight
    // neighbours, so a list limited to that neighbourhood could not pass.
    ASSERT_GT(region.size(), 9u);
    const Raster r = Rasterise(g, la, lb);
    EXPECT_EQ(r.fill, 0);
    EXPECT_EQ(r.area, static_cast<int>(region.size()));
    // Equal counts together with the equal sets below mean that each pixel is listed once. The
    // centre comes first but is not repeated, unlike in the list of a small grain.
    ASSERT_EQ(r.entries.size(), region.size());
    EXPECT_EQ(r.entries.front(), std::make_pair(0, 0));
    const std::set<std::pair<int, int>> listed(r.entries.begin(), r.entries.end());
    EXPECT_EQ(listed, region);
}

TEST(Fill, EightConnectedFillStopsAtAFourConnectedRing) {
    // 0 marks free cells, 1 the ring; the fill from the centre stays inside.
    const char* before[] = {
        "0000000",
        "0011100",
        "0110110",
        "0100010",
        "0110110",
        "0011100",
        "0000000",
    };
    const char* after[] = {
        "0000000",
        "0011100",
        "0112110",
        "0122210",
        "0112110",
        "0011100",
        "0000000",
    };
    const int w = 7, h = 7;
    std::vector<int> f(w * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) f[x + y * w] = before[y][x] - '0';
    // Five cells are filled: the centre and its four edge neighbours. The fill also steps
    // diagonally, so a ring whose cells met only at corners would let it out; this ring closes
    // each corner with an edge step, as a traced contour does.
    EXPECT_EQ(RecFill2(3, 3, w, h, f.data()), 5);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) EXPECT_EQ(f[x + y * w], after[y][x] - '0') << x << "," << y;
    int area = 0;
    CountPixelArea(2, 4, 2, 4, w, f.data(), &area);
    EXPECT_EQ(area, 9);  // the box 2..4 x 2..4 holds four ring cells and five filled ones
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Counting also clears: the nine cells of the box go back to 0, while the twelve ring
            // cells outside it keep their 1. This is how the bitmap gets clean for the next grain,
            // provided the box covers all that was drawn.
            const bool box = x >= 2 && x <= 4 && y >= 2 && y <= 4;
            EXPECT_EQ(f[x + y * w], box ? 0 : before[y][x] - '0') << x << "," << y;
        }
}

TEST(Fill, OpenFieldIsFilledToItsEdgesWithoutLeavingIt) {
    // No boundary at all on a 1024 x 1024 field: every cell once, nothing beyond.
    const int w = 1024, h = 1024;
    // One region of 1,048,576 cells: a fill that nested one call per cell could exhaust the call
    // stack here.
    std::vector<int> f(w * h, 0);
    f[5 + 7 * w] = 9;  // boundary cell
    EXPECT_EQ(RecFill2WithNumber(0, 0, w, h, f.data(), 9, 4), w * h - 1);
    EXPECT_EQ(f[5 + 7 * w], 9);
    // The boundary cell has been checked, so it is overwritten with the fill value and the loop
    // can ask the same of every cell.
    f[5 + 7 * w] = 4;
    for (int c = 0; c < w * h; ++c) ASSERT_EQ(f[c], 4) << c;
    // A start outside the field fills nothing and returns 0.
    EXPECT_EQ(RecFill2WithNumber(-1, 3, w, h, f.data(), 9, 4), 0);
}

// ---------------------------------------------------------------- whole generations

TEST_F(Generator, DefaultGenerationLeavesSeparatedGrainsAndPrintsItsLines) {
    Mesh(20000);  // 128 x 128 elements
    const MesoWinStruct& in = *GetAllWinStruct()->Meso;
    int done = 0;
    const std::string out = CaptureStdout([&] { MesoPixMainLoop(&done); });
    ASSERT_EQ(done, 1) << out;
    // The printed lines, in order.
    std::vector<std::string> lines;
    std::istringstream ls(out);
    for (std::string l; std::getline(ls, l);) lines.push_back(l);
    ASSERT_GE(lines.size(), 8u) << out;
    EXPECT_EQ(out.back(), '\n');
    int grains = -1, placedAt = -1, trials = -1;
    char areaText[64] = "", rest[64] = "";
    EXPECT_EQ(lines[0], "GENERATING!");
    // A result of 1 means that the number was read and nothing but white space followed the colon;
    // further text would land in rest and make it 2.
    EXPECT_EQ(std::sscanf(lines[1].c_str(), "Inclusions %d:%63s", &grains, rest), 1) << lines[1];
    EXPECT_EQ(lines[2], "SORTING!");
    EXPECT_EQ(std::sscanf(lines[3].c_str(), "AREA %63s", areaText), 1) << lines[3];
    size_t l = 4;
    for (; l < lines.size() && lines[l].rfind("Sum", 0) != 0; ++l) {
        // After every hundredth grain: "k: trials " with k = 0, 100, ...
        ASSERT_EQ(std::sscanf(lines[l].c_str(), "%d: %d", &placedAt, &trials), 2) << lines[l];
        EXPECT_EQ(placedAt, 100 * static_cast<int>(l - 4));
        EXPECT_GE(trials, 1);
        EXPECT_EQ(lines[l].back(), ' ');
    }
    // The number of progress lines is the grain count divided by 100 and rounded up: 100 grains
    // print one line, 101 print two.
    EXPECT_EQ(l, 4 + static_cast<size_t>((grains + 99) / 100));
    ASSERT_EQ(lines.size(), l + 3) << out;
    double sumTrials = -1.0, seconds = -1.0;
    EXPECT_EQ(std::sscanf(lines[l].c_str(), "Sum of trials %lf", &sumTrials), 1);
    EXPECT_GE(sumTrials, grains);  // at least one counted trial per grain
    EXPECT_EQ(lines[l].back(), ' ');
    EXPECT_EQ(lines[l + 1], "");
    EXPECT_EQ(std::sscanf(lines[l + 2].c_str(), " Generation Time %lf", &seconds), 1);
    // The blank in a scanf format also matches no white space at all, so the exact start of the
    // line is compared separately.
    EXPECT_EQ(lines[l + 2].rfind(" Generation Time ", 0), 0u);
    const double area = std::atof(areaText);
    EXPECT_GT(grains, 5);
    EXPECT_GE(area, in.VolFraction);

    const MGBlock& f = Finest();
    const int nex = f.nex, ney = f.ney;
    const std::vector<int> field = Field();
    // Every grain is one 8-connected group of non-matrix cells: grains neither touch
    // each other nor merge; their pixel count is the printed area.
    EXPECT_EQ(CountGrains(field, nex, ney), grains);
    int nonzero = 0;
    for (int c = 0; c < nex * ney; ++c) nonzero += field[c] != 0;
    char printed[64];
    // The output holds the fraction with the six significant digits of %g, so the recomputed
    // fraction is formatted alike and compared as text.
    std::snprintf(printed, sizeof printed, "%g", static_cast<double>(nonzero) / (nex * ney));
    EXPECT_EQ(std::string(printed), std::string(areaText));
    for (int j = 0; j < ney; ++j)
        for (int i = 0; i < nex; ++i) {
            const int v = field[i + j * nex];
            ASSERT_TRUE(v == 0 || v == 1 || v == 2);
            if (v == 0) continue;
            // No grain pixel on the outermost ring or next to it.
            EXPECT_TRUE(i >= 2 && j >= 2 && i <= nex - 3 && j <= ney - 3) << i << "," << j;
            // Interior pixels are enclosed by their grain's contour and interior.
            if (v == 2) {
                // The neighbour index needs no range test as long as the rule above holds, since a
                // grain pixel is then at least two cells away from each edge.
                for (int dj = -1; dj <= 1; ++dj)
                    for (int di = -1; di <= 1; ++di) EXPECT_NE(field[i + di + (j + dj) * nex], 0);
            }
        }
    // Table and moduli.
    const std::vector<TableRow> t = Table();
    ASSERT_EQ(t.size(), 3u);
    // A generation makes three rows: 0 for the matrix, 1 for the contour pixels and 2 for the
    // interior pixels of the grains. Rows 1 and 2 hold the same material under two numbers.
    EXPECT_EQ(t[0], (TableRow{in.E_Matrix, in.Mu_Matrix, 1}));
    EXPECT_EQ(t[1], (TableRow{in.E_Inclusion, in.Mu_Inclusion, 1}));
    EXPECT_EQ(t[2], (TableRow{in.E_Inclusion, in.Mu_Inclusion, 1}));
    for (int c = 0; c < nex * ney; ++c) ASSERT_EQ(f.EModul[c], t[field[c]].e);
    // Coarser levels carry the mean of their four children.
    const SolveBlock* sb = GetSolveBlock();
    const MGBlock& c = sb->Levels[sb->NumLevels - 2];
    for (int j = 0; j < c.ney; ++j)
        for (int i = 0; i < c.nex; ++i) {
            // p is the lower left of the four children: coarse cell (1, 1) starts at fine cell (2,
            // 2), index 2 + 2 * nex. The comparison below is exact, so the sum has to be formed in
            // the same order as in the program.
            const int p = 2 * i + 2 * j * nex;
            const double want = 0.25 * (f.EModul[p] + f.EModul[p + 1] + f.EModul[p + nex] + f.EModul[p + nex + 1]);
            ASSERT_EQ(c.EModul[i + j * c.nex], want);
        }
}

TEST_F(Generator, VolumeFractionZeroGivesMatrixOnly) {
    Mesh(2000);
    GetAllWinStruct()->Meso->VolFraction = 0.0;
    int done = 0;
    const std::string out = CaptureStdout([&] { MesoPixMainLoop(&done); });
    EXPECT_EQ(done, 1);
    EXPECT_NE(out.find("GENERATING!\nInclusions 0:\nSORTING!\nAREA 0\nSum of trials 0 \n\n Generation Time "),
              std::string::npos)
        << out;
    for (int v : Field()) ASSERT_EQ(v, 0);
    for (double e : Moduli()) ASSERT_EQ(e, 100000.0);
    // With no grains placed the table still gets its two inclusion rows.
    EXPECT_EQ(Table().size(), 3u);
}

namespace {

// All that a refused or failed generation must leave alone. The moduli of the coarsest level are
// included, so that an averaging pass over the levels shows up even where the finest level was put
// back.
struct Snapshot {
    std::vector<int> field;
    std::vector<double> moduli, coarse;
    std::vector<TableRow> table;
    static Snapshot Take() {
        const SolveBlock* sb = GetSolveBlock();
        const MGBlock& c = sb->Levels[0];
        return {Field(), Moduli(), std::vector<double>(c.EModul, c.EModul + c.nex * c.ney), Table()};
    }
    bool operator==(const Snapshot& o) const {
        return field == o.field && moduli == o.moduli && coarse == o.coarse && table == o.table;
    }
};

}  // namespace

TEST_F(Generator, RefusedAndFailedGenerationsChangeNothing) {
    Mesh(2000);  // 32 x 32 elements, la = lb = 3.125
    // A generation that succeeds comes first, so that there is a field, a table and moduli to
    // lose.
    CaptureStdout([] { MesoPixMainLoop(); });
    MesoWinStruct& in = *GetAllWinStruct()->Meso;
    const MesoWinStruct defaults = in;
    struct Case {
        const char* name;
        void (*change)(MesoWinStruct&);
        const char* want;  // exact output, or the start of it when it ends in '*'
    };
    // The case with NAN matters on its own: every ordered comparison with it is false, so a check
    // written as size > limit would let it through.
    const Case cases[] = {
        {"grains too big", [](MesoWinStruct& m) { m.MaxSize = 80; },
         "Aggregate size is too big compared too object dimensions"},
        {"grains too big, not a number", [](MesoWinStruct& m) { m.MaxSize = NAN; },
         "Aggregate size is too big compared too object dimensions"},
        {"add range holds the frame value", [](MesoWinStruct& m) { m.AddFlag = 1; m.MatNumBegin = -1; m.MaterialNumEnd = 2; },
         "Add refused: the material range -1 to 2 contains -1, the value of the specimen edge; nothing was "
         "changed.\n"},
        {"volume fraction above one", [](MesoWinStruct& m) { m.VolFraction = 1.5; },
         "Generate refused: a volume fraction of 1.5 cannot be placed (at most 1); nothing was changed.\n"},
        // 32 x 32 cells cannot take 90 % of grains of 7 to 8 cells across.
        {"no place for a grain", [](MesoWinStruct& m) { m.VolFraction = 0.9; m.MinSize = 22; m.MaxSize = 24; },
         "GENERATING!\n*"},
        // An empty free range: no grain can ever be placed.
        {"empty add range", [](MesoWinStruct& m) { m.AddFlag = 1; m.MatNumBegin = 5; m.MaterialNumEnd = 4; },
         "GENERATING!\n*"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        in = defaults;
        c.change(in);
        const Snapshot before = Snapshot::Take();
        int done = -1;
        // The return value is 1 even when nothing was generated; only the flag passed by pointer
        // tells a finished generation from a refused one.
        const std::string out = CaptureStdout([&] { EXPECT_EQ(MesoPixMainLoop(&done), 1); });
        EXPECT_EQ(done, 0);
        const std::string want = c.want;
        if (want.back() == '*') {
            EXPECT_EQ(out.rfind(want.substr(0, want.size() - 1), 0), 0u) << out;
            // 10 * 32 * 32 trials allowed; the count that gives up is one more.
            EXPECT_NE(out.find("\nNo Solution - Number of trials:10241\n"), std::string::npos) << out;
            EXPECT_EQ(out.find("Sum of trials"), std::string::npos);
        } else {
            EXPECT_EQ(out, want);
        }
        EXPECT_TRUE(Snapshot::Take() == before);
    }
}

TEST_F(Generator, GrainsThatFitNowhereEndWithoutSearchingForever) {
    // 4 x 4 elements of 25: every grain is below one element, but the frame and the
    // free ring around a grain leave no cell for it.
    Mesh(18);
    MesoWinStruct& in = *GetAllWinStruct()->Meso;
    in.MinSize = 20;
    in.MaxSize = 30;
    // A grain pixel needs 2 <= i <= nex - 3, and with nex = 4 this asks for i between 2 and 1, so
    // no cell qualifies. The search stops after 10 * 4 * 4 = 160 trials, and the count that gives
    // up is 161.
    ASSERT_EQ(Finest().nex, 4);
    int done = -1;
    const std::string out = CaptureStdout([&] { MesoPixMainLoop(&done); });
    EXPECT_EQ(done, 0);
    EXPECT_NE(out.find("\nNo Solution - Number of trials:161\n"), std::string::npos) << out;
    // No generation has succeeded on this grid, so the failed one must not leave even the start of
    // a table.
    EXPECT_EQ(GetSolveBlock()->NumMaterials, 0);
}

TEST_F(Generator, AddingKeepsTheOldTableAndPlacesNewNumbersInTheMatrixOnly) {
    Mesh(20000);
    MesoWinStruct& in = *GetAllWinStruct()->Meso;
    in.VolFraction = 0.25;
    CaptureStdout([] { MesoPixMainLoop(); });
    SolveBlock* sb = GetSolveBlock();
    ASSERT_EQ(sb->NumMaterials, 3);
    // Materials are edited between the two generations. The old rows have to come through the
    // addition as they stand, not be rebuilt from the window's values.
    sb->Materials[0].EModulMat = 7.0;  // an edit the addition must keep
    sb->Materials[2].Nu = 0.3;
    const std::vector<int> old = Field();

    in.AddFlag = 1;
    // The range names the material numbers that new grains may cover. From 0 to 0 leaves only the
    // matrix free, so the old grains (1 and 2) act as obstacles.
    in.MatNumBegin = 0;
    in.MaterialNumEnd = 0;
    in.VolFraction = 0.1;
    in.MinSize = 4;
    in.MaxSize = 8;
    in.E_Inclusion = 55.0;
    int done = 0;
    CaptureStdout([&] { MesoPixMainLoop(&done); });
    ASSERT_EQ(done, 1);
    const std::vector<TableRow> t = Table();
    // The three old rows are followed by two new ones: 3 for the contour and 4 for the interior of
    // the added grains.
    ASSERT_EQ(t.size(), 5u);
    EXPECT_EQ(t[0].e, 7.0);
    EXPECT_EQ(t[2].nu, 0.3);
    EXPECT_EQ(t[3].e, 55.0);
    EXPECT_EQ(t[4].e, 55.0);
    const std::vector<int> now = Field();
    const MGBlock& f = Finest();
    int added = 0;
    for (int j = 0; j < f.ney; ++j)
        for (int i = 0; i < f.nex; ++i) {
            const int c = i + j * f.nex;
            if (now[c] != 3) continue;
            ++added;
            // A new contour pixel and its neighbours were matrix before.
            for (int dj = -1; dj <= 1; ++dj)
                for (int di = -1; di <= 1; ++di) EXPECT_EQ(old[c + di + dj * f.nex], 0);
        }
    EXPECT_GT(added, 0);
    for (int c = 0; c < f.nex * f.ney; ++c) {
        if (now[c] != old[c]) {
            EXPECT_TRUE(now[c] == 3 || now[c] == 4);
        }
        // The moduli are refilled over the whole field, not just under the new grains: matrix
        // cells now hold the edited 7.0 of row 0.
        ASSERT_EQ(f.EModul[c], t[now[c]].e);
    }
}

TEST_F(Generator, AddingWithoutATableStartsAtThree) {
    Mesh(2000);
    MesoWinStruct& in = *GetAllWinStruct()->Meso;
    in.AddFlag = 1;
    in.MinSize = 8;
    in.MaxSize = 12;
    in.VolFraction = 0.2;
    int done = 0;
    CaptureStdout([&] { MesoPixMainLoop(&done); });
    ASSERT_EQ(done, 1);
    const std::vector<TableRow> t = Table();
    ASSERT_EQ(t.size(), 5u);
    // The rows 0 to 2 are reserved even though no generation has filled them. They are visible
    // with zero moduli, and the new grains take 3 and 4 as they would with a table.
    for (int m = 0; m < 3; ++m) EXPECT_EQ(t[m], (TableRow{0.0, 0.0, 1}));
    const std::vector<int> field = Field();
    const std::set<int> numbers(field.begin(), field.end());
    // Number 3 has to occur because every grain has listed pixels; 4 is allowed but not required,
    // since a small grain is placed without an interior fill.
    EXPECT_TRUE(numbers.count(3));
    for (int v : numbers) EXPECT_TRUE(v == 0 || v == 3 || v == 4) << v;
}

// ---------------------------------------------------------------- smoothing

TEST_F(Generator, SmoothingAveragesTheInnerCellsOverThreeByThree) {
    Mesh(100);  // 8 x 8 elements, 4 x 4 on the next level
    MGBlock& f = Finest();
    ASSERT_EQ(f.nex, 8);
    const int n = 8;
    // Hand field: 81 in cell (3, 3), 9 in the corner cell (0, 0), 0 elsewhere.
    for (int c = 0; c < n * n; ++c) f.EModul[c] = 0.0;
    f.EModul[3 + 3 * n] = 81.0;
    f.EModul[0] = 9.0;
    GetGraphicBlock()->SmoothNum = 1;
    GetGraphicBlock()->PostFlag = 0;
    int redraws = 0;
    GetUiHooks().redraw = [&] { ++redraws; };
    EXPECT_EQ(CaptureStdout([] { EXPECT_EQ(MainWinSmooth(), 1); }), "\nnum 1\n");
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            // Each pass has to average the values from before the pass. Averaging in place would
            // turn cell (2, 2) into 9 first, and cell (3, 2) would then get (81 + 9) / 9 = 10
            // instead of 9.
            double want = 0.0;
            if (i == 0 && j == 0) want = 9.0;                                  // ring: kept
            else if (std::abs(i - 3) <= 1 && std::abs(j - 3) <= 1) want = 9.0;  // 81 / 9
            else if (i == 1 && j == 1) want = 1.0;                             // 9 / 9
            EXPECT_EQ(f.EModul[i + j * n], want) << i << "," << j;
        }
    EXPECT_EQ(GetGraphicBlock()->PostFlag, 1);
    EXPECT_EQ(redraws, 1);
    const SolveBlock* sb = GetSolveBlock();
    const MGBlock& c = sb->Levels[sb->NumLevels - 2];
    EXPECT_EQ(c.EModul[1 + 1 * 4], 0.25 * (9 + 9 + 9 + 9));  // children (2..3, 2..3)
    // The kept corner and the new value of cell (1, 1) both enter: (9 + 0 + 0 + 1) / 4 = 2.5. The
    // coarser level must therefore be averaged after the smoothing, not before.
    EXPECT_EQ(c.EModul[0], 0.25 * (9 + 0 + 0 + 1));

    // A second pass: cell (1, 1) sees 9 (corner) + 1 (itself) + 9 (cell (2, 2)).
    CaptureStdout([] { MesoSmooth(); });
    EXPECT_EQ(f.EModul[1 + 1 * n], 19.0 / 9.0);
    EXPECT_EQ(f.EModul[3 + 3 * n], 81.0 / 9.0);  // its 3x3 held nine 9s
    // Zero passes leave the field, still mark the display stale.
    GetGraphicBlock()->SmoothNum = 0;
    GetGraphicBlock()->PostFlag = 0;
    const std::vector<double> before = Moduli();
    EXPECT_EQ(CaptureStdout([] { MesoSmooth(); }), "\nnum 0\n");
    EXPECT_EQ(Moduli(), before);
    EXPECT_EQ(GetGraphicBlock()->PostFlag, 1);
}

// ---------------------------------------------------------------- window actions

TEST_F(Generator, ActionsWithoutAGridPrintOneLineAndChangeNothing) {
    int redraws = 0;
    GetUiHooks().redraw = [&] { ++redraws; };
    EXPECT_EQ(CaptureStdout([] { EXPECT_EQ(MesoWinGenerate(), 0); }),
              "Generate refused: no grid exists yet (create a mesh first); nothing was changed.\n");
    EXPECT_EQ(CaptureStdout([] { EXPECT_EQ(MainWinSmooth(), 0); }),
              "Smooth refused: no grid exists yet (create a mesh first); nothing was changed.\n");
    // The inner entry has the same guard as the action, so a caller that goes around the window is
    // refused with the same line.
    EXPECT_EQ(CaptureStdout([] { MesoPixMainLoop(); }),
              "Generate refused: no grid exists yet (create a mesh first); nothing was changed.\n");
    // A refused action must not ask for a redraw, as nothing on the screen has changed.
    EXPECT_EQ(redraws, 0);
    EXPECT_EQ(GetSolveBlock()->NumMaterials, 0);
}

TEST_F(Generator, GenerateActionBuildsColourIndexAndRedraws) {
    Mesh(20000);
    int redraws = 0;
    GetUiHooks().redraw = [&] { ++redraws; };
    // Cleared first, so that a 1 afterwards can only come from the action.
    GetGraphicBlock()->PostFlag = 0;
    const std::string out = CaptureStdout([] { EXPECT_EQ(MesoWinGenerate(), 1); });
    EXPECT_NE(out.find("GENERATING!\n"), std::string::npos);
    EXPECT_NE(out.find("\nCreate-Color Index\n"), std::string::npos);
    EXPECT_EQ(GetSolveBlock()->NumMaterials, 3);
    EXPECT_EQ(GetGraphicBlock()->PostFlag, 1);
    EXPECT_EQ(redraws, 1);
    // Region 0 is the matrix, the largest region.
    const MGBlock& f = Finest();
    // Cell 0 is a corner of the grid, where no grain can lie, so it belongs to the matrix.
    EXPECT_EQ(f.ColorIndex[0], 0);
    EXPECT_GT(f.NumColorIndex, 1);
}

TEST_F(Generator, ActionsAreRefusedWhileSolving) {
    Mesh(2000);
    CaptureStdout([] { MesoPixMainLoop(); });
    // With three passes set, a smoothing that was not refused would alter the moduli and show in
    // the snapshot.
    GetGraphicBlock()->SmoothNum = 3;
    const Snapshot before = Snapshot::Take();
    {
        // Marks a solve as running for as long as the object lives, so both actions have to be
        // called inside this block.
        SolverRunScope running;
        std::string out = CaptureStdout([] { EXPECT_EQ(MesoWinGenerate(), 0); });
        EXPECT_NE(out.find("Generate refused"), std::string::npos) << out;
        // The first newline is also the last character, so exactly one line was printed.
        EXPECT_EQ(out.find('\n'), out.size() - 1) << out;
        out = CaptureStdout([] { EXPECT_EQ(MainWinSmooth(), 0); });
        EXPECT_NE(out.find("Smooth refused"), std::string::npos) << out;
        EXPECT_EQ(out.find('\n'), out.size() - 1) << out;
    }
    EXPECT_TRUE(Snapshot::Take() == before);
}

// A solid grid in memory takes the solid generator and the 3D colour index, through the
// action and through the plane entry alike.
TEST_F(Generator, ASolidGridGetsTheSolidGenerator) {
    PutGetModelDim(0, 3);
    GetAllWinStruct()->Mesh->MinDof = 3000;
    CaptureStdout([] { MesherMainLoop3d(); });
    // The dimension goes back to 2 while the solid grid stays in memory. What follows can
    // therefore only pass if the grid itself, not this setting, chooses the generator.
    PutGetModelDim(0, 2);
    const MGBlock& solid = Finest();
    ASSERT_EQ(solid.nez, 16);
    const long cells = static_cast<long>(solid.nex) * solid.ney * solid.nez;
    GetAllWinStruct()->Meso->VolFraction = 0.05;
    std::string out = CaptureStdout([] { EXPECT_EQ(MesoWinGenerate(), 1); });
    EXPECT_NE(out.find("GENERATING!\n"), std::string::npos) << out;
    EXPECT_NE(out.find("\nCreate-Color Index\n"), std::string::npos) << out;
    EXPECT_EQ(GetSolveBlock()->NumMaterials, 3);
    long grains = 0;
    for (long c = 0; c < cells; ++c) grains += solid.EModulInt[c] == 1;
    EXPECT_GT(grains, 0);
    // The plane entry runs on the same solid grid, over the field the first generation left.
    out = CaptureStdout([] { MesoPixMainLoop(); });
    EXPECT_NE(out.find("GENERATING!\n"), std::string::npos) << out;
    // In a solid the whole grain carries number 1. There is no separate interior number as in the
    // plane, although the table still has three rows.
    for (long c = 0; c < cells; ++c) ASSERT_TRUE(solid.EModulInt[c] == 0 || solid.EModulInt[c] == 1) << c;
}

// The geometry window may switch the dimension for the next mesh without meshing:
// the plane grid in memory still decides what generation does.
TEST_F(Generator, APlaneGridGeneratesWhateverTheDimensionForTheNextMesh) {
    Mesh(20000);
    PutGetModelDim(0, 3);
    int result = 0;
    const std::string out = CaptureStdout([&] { result = MesoWinGenerate(); });
    // Set back before the first expectation, so the checks below run with the usual dimension;
    // result is declared outside the lambda for this reason.
    PutGetModelDim(0, 2);
    EXPECT_EQ(result, 1) << out;
    EXPECT_EQ(out.find("refused"), std::string::npos) << out;
    // A plane grid has no element layers in depth: nez = 0 shows that the grid was neither
    // replaced nor turned into a solid one.
    EXPECT_EQ(Finest().nez, 0);
    EXPECT_GT(GetSolveBlock()->NumMaterials, 1);
}
