// Internal to the solid operators: the brick neighbourhood of a node and the small
// vector helpers of the hot loops. Node (i, j, k) is local node lambda of the element
// (i - dx, j - dy, k - dz), (dx, dy, dz) the offsets of lambda in the element; rows
// 3*lambda + c of that element's matrix, times its modulus, applied to the element's
// 24 displacements give the node's share of the force in direction c.
#pragma once

namespace nodeforce3d {

// Offsets of local node lambda inside its element: 0 (0,0,0), 1 (1,0,0), 2 (1,1,0),
// 3 (0,1,0), 4 (0,0,1), 5 (1,0,1), 6 (1,1,1), 7 (0,1,1).
constexpr int kDx[8] = {0, 1, 1, 0, 0, 1, 1, 0};
constexpr int kDy[8] = {0, 0, 1, 1, 0, 0, 1, 1};
constexpr int kDz[8] = {0, 0, 0, 0, 1, 1, 1, 1};

// Node index offsets of the local nodes 0..7 from local node 0.
static inline void LocalOffsets(const int nnx, const int plane, int off[8]) {
    for (int m = 0; m < 8; ++m) off[m] = kDx[m] + kDy[m] * nnx + kDz[m] * plane;
}

// The helpers below are always inlined into their callers, so the register width of
// their arguments never crosses a call (GCC would warn about the calling convention).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

// Eight doubles in one register where the processor has one (two or four otherwise):
// one third of an element row, or of an element's 24 displacements.
typedef double V8 __attribute__((vector_size(64), aligned(8)));

__attribute__((always_inline)) static inline V8 Load8(const double* p) {
    V8 v;
    __builtin_memcpy(&v, p, sizeof v);
    return v;
}
// All eight lanes a (a plain broadcast: adding a to a zero vector would not be one,
// since 0 + a is not a for a = -0).
__attribute__((always_inline)) static inline V8 Splat8(const double a) { return V8{a, a, a, a, a, a, a, a}; }
__attribute__((always_inline)) static inline void Store8(double* p, const V8 v) { __builtin_memcpy(p, &v, sizeof v); }
__attribute__((always_inline)) static inline double Sum8(const V8 v) {
    return ((v[0] + v[4]) + (v[1] + v[5])) + ((v[2] + v[6]) + (v[3] + v[7]));
}

#pragma GCC diagnostic pop

}  // namespace nodeforce3d
