// The section of the solid view without GL: which element layers the cut keeps, and
// the corner values a data image shows (the cut face of a solid model with a section,
// its first element layer without one, the whole grid of a plane model).
//
// A cut at position a along an axis of n element layers of length l keeps the part
// below it: every layer that starts below a, at least the first one. So the bricks the
// cut passes through stay whole, and their upper faces form the cut face.
#pragma once

#include <vector>

struct GraphicBlock;
struct MGBlock;

// Index of the last kept layer: ceil(a / l) - 1 within 0 .. n - 1 (a position on a
// layer boundary, within a relative 1e-9 of it, ends the layer below).
int SectionLastLayer(double at, int n, double l);

// The kept part of a nex x ney x nez solid level under the view's section: element
// (i, j, k) is kept when i <= last[0], j <= last[1] and k <= last[2]. Without a section
// (or with an axis that is not a SectionAxisValue) every element is kept.
struct SectionBox {
    int axis;     // SectionAxisValue in force
    int last[3];  // last kept layer in x, y, z
    // The element is inside the kept part.
    bool Kept(int i, int j, int k) const { return i <= last[0] && j <= last[1] && k <= last[2]; }
};
SectionBox KeptPart(const GraphicBlock& g, const MGBlock& level);

// Length of the block along axis (kSectionX, Y or Z) of a solid level: (n - 1) l.
double BlockLength(const MGBlock& level, int axis);

// "x", "y", "z" or "off" for a SectionAxisValue.
const char* SectionAxisName(int axis);

// The corner values of a data image: pixel (x, y) shows entry x + y * w of the four
// arrays c[0..3], w x h pixels (rows in y).
// - plane level: the whole grid, PostValue0..3 (the arrays are the level's own);
// - solid level without a section: the first element layer z = 0, its four lower
//   corners PostValue0..3;
// - solid level with a section: the cut face, one pixel per brick of the last kept
//   layer, with its four corners on the cut face: for an x cut pixel (j, k) of
//   ney x nez, for a y cut (i, k) of nex x nez, for a z cut (i, j) of nex x ney.
struct DataImageCorners {
    DataImageCorners() = default;
    DataImageCorners(DataImageCorners&&) = default;  // c keeps pointing into own
    DataImageCorners(const DataImageCorners&) = delete;
    DataImageCorners& operator=(const DataImageCorners&) = delete;
    int w = 0, h = 0;
    double* c[4] = {nullptr, nullptr, nullptr, nullptr};
    std::vector<double> own[4];  // the gathered cut face (empty when c points into the level)
};
DataImageCorners DataImageValues(const GraphicBlock& g, const MGBlock& level);
