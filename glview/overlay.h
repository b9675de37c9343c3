// What every picture of the GL view shares, whichever renderer drew it: the empty
// picture, the colour scale and the status line drawn over the picture in window
// pixels, and text in the built-in bitmap font.
#pragma once

// Identity projection and model-view, a 2D view 0..100 x 0..100 and a colour buffer
// cleared to the clear colour (white).
void DrawNothing();
// Colour bar with its "%+4.4E" labels in window pixels, right of the picture.
void DrawScale();
// Text in the current raster colour at window pixel (x, y) (baseline left end).
void DrawText(int x, int y, const char* text);
// The status line over the bottom left of the view: text, or ViewStatusLine() when
// text is null.
void DrawStatusLine(int w, int h, const char* text = nullptr);
