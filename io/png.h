// PNG pictures through the distribution's libpng: 8-bit RGB, no interlace, default
// compression. Takes the pixels as the BMP writer does (red, green, blue bytes, bottom
// row first, rows unpadded: what glReadPixels returns), so a PNG and a BMP of the same
// picture hold the same pixels.
#pragma once

#include <string>
#include <vector>

// The whole file for a w x h picture; empty when w or h is not positive, the picture
// exceeds PNG's limits or the encoder failed (*why, when given, says why).
std::vector<unsigned char> EncodePng(int w, int h, const unsigned char* rgb, std::string* why = nullptr);
