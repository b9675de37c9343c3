// The frame is read in one request (RGB bytes, rows bottom first, no row alignment)
// and laid out by the same BMP writer as the data image, or as PNG when the view's
// picture format says so.
#include "glview/screenshot.h"

#include <GL/gl.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "core/solve_block.h"
#include "graphics/bmp.h"
#include "graphics/graphic_block.h"
#include "graphics/section.h"
#include "io/png.h"

namespace {
bool AsPng() {
    const GraphicBlock* g = GetGraphicBlock();
    return g && g->PictureFormat == kPicturePng;
}
}  // namespace

int WriteBmp2(int w, int h) {
    const bool png = AsPng();
    std::printf(png ? "\nWrite PNG\n" : "\nWrite BMP\n");
    std::fflush(stdout);
    std::vector<unsigned char> bytes;
    std::string whyEmpty = "the view has no pixels";
    if (w > 0 && h > 0) {
        whyEmpty = "the view is too large for a BMP file";
        const std::uint64_t count = static_cast<std::uint64_t>(w) * static_cast<std::uint64_t>(h) * 3;
        if (count <= UINT32_MAX) {
            std::vector<unsigned char> rgb(count);
            // Errors left over from the drawing must not be taken for a failed read.
            for (int i = 0; i < 32 && glGetError() != GL_NO_ERROR; ++i) {
            }
            GLint oldAlign = 4;
            glGetIntegerv(GL_PACK_ALIGNMENT, &oldAlign);
            glPixelStorei(GL_PACK_ALIGNMENT, 1);
            glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
            glPixelStorei(GL_PACK_ALIGNMENT, oldAlign);
            if (glGetError() == GL_NO_ERROR) bytes = png ? EncodePng(w, h, rgb.data(), &whyEmpty) : EncodeBmp(w, h, rgb.data());
            else whyEmpty = "the frame could not be read";
        }
    }
    return StoreBmp("shot", bytes, whyEmpty, png ? ".png" : ".bmp").empty() ? 0 : 1;
}

int ScreenshotFailed(const std::string& why) {
    const bool png = AsPng();
    std::printf(png ? "\nWrite PNG\n" : "\nWrite BMP\n");
    std::fflush(stdout);
    StoreBmp("shot", {}, why, png ? ".png" : ".bmp");
    return 0;
}

void DataImageWhenAsked(GraphicBlock& g, const MGBlock& lv, double min, double max, const ColorPalette& pal) {
    if (g.BmpDataFlag <= 0) return;
    const DataImageCorners d = DataImageValues(g, lv);
    WriteBmp(d.w, d.h, d.c[0], d.c[1], d.c[2], d.c[3], min, max, pal);
    if (g.BmpDataFlag == 1) g.BmpDataFlag = 0;
}

void ScreenshotWhenAsked(GraphicBlock& g) {
    if (g.BmpScreenFlag <= 0) return;
    glFinish();
    WriteBmp2(g.ViewWidth, g.ViewHeight);
    if (g.BmpScreenFlag == 1) g.BmpScreenFlag = 0;
}
