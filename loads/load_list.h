// The loads window's list logic, free of widgets: add, delete, clear, confirm (which
// orders the plane-model list so that displacements precede forces and edges precede
// corners) and the browser's display lines. dim selects the list: 3 the solid-model
// list Loads3d, anything else the plane-model list Loads. The window's buttons (which
// are refused while a solve runs) are actions: LoadWinAdd and its siblings in app/.
#pragma once

#include <string>
#include <vector>

#include "core/win_records.h"

// Appends entry to the list of dimension dim in l ("Add"). The solid-model list always
// takes exponent 0 and prints "LoadWin_cb_add3d\n". A full list (kMaxLoads entries), or
// a negative exponent on the plane list, refuses with one line. Returns 1 when added.
int AddLoad(LoadWinStruct* l, int dim, OneLoad entry);
// Removes the entry with the 1-based number ("Delete"); a number <= 0 or above the
// count changes nothing, silently. Returns 1 when an entry was removed.
int DeleteLoad(LoadWinStruct* l, int dim, int number);
// Empties the list ("Delete all"). Returns 1 when done.
int DeleteAllLoads(LoadWinStruct* l, int dim);
// The browser's lines for the list, one per entry, in list order.
std::vector<std::string> LoadWinLines(int dim);
// The display line of one entry numbered number (1-based) of the given list.
std::string LoadWinLine(int dim, int number, const OneLoad& entry);

// The loads window's hint for the entry its menus would add: which edge, corner or
// face kind (PrimFlag) and number (NumFlag, 0-based) name in model dimension dim and
// where it lies ("x = Length"), where the profile coordinate s starts on a plane edge,
// and what the value of phy (PhyFlag) means. A few short lines.
std::string LoadHint(int dim, int prim, int num, int phy);

// Orders Loads in place: displacements on edges, displacements at corners, forces on
// edges, forces at corners, by the fixed sequence of first-match swaps the loads
// window has always used (the order within a group follows from those swaps).
int SortLoads(LoadWinStruct* l);
