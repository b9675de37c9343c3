// The seam between computation and the windows. Computation calls these where it
// has to touch a window (redraw and process events, level counters, View choice,
// an offscreen screenshot); MainRoutine and the runner install their versions, tests
// install fakes, and an unset hook does nothing, so the library runs without any display.
#pragma once

#include <functional>

struct UiHooks {
    // Redraw the OpenGL view and let the toolkit process pending events once.
    std::function<void()> redraw;
    // Set maximum and value of the main window's "Level" and "Detail" counters.
    std::function<void(int finestLevel)> setLevelCounters;
    // Show the main window's View choice of model dimension dim (2 or 3), hide the other.
    std::function<void(int dim)> showViewChoice;
    // Let the toolkit process pending window events without a redraw. The run control
    // calls it at every iteration, so a button press lands at once whatever Frames says;
    // the installed version may leave out calls that follow the last pass too soon.
    std::function<void()> serveEvents;
    // Wait for and process the next window event (the pause loop of a running solver).
    std::function<void()> waitForEvent;
    // Render one frame of w x h pixels without a window and store it as the next
    // screenshot of the series; returns 1 when the file was written.
    std::function<int(int w, int h)> screenshot;
};

UiHooks& GetUiHooks();

// Callers use these; each does nothing when its hook is unset.
void HookRedraw();
void HookServeEvents();
void HookSetLevelCounters(int finestLevel);
void HookShowViewChoice(int dim);
// Returns false when no event loop is installed (nothing can ever change a pause).
bool HookWaitForEvent();
// Returns -1 when no offscreen renderer is installed, else what the hook returns.
int HookScreenshot(int w, int h);
