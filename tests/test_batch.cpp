// The batch runner in-process: a script meshes the default specimen, generates a
// structure, loads it, solves with Gauss-Seidel to 1e-8 and saves the results; the
// displacements must match a direct solve of the assembled system, and the saved
// results must read back unchanged.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "core/solve_block.h"
#include "core/ui_hooks.h"
#include "graphics/graphic_block.h"
#include "core/win_records.h"
#include "app/batch_script.h"
#include "support/assembled.h"
#include "support/capture.h"
#include "support/temp_dir.h"
#ifdef KESTRAVO_OFFSCREEN
#include "graphics/gl/offscreen.h"
#endif

namespace {
class Batch : public ::testing::Test {
protected:
    void SetUp() override {
        BatchSetup();
    }
    int Run(const std::string& script, std::string* out = nullptr) {
        int rc = -1;
        std::string printed = CaptureStdout([&] {
            std::istringstream in(script);
            rc = RunBatchScript(in, "model.kes");
        });
        if (out) *out = printed;
        return rc;
    }
    ScopedWorkDir workDir{"kestravo_batch"};
};
}  // namespace

TEST_F(Batch, GaussSeidelRunMatchesTheDirectSolveAndItsSavedResultsReadBack) {
    std::string out;
    ASSERT_EQ(Run("Geom.Length = 100\n"
                  "Geom.Height = 100\n"
                  "Mesh.MinDof = 2000\n"
                  "mesh\n"
                  "Meso.VolFraction = 0.2\n"
                  "generate\n"
                  "load Edge 1 Uy 0\n"
                  "load Edge 3 Uy -1\n"
                  "load Corner 1 Ux 0\n"
                  "loads ok\n"
                  "Solve.SolverMethod = 1\n"
                  "Solve.RelEuclidTol = 1e-8\n"
                  "Graphic.Frames = 10\n"
                  "solve\n"
                  "save run results\n",
                  &out),
              0)
        << out;
    SolveBlock* sb = GetSolveBlock();
    ASSERT_GT(sb->NumMaterials, 2) << "the structure has grains";
    MGBlock& f = sb->Levels[sb->NumLevels - 1];
    ASSERT_EQ(f.nnx, 33);
    EXPECT_LT(sb->ErrorValue[1], 1e-8);

    Eigen::VectorXd direct;
    ASSERT_TRUE(assembled::DirectSolve(f, sb->Materials, &direct));
    const Eigen::VectorXd u = assembled::Stack(f.Ux, f.Uy, f.NumNodes);
    EXPECT_LT((u - direct).norm(), 1e-5 * direct.norm());

    const std::vector<double> saved(f.U, f.U + f.NumDof);
    for (int d = 0; d < f.NumDof; ++d) f.U[d] = 0.0;
    ASSERT_EQ(Run("open run results\n"), 0);
    for (int d = 0; d < f.NumDof; ++d) ASSERT_EQ(f.U[d], saved[d]) << d;
}

// A homogeneous block stretched by 1 % in x on rollers (x = 0, y = 0, z = 0 held in
// their normal direction): uniaxial stress, so u = (e x, -nu e y, -nu e z) with e =
// 0.01, a linear field the bricks reproduce exactly. The box is 4 x 2 x 3 so that a
// mix-up of the axes or of the element edges shows.
TEST_F(Batch, SolidBlockUnderUniaxialStretchGivesTheLinearField) {
    const double nu = 0.25, e = 0.01;
    std::string out;
    ASSERT_EQ(Run("Geom.Dim = 3\n"
                  "Geom.Length = 4\n"
                  "Geom.Height = 2\n"
                  "Geom.Depth = 3\n"
                  "Mesh.MinDof = 300\n"
                  "Meso.E_Matrix = 1000\n"
                  "Meso.Mu_Matrix = 0.25\n"
                  "mesh\n"
                  "load Face 1 Ux 0\n"
                  "load Face 3 Uy 0\n"
                  "load Face 5 Uz 0\n"
                  "load Face 2 Ux 0.04\n"
                  "loads ok\n"
                  "Solve.SolverMethod = 0\n"
                  "Solve.RelEuclidTol = 1e-12\n"
                  "Graphic.Frames = 1\n"
                  "solve\n"
                  "save block loads results\n",
                  &out),
              0)
        << out;
    EXPECT_NE(out.find("x: 8 y: 4 z: 6\n"), std::string::npos) << out;
    SolveBlock* sb = GetSolveBlock();
    MGBlock& f = sb->Levels[sb->NumLevels - 1];
    ASSERT_EQ(f.nez, 6);
    ASSERT_EQ(sb->NumMaterials, 1);
    EXPECT_EQ(sb->Materials[0].EModulMat, 1000);
    EXPECT_EQ(sb->Materials[0].Nu, nu);
    double worst = 0.0;
    for (int k = 0; k < f.nnz; ++k)
        for (int j = 0; j < f.nny; ++j)
            for (int i = 0; i < f.nnx; ++i) {
                const int n = i + j * f.nnx + k * f.nnx * f.nny;
                const double x = i * f.la, y = j * f.lb, z = k * f.lc;
                worst = std::max({worst, std::abs(f.Ux[n] - e * x), std::abs(f.Uy[n] + nu * e * y),
                                  std::abs(f.Uz[n] + nu * e * z)});
            }
    EXPECT_LT(worst, 1e-10 * 0.04);

    // The saved results and the solid load list read back equal.
    const std::vector<double> saved(f.U, f.U + f.NumDof);
    const LoadWinStruct& l = *GetAllWinStruct()->Load;
    const std::vector<OneLoad> loads(l.Loads3d, l.Loads3d + l.num_loads3d);
    ASSERT_EQ(loads.size(), 4u);
    for (int d = 0; d < f.NumDof; ++d) f.U[d] = 0.0;
    ASSERT_EQ(Run("loads clear\nopen block loads results\n"), 0);
    for (int d = 0; d < f.NumDof; ++d) ASSERT_EQ(f.U[d], saved[d]) << d;
    ASSERT_EQ(l.num_loads3d, 4);
    EXPECT_EQ(l.num_loads, 0);
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(l.Loads3d[k].PrimFlag, loads[k].PrimFlag);
        EXPECT_EQ(l.Loads3d[k].NumFlag, loads[k].NumFlag);
        EXPECT_EQ(l.Loads3d[k].PhyFlag, loads[k].PhyFlag);
        EXPECT_EQ(l.Loads3d[k].BCVal, loads[k].BCVal);
    }
    EXPECT_EQ(l.Loads3d[3].NumFlag, 1);
    EXPECT_EQ(l.Loads3d[3].BCVal, 0.04);
}

TEST_F(Batch, BadLinesStopTheRunAndTheLinesBeforeThemStay) {
    struct Case { std::string script; std::string message; };
    const Case cases[] = {
        {"Mesh.MinDof = 500\nmesh\nMesh.MinDof = lots\nmesh\n", "model.kes:3: not a number"},
        {"Geom.Width = 3\n", "model.kes:1: unknown field 'Geom.Width'"},
        {"load Edge 5 Ux 0\n", "model.kes:1: edge or corner number is 1 to 4"},
        {"load Side 1 Ux 0\n", "model.kes:1: unknown boundary part 'Side'"},
        {"Cycle = X\n", "model.kes:1: unknown cycle type 'X'"},
        {"Solve.SolverMethod = 2\n", "model.kes:1: SolverMethod is 0"},
        {"Solve.RelEuclidFlag = 0\nsolve\n", "model.kes:2: this solve would never end"},
        {"material 0 1 G=5\n", "model.kes:1: unknown material edit"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        BatchSetup();
        testing::internal::CaptureStderr();
        EXPECT_EQ(Run(c.script), 1);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err.rfind(c.message, 0), 0u) << err;
    }
    // The first case meshed before its bad line, and only once.
    BatchSetup();
    std::string out;
    testing::internal::CaptureStderr();
    Run("Mesh.MinDof = 500\nmesh\nMesh.MinDof = lots\nmesh\n", &out);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(GetAllWinStruct()->Mesh->MinDof, 500);
    EXPECT_EQ(GetSolveBlock()->MeshFlag, 1);
}

// A value outside a field's meaning is a bad line, and so is every action that is
// refused or fails: the run stops with the reason (naming the file for a file) and a
// non-zero exit, instead of going on as if the action had been done.
TEST_F(Batch, OutOfMeaningValuesAndRefusedActionsStopTheRun) {
    struct Case { std::string script; std::string message; };
    const Case cases[] = {
        {"Mesh.MinDof = 7.5\n", "model.kes:1: Mesh.MinDof must be a whole number: '7.5'"},
        {"Mesh.MinDof = 0\n", "model.kes:1: Mesh.MinDof must be at least 1"},
        {"Solve.RelEuclidTol = -1e-6\n", "model.kes:1: Solve.RelEuclidTol must be positive"},
        {"Geom.Length = 0\n", "model.kes:1: Geom.Length must be positive"},
        {"Solve.Omega = 2\n", "model.kes:1: Solve.Omega must be above 0 and below 2"},
        {"Meso.Mu_Matrix = 0.5\n", "model.kes:1: Meso.Mu_Matrix must be above -1 and below 0.5"},
        {"Meso.VolFraction = 1.2\n", "model.kes:1: Meso.VolFraction must be from 0 to 1"},
        {"Graphic.Frames = -3\n", "model.kes:1: Graphic.Frames must be at least 0"},
        {"Solve.PreCondType = 1.5\n", "model.kes:1: Solve.PreCondType must be a whole number"},
        {"smooth -1\n", "model.kes:1: the number of passes must be at least 0"},
        {"smooth 2000000000\n", "model.kes:1: the number of passes must be at most 100000"},
        {"Smooth = 100001\n", "model.kes:1: Smooth must be from 1 to 100000"},
        {"Meso.E_Matrix = 1e308\n", "model.kes:1: Meso.E_Matrix must be a positive modulus of at most 1e+30"},
        {"\v\n\f\nload Edge 1 Uy 1 -2\n", "model.kes:3: the exponent must be a number from 0 to 1e+30"},
        {"material 2 1 visible\n", "model.kes:1: the first material number is above the last"},
        // Values that are numbers but out of reach are refused as such, not as non-numbers
        // or with the wrong end of their range.
        {"Geom.Dim = 3\nload Face 6 Uz 5e-324\n", "model.kes:2: too close to 0 to compute with"},
        {"Meso.E_Matrix = 1e999\n", "model.kes:1: too large to compute with: '1e999'"},
        {"material 0 2147483647 visible\n", "model.kes:1: the last material number must be at most 2000000000"},
        {"solve\n", "model.kes:1: Solve refused: there is no mesh yet"},
        {"generate\n", "model.kes:1: Generate refused: no grid exists yet"},
        {"smooth 2\n", "model.kes:1: Smooth refused: no grid exists yet"},
        {"create cycle\n", "model.kes:1: Create refused: there is no mesh yet"},
        {"material 0 1 visible\n", "model.kes:1: Visibility edit refused: no material table"},
        {"open nothere geometry\n", "model.kes:1: nothere.mg2: cannot open the file"},
        {"Mesh.MinDof = 500\nmesh\nopen nothere results\n", "model.kes:3: nothere.mg4: cannot open the file"},
        {"save nodir/run geometry\n", "model.kes:1: nodir/run.mg1: no grid exists"},
        {"Mesh.MinDof = 500\nmesh\nsave nodir/run geometry\n", "model.kes:3: nodir/run.mg1: cannot open"},
        {"read image\n", "model.kes:1: bmpname.bmp: cannot open the file"},
        {"Geom.Length = 1e300\nGeom.Height = 1e-300\nmesh\n", "model.kes:3: Mesh refused"},
        // Loads of the other model, and a solid solve the driver refuses.
        {"Geom.Dim = 4\n", "model.kes:1: Geom.Dim must be from 2 to 3"},
        {"Geom.Depth = -1\n", "model.kes:1: Geom.Depth must be positive"},
        {"load Face 1 Ux 0\n", "model.kes:1: faces are loaded in a solid model only"},
        {"Geom.Dim = 3\nload Edge 1 Ux 0\n", "model.kes:2: a solid model takes loads on its faces only"},
        {"Geom.Dim = 3\nload Corner 2 Uz 0\n", "model.kes:2: a solid model takes loads on its faces only"},
        {"Geom.Dim = 3\nload Face 7 Ux 0\n", "model.kes:2: the face number must be from 1 to 6"},
        {"Geom.Dim = 3\nload Face 1 Ux 0 2\n", "model.kes:2: load Face N Ux|Uy|Uz|Fx|Fy|Fz VALUE"},
        {"Geom.Dim = 3\nMesh.MinDof = 100\nmesh\nload Face 6 Fz -1\nsolve\n",
         "model.kes:5: Solve refused: the supports leave a rigid motion free"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        BatchSetup();
        testing::internal::CaptureStderr();
        EXPECT_EQ(Run(c.script), 1);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err.rfind(c.message, 0), 0u) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    }
}

TEST_F(Batch, ViewCommandsAndSettingsAreCheckedLikeTheOtherLines) {
    struct Case { std::string script; std::string message; };
    const Case cases[] = {
        {"view Stress Szz\n", "model.kes:1: No view 'Stress Szz' for the 2D model (Nothing, Material Type,"},
        {"view\n", "model.kes:1: 'view' takes the name of a View menu entry"},
        {"data image\n", "model.kes:1: No grid yet: no data image written"},
        {"Mesh.MinDof = 500\nmesh\ndata image\n", "model.kes:3: No field chosen to view: no data image written"},
        {"screenshot 400\n", "model.kes:1: 'screenshot' takes no size or a width and a height"},
        {"screenshot 0 300\n", "model.kes:1: the screenshot width must be from 1 to 8192: '0'"},
        {"screenshot 400 1e6\n", "model.kes:1: the screenshot height must be from 1 to 8192"},
        {"screenshot\n", "model.kes:1: This program has no offscreen renderer: no screenshot written"},
        {"Graphic.Zoomfactor = 0\n", "model.kes:1: Zoomfactor takes a number greater than 0: '0'"},
        {"Graphic.ActPalette = 12\n", "model.kes:1: ActPalette takes a whole number from 0 to 9: '12'"},
        {"Graphic.Deflect = much\n", "model.kes:1: not a number: 'much'"},
        {"Graphic.RunFlag = 3\n", "model.kes:1: unknown field 'Graphic.RunFlag'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        BatchSetup();
        GetUiHooks().screenshot = nullptr;
        testing::internal::CaptureStderr();
        EXPECT_EQ(Run(c.script), 1);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err.rfind(c.message, 0), 0u) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    }
    // Accepted settings land in the view record; a name with inner spaces is one name.
    BatchSetup();
    ASSERT_EQ(Run("Graphic.Zoomfactor = 2.5\nGraphic.ActPalette = 9\nGraphic.IsoLines = 4\nview Stress Sxy\n"), 0);
    const GraphicBlock* g = GetGraphicBlock();
    EXPECT_EQ(g->Zoomfactor, 2.5f);
    EXPECT_EQ(g->ActPalette, 9);
    EXPECT_EQ(g->IsoLines, 4);
    EXPECT_STREQ(g->SelectObject, "Stress Sxy");
}

#ifdef KESTRAVO_OFFSCREEN
namespace {
using Bytes = std::vector<unsigned char>;
Bytes ReadFile(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}
std::uint32_t U32(const Bytes& b, size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}
// Blue, green, red bytes of pixel (x, y), y = 0 at the bottom, of a w pixels wide file.
const unsigned char* Pixel(const Bytes& f, int w, int x, int y) {
    const size_t row = (3u * w + 3) / 4 * 4;
    return &f[54 + row * y + 3u * x];
}
}  // namespace

// A whole run ending in the view: the data image shows the palette colour of every
// element's mean Syy, computed here straight from the displacements (plane stress,
// corner strains from the element edges through the corner), on the scale of all
// corner values; the screenshot has the size asked for and shows the colour bar.
TEST_F(Batch, SolvedModelInTheDataImageAndTheScreenshot) {
    GetUiHooks().screenshot = OffscreenScreenshot;
    std::string out;
    ASSERT_EQ(Run("Geom.Length = 100\n"
                  "Geom.Height = 100\n"
                  "Mesh.MinDof = 2000\n"
                  "mesh\n"
                  "Meso.VolFraction = 0.3\n"
                  "generate\n"
                  "load Edge 1 Uy 0\n"
                  "load Edge 3 Uy -1\n"
                  "load Corner 1 Ux 0\n"
                  "loads ok\n"
                  "Solve.SolverMethod = 0\n"
                  "Solve.RelEuclidTol = 1e-10\n"
                  "solve\n"
                  "Graphic.PostSmoothFlag = 0\n"
                  "view Stress Syy\n"
                  "data image\n"
                  "screenshot 400 300\n",
                  &out),
              0)
        << out;
    GetUiHooks().screenshot = nullptr;
    const SolveBlock* sb = GetSolveBlock();
    const MGBlock& f = sb->Levels[sb->NumLevels - 1];
    const int nex = f.nnx - 1, ney = f.nny - 1;
    ASSERT_EQ(nex, 32);

    // Corner k of element (i, j): strains from the edges that meet there.
    std::vector<double> corner[4];
    double lo = HUGE_VAL, hi = -HUGE_VAL;
    for (auto& c : corner) c.resize(nex * ney);
    for (int j = 0; j < ney; ++j)
        for (int i = 0; i < nex; ++i) {
            const int e = i + j * nex, n0 = i + j * f.nnx;
            const int node[4] = {n0, n0 + 1, n0 + 1 + f.nnx, n0 + f.nnx};
            const double exBottom = (f.Ux[node[1]] - f.Ux[node[0]]) / f.la;
            const double exTop = (f.Ux[node[2]] - f.Ux[node[3]]) / f.la;
            const double eyLeft = (f.Uy[node[3]] - f.Uy[node[0]]) / f.lb;
            const double eyRight = (f.Uy[node[2]] - f.Uy[node[1]]) / f.lb;
            const double ex[4] = {exBottom, exBottom, exTop, exTop}, ey[4] = {eyLeft, eyRight, eyRight, eyLeft};
            const double nu = sb->Materials[f.EModulInt[e]].Nu, E = f.EModul[e];
            for (int k = 0; k < 4; ++k) {
                const double s = E / (1 - nu * nu) * (ey[k] + nu * ex[k]);
                corner[k][e] = s;
                lo = std::min(lo, s);
                hi = std::max(hi, s);
            }
        }
    ASSERT_LT(lo, hi);

    const Bytes img = ReadFile("image00000.bmp");
    ASSERT_EQ(img.size(), 54u + 3u * nex * ney);
    const ColorPalette& pal = GetGraphicBlock()->Palettes[GetGraphicBlock()->ActPalette];
    auto byte = [](float c) { return static_cast<int>(c * 255.0f); };
    int grains = 0;
    for (int e = 0; e < nex * ney; ++e) {
        const double mean = 0.25 * (corner[0][e] + corner[1][e] + corner[2][e] + corner[3][e]);
        const double t = (mean - lo) / (hi - lo) * (pal.NumColors - 1) + 0.499;
        // Rounding of another route may put a value right on a colour boundary either side.
        const int k = static_cast<int>(t);
        const bool onBoundary = std::fabs(t - std::round(t)) < 1e-9;
        const unsigned char* px = Pixel(img, nex, e % nex, e / nex);
        bool match = false;
        for (int kk : {k, onBoundary ? static_cast<int>(std::round(t)) - 1 : k}) {
            const int c = std::clamp(kk, 0, pal.NumColors - 1);
            match |= px[2] == byte(pal.Red[c]) && px[1] == byte(pal.Green[c]) && px[0] == byte(pal.Blue[c]);
        }
        EXPECT_TRUE(match) << "element " << e << " index " << k;
        grains += f.EModulInt[e] != 0;
    }
    EXPECT_GT(grains, 0);

    const Bytes shot = ReadFile("shot00000.bmp");
    ASSERT_EQ(shot.size(), 54u + 300u * 1200u);
    EXPECT_EQ(U32(shot, 18), 400u);
    EXPECT_EQ(U32(shot, 22), 300u);
    // The bar's lowest and highest entries, in GL's rounding of the palette colours.
    auto near = [](const unsigned char* px, float r, float g, float b) {
        auto q = [](float c) { return static_cast<int>(std::lround(c * 255.0f)); };
        return std::abs(px[2] - q(r)) <= 2 && std::abs(px[1] - q(g)) <= 2 && std::abs(px[0] - q(b)) <= 2;
    };
    const int n = pal.NumColors;
    EXPECT_TRUE(near(Pixel(shot, 400, 390, 17), pal.Red[0], pal.Green[0], pal.Blue[0]));
    EXPECT_TRUE(near(Pixel(shot, 400, 390, 282), pal.Red[n - 1], pal.Green[n - 1], pal.Blue[n - 1]));
}
#endif

