// The command-line runner: a model run from a text script through the same
// functions the windows call, printing the same lines. One command a line, '#'
// starts a comment; see README for the commands.
#pragma once

#include <istream>
#include <string>

// Sets up the records a window session would have after start-up (the windows'
// initial values, solver record included), without any window.
void BatchSetup();

// Runs the script; on the first bad line prints "name:line: message" to standard
// error and returns 1 (the lines before it have taken effect, the bad one none).
int RunBatchScript(std::istream& in, const std::string& name);
