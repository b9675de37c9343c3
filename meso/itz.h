// Interfacial zone: the layer of matrix around every grain of a generated structure
// becomes a material of its own (the weaker, more porous cement paste next to an
// aggregate grain). It is one more entry of the material table, so the view, the
// project files and the solvers treat it like any material.
#pragma once

struct SolveBlock;
struct MesoWinStruct;

// After a generation on the finest level of sb: every matrix voxel (pixel) whose centre
// lies within ITZThickness voxels (Euclidean, centre to centre) of a grain voxel gets the
// material number NumMaterials, a new table entry with E_ITZ and Mu_ITZ. Grains are the
// numbers P and P + 1 of a plane table of P + 2 entries, and number 1 off the fibres in
// a solid; matrix is number 0 (and in the plane, with AddFlag, the free range
// MatNumBegin..MaterialNumEnd). Nothing happens when ITZThickness is 0. Prints one line;
// returns 1, or 0 (one line, nothing changed) when the memory is not there.
int AddInterfacialZone(SolveBlock* sb, const MesoWinStruct& in);
