// Offscreen context: EGL with the desktop GL API on a pbuffer. Mesa's surfaceless
// platform needs neither an X server nor a GPU (llvmpipe); where it is missing the
// default EGL display is tried. The context is a compatibility one, so the
// immediate-mode drawing code runs unchanged.
#include "glview/offscreen.h"

#include <dlfcn.h>
#include <link.h>

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>

#include <cstdio>
#include <cstring>

#include "glview/draw_structure.h"
#include "glview/screenshot.h"
#include "graphics/bmp.h"

namespace {

std::string EglErrorText(const char* what) {
    char text[96];
    std::snprintf(text, sizeof text, "%s failed (EGL error 0x%04x)", what, static_cast<unsigned>(eglGetError()));
    return text;
}

EGLDisplay OpenDisplay() {
    const char* ext = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (ext && std::strstr(ext, "EGL_MESA_platform_surfaceless")) {
        auto getPlatformDisplay =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (getPlatformDisplay) {
            EGLDisplay d = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
            if (d != EGL_NO_DISPLAY) return d;
        }
    }
    return eglGetDisplay(EGL_DEFAULT_DISPLAY);
}

// Mesa unloads its GL driver when an EGL display is terminated. Memory the driver keeps
// for the whole process then looks like a leak of a nameless module to leak checkers,
// which cannot be told apart from a real one. Keeping the loaded driver resident (it
// is loaded again by the next screenshot anyway) keeps its allocations attributable.
void KeepDriversLoaded() {
    static bool done = false;
    if (done) return;
    done = true;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            const char* name = info->dlpi_name;
            if (name && std::strstr(name, "_dri.so")) dlopen(name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
}

}  // namespace

OffscreenContext::OffscreenContext(int w, int h) {
    EGLDisplay d = OpenDisplay();
    if (d == EGL_NO_DISPLAY) {
        error_ = "no EGL display";
        return;
    }
    EGLint major = 0, minor = 0;
    if (!eglInitialize(d, &major, &minor)) {
        error_ = EglErrorText("eglInitialize");
        return;
    }
    display_ = d;
    const EGLint configAttribs[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RED_SIZE,        8,
                                    EGL_GREEN_SIZE,   8,               EGL_BLUE_SIZE,       8,
                                    EGL_DEPTH_SIZE,   24,              EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                                    EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    if (!eglChooseConfig(d, configAttribs, &config, 1, &count) || count < 1) {
        error_ = "no RGB pbuffer configuration with a depth buffer";
        return;
    }
    const EGLint surfaceAttribs[] = {EGL_WIDTH, w, EGL_HEIGHT, h, EGL_NONE};
    EGLSurface s = eglCreatePbufferSurface(d, config, surfaceAttribs);
    if (s == EGL_NO_SURFACE) {
        error_ = EglErrorText("eglCreatePbufferSurface");
        return;
    }
    surface_ = s;
    if (!eglBindAPI(EGL_OPENGL_API)) {
        error_ = EglErrorText("eglBindAPI");
        return;
    }
    EGLContext c = eglCreateContext(d, config, EGL_NO_CONTEXT, nullptr);
    if (c == EGL_NO_CONTEXT) {
        error_ = EglErrorText("eglCreateContext");
        return;
    }
    context_ = c;
    if (!eglMakeCurrent(d, s, s, c)) {
        error_ = EglErrorText("eglMakeCurrent");
        return;
    }
    KeepDriversLoaded();
    ok_ = true;
}

OffscreenContext::~OffscreenContext() {
    if (!display_) return;
    EGLDisplay d = static_cast<EGLDisplay>(display_);
    eglMakeCurrent(d, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (context_) eglDestroyContext(d, static_cast<EGLContext>(context_));
    if (surface_) eglDestroySurface(d, static_cast<EGLSurface>(surface_));
    eglTerminate(d);
    eglReleaseThread();
}

int RenderOffscreen(int w, int h, const std::function<void(int, int)>& drawFrame) {
    OffscreenContext context(w, h);
    if (!context.ok()) return ScreenshotFailed("no offscreen GL context: " + context.error());
    drawFrame(w, h);
    glFinish();
    return WriteBmp2(w, h);
}

int OffscreenScreenshot(int w, int h) {
    // The window's own frame: one drawing code for both.
    return RenderOffscreen(w, h, DrawFrame);
}
