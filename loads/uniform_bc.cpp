// Uniform boundary conditions on the box boundary. Kinematic: u = eps . x, with
// eps = [[exx, gxy/2, gxz/2], [gxy/2, eyy, gyz/2], [gxz/2, gyz/2, ezz]]. Static: the
// traction t = sigma . n is constant on each face, and the consistent nodal forces of a
// constant traction on a bilinear face are t A / 4 at each of its four nodes (t h / 2 at
// the two nodes of an edge element in the plane). These forces do the exact work of the
// traction on every field the shape functions reproduce, rigid motions included, so over
// a closed boundary they are self-equilibrated to round-off.
#include "loads/uniform_bc.h"

#include <cmath>
#include <utility>

#include "core/solve_block.h"

namespace {

// Symmetric tensor entry (a, b) of a Voigt vector; shear entries halved when the vector
// holds engineering strains.
double TensorEntry(bool solid, const double* v, int a, int b, double shearScale) {
    if (a == b) return v[a];
    if (!solid) return shearScale * v[2];
    // Voigt positions of the pairs: yz 3, xz 4, xy 5.
    const int pos = (a + b == 3) ? 3 : (a + b == 2) ? 4 : 5;
    return shearScale * v[pos];
}

// Coordinates of a box corner in units of the level's extents (0 or 1 per axis).
void CornerPoint(const MGBlock& lv, int corner, double p[3]) {
    const bool solid = LevelDim(lv) == 3;
    p[0] = (corner & 1) ? 1.0 : 0.0;
    p[1] = (corner & 2) ? 1.0 : 0.0;
    p[2] = solid && (corner & 4) ? 1.0 : 0.0;
}

// Modulus of the element at a box corner.
double CornerElementModulus(const MGBlock& lv, int corner) {
    const bool solid = LevelDim(lv) == 3;
    const int i = (corner & 1) ? lv.nex - 1 : 0;
    const int j = (corner & 2) ? lv.ney - 1 : 0;
    const int k = solid && (corner & 4) ? lv.nez - 1 : 0;
    return lv.EModul[i + j * lv.nex + k * lv.nex * lv.ney];
}

// Component c of the rigid motion t + w x p as a row over (t_x, t_y, t_z, w_x, w_y, w_z).
void RigidRow(int c, const double p[3], double row[6]) {
    for (int k = 0; k < 6; ++k) row[k] = 0.0;
    row[c] = 1.0;
    // w x p = (w_y z - w_z y, w_z x - w_x z, w_x y - w_y x)
    if (c == 0) row[4] = p[2], row[5] = -p[1];
    if (c == 1) row[5] = p[0], row[3] = -p[2];
    if (c == 2) row[3] = p[1], row[4] = -p[0];
}

// Rank of the rigid-motion constraints of a set of supports: each held component c at
// the point p gives the row of component c of t + w x p. Plane unknowns (t_x, t_y, w_z).
int SupportRank(const MGBlock& lv, const CornerSupports& s) {
    const bool solid = LevelDim(lv) == 3;
    const int modes = solid ? 6 : 3;
    double A[6][6] = {};
    for (int r = 0; r < s.count; ++r) {
        double p[3];
        CornerPoint(lv, s.corner[r], p);
        for (int e = 0; e < 3; ++e) p[e] -= 0.5;
        double row[6];
        RigidRow(s.dir[r], p, row);
        if (!solid) row[2] = row[5];
        for (int k = 0; k < modes; ++k) A[r][k] = row[k];
    }
    // Gaussian elimination with partial pivoting on the s.count x modes matrix.
    int rank = 0;
    for (int col = 0; col < modes && rank < s.count; ++col) {
        int best = rank;
        for (int r = rank + 1; r < s.count; ++r)
            if (std::fabs(A[r][col]) > std::fabs(A[best][col])) best = r;
        if (std::fabs(A[best][col]) < 1e-9) continue;
        for (int k = 0; k < modes; ++k) std::swap(A[rank][k], A[best][k]);
        for (int r = rank + 1; r < s.count; ++r) {
            const double f = A[r][col] / A[rank][col];
            for (int k = 0; k < modes; ++k) A[r][k] -= f * A[rank][k];
        }
        ++rank;
    }
    return rank;
}

}  // namespace

int VoigtCount(const MGBlock& lv) { return LevelDim(lv) == 3 ? 6 : 3; }

void UniformStrainDisplacement(const MGBlock& lv, const double* eps, int i, int j, int k, double u[3]) {
    const bool solid = LevelDim(lv) == 3;
    const double x[3] = {i * lv.la, j * lv.lb, solid ? k * lv.lc : 0.0};
    const int dims = solid ? 3 : 2;
    for (int a = 0; a < 3; ++a) u[a] = 0.0;
    for (int a = 0; a < dims; ++a)
        for (int b = 0; b < dims; ++b) u[a] += TensorEntry(solid, eps, a, b, 0.5) * x[b];
}

void ApplyUniformStrain(MGBlock& lv, const double* eps) {
    const bool solid = LevelDim(lv) == 3;
    const int nnx = lv.nnx, nny = lv.nny, nnz = solid ? lv.nnz : 1;
    const int dims = solid ? 3 : 2;
    int* flag[3] = {lv.BCFlagX, lv.BCFlagY, solid ? lv.BCFlagZ : nullptr};
    double* value[3] = {lv.BCValuesX, lv.BCValuesY, solid ? lv.BCValuesZ : nullptr};
    double* disp[3] = {lv.Ux, lv.Uy, solid ? lv.Uz : nullptr};
    for (int k = 0; k < nnz; ++k)
        for (int j = 0; j < nny; ++j)
            for (int i = 0; i < nnx; ++i) {
                const int n = i + j * nnx + k * nnx * nny;
                const bool boundary = i == 0 || i == nnx - 1 || j == 0 || j == nny - 1 ||
                                      (solid && (k == 0 || k == nnz - 1));
                double u[3];
                if (boundary) UniformStrainDisplacement(lv, eps, i, j, k, u);
                for (int a = 0; a < dims; ++a) {
                    flag[a][n] = boundary ? 1 : 0;
                    value[a][n] = boundary ? u[a] : 0.0;
                    if (boundary) disp[a][n] = u[a];
                }
            }
}

int CornerNode(const MGBlock& lv, int corner) {
    const bool solid = LevelDim(lv) == 3;
    const int i = (corner & 1) ? lv.nnx - 1 : 0;
    const int j = (corner & 2) ? lv.nny - 1 : 0;
    const int k = solid && (corner & 4) ? lv.nnz - 1 : 0;
    return i + j * lv.nnx + k * lv.nnx * lv.nny;
}

bool ChooseCornerSupports(const MGBlock& lv, CornerSupports* out) {
    const bool solid = LevelDim(lv) == 3;
    int held[8], count = 0;
    for (int c = 0; c < (solid ? 8 : 4); ++c)
        if (CornerElementModulus(lv, c) > 0.0) held[count++] = c;
    // The first corners that give full rank: the origin corner holds every component, the
    // second all but one, the third (solid) one more.
    static const int pairs[3][2] = {{1, 2}, {0, 2}, {0, 1}};
    const int need = solid ? 6 : 3;
    for (int a = 0; a < count; ++a)
        for (int b = 0; b < count; ++b) {
            if (b == a) continue;
            if (!solid) {
                for (int d = 1; d >= 0; --d) {
                    CornerSupports s;
                    s.count = 3;
                    s.corner[0] = s.corner[1] = held[a];
                    s.dir[0] = 0, s.dir[1] = 1;
                    s.corner[2] = held[b];
                    s.dir[2] = d;
                    if (SupportRank(lv, s) == need) return *out = s, true;
                }
                continue;
            }
            for (int c = 0; c < count; ++c) {
                if (c == a || c == b) continue;
                for (int p = 0; p < 3; ++p)
                    for (int d = 2; d >= 0; --d) {
                        CornerSupports s;
                        s.count = 6;
                        for (int e = 0; e < 3; ++e) s.corner[e] = held[a], s.dir[e] = e;
                        s.corner[3] = s.corner[4] = held[b];
                        s.dir[3] = pairs[p][0], s.dir[4] = pairs[p][1];
                        s.corner[5] = held[c];
                        s.dir[5] = d;
                        if (SupportRank(lv, s) == need) return *out = s, true;
                    }
            }
        }
    return false;
}

void UniformTractionForces(const MGBlock& lv, const double* sigma, double* f) {
    const bool solid = LevelDim(lv) == 3;
    const int nnx = lv.nnx, nny = lv.nny, nnz = solid ? lv.nnz : 1;
    const int nex = lv.nex, ney = lv.ney, nez = solid ? lv.nez : 1;
    const int dims = solid ? 3 : 2;
    const int N = lv.NumNodes;
    for (int d = 0; d < lv.NumDof; ++d) f[d] = 0.0;
    const double h[3] = {lv.la, lv.lb, solid ? lv.lc : 1.0};
    const int ne[3] = {nex, ney, nez};
    // Face of normal axis `axis` at side 0 or 1; its elements run over the two other axes.
    for (int axis = 0; axis < dims; ++axis)
        for (int side = 0; side < 2; ++side) {
            const double sign = side ? 1.0 : -1.0;
            double t[3];
            for (int a = 0; a < 3; ++a) t[a] = a < dims ? sign * TensorEntry(solid, sigma, a, axis, 1.0) : 0.0;
            const int u = (axis + 1) % dims, v = solid ? (axis + 2) % 3 : -1;
            // Area of one element face (length of an element edge in the plane, thickness 1).
            const double area = h[u] * (solid ? h[v] : 1.0);
            const double share = area / (solid ? 4.0 : 2.0);
            const int nu = ne[u], nv = solid ? ne[v] : 1;
            for (int b = 0; b < nv; ++b)
                for (int a = 0; a < nu; ++a) {
                    int e3[3] = {0, 0, 0};
                    e3[axis] = side ? ne[axis] - 1 : 0;
                    e3[u] = a;
                    if (solid) e3[v] = b;
                    if (!(lv.EModul[e3[0] + e3[1] * nex + e3[2] * nex * ney] > 0.0)) continue;
                    // The face's nodes: the node indices of its corners.
                    for (int cb = 0; cb < (solid ? 2 : 1); ++cb)
                        for (int ca = 0; ca < 2; ++ca) {
                            int n3[3];
                            n3[axis] = side ? ne[axis] : 0;
                            n3[u] = a + ca;
                            if (solid) n3[v] = b + cb;
                            else n3[2] = 0;
                            const int n = n3[0] + n3[1] * nnx + (solid ? n3[2] * nnx * nny : 0);
                            for (int c = 0; c < dims; ++c) f[c * N + n] += share * t[c];
                        }
                }
        }
    (void)nnz;
}

bool TractionCoversBoundary(const MGBlock& lv) {
    const bool solid = LevelDim(lv) == 3;
    const int nex = lv.nex, ney = lv.ney, nez = solid ? lv.nez : 1;
    for (int k = 0; k < nez; ++k)
        for (int j = 0; j < ney; ++j) {
            const bool sideRow = j == 0 || j == ney - 1 || (solid && (k == 0 || k == nez - 1));
            const double* row = lv.EModul + static_cast<long>(j) * nex + static_cast<long>(k) * nex * ney;
            if (!(row[0] > 0.0) || !(row[nex - 1] > 0.0)) return false;
            for (int i = 1; sideRow && i < nex - 1; ++i)
                if (!(row[i] > 0.0)) return false;
        }
    return true;
}

void ApplyUniformTraction(MGBlock& lv, const double* sigma, const CornerSupports& supports) {
    const int N = lv.NumNodes;
    UniformTractionForces(lv, sigma, lv.BCValues);
    for (int d = 0; d < lv.NumDof; ++d) lv.BCFlag[d] = 0;
    for (int s = 0; s < supports.count; ++s) {
        const int dof = supports.dir[s] * N + CornerNode(lv, supports.corner[s]);
        lv.BCFlag[dof] = 1;
        lv.BCValues[dof] = 0.0;
        lv.U[dof] = 0.0;
    }
}

bool RemoveSupportedRigidMotion(const MGBlock& lv, const CornerSupports& supports, double* u) {
    const bool solid = LevelDim(lv) == 3;
    const int modes = solid ? 6 : 3;
    if (supports.count != modes) return false;
    const double ext[3] = {lv.nex * lv.la, lv.ney * lv.lb, solid ? lv.nez * lv.lc : 0.0};
    // A a = b with one row per support; plane unknowns (t_x, t_y, w_z). Gaussian
    // elimination with partial pivoting on the augmented matrix.
    double A[6][7];
    for (int r = 0; r < modes; ++r) {
        double p[3], row[6];
        CornerPoint(lv, supports.corner[r], p);
        for (int e = 0; e < 3; ++e) p[e] *= ext[e];
        RigidRow(supports.dir[r], p, row);
        if (!solid) row[2] = row[5];
        for (int k = 0; k < modes; ++k) A[r][k] = row[k];
        A[r][modes] = u[supports.dir[r] * lv.NumNodes + CornerNode(lv, supports.corner[r])];
    }
    double scale = 0.0;
    for (int r = 0; r < modes; ++r)
        for (int k = 0; k < modes; ++k) scale = std::fmax(scale, std::fabs(A[r][k]));
    for (int col = 0; col < modes; ++col) {
        int best = col;
        for (int r = col + 1; r < modes; ++r)
            if (std::fabs(A[r][col]) > std::fabs(A[best][col])) best = r;
        if (!(std::fabs(A[best][col]) > 1e-12 * scale)) return false;
        for (int k = 0; k <= modes; ++k) std::swap(A[col][k], A[best][k]);
        for (int r = 0; r < modes; ++r) {
            if (r == col) continue;
            const double f = A[r][col] / A[col][col];
            for (int k = col; k <= modes; ++k) A[r][k] -= f * A[col][k];
        }
    }
    double a[6] = {0, 0, 0, 0, 0, 0};
    for (int r = 0; r < modes; ++r) a[r] = A[r][modes] / A[r][r];
    const double t[3] = {a[0], a[1], solid ? a[2] : 0.0};
    const double w[3] = {solid ? a[3] : 0.0, solid ? a[4] : 0.0, solid ? a[5] : a[2]};
    const int nnz = solid ? lv.nnz : 1;
    for (int k = 0; k < nnz; ++k)
        for (int j = 0; j < lv.nny; ++j)
            for (int i = 0; i < lv.nnx; ++i) {
                const double p[3] = {i * lv.la, j * lv.lb, solid ? k * lv.lc : 0.0};
                const int n = i + j * lv.nnx + k * lv.nnx * lv.nny;
                u[n] -= t[0] + w[1] * p[2] - w[2] * p[1];
                u[lv.NumNodes + n] -= t[1] + w[2] * p[0] - w[0] * p[2];
                if (solid) u[2 * lv.NumNodes + n] -= t[2] + w[0] * p[1] - w[1] * p[0];
            }
    // The supported components exactly 0, not a round-off away from it.
    for (int s = 0; s < supports.count; ++s) u[supports.dir[s] * lv.NumNodes + CornerNode(lv, supports.corner[s])] = 0.0;
    return true;
}
