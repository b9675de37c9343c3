// The model-space drawing both renderers share: the view transform, and the batch
// through which they send their faces to GL.
#pragma once

#include <GL/gl.h>

#include <algorithm>
#include <vector>

struct GraphicBlock;
struct ViewBox;

// Orthographic projection of the view box with the depth range -depth .. depth,
// rotated by RotateAngleX (about x) and then RotateAngleZ (about z) around the centre
// of the x-y extent at height 0; model-view stays current.
void LoadViewTransform(const GraphicBlock& g, const ViewBox& box, double depth);
// The solid view's: the same projection, the block Lx x Ly x Lz turned about its own
// centre, which appears at (box.cx, box.cy) (graphics/view_math.h, SolidViewRotation).
void LoadSolidViewTransform(const GraphicBlock& g, const ViewBox& box, double depth, double Lx, double Ly,
                            double Lz);

// Quads on their way to GL: corner positions, colours and (for a lit picture)
// normals queued in vertex arrays of bounded size, drawn as two triangles each,
// fanned from the quad's first corner as the four-vertex polygon would be, so the
// buffers stay the same size whatever the grid.

class QuadBatch {
public:
    // Quads per batch.
    static constexpr int kSize = 16384;

    explicit QuadBatch(bool normals)
        : pos_(kSize * 12), col_(kSize * 12), nrm_(normals ? kSize * 12 : 0), idx_(kSize * 6) {
        for (int q = 0; q < kSize; ++q) {
            const GLuint b = 4u * q;
            const GLuint tri[6] = {b, b + 1, b + 2, b, b + 2, b + 3};
            std::copy(tri, tri + 6, idx_.begin() + 6 * q);
        }
    }

    // x, y, z of the next quad's four corners; their r, g, b; their normals (only in a
    // batch made with normals).
    float* Positions() { return &pos_[12 * count_]; }
    float* Colours() { return &col_[12 * count_]; }
    float* Normals() { return &nrm_[12 * count_]; }
    // Takes the quad just filled in; a full batch goes to GL at once.
    void Add() {
        if (++count_ == kSize) Flush();
    }
    // Draws the queued quads and empties the batch. The client arrays it uses are
    // enabled for the drawing only.
    void Flush() {
        if (count_ == 0) return;
        const bool normals = !nrm_.empty();
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_COLOR_ARRAY);
        if (normals) glEnableClientState(GL_NORMAL_ARRAY);
        glVertexPointer(3, GL_FLOAT, 0, pos_.data());
        glColorPointer(3, GL_FLOAT, 0, col_.data());
        if (normals) glNormalPointer(GL_FLOAT, 0, nrm_.data());
        glDrawElements(GL_TRIANGLES, 6 * count_, GL_UNSIGNED_INT, idx_.data());
        glDisableClientState(GL_VERTEX_ARRAY);
        glDisableClientState(GL_COLOR_ARRAY);
        if (normals) glDisableClientState(GL_NORMAL_ARRAY);
        count_ = 0;
    }

private:
    std::vector<float> pos_, col_, nrm_;
    std::vector<GLuint> idx_;
    int count_ = 0;
};
