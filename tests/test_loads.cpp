// Load list (add, delete, confirm-sort, display lines) and the plane-model boundary
// conditions (profiles, consistent nodal forces, order rules), checked against hand
// values and against numerical integration of the edge traction.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "app/actions.h"
#include "core/run_control.h"
#include "core/solve_block.h"
#include "core/win_records.h"
#include "loads/boundary.h"
#include "loads/load_list.h"
#include "support/assembled.h"
#include "support/capture.h"

namespace {

// PrimFlag codes of the plane model. The solid model counts differently: its code 0 is a face, 1
// an edge and 2 a corner, as DisplayLines shows, so solid entries below are written with plain
// numbers.
enum { kEdge = 0, kCorner = 1 };
// PhyFlag codes of the plane model: the displacements come before the forces. In a solid entry 4
// is Fy and 5 is Fz, so a code means nothing without its model.
enum { kUx = 0, kUy = 1, kFx = 2, kFy = 3 };

// Builds one entry. num counts edges and corners from 0, while the display lines show num + 1. The
// default exponent 0 makes a profile uniform.
OneLoad L(int prim, int num, int phy, double val, double pot = 0.0) { return OneLoad{prim, num, phy, val, pot}; }

// Compares the doubles exactly, which suits a list that stores and moves entries without
// calculating with them. An entry holding NaN would not even equal itself.
bool Same(const OneLoad& a, const OneLoad& b) {
    return a.PrimFlag == b.PrimFlag && a.NumFlag == b.NumFlag && a.PhyFlag == b.PhyFlag && a.BCVal == b.BCVal &&
           a.BCPot == b.BCPot;
}

// Each test starts from a freshly set up two-level model and empty load lists. The list and the
// levels are reached through global accessors, so the functions under test work on the same data
// that the helpers fill and read.
class LoadTest : public testing::Test {
protected:
    void SetUp() override {
        // Finest level: 4 x 2 elements of 0.5 x 0.5 on a 2 x 1 specimen; coarse level 2 x 1.
        assembled::SetUpPlaneModel(2, 1, 2, 2.0, 1.0);
        load = GetAllWinStruct()->Load;
        // Only the counts are reset. Whatever stands in Loads beyond num_loads is not part of the
        // list, so tests must not read past the count.
        load->num_loads = 0;
        load->num_loads3d = 0;
    }
    // Writes the list directly and bypasses LoadWinAdd, so a test can place entries with unknown
    // codes and fix the order that BCmain sees. There is no check against kMaxLoads: keep v
    // shorter than that.
    void SetList(const std::vector<OneLoad>& v) {
        load->num_loads = static_cast<int>(v.size());
        for (size_t i = 0; i < v.size(); ++i) load->Loads[i] = v[i];
    }
    void ExpectList(const std::vector<OneLoad>& v) {
        // The count is asserted first so that the loop compares only real entries. A failure here
        // leaves this helper but not the calling test.
        ASSERT_EQ(load->num_loads, static_cast<int>(v.size()));
        for (size_t i = 0; i < v.size(); ++i) EXPECT_TRUE(Same(load->Loads[i], v[i])) << "entry " << i;
    }
    MGBlock& Level(int k) { return GetSolveBlock()->Levels[k]; }
    // Levels are numbered from the coarsest, 0, to the finest, NumLevels - 1. With two levels the
    // finest is 1, which is why the tests pair Finest() with BCmain(1).
    MGBlock& Finest() { return Level(GetSolveBlock()->NumLevels - 1); }
    LoadWinStruct* load = nullptr;
};

// ---------------------------------------------------------------- list logic

TEST_F(LoadTest, SortGroupsByTheFixedSwapSequence) {
    // The expected order is edge displacements, corner displacements, edge forces, corner forces.
    // The boundary conditions depend on it: a force skips degrees of freedom already prescribed,
    // and a corner entry replaces what an edge put at its node. In the five-entry case the values
    // 1 2 3 4 5 therefore come out as 4 5 3 2 1.
    struct Case {
        const char* name;
        std::vector<OneLoad> in, out;
    };
    const Case cases[] = {
        {"example: force, corner displacement, edge displacement",
         {L(kEdge, 0, kFx, 1), L(kCorner, 0, kUx, 2), L(kEdge, 3, kUy, 3)},
         {L(kEdge, 3, kUy, 3), L(kCorner, 0, kUx, 2), L(kEdge, 0, kFx, 1)}},
        {"five entries, both groups",
         {L(kCorner, 1, kFy, 1), L(kEdge, 0, kFx, 2), L(kCorner, 0, kUx, 3), L(kEdge, 1, kUy, 4), L(kEdge, 2, kUx, 5)},
         {L(kEdge, 1, kUy, 4), L(kEdge, 2, kUx, 5), L(kCorner, 0, kUx, 3), L(kEdge, 0, kFx, 2), L(kCorner, 1, kFy, 1)}},
        {"forces only: corners move behind edges",
         {L(kCorner, 0, kFx, 1), L(kEdge, 1, kFy, 2), L(kEdge, 2, kFx, 3)},
         {L(kEdge, 1, kFy, 2), L(kEdge, 2, kFx, 3), L(kCorner, 0, kFx, 1)}},
        {"an unknown quantity code is neither force nor displacement",
         {L(kEdge, 0, 7, 1), L(kEdge, 0, kUx, 2)},
         {L(kEdge, 0, 7, 1), L(kEdge, 0, kUx, 2)}},
        {"empty", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetList(c.in);
        // Confirming sorts the list in place, so the result is read from the same array that
        // SetList filled.
        EXPECT_EQ(LoadWinOk(2), 1);
        ExpectList(c.out);
    }
}

TEST_F(LoadTest, OkOfTheSolidModelKeepsItsOrder) {
    load->num_loads3d = 2;
    // In a plane list, code 3 is a force and would move behind code 0. Here the entries must stay
    // where they are.
    load->Loads3d[0] = L(0, 0, 3, 1);
    load->Loads3d[1] = L(0, 1, 0, 2);
    EXPECT_EQ(LoadWinOk(3), 1);
    EXPECT_TRUE(Same(load->Loads3d[0], L(0, 0, 3, 1)));
    EXPECT_TRUE(Same(load->Loads3d[1], L(0, 1, 0, 2)));
}

TEST_F(LoadTest, DeleteKeepsTheOrderAndIgnoresInvalidNumbers) {
    const std::vector<OneLoad> three = {L(kEdge, 0, kUx, 1), L(kEdge, 1, kUy, 2), L(kCorner, 2, kFx, 3)};
    SetList(three);
    // Entry numbers count from 1, so with three entries 0 and 4 are the nearest invalid numbers on
    // either side. An invalid number returns 0 without printing anything, unlike a refused add.
    for (int bad : {0, -1, 4, 1000}) {
        const std::string out = CaptureStdout([&] { EXPECT_EQ(LoadWinDelete(2, bad), 0); });
        EXPECT_EQ(out, "");
        ExpectList(three);
    }
    EXPECT_EQ(LoadWinDelete(2, 2), 1);
    ExpectList({three[0], three[2]});
    // Numbers shift after a deletion: the former third entry is now number 2, so the same call
    // removes a different entry.
    EXPECT_EQ(LoadWinDelete(2, 2), 1);
    ExpectList({three[0]});
    EXPECT_EQ(LoadWinDeleteAll(2), 1);
    ExpectList({});
}

TEST_F(LoadTest, SolidModelDeletePrintsCountsBeforeAndAfter) {
    load->num_loads3d = 3;
    std::string out = CaptureStdout([] { EXPECT_EQ(LoadWinDelete(3, 1), 1); });
    // The two messages are compared literally, with no line break between or after them. The first
    // carries the count before the deletion, the second the count after it.
    EXPECT_EQ(out,
              "Geht dieses Inkrement? : LoadWinData->num_loads3d 3"
              "Geht dieses Inkrement!!!: LoadWinData->num_loads3d 2");
    EXPECT_EQ(load->num_loads3d, 2);
}

TEST_F(LoadTest, AddAppendsUntilTheListIsFull) {
    for (int i = 0; i < kMaxLoads; ++i) ASSERT_EQ(LoadWinAdd(2, L(kEdge, i % 4, i % 4, i, 0.5)), 1);
    EXPECT_EQ(load->num_loads, kMaxLoads);
    // Entry 199 was added with edge 199 % 4 = 3, quantity 199 % 4 = 3 and value 199, so this also
    // shows that entries are appended in order.
    EXPECT_TRUE(Same(load->Loads[199], L(kEdge, 3, 3, 199, 0.5)));
    const std::string out = CaptureStdout([] { EXPECT_EQ(LoadWinAdd(2, L(kCorner, 0, kUx, -1)), 0); });
    // A full list gives exactly one line of output, and neither model's count may change.
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
    EXPECT_NE(out.find("Nothing was changed."), std::string::npos) << out;
    EXPECT_EQ(load->num_loads, kMaxLoads);
    EXPECT_EQ(load->num_loads3d, 0);
}

TEST_F(LoadTest, NegativeExponentIsRefused) {
    // NaN belongs in this list because a plain p < 0 test is false for it and would let it
    // through. Zero, checked after the loop, is the smallest exponent accepted.
    for (double p : {-0.5, -1.0, std::nan("")}) {
        SCOPED_TRACE(p);
        const std::string out = CaptureStdout([p] { EXPECT_EQ(LoadWinAdd(2, L(kEdge, 0, kUy, -1, p)), 0); });
        EXPECT_NE(out.find("Nothing was changed."), std::string::npos) << out;
        EXPECT_EQ(load->num_loads, 0);
    }
    EXPECT_EQ(LoadWinAdd(2, L(kEdge, 0, kUy, -1, 0.0)), 1);
}

TEST_F(LoadTest, SolidModelAddPrintsAndTakesExponentZero) {
    const std::string out = CaptureStdout([] { EXPECT_EQ(LoadWinAdd(3, L(0, 5, 5, -0.1, 2.0)), 1); });
    EXPECT_EQ(out, "LoadWin_cb_add3d\n");
    ASSERT_EQ(load->num_loads3d, 1);
    // The exponent 2.0 passed in is dropped and 0.0 stored, while the other four values arrive
    // unchanged.
    EXPECT_TRUE(Same(load->Loads3d[0], L(0, 5, 5, -0.1, 0.0)));
    EXPECT_EQ(load->num_loads, 0);
}

TEST_F(LoadTest, DisplayLines) {
    SetList({L(kEdge, 0, kUx, 1.5), L(kCorner, 2, kFy, -2, 1), L(kEdge, 3, kFx, 1e-7, 0.25)});
    const std::vector<std::string> lines = LoadWinLines(2);
    ASSERT_EQ(lines.size(), 3u);
    // Entry and place numbers both count from 1, the entry number padded to two places. Values
    // print in short form, so 1e-7 becomes 1e-07 and -2 has no decimals.
    EXPECT_EQ(lines[0], " 1. BC:  Edge  =1  Ux=1.5  (z^0)");
    EXPECT_EQ(lines[1], " 2. BC:  Corner=3  Fy=-2  (z^1)");
    EXPECT_EQ(lines[2], " 3. BC:  Edge  =4  Fx=1e-07  (z^0.25)");
    load->num_loads3d = 12;
    // The codes cycle so that different names appear: entry 10 has 10 % 3 = 1 (Edge) and 10 % 6 =
    // 4 (Fy), entry 11 has 2 (Corner) and 5 (Fz).
    for (int i = 0; i < 12; ++i) load->Loads3d[i] = L(i % 3, i, i % 6, 0.1 * i);
    const std::vector<std::string> solid = LoadWinLines(3);
    ASSERT_EQ(solid.size(), 12u);
    EXPECT_EQ(solid[0], " 1. BC:  Face  =1  Ux=0  (z^0)");
    EXPECT_EQ(solid[10], "11. BC:  Edge  =11  Fy=1  (z^0)");
    EXPECT_EQ(solid[11], "12. BC:  Corner=12  Fz=1.1  (z^0)");
}

TEST_F(LoadTest, EditsAreRefusedWhileASolveRuns) {
    SetList({L(kEdge, 0, kFx, 1), L(kEdge, 1, kUx, 2)});
    const std::vector<OneLoad> before = {load->Loads[0], load->Loads[1]};
    {
        // The solver counts as running only while this object lives, so the inner block limits the
        // refusal to the loop.
        SolverRunScope running;
        // The unary plus turns each lambda into a plain function pointer. Without it the lambdas
        // would have different types and could not share one braced list.
        for (auto* action : {+[] { return LoadWinAdd(2, L(kEdge, 0, kUy, 0)); },
                             +[] { return LoadWinDelete(2, 1); }, +[] { return LoadWinDeleteAll(2); },
                             +[] { return LoadWinOk(2); }, +[] { return LoadWinAdd(3, L(0, 0, 0, 0)); }}) {
            const std::string out = CaptureStdout([&] { EXPECT_EQ(action(), 0); });
            EXPECT_NE(out.find("refused"), std::string::npos) << out;
        }
    }
    ExpectList(before);
    EXPECT_EQ(load->num_loads3d, 0);
}

// ---------------------------------------------------------------- boundary conditions

TEST_F(LoadTest, EmptyListClearsTheArraysAndKeepsTheDisplacements) {
    MGBlock& f = Finest();
    for (int n = 0; n < f.NumNodes; ++n) {
        // Leftover flags, values and displacements are planted first, so the test can tell arrays
        // that were cleared from arrays that were zero anyway.
        f.BCFlagX[n] = 1;
        f.BCValuesY[n] = 3.0;
        f.Ux[n] = 0.5 * n;
        f.Uy[n] = -1.0 * n;
    }
    EXPECT_EQ(BCmain(1), 1);
    for (int n = 0; n < f.NumNodes; ++n) {
        EXPECT_EQ(f.BCFlagX[n] + f.BCFlagY[n], 0);
        EXPECT_EQ(f.BCValuesX[n], 0.0);
        EXPECT_EQ(f.BCValuesY[n], 0.0);
        // The displacements hold the current solution, so applying an empty list must not reset
        // them.
        EXPECT_EQ(f.Ux[n], 0.5 * n);
        EXPECT_EQ(f.Uy[n], -1.0 * n);
    }
    // The model has levels 0 and 1 only. A number just outside either end returns 0.
    EXPECT_EQ(BCmain(2), 0);
    EXPECT_EQ(BCmain(-1), 0);
}

TEST_F(LoadTest, BottomFixedTopPressedOnEveryLevel) {
    SetList({L(kEdge, 0, kUy, 0.0), L(kEdge, 2, kUy, -1.0)});
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(testing::Message() << "level " << k);
        EXPECT_EQ(BCmain(k), 1);
        const MGBlock& lv = Level(k);
        for (int j = 0; j < lv.nny; ++j) {
            for (int i = 0; i < lv.nnx; ++i) {
                const int n = i + j * lv.nnx;
                EXPECT_EQ(lv.BCFlagX[n], 0);
                // The coarse level has 3 x 2 nodes, so each of its nodes is on the bottom or the
                // top. Only the finest level, with three rows, has nodes that must stay free.
                const bool bottom = j == 0, top = j == lv.nny - 1;
                EXPECT_EQ(lv.BCFlagY[n], bottom || top ? 1 : 0);
                EXPECT_EQ(lv.BCValuesY[n], top ? -1.0 : 0.0);
                if (top) {
                    // A prescribed value goes into the displacement vector as well as into
                    // BCValuesY, so the solution meets the condition from the start.
                    EXPECT_EQ(lv.Uy[n], -1.0);
                }
                if (bottom) {
                    EXPECT_EQ(lv.Uy[n], 0.0);
                }
            }
        }
    }
}

TEST_F(LoadTest, DisplacementProfileRunsAlongTheEdgeCounterClockwise) {
    MGBlock& f = Finest();  // nnx 5, nny 3
    // Bottom left to right, p = 1: 0 .. 1 linear.
    SetList({L(kEdge, 0, kUx, 1.0, 1.0)});
    BCmain(1);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(f.BCFlagX[i], 1);
        // The profile is val (s/L)^p, with s the distance from the edge's first corner. Here the
        // nodes get 0, 0.25, 0.5, 0.75 and 1.
        EXPECT_DOUBLE_EQ(f.BCValuesX[i], i / 4.0);
        EXPECT_DOUBLE_EQ(f.Ux[i], i / 4.0);
    }
    // Top runs right to left, p = 2: (s/L)^2 with s measured from the right corner.
    SetList({L(kEdge, 2, kUy, 2.0, 2.0)});
    BCmain(1);
    // The top row starts at node 2 * 5 = 10. The middle node, i = 2, gets 2 * 0.5^2 = 0.5, and the
    // right corner, where s = 0, gets 0.
    for (int i = 0; i < 5; ++i) EXPECT_DOUBLE_EQ(f.BCValuesY[i + 2 * 5], 2.0 * std::pow((4 - i) / 4.0, 2.0));
    // Left runs top to bottom; p = 0 gives 1 at every node, the first one included.
    SetList({L(kEdge, 3, kUx, 0.5, 0.0)});
    BCmain(1);
    // The first node has s = 0, so its value rests on 0^0 counting as 1. Otherwise a uniform
    // profile would have a hole at one corner.
    for (int j = 0; j < 3; ++j) EXPECT_EQ(f.BCValuesX[j * 5], 0.5);
}

TEST_F(LoadTest, EdgeDisplacementsAddUpAtASharedCornerAndACornerEntryReplaces) {
    MGBlock& f = Finest();
    SetList({L(kEdge, 0, kUx, 1.0), L(kEdge, 1, kUx, 2.0)});
    BCmain(1);
    EXPECT_EQ(f.BCValuesX[4], 3.0);  // node (nnx-1, 0) lies on both edges
    SetList({L(kEdge, 0, kUx, 5.0), L(kCorner, 0, kUx, 0.75)});
    BCmain(1);
    // The corner entry replaces the 5.0 of the edge instead of adding to it, and the neighbouring
    // node keeps 5.0.
    EXPECT_EQ(f.BCValuesX[0], 0.75);
    EXPECT_EQ(f.Ux[0], 0.75);
    EXPECT_EQ(f.BCValuesX[1], 5.0);
}

TEST_F(LoadTest, UniformEdgeForceQuarterHalfQuarter) {
    MGBlock& f = Finest();  // la = 0.5, nnx = 5
    ASSERT_EQ(f.nnx, 5);
    ASSERT_EQ(f.la, 0.5);
    SetList({L(kEdge, 2, kFy, 1.0)});
    BCmain(1);
    // A traction of 1 on elements of length 0.5 gives each element 0.5, split equally between its
    // two nodes. Inner nodes collect two halves, and the sum is 2, the traction times the edge
    // length.
    const double expect[5] = {0.25, 0.5, 0.5, 0.5, 0.25};
    for (int i = 0; i < 5; ++i) {
        EXPECT_NEAR(f.BCValuesY[i + 10], expect[i], 1e-15);
        // A force leaves the degree of freedom free, so the flag stays 0 and BCValuesY holds a
        // load instead of a displacement.
        EXPECT_EQ(f.BCFlagY[i + 10], 0);
    }
    for (int n = 0; n < 10; ++n) EXPECT_EQ(f.BCValuesY[n], 0.0);
}

// Consistent nodal force of node j: the integral of q(s) N_j(s) over the edge, by
// composite Gauss-Legendre quadrature (5 points per sub-interval, 64 sub-intervals per
// element): an independent check of the closed form.
double QuadratureNodeForce(double val, double p, int j, int N, double h) {
    const double L = (N - 1) * h;
    const double gx[5] = {-0.9061798459386640, -0.5384693101056831, 0.0, 0.5384693101056831, 0.9061798459386640};
    const double gw[5] = {0.2369268850561891, 0.4786286704993665, 0.5688888888888889, 0.4786286704993665,
                          0.2369268850561891};
    double F = 0.0;
    // The shape function of node j is nonzero only on the elements j - 1 and j. An end node has
    // just one of them, and the check below skips the other.
    for (int e = j - 1; e <= j; ++e) {
        if (e < 0 || e >= N - 1) continue;
        const int sub = 64;
        for (int k = 0; k < sub; ++k) {
            const double s0 = e * h + k * h / sub, s1 = s0 + h / sub;
            for (int g = 0; g < 5; ++g) {
                // Maps the Gauss point from [-1, 1] to [s0, s1]. The factor 0.5 * (s1 - s0) in the
                // sum is the matching change of length.
                const double s = 0.5 * (s0 + s1) + 0.5 * (s1 - s0) * gx[g];
                // The linear shape function is 1 at node j and falls to 0 at its neighbours.
                const double shape = 1.0 - std::fabs(s - j * h) / h;
                F += 0.5 * (s1 - s0) * gw[g] * val * std::pow(s / L, p) * shape;
            }
        }
    }
    return F;
}

TEST_F(LoadTest, PowerLawEdgeForcesAreTheConsistentNodalForces) {
    MGBlock& f = Finest();  // right edge: nny 3, lb 0.5; bottom edge: nnx 5, la 0.5
    struct Case {
        int edge;
        double val, p;
    };
    for (const Case& c : {Case{1, 3.0, 1.0}, Case{0, -2.0, 2.5}, Case{2, 1.0, 0.5}, Case{3, 4.0, 3.0}}) {
        SCOPED_TRACE(testing::Message() << "edge " << c.edge << " p " << c.p);
        // Odd edges are vertical and take Fx, even ones are horizontal and take Fy, so each load
        // acts normal to its edge.
        SetList({L(kEdge, c.edge, c.edge % 2 ? kFx : kFy, c.val, c.p)});
        BCmain(1);
        const double* v = c.edge % 2 ? f.BCValuesX : f.BCValuesY;
        const int N = c.edge % 2 ? f.nny : f.nnx;
        const double h = c.edge % 2 ? f.lb : f.la;
        // first and step walk the edge's nodes in the direction of s. On the 5 x 3 grid, edge 1
        // visits 4, 9, 14, edge 2 runs from 14 down to 10, and edge 3 visits 10, 5, 0.
        int first = 0, step = 1;
        if (c.edge == 1) first = f.nnx - 1, step = f.nnx;
        if (c.edge == 2) first = f.nnx * f.nny - 1, step = -1;
        if (c.edge == 3) first = (f.nny - 1) * f.nnx, step = -f.nnx;
        // The quadrature converges slowly where (s/L)^p has an unbounded derivative (p < 1).
        const double tol = c.p < 1.0 ? 1e-6 : 1e-10;
        double total = 0.0;
        for (int j = 0; j < N; ++j) {
            EXPECT_NEAR(v[first + j * step], QuadratureNodeForce(c.val, c.p, j, N, h), tol) << "node " << j;
            total += v[first + j * step];
        }
        // Integrating the profile gives val L / (p + 1). For edge 1 this is 3 * 1 / 2 = 1.5. The
        // shape functions add up to 1 along the edge, so the nodal forces must sum to it.
        EXPECT_NEAR(total, c.val * (N - 1) * h / (c.p + 1), 1e-12);
    }
}

// A steep profile (2^p beyond the double range) still gives finite consistent forces
// that add up to the load's resultant val L / (p + 1), carried by the far end.
TEST_F(LoadTest, SteepPowerLawEdgeForcesStayFinite) {
    MGBlock& f = Finest();  // bottom edge: nnx 5, la 0.5, L = 2
    for (const double p : {1100.0, 1e5, 1e30}) {
        SCOPED_TRACE(p);
        SetList({L(kEdge, 0, kFy, -5.0, p)});
        BCmain(1);
        double total = 0.0;
        for (int j = 0; j < f.nnx; ++j) {
            ASSERT_TRUE(std::isfinite(f.BCValuesY[j])) << "node " << j;
            // These nodes do not touch the last element, so s/L is at most 3/4 wherever they carry
            // load. For such exponents their share is expected to be exactly 0.
            if (j < f.nnx - 2) {
                EXPECT_EQ(f.BCValuesY[j], 0.0) << "node " << j;
            }
            total += f.BCValuesY[j];
        }
        // The tolerance scales with the resultant 10 / (p + 1). At p = 1e30 that is about 1e-29,
        // and a fixed tolerance would accept even a total of 0.
        EXPECT_NEAR(total, -5.0 * 2.0 / (p + 1), 1e-9 * 10.0 / (p + 1));
        EXPECT_LT(f.BCValuesY[f.nnx - 1], 0.0);
    }
}

TEST_F(LoadTest, ForceSkipsPrescribedDofsZeroForceClearsCornerForceReplaces) {
    MGBlock& f = Finest();
    // Both entries act on the same degrees of freedom. The displacement comes first, so the force
    // finds them prescribed and must not overwrite 0.25 with a load.
    SetList({L(kEdge, 0, kUx, 0.25), L(kEdge, 0, kFx, 10.0)});
    BCmain(1);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(f.BCFlagX[i], 1);
        EXPECT_EQ(f.BCValuesX[i], 0.25);
    }
    // The force still acts on the free nodes of another edge sharing a corner.
    SetList({L(kEdge, 0, kUx, 0.0), L(kEdge, 1, kFx, 1.0)});
    BCmain(1);
    EXPECT_EQ(f.BCFlagX[4], 1);
    // Edge 1 would put 0.25, 0.5 and 0.25 on nodes 4, 9 and 14. Node 4 is prescribed and loses its
    // share, which is not passed on to the others.
    EXPECT_EQ(f.BCValuesX[4], 0.0);
    EXPECT_DOUBLE_EQ(f.BCValuesX[9], 0.5);
    EXPECT_DOUBLE_EQ(f.BCValuesX[14], 0.25);
    // A zero force entry on an edge clears what earlier entries put there.
    SetList({L(kEdge, 2, kFy, 1.0), L(kEdge, 2, kFy, 0.0)});
    BCmain(1);
    for (int i = 10; i < 15; ++i) EXPECT_EQ(f.BCValuesY[i], 0.0);
    // A corner force replaces the edge's share at that node.
    SetList({L(kEdge, 2, kFy, 1.0), L(kCorner, 2, kFy, -3.0)});
    BCmain(1);
    // Node 14 is the top right corner. Its edge share of 0.25 is replaced by -3, not reduced by
    // it, and node 13 keeps 0.5.
    EXPECT_EQ(f.BCValuesY[14], -3.0);
    EXPECT_DOUBLE_EQ(f.BCValuesY[13], 0.5);
}

TEST_F(LoadTest, EntriesWithUnknownCodesAreIgnored) {
    MGBlock& f = Finest();
    // Each entry has one code out of range: the kind of place, the edge number above and below 0
    // to 3, then the quantity above and below 0 to 3. BCmain still returns 1.
    SetList({L(2, 0, kUx, 1.0), L(kEdge, 4, kUx, 1.0), L(kEdge, -1, kFy, 1.0), L(kCorner, 0, 4, 1.0),
             L(kEdge, 0, -1, 1.0)});
    EXPECT_EQ(BCmain(1), 1);
    for (int n = 0; n < f.NumNodes; ++n) {
        EXPECT_EQ(f.BCFlagX[n] + f.BCFlagY[n], 0);
        EXPECT_EQ(f.BCValuesX[n], 0.0);
        EXPECT_EQ(f.BCValuesY[n], 0.0);
    }
}

}  // namespace

// The loads window's hint names the place the boundary conditions use: for every edge
// and corner, the nodes an entry flags lie where its hint says ("y = Height",
// "(Length, 0)"), and an edge profile is 0 at the corner its hint names.
TEST_F(LoadTest, HintNamesThePlaceTheEntryActsOn) {
    MGBlock& f = Finest();  // nnx 5, nny 3, la = lb = 0.5: the specimen is 2 x 1
    // Turns a word of the hint into a coordinate of the 2 x 1 specimen. Any word other than Length
    // and Height counts as 0.
    const auto coord = [](const std::string& w) { return w == "Length" ? 2.0 : w == "Height" ? 1.0 : 0.0; };
    // Reads the two words between the brackets, so "(Length, 0)" becomes the point (2, 0).
    const auto cornerAt = [&](int k) {
        const std::string h = LoadHint(2, kCorner, k, kUx);
        const size_t open = h.find('('), comma = h.find(", ", open), close = h.find(')', comma);
        return std::pair<double, double>{coord(h.substr(open + 1, comma - open - 1)),
                                         coord(h.substr(comma + 2, close - comma - 2))};
    };
    const auto flagged = [&] {
        std::vector<std::pair<double, double>> at;
        // Looks at BCFlagX only, which is enough because the entries in this test all prescribe
        // Ux. Node n lies in column n % nnx and row n / nnx.
        for (int n = 0; n < f.nnx * f.nny; ++n)
            if (f.BCFlagX[n]) at.push_back({(n % f.nnx) * f.la, (n / f.nnx) * f.lb});
        return at;
    };
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE("corner " + std::to_string(k + 1));
        SetList({L(kCorner, k, kUx, 1.0)});
        BCmain(1);
        // The whole list is compared, so a second flagged node fails too. Exact comparison works
        // because multiples of 0.5 have no rounding error.
        EXPECT_EQ(flagged(), (std::vector<std::pair<double, double>>{cornerAt(k)}));
    }
    for (int k = 0; k < 4; ++k) {
        const std::string h = LoadHint(2, kEdge, k, kUx);
        SCOPED_TRACE(h);
        // "bottom, y = 0": the axis and where the edge lies on it.
        const size_t eq = h.find(" = ");
        ASSERT_NE(eq, std::string::npos);
        // The character before " = " names the axis, and the text after it, up to the line end,
        // gives the position on that axis.
        const char axis = h[eq - 1];
        const double value = coord(h.substr(eq + 3, h.find('\n', eq) - eq - 3));
        SetList({L(kEdge, k, kUx, 1.0, 1.0)});
        BCmain(1);
        const auto at = flagged();
        // An edge at constant y runs along x and so has nnx nodes, and the other kind has nny. The
        // count catches missing nodes, which the loop below cannot see.
        EXPECT_EQ(at.size(), static_cast<size_t>(axis == 'y' ? f.nnx : f.nny));
        for (const auto& [x, y] : at) EXPECT_DOUBLE_EQ(axis == 'x' ? x : y, value);
        // The profile (s/L)^1 is 0 only at the edge's first corner.
        const size_t corner = h.find("s = 0 at corner ");
        ASSERT_NE(corner, std::string::npos);
        // The searched text is 16 characters long, so this picks the corner digit behind it.
        // Subtracting '1' turns the displayed number into the index that cornerAt expects.
        const auto [cx, cy] = cornerAt(h[corner + 16] - '1');
        // Converts the point back to a node number: (2, 1) gives 4 + 2 * 5 = 14. Rounding keeps a
        // tiny division error from picking the node before.
        const int n = static_cast<int>(std::lround(cx / f.la)) + static_cast<int>(std::lround(cy / f.lb)) * f.nnx;
        // The flag is checked as well because BCValuesX is also 0 at nodes without any condition.
        EXPECT_EQ(f.BCFlagX[n], 1);
        EXPECT_EQ(f.BCValuesX[n], 0.0);
    }
}
