// The offscreen picture: a GL frame drawn and stored without any display (the test
// runs with DISPLAY unset), byte for byte the layout of the window's screenshot.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/startup.h"
#include "core/ui_hooks.h"
#include "glview/offscreen.h"
#include "graphics/bmp.h"
#include "graphics/graphic_block.h"
#include "app/view_actions.h"
#include "support/capture.h"
#include "support/temp_dir.h"
#include "support/view_model.h"

namespace {

using Bytes = std::vector<unsigned char>;

Bytes ReadFile(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

std::uint32_t U32(const Bytes& b, size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

// Red, green, blue of pixel (x, y), y = 0 at the bottom, of a 24-bit file w pixels wide.
std::vector<int> Pixel(const Bytes& f, int w, int x, int y) {
    const size_t row = 3u * w + BmpRowPadding(w);
    const size_t at = 54 + row * y + 3u * x;
    return {f[at + 2], f[at + 1], f[at]};
}

void ExpectSize(const Bytes& f, int w, int h) {
    const std::uint32_t image = static_cast<std::uint32_t>(h) * (3u * w + BmpRowPadding(w));
    ASSERT_EQ(54u + image, f.size());
    EXPECT_EQ(54u + image, U32(f, 2));
    EXPECT_EQ(static_cast<std::uint32_t>(w), U32(f, 18));
    EXPECT_EQ(static_cast<std::uint32_t>(h), U32(f, 22));
    EXPECT_EQ(image, U32(f, 34));
}

TEST(Offscreen, FrameIsStoredBottomRowFirstInItsColours) {
    ASSERT_EQ(nullptr, std::getenv("DISPLAY"));
    ScopedWorkDir dir("kestravo_offscreen");
    // 37 pixels wide: one padding byte per row. A red block at the lower left and a
    // blue one at the upper right, on white, in window pixel coordinates.
    const int w = 37, h = 23;
    std::string out = CaptureStdout([&] {
        EXPECT_EQ(1, RenderOffscreen(w, h, [](int fw, int fh) {
                      glViewport(0, 0, fw, fh);
                      glMatrixMode(GL_PROJECTION);
                      glLoadIdentity();
                      glOrtho(0, fw, 0, fh, -1, 1);
                      glMatrixMode(GL_MODELVIEW);
                      glLoadIdentity();
                      glClearColor(1, 1, 1, 0);
                      glClear(GL_COLOR_BUFFER_BIT);
                      glColor3f(1, 0, 0);
                      glRectf(0, 0, 10, 5);
                      glColor3f(0, 0, 1);
                      glRectf(fw - 4, fh - 3, fw, fh);
                  }));
    });
    EXPECT_EQ("\nWrite BMP\nWrote shot00000.bmp\n", out);
    const Bytes f = ReadFile("shot00000.bmp");
    ExpectSize(f, w, h);
    EXPECT_EQ((std::vector<int>{255, 0, 0}), Pixel(f, w, 0, 0));
    EXPECT_EQ((std::vector<int>{255, 0, 0}), Pixel(f, w, 9, 4));
    EXPECT_EQ((std::vector<int>{255, 255, 255}), Pixel(f, w, 10, 4));
    EXPECT_EQ((std::vector<int>{255, 255, 255}), Pixel(f, w, 9, 5));
    EXPECT_EQ((std::vector<int>{0, 0, 255}), Pixel(f, w, w - 1, h - 1));
    EXPECT_EQ((std::vector<int>{0, 0, 255}), Pixel(f, w, w - 4, h - 3));
    EXPECT_EQ((std::vector<int>{255, 255, 255}), Pixel(f, w, w / 2, h / 2));
    for (int y = 0; y < h; ++y) EXPECT_EQ(0, f[54 + (3u * w + 1) * y + 3u * w]) << "padding of row " << y;
}

TEST(Offscreen, RunnerScreenshotHasTheSizeAskedForAndShowsTheView) {
    ScopedWorkDir dir("kestravo_offscreen");
    InitRecordsWithoutWindows();
    GetUiHooks().screenshot = OffscreenScreenshot;
    // Default: the main window's view, 995 x 545; then a size asked for. "Nothing" is
    // the empty picture: the white clear colour everywhere.
    CaptureStdout([] {
        EXPECT_EQ(1, Screenshot());
        EXPECT_EQ(1, Screenshot(96, 40));
    });
    GetUiHooks().screenshot = nullptr;
    EXPECT_EQ(96, GetGraphicBlock()->ViewWidth);
    EXPECT_EQ(40, GetGraphicBlock()->ViewHeight);

    const Bytes big = ReadFile("shot00000.bmp");
    ASSERT_EQ(1628514u, big.size());  // 545 rows of 2985 pixel bytes + 3 padding
    ExpectSize(big, 995, 545);
    const Bytes small = ReadFile("shot00001.bmp");
    ExpectSize(small, 96, 40);
    for (size_t i = 54; i < small.size(); ++i) ASSERT_EQ(255, small[i]) << i;  // no padding at 96
}

// The runner's screenshot of a field: the window's own frame, so the field in its
// palette colours and the colour bar right of it. Expected colours are written out
// from palette 0's definition: lowest (0.647, 0, 1), middle (0, 1, 0.549), highest red.
TEST(Offscreen, FieldAndColourBarOfTheWindowsFrame) {
    ScopedWorkDir dir("kestravo_offscreen");
    InitRecordsWithoutWindows();
    const int w = 240, h = 160;
    viewmodel::Model m(3, 2, 3.0, 2.0);
    // Column i of elements has the value 0, 0.5, 1 at all its corners.
    double* c[4] = {m.lv->PostValue0, m.lv->PostValue1, m.lv->PostValue2, m.lv->PostValue3};
    for (int e = 0; e < 6; ++e)
        for (double* corner : c) corner[e] = 0.5 * (e % 3);
    std::snprintf(GetGraphicBlock()->SelectObject, 36, "Stress Syy");
    GetGraphicBlock()->ActPalette = 0;
    const std::string out = CaptureStdout([&] { EXPECT_EQ(1, OffscreenScreenshot(w, h)); });
    EXPECT_NE(out.find("\nMinimum: 0.000000000000e+00  Maximum: 1.000000000000e+00\n"), std::string::npos) << out;
    const Bytes f = ReadFile("shot00000.bmp");
    ExpectSize(f, w, h);

    auto byte = [](double v) { return static_cast<int>(std::lround(v * 255)); };
    auto near = [](const std::vector<int>& a, const std::vector<int>& b) {
        for (int k = 0; k < 3; ++k)
            if (std::abs(a[k] - b[k]) > 2) return false;
        return true;
    };
    const std::vector<int> low{byte(0.647), 0, 255}, mid{0, 255, byte(0.549)}, high{255, 0, 0};
    // The specimen 3 x 2 fills 1.1 times the view height (the wider side here), centred.
    const double H = 1.1 * 2.0, W = H * w / h;
    const std::vector<int> want[3] = {low, mid, high};
    for (int i = 0; i < 3; ++i) {
        const int px = static_cast<int>((i + 0.5 - (1.5 - W / 2)) / W * w);
        const int py = h / 2;
        EXPECT_TRUE(near(Pixel(f, w, px, py), want[i])) << "column " << i << " at " << px;
    }
    // The bar from 0.96 w to 0.99 w, 0.05 h to 0.95 h: lowest entry at the bottom,
    // highest at the top, and no column of it left in the background colour.
    const int bx0 = static_cast<int>(0.96 * w) + 1, bx1 = static_cast<int>(0.99 * w) - 1;
    EXPECT_TRUE(near(Pixel(f, w, (bx0 + bx1) / 2, static_cast<int>(0.05 * h) + 2), low));
    EXPECT_TRUE(near(Pixel(f, w, (bx0 + bx1) / 2, static_cast<int>(0.95 * h) - 2), high));
    for (int x = bx0; x <= bx1; ++x) {
        int coloured = 0;
        for (int y = static_cast<int>(0.05 * h) + 1; y < static_cast<int>(0.95 * h); ++y)
            coloured += Pixel(f, w, x, y) != std::vector<int>{255, 255, 255};
        EXPECT_GT(coloured, static_cast<int>(0.85 * h)) << "bar column " << x;
    }
    // Its labels: dark pixels left of the bar, in the 85 pixels kept for them.
    int dark = 0;
    for (int x = static_cast<int>(0.96 * w) - 85; x < static_cast<int>(0.96 * w); ++x)
        for (int y = 0; y < h; ++y) dark += Pixel(f, w, x, y)[0] < 60 && Pixel(f, w, x, y)[1] < 60;
    EXPECT_GT(dark, 20);
}

}  // namespace

// A million iso lines on a field whose elements span the whole range: the levels are
// capped at the view's pixels across (more cannot be told apart), which is said once,
// and the picture is the one of that many lines; below the cap nothing is said.
TEST(Offscreen, IsoLinesAreCappedAtThePixelsAcross) {
    ScopedWorkDir dir("kestravo_offscreen");
    InitRecordsWithoutWindows();
    const int w = 120, h = 80;
    viewmodel::Model m(8, 6, 8.0, 6.0);
    double* c[4] = {m.lv->PostValue0, m.lv->PostValue1, m.lv->PostValue2, m.lv->PostValue3};
    for (int e = 0; e < 48; ++e)
        for (int k = 0; k < 4; ++k) c[k][e] = (e + k) % 2;  // every element spans 0..1
    std::snprintf(GetGraphicBlock()->SelectObject, 36, "E-Modul");
    GraphicBlock* g = GetGraphicBlock();
    g->IsoLines = 1000000;
    const std::string capped = CaptureStdout([&] { EXPECT_EQ(1, OffscreenScreenshot(w, h)); });
    EXPECT_NE(capped.find("\nIso lines: 1000000 asked for, 120 drawn: the view is 120 pixels across, and more lines "
                          "than pixels cannot be told apart.\n"),
              std::string::npos)
        << capped;
    g->IsoLines = 120;
    const std::string plain = CaptureStdout([&] { EXPECT_EQ(1, OffscreenScreenshot(w, h)); });
    EXPECT_EQ(plain.find("Iso lines:"), std::string::npos) << plain;
    g->IsoLines = 0;
    CaptureStdout([&] { EXPECT_EQ(1, OffscreenScreenshot(w, h)); });
    const Bytes a = ReadFile("shot00000.bmp"), b = ReadFile("shot00001.bmp"), none = ReadFile("shot00002.bmp");
    ExpectSize(a, w, h);
    // The middle half of the rows: the field with its iso lines, away from the status line.
    const size_t row = 3u * w + BmpRowPadding(w);
    auto band = [&](const Bytes& f) { return Bytes(f.begin() + 54 + row * (h / 4), f.begin() + 54 + row * (3 * h / 4)); };
    EXPECT_TRUE(band(a) == band(b));
    EXPECT_FALSE(band(a) == band(none)) << "no iso line was drawn";
}
