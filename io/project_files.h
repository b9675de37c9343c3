// Project files: a model saved as up to four plain-text files sharing one base name.
//   <base>.mg1  grid header and Young's modulus of every finest-level element
//   <base>.mg2  grid header and material number of every finest-level element
//               (reading it rebuilds the grids and the material table, and may make
//               the model a solid one)
//   <base>.mg3  the load list of the current model dimension
//   <base>.mg4  the finest level's displacements (all x, then all y, then all z)
// Readers parse the whole file first and change nothing when it is incomplete, holds
// a non-number or does not fit the model in memory; writers replace a file only
// after the new one is completely written. Messages go to standard output.
#pragma once

// Writers; base is the name without extension (any length, path allowed).
void BaseWin_Save_Geometry(const char* base);
void BaseWin_Save_EModul_Int(const char* base);
void BaseWin_Save_Loads(const char* base);
void BaseWin_Save_Results(const char* base);

// Readers. Opening ".mg1" and ".mg4" needs the grid of the file in memory (open
// ".mg2" first); ".mg3" fills the list of the current model dimension (at most 200).
// Readers are refused while a solution runs.
void BaseWin_Open_Geometry(const char* base);
void BaseWin_Open_EModul_Int(const char* base);
void BaseWin_Open_Loads(const char* base);
void BaseWin_Open_Results(const char* base);

// Mode of the file window's OK: its "Save" and "Open" buttons exclude each other, and
// both may be off.
enum FileWinModeValue { kFileWinOpen = 0, kFileWinSave = 1, kFileWinNeither = -1 };
// The mode for the states of the two buttons ("Save" wins should both be on).
int FileWinMode(int saveOn, int openOn);

// The file window's OK; save is a FileWinModeValue (see FileWinMode). Prints the name
// (an empty or null base means "inclusion"); then in save mode writes .mg1 and .mg2
// (geometry), .mg3 (loads), .mg4 (results); in open mode reads .mg2 then .mg1 and
// carries the moduli to the coarser levels (geometry), .mg3 (loads), .mg4 (results);
// with neither it does nothing more. Each file is handled on its own: one that fails
// is reported and the sequence goes on. Saving is allowed while a solution runs (it
// writes the present state between two iterations); opening is refused then. Returns
// the number of files that failed or were refused (0 when all went well).
int FileWinAction(int save, int geometry, int loads, int results, const char* base);
