// Test helper: the global stiffness matrix of a plane grid level assembled from
// element matrices (bilinear rectangles in plane stress, integrated here with 2x2
// Gauss points, independently of the library's closed form and of its matrix-free
// kernels), and a direct solve of the level's boundary-value problem.
// Degree-of-freedom numbering as the solvers use it: all x components (node
// i + j*nnx), then all y components.
#pragma once

#include <Eigen/Dense>
#include <Eigen/Sparse>
#include <utility>
#include <vector>

struct MGBlock;
struct MaterialBlock;

namespace assembled {

// Element matrix of the rectangle a x b for Young's modulus E and Poisson's ratio nu,
// degrees of freedom x0 y0 x1 y1 x2 y2 x3 y3 (local nodes counter-clockwise from the
// lower left), from B^T D B at the four Gauss points.
Eigen::Matrix<double, 8, 8> GaussElementMatrix(double nu, double E, double a, double b);

// Stores the unit-modulus Gauss element matrix of every entry (its Nu, edges a x b)
// into its StiffMat, releasing the present array first (InitVector_double/FreeVector,
// as the material table expects). Lets a test set up a level without the library's
// matrix builder.
void FillUnitMatrices(MaterialBlock* materials, int count, double a, double b);

// Global K (2*nnx*nny square) of the level: element e contributes
// EModul[e] * GaussElementMatrix(Nu of material EModulInt[e], 1, la, lb).
// With oneMaterial >= 0 every element uses the Nu of that material instead (the
// operator of the single-matrix kernels).
Eigen::SparseMatrix<double> AssembleStiffness(const MGBlock& level, const MaterialBlock* materials,
                                              int oneMaterial = -1);

// (x[0..n-1], y[0..n-1]) as one vector and back.
Eigen::VectorXd Stack(const double* x, const double* y, int n);
void Unstack(const Eigen::VectorXd& v, double* x, double* y, int n);

// Prescribed mask (1 = prescribed) and external force vector (BCValues at free dofs,
// 0 at prescribed ones) of the level, in the same numbering.
Eigen::VectorXi PrescribedMask(const MGBlock& level);
Eigen::VectorXd ExternalForce(const MGBlock& level);

// Direct solve of the level's problem: prescribed dofs take their BCValues, free dofs
// solve K_ff u_f = f_f - K_fp u_p (sparse LDL^T). Returns false (u untouched) when the
// free block is singular (for instance no supports) or the result is not finite.
bool DirectSolve(const MGBlock& level, const MaterialBlock* materials, Eigen::VectorXd* u, int oneMaterial = -1);

// Headless plane model in the global holders, for tests: solver record, graphic
// block, input records, model dimension 2, and a hierarchy of numLevels levels over
// length x height whose coarsest level has nex0 x ney0 elements (each finer level
// twice as many per direction), installed in the SolveBlock in place of any earlier
// one. Material fields, boundary arrays and displacements start at 0.
void SetUpPlaneModel(int nex0, int ney0, int numLevels, double length, double height);

// Installs a material table with the (E, nu) pairs and their unit-modulus Gauss
// element matrices for the finest level's element size (replacing the old table).
void InstallPlaneMaterials(const std::vector<std::pair<double, double>>& eNu);

}  // namespace assembled
