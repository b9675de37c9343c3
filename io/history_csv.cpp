// CSV of the convergence history: comma-separated, one header line, the shortest
// decimal form of each value that reads back to the same double.
#include "io/history_csv.h"

#include "core/history.h"
#include "io/file_text.h"

// Formats the whole history in memory, then passes it to WriteFileReplacing as a single write, so
// formatting never meets a file error.
std::string HistoryCsvText(const SolveHistory& h) {
    static const char* const kNames[3] = {"euclid_err", "rel_euclid_err", "rel_energy_err"};
    std::string s = "call,iteration,seconds";
    for (int k = 0; k < 3; ++k)
        if (h.MeasureOn[k]) s += std::string(",") + kNames[k];
    s += '\n';
    for (const HistoryRow& r : h.Rows) {
        s += std::to_string(r.Call) + ',' + std::to_string(r.Iteration) + ',';
        AppendDouble(s, r.Seconds);
        for (int k = 0; k < 3; ++k) {
            // Same test and order as the header loop, otherwise values would land under the wrong
            // name.
            if (!h.MeasureOn[k]) continue;
            s += ',';
            // The comma is already out, so an unmeasured row keeps its columns: with two measures
            // on it ends in ",,".
            if (r.Measured) AppendDouble(s, r.Value[k]);
        }
        s += '\n';
    }
    return s;
}

bool WriteHistoryCsv(const std::string& path, const SolveHistory& history, std::string* why) {
    const std::string text = HistoryCsvText(history);
    std::string error;
    const WriteResult r = WriteFileReplacing(
        path, [&](std::FILE* f) { return std::fwrite(text.data(), 1, text.size(), f) == text.size(); }, &error);
    // Success leaves *why as it was; failure writes it, so it must point to a string.
    if (r == WriteResult::kOk) return true;
    *why = r == WriteResult::kCannotOpen ? "no file can be created there" : error;
    return false;
}
