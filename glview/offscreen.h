// Drawing without any display: an offscreen GL context of w x h pixels (EGL on Mesa's
// surfaceless platform, software rendering), in which the view's frame is drawn and
// stored as a screenshot exactly as the window would store it.
#pragma once

#include <functional>
#include <string>

// Owns one offscreen context with a w x h colour and depth buffer, current while the
// object lives.
class OffscreenContext {
public:
    OffscreenContext(int w, int h);
    ~OffscreenContext();
    OffscreenContext(const OffscreenContext&) = delete;
    OffscreenContext& operator=(const OffscreenContext&) = delete;

    bool ok() const { return ok_; }
    // Why the context could not be made (empty when ok()).
    const std::string& error() const { return error_; }

private:
    void* display_ = nullptr;
    void* surface_ = nullptr;
    void* context_ = nullptr;
    bool ok_ = false;
    std::string error_;
};

// Makes an offscreen context, calls drawFrame(w, h) and writes the frame with
// WriteBmp2. Returns 1 when the file was written; a context that cannot be made gives
// the one failure line of the screenshot writer.
int RenderOffscreen(int w, int h, const std::function<void(int, int)>& drawFrame);

// The screenshot of the runner: RenderOffscreen with the window's DrawFrame.
int OffscreenScreenshot(int w, int h);
