// Effective stiffness of a specimen. The apparent matrices themselves come from the
// solutions (C(n,m) = u_n . K u_m / V kinematic, S(n,m) = f_n . u_m / V static); here are
// the small dense pieces around them: element bounds (Voigt, Reuss), Walpole's
// Hashin-Shtrikman bounds (J. Mech. Phys. Solids 14, 1966), the isotropic projection
// (bulk = C_iijj / d^2, shear from C_ijij), and the reported text.
#include "post/homogenization.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "core/parallel.h"
#include "core/solve_block.h"
#include "loads/rigid_modes.h"

namespace {

// The format must hold exactly one floating-point conversion, since a single double is passed.
// Output beyond 63 characters is cut off by snprintf, not written past the buffer.
std::string Format(const char* format, double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, format, v);
    return buf;
}

}  // namespace

// C is filled row by row, n 3 taking the plane-stress branch and any other n being treated as 6.
// The solid formula divides by 1 - 2 nu, so nu must stay off 0.5 there. Solid example: E = 1, nu =
// 0.25 gives lambda = 0.25 / (1.25 * 0.5) = 0.4 and mu = 0.4, so the normal diagonal is 1.2.
void IsotropicStiffness(int n, double E, double nu, double* C) {
    for (int k = 0; k < n * n; ++k) C[k] = 0.0;
    if (n == 3) {
        const double c = E / (1.0 - nu * nu);
        C[0] = C[4] = c;
        C[1] = C[3] = c * nu;
        // This equals E / (2 (1 + nu)), the shear modulus: with E = 1 and nu = 0.2, c = 1.041667
        // and the entry is 0.416667 = 1 / 2.4.
        C[8] = c * 0.5 * (1.0 - nu);
        return;
    }
    const double lambda = E * nu / ((1.0 + nu) * (1.0 - 2.0 * nu));
    const double mu = E / (2.0 * (1.0 + nu));
    for (int a = 0; a < 3; ++a) {
        for (int b = 0; b < 3; ++b) C[a * 6 + b] = lambda;
        C[a * 6 + a] = lambda + 2.0 * mu;
        // The entry is mu, not 2 mu, because the strain vector carries engineering shear.
        C[(a + 3) * 6 + a + 3] = mu;
    }
}

// Reduces [A | I] to [I | A^-1] in a local copy. n may not exceed kMaxVoigt. A is no longer read
// once inverse is written, so both may be the same array; on false, inverse is left untouched.
bool InvertMatrix(int n, const double* A, double* inverse) {
    double M[kMaxVoigt][2 * kMaxVoigt];
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) {
            M[r][c] = A[r * n + c];
            M[r][n + c] = r == c ? 1.0 : 0.0;
        }
    double scale = 0.0;
    for (int k = 0; k < n * n; ++k) scale = std::fmax(scale, std::fabs(A[k]));
    if (!(scale > 0.0)) return false;
    for (int col = 0; col < n; ++col) {
        int best = col;
        for (int r = col + 1; r < n; ++r)
            if (std::fabs(M[r][col]) > std::fabs(M[best][col])) best = r;
        // The threshold is relative to the largest entry of A, so multiplying A by a constant does
        // not change the verdict. Written as a negated comparison, it also rejects a NaN pivot.
        if (!(std::fabs(M[best][col]) > 1e-14 * scale)) return false;
        for (int c = 0; c < 2 * n; ++c) std::swap(M[col][c], M[best][c]);
        // Kept in a local because the loop below overwrites M[col][col] with 1 on its way;
        // dividing by the array entry itself would leave the later columns unscaled. The factor f
        // further down is held for the same reason.
        const double p = M[col][col];
        for (int c = 0; c < 2 * n; ++c) M[col][c] /= p;
        for (int r = 0; r < n; ++r) {
            if (r == col || M[r][col] == 0.0) continue;
            const double f = M[r][col];
            for (int c = 0; c < 2 * n; ++c) M[r][c] -= f * M[col][c];
        }
    }
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) inverse[r * n + c] = M[r][n + c];
    return true;
}

void SymmetricEigenvalues(int n, const double* A, double* values) {
    double S[6][6], V[6][6];
    // Only the symmetric part goes in: off-diagonal entries 2 and 4 both become 3. n may be at
    // most 6, the size of the work arrays.
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) S[r][c] = 0.5 * (A[r * n + c] + A[c * n + r]);
    JacobiEigen(n, S, V);
    for (int k = 0; k < n; ++k) values[k] = S[k][k];
    std::sort(values, values + n);
}

double SpecimenVolume(const MGBlock& lv) {
    const double area = lv.nex * lv.la * lv.ney * lv.lb;
    return LevelDim(lv) == 3 ? area * lv.nez * lv.lc : area;
}

// The cast comes before the multiplication, so products as well as sums are formed in long double;
// rounding to double happens once, at the end.
double DofDot(const MGBlock& lv, const double* a, const double* b) {
    const long double sum = par::Sum(lv.NumDof, [=](long begin, long end) {
        long double s = 0.0L;
        for (long d = begin; d < end; ++d) s += static_cast<long double>(a[d]) * b[d];
        return s;
    });
    return static_cast<double>(sum);
}

namespace {

// Number of elements and the element index of (i, j, k).
long ElementCount(const MGBlock& lv) {
    // The cast on the first factor makes the whole product long, so a large grid does not overflow
    // int.
    return static_cast<long>(lv.nex) * lv.ney * (LevelDim(lv) == 3 ? lv.nez : 1);
}

}  // namespace

// Two elements of modulus 1 and 3 with equal nu give a Voigt matrix for modulus 2 and a Reuss
// matrix for 1 / ((1 + 1/3) / 2) = 1.5. voigt is written even when the result is false.
bool ElementBounds(const MGBlock& lv, const MaterialBlock* mats, double* voigt, double* reuss) {
    const int n = LevelDim(lv) == 3 ? 6 : 3;
    const long count = ElementCount(lv);
    // Elements share few (modulus, ratio) pairs: the sums go pair by pair through a short
    // list, in element order, so the result does not depend on any threading.
    double sumC[kMaxVoigt * kMaxVoigt] = {}, sumS[kMaxVoigt * kMaxVoigt] = {};
    bool hole = false;
    // NaN compares unequal to everything, so the first element with material always computes C and
    // S before they are added.
    double lastE = NAN, lastNu = NAN;
    double C[kMaxVoigt * kMaxVoigt], S[kMaxVoigt * kMaxVoigt];
    for (long e = 0; e < count; ++e) {
        const double E = lv.EModul[e], nu = mats[lv.EModulInt[e]].Nu;
        if (!(E > 0.0)) {
            hole = true;
            continue;  // adds nothing to the mean stiffness
        }
        if (E != lastE || nu != lastNu) {
            IsotropicStiffness(n, E, nu, C);
            InvertMatrix(n, C, S);
            lastE = E, lastNu = nu;
        }
        for (int k = 0; k < n * n; ++k) {
            sumC[k] += C[k];
            sumS[k] += S[k];
        }
    }
    // count includes the holes: one element of modulus 10 and one of 0 average to 5.
    for (int k = 0; k < n * n; ++k) voigt[k] = sumC[k] / count;
    if (hole) return false;
    for (int k = 0; k < n * n; ++k) sumS[k] /= count;
    return InvertMatrix(n, sumS, reuss);
}

int FindVoid(const MGBlock& lv, int* face) {
    const bool solid = LevelDim(lv) == 3;
    const int nex = lv.nex, ney = lv.ney, nez = solid ? lv.nez : 1;
    const double* E = lv.EModul;
    auto solidAt = [&](int i, int j, int k) { return E[i + j * nex + k * nex * ney] > 0.0; };
    bool any = false;
    // Tested before the faces, since a fully void level would otherwise be reported as a void
    // face. *face is written only for kVoidFace, with the lowest-numbered void face.
    for (long e = 0; e < ElementCount(lv) && !any; ++e) any = E[e] > 0.0;
    if (!any) return kVoidAll;
    const int faces = solid ? 6 : 4;
    for (int f = 0; f < faces; ++f) {
        // Face f splits into an axis and a side: f = 3 gives axis 1 and at = ney - 1, the far y
        // layer. The loops below skip elements outside that layer and stop at the first one with
        // material.
        const int axis = f / 2;
        const int at = (f % 2) ? (axis == 0 ? nex : axis == 1 ? ney : nez) - 1 : 0;
        bool material = false;
        for (int k = 0; k < nez && !material; ++k)
            for (int j = 0; j < ney && !material; ++j)
                for (int i = 0; i < nex && !material; ++i) {
                    const int idx[3] = {i, j, k};
                    if (idx[axis] != at) continue;
                    material = solidAt(i, j, k);
                }
        if (!material) {
            *face = f;
            return kVoidFace;
        }
    }
    return kVoidNone;
}

// Phases are found by exact comparison of modulus and ratio and numbered in order of first
// appearance. A hole is a phase like another, and two holes with different nu count as two.
bool HashinShtrikman(const MGBlock& lv, const MaterialBlock* mats, TwoPhaseBounds* out) {
    if (LevelDim(lv) != 3) return false;
    const long count = ElementCount(lv);
    double E[2] = {0, 0}, nu[2] = {0, 0};
    long in[2] = {0, 0};
    int phases = 0;
    for (long e = 0; e < count; ++e) {
        const double Ee = lv.EModul[e], nue = mats[lv.EModulInt[e]].Nu;
        int p = 0;
        while (p < phases && !(E[p] == Ee && nu[p] == nue)) ++p;
        if (p == phases) {
            // A third distinct pair ends the search at once.
            if (phases == 2) return false;
            E[p] = Ee, nu[p] = nue;
            ++phases;
        }
        ++in[p];
    }
    if (phases != 2) return false;
    TwoPhaseBounds b{};
    double K[2], G[2];
    for (int p = 0; p < 2; ++p) {
        b.fraction[p] = static_cast<double>(in[p]) / count;
        b.E[p] = E[p], b.nu[p] = nu[p];
        K[p] = E[p] / (3.0 * (1.0 - 2.0 * nu[p]));
        G[p] = E[p] / (2.0 * (1.0 + nu[p]));
    }
    // K(G*) = [sum f_i / (K_i + 4/3 G*)]^-1 - 4/3 G*;  G(z) = [sum f_i / (G_i + z)]^-1 - z,
    // z(K, G) = G/6 (9K + 8G)/(K + 2G); lower bounds with the smaller moduli, upper with the
    // larger. A phase that makes a denominator 0 (a hole against G* = 0) pulls the bound to 0.
    auto bulk = [&](double g) {
        double s = 0.0;
        for (int p = 0; p < 2; ++p) {
            const double d = K[p] + 4.0 / 3.0 * g;
            if (!(d > 0.0)) return 0.0;
            s += b.fraction[p] / d;
        }
        // Example: K = 1 and 3 in equal parts with g = 0.75 gives denominators 2 and 4, s = 0.375
        // and a bound of 1 / 0.375 - 1 = 1.667.
        return 1.0 / s - 4.0 / 3.0 * g;
    };
    // The guard avoids 0 / 0 when both moduli are 0; the resulting 0 then makes shear return 0 for
    // a phase with G = 0.
    auto zeta = [](double k, double g) { return k + 2.0 * g > 0.0 ? g / 6.0 * (9.0 * k + 8.0 * g) / (k + 2.0 * g) : 0.0; };
    auto shear = [&](double z) {
        double s = 0.0;
        for (int p = 0; p < 2; ++p) {
            const double d = G[p] + z;
            if (!(d > 0.0)) return 0.0;
            s += b.fraction[p] / d;
        }
        return 1.0 / s - z;
    };
    // The extremes of G and K are taken separately, so kMin and gMin may come from different
    // phases. This is what keeps the bounds valid when the stiffer phase in bulk is the softer one
    // in shear.
    const double gMin = std::fmin(G[0], G[1]), gMax = std::fmax(G[0], G[1]);
    const double kMin = std::fmin(K[0], K[1]), kMax = std::fmax(K[0], K[1]);
    b.bulkLow = bulk(gMin);
    b.bulkHigh = bulk(gMax);
    b.shearLow = shear(zeta(kMin, gMin));
    b.shearHigh = shear(zeta(kMax, gMax));
    *out = b;
    return true;
}

IsotropicPart IsotropicPartOf(int n, const double* C) {
    IsotropicPart p{};
    if (n == 3) {
        // Plane: C_iijj = C11 + C22 + 2 C12, C_ijij = C11 + C22 + 2 C33;
        // k = C_iijj / 4, mu = (C_ijij - C_iijj / 2) / 4.
        const double iijj = C[0] + C[4] + C[1] + C[3];
        const double ijij = C[0] + C[4] + 2.0 * C[8];
        p.bulk = iijj / 4.0;
        p.shear = (ijij - 0.5 * iijj) / 4.0;
        // A zero denominator, as for an all-zero matrix, gives E and nu of 0 instead of a division
        // by zero.
        const double s = p.bulk + p.shear;
        p.E = s != 0.0 ? 4.0 * p.bulk * p.shear / s : 0.0;
        p.nu = s != 0.0 ? (p.bulk - p.shear) / s : 0.0;
        return p;
    }
    double iijj = 0.0;
    for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b) iijj += C[a * 6 + b];
    // Indices 0, 7, 14 are the normal diagonal and 21, 28, 35 the shear diagonal, doubled because
    // ij and ji both occur in the sum. For E = 1, nu = 0.25 both sums are 6, so bulk = 6/9 =
    // 0.6667 and shear = (6 - 2) / 10 = 0.4, which give back E = 1 and nu = 0.25.
    const double ijij = C[0] + C[7] + C[14] + 2.0 * (C[21] + C[28] + C[35]);
    p.bulk = iijj / 9.0;
    p.shear = (ijij - iijj / 3.0) / 10.0;
    const double s = 3.0 * p.bulk + p.shear;
    p.E = s != 0.0 ? 9.0 * p.bulk * p.shear / s : 0.0;
    p.nu = s != 0.0 ? (3.0 * p.bulk - 2.0 * p.shear) / (2.0 * s) : 0.0;
    return p;
}

// Not symmetric in its arguments: A alone sets the scale, so swapping A and B changes the result.
double RelativeGap(int n, const double* A, const double* B) {
    double d = 0.0, a = 0.0;
    for (int k = 0; k < n * n; ++k) {
        d += (A[k] - B[k]) * (A[k] - B[k]);
        a += A[k] * A[k];
    }
    return a > 0.0 ? std::sqrt(d / a) : 0.0;
}

const char* VoigtLabel(int n, int row) {
    static const char* const plane[3] = {"xx", "yy", "xy"};
    static const char* const solid[6] = {"xx", "yy", "zz", "yz", "xz", "xy"};
    return n == 3 ? plane[row] : solid[row];
}

std::string HomogenizationCsv(const HomogenizationResult& r) {
    const int n = r.n;
    std::string out = "case,row";
    for (int c = 1; c <= n; ++c) out += ",c" + std::to_string(c);
    out += "\n";
    const char* names[4] = {"kinematic", "static", "voigt", "reuss"};
    const double* mats[4] = {r.kinematic, r.statics, r.voigt, r.reuss};
    // reuss stands last in both lists so that a shorter loop leaves it out; ElementBounds does not
    // fill it when there is a hole. Keep names and mats in the same order.
    for (int m = 0; m < (r.hasReuss ? 4 : 3); ++m)
        for (int row = 0; row < n; ++row) {
            out += std::string(names[m]) + "," + VoigtLabel(n, row);
            for (int c = 0; c < n; ++c) out += "," + Format("%.9g", mats[m][row * n + c]);
            out += "\n";
        }
    return out;
}

std::string HomogenizationTable(const HomogenizationResult& r) {
    const int n = r.n;
    std::string out = n == 3 ? "Apparent stiffness (plane stress, thickness 1; order xx, yy, xy; engineering shear)\n"
                             : "Apparent stiffness (order xx, yy, zz, yz, xz, xy; engineering shear)\n";
    const char* names[4] = {"kinematic", "static", "voigt", "reuss"};
    const double* mats[4] = {r.kinematic, r.statics, r.voigt, r.reuss};
    for (int m = 0; m < 4; ++m) {
        if (m == 3 && !r.hasReuss) {
            out += "reuss: omitted, an element has modulus 0 (its compliance is unbounded)\n";
            continue;
        }
        out += std::string(names[m]) + "\n";
        for (int row = 0; row < n; ++row) {
            out += std::string("  ") + VoigtLabel(n, row);
            // The separate blank keeps columns apart even when a value fills all 13 places.
            for (int c = 0; c < n; ++c) out += " " + Format("%13.6g", mats[m][row * n + c]);
            out += "\n";
        }
    }
    out += "isotropic part          E             nu       bulk          shear\n";
    for (int m = 0; m < (r.hasReuss ? 4 : 3); ++m) {
        const IsotropicPart p = IsotropicPartOf(n, mats[m]);
        char line[160];
        std::snprintf(line, sizeof line, "  %-10s %13.6g %13.6g %13.6g %13.6g\n", names[m], p.E, p.nu, p.bulk,
                      p.shear);
        out += line;
    }
    if (r.hasTwoPhase) {
        const TwoPhaseBounds& b = r.twoPhase;
        char line[400];
        std::snprintf(line, sizeof line,
                      "Hashin-Shtrikman (E %g nu %g at %.4g, E %g nu %g at %.4g): bulk %.6g to %.6g, shear %.6g to "
                      "%.6g\n",
                      b.E[0], b.nu[0], b.fraction[0], b.E[1], b.nu[1], b.fraction[1], b.bulkLow, b.bulkHigh,
                      b.shearLow, b.shearHigh);
        out += line;
    }
    // RelativeGap is a fraction, so 0.05 prints as 5 %. The kinematic matrix goes first because it
    // is the reference named in the text.
    out += "Gap between kinematic and static: " + Format("%.4g", 100.0 * RelativeGap(n, r.kinematic, r.statics)) +
           " % (|C_kin - C_static| / |C_kin|): how far this specimen is from being representative\n";
    return out;
}
