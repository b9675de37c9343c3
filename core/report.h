// Lines a user must see: a refusal, a failure, a file saved or opened, the end of a
// solve. Each goes to standard output as one line and is kept as the last such line,
// which the view shows in its status line (a desktop user has no terminal open).
// An action that succeeds replaces an older message with its own short state
// (ShowStatus, not printed), so the status line never shows a refusal that a later
// success has made irrelevant.
#pragma once

#include <string>

// Prints text and a line feed, flushes, and keeps text as the last reported line.
void Say(const std::string& text);
// Say with a printf format; one trailing line feed of the result is dropped (Say
// adds its own), so a printf call of a whole line turns into SayF unchanged.
void SayF(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The last line given to Say (empty before the first).
const std::string& LastSaid();
// Forgets the last line and the status (a new model state makes an old refusal irrelevant).
void ClearSaid();

// A label the view's status line puts before the iteration while a solve runs (a run
// of several solves names the one in progress); empty for an ordinary solve.
void SetStatusPrefix(const std::string& text);
const std::string& StatusPrefix();
// Sets the status line without printing (the state an action that succeeded leaves).
void ShowStatus(const std::string& text);
// What the status line shows when no solve runs: the latest of the last line said and
// the last status shown.
const std::string& StatusText();
// How many lines Say has given so far (tells whether a computation said anything).
long SaidCount();
