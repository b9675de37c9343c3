// The value range of the colour scale: minimum and maximum of the displayed corner
// values of one level, widened so that the colour and height formulas never divide
// by zero. Shared by the renderers and the data image, so both use the same scale.
#pragma once

struct MGBlock;

struct ScaleRange {
    double Min;
    double Max;
};

// Over the corner arrays of every element of the level (four in the plane model,
// eight in the solid model); values that are not finite are left out. Then: both ends
// 0 (or no finite value at all) -> -1 .. 1; otherwise, when the minimum is not 0 and
// (max - min) / min lies strictly inside (-1e-6, 1e-6): min * 0.99999, max * 1.00001.
ScaleRange ComputeScaleRange(const MGBlock& level);

// The same rules over n values per array of the given corner arrays.
ScaleRange ComputeScaleRange(const double* const* corners, int numCorners, long n);
