/*
 * Starts the running executable again through a shell pipe and picks single values out of the text
 * it printed.
 */
#include "support/child_run.h"

#include <unistd.h>

#include <cstdio>

std::string RunChild(const char* test) {
    char exe[4096];
    const ssize_t len = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (len <= 0) return "";
    exe[len] = '\0';
    std::string cmd = "'";
    cmd.append(exe).append("' --gtest_also_run_disabled_tests --gtest_filter=").append(test);
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return "";
    std::string out;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
}

std::string Value(const std::string& out, const std::string& key) {
    // The leading newline and the trailing space make the key match as a whole; with key "n" found
    // at 10, the value starts at 13.
    const size_t at = out.find("\n" + key + " ");
    if (at == std::string::npos) return "";
    const size_t from = at + key.size() + 2;
    return out.substr(from, out.find('\n', from) - from);
}
