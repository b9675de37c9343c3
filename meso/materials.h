// The material table (Young's modulus, Poisson's ratio, unit-modulus element matrix
// and visibility per material number), its range edits from the mesostructure
// window, and the small integer routines the structure code shares: the sort of
// column-major integer tables, list compaction and integer extremes.
// The connected-region colour index lives in meso/color_index.h (included here, so
// that producers of a material field find both).
#pragma once

#include "meso/color_index.h"

// One entry of the material table; the material number is the index, 0 is the matrix.
struct MaterialBlock {
    double EModulMat;  // Young's modulus of the material
    double Nu;         // Poisson's ratio of the material
    double* StiffMat;  // element matrix for Young's modulus 1 (8x8 in 2D, 24x24 in 3D, row by row);
                       // owned; a fresh entry holds two zeroed doubles. Allocated with
                       // InitVector_double and released with FreeVector: whoever rebuilds it
                       // frees the present array first.
    int Visible;       // 1: elements of this material are drawn; 0: hidden
};

// Allocates count entries into *out: EModulMat 0, Nu 0, a zeroed two-double StiffMat,
// Visible 1 (count <= 0 gives one all-zero entry, so the pointer is always valid).
// Returns 1, or 0 when the memory is not there (then *out is null).
int InitMaterialBlock(int count, MaterialBlock** out);
// Frees StiffMat of entries 0..count-1, then the array. A null array is ignored.
void FreeMaterialBlock(int count, MaterialBlock* table);
// Copies EModulMat and Nu of entries 0..count-1 from src to dst; StiffMat and Visible
// of dst stay. dst must hold at least count entries. Returns 1.
int CopyMaterialBlock(int count, MaterialBlock* dst, MaterialBlock* src);

// Replaces the SolveBlock's material table: frees the present one (when NumMaterials
// > 0) and stores table and count. The usual last step of every producer of a new
// material field (generators, image reader, material file reader).
void InstallMaterialTable(MaterialBlock* table, int count);

// Prints "\n" and one line per entry of the SolveBlock's table.
void MaterialInfo();

// Range edits of the mesostructure window's "Apply", "Apply", "Visible", "Invisible"
// buttons, on the inclusive range first..last of material numbers. Table entries
// outside 0..NumMaterials-1 are ignored. Refused (one line, nothing changed) while a
// solve runs, without a table, and (modulus only) without a grid. After an edit the
// display values are marked stale and the view is redrawn. Return 1 when applied.
//  - modulus: EModulMat of the entries and EModul of every finest-level cell whose
//    material number lies in first..last; coarser levels follow at the next solve.
//  - Poisson's ratio: Nu of the entries (the element matrices follow at the next solve).
//  - visibility: Visible of the entries.
int MesoWin_TransferEMaterial(int first, int last, double e);
int MesoWin_TransferMuMaterial(int first, int last, double nu);
int MesoWin_TransferVisibleMaterial(int first, int last, int visible);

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
