// The plane view drawn into a real GL window under Xvfb, its pixels read back from the
// back buffer right after the frame: palette colours at known places for every
// palette the Palette control offers, the all-zero field, hidden material, values
// that are not finite, straight iso lines of a linear field, deformation and the
// status line. Corner fields are filled by hand; PostFlag stays 0 so they are drawn
// as they are.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "core/report.h"
#include "graphics/graphic_block.h"
#include "graphics/view_math.h"
#include "support/capture.h"
#include "support/probe_view.h"
#include "support/temp_dir.h"
#include "support/view_fixture.h"
#include "support/view_model.h"

namespace {

bool White(Rgb c) { return c.r == 255 && c.g == 255 && c.b == 255; }
bool Black(Rgb c) { return c.r < 60 && c.g < 60 && c.b < 60; }

constexpr int kW = 240, kH = 160;

class ViewTest : public ViewFixture {
protected:
    ViewTest() : ViewFixture("view", kW, kH) {}
    void SetUp() override {
        ClearSaid();
        ViewFixture::SetUp();
    }
    void Select(const char* name) {
        std::snprintf(GetGraphicBlock()->SelectObject, 36, "%s", name);
        GetGraphicBlock()->PostFlag = 0;
    }
    // Window pixel of model point (X, Y) for the unrotated, unpanned view box.
    static void ToPixel(const viewmodel::Model& m, double X, double Y, int* px, int* py) {
        const double Lx = m.lv->nex * m.lv->la, Ly = m.lv->ney * m.lv->lb;
        const double aspect = static_cast<double>(kH) / kW;
        double W, H;
        if (aspect <= (m.lv->nny * m.lv->lb) / (m.lv->nnx * m.lv->la)) {
            H = 1.1 * Ly;
            W = H / aspect;
        } else {
            W = 1.1 * Lx;
            H = aspect * W;
        }
        W /= GetGraphicBlock()->Zoomfactor;
        H /= GetGraphicBlock()->Zoomfactor;
        *px = static_cast<int>((X - (0.5 * Lx - W / 2)) / W * kW);
        *py = static_cast<int>((Y - (0.5 * Ly - H / 2)) / H * kH);
    }
    // Every element of column i gets the value v[i] at all four corners.
    static void ColumnValues(viewmodel::Model& m, const std::vector<double>& v) {
        double* c[4] = {m.lv->PostValue0, m.lv->PostValue1, m.lv->PostValue2, m.lv->PostValue3};
        for (int j = 0; j < m.lv->ney; ++j)
            for (int i = 0; i < m.lv->nex; ++i)
                for (int k = 0; k < 4; ++k) c[k][i + j * m.lv->nex] = v[i];
    }
};

// Expected entries written out from the palette definitions (not read from the
// palettes the program built): lowest, middle (value at half the range) and highest.
TEST_F(ViewTest, EveryPaletteShowsItsEntriesAtKnownPixels) {
    struct Case {
        int slot;
        Rgb low, mid, high;
    };
    const Case cases[] = {
        {0, Bytes(0.647, 0, 1), Bytes(0, 1, 0.549), Bytes(1, 0, 0)},
        {1, Bytes(1, 1, 1), Bytes(1 - 15.0 / 31, 1 - 15.0 / 31, 1 - 15.0 / 31), Bytes(0, 0, 0)},
        {2, Bytes(0, 0, 0), Bytes(127.0 / 255, 127.0 / 255, 127.0 / 255), Bytes(1, 1, 1)},
        {3, Bytes(0, 0, 1), Bytes(0, 1, 0), Bytes(1, 0, 0)},
        {4, Bytes(0.647, 0, 1), Bytes(0, 1, 0), Bytes(1, 0, 0)},
        {5, Bytes(0.647, 0, 1), Bytes(0, 1, 0), Bytes(1, 0, 0)},
        {6, Bytes(0, 0.271, 0.549), Bytes(0.259, 0.62, 0.161), Bytes(0.906, 0, 0.259)},
        {7, Bytes(0, 0.271, 0.549), Bytes(0.6295, 0.6925, 0.112), Bytes(0.906, 0, 0.259)},
        {8, Bytes(0, 0, 1), Bytes(1, 1, 1), Bytes(1, 0, 0)},
        {9, Bytes(0, 0, 1), Bytes(0, 1, 0), Bytes(1, 0, 0)},
    };
    viewmodel::Model m(3, 2, 3.0, 2.0);
    ColumnValues(m, {0.0, 0.5, 1.0});
    Select("Stress Syy");
    for (const Case& c : cases) {
        SCOPED_TRACE("palette " + std::to_string(c.slot));
        GetGraphicBlock()->ActPalette = c.slot;
        const std::string out = Frame();
        EXPECT_NE(out.find("\nMinimum: 0.000000000000e+00  Maximum: 1.000000000000e+00\n"), std::string::npos) << out;
        const Rgb want[3] = {c.low, c.mid, c.high};
        for (int i = 0; i < 3; ++i) {
            int px, py;
            ToPixel(m, i + 0.5, 1.0, &px, &py);
            EXPECT_TRUE(Near(view->At(px, py), want[i])) << "column " << i << ": " << Show(view->At(px, py));
        }
    }
}

TEST_F(ViewTest, ZeroFieldInTheMiddleColourWithUnitLabels) {
    viewmodel::Model m(4, 2, 4.0, 2.0);
    m.Fill([](double, double) { return 0.0; });
    Select("Strain Exx");
    const std::string out = Frame();
    EXPECT_NE(out.find("\nMinimum: 0.000000000000e+00  Maximum: 0.000000000000e+00\n"), std::string::npos);
    EXPECT_EQ(GetGraphicBlock()->ScaleMin, -1.0);
    EXPECT_EQ(GetGraphicBlock()->ScaleMax, 1.0);
    EXPECT_EQ(ScaleLabel(GetGraphicBlock()->ScaleMin), "-1.0000E+00");
    EXPECT_EQ(ScaleLabel(GetGraphicBlock()->ScaleMax), "+1.0000E+00");
    int px, py;
    ToPixel(m, 1.5, 1.0, &px, &py);
    EXPECT_TRUE(Near(view->At(px, py), Bytes(0, 1, 0.549))) << Show(view->At(px, py));  // entry 15 of 32

    // The labels are drawn in black left of the bar, and end before it.
    const int barLeft = static_cast<int>(0.96 * kW);
    const int labelLeft = static_cast<int>(0.96 * kW - kScaleLabelRoom);
    for (int y0 : {static_cast<int>(0.05 * kH + 2), static_cast<int>(0.95 * kH - 9)}) {
        int black = 0, rightmost = -1;
        for (int y = y0; y < y0 + kGlyphHeight - kGlyphDescent; ++y)
            for (int x = labelLeft - 4; x < barLeft; ++x)
                if (Black(view->At(x, y))) {
                    ++black;
                    rightmost = std::max(rightmost, x);
                }
        EXPECT_GT(black, 20) << y0;
        EXPECT_GE(rightmost, labelLeft + 10 * kGlyphWidth) << y0;  // eleven characters
        EXPECT_LT(rightmost, barLeft - 4) << y0;
    }
    // The bar shows the lowest colour at the bottom and the highest at the top.
    EXPECT_TRUE(Near(view->At(barLeft + 3, static_cast<int>(0.05 * kH) + 1), Bytes(0.647, 0, 1)));
    EXPECT_TRUE(Near(view->At(barLeft + 3, static_cast<int>(0.95 * kH) - 2), Bytes(1, 0, 0)));
}

TEST_F(ViewTest, HiddenMaterialLeavesAHoleAndNonFiniteIsGrey) {
    viewmodel::Model m(3, 2, 3.0, 2.0);
    ColumnValues(m, {0.0, 0.5, 1.0});
    m.lv->EModulInt[1] = 1;  // element (1, 0)
    m.sb->Materials[1].Visible = 0;
    const double nan = std::nan("");
    m.lv->PostValue0[2 + 3] = m.lv->PostValue1[2 + 3] = m.lv->PostValue2[2 + 3] = m.lv->PostValue3[2 + 3] = nan;
    Select("Stress Sxx");
    Frame();
    EXPECT_EQ(GetGraphicBlock()->ScaleMin, 0.0);
    EXPECT_EQ(GetGraphicBlock()->ScaleMax, 1.0);
    int px, py;
    ToPixel(m, 1.5, 0.5, &px, &py);
    EXPECT_TRUE(White(view->At(px, py))) << Show(view->At(px, py));
    ToPixel(m, 1.5, 1.5, &px, &py);  // same column, visible material
    EXPECT_TRUE(Near(view->At(px, py), Bytes(0, 1, 0.549))) << Show(view->At(px, py));
    ToPixel(m, 2.5, 1.5, &px, &py);  // element (2, 1): not finite
    EXPECT_TRUE(Near(view->At(px, py), Bytes(kNeutralGrey, kNeutralGrey, kNeutralGrey))) << Show(view->At(px, py));
    ToPixel(m, 2.5, 0.5, &px, &py);
    EXPECT_TRUE(Near(view->At(px, py), Bytes(1, 0, 0))) << Show(view->At(px, py));
}

TEST_F(ViewTest, IsoLinesOfALinearFieldAreStraight) {
    viewmodel::Model m(8, 4, 8.0, 4.0);
    m.Fill([](double x, double) { return x; });
    Select("Displacement Ux");
    // Levels k * 8 / 5 cross element interiors (a corner value on a level draws nothing).
    GetGraphicBlock()->IsoLines = 5;
    Frame();
    int x0, y0, x1, y1;
    ToPixel(m, 0.3, 0.0, &x0, &y0);
    ToPixel(m, 7.7, 4.0, &x1, &y1);
    std::vector<std::set<int>> rows;
    for (double f : {0.2, 0.5, 0.8}) {
        const int y = y0 + static_cast<int>(f * (y1 - y0));
        std::set<int> whites;
        for (int x = x0; x < x1; ++x)
            if (White(view->At(x, y))) whites.insert(x);
        rows.push_back(whites);
    }
    ASSERT_FALSE(rows[0].empty());
    EXPECT_EQ(rows[0], rows[1]);
    EXPECT_EQ(rows[0], rows[2]);
    // Four interior levels, each at its x.
    for (double X : {1.6, 3.2, 4.8, 6.4}) {
        int px, py;
        ToPixel(m, X, 2.0, &px, &py);
        EXPECT_TRUE(rows[1].count(px) || rows[1].count(px - 1) || rows[1].count(px + 1)) << X;
    }
    int runs = 0;
    for (int x : rows[1]) runs += rows[1].count(x - 1) ? 0 : 1;
    EXPECT_EQ(runs, 4);

    // IsoLines 1 draws none.
    GetGraphicBlock()->IsoLines = 1;
    Frame();
    int px, py;
    ToPixel(m, 3.2, 2.0, &px, &py);
    EXPECT_FALSE(White(view->At(px, py)) || White(view->At(px - 1, py)) || White(view->At(px + 1, py)));
}

TEST_F(ViewTest, DeflectionMovesTheNodes) {
    viewmodel::Model m(4, 2, 4.0, 2.0);
    m.Fill([](double, double) { return 1.0; });
    for (int n = 0; n < m.lv->NumNodes; ++n) m.lv->Ux[n] = -0.5;
    Select("Displacement Ux");
    int inside, outside, py;
    ToPixel(m, 3.75, 1.0, &inside, &py);
    ToPixel(m, -0.1, 1.0, &outside, &py);
    Frame();  // Deflect 0: undeformed
    EXPECT_FALSE(White(view->At(inside, py)));
    EXPECT_TRUE(White(view->At(outside, py)));
    GetGraphicBlock()->Deflect = 1.0f;
    Frame();
    EXPECT_TRUE(White(view->At(inside, py)));
    EXPECT_FALSE(White(view->At(outside, py)));
}

TEST_F(ViewTest, SupportsAndLoadsAreDrawnWhenAskedFor) {
    viewmodel::Model m(4, 2, 4.0, 2.0);
    m.Fill([](double, double) { return 1.0; });
    const int nnx = m.lv->nnx;
    for (int i = 0; i < nnx; ++i) m.lv->BCFlagY[i] = 1;          // bottom edge held in y
    m.lv->BCValuesX[nnx * 2 - 1] = 5.0;                            // x force at the right end of row 1
    Select("Stress Syy");
    GetGraphicBlock()->Zoomfactor = 0.5f;  // room around the specimen
    auto darkBelow = [&] {
        int px, py, n = 0;
        ToPixel(m, 2.0, 0.0, &px, &py);
        for (int y = py - 6; y < py; ++y) n += Black(view->At(px, y)) ? 1 : 0;
        return n;
    };
    auto darkRight = [&] {
        int px, py, n = 0;
        ToPixel(m, 4.0, 1.0, &px, &py);
        for (int y = py - 1; y <= py + 1; ++y)
            for (int x = px + 2; x < px + 12; ++x) n += Black(view->At(x, y)) ? 1 : 0;
        return n;
    };
    Frame();
    EXPECT_EQ(darkBelow(), 0);
    EXPECT_EQ(darkRight(), 0);
    GetGraphicBlock()->DrawBCFlag = 1;
    Frame();
    EXPECT_GT(darkBelow(), 0);  // the triangle under a held node
    EXPECT_GE(darkRight(), 8);  // the arrow's shaft, 0.1 R (about 10 pixels) long
}

// The bitmap buttons ask for one file each: the next frame writes it (into the working
// directory) and puts the request back; nothing is asked again by later frames.
TEST_F(ViewTest, BitmapRequestsAreOneShot) {
    ScopedWorkDir dir("kestravo_view");
    viewmodel::Model m(4, 2, 4.0, 2.0);
    m.Fill([](double x, double) { return x; });
    Select("Displacement Ux");
    GetGraphicBlock()->BmpDataFlag = 1;
    GetGraphicBlock()->BmpScreenFlag = 1;
    Frame();
    EXPECT_EQ(GetGraphicBlock()->BmpDataFlag, 0);
    EXPECT_EQ(GetGraphicBlock()->BmpScreenFlag, 0);
    // As with "Nothing", before any grid exists a request waits for a drawn field.
    ReleaseSolveBlock(m.sb);
    GetGraphicBlock()->BmpDataFlag = 1;
    Frame();
    EXPECT_EQ(GetGraphicBlock()->BmpDataFlag, 1);
    GetGraphicBlock()->BmpDataFlag = 0;
}

TEST_F(ViewTest, StatusLineShowsTheLastLineSaid) {
    Select("Nothing");
    Frame();
    auto darkInCorner = [&] {
        int n = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 120; ++x) n += Black(view->At(x, y)) ? 1 : 0;
        return n;
    };
    EXPECT_EQ(darkInCorner(), 0);
    CaptureStdout([] { Say("Screenshot refused: no view."); });
    Frame();
    EXPECT_GT(darkInCorner(), 30);
}

}  // namespace
