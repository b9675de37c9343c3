// The solid model's view: the bricks of one grid level as boxes whose eight corners
// take the palette colours of the corner values the post-processing prepared
// (PostValue0..7), each face darkened by the fixed shade of its orientation, with the
// colour scale. With every material shown only the outer element layers are drawn; a
// hidden material leaves cavities through which the faces around them show, and a
// section keeps the bricks below its cut, whose face shows the values inside.
#pragma once

struct GraphicBlock;

// Draws level DetailLevel of a solid model: value range into ScaleMin / ScaleMax (of the
// whole block, section or not), the data image when BmpDataFlag asks for it (the first
// element layer, or the cut face of a section), the kept bricks turned about the
// block's centre and fitted to the view, the colour scale, and a screenshot when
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

// The shade of each face orientation, the factor on its colour: faces normal to z
// carry the palette colours as they are, faces normal to x and y are darker, so that
// the three faces seen of a block always differ.
inline constexpr float kShadeZ = 1.0f;
inline constexpr float kShadeX = 0.8f;
inline constexpr float kShadeY = 0.64f;
// The shade of face f (a bit position of CubeFace).
inline float FaceShade(int f) {
    return f <= 1 ? kShadeZ : ((1u << f) == kFaceRight || (1u << f) == kFaceLeft ? kShadeX : kShadeY);
}

// Queues element (i, j, k) of edges la x lb x lc with corner values v[0..7]: each
// corner in its palette colour on the scale min..max (palette of n colours), smooth
// across each face, times the face's shade. faces picks which of the six faces are
// drawn (the view leaves out faces that a drawn neighbour covers); the faces in
// unshaded keep the palette colours (the cut face of a section). Queued faces reach GL
// when the queue is full and at FlushCubes3d.
void DrawOneCube3d(int i, int j, int k, double la, double lb, double lc, const double v[8], double min, double max,
                   const GraphicBlock& g, int n, const float* red, const float* green, const float* blue,
                   unsigned faces = kAllFaces, unsigned unshaded = 0);
void FlushCubes3d();
