// Exports for other programs, from the windows and the runner alike: the finest grid
// as VTK image data, the convergence history of the last solve as CSV. Exports only
// read the model, the view and the results. Each prints one line when it is refused
// or a file cannot be written (naming the file; an old file of that name is then
// unchanged) and returns 0; 1 when the file was written.
#pragma once

#include <string>

// Writes base + ".vti" of the finest level (an empty base is "inclusion", as in the
// file window). Before any solve on this grid (and without a results file read into
// it) only the structure is written, and one line says so.
int ExportVtiAction(const std::string& base);

// Writes the history of the last solve as file (CSV). Refused when no solve has run
// on the present grid.
int SaveHistoryAction(const std::string& file);

// The file window's saving of results: base + "_history.csv" as well, when the grid
// holds the results of a solve that recorded a history. Returns 1 when written, 0 when
// writing failed, -1 when there was nothing to write.
int SaveResultsHistory(const std::string& base);
