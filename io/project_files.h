// Project files: a model saved as up to four plain-text files sharing one base name.
//   <base>.mg1  grid header and Young's modulus of every finest-level element
//   <base>.mg2  grid header and material number of every finest-level element
//               (reading it rebuilds the grids and the material table, and may make
//               the model a solid one)
//   <base>.mg3  the load list of the grid's dimension
//   <base>.mg4  the finest level's displacements (all x, then all y, then all z)
// Readers parse the whole file first and change nothing when it is incomplete, holds
// a non-number, a value that cannot be one of the model (a modulus outside 0..1e30,
// a length or element size outside 1e-30..1e30, a displacement or load value that is
// not finite or above 1e30 in size, a negative exponent, a load the model does not
// have, a material number above the grid's use) or does not fit the model in memory; writers replace a file only
// after the new one is completely written. Messages go to standard output.
#pragma once

#include <string>

// Writers; base is the name without extension (any length, path allowed). Return 1
// when the file was written, 0 when it failed (reported in one line).
int BaseWin_Save_Geometry(const char* base);
int BaseWin_Save_EModul_Int(const char* base);
int BaseWin_Save_Loads(const char* base);
int BaseWin_Save_Results(const char* base);
// Readers. Opening ".mg1" and ".mg4" needs the grid of the file in memory (open
// ".mg2" first); ".mg3" fills the list of the grid's dimension (the dimension the next
// mesh uses when there is no grid), at most 200. Readers are refused while a solution
// runs. Return 1 when the file was read, 0 when it was refused (reported in one line).
int BaseWin_Open_Geometry(const char* base);
int BaseWin_Open_EModul_Int(const char* base);
int BaseWin_Open_Loads(const char* base);
int BaseWin_Open_Results(const char* base);
// The file window's "geometry": ".mg2" and ".mg1" as one step. Both files are read and
// checked first; when either is missing or refused, one line says which and why and
// the model is unchanged. Returns 1 when both were read.
int BaseWin_Open_GeometryPair(const char* base);
// The base name for a file picked in a chooser: the suffix of a file of the project
// (".mg1" ... ".mg4", ".vti", "_history.csv", "_homogenization.csv") is dropped, so
// "specimen.mg2" names the project "specimen"; any other name is kept whole, as a base
// typed by hand. A path inside the working directory is made relative to it.
std::string ProjectBaseOf(const std::string& chosen);
// path relative to the working directory when it lies inside it, otherwise unchanged.
std::string PathFromWorkingDir(const std::string& path);

// "NAME: what went wrong" for the last file that could not be written or read.
const std::string& ProjectFileError();
void SetProjectFileError(const std::string& text);
