// Internal to the grid transfers: where an interpolated fine value goes. Written into
// an array, or added to the free entries of another (flag 0), as an interpolated
// correction is added to the displacements (AddIncrement with factor 1: u + 1 * du is
// u + du, to the bit).
#pragma once

namespace transfer {

struct WriteTo {
    double* __restrict f;
    void operator()(const long n, const double v) const { f[n] = v; }
};

struct AddToFree {
    double* __restrict u;
    const int* __restrict flag;
    void operator()(const long n, const double v) const {
        if (flag[n] == 0) u[n] += v;
    }
};

}  // namespace transfer
