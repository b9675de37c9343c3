// The solid view drawn into a real GL window under Xvfb, its pixels read back from the
// back buffer right after the frame: the outer values of a box in their palette
// colours from above, below and the front, a hidden material opening a cavity onto the
// faces inside, a one-layer model; the outer layers visited once each; and the
// runner's data image and screenshot of a solved solid model. Corner fields of the
// window tests are filled by hand; PostFlag stays 0 so they are drawn as they are.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "app/batch_script.h"
#include "core/solve_block.h"
#include "core/ui_hooks.h"
#include "glview/draw_structure.h"
#include "glview/overlay.h"
#include "glview/scene.h"
#include "graphics/bmp.h"
#include "graphics/graphic_block.h"
#include "graphics/view_math.h"
#include "meso/materials.h"
#include "ui/section_window.h"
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
    // Corner c of every element (i, j, k) gets v(i, j, k, c); the corners in the view's
    // order: 0 (0,0,0) 1 (1,0,0) 2 (1,1,0) 3 (0,1,0), then 4..7 the same at z + 1.
    void FillCorners(const std::function<double(int, int, int, int)>& v) {
        double* c[8] = {lv->PostValue0, lv->PostValue1, lv->PostValue2, lv->PostValue3,
                        lv->PostValue4, lv->PostValue5, lv->PostValue6, lv->PostValue7};
        for (int k = 0; k < lv->nez; ++k)
            for (int j = 0; j < lv->ney; ++j)
                for (int i = 0; i < lv->nex; ++i)
                    for (int q = 0; q < 8; ++q) c[q][Element(i, j, k)] = v(i, j, k, q);
    }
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

// Offsets of the eight corners of a brick, in the view's corner order.
constexpr int kCorner[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};

// The section a reference picture is drawn with: axis 0 (none), 1 x, 2 y, 3 z, and the
// position of the cut in element lengths (unit cubes).
struct Cut {
    int axis;
    double at;
};

// The solid view drawn the slow, obvious way: all six faces of every kept, shown brick
// under the depth test, each face as two triangles from its first corner in the corner
// colours times the shade of its orientation (faces normal to z 1, to x 0.8, to y
// 0.64; a face on the cut of a section 1), then the view's own colour scale and status
// line. Kept are the layers that start below the cut (at least the first one).
void ReferenceSolid(const SolidModel& m, Cut cut, int w, int h) {
    MySetViewport(w, h);
    MyGlContext();
    GraphicBlock* g = GetGraphicBlock();
    const MGBlock& lv = *m.lv;
    const int n[3] = {lv.nex, lv.ney, lv.nez};
    int last[3] = {n[0] - 1, n[1] - 1, n[2] - 1};
    if (cut.axis > 0) {
        int starts = 0;
        while (starts < n[cut.axis - 1] && starts < cut.at) ++starts;
        last[cut.axis - 1] = std::max(starts, 1) - 1;
    }
    const double L[3] = {n[0] * lv.la, n[1] * lv.lb, n[2] * lv.lc};
    LoadSolidViewTransform(*g, FitSolidViewBox(*g, L[0], L[1], L[2]), L[0] + L[1] + L[2], L[0], L[1], L[2]);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_LIGHTING);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    const double* c[8] = {lv.PostValue0, lv.PostValue1, lv.PostValue2, lv.PostValue3,
                          lv.PostValue4, lv.PostValue5, lv.PostValue6, lv.PostValue7};
    double lo = c[0][0], hi = c[0][0];
    for (int e = 0; e < n[0] * n[1] * n[2]; ++e)
        for (const double* corner : c) lo = std::min(lo, corner[e]), hi = std::max(hi, corner[e]);
    const ColorPalette& pal = g->Palettes[g->ActPalette];
    // Faces: the normal axis, which end (0 low, 1 high), and the corners in order.
    struct Face {
        int axis, end;
        int corners[4];
    };
    const Face faces[6] = {{2, 0, {0, 1, 2, 3}}, {2, 1, {4, 5, 6, 7}}, {1, 1, {2, 6, 7, 3}},
                           {0, 1, {1, 5, 6, 2}}, {0, 0, {0, 4, 7, 3}}, {1, 0, {0, 1, 5, 4}}};
    const double axisShade[3] = {0.8, 0.64, 1.0};
    for (int k = 0; k <= last[2]; ++k)
        for (int j = 0; j <= last[1]; ++j)
            for (int i = 0; i <= last[0]; ++i) {
                const int e = m.Element(i, j, k);
                if (m.sb->Materials[lv.EModulInt[e]].Visible == 0) continue;
                const int at[3] = {i, j, k};
                for (const Face& f : faces) {
                    const bool onCut = cut.axis == f.axis + 1 && f.end == 1 && at[f.axis] == last[f.axis] &&
                                       last[f.axis] < n[f.axis] - 1;
                    const double shade = onCut ? 1.0 : axisShade[f.axis];
                    glBegin(GL_TRIANGLES);
                    for (int t : {0, 1, 2, 0, 2, 3}) {
                        const int q = f.corners[t];
                        const int p = PaletteIndex(pal.NumColors, lo, hi, c[q][e]);
                        glColor3f(static_cast<float>(shade) * pal.Red[p], static_cast<float>(shade) * pal.Green[p],
                                  static_cast<float>(shade) * pal.Blue[p]);
                        glVertex3d((i + kCorner[q][0]) * lv.la, (j + kCorner[q][1]) * lv.lb, (k + kCorner[q][2]) * lv.lc);
                    }
                    glEnd();
                }
            }
    DrawScale();
    DrawStatusLine(w, h);
}

// Pixels of two frames that differ by more than 2 in a channel.
int DifferingPixels(const ProbeView& v, const std::vector<unsigned char>& other) {
    int count = 0;
    for (int y = 0; y < v.h(); ++y)
        for (int x = 0; x < v.w(); ++x) {
            const size_t p = (static_cast<size_t>(y) * v.w() + x) * 3;
            const Rgb o{other[p], other[p + 1], other[p + 2]};
            count += !Near(v.At(x, y), o);
        }
    return count;
}

// The view against the reference picture on a 6 x 4 x 5 block of smooth corner values
// with a hidden material (a cavity open to the +x, +z and -y faces and one inside), from
// views that show the x end faces, with and without sections. Leaving out a face that
// shows (a neighbour test turned round) changes a tenth of the picture; the edges of
// the faces may differ by a pixel.
TEST_F(View3dTest, SolidViewMatchesAllSixFacesOfEveryBrickUnderTheDepthTest) {
    SolidModel m(6, 4, 5);
    m.FillCorners([](int i, int j, int k, int q) {
        const double x = i + kCorner[q][0], y = j + kCorner[q][1], z = k + kCorner[q][2];
        return std::sin(0.9 * x) + std::cos(0.7 * y) + 0.3 * z + 0.2 * ((i + j + k) % 2);
    });
    GraphicBlock* g = GetGraphicBlock();
    struct Case {
        const char* name;
        float rx, rz;
        bool cavity;
        Cut cut;
    };
    const Case cases[] = {
        {"README view (+x, -y, +z)", -60, -30, false, {0, 0}},
        {"iso view (-x, -y, -z)", 114, -122, false, {0, 0}},
        {"README view with cavities", -60, -30, true, {0, 0}},
        {"x section at 2.5 with cavities", -60, -30, true, {1, 2.5}},
        {"y section at 2 seen from +y", -60, -150, true, {2, 2.0}},
        {"z section at 3.2 from below and the -x side", 120, 60, false, {3, 3.2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int k = 0; k < 5; ++k)
            for (int j = 0; j < 4; ++j)
                for (int i = 0; i < 6; ++i) {
                    const bool hole = (i >= 4 && j == 0 && k >= 2) || (i == 2 && j == 2 && k == 2);
                    m.lv->EModulInt[m.Element(i, j, k)] = c.cavity && hole ? 1 : 0;
                }
        m.sb->Materials[1].Visible = c.cavity ? 0 : 1;
        g->RotateAngleX = c.rx;
        g->RotateAngleZ = c.rz;
        g->Section = c.cut.axis;
        g->SectionAt = c.cut.at;
        Frame();
        const std::vector<unsigned char> fast = view->pixels;
        int coloured = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) coloured += !Near(view->At(x, y), kWhite);
        EXPECT_GT(coloured, kW * kH / 5);  // the block fills a good part of the view
        view->paint = [&](int w, int h) { ReferenceSolid(m, c.cut, w, h); };
        Frame();
        view->paint = nullptr;
        EXPECT_LT(DifferingPixels(*view, fast), kW * kH / 1000);
    }
}

// At zoom 1 the whole block shows for any turn: no pixel of it on the view's border,
// centred on the view (the turn is about the block's centre) and filling it with a
// tenth to spare in the tighter direction. Block pixels are those that differ from the
// same view with every material hidden (only the colour scale and status line).
TEST_F(View3dTest, ZoomOneShowsTheWholeBlockTurnedAboutItsCentre) {
    const int shapes[][3] = {{8, 8, 4}, {2, 2, 8}, {6, 2, 3}};
    const float turns[][2] = {{0, 0},    {-60, -30}, {114, -122}, {90, 0},   {45, 45},
                              {-30, 150}, {180, 33},  {-90, 90},   {33, -71}, {-150, 10}};
    GraphicBlock* g = GetGraphicBlock();
    for (const auto& s : shapes) {
        SolidModel m(s[0], s[1], s[2]);
        m.Fill([](int i, int j, int k) { return i + 2 * j + 3 * k; });
        for (const auto& t : turns) {
            SCOPED_TRACE(std::to_string(s[0]) + " x " + std::to_string(s[1]) + " x " + std::to_string(s[2]) +
                         ", RX " + std::to_string(t[0]) + " RZ " + std::to_string(t[1]));
            g->RotateAngleX = t[0];
            g->RotateAngleZ = t[1];
            m.sb->Materials[0].Visible = 0;
            Frame();
            const std::vector<unsigned char> empty = view->pixels;
            m.sb->Materials[0].Visible = 1;
            Frame();
            int x0 = kW, x1 = -1, y0 = kH, y1 = -1, border = 0;
            for (int y = 0; y < kH; ++y)
                for (int x = 0; x < kW; ++x) {
                    const size_t p = (static_cast<size_t>(y) * kW + x) * 3;
                    if (Near(view->At(x, y), Rgb{empty[p], empty[p + 1], empty[p + 2]})) continue;
                    x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
                    border += x == 0 || y == 0 || x == kW - 1 || y == kH - 1;
                }
            EXPECT_EQ(border, 0);
            EXPECT_NEAR(0.5 * (x0 + x1 + 1), 0.5 * kW, 2.0);
            EXPECT_NEAR(0.5 * (y0 + y1 + 1), 0.5 * kH, 2.0);
            const double fill = std::max((x1 - x0 + 1.0) / kW, (y1 - y0 + 1.0) / kH);
            EXPECT_NEAR(fill, 1 / 1.1, 0.02);
        }
    }
}

// The main window's Section window: choosing an axis cuts the block in the middle
// along it, the slider spans the block's length and moves the cut; "off" ends it.
TEST_F(View3dTest, SectionWindowSetsTheViewsSection) {
    SolidModel m(3, 2, 4);
    m.Fill([](int i, int, int) { return i; });
    MySectionWindowUI* w = SectionWindow();
    const GraphicBlock* g = GetGraphicBlock();
    CaptureStdout([&] {
        OpenSectionWin();
        EXPECT_FALSE(w->AtSlider->active());
        w->AxisChoice->value(kSectionZ);
        w->AxisChoice->do_callback();
    });
    EXPECT_EQ(g->Section, kSectionZ);
    EXPECT_EQ(g->SectionAt, 2.0);
    EXPECT_TRUE(w->AtSlider->active());
    EXPECT_EQ(w->AtSlider->maximum(), 4.0);
    EXPECT_EQ(w->AtSlider->value(), 2.0);
    CaptureStdout([&] {
        w->AtSlider->value(0.75);
        w->AtSlider->do_callback();
    });
    EXPECT_EQ(g->SectionAt, 0.75);
    CaptureStdout([&] {
        w->AxisChoice->value(kSectionOff);
        w->AxisChoice->do_callback();
        w->Window->hide();
    });
    EXPECT_EQ(g->Section, kSectionOff);
    EXPECT_FALSE(w->AtSlider->active());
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

// The runner's data image of a section is the cut face: one pixel per brick of the
// last kept layer, in the colour of its material number ("Material Type", unsmoothed)
// on the scale of the whole block, read here from the element table itself. Cuts along
// each axis, inside a layer and on a layer boundary (which ends the layer below); and
// the one-line refusals of a section the block does not have.
TEST(RunnerOnSolid, SectionDataImageIsTheCutFace) {
    ScopedWorkDir dir("kestravo_section");
    BatchSetup();
    auto run = [](const std::string& script, std::string* out) {
        int rc = -1;
        *out = CaptureStdout([&] {
            std::istringstream in(script);
            rc = RunBatchScript(in, "section.kes");
        });
        return rc;
    };
    std::string out;
    ASSERT_EQ(run("Geom.Dim = 3\nGeom.Length = 16\nGeom.Height = 12\nGeom.Depth = 8\nMesh.MinDof = 6000\nmesh\n"
                  "Meso.MinSize = 2\nMeso.MaxSize = 4\nMeso.VolFraction = 0.3\nMeso.Placement = dense\n"
                  "Meso.Seed = 7\nMeso.ITZThickness = 1\ngenerate\n"
                  "view Material Type\nGraphic.PostSmoothFlag = 0\n",
                  &out),
              0)
        << out;
    const SolveBlock* sb = GetSolveBlock();
    const MGBlock& f = sb->Levels[sb->NumLevels - 1];
    const int n[3] = {f.nex, f.ney, f.nez};
    const double l[3] = {f.la, f.lb, f.lc};
    ASSERT_GE(std::min({n[0], n[1], n[2]}), 4);
    int lo = f.EModulInt[0], hi = lo;
    for (long e = 0; e < static_cast<long>(n[0]) * n[1] * n[2]; ++e)
        lo = std::min(lo, f.EModulInt[e]), hi = std::max(hi, f.EModulInt[e]);
    ASSERT_GT(hi, lo);
    const ColorPalette& pal = GetGraphicBlock()->Palettes[0];

    struct Case {
        const char* axis;
        int a;      // 0 x, 1 y, 2 z
        double at;  // in element lengths
        int layer;  // the last kept one
    };
    const Case cases[] = {{"x", 0, 0.5 * n[0] + 0.4, n[0] / 2}, {"y", 1, 2.0, 1}, {"z", 2, 0.5 * n[2] - 0.7, n[2] / 2 - 1}};
    int image = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("section ") + c.axis + " at " + std::to_string(c.at));
        char script[160];
        std::snprintf(script, sizeof script, "Graphic.Section = %s\nGraphic.SectionAt = %.17g\ndata image\n", c.axis,
                      c.at * l[c.a]);
        ASSERT_EQ(run(script, &out), 0) << out;
        char name[32];
        std::snprintf(name, sizeof name, "image%05d.bmp", image++);
        const FileBytes img = ReadFile(name);
        // The cut face's plane: x cut (y, z), y cut (x, z), z cut (x, y).
        const int w = c.a == 0 ? n[1] : n[0], h = c.a == 2 ? n[1] : n[2];
        ASSERT_EQ(img.size(), 54u + static_cast<size_t>(3 * w + BmpRowPadding(w)) * h);
        ASSERT_EQ(U32(img, 18), static_cast<std::uint32_t>(w));
        ASSERT_EQ(U32(img, 22), static_cast<std::uint32_t>(h));
        int wrong = 0;
        std::set<int> seen;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                int ijk[3];
                ijk[c.a] = c.layer;
                ijk[c.a == 0 ? 1 : 0] = x;
                ijk[c.a == 2 ? 1 : 2] = y;
                const int m = f.EModulInt[ijk[0] + ijk[1] * n[0] + ijk[2] * n[0] * n[1]];
                seen.insert(m);
                const int k = static_cast<int>(static_cast<double>(m - lo) / (hi - lo) * 31 + 0.499);
                const Rgb want{static_cast<int>(pal.Red[k] * 255), static_cast<int>(pal.Green[k] * 255),
                               static_cast<int>(pal.Blue[k] * 255)};
                wrong += !Near(PixelOf(img, w, x, y), want, 0);
            }
        EXPECT_EQ(wrong, 0);
        EXPECT_GE(seen.size(), 2u);  // the face cuts through grains and matrix
    }

    // Refused with one line, the section unchanged (the last case switches it off first).
    GraphicBlock* g = GetGraphicBlock();
    const struct {
        const char* script;
        const char* line;
    } refusals[] = {
        {"Graphic.SectionAt = 17\n", "Section position 17 is outside the block along z (0 to 8): the section is unchanged"},
        {"Graphic.SectionAt = -0.5\n", "Section position -0.5 is outside the block along z (0 to 8): the section is unchanged"},
        {"Graphic.Section = w\n", nullptr},  // a bad word: refused by the script reader
        {"Graphic.Section = off\nGraphic.SectionAt = 1\n",
         "No section axis: set the section to x, y or z first; the section is unchanged"},
    };
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.script);
        const int axis = g->Section;
        const double at = g->SectionAt;
        EXPECT_NE(run(r.script, &out), 0);
        if (r.line) {
            EXPECT_EQ(out.substr(out.find_last_of('\n', out.size() - 2) + 1), std::string(r.line) + "\n");
        }
        if (std::strstr(r.script, "off")) continue;
        EXPECT_EQ(g->Section, axis);
        EXPECT_EQ(g->SectionAt, at);
    }
}

#ifdef KESTRAVO_OFFSCREEN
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
