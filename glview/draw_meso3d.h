// The solid model's view: the bricks of one grid level as boxes whose eight corners
// take the palette colours of the corner values the post-processing prepared
// (PostValue0..7), unlit, with the colour scale. With every material shown only the
// outer element layers are drawn; a hidden material leaves cavities through which the
// faces around them show.
#pragma once

struct GraphicBlock;

// Draws level DetailLevel of a solid model: value range into ScaleMin / ScaleMax, data
// image from the first element layer when BmpDataFlag asks for it, the boxes rotated
// about the centre of the x-y extent, the colour scale, and a screenshot when
// BmpScreenFlag asks for it. Prints nothing.
void DrawMesoStructure3d();

// Faces of a brick, in drawing order: z = 0 (corners 0 1 2 3), z = lc (4 5 6 7),
// y = lb (2 6 7 3), x = la (1 5 6 2), x = 0 (0 4 7 3), y = 0 (0 1 5 4).
enum CubeFace : unsigned {
    kFaceBottom = 1u << 0,
    kFaceTop = 1u << 1,
    kFaceBack = 1u << 2,
    kFaceRight = 1u << 3,
    kFaceLeft = 1u << 4,
    kFaceFront = 1u << 5,
    kAllFaces = (1u << 6) - 1,
};

// Queues element (i, j, k) of edges la x lb x lc with corner values v[0..7]: each
// corner in its palette colour on the scale min..max (palette of n colours), smooth
// across each face. faces picks which of the six faces are drawn (the view leaves out
// faces that a drawn neighbour covers). Queued faces reach GL when the queue is full
// and at FlushCubes3d.
void DrawOneCube3d(int i, int j, int k, double la, double lb, double lc, const double v[8], double min, double max,
                   const GraphicBlock& g, int n, const float* red, const float* green, const float* blue,
                   unsigned faces = kAllFaces);
void FlushCubes3d();
