// kestravo-batch SCRIPT: runs a model without any window. "-" reads the script from
// standard input; --help and --version answer on standard output.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>

#include "app/batch_script.h"
#include "core/ui_hooks.h"
#ifdef KESTRAVO_OFFSCREEN
#include "glview/offscreen.h"
#endif

namespace {

const char* const kUsage = "usage: kestravo-batch [--help] [--version] SCRIPT|-\n";

void PrintHelp() {
    std::fputs(kUsage, stdout);
    std::fputs("\n"
               "Runs a model from a script without a window: one command a line, '#' starts a\n"
               "comment (mesh, generate, solve, save, open, export, view, screenshot, ...).\n"
               "SCRIPT '-' reads the script from standard input; its messages name it <stdin>.\n"
               "\n"
               "  --help     this text\n"
               "  --version  the program's version\n"
               "\n"
               "Progress and results go to standard output. A bad line or a refused action stops\n"
               "the run with 'SCRIPT:LINE: message' on standard error and exit status 1; a\n"
               "wrong call of the program itself exits with 2.\n",
               stdout);
}

}  // namespace

int main(int argc, char** argv) {
    const char* script = nullptr;
    bool endOfOptions = false;
    // Options are acted on as they are reached: 'a.txt --help' prints the help and exits 0 without
    // opening a.txt, while 'a.txt b.txt --help' ends with 2 at the second script.
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (!endOfOptions && std::strcmp(a, "--help") == 0) {
            PrintHelp();
            return 0;
        }
        if (!endOfOptions && std::strcmp(a, "--version") == 0) {
            std::printf("kestravo-batch %s\n", KESTRAVO_VERSION);
            return 0;
        }
        // What follows '--' is taken as a script name even when it starts with a dash, as in '--
        // -run.txt'.
        if (!endOfOptions && std::strcmp(a, "--") == 0) {
            endOfOptions = true;
            continue;
        }
        // A lone '-' is let through because its second character is the terminator; it becomes the
        // script name.
        if (!endOfOptions && a[0] == '-' && a[1] != '\0') {
            std::fprintf(stderr, "kestravo-batch: unknown option '%s' (see kestravo-batch --help)\n", a);
            return 2;
        }
        if (script) {
            std::fprintf(stderr, "kestravo-batch: one script at a time ('%s' and '%s' given)\n", script, a);
            return 2;
        }
        script = a;
    }
    if (!script) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    // This holds after '--' too, so a file really named '-' needs a path such as './-'.
    const bool fromStdin = std::strcmp(script, "-") == 0;
    // Declared out here so that the stream is still open when the script is run below.
    std::ifstream file;
    if (!fromStdin) {
        file.open(script);
        if (!file) {
            std::fprintf(stderr, "%s: cannot open the script\n", script);
            return 2;
        }
    }
    // Nothing is set up until the arguments are accepted and the script is open, so a wrong call
    // exits with 2 before this.
    BatchSetup();
#ifdef KESTRAVO_OFFSCREEN
    GetUiHooks().screenshot = OffscreenScreenshot;
#endif
    // The runner's result becomes the exit status.
    return fromStdin ? RunBatchScript(std::cin, "<stdin>") : RunBatchScript(file, script);
}
