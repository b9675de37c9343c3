// Equivalent strain of the matrix at the element corners, at the element centres and
// averaged non-locally. Poisson's ratio is fixed at 0.2: 1/(1-0.2^2) and
// 1/(1-0.2^2)*(1-0.2)/2 are the two plane-stress factors below.
#include "post/equivalent_strain.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr double kNormal = 1.0416666666666667;  // 1/(1 - 0.2^2)
constexpr double kShear = 0.41666666666666674;  // 1/(1 - 0.2^2) * (1 - 0.2)/2

// sqrt(sxx^2 + syy^2 + sxy^2/2) / E; an element without stiffness has no strain energy
// to speak of and gets 0 (the quotient itself would be 0/0).
static inline double Equivalent(double sxx, double syy, double sxy, double E) {
    if (E == 0.0) return 0.0;
    return std::sqrt(sxx * sxx + syy * syy + 0.5 * sxy * sxy) / E;
}

// One term of the non-local sums of element x: target x + dx with weight w.
static inline void AddTerm(double* __restrict s, double* __restrict ws, const double* __restrict v,
                           const double* __restrict mk, int x, int dx, double w) {
    s[x] += w * v[x + dx];
    ws[x] += w * mk[x + dx];
}

}  // namespace

int PostEqStrain(int nnx, int nny, double la, double lb, const double* __restrict Ux, const double* __restrict Uy,
                 const double* __restrict EModul, const int* __restrict EModulInt, double* __restrict P0,
                 double* __restrict P1, double* __restrict P2, double* __restrict P3) {
    const int nex = nnx - 1, ney = nny - 1;
    for (int j = 0; j < ney; ++j)
        for (int i = 0; i < nex; ++i) {
            const int e = i + j * nex, n = i + j * nnx;
            if (EModulInt[e] > 0) {
                P0[e] = P1[e] = P2[e] = P3[e] = 0.0;
                continue;
            }
            // Edge derivatives; corner k takes the two edges that meet at it (as the
            // plane corner strains do).
            const double uxBL = Ux[n], uxBR = Ux[n + 1], uxTR = Ux[n + nnx + 1], uxTL = Ux[n + nnx];
            const double uyBL = Uy[n], uyBR = Uy[n + 1], uyTR = Uy[n + nnx + 1], uyTL = Uy[n + nnx];
            const double dUxDxBottom = (uxBR - uxBL) / la, dUxDxTop = (uxTR - uxTL) / la;
            const double dUyDxBottom = (uyBR - uyBL) / la, dUyDxTop = (uyTR - uyTL) / la;
            const double dUyDyLeft = (uyTL - uyBL) / lb, dUyDyRight = (uyTR - uyBR) / lb;
            const double dUxDyLeft = (uxTL - uxBL) / lb, dUxDyRight = (uxTR - uxBR) / lb;
            const double exx[4] = {dUxDxBottom, dUxDxBottom, dUxDxTop, dUxDxTop};
            const double eyy[4] = {dUyDyLeft, dUyDyRight, dUyDyRight, dUyDyLeft};
            const double gxy[4] = {dUxDyLeft + dUyDxBottom, dUxDyRight + dUyDxBottom, dUxDyRight + dUyDxTop,
                                   dUxDyLeft + dUyDxTop};
            const double E = EModul[e];
            double* const P[4] = {P0, P1, P2, P3};
            for (int k = 0; k < 4; ++k) {
                const double sxx = std::max(0.0, E * kNormal * (exx[k] + 0.2 * eyy[k]));
                const double syy = std::max(0.0, E * kNormal * (eyy[k] + 0.2 * exx[k]));
                const double sxy = std::max(0.0, E * kShear * gxy[k]);
                P[k][e] = Equivalent(sxx, syy, sxy, E);
            }
        }
    return 1;
}

int PostEqStrainCenter(int nnx, int nny, double la, double lb, const double* __restrict Ux,
                       const double* __restrict Uy, const double* __restrict EModul,
                       const int* __restrict EModulInt, double* __restrict out) {
    const int nex = nnx - 1, ney = nny - 1;
    for (int j = 0; j < ney; ++j)
        for (int i = 0; i < nex; ++i) {
            const int e = i + j * nex, n = i + j * nnx;
            if (EModulInt[e] > 0) {
                out[e] = 0.0;
                continue;
            }
            const double uxBL = Ux[n], uxBR = Ux[n + 1], uxTR = Ux[n + nnx + 1], uxTL = Ux[n + nnx];
            const double uyBL = Uy[n], uyBR = Uy[n + 1], uyTR = Uy[n + nnx + 1], uyTL = Uy[n + nnx];
            const double exx = (uxBR - uxBL + uxTR - uxTL) / (2 * la);
            const double eyy = (uyTL - uyBL + uyTR - uyBR) / (2 * lb);
            const double gxy = (uxTL + uxTR - uxBL - uxBR) / (2 * lb) + (uyBR + uyTR - uyBL - uyTL) / (2 * la);
            const double E = EModul[e];
            out[e] = Equivalent(E * kNormal * (exx + 0.2 * eyy), E * kNormal * (eyy + 0.2 * exx), E * kShear * gxy, E);
        }
    return 1;
}

int PostEqStrainNonLocal(int nnx, int nny, double la, double lb, const int* __restrict EModulInt, double R,
                         const double* __restrict in, double* __restrict out) {
    const int nex = nnx - 1, ney = nny - 1;
    if (nex <= 0 || ney <= 0) return 1;
    // 1. Window half-widths; offsets of a grid's width or more never reach an element.
    const int m = R > 0 ? static_cast<int>(std::min<double>(std::ceil(R / la), nex - 1)) : 0;
    const int o = R > 0 ? static_cast<int>(std::min<double>(std::ceil(R / lb), ney - 1)) : 0;
    const int wx = 2 * m + 1;

    // 2. Weights (1 - r^2/R^2)^2 for r <= R, once per call; the element itself always
    //    has weight 1. reach[dy+o]: the largest |dx| of a non-zero weight in row dy (the
    //    weight falls with |dx|), -1 for none.
    std::vector<double> weight(static_cast<size_t>(wx) * (2 * o + 1), 0.0);
    std::vector<int> reach(2 * o + 1, -1);
    for (int dy = -o; dy <= o; ++dy)
        for (int dx = -m; dx <= m; ++dx) {
            const double a = dy * lb, b = dx * la;
            const double r = std::sqrt(a * a + b * b);
            double w = 0.0;
            if (dx == 0 && dy == 0) {
                w = 1.0;
            } else if (r <= R) {
                const double q = 1.0 - r * r / (R * R);
                w = q * q;
            }
            weight[(dy + o) * wx + (dx + m)] = w;
            if (w != 0.0) reach[dy + o] = std::max(reach[dy + o], std::abs(dx));
        }

    // 3. The matrix's values and a 0/1 matrix mask: an aggregate target then adds
    //    exactly 0 to both sums, so every element can run the same branch-free row
    //    loop. Each element still receives its terms in the order dy outer, dx inner.
    const size_t ne = static_cast<size_t>(nex) * ney;
    std::vector<double> value(ne), isMatrix(ne);
    for (size_t e = 0; e < ne; ++e) {
        const bool matrix = EModulInt[e] < 1;
        value[e] = matrix ? in[e] : 0.0;
        isMatrix[e] = matrix ? 1.0 : 0.0;
    }
    std::vector<double> sum(nex), weights(nex);
    for (int y = 0; y < ney; ++y) {
        std::fill(sum.begin(), sum.end(), 0.0);
        std::fill(weights.begin(), weights.end(), 0.0);
        double* __restrict s = sum.data();
        double* __restrict ws = weights.data();
        for (int dy = std::max(-o, -y); dy <= std::min(o, ney - 1 - y); ++dy) {
            const double* __restrict v = value.data() + static_cast<size_t>(y + dy) * nex;
            const double* __restrict mk = isMatrix.data() + static_cast<size_t>(y + dy) * nex;
            const int h = reach[dy + o];
            const double* wrow = weight.data() + (dy + o) * wx + m;  // wrow[dx]
            // Four offsets at a time where all four reach inside the grid (each element
            // still adds them in increasing dx); the elements near the ends, which
            // some of the four miss, take them one by one.
            int dx = -h;
            for (; dx + 3 <= h; dx += 4) {
                const double w0 = wrow[dx], w1 = wrow[dx + 1], w2 = wrow[dx + 2], w3 = wrow[dx + 3];
                const int x0 = std::max(0, -dx), x1 = std::max(x0, std::min(nex, nex - dx - 3));
                for (int q = 0; q < 4; ++q) {
                    const int d = dx + q;
                    const double wq = wrow[d];
                    for (int x = std::max(0, -d); x < std::min(x0, nex - d); ++x) AddTerm(s, ws, v, mk, x, d, wq);
                    for (int x = std::max(x1, -d); x < std::min(nex, nex - d); ++x) AddTerm(s, ws, v, mk, x, d, wq);
                }
                for (int x = x0; x < x1; ++x) {
                    const double* vx = v + x + dx;
                    const double* mx = mk + x + dx;
                    s[x] = s[x] + w0 * vx[0] + w1 * vx[1] + w2 * vx[2] + w3 * vx[3];
                    ws[x] = ws[x] + w0 * mx[0] + w1 * mx[1] + w2 * mx[2] + w3 * mx[3];
                }
            }
            for (; dx <= h; ++dx) {
                const double w = wrow[dx];
                for (int x = std::max(0, -dx); x < std::min(nex, nex - dx); ++x) AddTerm(s, ws, v, mk, x, dx, w);
            }
        }
        for (int x = 0; x < nex; ++x) {
            const int e = x + y * nex;
            out[e] = EModulInt[e] >= 1 ? 0.0 : s[x] / ws[x];
        }
    }
    return 1;
}
