// Screenshot of the frame just drawn: the w x h pixels of the current GL read buffer
// into the next free "shot" file of the series.
#pragma once

#include <string>

// Prints "\nWrite BMP\n" first ("\nWrite PNG\n" and a ".png" file when the view's
// PictureFormat is PNG). Returns 1 when the file was written.
int WriteBmp2(int w, int h);
// A screenshot that could not be taken at all: the same two lines, naming the file the
// series would have got and why. Returns 0.
int ScreenshotFailed(const std::string& why);
