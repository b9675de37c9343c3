// Export of a grid level as VTK XML image data (".vti"), for ParaView, VTK and Python:
// the grid as an image of element cells (origin 0, spacing la, lb, lc), every array in
// one appended raw block (little-endian, UInt64 byte counts), written by a small writer
// of our own in chunks of element rows, atomically (a temporary file, then a rename).
//
// Cell data: MaterialNumber, YoungsModulus, PoissonsRatio; with results also Strain and
// Stress at the element centre (Voigt order xx, yy, (zz,) (yz, xz,) xy; shear strains
// engineering, plane stress with thickness 1 in the plane model, each element's own
// modulus and its material's Poisson's ratio), VonMisesStress and EquivalentStrain
// (the program's measure of post/equivalent_strain.h: matrix material only, stresses
// with Poisson's ratio 0.2, sqrt(sxx^2 + syy^2 + sxy^2/2) / E; in the solid model the
// same with all six stresses, sqrt(sxx^2 + syy^2 + szz^2 + (syz^2 + sxz^2 + sxy^2)/2) / E).
// Point data (with results only): Displacement, Prescribed (flags per direction),
// InternalForce (K u at every node) and ReactionForce (K u at the prescribed degrees of
// freedom, 0 elsewhere); three components each, z = 0 in the plane model.
#pragma once

#include <string>

struct MGBlock;
struct MaterialBlock;

// Writes level as path. materials/count: the material table (null or 0: every element
// is material 0 with Poisson's ratio 0); results: write the fields of the displacements
// (else the structure only). On failure returns false with the reason in *why, and a
// file that was at path is unchanged. The level and the table are only read.
bool WriteVti(const std::string& path, const MGBlock& level, const MaterialBlock* materials, int count,
              bool results, std::string* why);
