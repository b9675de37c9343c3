// The plane model's view: the corner values that the post-processing prepared
// (PostValue0..3 of the drawn level) as a coloured surface, optionally deformed and
// lifted into a relief, with iso lines, supports and loads, and the colour scale.
#pragma once

// Draws level DetailLevel of a plane model: prints the value range and keeps it in
// ScaleMin / ScaleMax, data image when BmpDataFlag asks for it, the picture, the
// colour scale, and a screenshot when BmpScreenFlag asks for it.
void DrawMesoStructureDeformed();
// Support (triangle, apex on the node) and load (arrow) symbols at height |size|;
// dir 0 points along x, any other along y.
void DrawTriangle(float x, float y, float size, int dir);
void DrawArrow(float x, float y, float size, int dir);
