// libFuzzer target: runner script lines, parsed and set as kestravo-batch does. Meshing,
// generation and solving run on tiny models under bounds; other lines that would start a
// long computation or touch files are dropped, so an input costs little. Afterwards every
// record value must still mean what it stands for and every displacement be a finite
// number within its meaning (fuzz::RunOne).
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::RunOne(fuzz::Input::kScript, false, data, size);
    return 0;
}
