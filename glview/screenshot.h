// Screenshot of the frame just drawn: the w x h pixels of the current GL read buffer
// into the next free "shot" file of the series. And the two one-shot image files a
// renderer writes when the view settings ask for them.
#pragma once

#include <string>

struct ColorPalette;
struct GraphicBlock;
struct MGBlock;

// Prints "\nWrite BMP\n" first ("\nWrite PNG\n" and a ".png" file when the view's
// PictureFormat is PNG). Returns 1 when the file was written.
int WriteBmp2(int w, int h);
// A screenshot that could not be taken at all: the same two lines, naming the file the
// series would have got and why. Returns 0.
int ScreenshotFailed(const std::string& why);

// The data image of the level (graphics/section.h, DataImageValues: the plane grid, a
// solid level's first element layer or its cut face) on the scale min..max in palette
// pal, when BmpDataFlag asks for it (a flag of 1 is cleared).
void DataImageWhenAsked(GraphicBlock& g, const MGBlock& lv, double min, double max, const ColorPalette& pal);
// The screenshot of the finished picture, scale included, when BmpScreenFlag asks for
// it (a flag of 1 is cleared).
void ScreenshotWhenAsked(GraphicBlock& g);
