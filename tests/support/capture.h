// Test helpers: capture what a call prints on standard output, byte for byte.
#pragma once

#include <functional>
#include <string>

// Runs f with standard output redirected to a temporary file and returns what it printed.
std::string CaptureStdout(const std::function<void()>& f);

// The whole content of a file (empty when it cannot be read).
std::string ReadFileText(const std::string& path);
