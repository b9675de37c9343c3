/*
 * Each wrapper calls its entry in one shared table of callbacks only if that entry is set; the two
 * that return a value report an unset entry as false or -1.
 */
#include "core/ui_hooks.h"

UiHooks& GetUiHooks() {
    // Constructed at the first call, so hooks can be installed even during static initialisation.
    static UiHooks hooks;
    return hooks;
}

void HookRedraw() {
    if (GetUiHooks().redraw) GetUiHooks().redraw();
}

void HookServeEvents() {
    if (GetUiHooks().serveEvents) GetUiHooks().serveEvents();
}

void HookSetLevelCounters(int finestLevel) {
    if (GetUiHooks().setLevelCounters) GetUiHooks().setLevelCounters(finestLevel);
}

void HookShowViewChoice(int dim) {
    if (GetUiHooks().showViewChoice) GetUiHooks().showViewChoice(dim);
}

bool HookWaitForEvent() {
    if (!GetUiHooks().waitForEvent) return false;
    GetUiHooks().waitForEvent();
    return true;
}

int HookScreenshot(int w, int h) {
    if (!GetUiHooks().screenshot) return -1;
    return GetUiHooks().screenshot(w, h);
}
