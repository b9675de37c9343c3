// The convergence history and the results marker. The hierarchy's grid stamp, which every
// release of the hierarchy advances, tells whether the last solve (or results file)
// belongs to the grid in memory.
#include "core/history.h"

#include "core/solve_block.h"

namespace {
SolveHistory g_history;
long g_resultsStamp = -1;  // grid stamp at the last solve start or results read
bool g_resultsBySolve = false;  // the last of the two was a solve
long g_historyStamp = -1;  // grid stamp at the last solve start
}  // namespace

void HistoryStart(const SolveBlock& sb) {
    g_history.MeasureOn[kHistoryEuclidNorm] = sb.EuclidNormFlag != 0;
    g_history.MeasureOn[kHistoryRelEuclid] = sb.RelEuclidFlag != 0;
    g_history.MeasureOn[kHistoryRelEnergy] = sb.RelEnergyFlag != 0;
    g_history.Rows.clear();
    g_resultsStamp = GridStamp();
    g_resultsBySolve = true;
    g_historyStamp = GridStamp();
}

void HistoryRecord(const SolveBlock& sb, bool measured) {
    HistoryRow row{};
    row.Call = static_cast<long>(g_history.Rows.size()) + 1;
    row.Iteration = sb.Iteration;
    row.Seconds = static_cast<double>(sb.Time.PhaseTime[3]);
    row.Measured = measured;
    for (int k = 0; k < 3; ++k) row.Value[k] = sb.ErrorValue[k];
    g_history.Rows.push_back(row);
}

const SolveHistory& GetSolveHistory() { return g_history; }

void NoteResultsRead() {
    g_resultsStamp = GridStamp();
    g_resultsBySolve = false;
}
bool GridHoldsResults() {
    const SolveBlock* sb = GetSolveBlock();
    return sb && sb->MeshFlag == 1 && sb->Levels && g_resultsStamp == GridStamp();
}
bool HistoryBelongsToResults() { return GridHoldsResults() && g_resultsBySolve; }
bool HistoryOnPresentGrid() { return !g_history.Rows.empty() && g_historyStamp == GridStamp(); }
