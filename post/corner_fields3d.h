// The displayed quantity at the eight corners of every brick of a solid level.
// Corner k of element (i,j,k) is node (i,j,k) + (0,0,0), (1,0,0), (1,1,0), (0,1,0),
// then the same one layer up. Strains are eps = B_k u with B_k the brick's strain-
// displacement matrix at corner node k+1 (rows exx, eyy, ezz, gxy, gyz, gzx; shear
// strains engineering); stresses sigma = E D(nu) eps with the element's own modulus and
// its material's Poisson's ratio. No smoothing across elements in the solid model.
#pragma once

#include <string_view>

struct MGBlock;
struct MaterialBlock;

// Fills the corner arrays of the solid level GraphicBlock.ShowLevel for
// GraphicBlock.SelectObject. Does nothing before any grid exists, when ShowLevel is not
// a level of the hierarchy or when that level is a plane one.
void PostMainLoop3d();

// The same for one given solid level: the field named name (exact whole name); a name
// without a solid computation leaves the corner arrays as they are. materials: the
// material table (null when none exists yet: every element is then material 0 with
// Poisson's ratio 0). Prints nothing.
void PostLevel3d(MGBlock& level, const MaterialBlock* materials, std::string_view name);

// Element field (index i + j*(nnx-1) + k*(nnx-1)*(nny-1)) to all eight corners.
int ElemMatrix2ElemNodes3d(int nnx, int nny, int nnz, const double* field, double* const P[8]);
int ElemMatrixInt2ElemNodes3d(int nnx, int nny, int nnz, const int* field, double* const P[8]);
// Node field (index i + j*nnx + k*nnx*nny): every corner takes the value of its node.
int NodeMatrix2ElemNodes3d(int nnx, int nny, int nnz, const double* field, double* const P[8]);

// Strain component 0..5 (exx, eyy, ezz, gxy, gyz, gzx) at every corner.
int PostStrain3d(int component, int nnx, int nny, int nnz, double la, double lb, double lc, const double* Ux,
                 const double* Uy, const double* Uz, double* const P[8]);

// Von Mises stress sqrt(((sxx-syy)^2 + (syy-szz)^2 + (szz-sxx)^2) / 2 + 3 (txy^2 + tyz^2 +
// tzx^2)) at every corner, from the six corner stresses of PostStress3d.
int PostStressMises3d(int nnx, int nny, int nnz, const int* EModulInt, const double* EModul,
                      const MaterialBlock* Materials, double la, double lb, double lc, const double* Ux,
                      const double* Uy, const double* Uz, double* const P[8]);

// Poisson's ratio of the equivalent strain, whatever the material table says (as in the plane model).
inline constexpr double kEqStrainNu = 0.2;
// Equivalent strain of the matrix (material 0) at every corner: the six corner stresses
// for E and the fixed ratio kEqStrainNu, each cut off at 0 (compression and negative
// shear do not count), give sqrt(sxx^2 + syy^2 + szz^2 + (txy^2 + tyz^2 + tzx^2) / 2) / E,
// the solid form of the plane model's measure. Aggregate (material above 0) and a
// modulus of 0 give 0.
int PostEqStrain3d(int nnx, int nny, int nnz, const int* EModulInt, const double* EModul, double la, double lb,
                   double lc, const double* Ux, const double* Uy, const double* Uz, double* const P[8]);
// Stress component 0..5 (sxx, syy, szz, txy, tyz, tzx) at every corner;
// Materials[EModulInt[e]].Nu is the element's ratio.
int PostStress3d(int component, int nnx, int nny, int nnz, const int* EModulInt, const double* EModul,
                 const MaterialBlock* Materials, double la, double lb, double lc, const double* Ux,
                 const double* Uy, const double* Uz, double* const P[8]);
