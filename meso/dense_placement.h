// Dense grain placement, for plane and solid grids: the grains of the written
// generators (same shapes, inputs, material numbers and moduli), placed largest first,
// each at a centre drawn at random among all centres where its body and one voxel
// around it are free (no other grain, fibre or face in its 3x3(x3) block), then settled
// from there along a direction drawn isotropically for it, voxel step by voxel step,
// until it rests against its neighbours (still with the free voxel between). The free
// centres are found from the squared Euclidean distance field of the occupied voxels:
// a centre needs at least the distance that the grain's dilated body keeps around its
// centre, and a grain voxel v needs no test at all when the centre's distance exceeds
// |v| + 2. Candidates are drawn without replacement, so the first that fits is uniform
// among every centre where the grain fits; a grain that fits nowhere is left out.
#pragma once

#include "meso/grading.h"

struct SolveBlock;
struct MesoWinStruct;

// What one dense generation did, for callers that want the numbers.
struct DenseSummary {
    int drawn = 0;                     // grains drawn
    int placed = 0;                    // grains placed
    double asked = 0.0;                // VolFraction
    double reached = 0.0;              // voxels of the placed grains / voxels of the specimen
    double sieves[kSieveCount] = {};   // sieve sizes, specimen length units
    double target[kSieveCount] = {};   // target passing shares
    double passing[kSieveCount] = {};  // passing shares of the placed grains
    int* grainOf = nullptr;            // when set (one entry per voxel, zeroed by the caller): the
                                       // voxels of the k-th grain placed get k + 1
};

// Generates the plane or solid structure of the finest level of sb with dense
// placement; the material numbers, table and moduli are those of MesoPixMainLoop and
// MesoPixMainLoop3d. With FullerFlag the grain sizes follow the Fuller curve of
// FullerExponent between MinSize and MaxSize. Returns 1 in every case; *done tells
// whether a structure was made (also when it falls short of VolFraction, which the
// printed lines then say).
int MesoDenseMainLoop(SolveBlock* sb, const MesoWinStruct& in, int* done, DenseSummary* summary = nullptr);

// Squared Euclidean distance (in voxels) from every voxel of the box x0..x1, y0..y1,
// z0..z1 (inclusive) of an nex x ney x nez field to the nearest voxel of the box whose
// value lies outside lo..hi or equals one of extra[0], extra[1]; kFarAway where there is
// none. out holds the box, x fastest. Exact (separable lower envelopes of parabolas).
constexpr int kFarAway = 1 << 30;
void SquaredDistanceBox(const int* field, int lo, int hi, const int extra[2], int nex, int ney, int nez,
                        const int box[6], int* out);
