#include "post/corner_fields.h"

void PostMainLoop() {}
