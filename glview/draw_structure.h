// One frame of the GL view: the dispatcher, the plane renderer, the colour scale,
// the support and load symbols, text in the built-in bitmap font and the status line.
// Only GL and GLU are used here, never the window toolkit, so that an offscreen
// context draws exactly the picture the window shows.
#pragma once

// The whole frame for a viewport of w x h pixels: viewport and shared GL state
// (MySetViewport, MyGlContext), the picture (DrawStructure) and the status line.
// The window's draw() and an offscreen renderer both call this.
void DrawFrame(int w, int h);

// Stores w and h in ViewWidth / ViewHeight, sets the viewport (0, 0, w, h) and loads
// identity into projection and model-view (model-view stays current).
void MySetViewport(int w, int h);
// The GL state shared by all drawings: material, GL_NORMALIZE, white clear colour,
// smooth shading. Lights are set by the renderers at each drawing.
void MyGlContext();

// Draws what the view settings ask for; "Nothing", or a field before any grid
// exists, gives the empty picture.
void DrawStructure();
// Identity projection and model-view, a 2D view 0..100 x 0..100 and a colour buffer
// cleared to the clear colour (white).
void DrawNothing();
// The plane model's level DetailLevel as a coloured, optionally deformed and relief-
// lifted surface with iso lines, supports and loads, then the colour scale.
void DrawMesoStructureDeformed();
// Colour bar with its "%+4.4E" labels in window pixels, right of the picture.
void DrawScale();
// Support (triangle, apex on the node) and load (arrow) symbols at height |size|;
// dir 0 points along x, any other along y.
void DrawTriangle(float x, float y, float size, int dir);
void DrawArrow(float x, float y, float size, int dir);
// Text in the current raster colour at window pixel (x, y) (baseline left end).
void DrawText(int x, int y, const char* text);
// The status line over the bottom left of the view (see ViewStatusLine).
void DrawStatusLine(int w, int h);
