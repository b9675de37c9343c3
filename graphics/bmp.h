// Uncompressed 24-bit BMP files in numbered series that never overwrite: data images
// with one pixel per element ("image00000.bmp", ...) and the byte layout shared with
// the screenshots of the view ("shot00000.bmp", ...).
//
// Layout: a 54-byte header (14-byte file header, 40-byte information header, all
// fields little-endian), then the rows bottom first, each pixel as blue, green, red,
// each row padded with zero bytes to a multiple of four.
#pragma once

#include <string>
#include <vector>

#include "graphics/palettes.h"

// Zero bytes after each row of w pixels: (4 - (3w mod 4)) mod 4.
int BmpRowPadding(int w);

// The whole file for a w x h image whose pixels are given as red, green, blue bytes,
// bottom row first, rows unpadded (what glReadPixels returns for GL_RGB with a pack
// alignment of 1). Empty when w or h is not positive or the file would not fit the
// format's 32-bit sizes.
std::vector<unsigned char> EncodeBmp(int w, int h, const unsigned char* rgb);

// Name of number n of a series: base, n with at least five digits, ext.
std::string SeriesName(const std::string& base, long n, const std::string& ext = ".bmp");

// Stores bytes under the smallest free number of the series base in the working
// directory and returns that name; an existing file is never replaced. The bytes go to
// a temporary file first and appear under the series name only when complete. On
// failure returns an empty name, leaves nothing behind and sets *why to the reason.
std::string WriteSeriesFile(const std::string& base, const std::vector<unsigned char>& bytes,
                            std::string* why, const std::string& ext = ".bmp");

// Writes a series file the way both bitmap writers do: bytes empty means the image
// could not be made (reason given by whyEmpty). On failure prints one line naming the
// file and the reason, on success "Wrote NAME". Returns the written name, empty on failure.
std::string StoreBmp(const std::string& base, const std::vector<unsigned char>& bytes,
                     const std::string& whyEmpty, const std::string& ext = ".bmp");

// The pixels of a data image (see WriteBmp) as red, green, blue bytes, bottom row first,
// into *rgb. Returns an empty text, or why there is no picture (then *rgb is empty).
std::string DataImagePixels(int w, int h, const double* c0, const double* c1, const double* c2, const double* c3,
                            double min, double max, ColorPalette palette, std::vector<unsigned char>* rgb);

// Data image: pixel (x, y) shows element x + y*w, coloured by the mean of its four
// corner values in the palette over [min, max] (PaletteIndex, the view's rule); a mean
// without a palette index (not finite) is drawn in the view's neutral grey. Prints "\nWrite BMP\n" first. Returns 1 when the file was written.
int WriteBmp(int w, int h, double* c0, double* c1, double* c2, double* c3, double min, double max,
             ColorPalette palette);
