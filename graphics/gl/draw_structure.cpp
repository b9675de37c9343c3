// The drawing dispatcher: the chosen display field decides what the view shows. The
// field renderers are not wired in yet, so every field shows the empty picture.
#include "graphics/gl/draw_structure.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include "graphics/graphic_block.h"

void DrawNothing() {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluOrtho2D(0.0, 100.0, 0.0, 100.0);
    glClear(GL_COLOR_BUFFER_BIT);
}

void DrawStructure() {
    DrawNothing();
}
