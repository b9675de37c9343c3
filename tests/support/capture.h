// Test helpers: capture what a call prints on standard output, byte for byte.
#pragma once

#include <functional>
#include <string>

// Runs f with standard output redirected to a temporary file and returns what it printed.
std::string CaptureStdout(const std::function<void()>& f);
