#include "graphics/bmp.h"

int WriteBmp(int, int, double*, double*, double*, double*, double, double, ColorPalette) { return 0; }
