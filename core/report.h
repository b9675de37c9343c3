// Lines a user must see: a refusal, a failure, a file saved or opened, the end of a
// solve. Each goes to standard output as one line and is kept as the last such line,
// which the view shows in its status line (a desktop user has no terminal open).
#pragma once

#include <string>

// Prints text and a line feed, flushes, and keeps text as the last reported line.
void Say(const std::string& text);
// Say with a printf format; one trailing line feed of the result is dropped (Say
// adds its own), so a printf call of a whole line turns into SayF unchanged.
void SayF(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The last line given to Say (empty before the first).
const std::string& LastSaid();
// Forgets the last line (a new model state makes an old refusal irrelevant).
void ClearSaid();

// A label the view's status line puts before the iteration while a solve runs (a run
// of several solves names the one in progress); empty for an ordinary solve.
void SetStatusPrefix(const std::string& text);
const std::string& StatusPrefix();
