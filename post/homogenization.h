// The specimen's effective stiffness: apparent stiffness matrices from the solutions of
// the uniform boundary cases, the element-average bounds (Voigt: mean stiffness; Reuss:
// inverse of the mean compliance), the Hashin-Shtrikman bounds of a two-material solid,
// the isotropic part of a stiffness matrix, and the table and CSV text of a result.
// Matrices are n x n row by row in Voigt order (xx, yy, xy or xx, yy, zz, yz, xz, xy),
// engineering shear strains, plane stress of thickness 1 in the plane.
#pragma once

#include <string>

struct MGBlock;
struct MaterialBlock;

constexpr int kMaxVoigt = 6;

// Isotropic elasticity matrix for E and nu: plane stress (n 3) or solid (n 6).
void IsotropicStiffness(int n, double E, double nu, double* C);

// Inverse of an n x n matrix (Gauss-Jordan, partial pivoting). Returns false when singular.
bool InvertMatrix(int n, const double* A, double* inverse);

// Eigenvalues of a symmetric n x n matrix (the symmetric part of A), ascending.
void SymmetricEigenvalues(int n, const double* A, double* values);

// Volume of the specimen a level covers (its area in the plane: thickness 1).
double SpecimenVolume(const MGBlock& lv);

// a . b over the level's NumDof entries, summed in fixed blocks (the same bits on any
// thread count).
double DofDot(const MGBlock& lv, const double* a, const double* b);

// Voigt and Reuss matrices over the elements of the level (modulus EModul, Poisson's ratio
// of material EModulInt). Returns false when an element has modulus 0: then reuss is not
// written (the mean compliance is unbounded).
bool ElementBounds(const MGBlock& lv, const MaterialBlock* mats, double* voigt, double* reuss);

// Where the void (modulus 0) lies: every element (kVoidAll), every element along one face
// of the box (kVoidFace, *face gets its number 0..5: x = 0, x = L, y = 0, ...), or neither.
enum VoidExtent { kVoidNone = 0, kVoidFace = 1, kVoidAll = 2 };
int FindVoid(const MGBlock& lv, int* face);

// Bulk and shear modulus bounds of an isotropic two-phase solid (Walpole's form of the
// Hashin-Shtrikman bounds, valid for any ordering of the phases' moduli).
struct TwoPhaseBounds {
    double fraction[2];           // volume fraction of each phase
    double E[2], nu[2];           // the phases
    double bulkLow, bulkHigh;     // bulk modulus bounds
    double shearLow, shearHigh;   // shear modulus bounds
};
// For a solid level whose elements hold exactly two (modulus, ratio) pairs. Returns false
// otherwise (then *out is not written).
bool HashinShtrikman(const MGBlock& lv, const MaterialBlock* mats, TwoPhaseBounds* out);

// Isotropic part of a stiffness matrix (the projection onto the isotropic matrices):
// bulk and shear modulus, and the E and nu they give (plane stress in the plane:
// k = E / (2 (1 - nu)) is the plane bulk modulus).
struct IsotropicPart {
    double bulk, shear, E, nu;
};
IsotropicPart IsotropicPartOf(int n, const double* C);

// |A - B| / |A| in the Frobenius norm (0 when A is 0).
double RelativeGap(int n, const double* A, const double* B);

// Everything a homogenization reports.
struct HomogenizationResult {
    int n = 0;                             // 3 plane, 6 solid
    double kinematic[kMaxVoigt * kMaxVoigt];
    double statics[kMaxVoigt * kMaxVoigt];  // inverse of the apparent compliance
    double voigt[kMaxVoigt * kMaxVoigt];
    double reuss[kMaxVoigt * kMaxVoigt];
    bool hasReuss = false;                 // false when a modulus is 0
    bool hasTwoPhase = false;              // solid with exactly two materials
    TwoPhaseBounds twoPhase{};
};

// The row labels of the Voigt order: xx, yy, xy or xx, yy, zz, yz, xz, xy.
const char* VoigtLabel(int n, int row);

// The CSV: header "case,row,c1,..,cn", then the kinematic, static, voigt and (when there)
// reuss rows, values with %.9g.
std::string HomogenizationCsv(const HomogenizationResult& r);

// The table as printed (and shown in the result window): the four matrices, E and nu of
// the isotropic parts, the two-phase bounds, the gap between kinematic and static.
std::string HomogenizationTable(const HomogenizationResult& r);
