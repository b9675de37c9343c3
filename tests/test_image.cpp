// Structures from bitmaps and the grid for a pixel count. Every bitmap is written here,
// byte by byte, into a scratch directory that the test makes its working directory.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "app/actions.h"
#include "core/run_control.h"
#include "core/solve_block.h"
#include "core/ui_hooks.h"
#include "graphics/graphic_block.h"
#include "grid/grid.h"
#include "meso/image.h"
#include "meso/materials.h"
#include "support/capture.h"
#include "support/temp_dir.h"

namespace {

using Colour = std::function<int(int col, int row)>;  // 0xRRGGBB of pixel (col, row), row 0 at the bottom

// Writes v low byte first into four bytes that must already exist, since the vector is not grown.
// The cast to unsigned makes the shifts well defined for negative values, so -4 is stored as FC FF
// FF FF.
void Put32(std::vector<unsigned char>& b, int at, int v) {
    const unsigned u = static_cast<unsigned>(v);
    for (int k = 0; k < 4; ++k) b[at + k] = static_cast<unsigned char>(u >> (8 * k));
}

// An uncompressed 24-bit bitmap; `gap` extra header bytes (a later header version)
// sit between the 54-byte header and the pixels, whose offset the header names.
std::vector<unsigned char> BmpBytes(int w, int h, const Colour& colour, int gap = 0) {
    // Bitmap rows fill whole groups of four bytes. For w = 3 the row has 9 bytes, 9 % 4 = 1, so 3
    // are added; for w = 4 the inner result is 4, which the outer % 4 turns into 0.
    const int pad = (4 - (3 * w) % 4) % 4;
    const int offset = 54 + gap;
    std::vector<unsigned char> b(offset, 0);
    b[0] = 'B';
    b[1] = 'M';
    Put32(b, 10, offset);
    // The information header grows with the gap, so its stated size and the pixel offset agree: a
    // gap of 84 gives 124 here and an offset of 138.
    Put32(b, 14, 40 + gap);
    Put32(b, 18, w);
    Put32(b, 22, h);
    b[26] = 1;
    b[28] = 24;
    // Byte count of the pixels with padding, 2 * (9 + 3) = 24 for a 3x2 image.
    Put32(b, 34, h * (3 * w + pad));
    // The filler is not zero, so a reader that took these bytes for pixels would find a colour the
    // image does not have.
    for (int k = 54; k < offset; ++k) b[k] = 0xAB;  // header fields that are not pixels
    // A positive height means that rows are stored from the bottom up, so row 0 goes first.
    for (int row = 0; row < h; ++row) {
        for (int col = 0; col < w; ++col) {
            const int c = colour(col, row);
            b.push_back(static_cast<unsigned char>(c & 255));          // blue
            b.push_back(static_cast<unsigned char>((c >> 8) & 255));   // green
            b.push_back(static_cast<unsigned char>((c >> 16) & 255));  // red
        }
        // Padding is not zero either: a reader that failed to skip it would shift the next row and
        // pick up false colours.
        for (int k = 0; k < pad; ++k) b.push_back(0xEE);
    }
    // The total size is known only now, after all pixels have been appended; a 3x2 image gives 54
    // + 24 = 78.
    Put32(b, 2, static_cast<int>(b.size()));
    return b;
}

// The default name is the one ReadBmp opens, relative to the working directory. A failed ASSERT
// leaves only this helper, not the calling test.
void WriteFile(const std::vector<unsigned char>& bytes, const char* name = "bmpname.bmp") {
    std::FILE* f = std::fopen(name, "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// Everything a read may change.
struct Snapshot {
    // Pointers are compared by address, not by content, so equality means that the model still
    // refers to the same arrays.
    MGBlock* levels;
    int numLevels, meshFlag, preCondFlag;
    MaterialBlock* materials;
    int numMaterials;
    int paletteCount;
    float* paletteRed;
    int dim, showLevel, detailLevel;
    // A copy of the finest level's material numbers, which also catches a change made in place;
    // empty without a mesh.
    std::vector<int> field;
    bool operator==(const Snapshot&) const = default;
};

Snapshot Take() {
    const SolveBlock* sb = GetSolveBlock();
    const GraphicBlock* gb = GetGraphicBlock();
    // The initialisers follow the order in which Snapshot declares its members, so a new member
    // needs its value at the matching place.
    Snapshot s{sb->Levels, sb->NumLevels, sb->MeshFlag, sb->PreCondFlag, sb->Materials, sb->NumMaterials,
               gb->Palettes[9].NumColors, gb->Palettes[9].Red, GetModelDim(), gb->ShowLevel, gb->DetailLevel, {}};
    // Levels is read only when a mesh exists, so a snapshot can also be taken of an empty model.
    if (sb->MeshFlag == 1) {
        const MGBlock& f = sb->Levels[sb->NumLevels - 1];
        // A plane level has nez = 0, which must count as one layer or the copy would be empty; a
        // 4x2 image gives 8 entries.
        s.field.assign(f.EModulInt, f.EModulInt + f.nex * f.ney * (f.nez > 0 ? f.nez : 1));
    }
    return s;
}

// Gives each test a newly initialised global model and a scratch directory, and records the
// interface callbacks so that a test can check both their arguments and how often they came.
class ImageRead : public ::testing::Test {
protected:
    void SetUp() override {
        InitSolveBlock();
        InitGraphicBlock();
        PutGetModelDim(0, 2);
        // Clears all hooks first, so that only the three recorders below are set.
        GetUiHooks() = UiHooks{};
        GetUiHooks().setLevelCounters = [this](int finest) { counters.push_back(finest); };
        GetUiHooks().showViewChoice = [this](int dim) { viewChoices.push_back(dim); };
        GetUiHooks().redraw = [this] { ++redraws; };
    }
    void TearDown() override {
        ReleaseSolveBlock(GetSolveBlock());
        // The recorders capture this fixture, which is destroyed after the test; left in place
        // they would point to a dead object.
        GetUiHooks() = UiHooks{};
        // The dimension is global, and some tests leave it at 3.
        PutGetModelDim(0, 2);
    }
    // Returns what ReadBmp printed and passes its return value out through result.
    std::string Read(int* result) {
        return CaptureStdout([&] { *result = ReadBmp(); });
    }
    // Levels run from coarse to fine, so the last is the finest. At least one level must exist.
    const MGBlock& Finest() {
        const SolveBlock* sb = GetSolveBlock();
        return sb->Levels[sb->NumLevels - 1];
    }
    std::vector<int> counters, viewChoices;
    int redraws = 0;

private:
    ScopedWorkDir workDir_{"kestravo_image"};
};

// Material numbers of a colour field: ranks by decreasing colour value.
std::vector<int> ExpectedField(int w, int h, const Colour& colour, std::vector<int>* sortedColours) {
    // Descending order makes the largest colour value the first, which becomes material 0.
    std::set<int, std::greater<int>> distinct;
    for (int row = 0; row < h; ++row)
        for (int col = 0; col < w; ++col) distinct.insert(colour(col, row));
    sortedColours->assign(distinct.begin(), distinct.end());
    std::vector<int> field(w * h);
    for (int row = 0; row < h; ++row)
        for (int col = 0; col < w; ++col) {
            const int c = colour(col, row);
            // The position in the sorted list is the material number. The search cannot miss,
            // because the list was gathered from the same pixels.
            field[col + row * w] = static_cast<int>(
                std::find(sortedColours->begin(), sortedColours->end(), c) - sortedColours->begin());
        }
    return field;
}

TEST_F(ImageRead, PrintsTheHeaderAndBuildsOneElementPerPixel) {
    // Six colours whose red and blue differ, so a swapped byte order shows.
    const int colours[6] = {0x102030, 0x302010, 0xFFFFFF, 0x000000, 0x00FF00, 0x0000FF};
    const Colour c = [&](int col, int row) { return colours[col + 3 * row]; };
    WriteFile(BmpBytes(3, 2, c));
    int r = 0;
    // The numbered values are the four bytes of each header field, low byte first, and pp is the
    // row padding, 3 for a width of 3. An odd width cannot be halved, hence one level.
    EXPECT_EQ(Read(&r),
              "\nRead BMP\n"
              "1: 3\n2: 0\n3: 0\n4: 0\nBMP-Width = 3"
              "1: 2\n2: 0\n3: 0\n4: 0\nBMP-Height = 2"
              "\npp: 3\n"
              "b1 3 b2 2\nNumber of levels = 1\npp: 3\n"
              "number of colors 6\n"
              "Reading of bmp is finished \n");
    ASSERT_EQ(r, 1);

    const SolveBlock* sb = GetSolveBlock();
    ASSERT_EQ(sb->NumLevels, 1);
    const MGBlock& f = Finest();
    EXPECT_EQ(f.nex, 3);
    EXPECT_EQ(f.ney, 2);
    EXPECT_EQ(f.la, 1.0);
    EXPECT_EQ(f.lb, 1.0);
    // 0xFFFFFF > 0x302010 > 0x102030 > 0x00FF00 > 0x0000FF > 0
    EXPECT_EQ(std::vector<int>(f.EModulInt, f.EModulInt + 6), (std::vector<int>{2, 1, 0, 5, 3, 4}));
    // The read sets only material numbers: element moduli stay 0 even though the table entries
    // below hold a modulus.
    for (int e = 0; e < 6; ++e) {
        EXPECT_EQ(f.EModul[e], 0.0);
        EXPECT_EQ(f.ColorIndex[e], 0);
    }
    ASSERT_EQ(sb->NumMaterials, 6);
    for (int m = 0; m < 6; ++m) {
        EXPECT_EQ(sb->Materials[m].EModulMat, 12345.0);
        EXPECT_EQ(sb->Materials[m].Nu, 0.234);
        EXPECT_EQ(sb->Materials[m].Visible, 1);
    }
    const ColorPalette& p = GetGraphicBlock()->Palettes[9];
    ASSERT_EQ(p.NumColors, 6);
    // Entry 1 belongs to material 1, colour 0x302010, with each channel scaled to 0..1. Its red
    // and blue differ, so swapped channels would fail here.
    EXPECT_FLOAT_EQ(p.Red[1], 0x30 / 255.0f);
    EXPECT_FLOAT_EQ(p.Green[1], 0x20 / 255.0f);
    EXPECT_FLOAT_EQ(p.Blue[1], 0x10 / 255.0f);
    EXPECT_FLOAT_EQ(p.Red[4], 0.0f);
    EXPECT_FLOAT_EQ(p.Blue[4], 1.0f);
    EXPECT_EQ(GetModelDim(), 2);
    EXPECT_TRUE(viewChoices.empty());
}

TEST_F(ImageRead, LevelsAndFieldForSeveralSizes) {
    struct Case {
        int w, h;
        int levels, b1, b2, pad;
    };
    // Both sides are halved together as long as both are even: 24x40 goes through 12x20 and 6x10
    // to 3x5, four levels. 256x128 ends at 4x2 after seven levels and is not taken down to 2x1.
    const Case cases[] = {
        {3, 2, 1, 3, 2, 3}, {4, 3, 1, 4, 3, 0}, {5, 1, 1, 5, 1, 1}, {1, 5, 1, 1, 5, 1},
        {6, 4, 2, 3, 2, 2}, {256, 128, 7, 4, 2, 0}, {255, 255, 1, 255, 255, 3}, {24, 40, 4, 3, 5, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.w << "x" << k.h);
        // At most five colours, and the factor 4 carries nothing from one channel into the next.
        // Small images may show fewer, 3x2 only four, so the counts are checked against the sorted
        // list.
        const Colour c = [](int col, int row) { return ((col * 7 + row * 13) % 5) * 0x1F0F07; };
        WriteFile(BmpBytes(k.w, k.h, c));
        // All cases share one fixture; without this the list would still hold the levels of
        // earlier sizes.
        counters.clear();
        int r = 0;
        const std::string out = Read(&r);
        ASSERT_EQ(r, 1) << out;
        char expect[160];
        std::snprintf(expect, sizeof expect, "\npp: %i\nb1 %i b2 %i\nNumber of levels = %i\npp: %i\n", k.pad, k.b1,
                      k.b2, k.levels, k.pad);
        EXPECT_NE(out.find(expect), std::string::npos) << out;

        const SolveBlock* sb = GetSolveBlock();
        ASSERT_EQ(sb->NumLevels, k.levels);
        EXPECT_EQ(sb->Levels[0].nex, k.b1);
        EXPECT_EQ(sb->Levels[0].ney, k.b2);
        EXPECT_EQ(Finest().nex, k.w);
        EXPECT_EQ(Finest().ney, k.h);
        EXPECT_EQ(GetGraphicBlock()->ShowLevel, k.levels - 1);
        EXPECT_EQ(GetGraphicBlock()->DetailLevel, k.levels - 1);
        // The whole list is compared, so a second call of the hook would fail as well.
        EXPECT_EQ(counters, std::vector<int>{k.levels - 1});
        EXPECT_EQ(sb->PreCondFlag, 1);

        std::vector<int> sorted;
        const std::vector<int> want = ExpectedField(k.w, k.h, c, &sorted);
        EXPECT_EQ(std::vector<int>(Finest().EModulInt, Finest().EModulInt + k.w * k.h), want);
        EXPECT_EQ(sb->NumMaterials, static_cast<int>(sorted.size()));
        EXPECT_EQ(GetGraphicBlock()->Palettes[9].NumColors, static_cast<int>(sorted.size()));
    }
}

TEST_F(ImageRead, BlackAndWhiteGivesWhiteZero) {
    // White has the larger value and so ranks 0, black 1. Pixel (0, 0) is black and must give
    // material 1.
    const Colour c = [](int col, int row) { return (col + 2 * row) % 7 == 0 ? 0x000000 : 0xFFFFFF; };
    WriteFile(BmpBytes(10, 6, c));
    int r = 0;
    Read(&r);
    ASSERT_EQ(r, 1);
    const MGBlock& f = Finest();
    for (int row = 0; row < 6; ++row)
        for (int col = 0; col < 10; ++col) EXPECT_EQ(f.EModulInt[col + 10 * row], c(col, row) ? 0 : 1);
    EXPECT_EQ(GetSolveBlock()->NumMaterials, 2);
    const ColorPalette& p = GetGraphicBlock()->Palettes[9];
    ASSERT_EQ(p.NumColors, 2);
    EXPECT_EQ(p.Red[0], 1.0f);
    EXPECT_EQ(p.Green[0], 1.0f);
    EXPECT_EQ(p.Blue[0], 1.0f);
    EXPECT_EQ(p.Red[1], 0.0f);
}

TEST_F(ImageRead, PixelsStartWhereTheHeaderSays) {
    const Colour c = [](int col, int row) { return col == row ? 0x00FF00 : 0x0000FF; };
    // The 84 filler bytes are 0xAB, so reading from byte 54 would add a foreign colour and break
    // the count of two materials.
    WriteFile(BmpBytes(5, 5, c, 84));  // 138-byte header
    int r = 0;
    Read(&r);
    ASSERT_EQ(r, 1);
    std::vector<int> sorted;
    EXPECT_EQ(std::vector<int>(Finest().EModulInt, Finest().EModulInt + 25), ExpectedField(5, 5, c, &sorted));
    EXPECT_EQ(GetSolveBlock()->NumMaterials, 2);
}

TEST_F(ImageRead, SecondReadReplacesTableAndPalette) {
    WriteFile(BmpBytes(4, 4, [](int col, int) { return col * 0x010101; }));
    int r = 0;
    Read(&r);
    ASSERT_EQ(r, 1);
    EXPECT_EQ(GetGraphicBlock()->Palettes[9].NumColors, 4);
    // Fewer colours than before, so a table or palette that was extended instead of replaced would
    // still count more than 2. Red, 0xFF0000, ranks before green, 0x00FF00.
    WriteFile(BmpBytes(8, 2, [](int col, int row) { return col < 4 && row == 0 ? 0xFF0000 : 0x00FF00; }));
    Read(&r);
    ASSERT_EQ(r, 1);
    const ColorPalette& p = GetGraphicBlock()->Palettes[9];
    ASSERT_EQ(p.NumColors, 2);
    EXPECT_EQ(p.Red[0], 1.0f);
    EXPECT_EQ(p.Green[1], 1.0f);
    EXPECT_EQ(GetSolveBlock()->NumMaterials, 2);
    EXPECT_EQ(Finest().nex, 8);
}

TEST_F(ImageRead, ASolidModelBecomesAPlaneModel) {
    // A 3D hierarchy of one 4x4x4 level with its preconditioner level.
    PutGetModelDim(0, 3);
    SolveBlock* sb = GetSolveBlock();
    MGBlock* lv = nullptr;
    InitMGData(&lv, 1);
    InitMGBlock2and3d(4, 4, 4, 4, 4, 4, lv);
    sb->Levels = lv;
    sb->NumLevels = 1;
    sb->MeshFlag = 1;
    // Takes no arguments and works on the global model, so the levels, their number and the mesh
    // flag are set before it.
    InitPreMeshes();

    WriteFile(BmpBytes(6, 4, [](int col, int) { return col % 2 ? 0xFFFFFF : 0; }));
    int r = 0;
    Read(&r);
    ASSERT_EQ(r, 1);
    EXPECT_EQ(GetModelDim(), 2);
    EXPECT_EQ(viewChoices, std::vector<int>{2});
    const MGBlock& f = Finest();
    EXPECT_EQ(f.nez, 0);
    EXPECT_EQ(f.nnz, 1);
    EXPECT_EQ(f.NumDof, 2 * f.NumNodes);
    EXPECT_EQ(sb->PreCondFlag, 1);
    // The preconditioner levels must be rebuilt with the plane mesh; ones kept from the solid
    // would have a different number of unknowns.
    EXPECT_EQ(sb->PreLevels[sb->NumLevels - 1].NumDof, f.NumDof);
}

// A missing file is named, with the reason, in one line after the first.
TEST_F(ImageRead, MissingFileIsNamedInOneLine) {
    // Starts at 1, so the 0 expected below can only come from the call.
    int r = 1;
    EXPECT_EQ(Read(&r), "\nRead BMP\nbmpname.bmp: cannot open the file (No such file or directory); nothing was changed.\n");
    EXPECT_EQ(r, 0);
    EXPECT_EQ(GetSolveBlock()->MeshFlag, 0);
    EXPECT_EQ(GetSolveBlock()->NumMaterials, 0);
}

TEST_F(ImageRead, MalformedFilesChangeNothing) {
    // A model that a refused read must leave exactly as it is: a 4x2 image read before.
    WriteFile(BmpBytes(4, 2, [](int col, int) { return col * 0x202020; }));
    int r = 0;
    Read(&r);
    ASSERT_EQ(r, 1);
    PutGetModelDim(0, 3);  // pretend a solid model: a refused read must not switch it
    // Taken after the switch to 3, so the comparison also covers the dimension.
    const Snapshot before = Take();

    // Each row has 18 bytes and 2 of padding, so the four rows take 80 bytes and the file 134. The
    // cases below are measured against these sizes.
    const std::vector<unsigned char> good = BmpBytes(6, 4, [](int col, int row) { return col * row * 0x010203; });
    struct Case {
        const char* name;
        std::function<void(std::vector<unsigned char>&)> spoil;
        const char* says;  // part of the printed refusal
    };
    // Height 5 would need 100 pixel bytes where 80 exist. The byte cut off in the next case is
    // only padding, yet the file is refused. An offset of 0x7FFFFFF0 plus 80 exceeds a 32-bit int,
    // so a sum in int would wrap past the check.
    const Case cases[] = {
        {"signature", [](auto& b) { b[0] = 'X'; }, "signature"},
        {"8 bits per pixel", [](auto& b) { b[28] = 8; }, "Not a 24-bit RGB-Bitmap file!"},
        {"32 bits per pixel", [](auto& b) { b[28] = 32; }, "Not a 24-bit RGB-Bitmap file!"},
        {"zero width", [](auto& b) { Put32(b, 18, 0); }, "size"},
        {"negative height", [](auto& b) { Put32(b, 22, -4); }, "size"},
        {"absurd size", [](auto& b) { Put32(b, 18, 0x7FFFFFFF); }, "too large"},
        {"taller than the data", [](auto& b) { Put32(b, 22, 5); }, "fewer pixel bytes"},
        {"one byte short", [](auto& b) { b.pop_back(); }, "fewer pixel bytes"},
        {"pixels beyond the end", [](auto& b) { Put32(b, 10, 0x7FFFFFF0); }, "fewer pixel bytes"},
        {"header only in part", [](auto& b) { b.resize(40); }, "too short"},
        {"empty file", [](auto& b) { b.clear(); }, "too short"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case spoils its own copy, so faults do not add up.
        std::vector<unsigned char> bytes = good;
        c.spoil(bytes);
        WriteFile(bytes);
        // The successful first read has left an entry here; after clearing, any entry comes from
        // the refused read.
        counters.clear();
        viewChoices.clear();
        int res = 1;
        const std::string out = Read(&res);
        EXPECT_EQ(res, 0);
        EXPECT_NE(out.find(c.says), std::string::npos) << out;
        EXPECT_EQ(out.find("Reading of bmp is finished"), std::string::npos) << out;
        // Because the snapshot holds addresses, a refusal must come before the old levels, table
        // or palette are replaced.
        EXPECT_TRUE(Take() == before);
        EXPECT_TRUE(counters.empty());
        EXPECT_TRUE(viewChoices.empty());
    }
    // The one refusal with a fixed text ends without a line break.
    std::vector<unsigned char> bytes = good;
    bytes[28] = 16;
    WriteFile(bytes);
    EXPECT_EQ(Read(&r), "\nRead BMP\nNot a 24-bit RGB-Bitmap file!");
}

TEST_F(ImageRead, ReadImageButtonRefusedWhileSolvingRedrawsOtherwise) {
    WriteFile(BmpBytes(4, 4, [](int col, int) { return col; }));
    int r = 1;
    std::string out;
    {
        // The run counts as in progress until the end of this block, so the second click below
        // meets no running solve.
        SolverRunScope running;
        out = CaptureStdout([&] { r = MainWinReadImage(); });
    }
    EXPECT_EQ(r, 0);
    EXPECT_NE(out.find("refused"), std::string::npos) << out;
    EXPECT_EQ(out.find("Read BMP"), std::string::npos) << out;
    EXPECT_EQ(GetSolveBlock()->MeshFlag, 0);
    EXPECT_EQ(redraws, 0);

    // Cleared so that the 1 expected below shows that the successful read set it.
    GetGraphicBlock()->PostFlag = 0;
    CaptureStdout([&] { r = MainWinReadImage(); });
    EXPECT_EQ(r, 1);
    EXPECT_EQ(GetSolveBlock()->MeshFlag, 1);
    EXPECT_EQ(GetGraphicBlock()->PostFlag, 1);
    // One redraw in total: the refused click caused none.
    EXPECT_EQ(redraws, 1);
}

TEST_F(ImageRead, GridForAMaterialFileKeepsTheTable) {
    MaterialBlock* t = nullptr;
    InitMaterialBlock(3, &t);
    InstallMaterialTable(t, 3);
    // 8x6 halves once to 4x3 and stops there, because 3 is odd.
    ASSERT_EQ(ReadDataFile(8, 6), 1);
    const SolveBlock* sb = GetSolveBlock();
    ASSERT_EQ(sb->NumLevels, 2);
    EXPECT_EQ(sb->Levels[0].nex, 4);
    EXPECT_EQ(sb->Levels[0].ney, 3);
    // The side length is 1.0 on the coarse level too, although one of its elements spans two fine
    // ones in each direction.
    EXPECT_EQ(sb->Levels[0].la, 1.0);
    EXPECT_EQ(sb->Levels[1].nex, 8);
    EXPECT_EQ(sb->Levels[1].lb, 1.0);
    // The same address, not just equal contents: building the grid keeps the installed table.
    EXPECT_EQ(sb->Materials, t);
    EXPECT_EQ(sb->NumMaterials, 3);
    EXPECT_EQ(GetGraphicBlock()->ShowLevel, 1);
    EXPECT_EQ(counters, std::vector<int>{1});

    const Snapshot before = Take();
    // A zero side, a negative side, and a size whose element count, 2 to the power 40, does not
    // fit a 32-bit int.
    for (auto size : {std::pair{0, 5}, std::pair{5, -1}, std::pair{1 << 20, 1 << 20}}) {
        SCOPED_TRACE(testing::Message() << size.first << "x" << size.second);
        int res = 1;
        const std::string out = CaptureStdout([&] { res = ReadDataFile(size.first, size.second); });
        EXPECT_EQ(res, 0);
        // Exactly one line break, so each refusal is a single line.
        EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
        EXPECT_TRUE(Take() == before);
    }
}

}  // namespace
