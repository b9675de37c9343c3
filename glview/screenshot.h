// Screenshot of the frame just drawn: the w x h pixels of the current GL read buffer
// into the next free "shot" file of the series.
#pragma once

// Prints "\nWrite BMP\n" first. Returns 1 when the file was written.
int WriteBmp2(int w, int h);
