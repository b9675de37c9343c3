// One frame of the GL view: viewport and shared GL state, the choice of renderer
// (plane or solid, from the drawn level) and the status line. Only GL and GLU are used
// here, never the window toolkit, so that an offscreen context draws exactly the
// picture the window shows.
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

// Draws what the view settings ask for with the renderer of the drawn level's
// dimension; "Nothing", or a field before any grid exists, gives the empty picture.
void DrawStructure();
