// Test helper: the global stiffness matrix of a solid grid level assembled from brick
// element matrices integrated here (2x2x2 Gauss points in natural coordinates, an
// isotropic elasticity matrix written from the Lame constants), independently of the
// library's element builder and of its matrix-free kernels; and a direct solve of the
// level's boundary-value problem.
// Degree-of-freedom numbering as the solvers use it: all x components (node
// i + j*nnx + k*nnx*nny), then all y, then all z.
#pragma once

#include <Eigen/Dense>
#include <Eigen/Sparse>
#include <utility>
#include <vector>

struct MGBlock;
struct MaterialBlock;

namespace assembled3d {

using Matrix24 = Eigen::Matrix<double, 24, 24>;

// Brick a x b x c, Young's modulus E, Poisson's ratio nu; local nodes counter-clockwise
// on the bottom face, then the top face; dofs x, y, z node by node.
Matrix24 GaussBrickMatrix(double nu, double E, double a, double b, double c);

// Stores the unit-modulus brick matrix of every entry (its Nu) into its StiffMat,
// releasing the present array first.
void FillUnitMatrices(MaterialBlock* materials, int count, double a, double b, double c);

// Global K (3*NumNodes square): element e contributes EModul[e] times the brick matrix
// of material EModulInt[e].
Eigen::SparseMatrix<double> AssembleStiffness(const MGBlock& level, const MaterialBlock* materials);

Eigen::VectorXd Stack(const double* x, const double* y, const double* z, int n);
void Unstack(const Eigen::VectorXd& v, double* x, double* y, double* z, int n);

// 1 where the level's BCFlag is 1; and the external force (BCValues at free dofs, 0 at
// prescribed ones).
Eigen::VectorXi PrescribedMask(const MGBlock& level);
Eigen::VectorXd ExternalForce(const MGBlock& level);

// Prescribed dofs take their BCValues; free dofs solve K_ff u_f = f_f - K_fp u_p.
// Returns false when the free block is singular or the result is not finite.
bool DirectSolve(const MGBlock& level, const MaterialBlock* materials, Eigen::VectorXd* u);

// Headless solid model in the global holders: records reset, model dimension 3, one
// level of nex x ney x nez bricks over length x height x depth installed as the only
// (finest) level. Fields start at 0. Returns the level.
MGBlock* SetUpSolidLevel(int nex, int ney, int nez, double length, double height, double depth);

// Installs a material table with the (E, nu) pairs and their unit-modulus brick matrices
// for the finest level's element size.
void InstallSolidMaterials(const std::vector<std::pair<double, double>>& eNu);

}  // namespace assembled3d
