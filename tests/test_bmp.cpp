// BMP layout, numbered series, data image and the view actions of the
// runner, all without a display.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "core/report.h"
#include "app/startup.h"
#include "core/solve_block.h"
#include "core/ui_hooks.h"
#include "graphics/bmp.h"
#include "graphics/graphic_block.h"
#include "graphics/palettes.h"
#include "app/view_actions.h"
#include "grid/grid.h"
#include "meso/materials.h"
#include "support/capture.h"
#include "support/temp_dir.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Little-endian read of four bytes at offset `at`, so 36 00 00 00 gives 54. The top byte is made
// unsigned before the shift because a value of 128 or more would otherwise reach the sign bit of
// int. The caller checks the length first, since nothing here tests the bounds.
std::uint32_t U32(const Bytes& b, size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}
unsigned U16(const Bytes& b, size_t at) { return b[at] | (b[at + 1] << 8); }

// Binary mode keeps bytes that look like line ends unchanged. A file that cannot be opened yields
// an empty vector, so callers check the size before they index into it.
Bytes ReadFile(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Lists the current working directory, so it is only meaningful while a ScopedWorkDir is in force.
// The set makes comparisons independent of the order in which the directory is walked.
std::set<std::string> DirEntries() {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(".")) names.insert(e.path().filename().string());
    return names;
}

// Every header field of a 24-bit w x h file with row padding pad.
void ExpectHeader(const Bytes& f, int w, int h, int pad) {
    // Padding belongs to the image size. For 10 x 6 with 2 bytes of padding this is 6 * (30 + 2) =
    // 192, and the file has 246 bytes.
    const std::uint32_t image = static_cast<std::uint32_t>(h) * (3u * w + pad);
    // Stops the reads below from running past a short file. A fatal assertion leaves only this
    // helper; the calling test carries on.
    ASSERT_EQ(f.size(), image + 54u);
    EXPECT_EQ('B', f[0]);
    EXPECT_EQ('M', f[1]);
    EXPECT_EQ(image + 54, U32(f, 2));
    EXPECT_EQ(0u, U32(f, 6));
    EXPECT_EQ(54u, U32(f, 10));
    EXPECT_EQ(40u, U32(f, 14));
    EXPECT_EQ(static_cast<std::uint32_t>(w), U32(f, 18));
    // A positive height means that rows are stored bottom first, the same order as the input
    // pixels.
    EXPECT_EQ(static_cast<std::uint32_t>(h), U32(f, 22));
    EXPECT_EQ(1u, U16(f, 26));
    EXPECT_EQ(24u, U16(f, 28));
    EXPECT_EQ(0u, U32(f, 30));
    EXPECT_EQ(image, U32(f, 34));
    EXPECT_EQ(2834u, U32(f, 38));
    EXPECT_EQ(2834u, U32(f, 42));
    EXPECT_EQ(0u, U32(f, 46));
    EXPECT_EQ(0u, U32(f, 50));
}

TEST(BmpLayout, HeaderPaddingAndPixelOrder) {
    // The expected padding and file size are written out by hand rather than computed by the test.
    // For 2 x 3, a row has 6 bytes of pixels and 2 of padding, so the file has 54 + 3 * 8 = 78
    // bytes.
    struct Case {
        int w, h, pad;
        size_t fileSize;
    };
    // 995 wide: 2985 bytes of pixels + 3 padding per row; 996 wide: 2988, none.
    const Case cases[] = {{995, 545, 3, 54 + 545u * 2988}, {996, 545, 0, 54 + 545u * 2988},
                          {1, 2, 1, 54 + 2u * 4}, {2, 3, 2, 54 + 3u * 8}, {3, 1, 3, 54 + 12}, {4, 1, 0, 54 + 12}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        EXPECT_EQ(c.pad, BmpRowPadding(c.w));
        // Pixel (x, y) of the input (rows bottom first) gets distinct R, G, B bytes.
        Bytes rgb(3u * c.w * c.h);
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) {
                unsigned char* p = &rgb[3u * (x + y * c.w)];
                // The casts keep the low eight bits, so x = 300 is stored as 44; the checks below
                // apply the same casts. Blue mixes x and y with different weights, which exposes
                // swapped axes: (1, 0) gives 2 and (0, 1) gives 8.
                p[0] = static_cast<unsigned char>(x);
                p[1] = static_cast<unsigned char>(y);
                p[2] = static_cast<unsigned char>(x + 7 * y + 1);
            }
        const Bytes f = EncodeBmp(c.w, c.h, rgb.data());
        ASSERT_EQ(c.fileSize, f.size());
        ExpectHeader(f, c.w, c.h, c.pad);
        // Distance between the starts of two rows. Leaving out the padding would shift each row
        // after the first.
        const size_t row = 3u * c.w + c.pad;
        for (int y = 0; y < c.h; ++y) {
            for (int x = 0; x < c.w; ++x) {
                const size_t at = 54 + y * row + 3u * x;
                ASSERT_EQ(static_cast<unsigned char>(x + 7 * y + 1), f[at]) << x << "," << y;  // blue first
                ASSERT_EQ(static_cast<unsigned char>(y), f[at + 1]);
                ASSERT_EQ(static_cast<unsigned char>(x), f[at + 2]);
            }
            // Padding bytes must be zero, not leftovers of pixel data.
            for (int k = 0; k < c.pad; ++k) ASSERT_EQ(0, f[54 + y * row + 3u * c.w + k]);
        }
    }
    // With a side of zero the result is empty, not a header without pixels. The pointer passed is
    // valid, so the refusal can only come from the size.
    EXPECT_TRUE(EncodeBmp(0, 5, Bytes(3).data()).empty());
    EXPECT_TRUE(EncodeBmp(5, 0, Bytes(3).data()).empty());
}

// Five digits are a minimum width, not a limit: 42 is filled up to 00042, while 100000 simply
// takes six digits.
TEST(BmpSeries, Names) {
    EXPECT_EQ("shot00000.bmp", SeriesName("shot", 0));
    EXPECT_EQ("image00042.bmp", SeriesName("image", 42));
    EXPECT_EQ("shot99999.bmp", SeriesName("shot", 99999));
    EXPECT_EQ("shot100000.bmp", SeriesName("shot", 100000));
    EXPECT_EQ("image2147483647.bmp", SeriesName("image", 2147483647L));
}

TEST(BmpSeries, TakesSmallestFreeNumberAndNeverOverwrites) {
    ScopedWorkDir dir("kestravo_bmp");
    // Each file holds its own name as content, so an overwritten file can be recognised later. The
    // numbers leave a gap at 2 to 4, which separates "smallest free" from "one after the largest".
    for (const char* name : {"shot00000.bmp", "shot00001.bmp", "shot00005.bmp"}) std::ofstream(name) << name;
    const Bytes a = {1, 2, 3}, b = {4, 5};
    std::string why;
    EXPECT_EQ("shot00002.bmp", WriteSeriesFile("shot", a, &why));
    EXPECT_EQ("shot00003.bmp", WriteSeriesFile("shot", b, &why));
    EXPECT_EQ(a, ReadFile("shot00002.bmp"));
    EXPECT_EQ(b, ReadFile("shot00003.bmp"));
    for (const char* name : {"shot00000.bmp", "shot00001.bmp", "shot00005.bmp"}) {
        const Bytes old = ReadFile(name);
        EXPECT_EQ(std::string(name), std::string(old.begin(), old.end()));
    }
    // The other series counts on its own; no temporary file is left behind.
    EXPECT_EQ("image00000.bmp", WriteSeriesFile("image", a, &why));
    EXPECT_EQ((std::set<std::string>{"shot00000.bmp", "shot00001.bmp", "shot00002.bmp", "shot00003.bmp",
                                     "shot00005.bmp", "image00000.bmp"}),
              DirEntries());
}

// A palette of four plain colours, easy to tell apart in bytes.
struct FourColours {
    // The fractional entries show that colour bytes are truncated: entry 3 gives 0.5 * 255 = 127.5
    // -> 127, 0.25 * 255 = 63.75 -> 63 and 0.75 * 255 = 191.25 -> 191.
    float r[4] = {1.0f, 0.0f, 0.0f, 0.5f};
    float g[4] = {0.0f, 1.0f, 0.0f, 0.25f};
    float b[4] = {0.0f, 0.0f, 1.0f, 0.75f};
    // The palette is built from this object's own arrays, so the object should outlive every use
    // of the palette. The tests keep it in a local for that reason.
    ColorPalette palette() { return ColorPalette{4, r, g, b}; }
};

TEST(DataImage, OnePixelPerElementColouredByTheMeanOfItsCorners) {
    ScopedWorkDir dir("kestravo_bmp");
    InitGraphicBlock();
    const int w = 100, h = 50;
    const double lo = 0.0, hi = 4999.0;
    // Element e = x + y*w has mean e; its corners differ so only the mean gives e.
    std::vector<double> c0(w * h), c1(w * h), c2(w * h), c3(w * h);
    for (int e = 0; e < w * h; ++e) {
        // The offsets -3, +1, +5 and -3 add up to zero. No single corner and no pair of corners
        // averages to e, so a missing or doubled corner changes the result.
        c0[e] = e - 3.0;
        c1[e] = e + 1.0;
        c2[e] = e + 5.0;
        c3[e] = e - 3.0;
    }
    const ColorPalette pal = GetGraphicBlock()->Palettes[0];
    std::string out = CaptureStdout([&] {
        EXPECT_EQ(1, WriteBmp(w, h, c0.data(), c1.data(), c2.data(), c3.data(), lo, hi, pal));
    });
    EXPECT_EQ("\nWrite BMP\nWrote image00000.bmp\n", out);
    // LastSaid gives the last message without its line end, and without the "Write BMP" line
    // before it.
    EXPECT_EQ("Wrote image00000.bmp", LastSaid());
    const Bytes f = ReadFile("image00000.bmp");
    // A row of 100 pixels takes 300 bytes, already a multiple of 4, so the size is 54 + 50 * 300.
    ASSERT_EQ(15054u, f.size());
    ExpectHeader(f, w, h, 0);
    auto pixel = [&](int x, int y) {
        // The file stores blue first; reading the three bytes backwards lets the expected values
        // be written as red, green, blue.
        const size_t at = 54 + 300u * y + 3u * x;
        return std::vector<int>{f[at + 2], f[at + 1], f[at]};  // as red, green, blue
    };
    // Hand values: mean 0 -> entry 0 (0.647, 0, 1); mean 4999 -> entry 31 (1, 0, 0);
    // mean 2500 -> trunc(2500/4999*31 + 0.499) = 16, entry (0, 1, 0.4).
    EXPECT_EQ((std::vector<int>{164, 0, 255}), pixel(0, 0));
    EXPECT_EQ((std::vector<int>{255, 0, 0}), pixel(99, 49));
    EXPECT_EQ((std::vector<int>{0, 255, 102}), pixel(0, 25));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Besides the hand values, each pixel is compared with PickColor for its element's
            // mean. The conversion to bytes truncates: 0.647 * 255 = 164.985 gives 164, where
            // rounding would give 165.
            const int k = PickColor(32, lo, hi, x + y * w);
            ASSERT_EQ((std::vector<int>{static_cast<int>(pal.Red[k] * 255), static_cast<int>(pal.Green[k] * 255),
                                        static_cast<int>(pal.Blue[k] * 255)}),
                      pixel(x, y))
                << x << "," << y;
        }
}

TEST(DataImage, ValuesOutsideTheScaleOrNotFiniteStayInsideThePalette) {
    ScopedWorkDir dir("kestravo_bmp");
    FourColours four;
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    // Means: below the scale, above it, NaN, +inf, -inf, and one inside (index 2).
    std::vector<double> v = {-50.0, 50.0, nan, inf, -inf, 0.6};
    const int n = static_cast<int>(v.size());
    // The same vector serves as all four corners, so each element's mean is its own value,
    // including NaN and the infinities.
    std::string out = CaptureStdout([&] { EXPECT_EQ(1, WriteBmp(n, 1, v.data(), v.data(), v.data(), v.data(), 0.0, 1.0, four.palette())); });
    const Bytes f = ReadFile("image00000.bmp");
    ASSERT_EQ(54u + 20u, f.size());  // 18 bytes of pixels + 2 padding
    // Values below the scale take the first entry and values above it the last, but infinities are
    // not clamped: they turn grey like NaN. The inside value 0.6 lands on trunc(0.6 * 3 + 0.499) =
    // 2, which is blue.
    const std::vector<std::vector<int>> expect = {
        {0, 0, 255}, {191, 63, 127}, {128, 128, 128}, {128, 128, 128}, {128, 128, 128}, {255, 0, 0}};  // as B, G, R
    for (int x = 0; x < n; ++x) {
        SCOPED_TRACE(x);
        EXPECT_EQ(expect[x], (std::vector<int>{f[54 + 3 * x], f[55 + 3 * x], f[56 + 3 * x]}));
    }
    // A scale of zero width gives no finite position: grey, never a read outside the palette.
    std::vector<double> one = {3.0};
    // Here the position would be 0 / 0. The first image is still in the directory, so this one
    // gets number 1.
    CaptureStdout([&] { EXPECT_EQ(1, WriteBmp(1, 1, one.data(), one.data(), one.data(), one.data(), 3.0, 3.0, four.palette())); });
    const Bytes g = ReadFile("image00001.bmp");
    ASSERT_EQ(58u, g.size());
    EXPECT_EQ((std::vector<int>{128, 128, 128}), (std::vector<int>{g[54], g[55], g[56]}));
}

TEST(DataImage, FileThatCannotBeCreatedNamesFileAndReasonAndLeavesNothing) {
    ScopedWorkDir dir("kestravo_bmp");
    FourColours four;
    std::vector<double> v = {0.5};
    // A working directory that no longer exists: nothing can be created in it.
    std::filesystem::create_directory("gone");
    // Asserted because, if the change failed, the image would be written into the valid temporary
    // directory and the test would check the wrong thing.
    ASSERT_EQ(0, chdir("gone"));
    // The path starts from the temporary directory because a plain "gone" would be looked up
    // inside the directory being removed.
    std::filesystem::remove(std::filesystem::path(dir.path()) / "gone");
    std::string out = CaptureStdout([&] { EXPECT_EQ(0, WriteBmp(1, 1, v.data(), v.data(), v.data(), v.data(), 0.0, 1.0, four.palette())); });
    // Go back before listing anything: DirEntries reads ".", which does not exist while the
    // process sits in the removed directory.
    ASSERT_EQ(0, chdir(dir.path().c_str()));
    EXPECT_EQ("\nWrite BMP\nCannot write image00000.bmp: No such file or directory; no file written\n", out);
    EXPECT_EQ("Cannot write image00000.bmp: No such file or directory; no file written", LastSaid());

    // An empty level: one line with the reason, no file.
    out = CaptureStdout([&] { EXPECT_EQ(0, WriteBmp(0, 3, v.data(), v.data(), v.data(), v.data(), 0.0, 1.0, four.palette())); });
    EXPECT_EQ("\nWrite BMP\nCannot write image00000.bmp: the image has no pixels; no file written\n", out);
    // Covers both failures, since "gone" itself has been removed by now.
    EXPECT_TRUE(DirEntries().empty());
}

// Each test starts from freshly initialised records without windows. The solver block, graphic
// block and hooks are reached through global accessors, so what a test changes there has to be
// undone or initialised again.
class ViewActions : public ::testing::Test {
public:
    void SetUp() override { InitRecordsWithoutWindows(); }
    void TearDown() override {
        // The hook may hold a lambda that captures a test's locals by reference; those are gone
        // once the test body ends.
        GetUiHooks().screenshot = nullptr;
        if (SolveBlock* sb = GetSolveBlock()) ReleaseSolveBlock(sb);
    }
    // A plane grid of 10 x 6 elements on its finest level, one material everywhere.
    void MakeGrid() {
        SolveBlock* sb = GetSolveBlock();
        sb->NumLevels = 2;
        // Two levels starting from 5 x 3 elements: level 0 is the coarse one and level 1 has 10 x
        // 6.
        CreateFlexibleMeshes(5, 3, 2, &sb->Levels);
        ASSERT_NE(nullptr, sb->Levels);
        sb->MeshFlag = 1;
        MaterialBlock* m = nullptr;
        InitMaterialBlock(1, &m);
        m[0].EModulMat = 30000.0;
        m[0].Nu = 0.2;
        InstallMaterialTable(m, 1);
        GraphicBlock* g = GetGraphicBlock();
        // Level numbers start at 0, so 1 selects the finest of the two levels.
        g->ShowLevel = g->DetailLevel = 1;
    }
};

TEST_F(ViewActions, ViewSelectTakesOnlyEntriesOfTheCurrentMenu) {
    CaptureStdout([] { EXPECT_EQ(1, ViewSelect("Stress Sxy")); });
    EXPECT_STREQ("Stress Sxy", GetGraphicBlock()->SelectObject);
    // Choosing a view raises PostFlag, which marks the shown values as stale.
    EXPECT_EQ(1, GetGraphicBlock()->PostFlag);
    // "Strain Ezz" is a 3D entry: refused in a plane model, the choice stays.
    const std::string out = CaptureStdout([] { EXPECT_EQ(0, ViewSelect("Strain Ezz")); });
    // rfind with position 0 matches only at the start of the text, so the rest of the menu list is
    // left open.
    EXPECT_EQ(0u, out.rfind("No view 'Strain Ezz' for the 2D model (Nothing, Material Type,", 0)) << out;
    EXPECT_STREQ("Stress Sxy", GetGraphicBlock()->SelectObject);
    // The same name is accepted once the model is 3D, which shows that the menu depends on the
    // current dimension.
    PutGetModelDim(0, 3);
    CaptureStdout([] { EXPECT_EQ(1, ViewSelect("Strain Ezz")); });
    EXPECT_STREQ("Strain Ezz", GetGraphicBlock()->SelectObject);
}

TEST_F(ViewActions, DataImageRefusals) {
    ScopedWorkDir dir("kestravo_bmp");
    // A case prepares the records through the fixture pointer, because MakeGrid is a member, and
    // names the one line DataImage must print.
    struct Case {
        const char* what;
        std::function<void(ViewActions*)> setUp;
        const char* line;
    };
    const Case cases[] = {
        {"no grid", [](ViewActions*) {}, "No grid yet: no data image written"},
        {"nothing chosen", [](ViewActions* t) { t->MakeGrid(); }, "No field chosen to view: no data image written"},
        {"no such level",
         [](ViewActions* t) {
             t->MakeGrid();
             // Written straight into the record, which bypasses the menu check of ViewSelect.
             std::strcpy(GetGraphicBlock()->SelectObject, "Material Type");
             // MakeGrid creates levels 0 and 1, so 2 is the first number out of range.
             GetGraphicBlock()->DetailLevel = 2;
         },
         "Detail level 2 does not exist: no data image written"},
        {"no such palette",
         [](ViewActions* t) {
             t->MakeGrid();
             std::strcpy(GetGraphicBlock()->SelectObject, "Material Type");
             // The palettes run from 0 to 9, so 10 is just past the end.
             GetGraphicBlock()->ActPalette = 10;
         },
         "Palette 10 does not exist: no data image written"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // SetUp runs once per test, not once per case; without this reset a case would inherit the
        // grid and settings of the one before.
        InitRecordsWithoutWindows();
        c.setUp(this);
        const std::string out = CaptureStdout([] { EXPECT_EQ(0, DataImage()); });
        EXPECT_EQ(std::string(c.line) + "\n", out);
        EXPECT_TRUE(DirEntries().empty());
    }
}

TEST_F(ViewActions, DataImageOfTheDrawnLevel) {
    ScopedWorkDir dir("kestravo_bmp");
    MakeGrid();
    std::strcpy(GetGraphicBlock()->SelectObject, "Material Type");
    // Marks the values as stale, so the 0 checked after the call shows that DataImage has brought
    // them up to date.
    GetGraphicBlock()->PostFlag = 1;
    CaptureStdout([] { EXPECT_EQ(1, DataImage()); });
    EXPECT_EQ(0, GetGraphicBlock()->PostFlag);
    // 10 x 6 elements: 30 bytes per row + 2 padding. Material 0 everywhere is a field
    // that is 0 everywhere: scale -1 .. 1, every pixel in the middle colour, entry
    // trunc(0.5 * 31 + 0.499) = 15 of palette 0, (0, 1, 0.549).
    const Bytes f = ReadFile("image00000.bmp");
    ExpectHeader(f, 10, 6, 2);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 10; ++x) {
            // A row takes 32 bytes with its padding. The expected bytes are in file order, blue
            // first: 0.549 * 255 = 139.995 gives 139.
            const size_t at = 54 + 32u * y + 3u * x;
            ASSERT_EQ((std::vector<int>{139, 255, 0}), (std::vector<int>{f[at], f[at + 1], f[at + 2]})) << x << "," << y;
        }
}

TEST_F(ViewActions, ScreenshotGoesThroughTheInstalledRenderer) {
    // Without a renderer: refused with one line.
    std::string out = CaptureStdout([] { EXPECT_EQ(0, Screenshot()); });
    EXPECT_EQ("This program has no offscreen renderer: no screenshot written\n", out);

    int calls = 0, gotW = 0, gotH = 0;
    // Records the size it is given; its return value becomes the result of Screenshot.
    GetUiHooks().screenshot = [&](int w, int h) {
        ++calls;
        gotW = w;
        gotH = h;
        return 1;
    };
    // Called without arguments, Screenshot asks for 995 x 545.
    EXPECT_EQ(1, Screenshot());
    EXPECT_EQ(995, gotW);
    EXPECT_EQ(545, gotH);
    EXPECT_EQ(1, Screenshot(320, 200));
    EXPECT_EQ(320, gotW);
    EXPECT_EQ(200, gotH);
    // Zero, a negative side and one more than the maximum, 8193, cover both ends of the range, in
    // width and in height.
    for (auto [w, h] : {std::pair{0, 10}, std::pair{10, -1}, std::pair{kMaxShotSide + 1, 10}}) {
        out = CaptureStdout([&] { EXPECT_EQ(0, Screenshot(w, h)); });
        EXPECT_EQ("Screenshot size " + std::to_string(w) + " x " + std::to_string(h) + " is outside 1 .. 8192: no file written\n",
                  out);
    }
    // Still two calls: sizes out of range are refused before the renderer is reached.
    EXPECT_EQ(2, calls);
    // A renderer that reports failure makes Screenshot fail too, even with a valid size.
    GetUiHooks().screenshot = [](int, int) { return 0; };
    EXPECT_EQ(0, Screenshot(8, 8));
}

TEST_F(ViewActions, GraphicFieldsBySettingName) {
    GraphicBlock* g = GetGraphicBlock();
    std::string why;
    EXPECT_TRUE(SetGraphicField("Zoomfactor", 2.5, &why));
    EXPECT_EQ(2.5f, g->Zoomfactor);
    EXPECT_TRUE(SetGraphicField("transY", -0.25, &why));
    EXPECT_EQ(-0.25, g->transY);
    EXPECT_TRUE(SetGraphicField("ActPalette", 9, &why));
    EXPECT_EQ(9, g->ActPalette);
    // Cleared first, so the 1 seen below must come from changing the smoothing setting.
    g->PostFlag = 0;
    EXPECT_TRUE(SetGraphicField("PostSmoothFlag", 0, &why));
    EXPECT_EQ(0, g->PostSmoothFlag);
    EXPECT_EQ(1, g->PostFlag);  // the shown values are stale

    struct Bad {
        const char* field;
        double value;
        const char* why;
    };
    // Whole-number settings refuse 1.5 instead of truncating it, and 1e300 is refused because a
    // float ends near 3.4e38.
    const Bad bad[] = {
        {"ActPalette", 10, "ActPalette takes a whole number from 0 to 9"},
        {"ActPalette", 1.5, "ActPalette takes a whole number from 0 to 9"},
        {"Zoomfactor", 0, "Zoomfactor takes a number greater than 0"},
        {"Deflect", 1e300, "Deflect takes a number within single precision"},
        {"ShowValues", 2, "ShowValues takes a whole number from 0 to 1"},
        {"RunFlag", 3, "unknown view setting 'RunFlag'"},
    };
    const GraphicBlock before = *g;
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.field);
        EXPECT_FALSE(SetGraphicField(b.field, b.value, &why));
        EXPECT_EQ(b.why, why);
    }
    // Comparing the whole record also catches a refused setting that changed some other field.
    EXPECT_EQ(0, std::memcmp(&before, g, sizeof before));
    // Each listed name must be accepted by the setter. Zero is valid for all of them but
    // Zoomfactor, which has to be positive and therefore gets 1.
    for (const std::string& name : GraphicFieldNames()) EXPECT_TRUE(SetGraphicField(name, 0 + (name == "Zoomfactor"), &why)) << name;
}

}  // namespace
