// The drawing dispatcher of the GL view and the empty picture.
#pragma once

// Draws what the view settings ask for; "Nothing" gives the empty picture.
void DrawStructure();
// Identity projection and model-view, a 2D view 0..100 x 0..100 and a colour buffer
// cleared to the clear colour (white).
void DrawNothing();
