// The material table (Young's modulus, Poisson's ratio, unit-modulus element matrix
// and visibility per material number), its range edits from the mesostructure
// window, and the small integer routines the structure code shares: the sort of
// column-major integer tables, list compaction and integer extremes.
// The connected-region colour index lives in meso/color_index.h (included here, so
// that producers of a material field find both).
#pragma once

#include "core/solve_block.h"
#include "meso/color_index.h"

// Copies EModulMat and Nu of entries 0..count-1 from src to dst; StiffMat and Visible
// of dst stay. dst must hold at least count entries. Returns 1.
int CopyMaterialBlock(int count, MaterialBlock* dst, MaterialBlock* src);

// Replaces the SolveBlock's material table: frees the present one (when NumMaterials
// > 0) and stores table and count. The usual last step of every producer of a new
// material field (generators, image reader, material file reader).
void InstallMaterialTable(MaterialBlock* table, int count);

// Prints "\n" and one line per entry of the SolveBlock's table.
void MaterialInfo();

// Range edits of the material table of sb on the inclusive range first..last of
// material numbers (the mesostructure window's buttons are the actions
// MesoWin_TransferEMaterial and its siblings in app/). Table entries outside
// 0..NumMaterials-1 are ignored. Refused (one line, nothing changed) without a table,
// (modulus only) without a grid, and for a value that is no modulus (finite, 0 to
// 1e30) or Poisson's ratio (above -1, below 0.5). Return 1 when applied.
//  - modulus: EModulMat of the entries and EModul of every finest-level cell whose
//    material number lies in first..last; coarser levels follow at the next solve.
//  - Poisson's ratio: Nu of the entries (the element matrices follow at the next solve).
//  - visibility: Visible of the entries.
int TransferEMaterial(SolveBlock* sb, int first, int last, double e);
int TransferMuMaterial(SolveBlock* sb, int first, int last, double nu);
int TransferVisibleMaterial(SolveBlock* sb, int first, int last, int visible);

// Sorts the rows of a column-major integer table (entry (row r, column k) at k*rows + r)
// by column keyColumn (counted from 1) in decreasing order. Shell sort with the gaps
// rows-1, then repeatedly divided by divisor, and a final straight insertion pass when
// the last gap was above 1; the relative order of equal keys follows from exactly this
// gap sequence (callers rely on it). Returns 1.
int shellsort3(int* table, int rows, int columns, int keyColumn, int divisor);

// Compacts list[0..*length-1] in place, keeping in order the entries e with marks[e] == 0;
// writes the new length. Returns 1.
int UpdateList(int* marks, int* list, int* length);

// Smallest and largest of v[0..count-1] (both start from v[0]). Returns 1.
int FindMinMax_int(int count, int* v, int* min, int* max);
