// Grid hierarchies: regular rectangular (plane model) or brick (solid model) levels,
// each with twice the elements per direction of the next coarser one, the
// preconditioner levels that share material and boundary flags with their main
// level, and the transfer of the modulus field from the finest level downwards.
#pragma once

#include "core/solve_block.h"

// Builds the hierarchy for a plane specimen of length x height with about minDof
// degrees of freedom on the finest level (solid: length x height x depth). A length
// that is not positive, or a grid that does not fit, gives one line and no levels.
// Returns 1 with the new levels (coarsest first; the caller owns them), else 0.
int MesherMainLoop(double length, double height, int minDof, MGBlock** levels, int* numLevels);
int MesherMainLoop3d(double length, double height, double depth, int minDof, MGBlock** levels, int* numLevels);
// Replaces the hierarchy of sb by the numLevels new levels (the old levels and
// preconditioner levels are released) and shows the finest one: GraphicBlock's
// ShowLevel and DetailLevel and the main window's level counters. Every new hierarchy,
// meshed, read from an image or from a project file, is installed through here.
void InstallLevels(SolveBlock* sb, MGBlock* levels, int numLevels);
// The same from the geometry and mesh records, installed into the held SolveBlock.
int MesherMainLoop();
int MesherMainLoop3d();
int CalcElementSizes(double lx, double ly, int minNodes, int* nex0, int* ney0, int* numLevels);
int CreateMeshes(double lx, double ly, int minNodes, int* numLevels, MGBlock** levels);
int CreateFlexibleMeshes(int nex0, int ney0, int numLevels, MGBlock** levels);
int CalcElementSizes3d(double lx, double ly, double lz, int minNodes, int* nex0, int* ney0, int* nez0,
                       int* numLevels);
int CreateMeshes3D(double lx, double ly, double lz, int minNodes, int* numLevels, MGBlock** levels);

int TransMatFieldToCoarse(MGBlock* levels, int numLevels);

// Preconditioner levels beside every level of sb (nothing when they exist already).
int InitPreMeshes(SolveBlock* sb);
int InitPreMeshes();  // of the held SolveBlock

// True when a level of nex x ney x nez elements (nez 0 in the plane model) can be
// addressed with int indices and its largest vector allocated: guards the mesher
// and the file readers against absurd sizes.
bool GridSizeFits(long long nex, long long ney, long long nez, int dim);
