// Plane material fields from pixel data. A 24-bit bitmap gives one element per pixel;
// its distinct colours (24-bit values red*65536 + green*256 + blue), sorted by
// decreasing value, become the material numbers and palette 9. The grid hierarchy
// halves the pixel counts while both stay even and above 2.
// Everything new is built and checked before anything old is released, so a refused
// file leaves grid, table, palette and model dimension as they were.
#include "meso/image.h"

#include <cstdio>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/report.h"
#include "core/run_control.h"
#include "core/solve_block.h"
#include "core/ui_hooks.h"
#include "graphics/graphic_block.h"
#include "grid/grid.h"
#include "meso/materials.h"
#include "post/display_fields.h"

namespace {

const char* const kBmpName = "bmpname.bmp";
const int kHeaderBytes = 54;  // file header (14) and information header (40)

// Colour table of palette 9 after an image was read; the palette points into it.
struct ImagePalette {
    std::vector<float> red, green, blue;
};
ImagePalette& HeldImagePalette() {
    static ImagePalette p;
    return p;
}

// Coarsest element counts and level count for a finest grid of nx x ny elements.
void HalveCounts(int nx, int ny, int* b1, int* b2, int* numLevels) {
    int a = nx, b = ny, L = 1;
    while (a % 2 == 0 && b % 2 == 0 && a > 2 && b > 2) {
        a /= 2;
        b /= 2;
        ++L;
    }
    *b1 = a;
    *b2 = b;
    *numLevels = L;
}

void RefuseGrid(int nx, int ny) {
    SayF("A grid of %i x %i elements does not fit on this machine; nothing was changed.\n", nx, ny);
    std::fflush(stdout);
}

// Releases the old hierarchy and installs the new one with its shown level.
void InstallPixelGrid(MGBlock* levels, int numLevels) {
    SolveBlock* sb = GetSolveBlock();
    if (sb->MeshFlag == 1) FreeSolveBlock(sb);
    sb->MeshFlag = 1;
    sb->Levels = levels;
    sb->NumLevels = numLevels;
    // The preconditioned solver works on these; they share the new levels' fields.
    InitPreMeshes();
    if (GraphicBlock* gb = GetGraphicBlock()) {
        gb->ShowLevel = numLevels - 1;
        gb->DetailLevel = numLevels - 1;
    }
    HookSetLevelCounters(numLevels - 1);
}

int ReadLE32(const std::vector<unsigned char>& d, int at) {
    const unsigned v = static_cast<unsigned>(d[at]) | static_cast<unsigned>(d[at + 1]) << 8 |
                       static_cast<unsigned>(d[at + 2]) << 16 | static_cast<unsigned>(d[at + 3]) << 24;
    return static_cast<int>(v);
}

void PrintBytes(const std::vector<unsigned char>& d, int at) {
    std::printf("1: %i\n", d[at]);
    std::printf("2: %i\n", d[at + 1]);
    std::printf("3: %i\n", d[at + 2]);
    std::printf("4: %i\n", d[at + 3]);
}

void RefuseImage(const char* why) {
    SayF("%s %s; nothing was changed.\n", kBmpName, why);
    std::fflush(stdout);
}

}  // namespace

int ReadDataFile(int nx, int ny) {
    if (nx < 1 || ny < 1 || !GridSizeFits(nx, ny, 0, 2)) {
        RefuseGrid(nx, ny);
        return 0;
    }
    int b1 = 0, b2 = 0, L = 1;
    HalveCounts(nx, ny, &b1, &b2, &L);
    MGBlock* levels = nullptr;
    CreateFlexibleMeshes(b1, b2, L, &levels);
    if (!levels) {
        RefuseGrid(nx, ny);
        return 0;
    }
    InstallPixelGrid(levels, L);
    return 1;
}

int ReadBmp() {
    // 1. Open; a missing file ends the action quietly.
    std::printf("\nRead BMP\n");
    std::fflush(stdout);
    std::FILE* fp = std::fopen(kBmpName, "rb");
    if (!fp) return 0;
    std::vector<unsigned char> data;
    {
        unsigned char buf[65536];
        size_t got;
        while ((got = std::fread(buf, 1, sizeof buf, fp)) > 0) data.insert(data.end(), buf, buf + got);
    }
    std::fclose(fp);

    // 2. Header: signature and 24 bits per pixel.
    if (data.size() < static_cast<size_t>(kHeaderBytes)) {
        RefuseImage("is too short to hold a bitmap header");
        return 0;
    }
    if (data[0] != 'B' || data[1] != 'M') {
        RefuseImage("is not a bitmap file (no \"BM\" signature)");
        return 0;
    }
    if (data[28] != 24) {
        std::printf("Not a 24-bit RGB-Bitmap file!");
        std::fflush(stdout);
        return 0;
    }

    // 3. Width, height and row padding.
    const int width = ReadLE32(data, 18);
    PrintBytes(data, 18);
    std::printf("BMP-Width = %i", width);
    const int height = ReadLE32(data, 22);
    PrintBytes(data, 22);
    std::printf("BMP-Height = %i", height);
    if (width <= 0 || height <= 0) {
        std::printf("\n");
        RefuseImage("has no valid size (width and height must be positive)");
        return 0;
    }
    const int pp = width % 4;
    std::printf("\npp: %i\n", pp);
    std::fflush(stdout);
    if (!GridSizeFits(width, height, 0, 2)) {
        RefuseImage("is too large for a grid on this machine");
        return 0;
    }
    // Pixel rows start where the file header says (54 for the plain information
    // header; later header versions put them further back).
    const long long announced = ReadLE32(data, 10);
    const long long offset = announced >= kHeaderBytes ? announced : kHeaderBytes;
    const long long rowBytes = 3LL * width + pp;
    if (offset + rowBytes * height > static_cast<long long>(data.size())) {
        RefuseImage("holds fewer pixel bytes than its header announces");
        return 0;
    }

    // 4. Grid for the pixel count; a plane model even when a solid one was loaded.
    int b1 = 0, b2 = 0, L = 1;
    HalveCounts(width, height, &b1, &b2, &L);
    std::printf("b1 %i b2 %i\n", b1, b2);
    std::printf("Number of levels = %i\n", L);
    std::printf("pp: %i\n", pp);
    std::fflush(stdout);
    MGBlock* levels = nullptr;
    CreateFlexibleMeshes(b1, b2, L, &levels);  // always plane levels
    if (!levels) {
        RefuseGrid(width, height);
        return 0;
    }

    // 5. Distinct colours in order of first appearance.
    auto colourAt = [&](int col, int row) {
        const unsigned char* px = &data[offset + row * rowBytes + 3LL * col];
        return px[2] * 65536 + px[1] * 256 + px[0];  // stored blue, green, red
    };
    std::vector<int> colours;
    colours.reserve(10);
    std::unordered_map<int, int> position;
    for (int row = 0; row < height; ++row)
        for (int col = 0; col < width; ++col) {
            const int c = colourAt(col, row);
            if (position.emplace(c, static_cast<int>(colours.size())).second) colours.push_back(c);
        }
    const int n = static_cast<int>(colours.size());
    std::printf("number of colors %i\n", n);
    std::fflush(stdout);

    // 6. Decreasing colour value: white is material 0.
    shellsort3(colours.data(), n, 1, 1, 5);
    for (int m = 0; m < n; ++m) position[colours[m]] = m;

    // 7. Material field of the finest level (row 0 is the bottom row) and the palette.
    MGBlock& fine = levels[L - 1];
    for (int row = 0; row < height; ++row)
        for (int col = 0; col < width; ++col) fine.EModulInt[col + row * width] = position[colourAt(col, row)];
    ImagePalette fresh;
    fresh.red.resize(n);
    fresh.green.resize(n);
    fresh.blue.resize(n);
    for (int m = 0; m < n; ++m) {
        fresh.red[m] = static_cast<float>((colours[m] >> 16) & 255) / 255.0f;
        fresh.green[m] = static_cast<float>((colours[m] >> 8) & 255) / 255.0f;
        fresh.blue[m] = static_cast<float>(colours[m] & 255) / 255.0f;
    }

    // 8. One fresh table entry per colour.
    MaterialBlock* table = nullptr;
    if (!InitMaterialBlock(n, &table)) {
        for (int k = 0; k < L; ++k) FreeMGBlock2and3d(&levels[k]);
        FreeMGData(levels);
        RefuseGrid(width, height);
        return 0;
    }
    for (int m = 0; m < n; ++m) {
        table[m].EModulMat = 12345;
        table[m].Nu = 0.234;
    }

    // Everything is in place: replace the old hierarchy, table and palette.
    InstallPixelGrid(levels, L);
    InstallMaterialTable(table, n);
    ImagePalette& held = HeldImagePalette();
    std::swap(held, fresh);
    if (GraphicBlock* gb = GetGraphicBlock()) {
        ColorPalette& p9 = gb->Palettes[9];
        p9.NumColors = n;
        p9.Red = held.red.data();
        p9.Green = held.green.data();
        p9.Blue = held.blue.data();
    }
    // The new hierarchy is installed: from now on the windows show, and the next mesh
    // builds, a plane model.
    if (GetModelDim() != 2) {
        PutGetModelDim(0, 2);
        ShowViewMenu(2);
    }

    // 9. Done.
    std::printf("Reading of bmp is finished \n");
    std::fflush(stdout);
    return 1;
}
