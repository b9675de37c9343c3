// Convergence history of the last solve: one row per control call of the solver loop
// (iteration, processor seconds since the solve started, and the value of each
// convergence measure that was evaluated at that call), and whether the finest grid
// holds results of a solve (or of a results file) at all.
#pragma once

#include <vector>

struct SolveBlock;

// Measures in the order of SolveBlock.ErrorValue.
enum HistoryMeasure { kHistoryEuclidNorm = 0, kHistoryRelEuclid = 1, kHistoryRelEnergy = 2 };

struct HistoryRow {
    long Call;          // control call of the solve, 1 for the first
    int Iteration;      // SolveBlock.Iteration at the call
    double Seconds;     // processor seconds since the solve started (the phase clock's total)
    bool Measured;      // the switched-on measures were evaluated at this call (every Frames-th call)
    double Value[3];    // ErrorValue at the call; meaningful where Measured and the measure is on
};

struct SolveHistory {
    bool MeasureOn[3] = {false, false, false};  // which measures this solve evaluates
    std::vector<HistoryRow> Rows;               // in call order
};

// A solve starts (after its refusals, once its measures are set): the history is
// emptied and records the measures switched on; the finest grid now holds results.
void HistoryStart(const SolveBlock& sb);
// One control call; measured: the measures were evaluated at this call.
void HistoryRecord(const SolveBlock& sb, bool measured);
// The history of the last solve that started (empty before any).
const SolveHistory& GetSolveHistory();

// Displacements were read from a results file into the present grid.
void NoteResultsRead();
// True when the present finest grid holds the displacements of a solve or of a results
// file; false for a grid that was only meshed, generated or read.
bool GridHoldsResults();
// True when the grid's results are those of the last solve (so its history describes them).
bool HistoryBelongsToResults();
// True when the last solve ran on the present grid and made at least one control call.
bool HistoryOnPresentGrid();
