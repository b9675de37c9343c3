// The convergence history of a solve as CSV: a header line, then one line per control
// call: call number, iteration, processor seconds, and the value of each measure the
// solve had switched on (an empty cell where it was not evaluated at that call, that
// is between two frames). Numbers read back to the same double.
#pragma once

#include <string>

struct SolveHistory;

// The whole text of the file.
std::string HistoryCsvText(const SolveHistory& history);

// Writes it as path, atomically (an old file survives any failure). On failure
// returns false with the reason in *why.
bool WriteHistoryCsv(const std::string& path, const SolveHistory& history, std::string* why);
