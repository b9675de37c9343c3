// The ten built-in colour palettes and the value-to-index rule. Each builder fills a
// static table of its own (sized exactly to its colour count, alive for the whole run),
// points the record at it and returns 1; calling a builder again rewrites the same
// values. Index 0 is the colour of the lowest value, n - 1 that of the highest.
#pragma once

#include "graphics/graphic_block.h"

int CreateColorPalette_32(ColorPalette* p);             // 32: violet - blue - cyan - green - yellow - red
int CreateColorPalette_bw32(ColorPalette* p);           // 32: white to black
int CreateColorPalette_bw256(ColorPalette* p);          // 256: black to white
int CreateColorPalette_9(ColorPalette* p);              // 9: blue to red
int CreateColorPalette7(ColorPalette* p);               // 6000: smooth violet to red
int CreateColorPalette7b(ColorPalette* p);              // 6000: as 7, with five light bands per segment
int CreateColorPalette_Pantone8(ColorPalette* p);       // 8 print colours
int CreateColorPalette_PantoneSmooth(ColorPalette* p);  // 7001: the 8 print colours blended linearly
int CreateColorPalette_BlueRed(ColorPalette* p);        // 256: blue - white - red
int CreateColorPalette_RedGreenBlue(ColorPalette* p);   // 3: blue, green, red

// Palette index of value for n colours on the scale min..max:
// trunc((value - min) / (max - min) * (n - 1) + 0.499). Callers keep max > min and
// min <= value <= max; the result is not clamped.
int PickColor(int n, double min, double max, double value);
