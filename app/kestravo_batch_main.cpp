// kestravo-batch SCRIPT: runs a model without any window.
#include <cstdio>
#include <fstream>
#include <iostream>

#include "app/batch_script.h"
#include "core/ui_hooks.h"
#ifdef KESTRAVO_OFFSCREEN
#include "glview/offscreen.h"
#endif

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: kestravo-batch SCRIPT\n");
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::fprintf(stderr, "%s: cannot open the script\n", argv[1]);
        return 2;
    }
    BatchSetup();
#ifdef KESTRAVO_OFFSCREEN
    GetUiHooks().screenshot = OffscreenScreenshot;
#endif
    return RunBatchScript(in, argv[1]);
}
