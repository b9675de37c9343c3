// The solid view. Every drawn brick is a box of six quads coloured at its corners;
// faces go to GL from vertex arrays in bounded batches (two triangles per quad, fanned
// from its first corner). A face shared with a drawn neighbour is covered by it from
// every side, so only faces whose neighbour is outside the block or not drawn are
// queued: the picture is the one of all six faces under the depth test, at a fraction
// of the work.
#include "glview/draw_meso3d.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "core/solve_block.h"
#include "glview/overlay.h"
#include "glview/scene.h"
#include "glview/screenshot.h"
#include "graphics/graphic_block.h"
#include "graphics/view_math.h"

namespace {

QuadBatch& Batch() {
    static QuadBatch batch(false);
    return batch;
}

// Corners of each face in drawing order (the order of CubeFace).
constexpr int kFaceCorners[6][4] = {{0, 1, 2, 3}, {4, 5, 6, 7}, {2, 6, 7, 3},
                                    {1, 5, 6, 2}, {0, 4, 7, 3}, {0, 1, 5, 4}};

// Element offsets (di, dj, dk) of the neighbour across each face.
constexpr int kNeighbour[6][3] = {{0, 0, -1}, {0, 0, 1}, {0, 1, 0}, {1, 0, 0}, {-1, 0, 0}, {0, -1, 0}};

}  // namespace

void DrawOneCube3d(int i, int j, int k, double la, double lb, double lc, const double v[8], double min, double max,
                   const GraphicBlock&, int n, const float* red, const float* green, const float* blue,
                   unsigned faces) {
    // 1. Corner points in single precision.
    const float x0 = static_cast<float>(i * la), y0 = static_cast<float>(j * lb), z0 = static_cast<float>(k * lc);
    const float x1 = static_cast<float>(x0 + la), y1 = static_cast<float>(y0 + lb), z1 = static_cast<float>(z0 + lc);
    const float P[8][3] = {{x0, y0, z0}, {x1, y0, z0}, {x1, y1, z0}, {x0, y1, z0},
                           {x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}};
    // 2. Corner colours; a value with no place on the scale is neutral grey.
    float C[8][3];
    for (int c = 0; c < 8; ++c) {
        const int p = PaletteIndex(n, min, max, v[c]);
        if (p < 0) {
            C[c][0] = C[c][1] = C[c][2] = kNeutralGrey;
        } else {
            C[c][0] = red[p];
            C[c][1] = green[p];
            C[c][2] = blue[p];
        }
    }
    // 3. The chosen faces.
    QuadBatch& batch = Batch();
    for (int f = 0; f < 6; ++f) {
        if (!(faces & (1u << f))) continue;
        float* pos = batch.Positions();
        float* col = batch.Colours();
        for (int q = 0; q < 4; ++q) {
            const int c = kFaceCorners[f][q];
            std::copy(P[c], P[c] + 3, pos + 3 * q);
            std::copy(C[c], C[c] + 3, col + 3 * q);
        }
        batch.Add();
    }
}

void FlushCubes3d() { Batch().Flush(); }

void DrawMesoStructure3d() {
    GraphicBlock* g = GetGraphicBlock();
    SolveBlock* sb = GetSolveBlock();
    MGBlock* lv = g ? DrawnLevel(*g) : nullptr;
    if (!lv || !sb || LevelDim(*lv) != 3 || !lv->PostValue7 || lv->nnz < 2) {
        DrawNothing();
        return;
    }
    const int nnx = lv->nnx, nny = lv->nny;
    const int nex = lv->nnx - 1, ney = lv->nny - 1, nez = lv->nnz - 1;
    const double la = lv->la, lb = lv->lb, lc = lv->lc;
    const double* const corner[8] = {lv->PostValue0, lv->PostValue1, lv->PostValue2, lv->PostValue3,
                                     lv->PostValue4, lv->PostValue5, lv->PostValue6, lv->PostValue7};

    // 1. All-visible test (true for an empty table).
    const MaterialBlock* mats = sb->Materials;
    const int numMat = mats ? sb->NumMaterials : 0;
    bool allVisible = true;
    for (int m = 0; m < numMat; ++m) allVisible = allVisible && mats[m].Visible != 0;

    // 2. Value range over the eight corner arrays, widened as in the plane view.
    const ValueRange range = LevelValueRange(*lv);
    const double min = range.Min, max = range.Max;
    g->ScaleMin = min;
    g->ScaleMax = max;

    // 3. View box fitted to the x-y extent.
    const ViewBox box = FitViewBox(*g, nnx, nny, la, lb);

    // 4. Palette; the data image of the first element layer when one was asked for.
    const int act = std::clamp(g->ActPalette, 0, 9);
    const ColorPalette pal = g->Palettes[act];
    DataImageWhenAsked(*g, *lv, min, max, pal);

    // 5. Orthographic box and rotations about the centre of the x-y extent at height 0.
    // The depth range reaches at least the farthest corner of the block from that
    // centre, so that no rotation or zoom clips a face away.
    const double Lx = nex * la, Ly = ney * lb, Lz = nez * lc;
    const double reach = std::sqrt(0.25 * Lx * Lx + 0.25 * Ly * Ly + Lz * Lz);
    const double D = std::max(std::sqrt(box.W * box.W + box.H * box.H), 1.01 * reach);
    LoadViewTransform(*g, box, D);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_LIGHTING);
    glDisable(GL_COLOR_MATERIAL);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);

    // 6. The elements: a drawn element's face is queued when the element across it is
    // outside the block or not drawn.
    const long nexy = static_cast<long>(nex) * ney;
    auto index = [&](int i, int j, int k) { return i + static_cast<long>(j) * nex + k * nexy; };
    auto drawn = [&](int i, int j, int k) {
        if (i < 0 || j < 0 || k < 0 || i >= nex || j >= ney || k >= nez) return false;
        const int m = lv->EModulInt[index(i, j, k)];
        return !(m >= 0 && m < numMat && mats[m].Visible != 1);
    };
    const int n = pal.NumColors;
    auto queue = [&](int i, int j, int k) {
        if (!drawn(i, j, k)) return;
        unsigned faces = 0;
        for (int f = 0; f < 6; ++f)
            if (!drawn(i + kNeighbour[f][0], j + kNeighbour[f][1], k + kNeighbour[f][2])) faces |= 1u << f;
        if (faces == 0) return;
        const long e = index(i, j, k);
        double v[8];
        for (int c = 0; c < 8; ++c) v[c] = corner[c][e];
        DrawOneCube3d(i, j, k, la, lb, lc, v, min, max, *g, n, pal.Red, pal.Green, pal.Blue, faces);
    };
    if (allVisible) {
        ForEachShellElement(nex, ney, nez, queue);
    } else {
        for (int k = 0; k < nez; ++k)
            for (int i = 0; i < nex; ++i)
                for (int j = 0; j < ney; ++j) queue(i, j, k);
    }
    FlushCubes3d();

    // 7. The colour scale; a screenshot of the finished picture when one was asked for.
    DrawScale();
    ScreenshotWhenAsked(*g);
}
