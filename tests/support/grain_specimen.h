// Test and benchmark helpers for generated grain structures: a bare finest level to
// generate into, the fibre voxels of a solid box, the check that every labelled grain
// keeps a free voxel to the others, the fibres and the faces, which of them rest against
// a neighbour, and the two-point
// correlation of the grain phase along one axis.
#pragma once

#include <vector>

#include "core/solve_block.h"

// A finest level of nex x ney (x nez; nez 0 for the plane) elements of length l, with
// its own material field, moduli and solve block; frees the material table it ends with.
struct GrainBox {
    MGBlock level{};
    SolveBlock sb{};
    std::vector<int> mat;    // material numbers, element index, x fastest
    std::vector<double> e;   // moduli, same layout
    GrainBox(int nex, int ney, int nez, double l);
    ~GrainBox();
    GrainBox(const GrainBox&) = delete;
    GrainBox& operator=(const GrainBox&) = delete;
    int nz() const { return level.nez > 0 ? level.nez : 1; }
};

// 1 at the voxels of the fibres the solid generator puts in a box of these sizes (all 0
// for a plane box).
std::vector<int> FibreVoxels(const GrainBox& b);

// Checks the labels of placed grains (label[c] = k + 1 for the k-th grain, 0 elsewhere)
// against the field: a voxel is labelled exactly when it is grain (number > 0, not
// fibre), and every labelled voxel lies two voxels or more inside the faces with no
// fibre and no voxel of another grain among its 8 (plane) or 26 (solid) neighbours.
// Returns the number of distinct labels, or -1 at the first fault.
int SeparatedGrains(const GrainBox& b, const std::vector<int>& fibre, const std::vector<int>& label);

// The number of labelled grains that rest against something: one of their voxels lies
// two voxels (Chebyshev distance) from another grain's voxel, a fibre or a face, the
// closest the free voxel allows.
int GrainsInContact(const GrainBox& b, const std::vector<int>& fibre, const std::vector<int>& label);

// Two-point correlation of the grain phase (number > 0) along axis (0 x, 1 y, 2 z) at
// distance r: the share of cell pairs r apart that are both grain.
double TwoPoint(const GrainBox& b, int axis, int r);
