/*
 * Scans corner arrays for the lowest and highest finite value and widens a range that is flat. The
 * level overload only picks the arrays and the element count; the array overload it calls does the
 * scan and the widening.
 */
#include "graphics/scale_range.h"

#include <cmath>

#include "core/solve_block.h"

ScaleRange ComputeScaleRange(const double* const* corners, int numCorners, long n) {
    bool any = false;
    double lo = 0.0, hi = 0.0;
    for (int k = 0; k < numCorners; ++k) {
        const double* c = corners[k];
        if (!c) continue;
        for (long e = 0; e < n; ++e) {
            const double v = c[e];
            // A NaN taken as the first value would stay, since both comparisons against it are
            // false.
            if (!std::isfinite(v)) continue;
            if (!any) {
                lo = hi = v;
                any = true;
            } else {
                if (v < lo) lo = v;
                if (v > hi) hi = v;
            }
        }
    }
    if (lo == 0.0 && hi == 0.0) return {-1.0, 1.0};
    if (lo != 0.0) {
        const double rel = (hi - lo) / lo;
        // A field of 200 everywhere becomes 199.998 .. 200.002.
        if (rel > -1e-6 && rel < 1e-6) return {lo * 0.99999, hi * 1.00001};
    }
    return {lo, hi};
}

ScaleRange ComputeScaleRange(const MGBlock& level) {
    // Element e = i + j*(nnx - 1) + k*(nnx - 1)*(nny - 1): the first elements of each
    // corner array (which is allocated with the node count) are the real elements.
    const bool solid = LevelDim(level) == 3;
    const long n = static_cast<long>(level.nnx - 1) * (level.nny - 1) * (solid ? level.nnz - 1 : 1);
    const double* corners[8] = {level.PostValue0, level.PostValue1, level.PostValue2, level.PostValue3,
                                level.PostValue4, level.PostValue5, level.PostValue6, level.PostValue7};
    return ComputeScaleRange(corners, solid ? 8 : 4, n > 0 ? n : 0);
}
