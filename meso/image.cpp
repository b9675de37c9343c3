// Plane material fields from pixel data. A 24-bit bitmap gives one element per pixel;
// its distinct colours (24-bit values red*65536 + green*256 + blue), sorted by
// decreasing value, become the material numbers and palette 9. The grid hierarchy
// halves the pixel counts while both stay even and above 2.
// Everything new is built and checked before anything old is released, so a refused
// file leaves grid, table, palette and model dimension as they were.
#include "meso/image.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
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
    InstallLevels(GetSolveBlock(), levels, numLevels);
    // The preconditioned solver works on these; they share the new levels' fields.
    InitPreMeshes();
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

void RefuseImage(const char* name, const char* why) {
    SayF("%s %s; nothing was changed.\n", name, why);
    std::fflush(stdout);
}

// The whole file; false when it cannot be opened.
bool ReadWholeFile(const char* name, std::vector<unsigned char>* data) {
    std::FILE* fp = std::fopen(name, "rb");
    if (!fp) return false;
    unsigned char buf[65536];
    size_t got;
    while ((got = std::fread(buf, 1, sizeof buf, fp)) > 0) data->insert(data->end(), buf, buf + got);
    std::fclose(fp);
    return true;
}

// Where the pixels of a 24-bit bitmap lie: width x height pixels, rows of 3 * width
// bytes plus pp padding bytes, the first row (the bottom one) at offset.
struct BmpLayout {
    int width = 0, height = 0, pp = 0;
    long long offset = 0, rowBytes = 0;
};

// Checks the header (signature, 24 bits per pixel, a size that fits, as many pixel
// bytes as it announces) and prints its size lines. False with one line when refused.
bool ReadBmpHeader(const std::vector<unsigned char>& data, const char* name, BmpLayout* bmp) {
    if (data.size() < static_cast<size_t>(kHeaderBytes)) {
        RefuseImage(name, "is too short to hold a bitmap header");
        return false;
    }
    if (data[0] != 'B' || data[1] != 'M') {
        RefuseImage(name, "is not a bitmap file (no \"BM\" signature)");
        return false;
    }
    if (data[28] != 24) {
        std::printf("Not a 24-bit RGB-Bitmap file!");
        std::fflush(stdout);
        return false;
    }
    const int width = ReadLE32(data, 18);
    PrintBytes(data, 18);
    std::printf("BMP-Width = %i", width);
    const int height = ReadLE32(data, 22);
    PrintBytes(data, 22);
    std::printf("BMP-Height = %i", height);
    if (width <= 0 || height <= 0) {
        std::printf("\n");
        RefuseImage(name, "has no valid size (width and height must be positive)");
        return false;
    }
    const int pp = width % 4;
    std::printf("\npp: %i\n", pp);
    std::fflush(stdout);
    if (!GridSizeFits(width, height, 0, 2)) {
        RefuseImage(name, "is too large for a grid on this machine");
        return false;
    }
    // Pixel rows start where the file header says (54 for the plain information
    // header; later header versions put them further back).
    const long long announced = ReadLE32(data, 10);
    const long long offset = announced >= kHeaderBytes ? announced : kHeaderBytes;
    const long long rowBytes = 3LL * width + pp;
    if (offset + rowBytes * height > static_cast<long long>(data.size())) {
        RefuseImage(name, "holds fewer pixel bytes than its header announces");
        return false;
    }
    *bmp = BmpLayout{width, height, pp, offset, rowBytes};
    return true;
}

// The 24-bit value red*65536 + green*256 + blue of one pixel (stored blue, green, red).
int ColourAt(const std::vector<unsigned char>& data, const BmpLayout& bmp, int col, int row) {
    const unsigned char* px = &data[bmp.offset + row * bmp.rowBytes + 3LL * col];
    return px[2] * 65536 + px[1] * 256 + px[0];
}

// The image's distinct colours sorted by decreasing value, and each colour's material
// number (its place in that order).
struct ImageColours {
    std::vector<int> values;
    std::unordered_map<int, int> material;
};

ImageColours CollectColours(const std::vector<unsigned char>& data, const BmpLayout& bmp) {
    ImageColours c;
    c.values.reserve(10);
    for (int row = 0; row < bmp.height; ++row)
        for (int col = 0; col < bmp.width; ++col) {
            const int v = ColourAt(data, bmp, col, row);
            if (c.material.emplace(v, static_cast<int>(c.values.size())).second) c.values.push_back(v);
        }
    const int n = static_cast<int>(c.values.size());
    std::printf("number of colors %i\n", n);
    std::fflush(stdout);
    shellsort3(c.values.data(), n, 1, 1, 5);
    for (int m = 0; m < n; ++m) c.material[c.values[m]] = m;
    return c;
}

ImagePalette PaletteOf(const std::vector<int>& colours) {
    ImagePalette p;
    const size_t n = colours.size();
    p.red.resize(n);
    p.green.resize(n);
    p.blue.resize(n);
    for (size_t m = 0; m < n; ++m) {
        p.red[m] = static_cast<float>((colours[m] >> 16) & 255) / 255.0f;
        p.green[m] = static_cast<float>((colours[m] >> 8) & 255) / 255.0f;
        p.blue[m] = static_cast<float>(colours[m] & 255) / 255.0f;
    }
    return p;
}

// Replaces the old hierarchy, table and palette 9 by the image's; from then on the
// windows show, and the next mesh builds, a plane model.
void InstallImage(MGBlock* levels, int numLevels, MaterialBlock* table, int n, ImagePalette* fresh) {
    InstallPixelGrid(levels, numLevels);
    InstallMaterialTable(table, n);
    ImagePalette& held = HeldImagePalette();
    std::swap(held, *fresh);
    if (GraphicBlock* gb = GetGraphicBlock()) {
        ColorPalette& p9 = gb->Palettes[9];
        p9.NumColors = n;
        p9.Red = held.red.data();
        p9.Green = held.green.data();
        p9.Blue = held.blue.data();
    }
    if (GetModelDim() != 2) {
        PutGetModelDim(0, 2);
        ShowViewMenu(2);
    }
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

int ReadBmp(const char* name) {
    // 1. Open; a file that cannot be read is named with the reason.
    std::printf("\nRead BMP\n");
    std::fflush(stdout);
    std::vector<unsigned char> data;
    if (!ReadWholeFile(name, &data)) {
        SayF("%s: cannot open the file (%s); nothing was changed.", name, std::strerror(errno));
        return 0;
    }

    // 2.-3. Header: signature, 24 bits per pixel, width, height and row padding.
    BmpLayout bmp;
    if (!ReadBmpHeader(data, name, &bmp)) return 0;

    // 4. Grid for the pixel count; a plane model even when a solid one was loaded.
    int b1 = 0, b2 = 0, L = 1;
    HalveCounts(bmp.width, bmp.height, &b1, &b2, &L);
    std::printf("b1 %i b2 %i\n", b1, b2);
    std::printf("Number of levels = %i\n", L);
    std::printf("pp: %i\n", bmp.pp);
    std::fflush(stdout);
    MGBlock* levels = nullptr;
    CreateFlexibleMeshes(b1, b2, L, &levels);  // always plane levels
    if (!levels) {
        RefuseGrid(bmp.width, bmp.height);
        return 0;
    }

    // 5.-6. Distinct colours by decreasing value: white is material 0.
    ImageColours colours = CollectColours(data, bmp);
    const int n = static_cast<int>(colours.values.size());

    // 7. Material field of the finest level (row 0 is the bottom row) and the palette.
    MGBlock& fine = levels[L - 1];
    for (int row = 0; row < bmp.height; ++row)
        for (int col = 0; col < bmp.width; ++col)
            fine.EModulInt[col + row * bmp.width] = colours.material[ColourAt(data, bmp, col, row)];
    ImagePalette fresh = PaletteOf(colours.values);

    // 8. One fresh table entry per colour.
    MaterialBlock* table = nullptr;
    if (!InitMaterialBlock(n, &table)) {
        for (int k = 0; k < L; ++k) FreeMGBlock2and3d(&levels[k]);
        FreeMGData(levels);
        RefuseGrid(bmp.width, bmp.height);
        return 0;
    }
    for (int m = 0; m < n; ++m) {
        table[m].EModulMat = 12345;
        table[m].Nu = 0.234;
    }

    // 9. Everything is in place: replace the old hierarchy, table and palette.
    InstallImage(levels, L, table, n, &fresh);
    std::printf("Reading of bmp is finished \n");
    std::fflush(stdout);
    return 1;
}
