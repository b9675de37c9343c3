// The displayed quantity at the element corners: strains, stresses, equivalent
// strains, displacements, moduli, material numbers and region colours of one grid
// level, four values per plane element (eight per brick), for the renderer.
// Plane corner strains use the two element edges that meet at the corner; stresses
// are plane stress with the element's modulus and its material's Poisson's ratio.
#pragma once

#include <string_view>

struct MGBlock;
struct MaterialBlock;

// Fills the corner arrays of level GraphicBlock.ShowLevel for GraphicBlock.SelectObject
// (smoothed when PostSmoothFlag is 1). Does nothing before any grid exists or when
// ShowLevel is not a level of the hierarchy.
void PostMainLoop();

// The same for one given level: the field named name (exact whole name; a name without
// a computation leaves the corner arrays as they are), then on a plane level PostSmooth
// when smooth is 1 and the line "\nsmooth\n", else "\nNONsmooth\n". materials: the
// material table (null when none exists yet: every element is then material 0 with
// Poisson's ratio 0); radius: the non-local radius of "NLEq Strain". A solid level is
// left as it is here: PostLevel3d (post/corner_fields3d.h) fills its eight corners.
void PostLevel(MGBlock& level, const MaterialBlock* materials, std::string_view name, int smooth, double radius);

// Element field (index i + j*(nnx-1)) to all four corners of the element.
int ElemMatrix2ElemNodes(int nnx, int nny, const double* field, double* P0, double* P1, double* P2, double* P3);
int ElemMatrixInt2ElemNodes(int nnx, int nny, const int* field, double* P0, double* P1, double* P2, double* P3);
// Node field (index i + j*nnx): every corner takes the value of its node.
int NodeMatrix2ElemNodes(int nnx, int nny, const double* field, double* P0, double* P1, double* P2, double* P3);

// Corner strains; Exy is the engineering shear strain dux/dy + duy/dx.
int PostStrainExx(int nnx, int nny, double la, double lb, const double* Ux, const double* Uy, double* P0,
                  double* P1, double* P2, double* P3);
int PostStrainEyy(int nnx, int nny, double la, double lb, const double* Ux, const double* Uy, double* P0,
                  double* P1, double* P2, double* P3);
int PostStrainExy(int nnx, int nny, double la, double lb, const double* Ux, const double* Uy, double* P0,
                  double* P1, double* P2, double* P3);

// Corner stresses (plane stress); Materials[EModulInt[e]].Nu is the element's ratio.
int PostStressSxx(int nnx, int nny, double la, double lb, const double* Ux, const double* Uy, const double* EModul,
                  const int* EModulInt, const MaterialBlock* Materials, double* P0, double* P1, double* P2,
                  double* P3);
int PostStressSyy(int nnx, int nny, double la, double lb, const double* Ux, const double* Uy, const double* EModul,
                  const int* EModulInt, const MaterialBlock* Materials, double* P0, double* P1, double* P2,
                  double* P3);
int PostStressSxy(int nnx, int nny, double la, double lb, const double* Ux, const double* Uy, const double* EModul,
                  const int* EModulInt, const MaterialBlock* Materials, double* P0, double* P1, double* P2,
                  double* P3);
int PostStressMises(int nnx, int nny, double la, double lb, const double* Ux, const double* Uy,
                    const double* EModul, const int* EModulInt, const MaterialBlock* Materials, double* P0,
                    double* P1, double* P2, double* P3);

// Averages the corner values at shared nodes: a horizontal pass over neighbouring
// element pairs, then a vertical one. Interior nodes end with the mean of their four
// corners, edge nodes with the mean of two; the specimen corners keep their values.
int PostSmooth(int nnx, int nny, double* P0, double* P1, double* P2, double* P3);
