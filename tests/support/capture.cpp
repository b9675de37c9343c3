/*
 * Points the process's standard output descriptor at a temporary file while a callback runs, then
 * reads it back; plain files are read whole the same way.
 */
#include "support/capture.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unistd.h>

std::string CaptureStdout(const std::function<void()>& f) {
    std::fflush(stdout);
    char path[] = "/tmp/kestravo_capture_XXXXXX";
    const int fd = mkstemp(path);
    const int saved = dup(STDOUT_FILENO);
    dup2(fd, STDOUT_FILENO);
    f();
    // Must come before the descriptor is restored, or text still buffered would go to the real
    // output.
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    close(fd);
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    std::remove(path);
    return ss.str();
}

std::string ReadFileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}
