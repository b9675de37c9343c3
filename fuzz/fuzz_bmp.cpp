// libFuzzer target: "bmpname.bmp" read by the main window's "Read Image" (invariants:
// fuzz::RunOne; an accepted bitmap gives a plane grid, one material and one palette
// colour per image colour).
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::RunOne(fuzz::Input::kBitmap, false, data, size);
    return 0;
}
