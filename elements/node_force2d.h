// The per-node force kernel of the plane element, shared by the solver's sweep and
// operators and by the internal forces: the internal force of one node, gathered from the
// (up to) four elements around it. Node (j, i) is local node 0 of the element to its
// upper right, 1 of the upper left, 2 of the lower left and 3 of the lower right one;
// the element's rows 2*lambda and 2*lambda+1, times its modulus, applied to its eight
// displacements give the node's share. Interior nodes read all four elements without
// tests; nodes on the first or last row or column go through the tests that drop the
// elements outside the grid (those contribute nothing). The boundary path sums the
// elements in the order upper right, upper left, lower left, lower right; the interior
// path sums per column pair and in another order (see InteriorRow), so the two agree
// to round-off, not bit for bit. On a processor with AVX2 the interior path runs compiled
// for it (WithMaterials), to the same bits.
#pragma once

#include <type_traits>

#include "core/solve_block.h"
#include "elements/kernel_width.h"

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

// Two doubles in one register: an (x, y) pair of a node, or two adjacent entries of an
// element row (the coefficients of one node's x and y displacement).
typedef double V2 __attribute__((vector_size(16)));

static inline V2 Load2(const double* p) {
    V2 v;
    __builtin_memcpy(&v, p, sizeof v);
    return v;
}
static inline V2 Splat(const double a) { return V2{a, a}; }
// {a[0] + a[1], b[0] + b[1]}
static inline V2 Halves(const V2 a, const V2 b) { return V2{a[0], b[0]} + V2{a[1], b[1]}; }
// {r . u, r' . u} for the rows r = K[0..7] and r' = K[8..15] and the four corner pairs.
static inline V2 Rows(const double* K, const V2 p0, const V2 p1, const V2 p2, const V2 p3) {
    const V2 tx = Load2(K) * p0 + Load2(K + 2) * p1 + Load2(K + 4) * p2 + Load2(K + 6) * p3;
    const V2 ty = Load2(K + 8) * p0 + Load2(K + 10) * p1 + Load2(K + 12) * p2 + Load2(K + 14) * p3;
    return Halves(tx, ty);
}
// The same for three consecutive corner pairs (K points at the first one's columns).
static inline V2 Rows3(const double* K, const V2 p0, const V2 p1, const V2 p2) {
    const V2 tx = Load2(K) * p0 + Load2(K + 2) * p1 + Load2(K + 4) * p2;
    const V2 ty = Load2(K + 8) * p0 + Load2(K + 10) * p1 + Load2(K + 12) * p2;
    return Halves(tx, ty);
}

// The same for the first two corner pairs alone.
static inline V2 Rows2(const double* K, const V2 p0, const V2 p1) {
    const V2 tx = Load2(K) * p0 + Load2(K + 2) * p1;
    const V2 ty = Load2(K + 8) * p0 + Load2(K + 10) * p1;
    return Halves(tx, ty);
}

// The rows below (B), at (M) and above (T) row i, and the moduli of the elements above
// (Up) and below (Lo) it.
struct RowPointers {
    const double *xB, *yB, *xM, *yM, *xT, *yT;
    int eUp, eLo;
    const double *EUp, *ELo;
    RowPointers(const int i, const int nnx, const double* E, const double* ux, const double* uy)
        : xB(ux + (i - 1) * nnx),
          yB(uy + (i - 1) * nnx),
          xM(ux + i * nnx),
          yM(uy + i * nnx),
          xT(ux + (i + 1) * nnx),
          yT(uy + (i + 1) * nnx),
          eUp(i * (nnx - 1)),
          eLo(eUp - (nnx - 1)),
          EUp(E + eUp),
          ELo(E + eLo) {}
};

// A node's sums from its force f and, for the sweep, the diagonal of its four elements,
// always in the order upper right, upper left, lower left, lower right, so that the
// forward and the backward sweep divide by the same bits.
template <bool kDiag>
static inline NodeSum SumsOf(const V2 f, const double* KUR, const double* KUL, const double* KLL, const double* KLR,
                             const double eUR, const double eUL, const double eLL, const double eLR) {
    NodeSum s;
    s.Fx = f[0];
    s.Fy = f[1];
    if constexpr (kDiag) {
        V2 d = Splat(eUR) * V2{KUR[0], KUR[9]};
        d += Splat(eUL) * V2{KUL[0], KUL[9]};
        d += Splat(eLL) * V2{KLL[0], KLL[9]};
        d += Splat(eLR) * V2{KLR[0], KLR[9]};
        s.Dx = d[0];
        s.Dy = d[1];
    }
    return s;
}

// Calls op for node n with its sums. An op taking (n, sums, x, y) also gets the node's
// present displacements and leaves its new ones in x and y (the sweep); the interior
// loop carries them on as the next node's left neighbour.
template <class Op>
static inline void Call(Op& op, const int n, const NodeSum& s, double& x, double& y) {
    if constexpr (std::is_invocable_v<Op&, int, const NodeSum&, double&, double&>)
        op(n, s, x, y);
    else
        op(n, s);
}

// The interior nodes 1..nnx-2 of row i (0 < i < nny-1). The 3 x 3 nodes around the
// node are held as (x, y) pairs; stepping right, the middle and right columns become
// the left and middle ones, and the right-hand elements (with their moduli and
// matrices) become the left-hand ones, so each node loads three new pairs and two new
// elements. Each element's rows are applied pairwise (column 2k, 2k+1 against node k's
// pair) and the pair halves added per element; the elements are taken right before
// left, and the terms of the left neighbour (the node the sweep has just relaxed) come
// last, so nothing else waits for its new value.
//
// Only nodes j0..j1-1 (1 <= j0, j1 <= nnx-1) are visited: a row may be taken in pieces,
// each piece starting from the values in memory, which are those the node before it
// left there, so the pieces give the same bits as the whole row.
//
// kFromRest: the first sweep over displacements that were all +0 before it (a coarse
// level just cleared, the cycle's start from a zero correction). The node and every node
// after it in memory order still hold +0 then, so only the three nodes of the row below
// and the left neighbour have anything to give: the terms of the others are zeros, and
// leaving them out changes no value the sweep writes (the sums keep their order, and an
// added zero changes nothing but perhaps the sign of a zero force, which a node at +0
// does not see). Both elements above the node drop out and the two below lose half their
// columns: fewer than half the multiplications of a full node.
template <bool kDiag, bool kFromRest = false, class Mat, class Op>
__attribute__((always_inline)) static inline void InteriorRow(const int i, const int nnx, const Mat& mat,
                                                             const double* E, const double* ux, const double* uy,
                                                             Op& op, const int j0, const int j1) {
    const int row = i * nnx;
    const RowPointers p(i, nnx, E, ux, uy);
    const double *xB = p.xB, *yB = p.yB, *xM = p.xM, *yM = p.yM, *xT = p.xT, *yT = p.yT;
    const double *EUp = p.EUp, *ELo = p.ELo;
    const int eUp = p.eUp, eLo = p.eLo;
    const int l = j0 - 1;
    V2 LB = {xB[l], yB[l]}, LM = {xM[l], yM[l]}, LT = {xT[l], yT[l]};
    V2 CB = {xB[j0], yB[j0]}, CM = {xM[j0], yM[j0]}, CT = {xT[j0], yT[j0]};
    const double* KUL = mat(eUp + l);
    const double* KLL = mat(eLo + l);
    double eUL = EUp[l], eLL = ELo[l];
    for (int j = j0; j < j1; ++j) {
        const V2 RB = {xB[j + 1], yB[j + 1]}, RM = {xM[j + 1], yM[j + 1]}, RT = {xT[j + 1], yT[j + 1]};
        const double* KUR = mat(eUp + j);
        const double* KLR = mat(eLo + j);
        const double eUR = EUp[j], eLR = ELo[j];
        // The node is local node 0 of the upper right element, 1 of the upper left,
        // 2 of the lower left and 3 of the lower right one: rows 2*lambda, 2*lambda+1.
        V2 f;
        if constexpr (kFromRest) {
            f = Splat(eLR) * Rows2(KLR + 48, CB, RB);
            f += Splat(eLL) * Rows2(KLL + 32, LB, CB);
        } else {
            f = Splat(eUR) * Rows(KUR, CM, RM, RT, CT);
            f += Splat(eLR) * Rows(KLR + 48, CB, RB, RM, CM);
            f += Splat(eUL) * Rows3(KUL + 16 + 2, CM, CT, LT);
            f += Splat(eLL) * Rows3(KLL + 32, LB, CB, CM);
        }
        const V2 cx = Splat(eUL) * Load2(KUL + 16) + Splat(eLL) * Load2(KLL + 38);
        const V2 cy = Splat(eUL) * Load2(KUL + 24) + Splat(eLL) * Load2(KLL + 46);
        f += Halves(cx * LM, cy * LM);
        const NodeSum s = SumsOf<kDiag>(f, KUR, KUL, KLL, KLR, eUR, eUL, eLL, eLR);
        double x = CM[0], y = CM[1];
        Call(op, row + j, s, x, y);
        LB = CB;
        LM = V2{x, y};
        LT = CT;
        CB = RB;
        CM = RM;
        CT = RT;
        KUL = KUR;
        KLL = KLR;
        eUL = eUR;
        eLL = eLR;
    }
}

// The same three-pair sum for corner pairs at columns c0, c1, c2 of the rows.
template <int c0, int c1, int c2>
static inline V2 RowsAt(const double* K, const V2 p0, const V2 p1, const V2 p2) {
    const V2 tx = Load2(K + c0) * p0 + Load2(K + c1) * p1 + Load2(K + c2) * p2;
    const V2 ty = Load2(K + 8 + c0) * p0 + Load2(K + 8 + c1) * p1 + Load2(K + 8 + c2) * p2;
    return Halves(tx, ty);
}

// The mirror of InteriorRow for the backward sweep: interior nodes j1-1 down to j0 of
// row i. Stepping left, the left and middle columns become the middle and right ones and
// the left-hand elements the right-hand ones; the terms of the right neighbour (the node
// just relaxed) come last.
template <bool kDiag, class Mat, class Op>
__attribute__((always_inline)) static inline void InteriorRowBack(const int i, const int nnx, const Mat& mat,
                                                                 const double* E, const double* ux, const double* uy,
                                                                 Op& op, const int j0, const int j1) {
    const int row = i * nnx;
    const RowPointers p(i, nnx, E, ux, uy);
    const double *xB = p.xB, *yB = p.yB, *xM = p.xM, *yM = p.yM, *xT = p.xT, *yT = p.yT;
    const double *EUp = p.EUp, *ELo = p.ELo;
    const int eUp = p.eUp, eLo = p.eLo;
    const int c = j1 - 1;
    V2 RB = {xB[j1], yB[j1]}, RM = {xM[j1], yM[j1]}, RT = {xT[j1], yT[j1]};
    V2 CB = {xB[c], yB[c]}, CM = {xM[c], yM[c]}, CT = {xT[c], yT[c]};
    const double* KUR = mat(eUp + c);
    const double* KLR = mat(eLo + c);
    double eUR = EUp[c], eLR = ELo[c];
    for (int j = c; j >= j0; --j) {
        const V2 LB = {xB[j - 1], yB[j - 1]}, LM = {xM[j - 1], yM[j - 1]}, LT = {xT[j - 1], yT[j - 1]};
        const double* KUL = mat(eUp + j - 1);
        const double* KLL = mat(eLo + j - 1);
        const double eUL = EUp[j - 1], eLL = ELo[j - 1];
        // Local node 1 of the upper left element, 2 of the lower left, 0 of the upper
        // right and 3 of the lower right one; the right neighbour's columns are left out
        // of the right-hand elements and added last.
        V2 f = Splat(eUL) * Rows(KUL + 16, LM, CM, CT, LT);
        f += Splat(eLL) * Rows(KLL + 32, LB, CB, CM, LM);
        f += Splat(eUR) * RowsAt<0, 4, 6>(KUR, CM, RT, CT);
        f += Splat(eLR) * RowsAt<0, 2, 6>(KLR + 48, CB, RB, CM);
        const V2 cx = Splat(eUR) * Load2(KUR + 2) + Splat(eLR) * Load2(KLR + 52);
        const V2 cy = Splat(eUR) * Load2(KUR + 10) + Splat(eLR) * Load2(KLR + 60);
        f += Halves(cx * RM, cy * RM);
        const NodeSum s = SumsOf<kDiag>(f, KUR, KUL, KLL, KLR, eUR, eUL, eLL, eLR);
        double x = CM[0], y = CM[1];
        Call(op, row + j, s, x, y);
        RB = CB;
        RM = V2{x, y};
        RT = CT;
        CB = LB;
        CM = LM;
        CT = LT;
        KUR = KUL;
        KLR = KLL;
        eUR = eUL;
        eLR = eLL;
    }
}

// ---- The same loops in the AVX2 instruction encoding ----
//
// On a processor with AVX2 the interior loops run compiled for it: the same two-wide
// operations in the same order (the build never contracts a multiply and an add), so the
// same bits, but with three-operand instructions that spare the register copies the
// two-operand SSE2 forms need. The matrices are the same; only the type of the material
// lookup says which version runs.

// PerMaterial, run in the AVX2 encoding.
struct PerMaterialAvx2 : PerMaterial {};

template <class Mat>
inline constexpr bool kAvx2 = std::is_same_v<Mat, PerMaterialAvx2>;

// Calls run with the elements' matrices from their materials, as PerMaterialAvx2 where
// the processor has AVX2 and as PerMaterial otherwise: the same bits either way.
template <class Run>
static inline void WithMaterials(const MaterialBlock* mats, const int* matOf, const Run& run) {
    if (kernelwidth::KernelWidth() >= 4)
        run(PerMaterialAvx2{{mats, matOf}});
    else
        run(PerMaterial{mats, matOf});
}

template <bool kDiag, bool kFromRest, class Mat, class Op>
__attribute__((target("avx2"), noinline)) void InteriorRowAvx2(const int i, const int nnx, const Mat& mat,
                                                               const double* E, const double* ux,
                                                               const double* uy, Op& op, const int j0,
                                                               const int j1) {
    InteriorRow<kDiag, kFromRest>(i, nnx, mat, E, ux, uy, op, j0, j1);
}

template <bool kDiag, class Mat, class Op>
__attribute__((target("avx2"), noinline)) void InteriorRowBackAvx2(const int i, const int nnx, const Mat& mat,
                                                                   const double* E, const double* ux,
                                                                   const double* uy, Op& op, const int j0,
                                                                   const int j1) {
    InteriorRowBack<kDiag>(i, nnx, mat, E, ux, uy, op, j0, j1);
}

// Nodes j0..j1-1 of row i in memory order, calling op with each node's sums (see Call);
// interior nodes take the test-free path. op may write the displacements of node n (the
// sweep): each node's sums are complete before op runs, and later nodes see the new
// values.
template <bool kDiag, bool kFromRest = false, class Mat, class Op>
static inline void RowPiece(const int nnx, const int nny, const Mat& mat, const double* E, const double* ux,
                            const double* uy, Op& op, const int i, const int j0, const int j1) {
    const auto edge = [&](const int j) {
        const int n = j + i * nnx;
        double x = ux[n], y = uy[n];
        Call(op, n, Boundary<kDiag>(mat, E, ux, uy, j, i, nnx, nny), x, y);
    };
    if (i == 0 || i == nny - 1 || nnx < 3) {
        for (int j = j0; j < j1; ++j) edge(j);
        return;
    }
    if (j0 == 0) edge(0);
    const int a = j0 > 1 ? j0 : 1;
    const int b = j1 < nnx - 1 ? j1 : nnx - 1;
    if (a < b) {
        if constexpr (kAvx2<Mat>)
            InteriorRowAvx2<kDiag, kFromRest>(i, nnx, mat, E, ux, uy, op, a, b);
        else
            InteriorRow<kDiag, kFromRest>(i, nnx, mat, E, ux, uy, op, a, b);
    }
    if (j1 == nnx) edge(nnx - 1);
}

// Nodes j1-1 down to j0 of row i, against memory order (the backward sweep); as RowPiece
// otherwise, with InteriorRowBack for the interior nodes.
template <bool kDiag, class Mat, class Op>
static inline void RowPieceBack(const int nnx, const int nny, const Mat& mat, const double* E, const double* ux,
                                const double* uy, Op& op, const int i, const int j0, const int j1) {
    const auto edge = [&](const int j) {
        const int n = j + i * nnx;
        double x = ux[n], y = uy[n];
        Call(op, n, Boundary<kDiag>(mat, E, ux, uy, j, i, nnx, nny), x, y);
    };
    if (i == 0 || i == nny - 1 || nnx < 3) {
        for (int j = j1 - 1; j >= j0; --j) edge(j);
        return;
    }
    if (j1 == nnx) edge(nnx - 1);
    const int a = j0 > 1 ? j0 : 1;
    const int b = j1 < nnx - 1 ? j1 : nnx - 1;
    if (a < b) {
        if constexpr (kAvx2<Mat>)
            InteriorRowBackAvx2<kDiag>(i, nnx, mat, E, ux, uy, op, a, b);
        else
            InteriorRowBack<kDiag>(i, nnx, mat, E, ux, uy, op, a, b);
    }
    if (j0 == 0) edge(0);
}

// Rows i0..i1-1, every node in memory order (rows outer, x fastest); see RowPiece.
template <bool kDiag, class Mat, class Op>
static inline void ForRows(const int nnx, const int nny, const Mat& mat, const double* E, const double* ux,
                           const double* uy, Op&& op, const int i0, const int i1) {
    for (int i = i0; i < i1; ++i) RowPiece<kDiag>(nnx, nny, mat, E, ux, uy, op, i, 0, nnx);
}

// Every node in memory order (rows i outer, x fastest); see RowPiece.
template <bool kDiag, class Mat, class Op>
static inline void ForEachNode(const int nnx, const int nny, const Mat& mat, const double* E, const double* ux,
                               const double* uy, Op&& op) {
    ForRows<kDiag>(nnx, nny, mat, E, ux, uy, op, 0, nny);
}

}  // namespace nodeforce
