#include "glview/scene.h"

#include "graphics/graphic_block.h"
#include "graphics/view_math.h"

namespace {
// The box's projection and the view's turns about the box centre; the caller then moves
// the point the model turns about to the origin.
void LoadOrthoAndTurns(const GraphicBlock& g, const ViewBox& box, double depth) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glOrtho(box.left, box.right, box.bottom, box.top, -depth, depth);
    glTranslated(box.cx, box.cy, 0.0);
    glRotated(g.RotateAngleX, 1.0, 0.0, 0.0);
    glRotated(g.RotateAngleZ, 0.0, 0.0, 1.0);
}
}  // namespace

void LoadViewTransform(const GraphicBlock& g, const ViewBox& box, double depth) {
    LoadOrthoAndTurns(g, box, depth);
    glTranslated(-box.cx, -box.cy, 0.0);
}

void LoadSolidViewTransform(const GraphicBlock& g, const ViewBox& box, double depth, double Lx, double Ly,
                            double Lz) {
    LoadOrthoAndTurns(g, box, depth);
    glTranslated(-0.5 * Lx, -0.5 * Ly, -0.5 * Lz);
}
