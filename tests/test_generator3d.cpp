// Solid grain and fibre generator: the first grain of the random sequence against an
// independent computation (rotation as a product of axis rotations, the voxel search
// written out again), the fibres against their defining discs, a whole generation
// checked voxel by voxel for separation, the growing table of an added structure, the
// paths that must change nothing, and a runner script that generates and solves a
// solid model. Runs that depend on the first random numbers of a process are made in
// fresh child processes.
#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/batch_script.h"
#include "core/solve_block.h"
#include "core/ui_hooks.h"
#include "core/win_records.h"
#include "graphics/graphic_block.h"
#include "meso/generator3d.h"
#include "meso/materials.h"
#include "support/assembled3d.h"
#include "support/capture.h"
#include "support/child_run.h"

namespace {

// A solid finest level of nex x ney x nez elements of size l that carries only what the
// generator reads and writes, in a record of its own.
struct SolidBox {
    MGBlock level{};
    SolveBlock sb{};
    std::vector<int> mat;
    std::vector<double> e;
    SolidBox(int nex, int ney, int nez, double l = 1.0)
        : mat(static_cast<size_t>(nex) * ney * nez, 0), e(mat.size(), 0.0) {
        level.nex = nex;
        level.ney = ney;
        level.nez = nez;
        level.nnx = nex + 1;
        level.nny = ney + 1;
        level.nnz = nez + 1;
        level.la = level.lb = level.lc = l;
        level.EModulInt = mat.data();
        level.EModul = e.data();
        sb.Levels = &level;
        sb.NumLevels = 1;
        sb.MeshFlag = 1;
    }
    ~SolidBox() { FreeMaterialBlock(sb.NumMaterials, sb.Materials); }
    int& at(int x, int y, int z) {
        const size_t nex = static_cast<size_t>(level.nex);
        return mat[x + y * nex + z * nex * level.ney];
    }
    void SetTable(const std::vector<std::pair<double, double>>& eNu) {
        FreeMaterialBlock(sb.NumMaterials, sb.Materials);
        InitMaterialBlock(static_cast<int>(eNu.size()), &sb.Materials);
        sb.NumMaterials = static_cast<int>(eNu.size());
        for (size_t m = 0; m < eNu.size(); ++m) {
            sb.Materials[m].EModulMat = eNu[m].first;
            sb.Materials[m].Nu = eNu[m].second;
        }
    }
    std::vector<std::array<double, 3>> Table() const {
        std::vector<std::array<double, 3>> t;
        for (int m = 0; m < sb.NumMaterials; ++m)
            t.push_back({sb.Materials[m].EModulMat, sb.Materials[m].Nu, double(sb.Materials[m].Visible)});
        return t;
    }
};

// The window's defaults with the given sizes and fraction (element length 1 in the tests).
MesoWinStruct Inputs(double minSize, double maxSize, double fraction) {
    MesoWinStruct in{};
    in.E_Matrix = 100000;
    in.E_Inclusion = 200000;
    in.Mu_Matrix = 0.2;
    in.Mu_Inclusion = 0.25;
    in.MinSize = minSize;
    in.MaxSize = maxSize;
    in.VolFraction = fraction;
    in.Compactness = 0.5;
    in.Smoothness = 0.5;
    return in;
}

// The five fibres as defined: discs of squared radius 63 about fixed voxel positions.
bool InFibre(int x, int y, int z) {
    auto disc = [](int a, int a0, int b, int b0) { return (a - a0) * (a - a0) + (b - b0) * (b - b0) <= 63; };
    return disc(x, 21, y, 64) || disc(x, 64, y, 42) || disc(x, 109, y, 21) || disc(x, 42, z, 88) ||
           disc(x, 88, z, 42);
}

bool OnFace(int x, int y, int z, int nex, int ney, int nez) {
    return x == 0 || y == 0 || z == 0 || x == nex - 1 || y == ney - 1 || z == nez - 1;
}

// Number after `key` in the output (-1 when absent).
double Printed(const std::string& out, const std::string& key) {
    const size_t at = out.find(key);
    return at == std::string::npos ? -1.0 : std::atof(out.c_str() + at + key.size());
}

// 26-connected components of the cells marked in `mask` (nex x ney x nez).
int Components(const std::vector<char>& mask, int nex, int ney, int nez) {
    std::vector<char> seen(mask.size(), 0);
    std::vector<int> stack;
    int count = 0;
    for (int s = 0; s < static_cast<int>(mask.size()); ++s) {
        if (!mask[s] || seen[s]) continue;
        ++count;
        seen[s] = 1;
        stack.push_back(s);
        while (!stack.empty()) {
            const int c = stack.back();
            stack.pop_back();
            const int x = c % nex, y = (c / nex) % ney, z = c / (nex * ney);
            for (int dz = -1; dz <= 1; ++dz)
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int a = x + dx, b = y + dy, d = z + dz;
                        if (a < 0 || b < 0 || d < 0 || a >= nex || b >= ney || d >= nez) continue;
                        const int nb = a + b * nex + d * nex * ney;
                        if (mask[nb] && !seen[nb]) {
                            seen[nb] = 1;
                            stack.push_back(nb);
                        }
                    }
        }
    }
    return count;
}

}  // namespace

// ---------------------------------------------------------------- child processes

TEST(Generator3dChild, DISABLED_EightRandomNumbers) {
    std::printf("\nRANDOM");
    for (int k = 0; k < 8; ++k) std::printf(" %.17g", MesoRandom());
    std::printf("\n");
    std::fflush(stdout);
}

// The first grain of a process with unequal element lengths (a mix-up of the axes shows).
TEST(Generator3dChild, DISABLED_FirstGrain) {
    AggBlock a{};
    a.Compactness = 0.5;
    a.Smoothness = 0.5;
    GenerateOneInclusion3d(5.0, 2.0, &a);
    MesoPixTmp tmp;
    InitMesoPixTmp(64, 1, &tmp);
    BitmapInclEdge3d(0.7, 0.8, 0.9, &a, 100, 100, 100, &tmp, 0);
    std::printf("\nAXES %.17g %.17g %.17g %.17g\n", a.AxisA, a.AxisB, a.AxisC, a.Exponent);
    std::printf("\nROT");
    for (double r : a.Rot) std::printf(" %.17g", r);
    std::printf("\nVOXELS %d %d %d", tmp.ContourCount[0], tmp.GrainArea[0], tmp.FillFlag[0]);
    for (int e = 0; e < tmp.ContourCount[0]; ++e)
        std::printf(" %d %d %d", tmp.ContourX[e], tmp.ContourY[e], tmp.ContourZ[e]);
    std::printf("\nNEXT %.17g\n", MesoRandom());
    std::fflush(stdout);
    FreeMesoPixTmp(tmp);
}

TEST(Generator3dGrain, FirstGrainMatchesAnIndependentComputation) {
    std::istringstream rs(Value(RunChild("Generator3dChild.DISABLED_EightRandomNumbers"), "RANDOM"));
    std::vector<double> r(1);
    for (double v; rs >> v;) r.push_back(v);
    ASSERT_EQ(r.size(), 9u);
    const std::string out = RunChild("Generator3dChild.DISABLED_FirstGrain");

    // Size and semi-axes (Rmax 5, Rmin 2, Compactness and Smoothness 0.5).
    std::istringstream as(Value(out, "AXES"));
    double A, B, C, ex;
    ASSERT_TRUE(as >> A >> B >> C >> ex) << out;
    const double R = std::pow(std::pow(5.0, -2.5) + r[1] * (std::pow(2.0, -2.5) - std::pow(5.0, -2.5)), -0.4);
    EXPECT_GE(R, 2.0 - 1e-12);
    EXPECT_LE(R, 5.0 + 1e-12);
    EXPECT_DOUBLE_EQ(A, R);
    EXPECT_DOUBLE_EQ(B, R * (1.0 - 0.4 - 0.05 * r[2]));
    EXPECT_DOUBLE_EQ(C, R * (1.0 - 0.4 - 0.05 * r[3]));
    EXPECT_DOUBLE_EQ(ex, r[7] > 0.5 ? 2.0 - 0.2 - 0.3 * r[7] : 2.0 + 1.5 + 4.15 * r[7]);

    // Rotation: the product Rz(t2) Rx(t1) Rz(t3) of the three axis rotations.
    using M = std::array<std::array<double, 3>, 3>;
    auto mul = [](const M& p, const M& q) {
        M m{};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                for (int k = 0; k < 3; ++k) m[i][j] += p[i][k] * q[k][j];
        return m;
    };
    auto rz = [](double t) { return M{{{std::cos(t), -std::sin(t), 0}, {std::sin(t), std::cos(t), 0}, {0, 0, 1}}}; };
    auto rx = [](double t) { return M{{{1, 0, 0}, {0, std::cos(t), -std::sin(t)}, {0, std::sin(t), std::cos(t)}}}; };
    const double pi = 3.14159265359;
    const M rot = mul(mul(rz(pi * r[5]), rx(pi * r[4])), rz(2 * pi * r[6]));
    std::istringstream ts(Value(out, "ROT"));
    std::array<double, 9> got{};
    for (double& g : got) ASSERT_TRUE(ts >> g) << out;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(got[3 * i + j], rot[i][j], 1e-14) << i << " " << j;

    // Voxel list: every offset of the search box in i, j, k order whose point, turned
    // into the grain's axes (the transpose), satisfies |u|^4 + v^2 + w^2 < 1.
    const double l[3] = {0.7, 0.8, 0.9};
    const double m = 1.3 * std::sqrt(A * A + B * B + C * C);
    std::vector<std::array<int, 3>> want;
    const int hi = static_cast<int>(m / l[0]), hj = static_cast<int>(m / l[1]), hk = static_cast<int>(m / l[2]);
    for (int i = -hi; i <= hi; ++i)
        for (int j = -hj; j <= hj; ++j)
            for (int k = -hk; k <= hk; ++k) {
                const double p[3] = {i * l[0], j * l[1], k * l[2]};
                double q[3] = {0, 0, 0};
                for (int a = 0; a < 3; ++a)
                    for (int b = 0; b < 3; ++b) q[a] += rot[b][a] * p[b];
                if (std::pow(std::fabs(q[0] / A), 4) + std::pow(q[1] / B, 2) + std::pow(q[2] / C, 2) < 1.0)
                    want.push_back({i, j, k});
            }
    std::istringstream vs(Value(out, "VOXELS"));
    int count = 0, volume = 0, fill = -1;
    ASSERT_TRUE(vs >> count >> volume >> fill) << out;
    EXPECT_EQ(count, static_cast<int>(want.size()));
    EXPECT_EQ(volume, count);
    EXPECT_EQ(fill, 0);
    EXPECT_GT(count, 20);
    std::vector<std::array<int, 3>> listed;
    for (std::array<int, 3> v; vs >> v[0] >> v[1] >> v[2];) listed.push_back(v);
    EXPECT_EQ(listed, want);
    // Exactly seven random numbers were drawn for the grain.
    EXPECT_EQ(std::atof(Value(out, "NEXT").c_str()), r[8]);
}

TEST(Generator3dGrain, InsideTestUsesExponentFourOnTheFirstAxisOnly) {
    // Unturned grain with semi-axes 10, 4, 3 on unit voxels.
    AggBlock a{};
    a.AxisA = 10;
    a.AxisB = 4;
    a.AxisC = 3;
    a.Rot[0] = a.Rot[4] = a.Rot[8] = 1.0;
    struct Case {
        int i, j, k, inside;
    };
    const Case cases[] = {
        // Along the axes: inside up to, not including, the semi-axis.
        {9, 0, 0, 1}, {10, 0, 0, 0}, {-10, 0, 0, 0}, {0, 3, 0, 1}, {0, -4, 0, 0}, {0, 0, 2, 1}, {0, 0, 3, 0},
        // 0.9^4 + 0.5^2 = 0.906: inside; with a square on u it would be 1.06.
        {9, 2, 0, 1}, {-9, -2, 0, 1},
        // 0.75^2 + (2/3)^2 = 1.007: outside; with a fourth power on v it would be 0.76.
        {0, 3, 2, 0},
        // 0.9^4 + 0.75^2 = 1.219: outside.
        {9, 3, 0, 0},
    };
    for (const Case& c : cases) {
        int in = -1;
        InclFunc3d(&a, 1.0, 1.0, 1.0, c.i, c.j, c.k, &in);
        EXPECT_EQ(in, c.inside) << c.i << " " << c.j << " " << c.k;
    }
}

// ---------------------------------------------------------------- fibres

TEST(Generator3dFibres, VolumeFractionZeroLeavesTheFibresAloneInTheMatrix) {
    struct Case {
        int nex, ney, nez;
    };
    // 128^3 holds all five; 14 voxels in x hold none (the 15th is the face); 16 hold the
    // edge of the first.
    const Case cases[] = {{128, 128, 128}, {14, 80, 100}, {15, 80, 100}, {16, 80, 30}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.nex) + " x " + std::to_string(c.ney) + " x " + std::to_string(c.nez));
        SolidBox box(c.nex, c.ney, c.nez);
        box.SetTable({{7.0, 0.3}});
        int done = 0;
        const std::string out = CaptureStdout([&] { MesoPixMainLoop3d(&box.sb, Inputs(2, 4, 0.0), &done); });
        ASSERT_EQ(done, 1) << out;
        EXPECT_EQ(out.rfind("GENERATING!\nInclusions 0:\nSORTING!\nAREA 0\nSum of trials 0 \n\n Generation Time ", 0),
                  0u)
            << out;
        long long ones = 0, wrong = 0;
        for (int z = 0; z < c.nez; ++z)
            for (int y = 0; y < c.ney; ++y)
                for (int x = 0; x < c.nex; ++x) {
                    const int want = InFibre(x, y, z) && !OnFace(x, y, z, c.nex, c.ney, c.nez) ? 1 : 0;
                    const size_t n = x + y * size_t(c.nex) + z * size_t(c.nex) * c.ney;
                    wrong += box.mat[n] != want || box.e[n] != (want ? 200000.0 : 100000.0);
                    ones += box.mat[n];
                }
        EXPECT_EQ(wrong, 0);
        if (c.nex <= 15) EXPECT_EQ(ones, 0);
        else EXPECT_GT(ones, 0);
        ASSERT_EQ(box.sb.NumMaterials, 3);
        EXPECT_EQ(box.Table(), (std::vector<std::array<double, 3>>{
                                   {100000, 0.2, 1}, {200000, 0.25, 1}, {200000, 0.25, 1}}));
    }
}

TEST(Generator3dFibres, ABoxOf128HoldsEveryFibreWholeEndingOneVoxelShortOfTheFaces) {
    const int n = 128;
    std::vector<int> field(size_t(n) * n * n, 0);
    MesoFibres3d(field.data(), n, n, n);
    auto at = [&](int x, int y, int z) { return field[x + y * size_t(n) + z * size_t(n) * n]; };
    // Lattice points of the disc a^2 + b^2 <= 63, 15 across.
    int disc = 0;
    for (int a = -8; a <= 8; ++a)
        for (int b = -8; b <= 8; ++b) disc += a * a + b * b <= 63;
    struct Fibre {
        int a, b;
        bool alongZ;
    };
    const Fibre fibres[] = {{21, 64, true}, {64, 42, true}, {109, 21, true}, {42, 88, false}, {88, 42, false}};
    for (const Fibre& f : fibres) {
        SCOPED_TRACE(std::to_string(f.a) + ", " + std::to_string(f.b));
        // Every cross-section, faces included, is the whole disc; 15 voxels across.
        for (int t = 0; t < n; ++t) {
            int section = 0, across = 0;
            for (int p = f.a - 8; p <= f.a + 8; ++p) {
                across += f.alongZ ? at(p, f.b, t) : at(p, t, f.b);
                for (int q = f.b - 8; q <= f.b + 8; ++q) section += f.alongZ ? at(p, q, t) : at(p, t, q);
            }
            ASSERT_EQ(section, disc) << t;
            ASSERT_EQ(across, 15) << t;
        }
    }
    // The generation then clears the faces: each fibre runs from voxel 1 to 126.
    SolidBox box(n, n, n);
    int done = 0;
    CaptureStdout([&] { MesoPixMainLoop3d(&box.sb, Inputs(2, 4, 0.0), &done); });
    ASSERT_EQ(done, 1);
    for (const Fibre& f : fibres) {
        auto g = [&](int t) { return f.alongZ ? box.at(f.a, f.b, t) : box.at(f.a, t, f.b); };
        EXPECT_EQ(g(0), 0);
        EXPECT_EQ(g(1), 1);
        EXPECT_EQ(g(n - 2), 1);
        EXPECT_EQ(g(n - 1), 0);
    }
}

// ---------------------------------------------------------------- whole generations

// Round grains on a box that cuts through four fibres; every voxel is checked: the
// grain voxels keep a free voxel to the faces, the fibres and each other (so each grain
// is one 26-connected region of its own), and they add up to the volume printed.
TEST(Generator3d, PlacedGrainsTouchNoFaceNoFibreAndNoOtherGrain) {
    const int nex = 100, ney = 72, nez = 100;
    SolidBox box(nex, ney, nez);
    MesoWinStruct in = Inputs(6, 16, 0.2);
    in.Compactness = 0.0;
    int done = 0;
    const std::string out = CaptureStdout([&] { MesoPixMainLoop3d(&box.sb, in, &done); });
    ASSERT_EQ(done, 1) << out.substr(0, 2000);
    const int grains = static_cast<int>(Printed(out, "Inclusions "));
    const double area = Printed(out, "AREA ");
    ASSERT_GT(grains, 50);

    std::vector<char> grain(box.mat.size(), 0);
    long long grainVoxels = 0, bad = 0, fibreVoxels = 0;
    for (int z = 0; z < nez; ++z)
        for (int y = 0; y < ney; ++y)
            for (int x = 0; x < nex; ++x) {
                const int m = box.at(x, y, z);
                ASSERT_TRUE(m == 0 || m == 1);
                const bool fibre = InFibre(x, y, z) && !OnFace(x, y, z, nex, ney, nez);
                if (fibre) {
                    fibreVoxels += 1;
                    bad += m != 1;
                } else if (m == 1) {
                    grain[x + y * size_t(nex) + z * size_t(nex) * ney] = 1;
                    ++grainVoxels;
                }
            }
    EXPECT_EQ(bad, 0) << "fibre voxels that are not material 1";
    ASSERT_GT(fibreVoxels, 0);
    for (int z = 0; z < nez; ++z)
        for (int y = 0; y < ney; ++y)
            for (int x = 0; x < nex; ++x) {
                if (!grain[x + y * size_t(nex) + z * size_t(nex) * ney]) continue;
                // Not on a face, nor next to one (the face is blocked while placing).
                ASSERT_TRUE(x >= 2 && y >= 2 && z >= 2 && x <= nex - 3 && y <= ney - 3 && z <= nez - 3)
                    << x << " " << y << " " << z;
                for (int dz = -1; dz <= 1; ++dz)
                    for (int dy = -1; dy <= 1; ++dy)
                        for (int dx = -1; dx <= 1; ++dx)
                            ASSERT_FALSE(InFibre(x + dx, y + dy, z + dz)) << x << " " << y << " " << z;
            }
    EXPECT_EQ(Components(grain, nex, ney, nez), grains);
    EXPECT_NEAR(static_cast<double>(grainVoxels) / (double(nex) * ney * nez), area, 1e-5);
    // One "k: trials" line for every grain and a second one for every hundredth.
    const std::string first = "\n0: ";
    const size_t p0 = out.find(first);
    ASSERT_NE(p0, std::string::npos);
    const size_t eol = out.find('\n', p0 + 1);
    EXPECT_EQ(out.compare(eol, first.size(), first), 0) << "grain 0 is reported twice";
    EXPECT_NE(out.find("\n" + std::to_string(grains - 1) + ": "), std::string::npos);
}

// The generation of a fresh process, and the same written out literally: every grain
// voxel tested with its 27 neighbours in list order, three draws per centre, redraws
// of a first voxel outside the box not counted. Fields and trial counts must agree.
constexpr int kCmpX = 40, kCmpY = 36, kCmpZ = 30;

unsigned long long Checksum(const std::vector<int>& v) {
    unsigned long long h = 1469598103934665603ULL;
    for (int x : v) {
        h ^= static_cast<unsigned>(x);
        h *= 1099511628211ULL;
    }
    return h;
}

TEST(Generator3dChild, DISABLED_Generation) {
    SolidBox box(kCmpX, kCmpY, kCmpZ);
    int done = 0;
    MesoPixMainLoop3d(&box.sb, Inputs(4, 10, 0.15), &done);
    std::printf("\nFIELD %d %llu\n", done, Checksum(box.mat));
    std::fflush(stdout);
}

TEST(Generator3dChild, DISABLED_LiteralGeneration) {
    const int nex = kCmpX, ney = kCmpY, nez = kCmpZ, npix = nex * ney * nez;
    const MesoWinStruct in = Inputs(4, 10, 0.15);
    MesoPixTmp tmp;
    InitMesoPixTmp(npix, 1, &tmp);
    AggBlock agg{};
    agg.Compactness = in.Compactness;
    agg.Smoothness = in.Smoothness;
    int n = 0;
    for (long long sum = 0; sum < static_cast<long long>(in.VolFraction * npix); ++n) {
        GrowMesoPixGrains(&tmp, n + 2);
        GenerateOneInclusion3d(in.MaxSize / 2, in.MinSize / 2, &agg);
        BitmapInclEdge3d(1.0, 1.0, 1.0, &agg, 1000, 1000, 1000, &tmp, n);
        tmp.ContourStart[n + 1] = tmp.ContourStart[n] + tmp.ContourCount[n] + 1;
        sum += tmp.GrainArea[n];
    }
    std::vector<int> table(4 * n);
    for (int g = 0; g < n; ++g) {
        table[g] = tmp.ContourStart[g];
        table[n + g] = tmp.ContourCount[g];
        table[3 * n + g] = tmp.GrainArea[g];
    }
    shellsort3(table.data(), n, 4, 4, 5);
    std::vector<int> work(npix, 0);
    auto cell = [&](int x, int y, int z) -> int& { return work[x + y * nex + z * nex * ney]; };
    for (int z = 0; z < nez; ++z)
        for (int y = 0; y < ney; ++y)
            for (int x = 0; x < nex; ++x) {
                if (OnFace(x, y, z, nex, ney, nez)) cell(x, y, z) = -1;
                if (InFibre(x, y, z)) cell(x, y, z) = 1;
            }
    auto inside = [&](int x, int y, int z) {
        return x > 0 && x < nex - 1 && y > 0 && y < ney - 1 && z > 0 && z < nez - 1;
    };
    for (int k = 0; k < n; ++k) {
        const int* X = tmp.ContourX + table[k];
        const int* Y = tmp.ContourY + table[k];
        const int* Z = tmp.ContourZ + table[k];
        const int count = table[n + k];
        long long trials = 0;
        int x, y, z;
        for (;;) {
            x = static_cast<int>(MesoRandom() * (nex - 1));
            y = static_cast<int>(MesoRandom() * (ney - 1));
            z = static_cast<int>(MesoRandom() * (nez - 1));
            if (!inside(X[0] + x, Y[0] + y, Z[0] + z)) continue;
            bool ok = true;
            for (int e = 0; e < count && ok; ++e) {
                const int px = X[e] + x, py = Y[e] + y, pz = Z[e] + z;
                ok = inside(px, py, pz);
                for (int c = 0; c < 27 && ok; ++c) ok = cell(px + c % 3 - 1, py + c / 3 % 3 - 1, pz + c / 9 - 1) == 0;
            }
            if (++trials > 10LL * npix) {
                std::printf("\nNo Solution - Number of trials:%lld\n", trials);
                return;
            }
            if (ok) break;
        }
        if (k % 100 == 0) std::printf("%i: %lld \n", k, trials);
        std::printf("%i: %lld \n", k, trials);
        for (int e = 0; e < count; ++e) cell(X[e] + x, Y[e] + y, Z[e] + z) = 1;
    }
    for (int z = 0; z < nez; ++z)
        for (int y = 0; y < ney; ++y)
            for (int x = 0; x < nex; ++x)
                if (OnFace(x, y, z, nex, ney, nez)) cell(x, y, z) = 0;
    std::printf("\nFIELD 1 %llu\n", Checksum(work));
    std::fflush(stdout);
    FreeMesoPixTmp(tmp);
}

TEST(Generator3d, PlacementEqualsTheLiteralTestOfEveryVoxelsNeighbours) {
    const std::string fast = RunChild("Generator3dChild.DISABLED_Generation");
    const std::string literal = RunChild("Generator3dChild.DISABLED_LiteralGeneration");
    // The "k: trials" lines of both, in order.
    auto trialLines = [](const std::string& out) {
        std::vector<std::string> lines;
        std::istringstream ls(out);
        for (std::string l; std::getline(ls, l);)
            if (!l.empty() && std::isdigit(static_cast<unsigned char>(l[0])) && l.find(": ") != std::string::npos)
                lines.push_back(l);
        return lines;
    };
    const std::vector<std::string> a = trialLines(fast), b = trialLines(literal);
    ASSERT_GT(a.size(), 20u) << fast.substr(0, 2000);
    EXPECT_EQ(a, b);
    const std::string field = Value(fast, "FIELD");
    EXPECT_EQ(field.rfind("1 ", 0), 0u) << fast.substr(0, 2000);
    EXPECT_EQ(field, Value(literal, "FIELD"));
}

// "Add?" keeps the present field: earlier numbers stay where they are (the faces become
// matrix), the grains go into the matrix only, and the table covers every number:
// 1 and 2 become inclusion, earlier entries above 2 keep their values, numbers the old
// table lacked get the inclusion values. Every voxel's modulus is its entry's.
TEST(Generator3d, AddingKeepsTheFieldAndGrowsTheTableToEveryNumberPresent) {
    const int n = 40;
    SolidBox box(n, n, n);
    box.SetTable({{10, 0.1}, {11, 0.11}, {12, 0.12}, {13, 0.13}, {14, 0.14}});
    for (int z = 10; z < 14; ++z)
        for (int y = 10; y < 14; ++y)
            for (int x = 10; x < 14; ++x) box.at(x, y, z) = 3;
    for (int z = 20; z < 23; ++z)
        for (int y = 25; y < 30; ++y)
            for (int x = 5; x < 9; ++x) box.at(x, y, z) = 4;
    box.at(30, 30, 30) = 6;  // a number beyond the old table
    box.at(0, 5, 5) = 2;     // on a face
    const std::vector<int> before = box.mat;
    MesoWinStruct in = Inputs(4, 8, 0.1);
    in.AddFlag = 1;
    int done = 0;
    const std::string out = CaptureStdout([&] { MesoPixMainLoop3d(&box.sb, in, &done); });
    ASSERT_EQ(done, 1) << out;
    EXPECT_EQ(box.Table(), (std::vector<std::array<double, 3>>{{10, 0.1, 1},
                                                                 {200000, 0.25, 1},
                                                                 {200000, 0.25, 1},
                                                                 {13, 0.13, 1},
                                                                 {14, 0.14, 1},
                                                                 {200000, 0.25, 1},
                                                                 {200000, 0.25, 1}}));
    long long added = 0;
    for (int z = 0; z < n; ++z)
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                const size_t c = x + y * size_t(n) + z * size_t(n) * n;
                EXPECT_EQ(box.e[c], box.sb.Materials[box.mat[c]].EModulMat);
                if (OnFace(x, y, z, n, n, n)) {
                    EXPECT_EQ(box.mat[c], 0);
                } else if (before[c] != 0) {
                    EXPECT_EQ(box.mat[c], before[c]);
                } else if (box.mat[c] != 0) {
                    ASSERT_EQ(box.mat[c], 1);
                    ++added;
                    // A new grain voxel has no earlier material next to it.
                    for (int dz = -1; dz <= 1; ++dz)
                        for (int dy = -1; dy <= 1; ++dy)
                            for (int dx = -1; dx <= 1; ++dx)
                                EXPECT_EQ(before[c + dx + dy * n + dz * n * n], 0);
                }
            }
    EXPECT_GT(added, 0);
}

// Refusals and failures print their line and leave field, moduli and table as they were.
TEST(Generator3d, RefusedAndFailedGenerationsChangeNothing) {
    struct Case {
        const char* name;
        int nex, ney, nez;
        MesoWinStruct in;
        std::string expected;  // the whole output, or its start when it ends in "..."
    };
    const std::string noPlace = "\nNo Solution - Number of trials:";
    const Case cases[] = {
        {"grains wider than the box", 20, 20, 20, Inputs(4, 16, 0.1),
         "Aggregate size is too big compared too object dimensions"},
        // Three voxels deep: every grain voxel's block reaches a face, so every trial fails.
        // Grains of one voxel (size 0.5) so that the first voxel is the centre.
        {"no place within the trials", 20, 20, 3, Inputs(0.5, 0.5, 0.1),
         noPlace + "12001\nGenerate: no place found for grain 1 of 120; nothing was changed.\n"},
        // Two voxels deep: no centre brings a voxel inside, so no trial is ever made.
        {"no voxel can lie inside", 20, 20, 2, Inputs(0.5, 0.5, 0.1),
         noPlace + "0\nGenerate: no place found for grain 1 of 80; nothing was changed.\n"},
        {"aggregate size 0", 20, 20, 20, Inputs(0, 4, 0.1),
         "Generate refused: the aggregate sizes must be positive; nothing was changed.\n"},
        {"volume fraction above 1", 20, 20, 20, Inputs(2, 4, 1.5),
         "Generate refused: a volume fraction of 1.5 cannot be placed (at most 1); nothing was changed.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SolidBox box(c.nex, c.ney, c.nez);
        box.SetTable({{5, 0.3}, {6, 0.3}});
        for (size_t k = 0; k < box.mat.size(); k += 7) {
            box.mat[k] = 1;
            box.e[k] = 6;
        }
        const std::vector<int> field = box.mat;
        const std::vector<double> moduli = box.e;
        const auto table = box.Table();
        int done = -1;
        const std::string out = CaptureStdout([&] { MesoPixMainLoop3d(&box.sb, c.in, &done); });
        EXPECT_EQ(done, 0);
        if (c.expected.rfind(noPlace, 0) == 0) {
            EXPECT_EQ(out.rfind("GENERATING!\n", 0), 0u) << out;
            ASSERT_GE(out.size(), c.expected.size()) << out;
            EXPECT_EQ(out.substr(out.size() - c.expected.size()), c.expected) << out;
        } else {
            EXPECT_EQ(out, c.expected);
        }
        EXPECT_EQ(box.mat, field);
        EXPECT_EQ(box.e, moduli);
        EXPECT_EQ(box.Table(), table);
    }
}

// ---------------------------------------------------------------- runner and action

// The runner's "generate" on a solid model: the structure, the 3D colour index, a
// redraw; then a solve of the two-material box, which must equal a direct solve of the
// assembled system (every voxel has an entry and so an element matrix).
TEST(Generator3dRunner, ScriptGeneratesASolidStructureThatSolves) {
    BatchSetup();
    int redraws = 0;
    auto runnerRedraw = GetUiHooks().redraw;
    GetUiHooks().redraw = [&] {
        ++redraws;
        if (runnerRedraw) runnerRedraw();
    };
    int rc = -1;
    const std::string out = CaptureStdout([&] {
        std::istringstream script(
            "Geom.Dim = 3\n"
            "Geom.Length = 32\nGeom.Height = 16\nGeom.Depth = 16\n"
            "Mesh.MinDof = 900\n"
            "mesh\n"
            "Meso.MinSize = 4\nMeso.MaxSize = 6\nMeso.VolFraction = 0.01\n"
            "generate\n");
        rc = RunBatchScript(script, "solid.kes");
    });
    ASSERT_EQ(rc, 0) << out;
    EXPECT_NE(out.find("GENERATING!\n"), std::string::npos) << out;
    EXPECT_NE(out.find("\n Generation Time "), std::string::npos) << out;
    EXPECT_NE(out.find("\nCreate-Color Index\n"), std::string::npos) << out;
    EXPECT_GE(redraws, 1);
    EXPECT_EQ(GetGraphicBlock()->PostFlag, 1);

    SolveBlock* sb = GetSolveBlock();
    MGBlock& f = sb->Levels[sb->NumLevels - 1];
    ASSERT_EQ(f.nex, 16);
    ASSERT_EQ(f.ney, 8);
    ASSERT_EQ(f.nez, 8);
    ASSERT_EQ(sb->NumMaterials, 3);
    const int cells = f.nex * f.ney * f.nez;
    std::set<int> regions;
    int grainCells = 0;
    for (int c = 0; c < cells; ++c) {
        grainCells += f.EModulInt[c];
        regions.insert(f.ColorIndex[c]);
        EXPECT_EQ(f.EModul[c], f.EModulInt[c] ? 200000.0 : 100000.0);
    }
    EXPECT_GT(grainCells, 0);
    EXPECT_EQ(f.ColorIndex[0], 0) << "the matrix is the largest region";
    EXPECT_GE(regions.size(), 2u) << "the grains are regions of their own";

    std::string solved;
    rc = -1;
    solved = CaptureStdout([&] {
        std::istringstream script(
            "load Face 1 Ux 0\nload Face 3 Uy 0\nload Face 5 Uz 0\nload Face 2 Ux 0.32\nloads ok\n"
            "Solve.SolverMethod = 0\nSolve.RelEuclidTol = 1e-11\nGraphic.Frames = 1\nsolve\n");
        rc = RunBatchScript(script, "solid.kes");
    });
    ASSERT_EQ(rc, 0) << solved;
    Eigen::VectorXd direct;
    ASSERT_TRUE(assembled3d::DirectSolve(f, sb->Materials, &direct));
    const Eigen::VectorXd u = assembled3d::Stack(f.Ux, f.Uy, f.Uz, f.NumNodes);
    EXPECT_LT((u - direct).norm(), 1e-8 * direct.norm());
    GetUiHooks() = UiHooks{};
    ReleaseSolveBlock(sb);
    PutGetModelDim(0, 2);
}
