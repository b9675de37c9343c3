// PNG encoding into memory: libpng writes through a callback that appends to a byte
// vector; its errors come back through longjmp to the one setjmp below, where nothing
// with a destructor has been created since.
#include "io/png.h"

#include <png.h>

#include <csetjmp>

namespace {

void Append(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<unsigned char>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

void NoFlush(png_structp) {}

// libpng's default handler prints to standard error; the caller reports instead.
void OnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void OnWarning(png_structp, png_const_charp) {}

// Encodes into *out; false on a libpng error. Kept free of objects with destructors
// between setjmp and the calls that may jump back to it.
bool Encode(int w, int h, std::vector<unsigned char>* out, std::vector<png_bytep>* rows) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, out, Append, NoFlush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows->data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

std::vector<unsigned char> EncodePng(int w, int h, const unsigned char* rgb, std::string* why) {
    std::vector<unsigned char> out;
    if (w <= 0 || h <= 0 || !rgb) {
        if (why) *why = "the picture has no pixels";
        return out;
    }
    // PNG_USER_WIDTH_MAX and _HEIGHT_MAX of libpng's default build.
    if (w > 1000000 || h > 1000000) {
        if (why) *why = "the picture is too large for a PNG file";
        return out;
    }
    // PNG stores the top row first; the pixels come bottom row first.
    std::vector<png_bytep> rows(static_cast<size_t>(h));
    const size_t stride = 3 * static_cast<size_t>(w);
    for (int y = 0; y < h; ++y)
        rows[static_cast<size_t>(y)] = const_cast<png_bytep>(rgb + stride * static_cast<size_t>(h - 1 - y));
    if (!Encode(w, h, &out, &rows)) {
        out.clear();
        if (why) *why = "the PNG encoder failed";
    }
    return out;
}
