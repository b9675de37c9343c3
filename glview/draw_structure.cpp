// One frame of the GL view: the state every renderer starts from, and the one place
// that picks the plane or the solid renderer for the drawn level.
#include "glview/draw_structure.h"

#include <GL/gl.h>

#include <cstring>
#include <string>

#include "core/run_control.h"
#include "core/solve_block.h"
#include "glview/draw_meso2d.h"
#include "glview/draw_meso3d.h"
#include "glview/overlay.h"
#include "graphics/graphic_block.h"
#include "graphics/view_math.h"
#include "post/corner_fields.h"
#include "post/display_fields.h"

void MySetViewport(int w, int h) {
    if (GraphicBlock* g = GetGraphicBlock()) {
        g->ViewWidth = w;
        g->ViewHeight = h;
    }
    glViewport(0, 0, w, h);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void MyGlContext() {
    static const GLfloat kAmbient[] = {0.0f, 0.0f, 0.0f, 1.0f};
    static const GLfloat kDiffuse[] = {0.1f, 0.5f, 0.8f, 1.0f};
    static const GLfloat kSpecular[] = {1.0f, 1.0f, 1.0f, 1.0f};
    static const GLfloat kShininess[] = {100.0f};
    static const GLfloat kEmission[] = {0.0f, 0.0f, 0.0f, 1.0f};
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, kAmbient);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, kDiffuse);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, kSpecular);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SHININESS, kShininess);
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, kEmission);
    // Renderers hand over unnormalised face normals.
    glEnable(GL_NORMALIZE);
    glClearColor(1.0f, 1.0f, 1.0f, 0.0f);
    glShadeModel(GL_SMOOTH);
}

namespace {

// The chosen field when it has no computation on the drawn grid (its picture is empty,
// and the status line says why), else empty.
std::string UncomputedField(const GraphicBlock* g) {
    if (!g || std::string(g->SelectObject) == "Nothing") return {};
    const MGBlock* lv = DrawnLevel(*g);
    if (!lv) return {};
    const int dim = LevelDim(*lv);
    const std::string name(g->SelectObject, strnlen(g->SelectObject, sizeof g->SelectObject));
    if (DisplayFieldComputed(name, dim)) return {};
    return name + ": no values are computed for the " + (dim == 3 ? "solid" : "plane") +
           " model; nothing is drawn";
}

}  // namespace

void DrawFrame(int w, int h) {
    MySetViewport(w, h);
    MyGlContext();
    if (w <= 0 || h <= 0) return;
    DrawStructure();
    const std::string uncomputed = UncomputedField(GetGraphicBlock());
    // A running solve shows its state; otherwise an empty picture says why it is empty.
    DrawStatusLine(w, h, uncomputed.empty() || SolverIsRunning() ? nullptr : uncomputed.c_str());
}

void DrawStructure() {
    GraphicBlock* g = GetGraphicBlock();
    // 1. "Nothing", nothing to draw yet, or a field without values on this grid: the
    //    empty picture.
    if (!g || std::string(g->SelectObject) == "Nothing" || !DrawnLevel(*g) || !UncomputedField(g).empty()) {
        DrawNothing();
        return;
    }
    // 2. Stale display values are recomputed first.
    if (g->PostFlag == 1) {
        PostMainLoop();
        g->PostFlag = 0;
    }
    // 3. The renderer of the drawn grid's dimension.
    if (LevelDim(*DrawnLevel(*g)) == 3) DrawMesoStructure3d();
    else DrawMesoStructureDeformed();
}
