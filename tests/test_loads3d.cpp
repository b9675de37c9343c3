// Solid-model boundary conditions: printed lines, face node lists, displacement and
// force entries with their replace/add rules, the tributary shares on box edges and
// corners, entries that cannot apply, and the copy of prescribed values into U.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/solve_block.h"
#include "core/win_records.h"
#include "loads/boundary3d.h"
#include "support/assembled.h"
#include "support/assembled3d.h"
#include "support/capture.h"

namespace {

// The second list puts the displacements at 0 to 2 and the forces at 3 to 5 in the same x, y, z
// order, so phy - kFx is the direction index of a force. The force sum test relies on this to find
// its block in BCValues.
enum { kFace = 0, kEdge = 1, kCorner = 2 };
enum { kUx = 0, kUy = 1, kUz = 2, kFx = 3, kFy = 4, kFz = 5 };

// Faces are numbered from 0 here, while the messages count them from 1: num 6 is the case called
// "face 7".
OneLoad L(int prim, int num, int phy, double val) { return OneLoad{prim, num, phy, val, 0.0}; }

// Each test starts on the default level from SetUp. A test that calls Make again gets a new lv, so
// node numbers and pointers taken before that call belong to the old grid.
class Loads3dTest : public testing::Test {
protected:
    // 2 x 2 x 2 bricks of 1 x 1 x 1 by default: 3 x 3 x 3 nodes.
    void Make(int nex = 2, int ney = 2, int nez = 2, double lx = 2.0, double ly = 2.0, double lz = 2.0) {
        lv = assembled3d::SetUpSolidLevel(nex, ney, nez, lx, ly, lz);
    }
    void SetUp() override { Make(); }
    void TearDown() override { ReleaseSolveBlock(GetSolveBlock()); }
    // Fills the shared load table, runs the boundary step on level 0 and returns what it printed.
    // Only the first list.size() entries are overwritten, so num_loads3d alone keeps leftovers of
    // a longer earlier list out. The expected result is 1 even when an entry is ignored.
    std::string Apply(const std::vector<OneLoad>& list) {
        LoadWinStruct* load = GetAllWinStruct()->Load;
        load->num_loads3d = static_cast<int>(list.size());
        for (size_t i = 0; i < list.size(); ++i) load->Loads3d[i] = list[i];
        return CaptureStdout([] { EXPECT_EQ(BCmain3d(0), 1); });
    }
    // x runs fastest, then y, then z: on the default grid Node(2, 1, 1) is 2 + 3 + 9 = 14.
    int Node(int i, int j, int k) const { return i + j * lv->nnx + k * lv->nnx * lv->nny; }
    MGBlock* lv = nullptr;
};

TEST_F(Loads3dTest, FaceNodeListsAndAreas) {
    Make(2, 1, 3, 4.0, 0.5, 0.75);  // la 2, lb 0.5, lc 0.25; 3 x 2 x 4 nodes
    // The area is that of one brick face, not of the whole side: lb * lc = 0.125 for faces 0 and
    // 1, la * lc = 0.5 for 2 and 3, la * lb = 1 for 4 and 5. Unequal edges make a mixed-up pair
    // show.
    struct Case { int face, first, second, last, count; double area; };
    // Face 0: (0, j, k), j outer, k inner; face 3: (i, nny-1, k); face 5: (i, j, nnz-1).
    const Case cases[] = {{0, Node(0, 0, 0), Node(0, 0, 1), Node(0, 1, 3), 8, 0.125},
                          {1, Node(2, 0, 0), Node(2, 0, 1), Node(2, 1, 3), 8, 0.125},
                          {2, Node(0, 0, 0), Node(0, 0, 1), Node(2, 0, 3), 12, 0.5},
                          {3, Node(0, 1, 0), Node(0, 1, 1), Node(2, 1, 3), 12, 0.5},
                          {4, Node(0, 0, 0), Node(0, 1, 0), Node(2, 1, 0), 6, 1.0},
                          {5, Node(0, 0, 3), Node(0, 1, 3), Node(2, 1, 3), 6, 1.0}};
    // The largest face has 3 x 4 = 12 nodes, so one buffer serves all six.
    std::vector<int> nodes(12, -1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.face);
        int count = -1;
        double area = -1.0;
        CollectNodesFace(c.face, lv->la, lv->lb, lv->lc, lv->nnx, lv->nny, lv->nnz, &count, nodes.data(), &area);
        EXPECT_EQ(count, c.count);
        EXPECT_DOUBLE_EQ(area, c.area);
        EXPECT_EQ(nodes[0], c.first);
        // The second entry tells which index is the inner one: on face 0 it is node 6 with k
        // inside, but would be 3 with j inside.
        EXPECT_EQ(nodes[1], c.second);
        EXPECT_EQ(nodes[count - 1], c.last);
    }
    int count = -1;
    double area = -1.0;
    nodes.assign(12, -1);
    // Face number 6 is out of range, and the -1 marks prove that none of the outputs is written.
    CollectNodesFace(6, lv->la, lv->lb, lv->lc, lv->nnx, lv->nny, lv->nnz, &count, nodes.data(), &area);
    EXPECT_EQ(count, -1);
    EXPECT_EQ(area, -1.0);
    EXPECT_EQ(nodes[0], -1);
}

TEST_F(Loads3dTest, DisplacementsOnBottomAndTopFacesWithThePrintedLines) {
    for (int n = 0; n < lv->NumNodes; ++n) lv->Uz[n] = 5.0;  // free dofs keep their value
    const std::string out = Apply({L(kFace, 4, kUz, 0.0), L(kFace, 5, kUz, -0.1)});
    // NumLoads prints the index of the entry, counted from 0, not a total; NumNodes is the 3 x 3
    // nodes of its face.
    EXPECT_EQ(out, "Are you awake?\nNumLoads: 0\nNumNodes: 9\nNumLoads: 1\nNumNodes: 9\n");
    for (int k = 0; k < 3; ++k)
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i) {
                const int n = Node(i, j, k);
                const bool fixed = k != 1;
                const double v = k == 0 ? 0.0 : -0.1;
                EXPECT_EQ(lv->BCFlagZ[n], fixed ? 1 : 0) << n;
                EXPECT_EQ(lv->BCValuesZ[n], fixed ? v : 0.0) << n;
                EXPECT_EQ(lv->Uz[n], fixed ? v : 5.0) << n;
                EXPECT_EQ(lv->BCFlagX[n] + lv->BCFlagY[n], 0) << n;
            }
}

TEST_F(Loads3dTest, FaceForcesGoByTributaryArea) {
    // 3 x 3 nodes on every face, brick faces of area 1: inside 1, edges 1/2, corners 1/4.
    Apply({L(kFace, 5, kFz, 1.0)});
    // The shares add up to 4, the area of the 2 x 2 face, and are exact binary fractions, so they
    // can be compared without a tolerance.
    const double want[3][3] = {{0.25, 0.5, 0.25}, {0.5, 1.0, 0.5}, {0.25, 0.5, 0.25}};
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(lv->BCValuesZ[Node(i, j, 2)], want[j][i]) << i << "," << j;
            EXPECT_EQ(lv->BCValuesZ[Node(i, j, 0)], 0.0);
            EXPECT_EQ(lv->BCFlagZ[Node(i, j, 2)], 0);
        }
    // Every face and direction, on unequal edges: the nodal forces add up to BCVal * face area.
    Make(4, 2, 3, 2.0, 1.0, 3.0);
    const double faceArea[6] = {3.0, 3.0, 6.0, 6.0, 2.0, 2.0};
    for (int face = 0; face < 6; ++face)
        for (int phy = kFx; phy <= kFz; ++phy) {
            SCOPED_TRACE(testing::Message() << "face " << face << " quantity " << phy);
            Apply({L(kFace, face, phy, -2.5)});
            // BCValues holds all x values, then all y, then all z, NumNodes of each.
            const double* v = lv->BCValues + (phy - kFx) * lv->NumNodes;
            double sum = 0.0;
            for (int n = 0; n < lv->NumNodes; ++n) sum += v[n];
            EXPECT_NEAR(sum, -2.5 * faceArea[face], 1e-12);
        }
}

TEST_F(Loads3dTest, ReplaceAndAddRules) {
    // The centre node touches four brick faces of area 1 and takes a full share, the edge node two
    // and takes half. Forces 1 and 2 thus give 3 and 1.5, while a displacement reaches both nodes
    // unscaled.
    const int centre = Node(2, 1, 1), edge = Node(2, 0, 1);  // on face x = Length
    struct Case {
        const char* name;
        std::vector<OneLoad> list;
        int flag;
        double centreValue, edgeValue;
    };
    const Case cases[] = {
        {"two displacements: the later replaces", {L(kFace, 1, kUx, 3.0), L(kFace, 1, kUx, 0.5)}, 1, 0.5, 0.5},
        {"two forces add", {L(kFace, 1, kFx, 1.0), L(kFace, 1, kFx, 2.0)}, 0, 3.0, 1.5},
        // The force releases the fixed dofs and starts from the face force: no 7 + 2.
        {"force after displacement", {L(kFace, 1, kUx, 7.0), L(kFace, 1, kFx, 2.0)}, 0, 2.0, 1.0},
        {"displacement after force", {L(kFace, 1, kFx, 2.0), L(kFace, 1, kUx, -1.0)}, 1, -1.0, -1.0},
        {"force on another face does not release", {L(kFace, 1, kUx, 7.0), L(kFace, 0, kFx, 2.0)}, 1, 7.0, 7.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Apply leaves U alone at free dofs, so without this reset the 0.5 prescribed by the first
        // case would still stand when the second expects 0.
        for (int n = 0; n < lv->NumNodes; ++n) lv->Ux[n] = 0.0;
        Apply(c.list);
        EXPECT_EQ(lv->BCFlagX[centre], c.flag);
        EXPECT_EQ(lv->BCFlagX[edge], c.flag);
        EXPECT_EQ(lv->BCValuesX[centre], c.centreValue);
        EXPECT_EQ(lv->BCValuesX[edge], c.edgeValue);
        EXPECT_EQ(lv->Ux[centre], c.flag ? c.centreValue : 0.0);
    }
}

TEST_F(Loads3dTest, EntriesThatCannotApplySayWhyAndChangeNothing) {
    for (int n = 0; n < lv->NumNodes; ++n) lv->Ux[n] = 4.0;
    struct Case { const char* name; OneLoad load; const char* reason; };
    const Case cases[] = {{"edge", L(kEdge, 0, kUx, 1.0), "edges and corners"},
                          {"corner", L(kCorner, 3, kFz, 1.0), "edges and corners"},
                          {"face 7", L(kFace, 6, kUx, 1.0), "faces 1 to 6"},
                          {"face 12", L(kFace, 11, kFx, 1.0), "faces 1 to 6"},
                          {"unknown quantity", L(kFace, 0, 6, 1.0), "quantity"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = Apply({c.load});
        // Unlike the NumLoads line, the message counts entries from 1, so index 0 appears as "Load
        // 1".
        const std::string head = "Are you awake?\nNumLoads: 0\nLoad 1 ignored: ";
        ASSERT_EQ(out.compare(0, head.size(), head), 0) << out;
        EXPECT_NE(out.find(c.reason), std::string::npos) << out;
        // Three line ends leave no room for a NumNodes line after the refusal.
        EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 3) << out;
        for (int d = 0; d < lv->NumDof; ++d) {
            EXPECT_EQ(lv->BCFlag[d], 0);
            EXPECT_EQ(lv->BCValues[d], 0.0);
        }
        EXPECT_EQ(lv->Ux[0], 4.0);
    }
}

TEST_F(Loads3dTest, EveryCallStartsAfreshAndOnlySolidLevelsAreTaken) {
    // These forces leave nonzero values behind, which the empty list that follows must clear.
    Apply({L(kFace, 0, kUy, 1.0), L(kFace, 2, kFz, 1.0)});
    Apply({});
    for (int d = 0; d < lv->NumDof; ++d) {
        EXPECT_EQ(lv->BCFlag[d], 0);
        EXPECT_EQ(lv->BCValues[d], 0.0);
    }
    EXPECT_EQ(BCmain3d(1), 0);
    EXPECT_EQ(BCmain3d(-1), 0);
    // The same index 0 that worked for the solid level now returns 0, because the current model is
    // a plane one.
    assembled::SetUpPlaneModel(2, 2, 1, 1.0, 1.0);
    EXPECT_EQ(BCmain3d(0), 0);
}

}  // namespace
