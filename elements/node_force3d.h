// Internal to the solid operators: the brick neighbourhood of a node and the vector
// machinery of the hot loops. Node (i, j, k) is local node lambda of the element
// (i - dx, j - dy, k - dz), (dx, dy, dz) the offsets of lambda in the element; rows
// 3*lambda + c of that element's matrix, times its modulus, applied to the element's
// 24 displacements give the node's share of the force in direction c.
//
// The sweep gathers every node's forces from its eight bricks. To feed the vector
// units without scattered loads it works on a packed copy of the displacements: three
// node planes at a time, each node as (x, y, z, 0), with a ring of zero ghost nodes
// around the plane, so that two neighbours along x are one eight-wide load. The brick
// matrices are rearranged to match (PaddedMatrices): row r of a brick is four chunks of
// eight, one per pair of nodes along x of the brick, with zeros at the padding lanes.
// Bricks outside the grid are ghost bricks of modulus 0 and a zero matrix, so surface
// nodes take the same path as interior ones.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/solve_block.h"
#include "elements/kernel_width.h"

namespace nodeforce3d {

// Offsets of local node lambda inside its element: 0 (0,0,0), 1 (1,0,0), 2 (1,1,0),
// 3 (0,1,0), 4 (0,0,1), 5 (1,0,1), 6 (1,1,1), 7 (0,1,1).
constexpr int kDx[8] = {0, 1, 1, 0, 0, 1, 1, 0};
constexpr int kDy[8] = {0, 0, 1, 1, 0, 0, 1, 1};
constexpr int kDz[8] = {0, 0, 0, 0, 1, 1, 1, 1};
// The inverse: local number of the node at offsets [dz][dy][dx].
constexpr int kLocalAt[2][2][2] = {{{0, 1}, {3, 2}}, {{4, 5}, {7, 6}}};

// Node index offsets of the local nodes 0..7 from local node 0.
static inline void LocalOffsets(const int nnx, const int plane, int off[8]) {
    for (int m = 0; m < 8; ++m) off[m] = kDx[m] + kDy[m] * nnx + kDz[m] * plane;
}

// The helpers below are always inlined into their callers, so the register width of
// their arguments never crosses a call (GCC would warn about the calling convention).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

// The hot loops come in one version per vector width W of the processor: 2 doubles (SSE2,
// every x86-64), 4 (AVX2) and 8 (AVX-512F), picked once at run time (KernelWidth). A
// vector wider than the processor's registers would live in memory, every operation a
// round trip through the stack, so each version works on the native vectors of its width.
typedef double N2 __attribute__((vector_size(16)));
typedef double N4 __attribute__((vector_size(32)));
typedef double N8 __attribute__((vector_size(64)));
template <int W>
struct NativeOf;
template <>
struct NativeOf<2> {
    typedef N2 T;
};
template <>
struct NativeOf<4> {
    typedef N4 T;
};
template <>
struct NativeOf<8> {
    typedef N8 T;
};

// Eight doubles (two packed nodes, or one chunk of a rearranged matrix row) as 8 / W
// native vectors. Every operation works lane by lane and no version contracts a multiply
// and an add (the build turns contraction off), so each lane sees the same roundings in
// every version: the results are the same to the last bit on any processor.
template <int W>
struct V8 {
    typedef typename NativeOf<W>::T N;
    static constexpr int kParts = 8 / W;
    N p[kParts];
};

template <int W>
__attribute__((always_inline)) static inline V8<W> Load8(const double* p) {
    // Part by part: a copy of the whole struct goes through the stack in narrower pieces.
    V8<W> v;
    for (int k = 0; k < V8<W>::kParts; ++k) __builtin_memcpy(&v.p[k], p + W * k, sizeof v.p[k]);
    return v;
}
template <int W>
__attribute__((always_inline)) static inline void Store8(double* p, const V8<W>& v) {
    for (int k = 0; k < V8<W>::kParts; ++k) __builtin_memcpy(p + W * k, &v.p[k], sizeof v.p[k]);
}
template <int W>
__attribute__((always_inline)) static inline V8<W> operator+(V8<W> a, const V8<W>& b) {
    for (int k = 0; k < V8<W>::kParts; ++k) a.p[k] += b.p[k];
    return a;
}
template <int W>
__attribute__((always_inline)) static inline V8<W>& operator+=(V8<W>& a, const V8<W>& b) {
    for (int k = 0; k < V8<W>::kParts; ++k) a.p[k] += b.p[k];
    return a;
}
template <int W>
__attribute__((always_inline)) static inline V8<W> operator*(V8<W> a, const V8<W>& b) {
    for (int k = 0; k < V8<W>::kParts; ++k) a.p[k] *= b.p[k];
    return a;
}
// Every lane times the scalar s.
template <int W>
__attribute__((always_inline)) static inline V8<W> operator*(V8<W> a, const double s) {
    for (int k = 0; k < V8<W>::kParts; ++k) a.p[k] *= s;
    return a;
}
// Every lane s (no arithmetic: -0 stays -0).
template <int W>
__attribute__((always_inline)) static inline V8<W> Splat8(const double s) {
    typename V8<W>::N n;
    for (int l = 0; l < W; ++l) n[l] = s;
    V8<W> v;
    for (int k = 0; k < V8<W>::kParts; ++k) v.p[k] = n;
    return v;
}
template <int W>
__attribute__((always_inline)) static inline double Lane(const V8<W>& v, const int l) {
    return v.p[l / W][l % W];
}
// ((v0 + v4) + (v1 + v5)) + ((v2 + v6) + (v3 + v7)) in every version.
template <int W>
__attribute__((always_inline)) static inline double Sum8(const V8<W>& v) {
    if constexpr (W == 8) {
        const typename V8<W>::N x = v.p[0];
        return ((x[0] + x[4]) + (x[1] + x[5])) + ((x[2] + x[6]) + (x[3] + x[7]));
    } else if constexpr (W == 4) {
        const N4 h = v.p[0] + v.p[1];
        return (h[0] + h[1]) + (h[2] + h[3]);
    } else {
        const N2 a = v.p[0] + v.p[2], b = v.p[1] + v.p[3];
        return (a[0] + a[1]) + (b[0] + b[1]);
    }
}

// The width switch is shared with the plane kernels (elements/kernel_width.h).
using kernelwidth::KernelWidth;
using kernelwidth::SetKernelWidth;
using kernelwidth::WidthSupported;

// Doubles of one rearranged row (four chunks of eight) and of one matrix (24 rows).
constexpr int kPaddedRow = 32;
constexpr int kPaddedMatrix = 24 * kPaddedRow;

// The rearranged matrices of the materials a level uses, plus the zero matrix of the
// ghost bricks.
class PaddedMatrices {
  public:
    PaddedMatrices(const MaterialBlock* mats, const int* matOf, const int elems) {
        int top = -1;
        for (int e = 0; e < elems; ++e) top = matOf[e] > top ? matOf[e] : top;
        slot_.assign(top + 1, -1);
        int used = 0;
        for (int e = 0; e < elems; ++e)
            if (slot_[matOf[e]] < 0) slot_[matOf[e]] = used++;
        store_.assign(static_cast<std::size_t>(used + 1) * kPaddedMatrix + 8, 0.0);
        inverse_.assign(static_cast<std::size_t>(3) * (top + 1), 0.0);
        base_ = store_.data();
        while (reinterpret_cast<uintptr_t>(base_) % 64 != 0) ++base_;
        ghost_ = base_ + static_cast<std::size_t>(used) * kPaddedMatrix;
        for (int m = 0; m <= top; ++m) {
            if (slot_[m] < 0) continue;
            const double* K = mats[m].StiffMat;
            for (int c = 0; c < 3; ++c) inverse_[3 * m + c] = K[25 * c] != 0.0 ? 1.0 / K[25 * c] : 0.0;
            double* out = base_ + static_cast<std::size_t>(slot_[m]) * kPaddedMatrix;
            for (int r = 0; r < 24; ++r)
                for (int s = 0; s < 2; ++s)
                    for (int t = 0; t < 2; ++t)
                        for (int x = 0; x < 2; ++x)
                            for (int d = 0; d < 3; ++d)
                                out[r * kPaddedRow + 8 * (t + 2 * s) + 4 * x + d] =
                                    K[24 * r + 3 * kLocalAt[s][t][x] + d];
        }
    }
    const double* Of(const int mat) const { return base_ + static_cast<std::size_t>(slot_[mat]) * kPaddedMatrix; }
    const double* Ghost() const { return ghost_; }
    // 1 / the diagonal entries (0,0), (1,1), (2,2) of material mat's matrix (0 for a zero entry).
    const double* InverseDiagonal(const int mat) const { return inverse_.data() + 3 * mat; }

  private:
    std::vector<double> store_;
    std::vector<double> inverse_;
    std::vector<int> slot_;
    double* base_ = nullptr;
    const double* ghost_ = nullptr;
};

// Three node planes of a displacement field, packed; plane k lives in slot k mod 3.
// Planes -1 and nnz are ghost planes (zeros), as are rows -1 and nny of a plane and
// nodes -1 and nnx of a row.
class PackedPlanes {
  public:
    PackedPlanes(const int nnx, const int nny, const int nnz)
        : nnx_(nnx), nny_(nny), nnz_(nnz), rowLen_(4 * (nnx + 2)), planeLen_(rowLen_ * (nny + 2)),
          store_(static_cast<std::size_t>(3) * planeLen_, 0.0) {}
    void Pack(const int k, const double* ux, const double* uy, const double* uz) {
        for (int j = 0; j < nny_; ++j) {
            double* p = Row(j, k);
            if (k < 0 || k >= nnz_) {
                for (int i = 0; i < 4 * nnx_; ++i) p[i] = 0.0;
                continue;
            }
            const int n0 = (j + k * nny_) * nnx_;
            for (int i = 0; i < nnx_; ++i) {
                p[4 * i] = ux[n0 + i];
                p[4 * i + 1] = uy[n0 + i];
                p[4 * i + 2] = uz[n0 + i];
            }
        }
    }
    // Node 0 of row j (-1..nny) of plane k (-1..nnz).
    double* Row(const int j, const int k) {
        const int slot = ((k % 3) + 3) % 3;
        return store_.data() + static_cast<std::size_t>(slot) * planeLen_ + static_cast<std::size_t>(j + 1) * rowLen_ + 4;
    }

  private:
    int nnx_, nny_, nnz_, rowLen_, planeLen_;
    std::vector<double> store_;
};

// One row of bricks (ej, ek) as a node row sees it: moduli and rearranged matrices of
// the bricks -1..nex at entries 0..nex+1, ghosts (modulus 0, the zero matrix) at the ends
// and for rows outside.
struct BrickRow {
    std::vector<double> E;
    std::vector<const double*> K;
    int ej = -2, ek = -2;  // the row held (-2: none yet)
    void Fill(const int ej_, const int ek_, const int nex, const int ney, const int nez, const double* EModul,
              const int* matOf, const PaddedMatrices& pm) {
        if (ej_ == ej && ek_ == ek && static_cast<int>(K.size()) == nex + 2) return;
        ej = ej_;
        ek = ek_;
        E.resize(nex + 2);
        K.resize(nex + 2);
        const bool inside = ej >= 0 && ek >= 0 && ej < ney && ek < nez;
        const int e0 = (ej + ek * ney) * nex;
        for (int i = -1; i <= nex; ++i) {
            const bool real = inside && i >= 0 && i < nex;
            const double Ei = real ? EModul[e0 + i] : 0.0;
            E[i + 1] = Ei;
            K[i + 1] = real ? pm.Of(matOf[e0 + i]) : pm.Ghost();
        }
    }
};

// What the node kernel reads for one row (j, k) of nodes: the nine packed rows around it,
// index (dy + 1) + 3 (dz + 1), and the four brick rows, index (by + 1) + 2 (bz + 1) for
// the bricks (j + by, k + bz).
struct RowView {
    const double* P[9];
    const double* E[4];
    const double* const* K[4];
};

// Sets up v for node row (j, k). The four brick rows come from a cache of four, a brick
// row (ej, ek) in slot (ej mod 2) + 2 (ek - k + 1): stepping from row j to j+1 keeps
// two of them.
static inline void ViewRow(RowView& v, BrickRow rows[4], PackedPlanes& planes, const int j, const int k,
                           const int nex, const int ney, const int nez, const double* EModul, const int* matOf,
                           const PaddedMatrices& pm) {
    for (int dz = -1; dz <= 1; ++dz)
        for (int dy = -1; dy <= 1; ++dy) v.P[(dy + 1) + 3 * (dz + 1)] = planes.Row(j + dy, k + dz);
    for (int bz = -1; bz <= 0; ++bz)
        for (int by = -1; by <= 0; ++by) {
            BrickRow& b = rows[((j + by) & 1) + 2 * (bz + 1)];
            b.Fill(j + by, k + bz, nex, ney, nez, EModul, matOf, pm);
            v.E[(by + 1) + 2 * (bz + 1)] = b.E.data();
            v.K[(by + 1) + 2 * (bz + 1)] = b.K.data();
        }
}

// Forces of node i of the row from the packed pairs of the nine rows: nodes (i-1, i)
// for the bricks on its left, (i, i+1) for those on its right. acc[c] sums, lane by lane,
// E_b times row 3 lambda_b + c of brick b applied to its displacements; the node's force
// in direction c is Sum8(acc[c]). Per lane and row: t = ((r0 x0 + r1 x1) + r2 x2) + r3 x3,
// the four chunks of the row times the four packed pairs of the brick, then acc += E t.
template <int W>
__attribute__((always_inline)) static inline void NodeForce(const RowView& v, const int i, V8<W> acc[3]) {
    // Row by row: one accumulator, one sum and one packed pair live at a time, so that
    // nothing is spilled and the eight bricks' sums overlap.
#pragma GCC unroll 3
    for (int c = 0; c < 3; ++c)
#pragma GCC unroll 2
        for (int bzi = 0; bzi < 2; ++bzi)
#pragma GCC unroll 2
            for (int byi = 0; byi < 2; ++byi)
#pragma GCC unroll 2
                for (int bxi = 0; bxi < 2; ++bxi) {
                    const int b = byi + 2 * bzi;
                    const int lambda = kLocalAt[1 - bzi][1 - byi][1 - bxi];
                    const double* r = v.K[b][i + bxi] + kPaddedRow * (3 * lambda + c);
                    const int at = 4 * (i - 1 + bxi);
                    const V8<W> x0 = Load8<W>(v.P[byi + 3 * bzi] + at), x1 = Load8<W>(v.P[byi + 1 + 3 * bzi] + at);
                    const V8<W> x2 = Load8<W>(v.P[byi + 3 * (bzi + 1)] + at);
                    const V8<W> x3 = Load8<W>(v.P[byi + 1 + 3 * (bzi + 1)] + at);
                    const V8<W> t =
                        ((Load8<W>(r) * x0 + Load8<W>(r + 8) * x1) + Load8<W>(r + 16) * x2) + Load8<W>(r + 24) * x3;
                    acc[c] += Splat8<W>(v.E[b][i + bxi]) * t;
                }
}

// NodeForce for the first forward sweep over displacements that were all +0 before it
// (a level just cleared). When row (j, k) is gathered, only plane k-1 and row j-1 of
// plane k have moved; rows j and j+1 of plane k and all of plane k+1 hold +0. Their
// terms are left out: the two bricks above and ahead drop out, the others lose the
// chunks of the rows at rest (12 of the 32 chunk products remain). What is left is summed
// in NodeForce's order, so every value the sweep writes is the same to the last bit (an
// added zero changes nothing but perhaps the sign of a zero force, which a node at +0
// does not see).
template <int W>
__attribute__((always_inline)) static inline void NodeForceFromRest(const RowView& v, const int i, V8<W> acc[3]) {
#pragma GCC unroll 3
    for (int c = 0; c < 3; ++c) {
#pragma GCC unroll 2
        for (int bxi = 0; bxi < 2; ++bxi) {  // below, rows j-1 and j: three rows moved
            const double* r = v.K[0][i + bxi] + kPaddedRow * (3 * kLocalAt[1][1][1 - bxi] + c);
            const int at = 4 * (i - 1 + bxi);
            const V8<W> t = (Load8<W>(r) * Load8<W>(v.P[0] + at) + Load8<W>(r + 8) * Load8<W>(v.P[1] + at)) +
                            Load8<W>(r + 16) * Load8<W>(v.P[3] + at);
            acc[c] += Splat8<W>(v.E[0][i + bxi]) * t;
        }
#pragma GCC unroll 2
        for (int bxi = 0; bxi < 2; ++bxi) {  // below, rows j and j+1: the plane below moved
            const double* r = v.K[1][i + bxi] + kPaddedRow * (3 * kLocalAt[1][0][1 - bxi] + c);
            const int at = 4 * (i - 1 + bxi);
            const V8<W> t = Load8<W>(r) * Load8<W>(v.P[1] + at) + Load8<W>(r + 8) * Load8<W>(v.P[2] + at);
            acc[c] += Splat8<W>(v.E[1][i + bxi]) * t;
        }
#pragma GCC unroll 2
        for (int bxi = 0; bxi < 2; ++bxi) {  // above, rows j-1 and j: row j-1 of this plane moved
            const double* r = v.K[2][i + bxi] + kPaddedRow * (3 * kLocalAt[0][1][1 - bxi] + c);
            const int at = 4 * (i - 1 + bxi);
            acc[c] += Splat8<W>(v.E[2][i + bxi]) * (Load8<W>(r) * Load8<W>(v.P[3] + at));
        }
    }
}

// The couplings of node i that do not depend on the displacements: S = the sum of the
// eight moduli, and G[c], H[c] the chunk of row c that holds the node itself. G sums the
// bricks on the side of the node the sweep has just left: the left-hand bricks in memory
// order (lanes 0..2: the coupling with node i-1, lanes 4..6: with itself), the right-hand
// ones against it (kBackward; lanes 0..2: with itself, 4..6: with node i+1). H sums the
// bricks on the other side (lanes 0..2 forward, 4..6 backward: with itself), for the rows
// that need the node's own coupling: rows 1 and 2 forward, 0 and 1 backward (the row
// relaxed first needs none).
template <int W, bool kBackward = false>
__attribute__((always_inline)) static inline void NodeCouplings(const RowView& v, const int i, V8<W> G[3],
                                                                V8<W> H[3], double& S) {
#pragma GCC unroll 2
    for (int bzi = 0; bzi < 2; ++bzi)
#pragma GCC unroll 2
        for (int byi = 0; byi < 2; ++byi)
#pragma GCC unroll 2
            for (int bxi = 0; bxi < 2; ++bxi) {
                const int b = byi + 2 * bzi;
                const int lambda = kLocalAt[1 - bzi][1 - byi][1 - bxi];
                const double* K = v.K[b][i + bxi] + 3 * kPaddedRow * lambda + 8 * ((1 - byi) + 2 * (1 - bzi));
                const double* Eb = v.E[b] + i + bxi;
                const V8<W> e = Splat8<W>(*Eb);
                const bool behind = bxi == (kBackward ? 1 : 0);
#pragma GCC unroll 3
                for (int c = 0; c < 3; ++c) {
                    if (behind)
                        G[c] += e * Load8<W>(K + kPaddedRow * c);
                    else if (kBackward ? c < 2 : c > 0)
                        H[c] += e * Load8<W>(K + kPaddedRow * c);
                }
                S += *Eb;
            }
}

#pragma GCC diagnostic pop

}  // namespace nodeforce3d
