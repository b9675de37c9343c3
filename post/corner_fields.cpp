// Corner values of a plane level. Each edge of an element gives one derivative from
// the displacement difference of its two nodes over the edge length (dux/dx and duy/dx
// on the bottom and top edges, duy/dy and dux/dy on the left and right edges); a
// corner takes them from the two edges that meet there. Stresses are plane stress:
// sxx = E/(1-nu^2) (exx + nu eyy), syy = E/(1-nu^2) (eyy + nu exx),
// txy = E/(1-nu^2) (1-nu)/2 gxy.
#include "post/corner_fields.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/solve_block.h"
#include "core/win_records.h"
#include "graphics/graphic_block.h"
#include "meso/materials.h"
#include "post/display_fields.h"

namespace {

// Strains at the four corners of one element, corner k in entry k.
struct CornerStrains {
    double exx[4], eyy[4], gxy[4];
};

// Corners 0..3 = nodes (i,j), (i+1,j), (i+1,j+1), (i,j+1); edges bottom 0-1, right 1-2,
// top 3-2, left 0-3. The derivatives of one edge, over the edge's length.
static inline CornerStrains FromEdges(double dUxDxBottom, double dUxDxTop, double dUyDxBottom, double dUyDxTop,
                                      double dUyDyLeft, double dUyDyRight, double dUxDyLeft, double dUxDyRight) {
    return CornerStrains{
        {dUxDxBottom, dUxDxBottom, dUxDxTop, dUxDxTop},
        {dUyDyLeft, dUyDyRight, dUyDyRight, dUyDyLeft},
        {dUxDyLeft + dUyDxBottom, dUxDyRight + dUyDxBottom, dUxDyRight + dUyDxTop, dUxDyLeft + dUyDxTop}};
}

// Calls f(e, strains at the corners of e) for every element, rows bottom to top. The
// edge derivatives of a stretch of one row are formed first, in plain array loops
// (the divisions then run several at a time), each vertical edge once for the two
// elements that share it.
template <class F>
static inline void ForEachElement(int nnx, int nny, double la, double lb, const double* __restrict Ux,
                                  const double* __restrict Uy, F&& f) {
    constexpr int kStretch = 64;
    const int nex = nnx - 1, ney = nny - 1;
    double dUxDxB[kStretch], dUxDxT[kStretch], dUyDxB[kStretch], dUyDxT[kStretch];
    double dUyDy[kStretch + 1], dUxDy[kStretch + 1];  // vertical edges i0 .. i0 + len
    for (int j = 0; j < ney; ++j)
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
            for (int q = 0; q < len; ++q)
                f(i0 + q + j * nex, FromEdges(dUxDxB[q], dUxDxT[q], dUyDxB[q], dUyDxT[q], dUyDy[q], dUyDy[q + 1],
                                              dUxDy[q], dUxDy[q + 1]));
        }
}

// Plane-stress stresses at corner k: factor = E/(1-nu^2).
struct Stress {
    double sxx, syy, txy;
};
static inline Stress StressAt(const CornerStrains& s, int k, double factor, double nu) {
    return Stress{factor * (s.exx[k] + nu * s.eyy[k]), factor * (s.eyy[k] + nu * s.exx[k]),
                  factor * (1.0 - nu) / 2.0 * s.gxy[k]};
}

// Calls put(P, k, stress at corner k) for every corner of every element.
template <class Put>
static inline int ForEachCornerStress(int nnx, int nny, double la, double lb, const double* Ux, const double* Uy,
                                      const double* __restrict EModul, const int* __restrict EModulInt,
                                      const MaterialBlock* Materials, double* __restrict P0, double* __restrict P1,
                                      double* __restrict P2, double* __restrict P3, Put&& put) {
    double* const P[4] = {P0, P1, P2, P3};
    ForEachElement(nnx, nny, la, lb, Ux, Uy, [&](int e, const CornerStrains& s) {
        const double nu = Materials[EModulInt[e]].Nu;
        const double factor = EModul[e] / (1.0 - nu * nu);
        for (int k = 0; k < 4; ++k) P[k][e] = put(StressAt(s, k, factor, nu));
    });
    return 1;
}

// Writes component(strains, k) to corner array k of every element.
template <class Component>
static inline int ForEachCornerStrain(int nnx, int nny, double la, double lb, const double* Ux, const double* Uy,
                                      double* __restrict P0, double* __restrict P1, double* __restrict P2,
                                      double* __restrict P3, Component&& component) {
    double* const P[4] = {P0, P1, P2, P3};
    ForEachElement(nnx, nny, la, lb, Ux, Uy, [&](int e, const CornerStrains& s) {
        for (int k = 0; k < 4; ++k) P[k][e] = component(s, k);
    });
    return 1;
}

}  // namespace

int ElemMatrix2ElemNodes(int nnx, int nny, const double* field, double* P0, double* P1, double* P2, double* P3) {
    const int ne = (nnx - 1) * (nny - 1);
    for (int e = 0; e < ne; ++e) P0[e] = P1[e] = P2[e] = P3[e] = field[e];
    return 1;
}

int ElemMatrixInt2ElemNodes(int nnx, int nny, const int* field, double* P0, double* P1, double* P2, double* P3) {
    const int ne = (nnx - 1) * (nny - 1);
    for (int e = 0; e < ne; ++e) P0[e] = P1[e] = P2[e] = P3[e] = static_cast<double>(field[e]);
    return 1;
}

int NodeMatrix2ElemNodes(int nnx, int nny, const double* field, double* P0, double* P1, double* P2, double* P3) {
    const int nex = nnx - 1, ney = nny - 1;
    for (int j = 0; j < ney; ++j)
        for (int i = 0; i < nex; ++i) {
            const int e = i + j * nex, n = i + j * nnx;
            P0[e] = field[n];
            P1[e] = field[n + 1];
            P2[e] = field[n + nnx + 1];
            P3[e] = field[n + nnx];
        }
    return 1;
}

int PostStrainExx(int nnx, int nny, double la, double lb, const double* Ux, const double* Uy, double* P0,
                  double* P1, double* P2, double* P3) {
    return ForEachCornerStrain(nnx, nny, la, lb, Ux, Uy, P0, P1, P2, P3,
                               [](const CornerStrains& s, int k) { return s.exx[k]; });
}

int PostStrainEyy(int nnx, int nny, double la, double lb, const double* Ux, const double* Uy, double* P0,
                  double* P1, double* P2, double* P3) {
    return ForEachCornerStrain(nnx, nny, la, lb, Ux, Uy, P0, P1, P2, P3,
                               [](const CornerStrains& s, int k) { return s.eyy[k]; });
}

int PostStrainExy(int nnx, int nny, double la, double lb, const double* Ux, const double* Uy, double* P0,
                  double* P1, double* P2, double* P3) {
    return ForEachCornerStrain(nnx, nny, la, lb, Ux, Uy, P0, P1, P2, P3,
                               [](const CornerStrains& s, int k) { return s.gxy[k]; });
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
    for (int j = 0; j < ney; ++j)
        for (int i = 0; i + 1 < nex; ++i) {
            const int l = i + j * nex, r = l + 1;
            const double lower = (P1[l] + P0[r]) / 2.0, upper = (P2[l] + P3[r]) / 2.0;
            P1[l] = P0[r] = lower;
            P2[l] = P3[r] = upper;
        }
    // 2. Vertical pass: the upper corners of (i,j) with the lower corners of (i,j+1).
    for (int j = 0; j + 1 < ney; ++j)
        for (int i = 0; i < nex; ++i) {
            const int b = i + j * nex, t = b + nex;
            const double left = (P3[b] + P0[t]) / 2.0, right = (P2[b] + P1[t]) / 2.0;
            P3[b] = P0[t] = left;
            P2[b] = P1[t] = right;
        }
    return 1;
}

void PostLevel(MGBlock& level, const MaterialBlock* materials, std::string_view name, int smooth, double radius) {
    // The solid post-processing fills the eight corners of a brick level; until it
    // exists a solid level keeps what its arrays hold.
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
    if (!gb || !sb || sb->MeshFlag != 1 || !sb->Levels) return;
    if (gb->ShowLevel < 0 || gb->ShowLevel >= sb->NumLevels) return;
    const AllWinStruct* all = GetAllWinStruct();
    const double radius = all && all->Solve ? all->Solve->NLRadius : 0.0;
    const MaterialBlock* table = sb->NumMaterials > 0 ? sb->Materials : nullptr;
    const std::string_view name(gb->SelectObject, strnlen(gb->SelectObject, sizeof gb->SelectObject));
    PostLevel(sb->Levels[gb->ShowLevel], table, name, gb->PostSmoothFlag, radius);
}
