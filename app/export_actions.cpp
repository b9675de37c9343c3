// Export actions: check that there is something to export, then call the writers of
// io/ with the held records, and report in one line.
#include "app/export_actions.h"

#include "core/history.h"
#include "core/report.h"
#include "core/solve_block.h"
#include "io/history_csv.h"
#include "io/vti.h"

namespace {

// Gives back 0 so that a caller can report and refuse in a single return statement.
int CannotWrite(const std::string& name, const std::string& why) {
    Say("Error: " + name + " could not be written (" + why + "); an existing file of that name is unchanged.");
    return 0;
}

}  // namespace

int ExportVtiAction(const std::string& base) {
    const std::string name = (base.empty() ? std::string("inclusion") : base) + ".vti";
    const SolveBlock* sb = GetSolveBlock();
    // The tests run left to right: the pointers are checked before use, and NumLevels of at least
    // 1 keeps the index below from becoming -1.
    if (!sb || sb->MeshFlag != 1 || !sb->Levels || sb->NumLevels < 1) {
        Say("No grid yet: " + name + " not written");
        return 0;
    }
    const MGBlock& finest = sb->Levels[sb->NumLevels - 1];
    // Asked once, so the flag handed to the writer and the message after it cannot disagree.
    const bool results = GridHoldsResults();
    std::string why;
    // With a material count of 0 the writer gets a null table, whatever the record's pointer
    // holds.
    if (!WriteVti(name, finest, sb->NumMaterials > 0 ? sb->Materials : nullptr, sb->NumMaterials, results, &why))
        return CannotWrite(name, why);
    if (!results) Say("No results on this grid yet: " + name + " holds the structure only (no point data)");
    Say("VTK image data written to " + name);
    return 1;
}

int SaveHistoryAction(const std::string& file) {
    const SolveHistory& h = GetSolveHistory();
    if (!HistoryOnPresentGrid()) {
        Say("No solve on this grid has recorded a history yet: " + file + " not written");
        return 0;
    }
    std::string why;
    if (!WriteHistoryCsv(file, h, &why)) return CannotWrite(file, why);
    Say("Convergence history written to " + file);
    return 1;
}

int SaveResultsHistory(const std::string& base) {
    // Returns without printing a line, unlike the refusal in SaveHistoryAction, so saving results
    // that have no history stays quiet.
    if (GetSolveHistory().Rows.empty() || !HistoryBelongsToResults()) return -1;
    // Base "a" gives "a_history.csv"; an empty base gives "inclusion_history.csv", matching the
    // default in ExportVtiAction.
    return SaveHistoryAction((base.empty() ? std::string("inclusion") : base) + "_history.csv");
}
