// View settings record, setters and colour palettes: defaults, exact printouts, which
// setters redraw and print (and in which order), label overflow safety, palette values
// against their defining tables and formulas, and the value-to-index rule.
#include <gtest/gtest.h>

#include <array>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/report.h"
#include "core/run_control.h"
#include "core/ui_hooks.h"
#include "graphics/graphic_block.h"
#include "graphics/palettes.h"
#include "graphics/view_math.h"
#include "meso/color_index.h"
#include "support/capture.h"
#include "support/view_model.h"

namespace {

// The setter tests put this mark in front of the expected printout and compare the whole captured
// string once, so a missing redraw, a second one, or a print that comes before the redraw each
// fail the same comparison.
const char* const kRedrawMark = "[redraw]\n";

// The printout of the settings, built from the record's fields.
std::string ExpectedBlock(const GraphicBlock& g) {
    char buf[512];
    // This repeats the layout that PrintGraphicBlockExactText pins with literal text. A change of
    // the printed format therefore has to be made in both places, and changing only the printing
    // code and this helper still fails that test.
    std::snprintf(buf, sizeof buf,
                  "--------------\nZoomfactor:   %g\nRotateAngleX:  %g\nRotateAngleZ:  %g\n"
                  "ExtrudeZ:  %g\nUpdateFlag:   %i\nSelectObject: %s\nRunFlag:      %i\n"
                  "IsoLines:      %i\n",
                  (double)g.Zoomfactor, (double)g.RotateAngleX, (double)g.RotateAngleZ,
                  (double)g.ExtrudeZ, g.UpdateFlag, g.SelectObject, g.RunFlag, g.IsoLines);
    return buf;
}

// The settings record is shared by the whole process, so each test starts by resetting it. The
// pointer g stays usable even when a test calls InitGraphicBlock again, because the record is
// reset in place at the same address, which DefaultsAndHolder checks.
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
    // The installed lambda captures this fixture object, which is destroyed after the test.
    // Without clearing the hook, a redraw in a later test would write to a dead object's counter.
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

    // The sizes follow from how the palettes are built: 6000 is six segments of 1000 entries, and
    // 7001 is seven blends of 1000 steps between eight anchors plus the last anchor itself. The
    // list is in slot order, and other tests address palettes by these slot numbers.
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
    // The second start-up must reuse the record and not replace it, otherwise pointers fetched
    // earlier, such as g, would no longer refer to the current settings.
    EXPECT_EQ(GetGraphicBlock(), g);
    EXPECT_EQ(g->RunFlag, 0);
    EXPECT_EQ(g->DetailLevel, 0);
    EXPECT_EQ(g->Zoomfactor, 1.0f);
    EXPECT_STREQ(g->SelectObject, "Nothing");
}

// Mode 1 fetches the record into the caller's pointer. Any other mode must neither write that
// pointer nor store it, so both sides are checked after a call with mode 2: p still points to the
// local record and the holder still returns g.
TEST_F(GraphicsTest, HolderOtherModesDoNothing) {
    GraphicBlock other{};
    GraphicBlock* p = &other;
    PutGetGraphicBlock(2, &p);
    EXPECT_EQ(p, &other);
    EXPECT_EQ(GetGraphicBlock(), g);
}

TEST_F(GraphicsTest, PrintGraphicBlockExactText) {
    // The fractions are sums of powers of two, so the floats hold them exactly and the printed
    // digits do not depend on rounding.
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

// One row of the setter table: the call under test, a check of the fields it must have changed,
// and whether it must redraw and print. A new setter needs just a new row, as the loop derives the
// expected output from the two flags.
struct SetterCase {
    const char* name;
    std::function<void()> call;
    std::function<void(const GraphicBlock&)> check;
    bool redraw;
    bool print;
};

TEST_F(GraphicsTest, SettersChangeRedrawAndPrint) {
    // Two rows differ from the rest: setting RunFlag neither redraws nor prints, and setting
    // DrawBCFlag redraws without printing. The remaining setters do both. The calls take no
    // captures and act on the process-wide record.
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
             // This setter must also mark the post-processing values as stale. The loop clears
             // PostFlag before each call, so the 1 found here can only come from the setter.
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
        // The reset keeps one row's change from leaking into the next. It also gives the two
        // bitmap setters, which take no argument, a flag of 0 to start from, so these rows show
        // the step from 0 to 1 and nothing about a second call.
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
        // The block is built from the record after the call, so a setter that printed before
        // storing its value would show the old number for a printed field and fail. For a
        // redrawing and printing setter the string is the mark followed by the block.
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
    // Unlike the other setters, this one prints a line of its own before the redraw, so the mark
    // sits between the label line and the settings block.
    EXPECT_EQ(out, std::string("SelectObject: Eps xx\n") + kRedrawMark +
                       "--------------\nZoomfactor:   1\nRotateAngleX:  0\nRotateAngleZ:  0\n"
                       "ExtrudeZ:  0\nUpdateFlag:   1\nSelectObject: Eps xx\nRunFlag:      0\n"
                       "IsoLines:      0\n");
}

TEST_F(GraphicsTest, SelectObjectNeverOverflows) {
    const std::string fits(35, 'a');
    // The first 35 characters and the rest use different letters, so a cut in the wrong place
    // shows in the text. The label field holds 35 characters and the terminator, which must stand
    // at index 35 after a cut.
    const std::string tooLong = std::string(35, 'b') + std::string(200, 'c');
    g->ViewWidth = 1234;  // the field right behind the label
    CaptureStdout([&] { ChangeGraphic_SelectObject(fits.c_str()); });
    EXPECT_EQ(std::string(g->SelectObject), fits);
    CaptureStdout([&] { ChangeGraphic_SelectObject(tooLong.c_str()); });
    EXPECT_EQ(std::string(g->SelectObject), std::string(35, 'b'));
    EXPECT_EQ(g->SelectObject[35], '\0');
    // A copy that ran past the label would have overwritten the number planted in the neighbouring
    // field.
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
    // Clearing the flag suppresses just the redraw. The setter still stores its value, so the
    // count stays at 1 while the zoom factor becomes 2.
    g->UpdateFlag = 0;
    CaptureStdout([] { ChangeGraphic_Zoomfactor(2.0f); });
    EXPECT_EQ(redraws, 1);
    EXPECT_EQ(g->Zoomfactor, 2.0f);
    // Without an installed hook a redraw is harmless.
    g->UpdateFlag = 1;
    // UpdateFlag is set again first, so the call gets as far as the hook; with the flag still 0 it
    // would return early and an empty hook would not be tested.
    GetUiHooks().redraw = nullptr;
    UpdateGraphicWindow();
}

// ---- palettes ---------------------------------------------------------------------

struct Rgb {
    double r, g, b;
};

// With a tolerance of 0 the expected doubles are narrowed to float before the comparison, since a
// value such as 0.647 differs between the two types and would never match otherwise. Pass a
// tolerance where the palette computes its entry by another sequence of roundings. The index
// assertions end this helper before it reads outside the arrays, but the calling test goes on.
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

// Every entry of the fixed nine- and eight-colour tables, from their published values:
// an entry that no test reads can change unnoticed.
TEST_F(GraphicsTest, EveryEntryOfTheFixedTables) {
    struct Entry {
        int slot, index;
        std::array<double, 3> rgb;
    };
    const Entry table[] = {
        {3, 0, {0, 0, 1}},         {3, 1, {0, 0.698, 1}},     {3, 2, {0, 1, 1}},
        {3, 3, {0, 1, 0.706}},     {3, 4, {0, 1, 0}},         {3, 5, {0.706, 1, 0}},
        {3, 6, {1, 1, 0}},         {3, 7, {1, 0.698, 0}},     {3, 8, {1, 0, 0}},
        {6, 0, {0, 0.271, 0.549}}, {6, 1, {0, 0.271, 0.388}}, {6, 2, {0, 0.427, 0.42}},
        {6, 3, {0.259, 0.62, 0.161}}, {6, 4, {1, 0.765, 0.063}}, {6, 5, {1, 0.51, 0.161}},
        {6, 6, {0.937, 0.235, 0.094}}, {6, 7, {0.906, 0, 0.259}},
        {9, 0, {0, 0, 1}},         {9, 1, {0, 1, 0}},         {9, 2, {1, 0, 0}},
    };
    // The three counts add up to 20, the number of rows above. They tie the rows to the palettes:
    // an entry added to one of these palettes fails here until it gets a row of its own.
    EXPECT_EQ(g->Palettes[3].NumColors, 9);
    EXPECT_EQ(g->Palettes[6].NumColors, 8);
    EXPECT_EQ(g->Palettes[9].NumColors, 3);
    for (const Entry& e : table) {
        SCOPED_TRACE("palette " + std::to_string(e.slot) + " entry " + std::to_string(e.index));
        ExpectColor(g->Palettes[e.slot], e.index, {e.rgb[0], e.rgb[1], e.rgb[2]});
    }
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
        // The expected grey is computed in float with the same steps as the formula states,
        // because the comparison is exact. Entry 0 gives 1 and entry 31 gives 1 - 31/31 = 0, so
        // the ramp runs from white to black, opposite to the 256-entry one.
        const float v = 1.0f - (float)i / 31.0f;
        ExpectColor(w2b, i, {v, v, v});
    }
    ExpectColor(w2b, 0, {1, 1, 1});
    ExpectColor(w2b, 31, {0, 0, 0});
    ExpectColor(b2w, 0, {0, 0, 0});
    // 51/255 is 0.2, but the float division may differ from the rounded literal in the last digit,
    // hence the small tolerance.
    ExpectColor(b2w, 51, {0.2, 0.2, 0.2}, 1e-7);
    ExpectColor(b2w, 255, {1, 1, 1});
}

// The palette consists of six segments of 1000 entries stored in reverse: step j of segment s,
// counted from red, is entry 5999 - (1000 s + j). A segment includes both of its end colours, so
// neighbours repeat the colour at the join. Entry 5000 is the last step of segment 0 (j = 999) and
// entry 4999 the first of segment 1, and both are orange.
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
            // This converts a position counted from the red end into a stored index, for example
            // segment 2, position 49 gives 5999 - 2049 = 3950. The bands start at positions 50,
            // 250, 450, 650 and 850 and are 100 wide, so 49, 150, 249 and 950 are the nearest
            // neighbours outside them.
            const int k = 5999 - (1000 * s + pos);
            SCOPED_TRACE(testing::Message() << "segment " << s << " pos " << pos);
            // No tolerance is given, so outside the bands the two palettes must agree to the last
            // bit and not just look alike.
            ExpectColor(banded, k, {plain.Red[k], plain.Green[k], plain.Blue[k]});
        }
        // Band middles (w = 1) are white, except violet, which keeps red 0.647.
        for (int mid : {100, 300, 500, 700, 900}) {
            const int k = 5999 - (1000 * s + mid);
            SCOPED_TRACE(testing::Message() << "segment " << s << " mid " << mid);
            // At a band middle q is 50 and sin(50 / 6.367 / 5) is a hair below 1, so the tenth
            // power does not quite reach white. The tolerance covers that difference.
            ExpectColor(banded, k, {s == 5 ? 0.647 : 1.0, 1, 1}, 1e-4);
        }
    }
    // Band edge q = 0 (w = 0) in the red-orange segment: (1, 0.5 d, 0), d = p / 1000.
    ExpectColor(banded, 5999 - 250, {1, 0.125, 0}, 1e-7);
    // A hand-computed band value: segment 3 (green-cyan), p = 470, q = 20.
    const double w = std::pow(std::sin(20 / 6.367 / 5), 10);
    // Inside a band the segment position is p / 1000 = 0.47, not divided by 999 as in the plain
    // palette. The weight w then pulls the colour towards white: w is about 0.0049, so blue
    // becomes 0.47 + 0.0049 * 0.53, about 0.4726, and red, which is 0 here, becomes w itself.
    const double m = 0.47 + w * 0.53;
    ExpectColor(banded, 5999 - 3470, {w, 1, m}, 1e-7);
}

TEST_F(GraphicsTest, PantoneSmoothBlendsAnchors) {
    const ColorPalette& p = g->Palettes[7];
    const ColorPalette& a = g->Palettes[6];
    for (int k = 0; k < 8; ++k) {
        // Each anchor must be met exactly at a multiple of 1000, with no rounding left over from
        // the blend.
        ExpectColor(p, 1000 * k, {a.Red[k], a.Green[k], a.Blue[k]});
    }
    ExpectColor(p, 500, {0, 0.271, (0.549 + 0.388) / 2}, 1e-6);
    // Entry 6250 lies a quarter of the way from anchor 6 to anchor 7, so the weights are 0.75 and
    // 0.25. Green has a single term because anchor 7 has no green.
    ExpectColor(p, 6250, {0.75 * 0.937 + 0.25 * 0.906, 0.75 * 0.235, 0.75 * 0.094 + 0.25 * 0.259},
                1e-6);
    ExpectColor(p, 7000, {0.906, 0, 0.259});
}

TEST_F(GraphicsTest, BlueWhiteRed) {
    const ColorPalette& p = g->Palettes[8];
    ExpectColor(p, 0, {0, 0, 1});
    ExpectColor(p, 127, {1, 1, 1});
    // The 256 entries form two mirrored halves of 128, and each half includes white, so white
    // appears twice in the middle. Entry i and entry 255 - i have red and blue exchanged, which
    // the checks at 64 and 255 - 64 use.
    ExpectColor(p, 128, {1, 1, 1});
    ExpectColor(p, 255, {1, 0, 0});
    ExpectColor(p, 64, {64 / 127.0, 64 / 127.0, 1}, 1e-7);
    ExpectColor(p, 255 - 64, {1, 64 / 127.0, 64 / 127.0}, 1e-7);
}

// A second build must refill the existing arrays: the Red pointer stays the same, so pointers held
// into a palette survive a repeated start-up, and the count does not grow.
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
    // The expected index is the position (value - min) / (max - min) * (n - 1) rounded to the
    // nearest entry, with halves going down. With 3 colours, 0.25 gives 0.5 and so entry 0, while
    // 0.26 gives 0.52 and so entry 1. With 32 colours, 0.5 gives 15.5 and so entry 15.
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

// ---- the plane view's arithmetic ------------------------------------------------------

namespace {

ValueRange RangeOf(std::vector<double> v) {
    const double* c[1] = {v.data()};
    return FieldValueRange(c, 1, static_cast<int>(v.size()));
}

}  // namespace

TEST(ViewMath, ValueRangeWidening) {
    const double inf = HUGE_VAL, nan = std::nan("");
    struct Case {
        const char* name;
        std::vector<double> values;
        double rawMin, rawMax, min, max;
    };
    // A range that is too narrow is widened by a factor of 1e-5 at each end, away from the other
    // end. For the constant 2 that gives 1.99998 to 2.00002. For -2 the factors change places,
    // because multiplying a negative minimum by 0.99999 would raise it above the maximum. A range
    // that is zero throughout has nothing to scale and becomes -1 to 1.
    const Case cases[] = {
        {"all zero", {0, 0, 0}, 0, 0, -1, 1},
        {"constant positive", {2, 2}, 2, 2, 2 * 0.99999, 2 * 1.00001},
        {"constant negative keeps min below max", {-2, -2}, -2, -2, -2 * 1.00001, -2 * 0.99999},
        {"zero minimum is never widened", {0, 0, 3e-9}, 0, 3e-9, 0, 3e-9},
        {"narrow relative width", {1, 1 + 1e-7}, 1, 1 + 1e-7, 0.99999, (1 + 1e-7) * 1.00001},
        {"plain range", {-3, 1, 5}, -3, 5, -3, 5},
        {"non-finite values left out", {nan, 1, inf, 4, -inf}, 1, 4, 1, 4},
        {"nothing finite", {nan, inf}, 0, 0, -1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ValueRange r = RangeOf(c.values);
        EXPECT_EQ(r.RawMin, c.rawMin);
        EXPECT_EQ(r.RawMax, c.rawMax);
        EXPECT_DOUBLE_EQ(r.Min, c.min);
        EXPECT_DOUBLE_EQ(r.Max, c.max);
        // The strict order matters to the colour scale: PaletteIndex gives no entry for a scale of
        // zero width, so a constant field would otherwise be drawn without a colour.
        EXPECT_LT(r.Min, r.Max);
    }
    // All four corner arrays count.
    std::vector<double> a{1, 2}, b{0.5, 2}, c{1, 7}, d{1, 2};
    const double* corners[4] = {a.data(), b.data(), c.data(), d.data()};
    const ValueRange r = FieldValueRange(corners, 4, 2);
    EXPECT_EQ(r.Min, 0.5);
    EXPECT_EQ(r.Max, 7);
}

TEST(ViewMath, LevelRangeUsesOnlyItsElementsOnAllCorners) {
    // A 3 x 2 element plane level: elements are the first 6 entries of each corner
    // array (allocated with the 12 nodes); the rest must not count.
    MGBlock lv{};
    lv.nnx = 4;
    lv.nny = 3;
    lv.nnz = 1;
    lv.nex = 3;
    lv.ney = 2;
    // A plane level has no element layers, so a count formed as nex * ney * nez would be 0. The
    // level's element count has to come from nex * ney = 6.
    lv.nez = 0;
    std::vector<double> c[4];
    for (auto& a : c) a.assign(12, 1.0);
    for (auto& a : c) std::fill(a.begin() + 6, a.end(), 1000.0);
    // The extremes sit in the last element of one corner array and the first element of another,
    // so a loop that stops one short, starts one late or reads fewer than four corners misses one
    // of them. The 1000 entries after the sixth catch a loop that runs over nodes.
    c[2][5] = 9.0;
    c[3][0] = -4.0;
    lv.PostValue0 = c[0].data();
    lv.PostValue1 = c[1].data();
    lv.PostValue2 = c[2].data();
    lv.PostValue3 = c[3].data();
    const ValueRange r = LevelValueRange(lv);
    EXPECT_EQ(-4.0, r.Min);
    EXPECT_EQ(9.0, r.Max);
}

TEST(ViewMath, PaletteIndexFollowsPickColorAndStaysInside) {
    InitGraphicBlock();
    for (int slot = 0; slot < 10; ++slot) {
        const int n = GetGraphicBlock()->Palettes[slot].NumColors;
        SCOPED_TRACE(slot);
        for (double v : {0.0, 0.25, 0.26, 0.5, 0.999, 1.0}) EXPECT_EQ(PaletteIndex(n, 0, 1, v), PickColor(n, 0, 1, v));
        // Finite values beyond the scale take the end colours, whereas non-finite values return
        // -1. A caller must therefore test for -1 before using the result as an index.
        EXPECT_EQ(PaletteIndex(n, 0, 1, 1.5), n - 1);
        EXPECT_EQ(PaletteIndex(n, 0, 1, -0.5), 0);
        EXPECT_EQ(PaletteIndex(n, 0, 1, std::nan("")), -1);
        EXPECT_EQ(PaletteIndex(n, 0, 1, HUGE_VAL), -1);
        // A scale of zero width gives a finite value no position: grey, not entry 0.
        EXPECT_EQ(PaletteIndex(n, 1, 1, 1.0), -1);
    }
}

TEST(ViewMath, NormalAndIsoPointsByHand) {
    const float p[3] = {0, 1, 0}, q[3] = {0, 0, 0}, r[3] = {2, 0, 0};
    float n[3];
    CompNormalVector(p, q, r, n);  // (0,1,0) x (-2,0,0) = (0, 0, 2)
    EXPECT_EQ(n[0], 0.0f);
    EXPECT_EQ(n[1], 0.0f);
    // The length is kept: 2 is the product of the edge lengths 1 and 2, so the result is not a
    // unit vector and callers must not take it for one.
    EXPECT_EQ(n[2], 2.0f);

    const float pa[3] = {0, 0, 0}, pb[3] = {4, 0, 2}, pc[3] = {0, 2, 0}, pd[3] = {0, 6, 0};
    float o1[3], o2[3];
    // Two edges are cut at level 2 independently. On the first, (2 - 1) / (5 - 1) = 0.25 of the
    // way gives x = 1 and z = 0.5. On the second the value falls from 10 to 0, and 0.8 of the way
    // from y = 2 to y = 6 gives 5.2, so the interpolation must also work for decreasing values.
    CompIsoVector(pa, pb, 1.0f, 5.0f, pc, pd, 10.0f, 0.0f, 2.0, o1, o2);
    EXPECT_FLOAT_EQ(o1[0], 1.0f);  // a quarter of the way from 1 to 5
    EXPECT_FLOAT_EQ(o1[2], 0.5f);
    EXPECT_FLOAT_EQ(o2[1], 5.2f);  // (2 - 10) / (0 - 10) = 0.8 of the way
}

TEST(ViewMath, IsoSegmentsSixTests) {
    // The corners run around the unit square, so neighbouring indices, with 3 next to 0, share an
    // edge. The value arrays below use the same order: {0, 1, 1, 0} is the field x and {0, 0, 1,
    // 1} the field y.
    const float P[4][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    struct Case {
        const char* name;
        double V[4];
        double level;
        int segments;
    };
    // An edge counts as cut when the level lies strictly between its end values. In the saddle all
    // four edges are cut, giving one segment around each corner. With 0.5 on a corner, the two
    // edges meeting there merely touch the level, which leaves a single cut edge and nothing to
    // join. The output array has room for the four segments of the saddle.
    const Case cases[] = {
        {"saddle cuts off every corner", {0, 1, 0, 1}, 0.5, 4},
        {"linear in x: one vertical segment", {0, 1, 1, 0}, 0.5, 1},
        {"linear in y: one horizontal segment", {0, 0, 1, 1}, 0.5, 1},
        {"one corner apart", {1, 0, 0, 0}, 0.5, 1},
        {"corner value on the level draws nothing", {0.5, 1, 1, 0}, 0.5, 0},
        {"level outside the element", {0, 1, 1, 0}, 2.0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        float seg[4][2][3];
        EXPECT_EQ(IsoSegments(P, c.V, c.level, seg), c.segments);
    }
    // The segment of a field linear in x lies on x = 0.25 for level 0.25.
    float seg[4][2][3];
    const double V[4] = {0, 1, 1, 0};
    ASSERT_EQ(IsoSegments(P, V, 0.25, seg), 1);
    EXPECT_FLOAT_EQ(seg[0][0][0], 0.25f);
    EXPECT_FLOAT_EQ(seg[0][1][0], 0.25f);
    // The segment must span the full height of the square. The absolute value leaves open which
    // end is stored first.
    EXPECT_FLOAT_EQ(std::fabs(seg[0][0][1] - seg[0][1][1]), 1.0f);
    // Saddle: each segment joins the midpoints of the two edges at one corner.
    const double S[4] = {0, 1, 0, 1};
    ASSERT_EQ(IsoSegments(P, S, 0.5, seg), 4);
    for (int s = 0; s < 4; ++s) {
        const float dx = seg[s][0][0] - seg[s][1][0], dy = seg[s][0][1] - seg[s][1][1];
        EXPECT_FLOAT_EQ(dx * dx + dy * dy, 0.5f) << s;
    }
}

TEST(ViewMath, ScaleTicksAndLabelsFitLeftOfTheBar) {
    // The scale shows one tick per colour up to a limit of 32, so the palettes with 256, 6000 or
    // 7001 entries share the same number of ticks.
    const int ticks[10] = {32, 32, 32, 9, 32, 32, 8, 32, 32, 3};
    for (int slot = 0; slot < 10; ++slot) EXPECT_EQ(ScaleTicks(slot), ticks[slot]) << slot;
    EXPECT_EQ(ScaleLabel(-1.0), "-1.0000E+00");
    EXPECT_EQ(ScaleLabel(1.0), "+1.0000E+00");
    EXPECT_EQ(ScaleLabel(-0.000123456), "-1.2346E-04");
    // The longest labels (three-digit exponents) still leave a gap before the bar.
    for (double v : {-1.2345e-300, 9.9999e+300, 1.0}) EXPECT_LT(TextWidthPixels(ScaleLabel(v)), kScaleLabelRoom);
}

TEST(ViewMath, StatusLineShowsSolveProgressElseLastSaid) {
    InitSolveBlock();
    SolveBlock* sb = GetSolveBlock();
    CaptureStdout([] { Say("File test.dat saved."); });
    EXPECT_EQ(ViewStatusLine(), "File test.dat saved.");
    {
        // The running state lasts as long as this object, and the checks inside the braces depend
        // on it. When the scope ends, the status line must fall back to the last message said
        // before the solve.
        SolverRunScope running;
        sb->Iteration = 7;
        // An error appears in the line just when its flag is set: RelEuclidFlag goes with
        // ErrorValue[1] and EuclidNormFlag with ErrorValue[0]. Setting the second flag later adds
        // its text in front of the first.
        sb->RelEuclidFlag = 1;
        sb->ErrorValue[1] = 1e-3;
        // Comparing the start of the line leaves out the elapsed time, which differs from run to
        // run. The checks of RunStatusLine pass the seconds themselves and can compare the full
        // text, with 0.04 printed as 0.0.
        EXPECT_EQ(ViewStatusLine().rfind("Running  Iteration 7  Rel. Euclid Err.: 1.0000e-03  ", 0), 0u)
            << ViewStatusLine();
        sb->EuclidNormFlag = 1;
        sb->ErrorValue[0] = 2.5;
        EXPECT_EQ(RunStatusLine(*sb, kRunStateRunning, 0.04),
                  "Running  Iteration 7  Euclid Err.: 2.5000e+00  Rel. Euclid Err.: 1.0000e-03  0.0 s");
        SetRunState(kRunStatePaused);
        EXPECT_EQ(ViewStatusLine().rfind("Paused  Iteration 7  ", 0), 0u) << ViewStatusLine();
    }
    EXPECT_EQ(RunState(), kRunStateFinished);  // ended without a stop or convergence
    EXPECT_EQ(ViewStatusLine(), "File test.dat saved.");
    sb->EuclidNormFlag = 0;
    EXPECT_EQ(RunStatusLine(*sb, kRunStateConverged, 74.31), "Converged  Iteration 7  Rel. Euclid Err.: 1.0000e-03  74.3 s");
    EXPECT_EQ(RunStatusLine(*sb, kRunStateStopped, 1.0).rfind("Stopped  ", 0), 0u);
    // A later success replaces a stale message; the next message replaces the state.
    ShowStatus("Mesh: 3 levels");
    EXPECT_EQ(ViewStatusLine(), "Mesh: 3 levels");
    CaptureStdout([] { Say("Generate: no place found"); });
    EXPECT_EQ(ViewStatusLine(), "Generate: no place found");
    ReleaseSolveBlock(sb);
}

TEST_F(GraphicsTest, ModelChangedMarksStaleAndRedrawsOnce) {
    g->PostFlag = 0;
    const std::string out = CaptureStdout([] { ModelChanged(); });
    EXPECT_EQ(g->PostFlag, 1);
    // The output consists of the mark alone, so a model change redraws once and, unlike most
    // setters, prints no settings.
    EXPECT_EQ(out, kRedrawMark);
    EXPECT_EQ(redraws, 1);
}

TEST(ViewMath, DrawnLevelOnlyWhenAGridExists) {
    InitGraphicBlock();
    InitSolveBlock();
    EXPECT_EQ(DrawnLevel(*GetGraphicBlock()), nullptr);
    // DrawnLevel receives just the view settings, so it finds the level through shared state that
    // this model fills. That is why both blocks are reset first: a grid left by an earlier test
    // would make the null check above fail.
    viewmodel::Model m(4, 2, 4.0, 2.0);
    EXPECT_EQ(DrawnLevel(*GetGraphicBlock()), m.lv);
    GetGraphicBlock()->DetailLevel = 3;  // no such level
    EXPECT_EQ(DrawnLevel(*GetGraphicBlock()), nullptr);
}

// The colour index used to borrow the finest level's y boundary flags as scratch, and
// the view draws those flags as supports.
TEST(ViewMath, ColourIndexLeavesBoundaryFlagsAlone) {
    InitGraphicBlock();
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "plane labelling" : "general labelling");
        viewmodel::Model m(6, 4, 6.0, 4.0);
        // Element e lies in column e % 6, so the three left columns get material 1 and the three
        // right ones 0, which makes two connected halves.
        for (int e = 0; e < 24; ++e) m.lv->EModulInt[e] = (e % 6) < 3 ? 1 : 0;
        for (int n = 0; n < m.lv->NumNodes; ++n) {
            // The flags are given uneven patterns, alternating in x and set along the first row of
            // 7 nodes in y, so that labelling code which cleared or filled the arrays would be
            // noticed. The copies taken below hold the values themselves, as a saved pointer would
            // follow any change.
            m.lv->BCFlagX[n] = n % 2;
            m.lv->BCFlagY[n] = n < 7 ? 1 : 0;
        }
        const std::vector<int> bx(m.lv->BCFlagX, m.lv->BCFlagX + m.lv->NumNodes);
        const std::vector<int> by(m.lv->BCFlagY, m.lv->BCFlagY + m.lv->NumNodes);
        CaptureStdout([&] { pass == 0 ? CreateColorIndexC() : CreateColorIndex2and3d(); });
        EXPECT_EQ(std::vector<int>(m.lv->BCFlagX, m.lv->BCFlagX + m.lv->NumNodes), bx);
        EXPECT_EQ(std::vector<int>(m.lv->BCFlagY, m.lv->BCFlagY + m.lv->NumNodes), by);
        // Two regions: the left and the right half.
        EXPECT_NE(m.lv->ColorIndex[0], m.lv->ColorIndex[3]);
        // Element 6 * 3 + 2 is the third column of the fourth row, at the far corner of the left
        // half from element 0. An equal index shows that the region is labelled as one across
        // rows.
        EXPECT_EQ(m.lv->ColorIndex[0], m.lv->ColorIndex[6 * 3 + 2]);
    }
}

TEST(ViewMath, SolverFramesArePacedByTheirDrawingTime) {
    struct Case {
        const char* name;
        bool solving;
        int runFlag;
        double since, drawTime;
        bool skip;
    };
    // A frame is skipped when three things hold together: a solve is active, it runs freely, and
    // less time has passed than the last drawing took. This keeps drawing to about half of the run
    // time at most. The last four rows each break one of the first two conditions with a long
    // drawing time of 1.0, so the timing alone would have skipped them.
    const Case cases[] = {
        {"computed less than the last frame took", true, kRunGo, 0.01, 0.05, true},
        {"computed longer than the last frame took", true, kRunGo, 0.06, 0.05, false},
        {"no solve: every redraw is drawn", false, kRunGo, 0.0, 1.0, false},
        {"pausing is always drawn", true, kRunPause, 0.0, 1.0, false},
        {"a step is always drawn", true, kRunStep, 0.0, 1.0, false},
        {"stopping or converging is always drawn", true, kRunStop, 0.0, 1.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SkipSolverFrame(c.solving, c.runFlag, c.since, c.drawTime), c.skip);
    }
}
