// Corner values of a plane level. Each edge of an element gives one derivative from
// the displacement difference of its two nodes over the edge length (dux/dx and duy/dx
// on the bottom and top edges, duy/dy and dux/dy on the left and right edges); a
// corner takes them from the two edges that meet there. Stresses are plane stress:
// sxx = E/(1-nu^2) (exx + nu eyy), syy = E/(1-nu^2) (eyy + nu exx),
// txy = E/(1-nu^2) (1-nu)/2 gxy.
// Every corner value is written once from its own element's data (smoothing: from one
// pair of corners), so rows of elements go to the threads in any split.
#include "post/corner_fields.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/parallel.h"
#include "core/solve_block.h"
#include "core/win_records.h"
#include "graphics/graphic_block.h"
#include "post/corner_fields3d.h"
#include "post/display_fields.h"

namespace {

constexpr int kStretch = 64;  // elements per stretch: the edge arrays stay in the first-level cache

// Element rows per chunk of a parallel loop over rows of nex elements.
inline long RowGrain(int nex) { return 1 + (1L << 13) / (nex > 0 ? nex : 1); }

// Edge derivatives of a stretch of len elements of one row, first element e0. Element
// q of the stretch has its bottom and top edges at q, its left and right edges at q and
// q + 1 of the vertical-edge arrays.
struct Stretch {
    int e0, len;
    const double *dUxDxBottom, *dUxDxTop, *dUyDxBottom, *dUyDxTop;  // len entries
    const double *dUyDy, *dUxDy;                                    // len + 1 entries
};

// Strains at corner k (nodes (i,j), (i+1,j), (i+1,j+1), (i,j+1) for k = 0..3) come from
// the two edges meeting there: exx from the bottom (k = 0, 1) or top edge, eyy from the
// left (k = 0, 3) or right edge, gxy = dux/dy of that vertical edge + duy/dx of that
// horizontal edge.
struct CornerEdges {
    const double *exx, *eyy, *dUxDy, *dUyDx;  // entry q belongs to element q of the stretch
};
static inline CornerEdges EdgesOfCorner(const Stretch& s, int k) {
    const bool top = k >= 2, right = k == 1 || k == 2;
    return CornerEdges{top ? s.dUxDxTop : s.dUxDxBottom, s.dUyDy + right, s.dUxDy + right,
                       top ? s.dUyDxTop : s.dUyDxBottom};
}

// Calls f(stretch) for every stretch of every row, rows shared among threads. The edge
// derivatives are formed in plain array loops (the divisions then run several at a
// time), each vertical edge once for the two elements that share it.
template <class F>
static inline void ForEachStretch(int nnx, int nny, double la, double lb, const double* __restrict Ux,
                                  const double* __restrict Uy, F&& f) {
    const int nex = nnx - 1, ney = nny - 1;
    par::For(ney, RowGrain(nex), [&](long j0, long j1) {
    double dUxDxB[kStretch], dUxDxT[kStretch], dUyDxB[kStretch], dUyDxT[kStretch];
    double dUyDy[kStretch + 1], dUxDy[kStretch + 1];
    for (int j = static_cast<int>(j0); j < j1; ++j)
        for (int i0 = 0; i0 < nex; i0 += kStretch) {
            const int len = std::min(kStretch, nex - i0);
            const double* __restrict uxB = Ux + i0 + j * nnx;
            const double* __restrict uyB = Uy + i0 + j * nnx;
            const double* __restrict uxT = uxB + nnx;
            const double* __restrict uyT = uyB + nnx;
            for (int q = 0; q < len; ++q) {
                dUxDxB[q] = (uxB[q + 1] - uxB[q]) / la;
                dUxDxT[q] = (uxT[q + 1] - uxT[q]) / la;
                dUyDxB[q] = (uyB[q + 1] - uyB[q]) / la;
                dUyDxT[q] = (uyT[q + 1] - uyT[q]) / la;
            }
            for (int q = 0; q <= len; ++q) {
                dUyDy[q] = (uyT[q] - uyB[q]) / lb;
                dUxDy[q] = (uxT[q] - uxB[q]) / lb;
            }
            f(Stretch{i0 + j * nex, len, dUxDxB, dUxDxT, dUyDxB, dUyDxT, dUyDy, dUxDy});
        }
    });
}

// Plane-stress stresses at one corner: factor = E/(1-nu^2).
struct Stress {
    double sxx, syy, txy;
};

// Writes put(stress at corner k) to corner array k of every element.
template <class Put>
static inline int ForEachCornerStress(int nnx, int nny, double la, double lb, const double* Ux, const double* Uy,
                                      const double* __restrict EModul, const int* __restrict EModulInt,
                                      const MaterialBlock* Materials, double* P0, double* P1, double* P2,
                                      double* P3, Put&& put) {
    double* const P[4] = {P0, P1, P2, P3};
    ForEachStretch(nnx, nny, la, lb, Ux, Uy, [&](const Stretch& s) {
        double nu[kStretch], factor[kStretch];
        for (int q = 0; q < s.len; ++q) nu[q] = Materials[EModulInt[s.e0 + q]].Nu;
        for (int q = 0; q < s.len; ++q) factor[q] = EModul[s.e0 + q] / (1.0 - nu[q] * nu[q]);
        for (int k = 0; k < 4; ++k) {
            const CornerEdges c = EdgesOfCorner(s, k);
            double* __restrict out = P[k] + s.e0;
            for (int q = 0; q < s.len; ++q) {
                const double exx = c.exx[q], eyy = c.eyy[q], gxy = c.dUxDy[q] + c.dUyDx[q];
                out[q] = put(Stress{factor[q] * (exx + nu[q] * eyy), factor[q] * (eyy + nu[q] * exx),
                                    factor[q] * (1.0 - nu[q]) / 2.0 * gxy});
            }
        }
    });
    return 1;
}

// Writes component(exx, eyy, gxy at corner k) to corner array k of every element.
template <class Component>
static inline int ForEachCornerStrain(int nnx, int nny, double la, double lb, const double* Ux, const double* Uy,
                                      double* P0, double* P1, double* P2, double* P3, Component&& component) {
    double* const P[4] = {P0, P1, P2, P3};
    ForEachStretch(nnx, nny, la, lb, Ux, Uy, [&](const Stretch& s) {
        for (int k = 0; k < 4; ++k) {
            const CornerEdges c = EdgesOfCorner(s, k);
            double* __restrict out = P[k] + s.e0;
            for (int q = 0; q < s.len; ++q) out[q] = component(c.exx[q], c.eyy[q], c.dUxDy[q] + c.dUyDx[q]);
        }
    });
    return 1;
}

}  // namespace

int ElemMatrix2ElemNodes(int nnx, int nny, const double* field, double* P0, double* P1, double* P2, double* P3) {
    const int ne = (nnx - 1) * (nny - 1);
    par::For(ne, 1L << 13, [=](long b, long end) {
        for (long e = b; e < end; ++e) P0[e] = P1[e] = P2[e] = P3[e] = field[e];
    });
    return 1;
}

int ElemMatrixInt2ElemNodes(int nnx, int nny, const int* field, double* P0, double* P1, double* P2, double* P3) {
    const int ne = (nnx - 1) * (nny - 1);
    par::For(ne, 1L << 13, [=](long b, long end) {
        for (long e = b; e < end; ++e) P0[e] = P1[e] = P2[e] = P3[e] = static_cast<double>(field[e]);
    });
    return 1;
}

int NodeMatrix2ElemNodes(int nnx, int nny, const double* field, double* P0, double* P1, double* P2, double* P3) {
    const int nex = nnx - 1, ney = nny - 1;
    par::For(ney, RowGrain(nex), [=](long j0, long j1) {
        for (int j = static_cast<int>(j0); j < j1; ++j)
            for (int i = 0; i < nex; ++i) {
                const int e = i + j * nex, n = i + j * nnx;
                P0[e] = field[n];
                P1[e] = field[n + 1];
                P2[e] = field[n + nnx + 1];
                P3[e] = field[n + nnx];
            }
    });
    return 1;
}

int PostStrainExx(int nnx, int nny, double la, double lb, const double* Ux, const double* Uy, double* P0,
                  double* P1, double* P2, double* P3) {
    return ForEachCornerStrain(nnx, nny, la, lb, Ux, Uy, P0, P1, P2, P3,
                               [](double exx, double, double) { return exx; });
}

int PostStrainEyy(int nnx, int nny, double la, double lb, const double* Ux, const double* Uy, double* P0,
                  double* P1, double* P2, double* P3) {
    return ForEachCornerStrain(nnx, nny, la, lb, Ux, Uy, P0, P1, P2, P3,
                               [](double, double eyy, double) { return eyy; });
}

int PostStrainExy(int nnx, int nny, double la, double lb, const double* Ux, const double* Uy, double* P0,
                  double* P1, double* P2, double* P3) {
    return ForEachCornerStrain(nnx, nny, la, lb, Ux, Uy, P0, P1, P2, P3,
                               [](double, double, double gxy) { return gxy; });
}

int PostStressSxx(int nnx, int nny, double la, double lb, const double* Ux, const double* Uy, const double* EModul,
                  const int* EModulInt, const MaterialBlock* Materials, double* P0, double* P1, double* P2,
                  double* P3) {
    return ForEachCornerStress(nnx, nny, la, lb, Ux, Uy, EModul, EModulInt, Materials, P0, P1, P2, P3,
                               [](const Stress& s) { return s.sxx; });
}

int PostStressSyy(int nnx, int nny, double la, double lb, const double* Ux, const double* Uy, const double* EModul,
                  const int* EModulInt, const MaterialBlock* Materials, double* P0, double* P1, double* P2,
                  double* P3) {
    return ForEachCornerStress(nnx, nny, la, lb, Ux, Uy, EModul, EModulInt, Materials, P0, P1, P2, P3,
                               [](const Stress& s) { return s.syy; });
}

int PostStressSxy(int nnx, int nny, double la, double lb, const double* Ux, const double* Uy, const double* EModul,
                  const int* EModulInt, const MaterialBlock* Materials, double* P0, double* P1, double* P2,
                  double* P3) {
    return ForEachCornerStress(nnx, nny, la, lb, Ux, Uy, EModul, EModulInt, Materials, P0, P1, P2, P3,
                               [](const Stress& s) { return s.txy; });
}

int PostStressMises(int nnx, int nny, double la, double lb, const double* Ux, const double* Uy,
                    const double* EModul, const int* EModulInt, const MaterialBlock* Materials, double* P0,
                    double* P1, double* P2, double* P3) {
    return ForEachCornerStress(nnx, nny, la, lb, Ux, Uy, EModul, EModulInt, Materials, P0, P1, P2, P3,
                               [](const Stress& s) {
                                   return std::sqrt(s.sxx * s.sxx - s.sxx * s.syy + s.syy * s.syy +
                                                    3.0 * s.txy * s.txy);
                               });
}

int PostSmooth(int nnx, int nny, double* __restrict P0, double* __restrict P1, double* __restrict P2,
               double* __restrict P3) {
    const int nex = nnx - 1, ney = nny - 1;
    // 1. Horizontal pass: the right corners of (i,j) with the left corners of (i+1,j).
    par::For(ney, RowGrain(nex), [=](long j0, long j1) {
        for (int j = static_cast<int>(j0); j < j1; ++j)
            for (int i = 0; i + 1 < nex; ++i) {
                const int l = i + j * nex, r = l + 1;
                const double lower = (P1[l] + P0[r]) / 2.0, upper = (P2[l] + P3[r]) / 2.0;
                P1[l] = P0[r] = lower;
                P2[l] = P3[r] = upper;
            }
    });
    // 2. Vertical pass: the upper corners of (i,j) with the lower corners of (i,j+1).
    //    Pair j writes the upper corners of row j and the lower ones of row j+1 only.
    par::For(ney - 1, RowGrain(nex), [=](long j0, long j1) {
        for (int j = static_cast<int>(j0); j < j1; ++j)
            for (int i = 0; i < nex; ++i) {
                const int b = i + j * nex, t = b + nex;
                const double left = (P3[b] + P0[t]) / 2.0, right = (P2[b] + P1[t]) / 2.0;
                P3[b] = P0[t] = left;
                P2[b] = P1[t] = right;
            }
    });
    return 1;
}

void PostLevel(MGBlock& level, const MaterialBlock* materials, std::string_view name, int smooth, double radius) {
    // The eight corners of a brick level are PostLevel3d's.
    if (LevelDim(level) != 2) return;
    // A grid meshed before any structure has no material table: every element is then
    // material 0 (and has modulus 0), so a zero ratio gives the exact zero stresses.
    static const MaterialBlock matrixOnly{};
    if (!materials) materials = &matrixOnly;
    if (const DisplayField* f = FindDisplayField(name); f && f->Plane) f->Plane(level, materials, radius);
    if (smooth == 1) {
        PostSmooth(level.nnx, level.nny, level.PostValue0, level.PostValue1, level.PostValue2, level.PostValue3);
        std::fputs("\nsmooth\n", stdout);
    } else {
        std::fputs("\nNONsmooth\n", stdout);
    }
    std::fflush(stdout);
}

void PostMainLoop() {
    const GraphicBlock* gb = GetGraphicBlock();
    SolveBlock* sb = GetSolveBlock();
    if (!gb || !HasGrid(sb)) return;
    if (gb->ShowLevel < 0 || gb->ShowLevel >= sb->NumLevels) return;
    if (LevelDim(sb->Levels[gb->ShowLevel]) == 3) return PostMainLoop3d();  // the bricks' eight corners
    const AllWinStruct* all = GetAllWinStruct();
    const double radius = all && all->Solve ? all->Solve->NLRadius : 0.0;
    const MaterialBlock* table = sb->NumMaterials > 0 ? sb->Materials : nullptr;
    const std::string_view name(gb->SelectObject, strnlen(gb->SelectObject, sizeof gb->SelectObject));
    PostLevel(sb->Levels[gb->ShowLevel], table, name, gb->PostSmoothFlag, radius);
}
