#include "core/report.h"

#include <cstdio>

namespace {
std::string& Last() {
    static std::string last;
    return last;
}
}  // namespace

void Say(const std::string& text) {
    std::printf("%s\n", text.c_str());
    std::fflush(stdout);
    Last() = text;
}

const std::string& LastSaid() { return Last(); }

void ClearSaid() { Last().clear(); }
