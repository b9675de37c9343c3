// libFuzzer target: one project file read into a small model, as the file window
// reads it. Built once per kind and model: KESTRAVO_FUZZ_KIND 1..4 = .mg1 .. .mg4,
// 5 = the geometry pair (.mg2, a NUL byte, .mg1); KESTRAVO_FUZZ_SOLID 0 or 1 = the
// model in memory before the read. The invariants are those of fuzz::RunOne.
#include "fuzz/fuzz_support.h"

#ifndef KESTRAVO_FUZZ_KIND
#define KESTRAVO_FUZZ_KIND 1
#endif
#ifndef KESTRAVO_FUZZ_SOLID
#define KESTRAVO_FUZZ_SOLID 0
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    constexpr fuzz::Input kinds[] = {fuzz::Input::kMg1, fuzz::Input::kMg2, fuzz::Input::kMg3, fuzz::Input::kMg4,
                                     fuzz::Input::kGeometryPair};
    fuzz::RunOne(kinds[KESTRAVO_FUZZ_KIND - 1], KESTRAVO_FUZZ_SOLID != 0, data, size);
    return 0;
}
