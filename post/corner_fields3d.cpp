// Corner values of a solid level. The strain-displacement matrix of the brick at each
// of its eight corner nodes is built once per call (every element of a level has the
// same edges) and kept as its nonzero entries only: at a corner each strain row reads
// two (normal strains) or four (shear strains) of the 24 element displacements. A
// stress component is E times one row of D(nu) applied to the corner strains.
#include "post/corner_fields3d.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/solve_block.h"
#include "elements/element_matrices.h"
#include "graphics/graphic_block.h"
#include "post/display_fields.h"

namespace {

// One nonzero of a strain row: the element displacement it reads (3 * local node +
// direction, the order of the brick matrices) and its coefficient.
struct Term {
    int dof;
    double coef;
};
struct StrainRow {
    int count;
    Term term[24];
};
// The six strain rows at one corner.
struct CornerRows {
    StrainRow row[6];
};

// B at corner node k + 1 for k = 0..7, reduced to its nonzeros.
void BuildCornerRows(double la, double lb, double lc, CornerRows rows[8]) {
    double B[144];
    for (int k = 0; k < 8; ++k) {
        GetBatNode3d(la, lb, lc, k + 1, B);
        for (int r = 0; r < 6; ++r) {
            StrainRow& row = rows[k].row[r];
            row.count = 0;
            for (int c = 0; c < 24; ++c)
                if (B[r + 6 * c] != 0.0) row.term[row.count++] = Term{c, B[r + 6 * c]};
        }
    }
}

static inline double Apply(const StrainRow& row, const double* u) {
    double s = 0.0;
    for (int t = 0; t < row.count; ++t) s += row.term[t].coef * u[row.term[t].dof];
    return s;
}

// Calls f(e, u) for every element e, k outer, then j, then i, with u its 24
// displacements (ux, uy, uz of corner 0, then corner 1, ...).
template <class F>
static inline void ForEachElement(int nnx, int nny, int nnz, const double* __restrict Ux,
                                  const double* __restrict Uy, const double* __restrict Uz, F&& f) {
    const int nex = nnx - 1, ney = nny - 1, nez = nnz - 1;
    const long plane = static_cast<long>(nnx) * nny;
    const long off[8] = {0, 1, 1 + nnx, nnx, plane, plane + 1, plane + 1 + nnx, plane + nnx};
    double u[24];
    for (int k = 0; k < nez; ++k)
        for (int j = 0; j < ney; ++j) {
            const long e0 = static_cast<long>(j) * nex + static_cast<long>(k) * nex * ney;
            const long n0 = static_cast<long>(j) * nnx + static_cast<long>(k) * plane;
            for (int i = 0; i < nex; ++i) {
                const long n = n0 + i;
                for (int c = 0; c < 8; ++c) {
                    u[3 * c] = Ux[n + off[c]];
                    u[3 * c + 1] = Uy[n + off[c]];
                    u[3 * c + 2] = Uz[n + off[c]];
                }
                f(e0 + i, u);
            }
        }
}

long ElementCount(int nnx, int nny, int nnz) {
    if (nnx < 2 || nny < 2 || nnz < 2) return 0;
    return static_cast<long>(nnx - 1) * (nny - 1) * (nnz - 1);
}

}  // namespace

int ElemMatrix2ElemNodes3d(int nnx, int nny, int nnz, const double* field, double* const P[8]) {
    const long ne = ElementCount(nnx, nny, nnz);
    for (int c = 0; c < 8; ++c) std::memcpy(P[c], field, sizeof(double) * ne);
    return 1;
}

int ElemMatrixInt2ElemNodes3d(int nnx, int nny, int nnz, const int* field, double* const P[8]) {
    const long ne = ElementCount(nnx, nny, nnz);
    for (long e = 0; e < ne; ++e) P[0][e] = static_cast<double>(field[e]);
    for (int c = 1; c < 8; ++c) std::memcpy(P[c], P[0], sizeof(double) * ne);
    return 1;
}

int NodeMatrix2ElemNodes3d(int nnx, int nny, int nnz, const double* field, double* const P[8]) {
    if (ElementCount(nnx, nny, nnz) == 0) return 1;
    const int nex = nnx - 1, ney = nny - 1, nez = nnz - 1;
    const long plane = static_cast<long>(nnx) * nny;
    const long off[8] = {0, 1, 1 + nnx, nnx, plane, plane + 1, plane + 1 + nnx, plane + nnx};
    for (int k = 0; k < nez; ++k)
        for (int j = 0; j < ney; ++j) {
            const long e0 = static_cast<long>(j) * nex + static_cast<long>(k) * nex * ney;
            const long n0 = static_cast<long>(j) * nnx + static_cast<long>(k) * plane;
            for (int c = 0; c < 8; ++c) {
                double* __restrict out = P[c] + e0;
                const double* __restrict in = field + n0 + off[c];
                for (int i = 0; i < nex; ++i) out[i] = in[i];
            }
        }
    return 1;
}

int PostStrain3d(int component, int nnx, int nny, int nnz, double la, double lb, double lc, const double* Ux,
                 const double* Uy, const double* Uz, double* const P[8]) {
    if (component < 0 || component > 5 || ElementCount(nnx, nny, nnz) == 0) return 1;
    CornerRows rows[8];
    BuildCornerRows(la, lb, lc, rows);
    ForEachElement(nnx, nny, nnz, Ux, Uy, Uz, [&](long e, const double* u) {
        for (int c = 0; c < 8; ++c) P[c][e] = Apply(rows[c].row[component], u);
    });
    return 1;
}

int PostStress3d(int component, int nnx, int nny, int nnz, const int* EModulInt, const double* EModul,
                 const MaterialBlock* Materials, double la, double lb, double lc, const double* Ux,
                 const double* Uy, const double* Uz, double* const P[8]) {
    if (component < 0 || component > 5 || ElementCount(nnx, nny, nnz) == 0) return 1;
    CornerRows rows[8];
    BuildCornerRows(la, lb, lc, rows);
    // Row `component` of D for each material met so far (a structure mixes its
    // materials brick by brick, so rebuilding D at every change of material would
    // cost more than the stresses): a normal stress reads the three normal strains,
    // a shear stress its own shear strain only.
    std::vector<std::array<double, 6>> rowOfD;
    std::vector<char> known;
    ForEachElement(nnx, nny, nnz, Ux, Uy, Uz, [&](long e, const double* u) {
        const int m = EModulInt[e];
        if (static_cast<size_t>(m) >= known.size()) {
            known.resize(m + 1, 0);
            rowOfD.resize(m + 1);
        }
        if (!known[m]) {
            double D[36];
            BuildMaterialMatrix3d(Materials[m].Nu, D);
            for (int r = 0; r < 6; ++r) rowOfD[m][r] = D[6 * component + r];
            known[m] = 1;
        }
        const double* d = rowOfD[m].data();
        const double E = EModul[e];
        if (component < 3) {
            for (int c = 0; c < 8; ++c) {
                const StrainRow* r = rows[c].row;
                P[c][e] = E * (d[0] * Apply(r[0], u) + d[1] * Apply(r[1], u) + d[2] * Apply(r[2], u));
            }
        } else {
            for (int c = 0; c < 8; ++c) P[c][e] = E * (d[component] * Apply(rows[c].row[component], u));
        }
    });
    return 1;
}

namespace {

// Calls f(e, c, s) for every corner c of every element e with the element's six corner
// stresses s = E D(nu) B_c u (sxx, syy, szz, txy, tyz, tzx); nuOf(e) gives the element's
// Poisson's ratio, D is kept per distinct ratio.
template <class Nu, class F>
void ForEachCornerStress(int nnx, int nny, int nnz, const double* EModul, double la, double lb, double lc,
                         const double* Ux, const double* Uy, const double* Uz, Nu&& nuOf, F&& f) {
    if (ElementCount(nnx, nny, nnz) == 0) return;
    CornerRows rows[8];
    BuildCornerRows(la, lb, lc, rows);
    double lastNu = 0.0, D[36];
    BuildMaterialMatrix3d(lastNu, D);
    ForEachElement(nnx, nny, nnz, Ux, Uy, Uz, [&](long e, const double* u) {
        const double nu = nuOf(e);
        if (nu != lastNu) {
            lastNu = nu;
            BuildMaterialMatrix3d(nu, D);
        }
        const double E = EModul[e];
        for (int c = 0; c < 8; ++c) {
            double eps[6], s[6];
            for (int r = 0; r < 6; ++r) eps[r] = Apply(rows[c].row[r], u);
            for (int r = 0; r < 6; ++r) {
                double v = 0.0;
                for (int q = 0; q < 6; ++q) v += D[6 * r + q] * eps[q];
                s[r] = E * v;
            }
            f(e, c, s);
        }
    });
}

}  // namespace

int PostStressMises3d(int nnx, int nny, int nnz, const int* EModulInt, const double* EModul,
                      const MaterialBlock* Materials, double la, double lb, double lc, const double* Ux,
                      const double* Uy, const double* Uz, double* const P[8]) {
    ForEachCornerStress(nnx, nny, nnz, EModul, la, lb, lc, Ux, Uy, Uz,
                        [&](long e) { return Materials[EModulInt[e]].Nu; },
                        [&](long e, int c, const double* s) {
                            const double a = s[0] - s[1], b = s[1] - s[2], d = s[2] - s[0];
                            P[c][e] = std::sqrt(0.5 * (a * a + b * b + d * d) +
                                                3.0 * (s[3] * s[3] + s[4] * s[4] + s[5] * s[5]));
                        });
    return 1;
}

int PostEqStrain3d(int nnx, int nny, int nnz, const int* EModulInt, const double* EModul, double la, double lb,
                   double lc, const double* Ux, const double* Uy, const double* Uz, double* const P[8]) {
    ForEachCornerStress(nnx, nny, nnz, EModul, la, lb, lc, Ux, Uy, Uz, [](long) { return kEqStrainNu; },
                        [&](long e, int c, const double* s) {
                            const double E = EModul[e];
                            if (EModulInt[e] > 0 || E == 0.0) {
                                P[c][e] = 0.0;
                                return;
                            }
                            double sum = 0.0;
                            for (int r = 0; r < 6; ++r) {
                                const double t = std::max(0.0, s[r]);
                                sum += (r < 3 ? 1.0 : 0.5) * t * t;
                            }
                            P[c][e] = std::sqrt(sum) / E;
                        });
    return 1;
}

void PostLevel3d(MGBlock& level, const MaterialBlock* materials, std::string_view name) {
    if (LevelDim(level) != 3 || !level.PostValue7) return;
    // A grid meshed before any structure has no material table: every element is then
    // material 0, and a zero ratio gives the stresses of its (zero) modulus exactly.
    static const MaterialBlock matrixOnly{};
    if (!materials) materials = &matrixOnly;
    if (const DisplayField* f = FindDisplayField(name); f && f->Solid) f->Solid(level, materials);
}

void PostMainLoop3d() {
    const GraphicBlock* gb = GetGraphicBlock();
    SolveBlock* sb = GetSolveBlock();
    if (!gb || !HasGrid(sb)) return;
    if (gb->ShowLevel < 0 || gb->ShowLevel >= sb->NumLevels) return;
    const MaterialBlock* table = sb->NumMaterials > 0 ? sb->Materials : nullptr;
    const std::string_view name(gb->SelectObject, strnlen(gb->SelectObject, sizeof gb->SelectObject));
    PostLevel3d(sb->Levels[gb->ShowLevel], table, name);
}
