/*
 * Prints messages one line at a time and keeps their text for a status line. SayF formats and
 * passes the result to Say, which stores it as both last line and status, while ShowStatus
 * replaces the status alone. ClearSaid empties both texts, but the count of lines goes on.
 */
#include "core/report.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace {
std::string& Last() {
    static std::string last;
    return last;
}
std::string& Prefix() {
    static std::string prefix;
    return prefix;
}
std::string& Status() {
    static std::string status;
    return status;
}
long g_said = 0;
}  // namespace

void Say(const std::string& text) {
    std::printf("%s\n", text.c_str());
    std::fflush(stdout);
    Last() = text;
    Status() = text;
    ++g_said;
}

void SayF(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    // The first pass only measures and uses up args, so the second needs the copy; "%d" with 12
    // gives n = 2 and a 3-byte buffer.
    const int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string text;
    if (n > 0) {
        std::vector<char> buf(static_cast<size_t>(n) + 1);
        std::vsnprintf(buf.data(), buf.size(), format, again);
        text.assign(buf.data(), static_cast<size_t>(n));
    }
    va_end(again);
    if (!text.empty() && text.back() == '\n') text.pop_back();
    Say(text);
}

const std::string& LastSaid() { return Last(); }

void ClearSaid() {
    Last().clear();
    Status().clear();
}

void SetStatusPrefix(const std::string& text) { Prefix() = text; }

const std::string& StatusPrefix() { return Prefix(); }

void ShowStatus(const std::string& text) { Status() = text; }

const std::string& StatusText() { return Status(); }

long SaidCount() { return g_said; }
