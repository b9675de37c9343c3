// The solid view drawn into a real GL window under Xvfb, its pixels read back from the
// back buffer right after the frame: the outer values of a box in their palette
// colours from above, below and the front, a hidden material opening a cavity onto the
// faces inside, a one-layer model; the outer layers visited once each; and the
// runner's data image and screenshot of a solved solid model. Corner fields of the
// window tests are filled by hand; PostFlag stays 0 so they are drawn as they are.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "app/batch_script.h"
#include "core/solve_block.h"
#include "core/ui_hooks.h"
#include "graphics/bmp.h"
#include "graphics/graphic_block.h"
#include "graphics/view_math.h"
#include "meso/materials.h"
#include "support/capture.h"
#include "support/probe_view.h"
#include "support/temp_dir.h"
#include "support/view_fixture.h"
#ifdef KESTRAVO_OFFSCREEN
#include "glview/offscreen.h"
#endif

namespace {


// Palette 0 written out from its definition: lowest, middle (half the range), highest.
const Rgb kLow = Bytes(0.647, 0, 1), kMid = Bytes(0, 1, 0.549), kHigh = Bytes(1, 0, 0), kWhite{255, 255, 255};

constexpr int kW = 240, kH = 160;

// A solid level of nex x ney x nez unit cubes installed as the whole hierarchy, with
// a material table of two shown materials.
class SolidModel {
public:
    SolidModel(int nex, int ney, int nez) {
        InitSolveBlock();
        PutGetModelDim(0, 3);
        sb = GetSolveBlock();
        InitMGData(&sb->Levels, 1);
        InitMGBlock2and3d(nex, ney, nez, nex, ney, nez, 3, &sb->Levels[0]);
        sb->NumLevels = 1;
        sb->MeshFlag = 1;
        lv = &sb->Levels[0];
        MaterialBlock* m = nullptr;
        InitMaterialBlock(2, &m);
        InstallMaterialTable(m, 2);
        GraphicBlock* g = GetGraphicBlock();
        g->ShowLevel = g->DetailLevel = 0;
        g->PostFlag = 0;  // the hand fields are the display values
    }
    ~SolidModel() {
        ReleaseSolveBlock(sb);
        PutGetModelDim(0, 2);
    }
    SolidModel(const SolidModel&) = delete;
    SolidModel& operator=(const SolidModel&) = delete;

    int Element(int i, int j, int k) const { return i + j * lv->nex + k * lv->nex * lv->ney; }
    // All eight corners of element (i, j, k) get v(i, j, k).
    void Fill(const std::function<double(int, int, int)>& v) {
        double* c[8] = {lv->PostValue0, lv->PostValue1, lv->PostValue2, lv->PostValue3,
                        lv->PostValue4, lv->PostValue5, lv->PostValue6, lv->PostValue7};
        for (int k = 0; k < lv->nez; ++k)
            for (int j = 0; j < lv->ney; ++j)
                for (int i = 0; i < lv->nex; ++i)
                    for (double* corner : c) corner[Element(i, j, k)] = v(i, j, k);
    }

    SolveBlock* sb = nullptr;
    MGBlock* lv = nullptr;
};

class View3dTest : public ViewFixture {
protected:
    View3dTest() : ViewFixture("view3d", kW, kH) {}
    void SetUp() override {
        ViewFixture::SetUp();
        std::snprintf(GetGraphicBlock()->SelectObject, 36, "%s", "Stress Szz");
    }
    // Window pixel of the screen point (X, Y) in model units of the unrotated view box:
    // the x-y extent Lx x Ly fitted with a tenth to spare, centred.
    static Rgb At(const ProbeView& v, double Lx, double Ly, double X, double Y) {
        const double aspect = static_cast<double>(kH) / kW;
        double W, H;
        if (aspect <= (Ly + 1) / (Lx + 1)) {  // (nny lb) / (nnx la) for unit cubes
            H = 1.1 * Ly;
            W = H / aspect;
        } else {
            W = 1.1 * Lx;
            H = aspect * W;
        }
        const int px = static_cast<int>((X - (0.5 * Lx - W / 2)) / W * kW);
        const int py = static_cast<int>((Y - (0.5 * Ly - H / 2)) / H * kH);
        return v.At(px, py);
    }
};

// A 3 x 2 x 2 box: the top layer has the values 0, 0.5, 1 along x, the bottom layer
// 1, 0.5, 0. From above the top layer shows in the palette colours; turned over about
// x (RX 180) the bottom one at the same place (the turn is about the block's centre);
// turned by RX -90 the front face (y = 0), 3 x 2 like the top, fills the same view box
// with the bottom layer's values over its lower half, in the shade of a y face.
TEST_F(View3dTest, ShellShowsTheOuterValuesFromAboveBelowAndTheFront) {
    SolidModel m(3, 2, 2);
    m.Fill([](int i, int, int k) { return k == 1 ? 0.5 * i : 1.0 - 0.5 * i; });
    GraphicBlock* g = GetGraphicBlock();
    struct Case {
        float rx;
        double y;      // screen height probed, model units
        double shade;  // of the face seen: z faces 1, y faces 0.64
        Rgb want[3];
    };
    const Case cases[] = {
        {0.0f, 1.0, 1.0, {kLow, kMid, kHigh}},
        {180.0f, 1.0, 1.0, {kHigh, kMid, kLow}},
        {-90.0f, 0.5, 0.64, {kHigh, kMid, kLow}},
        {-90.0f, 1.5, 0.64, {kLow, kMid, kHigh}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("RotateAngleX " + std::to_string(c.rx) + " at height " + std::to_string(c.y));
        g->RotateAngleX = c.rx;
        EXPECT_EQ(Frame(), "");  // the solid view prints nothing
        EXPECT_EQ(g->ScaleMin, 0.0);
        EXPECT_EQ(g->ScaleMax, 1.0);
        for (int i = 0; i < 3; ++i) {
            const Rgb got = At(*view, 3, 2, i + 0.5, c.y);
            const Rgb& w = c.want[i];
            const Rgb want = Bytes(c.shade * w.r / 255.0, c.shade * w.g / 255.0, c.shade * w.b / 255.0);
            EXPECT_TRUE(Near(got, want)) << "column " << i << ": " << Show(got) << " want " << Show(want);
        }
    }
    // Above the front face, inside the view box: white.
    EXPECT_TRUE(Near(At(*view, 3, 2, 1.5, 2.05), kWhite)) << Show(At(*view, 3, 2, 1.5, 2.05));
}

// A 3 x 3 x 3 box whose middle column above the bottom layer, (1, 1, 1) and (1, 1, 2),
// is material 1 with value 0.5; element (1, 1, 0) has value 1, all others 0. Shown,
// the top centre is the mid colour; material 1 hidden, the view looks down the cavity
// onto the top face of (1, 1, 0), an interior face, in the highest colour.
TEST_F(View3dTest, HidingAMaterialOpensACavityOntoTheFacesInside) {
    SolidModel m(3, 3, 3);
    m.lv->EModulInt[m.Element(1, 1, 1)] = m.lv->EModulInt[m.Element(1, 1, 2)] = 1;
    m.Fill([](int i, int j, int k) {
        if (i == 1 && j == 1) return k == 0 ? 1.0 : 0.5;
        return 0.0;
    });
    Frame();
    EXPECT_TRUE(Near(At(*view, 3, 3, 1.5, 1.5), kMid)) << Show(At(*view, 3, 3, 1.5, 1.5));
    EXPECT_TRUE(Near(At(*view, 3, 3, 0.5, 0.5), kLow)) << Show(At(*view, 3, 3, 0.5, 0.5));

    m.sb->Materials[1].Visible = 0;
    Frame();
    EXPECT_TRUE(Near(At(*view, 3, 3, 1.5, 1.5), kHigh)) << Show(At(*view, 3, 3, 1.5, 1.5));
    EXPECT_TRUE(Near(At(*view, 3, 3, 0.5, 0.5), kLow)) << Show(At(*view, 3, 3, 0.5, 0.5));
    EXPECT_TRUE(Near(At(*view, 3, 3, 2.5, 1.5), kLow)) << Show(At(*view, 3, 3, 2.5, 1.5));
}

// One element layer in z: drawn once, its values from above and from below.
TEST_F(View3dTest, OneLayerModelShowsItsValues) {
    SolidModel m(3, 2, 1);
    m.Fill([](int i, int, int) { return 0.5 * i; });
    const Rgb want[3] = {kLow, kMid, kHigh};
    for (float rx : {0.0f, 180.0f}) {
        GetGraphicBlock()->RotateAngleX = rx;
        Frame();
        for (int i = 0; i < 3; ++i) {
            const Rgb got = At(*view, 3, 2, i + 0.5, 1.0);
            EXPECT_TRUE(Near(got, want[i])) << "RX " << rx << " column " << i << ": " << Show(got);
        }
    }
}

// The outer layers of boxes of every thinness: each element with an outer face once,
// no element inside.
TEST(ShellElements, EveryOuterElementOnce) {
    const int shapes[][3] = {{1, 1, 1}, {3, 2, 1}, {1, 4, 3}, {2, 1, 5}, {2, 2, 2}, {4, 3, 5}};
    for (const auto& s : shapes) {
        const int nex = s[0], ney = s[1], nez = s[2];
        SCOPED_TRACE(std::to_string(nex) + " x " + std::to_string(ney) + " x " + std::to_string(nez));
        std::map<std::tuple<int, int, int>, int> seen;
        ForEachShellElement(nex, ney, nez, [&](int i, int j, int k) { ++seen[{i, j, k}]; });
        int outer = 0;
        for (int k = 0; k < nez; ++k)
            for (int j = 0; j < ney; ++j)
                for (int i = 0; i < nex; ++i) {
                    const bool isOuter = i == 0 || j == 0 || k == 0 || i == nex - 1 || j == ney - 1 || k == nez - 1;
                    outer += isOuter;
                    auto it = seen.find({i, j, k});
                    EXPECT_EQ(it == seen.end() ? 0 : it->second, isOuter ? 1 : 0) << i << " " << j << " " << k;
                }
        EXPECT_EQ(static_cast<int>(seen.size()), outer);
    }
}

#ifdef KESTRAVO_OFFSCREEN
using FileBytes = std::vector<unsigned char>;

FileBytes ReadFile(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return FileBytes(std::istreambuf_iterator<char>(in), {});
}
std::uint32_t U32(const FileBytes& b, size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}
Rgb PixelOf(const FileBytes& f, int w, int x, int y) {
    const size_t at = 54 + (3u * w + BmpRowPadding(w)) * y + 3u * x;
    return {f[at + 2], f[at + 1], f[at]};
}

// The runner on a solid block 4 x 2 x 3 stretched by 1 % in x on rollers: ux = 0.01 x.
// "view Displacement Ux", "data image" and "screenshot" work: the data image has one
// pixel per element of the first layer coloured by the mean of its four lower corners
// on the range 0 .. 0.04; the screenshot shows the top face, its colours rising along x
// from the lowest entry, and the colour bar.
TEST(RunnerOnSolid, DataImageAndScreenshot) {
    ScopedWorkDir dir("kestravo_view3d");
    BatchSetup();
    GetUiHooks().screenshot = OffscreenScreenshot;
    std::string out;
    int rc = -1;
    out = CaptureStdout([&] {
        std::istringstream in(
            "Geom.Dim = 3\nGeom.Length = 4\nGeom.Height = 2\nGeom.Depth = 3\nMesh.MinDof = 300\n"
            "Meso.E_Matrix = 1000\nMeso.Mu_Matrix = 0.25\nmesh\n"
            "load Face 1 Ux 0\nload Face 3 Uy 0\nload Face 5 Uz 0\nload Face 2 Ux 0.04\nloads ok\n"
            "Solve.SolverMethod = 0\nSolve.RelEuclidTol = 1e-12\nGraphic.Frames = 100\nsolve\n"
            "view Displacement Ux\ndata image\nscreenshot 200 120\n");
        rc = RunBatchScript(in, "solid.kes");
    });
    GetUiHooks().screenshot = nullptr;
    ASSERT_EQ(rc, 0) << out;
    SolveBlock* sb = GetSolveBlock();
    const MGBlock& f = sb->Levels[sb->NumLevels - 1];
    ASSERT_EQ(f.nex, 8);
    ASSERT_EQ(f.ney, 4);

    const FileBytes img = ReadFile("image00000.bmp");
    ASSERT_EQ(img.size(), 54u + 4u * 24u);
    EXPECT_EQ(U32(img, 18), 8u);
    EXPECT_EQ(U32(img, 22), 4u);
    const ColorPalette& pal = GetGraphicBlock()->Palettes[0];
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) {
            const double v = 0.01 * (x + 0.5) * f.la;  // mean of the element's lower corners
            const int k = static_cast<int>(v / 0.04 * 31 + 0.499);
            const Rgb want{static_cast<int>(pal.Red[k] * 255), static_cast<int>(pal.Green[k] * 255),
                           static_cast<int>(pal.Blue[k] * 255)};
            EXPECT_TRUE(Near(PixelOf(img, 8, x, y), want, 0)) << x << " " << y << ": " << Show(PixelOf(img, 8, x, y));
        }

    const FileBytes shot = ReadFile("shot00000.bmp");
    ASSERT_EQ(shot.size(), 54u + 120u * 600u);
    // View box of 4 x 2 in 200 x 120: width 4.4 fills it, centred at x = 2, y = 1.
    const double W = 4.4, H = W * 120 / 200;
    auto px = [&](double X) { return static_cast<int>((X - (2 - W / 2)) / W * 200); };
    auto py = [&](double Y) { return static_cast<int>((Y - (1 - H / 2)) / H * 120); };
    // Within the end elements (0 .. 0.5 and 3.5 .. 4) the face blends the palette
    // entries of its corners, 0 and 4 at the left end, 27 and 31 at the right end.
    auto blend = [&](int k0, int k1, double t) {
        auto c = [&](const float* ch) { return static_cast<int>(std::lround(255 * (ch[k0] + t * (ch[k1] - ch[k0])))); };
        return Rgb{c(pal.Red), c(pal.Green), c(pal.Blue)};
    };
    auto centre = [&](int p) { return (p + 0.5) / 200 * W + (2 - W / 2); };
    for (double X : {0.05, 0.25, 0.45}) {
        const Rgb got = PixelOf(shot, 200, px(X), py(1.0));
        EXPECT_TRUE(Near(got, blend(0, 4, centre(px(X)) / 0.5), 3)) << X << ": " << Show(got);
    }
    for (double X : {3.55, 3.75, 3.95}) {
        const Rgb got = PixelOf(shot, 200, px(X), py(1.0));
        EXPECT_TRUE(Near(got, blend(27, 31, (centre(px(X)) - 3.5) / 0.5), 3)) << X << ": " << Show(got);
    }
    EXPECT_TRUE(Near(PixelOf(shot, 200, px(2.0), py(2.3)), kWhite, 0));  // beyond the block
    EXPECT_TRUE(Near(PixelOf(shot, 200, static_cast<int>(0.975 * 200), static_cast<int>(0.95 * 120) - 2), kHigh));
}
#endif

}  // namespace
