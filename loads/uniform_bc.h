// Uniform boundary conditions on the box boundary of a level, for the apparent stiffness
// of a specimen: a prescribed macroscopic strain (kinematic, u = eps . x on every boundary
// node) or a uniform stress (static, the consistent nodal forces of the traction sigma . n
// on every face, held by a statically determinate set of corner supports). One set of
// functions for the plane and the solid level; the level's dimension decides.
// Voigt order: xx, yy, xy (plane); xx, yy, zz, yz, xz, xy (solid); shear strains are
// engineering strains (gamma = 2 eps).
#pragma once

struct MGBlock;

// Components of a strain or stress in Voigt notation for the level: 3 plane, 6 solid.
int VoigtCount(const MGBlock& lv);

// u = eps . x at the node (i, j, k), x measured from the node at the origin corner.
void UniformStrainDisplacement(const MGBlock& lv, const double* eps, int i, int j, int k, double u[3]);

// Every degree of freedom of every boundary node prescribed to eps . x (flag 1, value and
// U), every interior one free with external force 0 (its U is left as it is). The flags
// are the same for every eps, so whatever depends on them alone carries over between cases.
void ApplyUniformStrain(MGBlock& lv, const double* eps);

// The supports of the static case: at most three box corners, each holding some of its
// displacement components at 0. Corners are numbered by bits (1: x at the far end, 2: y,
// 4: z), so the same supports exist on every level of a hierarchy.
struct CornerSupports {
    int count = 0;    // entries used
    int corner[6];    // corner number of each held component
    int dir[6];       // component held: 0 x, 1 y, 2 z
};

// A minimal set of supports that stops every rigid motion (2 + 1 components in the plane,
// 3 + 2 + 1 in the solid), at box corners whose element has a nonzero modulus: being
// statically determinate, it carries no reaction under self-equilibrated forces. Returns
// false when too few corners hold material.
bool ChooseCornerSupports(const MGBlock& lv, CornerSupports* out);

// Node index of a box corner on the level.
int CornerNode(const MGBlock& lv, int corner);

// f = consistent nodal forces of the traction sigma . n over the boundary faces (edges in
// the plane) of the elements with a nonzero modulus: a constant traction on a bilinear
// face puts a quarter (half on an edge) of its force on each of its nodes. f holds NumDof
// entries, all written. Over a full boundary the forces are self-equilibrated exactly.
void UniformTractionForces(const MGBlock& lv, const double* sigma, double* f);

// True when every element on the box boundary has a nonzero modulus: then the traction
// covers the whole boundary and its forces balance.
bool TractionCoversBoundary(const MGBlock& lv);

// The static case on a level: every flag 0 but the supports' (1, value 0, U 0); the
// external forces of sigma as UniformTractionForces gives them.
void ApplyUniformTraction(MGBlock& lv, const double* sigma, const CornerSupports& supports);

// u minus the rigid motion that has the values of u at the supports, so that u is 0 at
// every supported component (the supports determine the motion: they stop each one).
// Returns false when they do not.
bool RemoveSupportedRigidMotion(const MGBlock& lv, const CornerSupports& supports, double* u);
