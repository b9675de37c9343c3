// Rigid motions left free by the supports: named cases in the plane and the solid, and
// the rank decision against a full rank computation over every prescribed dof on
// random support sets.
#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <algorithm>
#include <functional>
#include <random>
#include <string>

#include "core/solve_block.h"
#include "loads/rigid_modes.h"
#include "support/assembled.h"
#include "support/assembled3d.h"

namespace {

// Prescribes direction c (0 x, 1 y, 2 z) at every node (i, j, k) where where(i, j, k).
using Where = std::function<bool(int, int, int)>;
// Dofs are numbered direction by direction: first every node's x, then every y, then every z.
// Flags are only ever set here, so the order of several calls and any overlap between them do not
// matter.
void Fix(MGBlock& lv, int c, const Where& where) {
    for (int k = 0; k < lv.nnz; ++k)
        for (int j = 0; j < lv.nny; ++j)
            for (int i = 0; i < lv.nnx; ++i)
                if (where(i, j, k)) lv.BCFlag[c * lv.NumNodes + i + j * lv.nnx + k * lv.nnx * lv.nny] = 1;
}

struct Support { int c; Where where; };

TEST(RigidModes, PlaneSupportSets) {
    struct Case { const char* name; std::vector<Support> fix; const char* free; };
    const auto bottom = [](int, int j, int) { return j == 0; };
    const auto left = [](int i, int, int) { return i == 0; };
    const auto origin = [](int i, int j, int) { return i == 0 && j == 0; };
    const auto lowerCorners = [](int i, int j, int) { return j == 0 && (i == 0 || i == 4); };
    // The expected text is compared exactly, so wording and order both count, and an empty string
    // means nothing is free. Two lower corners held in x both lie at y = 0, where turning about z
    // gives no x displacement. Their two conditions are therefore one and the same, and two of the
    // three motions stay free.
    const Case cases[] = {
        {"nothing held", {}, "translation in x, translation in y, rotation about z"},
        {"bottom held in y", {{1, bottom}}, "translation in x"},
        {"bottom in y, origin in x", {{1, bottom}, {0, origin}}, ""},
        {"left in x, bottom in y", {{0, left}, {1, bottom}}, ""},
        {"one node held in both", {{0, origin}, {1, origin}}, "rotation about z"},
        {"left edge in x only", {{0, left}}, "translation in y"},
        {"two lower corners in x", {{0, lowerCorners}}, "translation in y, rotation about z"},
        {"two lower corners in y and one in x", {{1, lowerCorners}, {0, origin}}, ""},
    };
    for (const Case& cs : cases) {
        SCOPED_TRACE(cs.name);
        // Fix never clears a flag, so each case sets up its own model instead of adding to the
        // previous case's supports.
        assembled::SetUpPlaneModel(4, 2, 1, 2.0, 1.0);
        MGBlock& lv = GetSolveBlock()->Levels[0];
        for (const Support& s : cs.fix) Fix(lv, s.c, s.where);
        EXPECT_EQ(FreeRigidMotions(lv), cs.free);
    }
}

TEST(RigidModes, SolidSupportSets) {
    struct Case { const char* name; std::vector<Support> fix; const char* free; };
    const auto bottom = [](int, int, int k) { return k == 0; };
    const auto faceX0 = [](int i, int, int) { return i == 0; };
    const auto faceY0 = [](int, int j, int) { return j == 0; };
    const auto origin = [](int i, int j, int k) { return i == 0 && j == 0 && k == 0; };
    const auto xEdge = [](int, int j, int k) { return j == 0 && k == 0; };
    // In the last case the bottom held in z stops the z translation and the rotations about x and
    // y. The face x = 0 held in x, with nodes at different y, stops the x translation and the
    // rotation about z, which leaves y.
    const Case cases[] = {
        {"nothing held", {},
         "translation in x, translation in y, translation in z, rotation about x, rotation about y, rotation about z"},
        {"bottom clamped", {{0, bottom}, {1, bottom}, {2, bottom}}, ""},
        {"bottom held in z", {{2, bottom}}, "translation in x, translation in y, rotation about z"},
        {"three rollers", {{2, bottom}, {0, faceX0}, {1, faceY0}}, ""},
        {"one node clamped", {{0, origin}, {1, origin}, {2, origin}},
         "rotation about x, rotation about y, rotation about z"},
        {"an edge along x clamped", {{0, xEdge}, {1, xEdge}, {2, xEdge}}, "rotation about x"},
        {"bottom in z, face x = 0 in x", {{2, bottom}, {0, faceX0}}, "translation in y"},
    };
    for (const Case& cs : cases) {
        SCOPED_TRACE(cs.name);
        MGBlock& lv = *assembled3d::SetUpSolidLevel(3, 2, 2, 3.0, 1.0, 0.5);
        for (const Support& s : cs.fix) Fix(lv, s.c, s.where);
        EXPECT_EQ(FreeRigidMotions(lv), cs.free);
    }
}

// Rank of the rigid modes over every prescribed dof, with Eigen's full-pivot LU.
int FullRank(const MGBlock& lv, bool solid) {
    const int dirs = solid ? 3 : 2, modes = solid ? 6 : 3;
    std::vector<Eigen::VectorXd> rows;
    for (int c = 0; c < dirs; ++c)
        for (int n = 0; n < lv.NumNodes; ++n) {
            if (lv.BCFlag[c * lv.NumNodes + n] != 1) continue;
            // Undoes the numbering used in Fix. With nnx = 3 and nny = 4, node 17 gives i = 2, j =
            // 1, k = 1, since 2 + 1 * 3 + 1 * 12 = 17.
            const double x = (n % lv.nnx) * lv.la, y = (n / lv.nnx % lv.nny) * lv.lb;
            const double z = solid ? n / (lv.nnx * lv.nny) * lv.lc : 0.0;
            Eigen::VectorXd r = Eigen::VectorXd::Zero(modes);
            // A row holds the displacement in direction c at this node for a unit amount of each
            // mode: translations first, then rotations about the origin. A motion is free when
            // every row gives zero for it.
            r(c) = 1.0;
            if (!solid) {
                r(2) = c == 0 ? -y : x;  // rotation about z
            } else if (c == 0) {
                r(4) = z, r(5) = -y;
            } else if (c == 1) {
                r(5) = x, r(3) = -z;
            } else {
                r(3) = y, r(4) = -x;
            }
            rows.push_back(r);
        }
    // With nothing prescribed there is no matrix to factor, and rank 0 leaves every mode free.
    if (rows.empty()) return 0;
    Eigen::MatrixXd M(rows.size(), modes);
    for (size_t r = 0; r < rows.size(); ++r) M.row(r) = rows[r].transpose();
    Eigen::FullPivLU<Eigen::MatrixXd> lu(M);
    // Relative to the largest pivot, so that rounding left over from dependent rows is not counted
    // as rank.
    lu.setThreshold(1e-10);
    return static_cast<int>(lu.rank());
}

TEST(RigidModes, AgreesWithTheFullRankOnRandomSupports) {
    // The fixed seed repeats the same supports on every run, so a reported trial number can be
    // replayed.
    std::mt19937 rng(7);
    int stopped[2] = {0, 0}, left[2] = {0, 0};
    for (int trial = 0; trial < 300; ++trial) {
        const bool solid = trial % 2 == 1;
        MGBlock* lv;
        if (solid) {
            lv = assembled3d::SetUpSolidLevel(2, 3, 2, 1.0, 2.0, 0.7);
        } else {
            assembled::SetUpPlaneModel(3, 2, 1, 1.5, 1.0);
            lv = &GetSolveBlock()->Levels[0];
        }
        // Few dofs, so that many sets leave motions free.
        const int held = 1 + static_cast<int>(rng() % (solid ? 10 : 5));
        // The same dof may be drawn twice, so held is an upper limit. Fewer than 3 distinct dofs
        // in the plane, or 6 in the solid, must leave something free.
        for (int h = 0; h < held; ++h) lv->BCFlag[rng() % lv->NumDof] = 1;
        SCOPED_TRACE(testing::Message() << "trial " << trial);
        const std::string text = FreeRigidMotions(*lv);
        const int modes = solid ? 6 : 3;
        // Motions are separated by commas, so one comma means two motions. Only their number is
        // checked here; the named cases above check which ones.
        const int named = text.empty() ? 0 : 1 + static_cast<int>(std::count(text.begin(), text.end(), ','));
        EXPECT_EQ(named, modes - FullRank(*lv, solid)) << text;
        (text.empty() ? stopped : left)[solid]++;
    }
    for (int s = 0; s < 2; ++s) {  // both outcomes occur in the sample, in both dimensions
        EXPECT_GT(stopped[s], 10) << s;
        EXPECT_GT(left[s], 10) << s;
    }
}

}  // namespace
