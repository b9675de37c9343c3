// The text file ./cycle.tmp that holds the multigrid cycle table, a list of (level,
// sweeps) pairs ending in a negative level: its integer count on the first line, then
// one "level,sweeps," line per pair. Users edit it to define cycles of their own, so
// the reader accepts what the scan formats "%i,\n" and "%i,%i,\n" would, and refuses
// what no cycle could run. The table itself is built and run in solver/multigrid.
#pragma once

#include <string>
#include <vector>

// Writes the length integers of table (length/2 pairs) as ./cycle.tmp. Returns 1; 0
// when the file cannot be opened (nothing said) or was not written completely (one
// line said).
int WriteCycleFile(const int* table, int length);

enum CycleFileRead { kCycleFileMissing = 0, kCycleFileRefused = 1, kCycleFileRead = 2 };
// Reads ./cycle.tmp for a hierarchy of L levels into *table (see ParseCycleText).
// kCycleFileMissing when the file cannot be opened; kCycleFileRefused with *why when
// its text is refused (then *table is unspecified); kCycleFileRead with the table.
CycleFileRead ReadCycleFile(int L, std::vector<int>* table, std::string* why);

// Parses the text of ./cycle.tmp: the count with "%i,\n", then count/2 pairs with
// "%i,%i,\n" (commas after the numbers optional, blanks skipped; decimal, 0x hexadecimal
// or 0 octal, with a sign). Returns an empty string and the table in *table, or why
// the text is refused: an unreadable or odd count, fewer or more pairs than it says, a
// number outside int, a sweep count outside 0..kMaxSweeps (it cannot be meant as
// smoothing and would keep a cycle from ever reaching its control call), no
// terminating pair -1,-1, a negative level before it, or, for a table whose first
// level is L-1, a level above L-1. A table made for another hierarchy (first level
// not L-1) is taken as it is: the solver replaces it when a cycle starts.
std::string ParseCycleText(const std::string& text, int L, std::vector<int>* table);
