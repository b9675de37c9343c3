// Rigid motions the supports leave free. A rigid motion (a translation t and a rotation
// w, u(x) = t + w x (x - c)) is stopped when no nonzero one vanishes at every prescribed
// degree of freedom: the rigid modes restricted to the prescribed dofs (3 in the plane,
// 6 in the solid) must have full rank. Without that the stiffness of the free dofs is
// singular and no iteration converges.
#pragma once

#include <string>

struct MGBlock;

// "" when the prescribed dofs of the level (BCFlag 1) stop every rigid motion; otherwise
// the free motions, e.g. "translation in y, rotation about z" (translations first, each
// named by the axis it runs along or turns about). The level's dimension decides plane
// (x, y translations, rotation about z) or solid (three of each). Two passes over the
// flags, no allocation.
std::string FreeRigidMotions(const MGBlock& level);

// Eigenvalues (left on the diagonal of A) and eigenvectors (columns of V) of the symmetric
// n x n matrix A, n at most 6, by cyclic Jacobi rotations.
void JacobiEigen(int n, double A[6][6], double V[6][6]);
