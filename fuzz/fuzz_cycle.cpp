// libFuzzer target: ./cycle.tmp read back as a cycle-table solve starts it. Whatever
// the file holds, the table in memory afterwards is one the executor can run: pairs, a
// terminating negative level, sweep counts from 0 to the bound (fuzz::RunOne).
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::RunOne(fuzz::Input::kCycle, false, data, size);
    return 0;
}
