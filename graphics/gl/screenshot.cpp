/*
 * Reports each screenshot as not written: size ignored, result 0.
 */
#include "graphics/gl/screenshot.h"

int WriteBmp2(int, int) { return 0; }
