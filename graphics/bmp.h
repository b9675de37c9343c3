// Uncompressed 24-bit BMP files in numbered series that never overwrite: data images
// with one pixel per element ("image00000.bmp", ...) and the byte layout shared with
// the screenshots of the view ("shot00000.bmp", ...).
#pragma once

#include "graphics/palettes.h"

// Data image: pixel (x, y) shows element x + y*w, coloured by the mean of its four
// corner values in the palette over [min, max]. Returns 1 when the file was written.
int WriteBmp(int w, int h, double* c0, double* c1, double* c2, double* c3, double min, double max,
             ColorPalette palette);
