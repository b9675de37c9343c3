// A GL view that keeps the pixels of its last frame, read from the back buffer right
// after drawing, and the colour helpers the view tests compare them with. A test may
// set paint to draw a frame of its own (a reference picture) instead of the view's.
#pragma once

#include <GL/gl.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "glview/graphics_window.h"

struct Rgb {
    int r, g, b;
};

class ProbeView : public MyGraphicsWindow {
public:
    ProbeView(int x, int y, int w, int h) : MyGraphicsWindow(x, y, w, h) {}
    void draw() override {
        if (paint) paint(w(), h());
        else MyGraphicsWindow::draw();
        glFinish();
        pixels.assign(static_cast<size_t>(w()) * h() * 3, 0);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadBuffer(GL_BACK);
        glReadPixels(0, 0, w(), h(), GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
        ++draws;
    }
    // Pixel (x, y), y = 0 at the bottom.
    Rgb At(int x, int y) const {
        const size_t i = (static_cast<size_t>(y) * w() + x) * 3;
        return {pixels[i], pixels[i + 1], pixels[i + 2]};
    }
    int draws = 0;
    std::vector<unsigned char> pixels;
    std::function<void(int w, int h)> paint;
};

inline bool Near(Rgb a, Rgb b, int tol = 2) {
    return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol;
}
// A colour given in 0..1 per channel, as the bytes the frame holds.
inline Rgb Bytes(double r, double g, double b) {
    auto q = [](double c) { return static_cast<int>(std::lround(c * 255.0)); };
    return {q(r), q(g), q(b)};
}
inline std::string Show(Rgb c) {
    return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
}
