// Rank test of the rigid modes on the prescribed degrees of freedom. A prescribed dof
// of direction c at the point p gives one row of the constraint matrix: the c-component
// of t + w x p is 0. That row is affine in p's other coordinates, so the rows of one
// direction span what the rows of at most three affinely independent points span
// (two in the plane): the first point, the one farthest from it and the one farthest
// from their line. Collinearity is decided on the integer node indices, so the choice
// is exact; the rank of the at most 9 x 6 matrix left is well conditioned and read
// from the eigenvalues of its Gram matrix. The free motions are the null space,
// brought to echelon form with the rotations first so that each is named by one axis.
#include "loads/rigid_modes.h"

#include <cmath>
#include <utility>

#include "core/solve_block.h"

namespace {

constexpr int kMaxModes = 6;

// Point of a prescribed dof in the coordinates its row depends on: in the solid the
// two other than the dof's direction, in the plane the one other (b unused).
struct Pick {
    int count = 0;      // representatives found so far (0..3)
    long long a[3], b[3];  // their integer node coordinates
};

// Rows of direction c (0 x, 1 y, 2 z) over unknowns (t_x, t_y, t_z, w_x, w_y, w_z) at
// the physical point (x, y, z) measured from the centre: component c of t + w x p.
void RowOf(int c, double x, double y, double z, double row[kMaxModes]) {
    for (int k = 0; k < kMaxModes; ++k) row[k] = 0.0;
    row[c] = 1.0;
    // w x p = (w_y z - w_z y, w_z x - w_x z, w_x y - w_y x)
    if (c == 0) {
        row[4] = z;
        row[5] = -y;
    } else if (c == 1) {
        row[5] = x;
        row[3] = -z;
    } else {
        row[3] = y;
        row[4] = -x;
    }
}

}  // namespace

void JacobiEigen(int n, double A[6][6], double V[6][6]) {
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) V[r][c] = r == c ? 1.0 : 0.0;
    for (int sweep = 0; sweep < 60; ++sweep) {
        double off = 0.0;
        for (int p = 0; p < n; ++p)
            for (int q = p + 1; q < n; ++q) off += A[p][q] * A[p][q];
        if (off == 0.0) break;
        for (int p = 0; p < n; ++p)
            for (int q = p + 1; q < n; ++q) {
                if (A[p][q] == 0.0) continue;
                const double theta = (A[q][q] - A[p][p]) / (2.0 * A[p][q]);
                const double t = (theta >= 0 ? 1.0 : -1.0) / (std::fabs(theta) + std::sqrt(theta * theta + 1.0));
                const double cs = 1.0 / std::sqrt(t * t + 1.0), sn = t * cs;
                for (int k = 0; k < n; ++k) {
                    const double akp = A[k][p], akq = A[k][q];
                    A[k][p] = cs * akp - sn * akq;
                    A[k][q] = sn * akp + cs * akq;
                }
                for (int k = 0; k < n; ++k) {
                    const double apk = A[p][k], aqk = A[q][k];
                    A[p][k] = cs * apk - sn * aqk;
                    A[q][k] = sn * apk + cs * aqk;
                }
                for (int k = 0; k < n; ++k) {
                    const double vkp = V[k][p], vkq = V[k][q];
                    V[k][p] = cs * vkp - sn * vkq;
                    V[k][q] = sn * vkp + cs * vkq;
                }
            }
    }
}

std::string FreeRigidMotions(const MGBlock& lv) {
    const bool solid = LevelDim(lv) == 3;
    const int dirs = solid ? 3 : 2;
    const int nnx = lv.nnx, nny = lv.nny, nnz = solid ? lv.nnz : 1;
    const int plane = nnx * nny;
    const int* flags[3] = {lv.BCFlagX, lv.BCFlagY, solid ? lv.BCFlagZ : nullptr};
    const double h[3] = {lv.la, lv.lb, solid ? lv.lc : 0.0};
    const int nn[3] = {nnx, nny, nnz};
    // The coordinates a row of direction c depends on: plane x -> y, y -> x; solid
    // x -> (y, z), y -> (z, x), z -> (x, y).
    const int axisA[3] = {1, solid ? 2 : 0, 0};
    const int axisB[3] = {2, 0, 1};
    const auto coord = [&](int n, int axis) -> long long {
        return axis == 0 ? n % nnx : axis == 1 ? (n / nnx) % nny : n / plane;
    };

    // 1. First point and the one farthest from it, per direction.
    Pick pick[3];
    double far[3] = {0.0, 0.0, 0.0};
    for (int c = 0; c < dirs; ++c) {
        Pick& p = pick[c];
        const int ea = axisA[c], eb = axisB[c];
        for (int n = 0; n < lv.NumNodes; ++n) {
            if (flags[c][n] != 1) continue;
            const long long a = coord(n, ea), b = solid ? coord(n, eb) : 0;
            if (p.count == 0) {
                p.a[0] = a;
                p.b[0] = b;
                p.count = 1;
                continue;
            }
            const double da = (a - p.a[0]) * h[ea], db = solid ? (b - p.b[0]) * h[eb] : 0.0;
            const double d2 = da * da + db * db;
            if (d2 > far[c]) {
                far[c] = d2;
                p.a[1] = a;
                p.b[1] = b;
                p.count = 2;
            }
        }
    }
    // 2. Solid: the point farthest from their line (exact integer cross product).
    if (solid) {
        for (int c = 0; c < 3; ++c) {
            Pick& p = pick[c];
            if (p.count < 2) continue;
            const long long ua = p.a[1] - p.a[0], ub = p.b[1] - p.b[0];
            const double scale = h[axisA[c]] * h[axisB[c]];
            double best = 0.0;
            for (int n = 0; n < lv.NumNodes; ++n) {
                if (flags[c][n] != 1) continue;
                const long long a = coord(n, axisA[c]) - p.a[0], b = coord(n, axisB[c]) - p.b[0];
                const long long cross = ua * b - ub * a;
                const double dist = std::fabs(static_cast<double>(cross)) * scale;
                if (cross != 0 && dist > best) {
                    best = dist;
                    p.a[2] = a + p.a[0];
                    p.b[2] = b + p.b[0];
                    p.count = 3;
                }
            }
        }
    }

    // 3. Gram matrix of the representative rows, coordinates from the centre of the
    // specimen in units of its largest extent. Plane unknowns are (t_x, t_y, w_z).
    double ext = 0.0;
    for (int e = 0; e < dirs; ++e) ext = std::fmax(ext, (nn[e] - 1) * h[e]);
    if (!(ext > 0.0)) ext = 1.0;
    const int modes = solid ? 6 : 3;
    const int keep[6] = {0, 1, solid ? 2 : 5, 3, 4, 5};  // plane: t_x, t_y, w_z
    double G[kMaxModes][kMaxModes] = {};
    for (int c = 0; c < dirs; ++c)
        for (int r = 0; r < pick[c].count; ++r) {
            double p[3] = {0.0, 0.0, 0.0};
            p[axisA[c]] = pick[c].a[r] * h[axisA[c]];
            if (solid) p[axisB[c]] = pick[c].b[r] * h[axisB[c]];
            for (int e = 0; e < dirs; ++e) p[e] = (p[e] - 0.5 * (nn[e] - 1) * h[e]) / ext;
            double full[kMaxModes], row[kMaxModes];
            RowOf(c, p[0], p[1], p[2], full);
            for (int k = 0; k < modes; ++k) row[k] = full[keep[k]];
            for (int i = 0; i < modes; ++i)
                for (int k = 0; k < modes; ++k) G[i][k] += row[i] * row[k];
        }

    // 4. Null space: eigenvectors of eigenvalue 0 (relative to the largest).
    double V[kMaxModes][kMaxModes];
    JacobiEigen(modes, G, V);
    double top = 0.0;
    for (int k = 0; k < modes; ++k) top = std::fmax(top, std::fabs(G[k][k]));
    double basis[kMaxModes][kMaxModes];  // rows: null vectors, columns in echelon order
    // Echelon order: rotations first, so a motion that turns is named by its axis.
    const int order3[6] = {3, 4, 5, 0, 1, 2};
    const int order2[3] = {2, 0, 1};
    const int* order = solid ? order3 : order2;
    int m = 0;
    for (int k = 0; k < modes; ++k)
        if (G[k][k] <= 1e-13 * top || top == 0.0) {
            for (int q = 0; q < modes; ++q) basis[m][q] = V[order[q]][k];
            ++m;
        }
    if (m == 0) return "";

    // 5. Echelon form of the null vectors: each pivot column names one free motion.
    static const char* const names3[6] = {"translation in x", "translation in y", "translation in z",
                                          "rotation about x", "rotation about y", "rotation about z"};
    static const char* const names2[3] = {"translation in x", "translation in y", "rotation about z"};
    bool free[kMaxModes] = {};
    int row = 0;
    for (int q = 0; q < modes && row < m; ++q) {
        int best = row;
        for (int r = row + 1; r < m; ++r)
            if (std::fabs(basis[r][q]) > std::fabs(basis[best][q])) best = r;
        if (std::fabs(basis[best][q]) < 1e-8) continue;
        for (int k = 0; k < modes; ++k) std::swap(basis[row][k], basis[best][k]);
        for (int r = 0; r < m; ++r) {
            if (r == row) continue;
            const double f = basis[r][q] / basis[row][q];
            for (int k = 0; k < modes; ++k) basis[r][k] -= f * basis[row][k];
        }
        free[order[q]] = true;
        ++row;
    }
    std::string text;
    for (int k = 0; k < modes; ++k)
        if (free[k]) text += (text.empty() ? "" : ", ") + std::string(solid ? names3[k] : names2[k]);
    return text;
}
