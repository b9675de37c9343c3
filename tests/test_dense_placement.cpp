// Dense grain placement: the distance field against brute force, a table of plane and
// solid specimens checked voxel by voxel for the free voxel between grains, fibres and
// faces (each placed grain labelled) and for every grain resting against a neighbour,
// the fraction and the sieve curve against a recount of the field, the two-point
// correlation along the axes, the same seed giving the same structure, the Fuller curve
// by hand, the interfacial zone against a brute-force distance, and the line the
// written placement adds when it jams.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "core/solve_block.h"
#include "core/win_records.h"
#include "meso/dense_placement.h"
#include "meso/generator.h"
#include "meso/generator3d.h"
#include "meso/grading.h"
#include "meso/itz.h"
#include "meso/materials.h"
#include "support/capture.h"
#include "support/grain_specimen.h"

namespace {

// Checks the dense grain placement and the parts around it by building small structures and
// recounting them independently, voxel by voxel. The structure tests share one path: inputs start
// from the defaults with the dense placement switched on, a box is set up, the generator is
// seeded, the main loop fills the box's material numbers while its printed text is captured, and
// the assertions read both. Seeding comes before each run, because the draws, and with them the
// structure, follow from the seed. Fibre voxels carry nonzero material numbers as grains do, so
// tests that count grains mask them out first. The distance and grading tests need no box and call
// their functions directly.
MesoWinStruct DenseInputs(double minSize, double maxSize, double fraction) {
    MesoWinStruct in = DefaultMesoWinStruct();
    in.MinSize = minSize;
    in.MaxSize = maxSize;
    in.VolFraction = fraction;
    in.Placement = kPlacementDense;
    return in;
}

TEST(DenseDistance, SquaredDistanceEqualsBruteForceInBoxesOfPlaneAndSolidFields) {
    std::mt19937 rng(7);
    // Each box lists inclusive first and last indices per axis, x then y then z. The second case
    // of each pair is a smaller box inside the same grid, so blocked voxels outside it must not
    // affect the result: {4, 15, 3, 9, 0, 0} gives a 12 x 7 x 1 output.
    const struct { int nx, ny, nz; int box[6]; } cases[] = {
        {23, 17, 1, {0, 22, 0, 16, 0, 0}}, {23, 17, 1, {4, 15, 3, 9, 0, 0}},
        {13, 11, 9, {0, 12, 0, 10, 0, 8}}, {13, 11, 9, {2, 9, 1, 7, 3, 8}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.nx << "x" << c.ny << "x" << c.nz);
        std::vector<int> field(static_cast<size_t>(c.nx) * c.ny * c.nz);
        // Free numbers 0..1; 5 and 9 blocked by range, 1 blocked as an extra number.
        for (int& v : field) v = std::uniform_int_distribution<int>(0, 30)(rng) < 2 ? (rng() % 2 ? 5 : 1) : 0;
        // The number 1 lies inside the free range 0..1 and is blocked only through this list;
        // INT_MIN matches nothing in the field.
        const int extra[2] = {1, INT_MIN};
        const int* b = c.box;
        const int bw = b[1] - b[0] + 1, bh = b[3] - b[2] + 1, bd = b[5] - b[4] + 1;
        std::vector<int> out(static_cast<size_t>(bw) * bh * bd);
        SquaredDistanceBox(field.data(), 0, 1, extra, c.nx, c.ny, c.nz, b, out.data());
        for (int k = 0; k < bd; ++k)
            for (int j = 0; j < bh; ++j)
                for (int i = 0; i < bw; ++i) {
                    // Stays at kFarAway when the box holds no blocked voxel, which is then the
                    // expected output too.
                    int best = kFarAway;
                    for (int z = b[4]; z <= b[5]; ++z)
                        for (int y = b[2]; y <= b[3]; ++y)
                            for (int x = b[0]; x <= b[1]; ++x) {
                                // The field is indexed with the strides of the whole grid, the
                                // output below with those of the box, hence the box origin
                                // subtracted in dx, dy and dz.
                                const int v = field[x + y * c.nx + z * c.nx * c.ny];
                                if (v == 0) continue;
                                const int dx = x - b[0] - i, dy = y - b[2] - j, dz = z - b[4] - k;
                                best = std::min(best, dx * dx + dy * dy + dz * dz);
                            }
                    ASSERT_EQ(out[i + j * bw + k * bw * bh], best) << i << " " << j << " " << k;
                }
    }
}

TEST(Grading, FullerCurveSievesAndTheSolidLawByHand) {
    const GradingCurve g{4, 16, 1, 0.5, 3};
    // (sqrt(9) - 2) / (4 - 2) = 0.5
    EXPECT_NEAR(PassingFraction(g, 9), 0.5, 1e-14);
    // Sizes outside 4..16 must clamp to exactly 0 and 1, so these two are compared without a
    // tolerance.
    EXPECT_EQ(PassingFraction(g, 3), 0.0);
    EXPECT_EQ(PassingFraction(g, 17), 1.0);
    double s[kSieveCount];
    SieveSizes(g, s);
    // Sieves are spaced geometrically: sieve k sits at 4 * 4^((k+1)/6), so index 2 has exponent
    // 3/6 and index 0 has 1/6.
    EXPECT_NEAR(s[2], 8.0, 1e-12);  // 4 * 4^(1/2)
    EXPECT_NEAR(s[0], 4.0 * std::pow(4.0, 1.0 / 6.0), 1e-12);
    // The solid generator's own law: radius density ~ R^-3.5 and volume ~ R^3 give the
    // Fuller curve of exponent 0.5; sampled here from its formula.
    const GradingCurve law{4, 16, 0, 0.0, 3};
    // Sizes are diameters, so the radii run from 2 to 8. Integrating R^-3.5 gives R^-2.5, which is
    // why the bounds carry that power and the inverse below uses -1/2.5 = -0.4.
    const double a = std::pow(8.0, -2.5), b = std::pow(2.0, -2.5);
    double below = 0, all = 0;
    for (int i = 0; i < 200000; ++i) {
        // Midpoints of 200000 equal steps replace random draws, so the sum is repeatable; i = 0
        // gives a radius just under 8 and the last step one just over 2.
        const double R = std::pow(a + (i + 0.5) / 200000 * (b - a), -0.4);
        all += R * R * R;
        // Compares the diameter with sieve 9. By volume the share is (sqrt(4.5) - sqrt(2)) /
        // (sqrt(8) - sqrt(2)) = 0.5, the same as the Fuller value above.
        if (2 * R < 9) below += R * R * R;
    }
    EXPECT_NEAR(PassingFraction(law, 9), below / all, 1e-4);
}

// One row of the placement table. The reachable flag picks which set of assertions applies:
// fraction met and no shortfall message, or fraction missed, message printed and fewer grains
// placed than drawn.
struct Specimen {
    const char* name;
    int n, nz;  // nz 0: plane
    double l, minSize, maxSize, fraction, compactness;
    int fuller;
    bool reachable;    // the fraction asked for is placed in full
    double sieveTol;   // largest miss of the sieve curve allowed (0: not checked)
};

TEST(DensePlacement, SpecimensKeepAFreeVoxelReachTheirFractionAndFollowTheGrading) {
    const Specimen table[] = {
        {"plane, Fuller, 0.5", 200, 0, 1.0, 10, 30, 0.5, 0.5, 1, true, 0.02},
        {"plane, round grains, written law, 0.45", 160, 0, 1.0, 8, 20, 0.45, 0.0, 0, true, 0},
        {"plane, asks too much, 0.95", 96, 0, 1.0, 6, 20, 0.95, 0.5, 1, false, 0},
        {"solid, Fuller, 0.25", 48, 48, 1.0, 6, 14, 0.25, 0.5, 1, true, 0.02},
        {"solid, elongated, 0.1", 40, 36, 1.0, 6, 12, 0.1, 1.0, 1, true, 0},
        {"solid with fibres, asks too much, 0.7", 64, 48, 1.0, 6, 14, 0.7, 0.5, 1, false, 0},
    };
    for (const Specimen& c : table) {
        SCOPED_TRACE(c.name);
        GrainBox box(c.n, c.n, c.nz, c.l);
        MesoWinStruct in = DenseInputs(c.minSize, c.maxSize, c.fraction);
        in.Compactness = c.compactness;
        in.FullerFlag = c.fuller;
        SeedMesoRandom(11);
        std::vector<int> label(box.mat.size(), 0);
        DenseSummary s;
        // The summary only points at this buffer, which needs one entry per voxel and must outlive
        // the call; the grain labels written there let the checks below tell touching grains
        // apart.
        s.grainOf = label.data();
        int done = 0;
        const std::string out = CaptureStdout([&] { MesoDenseMainLoop(&box.sb, in, &done, &s); });
        ASSERT_EQ(done, 1) << out;
        const std::vector<int> fibre = FibreVoxels(box);
        EXPECT_EQ(SeparatedGrains(box, fibre, label), s.placed) << out;
        // Each grain is settled against a neighbour, a fibre or a face, not left floating.
        EXPECT_EQ(GrainsInContact(box, fibre, label), s.placed) << out;
        long long grain = 0;
        // Fibre voxels are left out of the count but stay in the divisor, so the fraction refers
        // to the whole box.
        for (size_t v = 0; v < box.mat.size(); ++v) grain += box.mat[v] > 0 && !fibre[v];
        EXPECT_NEAR(s.reached, static_cast<double>(grain) / box.mat.size(), 1e-12);
        char line[160];
        std::snprintf(line, sizeof line, "Dense placement: %i of %i grains placed; grain fraction %.4f reached, %.4f asked for\n",
                      s.placed, s.drawn, s.reached, c.fraction);
        EXPECT_NE(out.find(line), std::string::npos) << out;
        const bool shortLine = out.find("the structure is kept short of the fraction asked for") != std::string::npos;
        if (c.reachable) {
            // The placement may overshoot the fraction asked for, since the last grain is added
            // whole, but it must not stop below it.
            EXPECT_GE(s.reached, c.fraction);
            EXPECT_FALSE(shortLine);
        } else {
            EXPECT_LT(s.reached, c.fraction);
            EXPECT_TRUE(shortLine);
            EXPECT_LT(s.placed, s.drawn);
        }
        EXPECT_NE(out.find("      sieve   target  reached\n"), std::string::npos) << out;
        for (int k = 0; k < kSieveCount; ++k) {
            if (k > 0) {
                EXPECT_LE(s.passing[k - 1], s.passing[k]);
            }
            if (c.sieveTol > 0) {
                EXPECT_NEAR(s.passing[k], s.target[k], c.sieveTol) << "sieve " << s.sieves[k];
            }
        }
        // Table and moduli as the written generators make them.
        ASSERT_EQ(box.sb.NumMaterials, 3);
        for (size_t v = 0; v < box.mat.size(); ++v)
            ASSERT_EQ(box.e[v], box.mat[v] == 0 ? in.E_Matrix : in.E_Inclusion);
    }
}

TEST(DensePlacement, GrainPhaseHasTheSameTwoPointCorrelationAlongEveryAxis) {
    for (const bool solid : {false, true}) {
        SCOPED_TRACE(solid ? "solid" : "plane");
        // Solid: no fibre within 14 voxels of x = 0, so a 14-voxel-thick... box would be
        // too thin; the fibres are left in and the grain phase counted without them.
        GrainBox box(solid ? 56 : 240, solid ? 56 : 240, solid ? 56 : 0, 1.0);
        MesoWinStruct in = DenseInputs(4, solid ? 10 : 14, solid ? 0.3 : 0.5);
        SeedMesoRandom(3);
        int done = 0;
        CaptureStdout([&] { MesoDenseMainLoop(&box.sb, in, &done); });
        ASSERT_EQ(done, 1);
        const std::vector<int> fibre = FibreVoxels(box);
        // Turns fibres into matrix so that the correlation sees grains alone. The mask has to be
        // computed before this loop changes the material numbers.
        for (size_t v = 0; v < box.mat.size(); ++v)
            if (fibre[v]) box.mat[v] = 0;
        // The tolerance is absolute, and a preferred direction in the placement would separate the
        // curves at some of these distances.
        for (int r : {1, 2, 3, 5, 8, 12}) {
            const double sx = TwoPoint(box, 0, r), sy = TwoPoint(box, 1, r);
            EXPECT_NEAR(sx, sy, 0.02) << "r " << r;
            if (solid) {
                EXPECT_NEAR(sx, TwoPoint(box, 2, r), 0.02) << "r " << r;
            }
        }
    }
}

TEST(DensePlacement, TheSameSeedGivesTheSameStructureAndAnotherSeedAnother) {
    // Builds a fresh box for each run, so equal results can come only from the seed and not from
    // leftover contents.
    auto run = [](unsigned seed) {
        GrainBox box(30, 28, 26, 1.0);
        SeedMesoRandom(seed);
        int done = 0;
        CaptureStdout([&] { MesoDenseMainLoop(&box.sb, DenseInputs(4, 9, 0.3), &done); });
        return box.mat;
    };
    const std::vector<int> a = run(5);
    EXPECT_EQ(a, run(5));
    EXPECT_NE(a, run(6));
}

TEST(InterfacialZone, MatrixWithinTheThicknessOfAGrainBecomesTheNewMaterial) {
    for (const int t : {1, 2}) {
        for (const bool solid : {false, true}) {
            SCOPED_TRACE(testing::Message() << (solid ? "solid" : "plane") << ", thickness " << t);
            GrainBox box(32, 30, solid ? 28 : 0, 1.0);
            MesoWinStruct in = DenseInputs(4, 8, 0.2);
            in.ITZThickness = t;
            in.E_ITZ = 55000;
            in.Mu_ITZ = 0.25;
            SeedMesoRandom(9);
            int done = 0;
            CaptureStdout([&] { MesoDenseMainLoop(&box.sb, in, &done); });
            ASSERT_EQ(done, 1);
            // The zone overwrites matrix voxels in place, so the expected result has to be worked
            // out from this earlier copy.
            const std::vector<int> before = box.mat;
            const std::string out = CaptureStdout([&] { EXPECT_EQ(AddInterfacialZone(&box.sb, in), 1); });
            ASSERT_EQ(box.sb.NumMaterials, 4);
            // The new material is appended at index 3; the inclusion entry at index 1 must keep
            // its modulus.
            EXPECT_EQ(box.sb.Materials[3].EModulMat, 55000);
            EXPECT_EQ(box.sb.Materials[3].Nu, 0.25);
            EXPECT_EQ(box.sb.Materials[1].EModulMat, in.E_Inclusion);
            const std::vector<int> fibre = FibreVoxels(box);
            const int nx = box.level.nex, ny = box.level.ney, nz = box.nz();
            long long zone = 0;
            for (int z = 0; z < nz; ++z)
                for (int y = 0; y < ny; ++y)
                    for (int x = 0; x < nx; ++x) {
                        const long long c = x + y * nx + z * static_cast<long long>(nx) * ny;
                        int best = INT_MAX;
                        // A window of t voxels each way, clipped at the faces, is enough, because
                        // anything farther along one axis already exceeds t * t.
                        for (int Z = std::max(0, z - t); Z <= std::min(nz - 1, z + t); ++Z)
                            for (int Y = std::max(0, y - t); Y <= std::min(ny - 1, y + t); ++Y)
                                for (int X = std::max(0, x - t); X <= std::min(nx - 1, x + t); ++X) {
                                    const long long m = X + Y * nx + Z * static_cast<long long>(nx) * ny;
                                    // Only grains grow a zone; matrix next to a fibre alone stays
                                    // matrix.
                                    if (before[m] > 0 && !fibre[m])
                                        best = std::min(best, (X - x) * (X - x) + (Y - y) * (Y - y) + (Z - z) * (Z - z));
                                }
                        // With t = 1 just the face neighbours qualify, as a diagonal gives 2 > 1.
                        // With t = 2 the offset (1, 1) gives 2 and is inside, while (2, 1) gives 5
                        // and is not.
                        const bool inZone = before[c] == 0 && best <= t * t;
                        zone += inZone;
                        ASSERT_EQ(box.mat[c], inZone ? 3 : before[c]) << x << " " << y << " " << z;
                        if (inZone) {
                            ASSERT_EQ(box.e[c], 55000);
                        }
                    }
            // Without this an empty zone would pass the voxel comparison unnoticed.
            EXPECT_GT(zone, 0);
            char line[64];
            std::snprintf(line, sizeof line, ": %lld %s (", zone, solid ? "voxels" : "pixels");
            EXPECT_NE(out.find(line), std::string::npos) << out;
        }
    }
}

TEST(DensePlacement, TheWrittenPlacementSaysWhereItJammedAndNamesTheDenseOne) {
    GrainBox box(48, 48, 0, 1.0);
    MesoWinStruct in = DenseInputs(10, 14, 0.7);
    // Overrides the dense choice made by DenseInputs; this test runs the other main loop, with a
    // fraction it cannot reach.
    in.Placement = kPlacementRandom;
    SeedMesoRandom(1);
    // Starts at -1 so that the 0 expected below must have been written by the call.
    int done = -1;
    const std::string out = CaptureStdout([&] { MesoPixMainLoop(&box.sb, in, &done); });
    EXPECT_EQ(done, 0);
    const size_t jam = out.find("Jammed at a grain fraction of ");
    ASSERT_NE(jam, std::string::npos) << out;
    // The reached fraction is left out of the match; the text after it is fixed, including the
    // blank line before the failure message.
    EXPECT_NE(out.find("(0.7000 asked for); the dense placement (Placement \"dense\") places grains past this point.\n"
                       "\nNo Solution - Number of trials:"),
              std::string::npos)
        << out;
}

}  // namespace
