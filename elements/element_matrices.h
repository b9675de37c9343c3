// Element stiffness matrices for unit Young's modulus, one per material, kept in the
// material table. The plane element is the bilinear four-node rectangle in plane
// stress (thickness 1), written in closed form; it equals 2x2 Gauss integration.
// Degrees of freedom x0 y0 x1 y1 x2 y2 x3 y3, local nodes counter-clockwise from the
// lower-left corner; 8x8 doubles row by row.
// The solid element is the trilinear eight-node brick, K = sum over the 2x2x2 Gauss
// points of B^T D B * la lb lc / 8 (exact for this element); local nodes 1..4
// counter-clockwise on the bottom face z = 0, 5..8 above them; degrees of freedom
// x, y, z node by node; 24x24 doubles row by row.
#pragma once

struct MGBlock;
struct MaterialBlock;

// Rebuilds StiffMat of every material from its Nu and the finest level's element size:
// rectangles on a plane grid, bricks on a solid grid (the finest level's dimension
// decides). Returns 1 when the matrices were rebuilt, 0 when nothing was done (no grid,
// no material table, or a grid of the other model dimension than the one in force:
// one line says so and every matrix stays).
int BuildStiffnessMatrices();
// The same for a given table and finest level, without the holders. Returns 1, or 0
// when an allocation failed (the entries rebuilt so far keep their new matrices).
int BuildStiffnessMatricesFor(MaterialBlock* materials, int count, const MGBlock& finest);

// Allocates (InitVector_double, release with FreeVector) an 8x8 matrix into *out and
// fills it for Poisson's ratio nu, Young's modulus E and element edges a (x), b (y).
// Returns 1, or 0 when the memory is not there (then *out is null).
int GetStiffnessMatrix(double nu, double E, double a, double b, double** out);

// Elasticity matrix of an isotropic solid for Young's modulus 1: 6x6, row by row, strain
// order exx, eyy, ezz, gxy, gyz, gzx (engineering shear).
void BuildMaterialMatrix3d(double nu, double* D);
// Strain-displacement matrix of the brick la x lb x lc at the point (x, y, z) measured
// from its first corner: 6x24 doubles column by column, entry (strain r, dof c) at r + 6c.
void GetBatXYZ3d(double la, double lb, double lc, double x, double y, double z, double* B);
// B at the corner of local node k (1..8); any other k gives the corner of node 7.
void GetBatNode3d(double la, double lb, double lc, int k, double* B);
// Allocates (InitVector_double, release with FreeVector) the 24x24 brick matrix into
// *out and fills it for unit Young's modulus. Returns 1, or 0 when the memory is not
// there (then *out is null).
int GetStiffnessMatrix3d(double nu, double la, double lb, double lc, double** out);
