// Test helpers for runs that depend on the first random numbers of a process: one
// disabled test of the running test program, run in a fresh child process, and the
// values it printed.
#pragma once

#include <string>

// Runs the disabled test `test` (a gtest filter) of this program in a fresh process
// and returns its standard output ("" when it could not be started).
std::string RunChild(const char* test);
// The value printed after `key` on its own line ("key value"); "" when absent.
std::string Value(const std::string& out, const std::string& key);
