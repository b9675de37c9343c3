// libFuzzer target: runner script lines, parsed and set as kestravo-batch does; lines
// that would start a long computation or touch files are dropped first, so an input
// costs what its parsing costs. Afterwards every record value must still mean what it
// stands for (fuzz::RunOne).
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::RunOne(fuzz::Input::kScript, false, data, size);
    return 0;
}
