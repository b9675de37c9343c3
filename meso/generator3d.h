// Random solid aggregate structures: grains of a Fuller-type volume grading, each a
// rotated body |u|^4 + v^2 + w^2 < 1 (Euler angles z-x-z), listed voxel by voxel,
// sorted by volume and placed largest first where every grain voxel keeps a free
// voxel to the box faces, to the five fixed fibres and to every other grain. Grains
// and fibres are material 1 in a matrix 0.
#pragma once

#include "meso/grains.h"

struct SolveBlock;
struct MesoWinStruct;

// Draws the size, orientation and shape of one solid grain: seven random numbers
// (size, two axis ratios, three angles, exponent), in that order. The input copies
// Compactness and Smoothness in agg must be set by the caller. Returns 1.
int GenerateOneInclusion3d(double Rmax, double Rmin, AggBlock* agg);

// 1 in *inside when the voxel at offset (i, j, k) from the grain centre lies inside
// |u|^4 + v^2 + w^2 < 1, (u, v, w) being the offset in the grain's own axes scaled by
// AxisA, AxisB, AxisC. Returns 1.
int InclFunc3d(AggBlock* agg, double la, double lb, double lc, int i, int j, int k, int* inside);

// Lists every voxel of one grain into tmp as grain number `grain`: the offsets at
// ContourStart[grain] in the order i, then j, then k (k fastest) over the search box
// +-trunc(m/la) x +-trunc(m/lb) x +-trunc(m/lc), m = 1.3*|axes|; ContourCount and
// GrainArea are the voxel count, FillFlag 0. The box is clipped to +-limitX, +-limitY,
// +-limitZ: a voxel that far out can never lie inside the grid, so a clipped grain is
// unplaceable either way. Returns 1, or 0 when the memory is not there.
int BitmapInclEdge3d(double la, double lb, double lc, AggBlock* agg, int limitX, int limitY, int limitZ,
                     MesoPixTmp* tmp, int grain);

// Writes 1 into every voxel of the nex x ney x nez field that lies in one of the five
// fibres (fixed voxel positions: three along z, two along y, 15 voxels across);
// parts beyond the field are absent. Returns 1.
int MesoFibres3d(int* field, int nex, int ney, int nez);

// Generates the solid structure of the MesoWinStruct into the finest level of sb
// (EModulInt, EModul, material table; the coarser levels follow at the next solve).
// Returns 1 in every case; *done (when given) tells whether a structure was made (0:
// refused, a plane grid, or no place found; nothing changed). MesoPixMainLoop()
// (app/actions.h) picks this generator or the plane one from the grid in memory.
int MesoPixMainLoop3d(SolveBlock* sb, const MesoWinStruct& in, int* done);
