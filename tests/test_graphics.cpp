// View settings record, setters and colour palettes: defaults, exact printouts, which
// setters redraw and print (and in which order), label overflow safety, palette values
// against their defining tables and formulas, and the value-to-index rule.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/ui_hooks.h"
#include "graphics/graphic_block.h"
#include "graphics/palettes.h"
#include "support/capture.h"

namespace {

const char* const kRedrawMark = "[redraw]\n";

// The printout of the settings, built from the record's fields.
std::string ExpectedBlock(const GraphicBlock& g) {
    char buf[512];
    std::snprintf(buf, sizeof buf,
                  "--------------\nZoomfactor:   %g\nRotateAngleX:  %g\nRotateAngleZ:  %g\n"
                  "ExtrudeZ:  %g\nUpdateFlag:   %i\nSelectObject: %s\nRunFlag:      %i\n"
                  "IsoLines:      %i\n",
                  (double)g.Zoomfactor, (double)g.RotateAngleX, (double)g.RotateAngleZ,
                  (double)g.ExtrudeZ, g.UpdateFlag, g.SelectObject, g.RunFlag, g.IsoLines);
    return buf;
}

class GraphicsTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitGraphicBlock();
        g = GetGraphicBlock();
        // The fake redraw writes a mark into standard output, so one captured string
        // shows whether a redraw happened, how often, and whether it came before the print.
        GetUiHooks().redraw = [this] {
            ++redraws;
            std::fputs(kRedrawMark, stdout);
        };
    }
    void TearDown() override { GetUiHooks().redraw = nullptr; }

    GraphicBlock* g = nullptr;
    int redraws = 0;
};

TEST_F(GraphicsTest, DefaultsAndHolder) {
    ASSERT_NE(g, nullptr);
    GraphicBlock* fetched = nullptr;
    PutGetGraphicBlock(1, &fetched);
    EXPECT_EQ(fetched, g);

    EXPECT_EQ(g->PostFlag, 1);
    EXPECT_EQ(g->ExtrudeZ, 0.0f);
    EXPECT_EQ(g->RotateAngleX, 0.0f);
    EXPECT_EQ(g->RotateAngleZ, 0.0f);
    EXPECT_EQ(g->Zoomfactor, 1.0f);
    EXPECT_EQ(g->Deflect, 0.0f);
    EXPECT_EQ(g->Frames, 0);
    EXPECT_EQ(g->FrameCount, 0);
    EXPECT_EQ(g->UpdateFlag, 1);
    EXPECT_EQ(g->ShowValues, 0);
    EXPECT_STREQ(g->SelectObject, "Nothing");
    EXPECT_EQ(g->ViewWidth, 0);
    EXPECT_EQ(g->ViewHeight, 0);
    EXPECT_EQ(g->transX, 0.0);
    EXPECT_EQ(g->transY, 0.0);
    EXPECT_EQ(g->ShowLevel, 0);
    EXPECT_EQ(g->DetailLevel, 0);
    EXPECT_EQ(g->ScaleMin, 0.0);
    EXPECT_EQ(g->ScaleMax, 0.0);
    EXPECT_EQ(g->ActPalette, 0);
    EXPECT_EQ(g->RunFlag, 0);
    EXPECT_EQ(g->SmoothNum, 0);
    EXPECT_EQ(g->IsoLines, 0);
    EXPECT_EQ(g->PostSmoothFlag, 1);
    EXPECT_EQ(g->DrawBCFlag, 0);
    EXPECT_EQ(g->Extrude, 0.0);
    EXPECT_EQ(g->BmpDataFlag, 0);
    EXPECT_EQ(g->BmpScreenFlag, 0);

    const int counts[10] = {32, 32, 256, 9, 6000, 6000, 8, 7001, 256, 3};
    for (int s = 0; s < 10; ++s) {
        SCOPED_TRACE(s);
        EXPECT_EQ(g->Palettes[s].NumColors, counts[s]);
        EXPECT_NE(g->Palettes[s].Red, nullptr);
        EXPECT_NE(g->Palettes[s].Green, nullptr);
        EXPECT_NE(g->Palettes[s].Blue, nullptr);
    }

    // A second start-up forgets the settings of the first.
    g->RunFlag = 3;
    g->DetailLevel = 4;
    g->Zoomfactor = 7.0f;
    std::strcpy(g->SelectObject, "Ux");
    InitGraphicBlock();
    EXPECT_EQ(GetGraphicBlock(), g);
    EXPECT_EQ(g->RunFlag, 0);
    EXPECT_EQ(g->DetailLevel, 0);
    EXPECT_EQ(g->Zoomfactor, 1.0f);
    EXPECT_STREQ(g->SelectObject, "Nothing");
}

TEST_F(GraphicsTest, HolderOtherModesDoNothing) {
    GraphicBlock other{};
    GraphicBlock* p = &other;
    PutGetGraphicBlock(2, &p);
    EXPECT_EQ(p, &other);
    EXPECT_EQ(GetGraphicBlock(), g);
}

TEST_F(GraphicsTest, PrintGraphicBlockExactText) {
    g->Zoomfactor = 2.5f;
    g->RotateAngleX = 114.0f;
    g->RotateAngleZ = -122.0f;
    g->ExtrudeZ = 0.125f;
    g->RunFlag = 2;
    g->IsoLines = 7;
    std::strcpy(g->SelectObject, "Sigma xx");
    const std::string out = CaptureStdout([] { PrintGraphicBlock(); });
    EXPECT_EQ(out,
              "--------------\n"
              "Zoomfactor:   2.5\n"
              "RotateAngleX:  114\n"
              "RotateAngleZ:  -122\n"
              "ExtrudeZ:  0.125\n"
              "UpdateFlag:   1\n"
              "SelectObject: Sigma xx\n"
              "RunFlag:      2\n"
              "IsoLines:      7\n");
}

struct SetterCase {
    const char* name;
    std::function<void()> call;
    std::function<void(const GraphicBlock&)> check;
    bool redraw;
    bool print;
};

TEST_F(GraphicsTest, SettersChangeRedrawAndPrint) {
    const std::vector<SetterCase> cases = {
        {"RunFlag", [] { ChangeGraphic_RunFlag(3); },
         [](const GraphicBlock& b) { EXPECT_EQ(b.RunFlag, 3); }, false, false},
        {"DrawBCFlag", [] { ChangeGraphic_DrawBCFlag(1); },
         [](const GraphicBlock& b) { EXPECT_EQ(b.DrawBCFlag, 1); }, true, false},
        {"IsoView", [] { ChangeGraphic_IsoView(); },
         [](const GraphicBlock& b) {
             EXPECT_EQ(b.RotateAngleX, 114.0f);
             EXPECT_EQ(b.RotateAngleZ, -122.0f);
             EXPECT_EQ(b.Zoomfactor, 1.0f);
         }, true, true},
        {"ResetView", [] { ChangeGraphic_ResetView(); },
         [](const GraphicBlock& b) {
             EXPECT_EQ(b.RotateAngleX, 0.0f);
             EXPECT_EQ(b.RotateAngleZ, 0.0f);
             EXPECT_EQ(b.Zoomfactor, 1.0f);
         }, true, true},
        {"BmpScreenFlag", [] { ChangeGraphic_BmpScreenFlag(); },
         [](const GraphicBlock& b) { EXPECT_EQ(b.BmpScreenFlag, 1); }, true, true},
        {"BmpDataFlag", [] { ChangeGraphic_BmpDataFlag(); },
         [](const GraphicBlock& b) { EXPECT_EQ(b.BmpDataFlag, 1); }, true, true},
        {"IsoLines", [] { ChangeGraphic_IsoLines(12); },
         [](const GraphicBlock& b) { EXPECT_EQ(b.IsoLines, 12); }, true, true},
        {"SmoothNum", [] { ChangeGraphic_SmoothNum(4); },
         [](const GraphicBlock& b) { EXPECT_EQ(b.SmoothNum, 4); }, true, true},
        {"ActPalette", [] { ChangeGraphic_ActPalette(7); },
         [](const GraphicBlock& b) { EXPECT_EQ(b.ActPalette, 7); }, true, true},
        {"transY", [] { ChangeGraphic_transY(-0.37); },
         [](const GraphicBlock& b) { EXPECT_EQ(b.transY, -0.37); }, true, true},
        {"transX", [] { ChangeGraphic_transX(0.61); },
         [](const GraphicBlock& b) { EXPECT_EQ(b.transX, 0.61); }, true, true},
        {"PostSmoothFlag", [] { ChangeGraphic_PostSmoothFlag(0); },
         [](const GraphicBlock& b) {
             EXPECT_EQ(b.PostSmoothFlag, 0);
             EXPECT_EQ(b.PostFlag, 1);
         }, true, true},
        {"ShowValues", [] { ChangeGraphic_ShowValues(1); },
         [](const GraphicBlock& b) { EXPECT_EQ(b.ShowValues, 1); }, true, true},
        {"Frames", [] { ChangeGraphic_Frames(25); },
         [](const GraphicBlock& b) { EXPECT_EQ(b.Frames, 25); }, true, true},
        {"Deflect", [] { ChangeGraphic_Deflect(150.5f); },
         [](const GraphicBlock& b) { EXPECT_EQ(b.Deflect, 150.5f); }, true, true},
        {"Extrude", [] { ChangeGraphic_Extrude(0.1f); },
         // widened from the float argument, not the double literal
         [](const GraphicBlock& b) { EXPECT_EQ(b.Extrude, (double)0.1f); }, true, true},
        {"ExtrudeZ", [] { ChangeGraphic_ExtrudeZ(3.75f); },
         [](const GraphicBlock& b) { EXPECT_EQ(b.ExtrudeZ, 3.75f); }, true, true},
        {"RotateAngleZ", [] { ChangeGraphic_RotateAngleZ(-45.5f); },
         [](const GraphicBlock& b) { EXPECT_EQ(b.RotateAngleZ, -45.5f); }, true, true},
        {"RotateAngleX", [] { ChangeGraphic_RotateAngleX(30.25f); },
         [](const GraphicBlock& b) { EXPECT_EQ(b.RotateAngleX, 30.25f); }, true, true},
        {"Zoomfactor", [] { ChangeGraphic_Zoomfactor(0.5f); },
         [](const GraphicBlock& b) { EXPECT_EQ(b.Zoomfactor, 0.5f); }, true, true},
    };
    for (const SetterCase& c : cases) {
        SCOPED_TRACE(c.name);
        InitGraphicBlock();
        // Start from values every setter visibly changes.
        g->RotateAngleX = 10.0f;
        g->RotateAngleZ = 20.0f;
        g->Zoomfactor = 3.0f;
        g->PostFlag = 0;
        redraws = 0;
        const std::string out = CaptureStdout(c.call);
        c.check(*g);
        EXPECT_EQ(redraws, c.redraw ? 1 : 0);
        const std::string expected =
            std::string(c.redraw ? kRedrawMark : "") + (c.print ? ExpectedBlock(*g) : "");
        EXPECT_EQ(out, expected);
    }
}

TEST_F(GraphicsTest, SelectObjectPrintsLabelThenRedrawsAndPrintsBlock) {
    g->PostFlag = 0;
    const std::string out = CaptureStdout([] { ChangeGraphic_SelectObject("Eps xx"); });
    EXPECT_STREQ(g->SelectObject, "Eps xx");
    EXPECT_EQ(g->PostFlag, 1);
    EXPECT_EQ(redraws, 1);
    EXPECT_EQ(out, std::string("SelectObject: Eps xx\n") + kRedrawMark +
                       "--------------\nZoomfactor:   1\nRotateAngleX:  0\nRotateAngleZ:  0\n"
                       "ExtrudeZ:  0\nUpdateFlag:   1\nSelectObject: Eps xx\nRunFlag:      0\n"
                       "IsoLines:      0\n");
}

TEST_F(GraphicsTest, SelectObjectNeverOverflows) {
    const std::string fits(35, 'a');
    const std::string tooLong = std::string(35, 'b') + std::string(200, 'c');
    g->ViewWidth = 1234;  // the field right behind the label
    CaptureStdout([&] { ChangeGraphic_SelectObject(fits.c_str()); });
    EXPECT_EQ(std::string(g->SelectObject), fits);
    CaptureStdout([&] { ChangeGraphic_SelectObject(tooLong.c_str()); });
    EXPECT_EQ(std::string(g->SelectObject), std::string(35, 'b'));
    EXPECT_EQ(g->SelectObject[35], '\0');
    EXPECT_EQ(g->ViewWidth, 1234);
    CaptureStdout([] { ChangeGraphic_SelectObject(""); });
    EXPECT_STREQ(g->SelectObject, "");
    // A missing label changes nothing.
    std::strcpy(g->SelectObject, "Ux");
    redraws = 0;
    const std::string out = CaptureStdout([] { ChangeGraphic_SelectObject(nullptr); });
    EXPECT_STREQ(g->SelectObject, "Ux");
    EXPECT_EQ(out, "");
    EXPECT_EQ(redraws, 0);
}

TEST_F(GraphicsTest, RedrawOnlyWhenUpdateFlagIsSet) {
    UpdateGraphicWindow();
    EXPECT_EQ(redraws, 1);
    g->UpdateFlag = 0;
    CaptureStdout([] { ChangeGraphic_Zoomfactor(2.0f); });
    EXPECT_EQ(redraws, 1);
    EXPECT_EQ(g->Zoomfactor, 2.0f);
    // Without an installed hook a redraw is harmless.
    g->UpdateFlag = 1;
    GetUiHooks().redraw = nullptr;
    UpdateGraphicWindow();
}

// ---- palettes ---------------------------------------------------------------------

struct Rgb {
    double r, g, b;
};

void ExpectColor(const ColorPalette& p, int i, Rgb c, double tol = 0.0) {
    SCOPED_TRACE(testing::Message() << "entry " << i);
    ASSERT_GE(i, 0);
    ASSERT_LT(i, p.NumColors);
    if (tol == 0.0) {
        EXPECT_EQ(p.Red[i], (float)c.r);
        EXPECT_EQ(p.Green[i], (float)c.g);
        EXPECT_EQ(p.Blue[i], (float)c.b);
    } else {
        EXPECT_NEAR(p.Red[i], c.r, tol);
        EXPECT_NEAR(p.Green[i], c.g, tol);
        EXPECT_NEAR(p.Blue[i], c.b, tol);
    }
}

TEST_F(GraphicsTest, Palette32Table) {
    const ColorPalette& p = g->Palettes[0];
    ExpectColor(p, 0, {0.647, 0, 1});
    ExpectColor(p, 4, {0.047, 0, 1});
    ExpectColor(p, 11, {0, 1, 1});
    ExpectColor(p, 12, {0, 1, 1});
    ExpectColor(p, 19, {0.047, 1, 0});
    ExpectColor(p, 26, {1, 0.898, 0});
    ExpectColor(p, 29, {1, 0.447, 0});
    ExpectColor(p, 30, {1, 0.2, 0});
    ExpectColor(p, 31, {1, 0, 0});
}

TEST_F(GraphicsTest, SmallFixedPalettes) {
    ExpectColor(g->Palettes[3], 0, {0, 0, 1});
    ExpectColor(g->Palettes[3], 3, {0, 1, 0.706});
    ExpectColor(g->Palettes[3], 7, {1, 0.698, 0});
    ExpectColor(g->Palettes[3], 8, {1, 0, 0});
    ExpectColor(g->Palettes[6], 0, {0, 0.271, 0.549});
    ExpectColor(g->Palettes[6], 3, {0.259, 0.62, 0.161});
    ExpectColor(g->Palettes[6], 7, {0.906, 0, 0.259});
    ExpectColor(g->Palettes[9], 0, {0, 0, 1});
    ExpectColor(g->Palettes[9], 1, {0, 1, 0});
    ExpectColor(g->Palettes[9], 2, {1, 0, 0});
}

TEST_F(GraphicsTest, GreyRamps) {
    const ColorPalette& w2b = g->Palettes[1];
    const ColorPalette& b2w = g->Palettes[2];
    for (int i = 0; i < 32; ++i) {
        const float v = 1.0f - (float)i / 31.0f;
        ExpectColor(w2b, i, {v, v, v});
    }
    ExpectColor(w2b, 0, {1, 1, 1});
    ExpectColor(w2b, 31, {0, 0, 0});
    ExpectColor(b2w, 0, {0, 0, 0});
    ExpectColor(b2w, 51, {0.2, 0.2, 0.2}, 1e-7);
    ExpectColor(b2w, 255, {1, 1, 1});
}

TEST_F(GraphicsTest, SmoothVioletToRed) {
    const ColorPalette& p = g->Palettes[4];
    const double t = 1e-6;
    ExpectColor(p, 0, {0.647, 0, 1}, t);  // the same violet as the 32-colour palette
    EXPECT_EQ(p.Red[0], g->Palettes[0].Red[0]);
    ExpectColor(p, 5999, {1, 0, 0}, t);
    // Segment joins, counted from the red end: orange, yellow, green, cyan, blue.
    ExpectColor(p, 5000, {1, 0.5, 0}, t);
    ExpectColor(p, 4999, {1, 0.5, 0}, t);
    ExpectColor(p, 4000, {1, 1, 0}, t);
    ExpectColor(p, 3000, {0, 1, 0}, t);
    ExpectColor(p, 2000, {0, 1, 1}, t);
    ExpectColor(p, 1000, {0, 0, 1}, t);
    // Inside the violet segment: W[5000 + j] = (0.647 j/999, 0, 1) at entry 999 - j.
    ExpectColor(p, 999 - 500, {0.647 * 500 / 999.0, 0, 1}, t);
    // Inside the red-orange segment: W[j] = (1, 0.5 j/999, 0) at entry 5999 - j.
    ExpectColor(p, 5999 - 333, {1, 0.5 * 333 / 999.0, 0}, t);
}

TEST_F(GraphicsTest, BandedPaletteIsLightInBandsAndPlainOutside) {
    const ColorPalette& plain = g->Palettes[4];
    const ColorPalette& banded = g->Palettes[5];
    ExpectColor(banded, 0, {0.647, 0, 1}, 1e-6);
    ExpectColor(banded, 5999, {1, 0, 0}, 1e-6);
    for (int s = 0; s < 6; ++s) {
        for (int pos : {0, 49, 150, 249, 950, 999}) {  // outside the bands
            const int k = 5999 - (1000 * s + pos);
            SCOPED_TRACE(testing::Message() << "segment " << s << " pos " << pos);
            ExpectColor(banded, k, {plain.Red[k], plain.Green[k], plain.Blue[k]});
        }
        // Band middles (w = 1) are white, except violet, which keeps red 0.647.
        for (int mid : {100, 300, 500, 700, 900}) {
            const int k = 5999 - (1000 * s + mid);
            SCOPED_TRACE(testing::Message() << "segment " << s << " mid " << mid);
            ExpectColor(banded, k, {s == 5 ? 0.647 : 1.0, 1, 1}, 1e-4);
        }
    }
    // Band edge q = 0 (w = 0) in the red-orange segment: (1, 0.5 d, 0), d = p / 1000.
    ExpectColor(banded, 5999 - 250, {1, 0.125, 0}, 1e-7);
    // A hand-computed band value: segment 3 (green-cyan), p = 470, q = 20.
    const double w = std::pow(std::sin(20 / 6.367 / 5), 10);
    const double m = 0.47 + w * 0.53;
    ExpectColor(banded, 5999 - 3470, {w, 1, m}, 1e-7);
}

TEST_F(GraphicsTest, PantoneSmoothBlendsAnchors) {
    const ColorPalette& p = g->Palettes[7];
    const ColorPalette& a = g->Palettes[6];
    for (int k = 0; k < 8; ++k) {
        ExpectColor(p, 1000 * k, {a.Red[k], a.Green[k], a.Blue[k]});
    }
    ExpectColor(p, 500, {0, 0.271, (0.549 + 0.388) / 2}, 1e-6);
    ExpectColor(p, 6250, {0.75 * 0.937 + 0.25 * 0.906, 0.75 * 0.235, 0.75 * 0.094 + 0.25 * 0.259},
                1e-6);
    ExpectColor(p, 7000, {0.906, 0, 0.259});
}

TEST_F(GraphicsTest, BlueWhiteRed) {
    const ColorPalette& p = g->Palettes[8];
    ExpectColor(p, 0, {0, 0, 1});
    ExpectColor(p, 127, {1, 1, 1});
    ExpectColor(p, 128, {1, 1, 1});
    ExpectColor(p, 255, {1, 0, 0});
    ExpectColor(p, 64, {64 / 127.0, 64 / 127.0, 1}, 1e-7);
    ExpectColor(p, 255 - 64, {1, 64 / 127.0, 64 / 127.0}, 1e-7);
}

TEST_F(GraphicsTest, BuildersCanBeCalledAgain) {
    ColorPalette p{};
    EXPECT_EQ(CreateColorPalette7b(&p), 1);
    const float* red = p.Red;
    const float v = p.Green[1234];
    EXPECT_EQ(CreateColorPalette7b(&p), 1);
    EXPECT_EQ(p.Red, red);
    EXPECT_EQ(p.Green[1234], v);
    EXPECT_EQ(p.NumColors, 6000);
}

TEST(PickColor, IndexRule) {
    struct Case {
        int n;
        double min, max, value;
        int index;
    };
    const Case cases[] = {
        {32, 0, 1, 1, 31},   {32, 0, 1, 0, 0},       {32, 0, 1, 0.5, 15},
        {3, 0, 1, 0.25, 0},  {3, 0, 1, 0.26, 1},     {3, 0, 1, 0.75, 1},
        {3, 0, 1, 0.76, 2},  {6000, -2, 2, 2, 5999}, {6000, -2, 2, -2, 0},
        {9, -1, 1, 0, 4},    {256, 10, 20, 15, 127}, {7001, 0, 7, 3.5, 3500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.n << " " << c.min << " " << c.max << " " << c.value);
        EXPECT_EQ(PickColor(c.n, c.min, c.max, c.value), c.index);
    }
}

}  // namespace
