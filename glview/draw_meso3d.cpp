// The solid view. Every drawn brick is a box of six quads coloured at its corners;
// faces go to GL from vertex arrays in bounded batches (two triangles per quad, fanned
// from its first corner). A face shared with a drawn neighbour is covered by it from
// every side, so only faces whose neighbour is outside the block or not drawn are
// queued: the picture is the one of all six faces under the depth test, at a fraction
// of the work. Each face carries a fixed shade of its orientation (one light from
// above: z faces full, x faces and y faces darker), so a block reads as a block; the
// cut face of a section shows the scale's colours unshaded.
#include "glview/draw_meso3d.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "core/solve_block.h"
#include "glview/overlay.h"
#include "glview/scene.h"
#include "glview/screenshot.h"
#include "graphics/graphic_block.h"
#include "graphics/section.h"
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
                   unsigned faces, unsigned unshaded) {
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
    // 3. The chosen faces, each in the shade of its orientation.
    QuadBatch& batch = Batch();
    for (int f = 0; f < 6; ++f) {
        if (!(faces & (1u << f))) continue;
        const float shade = (unshaded & (1u << f)) ? 1.0f : FaceShade(f);
        float* pos = batch.Positions();
        float* col = batch.Colours();
        for (int q = 0; q < 4; ++q) {
            const int c = kFaceCorners[f][q];
            std::copy(P[c], P[c] + 3, pos + 3 * q);
            for (int ch = 0; ch < 3; ++ch) col[3 * q + ch] = shade * C[c][ch];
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

    // 3. View box fitted to the whole block as turned (a section does not move it).
    const double Lx = nex * la, Ly = ney * lb, Lz = nez * lc;
    const ViewBox box = FitSolidViewBox(*g, Lx, Ly, Lz);

    // 4. Palette; the data image (the first element layer, or the cut face) when one
    // was asked for.
    const int act = std::clamp(g->ActPalette, 0, 9);
    const ColorPalette pal = g->Palettes[act];
    DataImageWhenAsked(*g, *lv, min, max, pal);

    // 5. Orthographic box and rotations about the block's centre. Every point of the
    // block lies within half its diagonal of that centre, so a depth range beyond it
    // clips no face away at any rotation or zoom.
    const double reach = 0.5 * std::sqrt(Lx * Lx + Ly * Ly + Lz * Lz);
    const double D = std::max(std::sqrt(box.W * box.W + box.H * box.H), 1.01 * reach);
    LoadSolidViewTransform(*g, box, D, Lx, Ly, Lz);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_LIGHTING);
    glDisable(GL_COLOR_MATERIAL);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);

    // 6. The elements of the kept part: a drawn element's face is queued when the
    // element across it is outside the block or not drawn; one whose neighbour the
    // section took away lies on the cut and is drawn unshaded.
    const SectionBox kept = KeptPart(*g, *lv);
    const long nexy = static_cast<long>(nex) * ney;
    auto index = [&](int i, int j, int k) { return i + static_cast<long>(j) * nex + k * nexy; };
    auto inside = [&](int i, int j, int k) {
        return i >= 0 && j >= 0 && k >= 0 && i < nex && j < ney && k < nez;
    };
    auto drawn = [&](int i, int j, int k) {
        if (!inside(i, j, k) || !kept.Kept(i, j, k)) return false;
        const int m = lv->EModulInt[index(i, j, k)];
        return !(m >= 0 && m < numMat && mats[m].Visible != 1);
    };
    const int n = pal.NumColors;
    auto queue = [&](int i, int j, int k) {
        if (!drawn(i, j, k)) return;
        unsigned faces = 0, cut = 0;
        for (int f = 0; f < 6; ++f) {
            const int ni = i + kNeighbour[f][0], nj = j + kNeighbour[f][1], nk = k + kNeighbour[f][2];
            if (drawn(ni, nj, nk)) continue;
            faces |= 1u << f;
            if (inside(ni, nj, nk) && !kept.Kept(ni, nj, nk)) cut |= 1u << f;
        }
        if (faces == 0) return;
        const long e = index(i, j, k);
        double v[8];
        for (int c = 0; c < 8; ++c) v[c] = corner[c][e];
        DrawOneCube3d(i, j, k, la, lb, lc, v, min, max, *g, n, pal.Red, pal.Green, pal.Blue, faces, cut);
    };
    if (allVisible) {
        ForEachShellElement(kept.last[0] + 1, kept.last[1] + 1, kept.last[2] + 1, queue);
    } else {
        for (int k = 0; k <= kept.last[2]; ++k)
            for (int i = 0; i <= kept.last[0]; ++i)
                for (int j = 0; j <= kept.last[1]; ++j) queue(i, j, k);
    }
    FlushCubes3d();

    // 7. The colour scale; a screenshot of the finished picture when one was asked for.
    DrawScale();
    ScreenshotWhenAsked(*g);
}
