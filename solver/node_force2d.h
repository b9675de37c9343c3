// Internal to the plane operators: the internal force of one node, gathered from the
// (up to) four elements around it. Node (j, i) is local node 0 of the element to its
// upper right, 1 of the upper left, 2 of the lower left and 3 of the lower right one;
// the element's rows 2*lambda and 2*lambda+1, times its modulus, applied to its eight
// displacements give the node's share. Interior nodes read all four elements without
// tests; nodes on the first or last row or column go through the tests that drop the
// elements outside the grid (those contribute nothing). Elements are always summed in
// the order upper right, upper left, lower left, lower right, on both paths.
#pragma once

#include "meso/materials.h"

namespace nodeforce {

// Each element's matrix from its own material.
struct PerMaterial {
    const MaterialBlock* mats;
    const int* matOf;
    const double* operator()(int e) const { return mats[matOf[e]].StiffMat; }
};

// One matrix for every element.
struct OneMatrix {
    const double* K;
    const double* operator()(int) const { return K; }
};

// Force and (for the sweep) diagonal of one node, accumulated over its elements.
struct NodeSum {
    double Fx = 0.0, Fy = 0.0;  // sum of E_e * rows(2*lambda, 2*lambda+1) . u_e
    double Dx = 0.0, Dy = 0.0;  // sum of E_e * K_e[0][0] and E_e * K_e[1][1]
};

// Adds E * (K[2l] . u_e, K[2l+1] . u_e) for the element whose local nodes 0..3 are
// the nodes m0..m3.
template <bool kDiag>
static inline void AddElement(const double* __restrict K, const int lambda, const double E,
                              const double* __restrict ux, const double* __restrict uy, const int m0, const int m1,
                              const int m2, const int m3, NodeSum& s) {
    const double* __restrict rx = K + 16 * lambda;
    const double* __restrict ry = rx + 8;
    const double x0 = ux[m0], y0 = uy[m0], x1 = ux[m1], y1 = uy[m1];
    const double x2 = ux[m2], y2 = uy[m2], x3 = ux[m3], y3 = uy[m3];
    s.Fx += E * (rx[0] * x0 + rx[1] * y0 + rx[2] * x1 + rx[3] * y1 + rx[4] * x2 + rx[5] * y2 + rx[6] * x3 +
                 rx[7] * y3);
    s.Fy += E * (ry[0] * x0 + ry[1] * y0 + ry[2] * x1 + ry[3] * y1 + ry[4] * x2 + ry[5] * y2 + ry[6] * x3 +
                 ry[7] * y3);
    if constexpr (kDiag) {
        s.Dx += E * K[0];
        s.Dy += E * K[9];
    }
}

// Node n = j + i*nnx with 0 < j < nnx-1 and 0 < i < nny-1; e = j + i*(nnx-1) is the
// element to its upper right.
template <bool kDiag, class Mat>
static inline NodeSum Interior(const Mat& mat, const double* __restrict E, const double* __restrict ux,
                               const double* __restrict uy, const int n, const int e, const int nnx, const int nex) {
    NodeSum s;
    const int eUL = e - 1, eLL = e - 1 - nex, eLR = e - nex;
    AddElement<kDiag>(mat(e), 0, E[e], ux, uy, n, n + 1, n + 1 + nnx, n + nnx, s);
    AddElement<kDiag>(mat(eUL), 1, E[eUL], ux, uy, n - 1, n, n + nnx, n - 1 + nnx, s);
    AddElement<kDiag>(mat(eLL), 2, E[eLL], ux, uy, n - 1 - nnx, n - nnx, n, n - 1, s);
    AddElement<kDiag>(mat(eLR), 3, E[eLR], ux, uy, n - nnx, n - nnx + 1, n + 1, n, s);
    return s;
}

// Any node (j, i); elements outside the grid are skipped.
template <bool kDiag, class Mat>
static inline NodeSum Boundary(const Mat& mat, const double* __restrict E, const double* __restrict ux,
                               const double* __restrict uy, const int j, const int i, const int nnx, const int nny) {
    NodeSum s;
    const int nex = nnx - 1, ney = nny - 1;
    const int n = j + i * nnx;
    if (j < nex && i < ney) {
        const int e = j + i * nex;
        AddElement<kDiag>(mat(e), 0, E[e], ux, uy, n, n + 1, n + 1 + nnx, n + nnx, s);
    }
    if (j > 0 && i < ney) {
        const int e = j - 1 + i * nex;
        AddElement<kDiag>(mat(e), 1, E[e], ux, uy, n - 1, n, n + nnx, n - 1 + nnx, s);
    }
    if (j > 0 && i > 0) {
        const int e = j - 1 + (i - 1) * nex;
        AddElement<kDiag>(mat(e), 2, E[e], ux, uy, n - 1 - nnx, n - nnx, n, n - 1, s);
    }
    if (j < nex && i > 0) {
        const int e = j + (i - 1) * nex;
        AddElement<kDiag>(mat(e), 3, E[e], ux, uy, n - nnx, n - nnx + 1, n + 1, n, s);
    }
    return s;
}

// Visits every node in memory order (rows i outer, x fastest) and calls
// op(n, NodeSum) with the node's sums, taking the test-free path for interior nodes.
// op may write the displacements of node n (the sweep): each node's sums are complete
// before op runs.
template <bool kDiag, class Mat, class Op>
static inline void ForEachNode(const int nnx, const int nny, const Mat& mat, const double* E, const double* ux,
                               const double* uy, Op&& op) {
    const int nex = nnx - 1;
    for (int i = 0; i < nny; ++i) {
        const int row = i * nnx;
        if (i == 0 || i == nny - 1 || nnx < 3) {
            for (int j = 0; j < nnx; ++j) op(row + j, Boundary<kDiag>(mat, E, ux, uy, j, i, nnx, nny));
            continue;
        }
        op(row, Boundary<kDiag>(mat, E, ux, uy, 0, i, nnx, nny));
        const int erow = i * nex;
        for (int j = 1; j < nnx - 1; ++j) op(row + j, Interior<kDiag>(mat, E, ux, uy, row + j, erow + j, nnx, nex));
        op(row + nnx - 1, Boundary<kDiag>(mat, E, ux, uy, nnx - 1, i, nnx, nny));
    }
}

}  // namespace nodeforce
