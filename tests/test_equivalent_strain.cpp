// Equivalent strain of the matrix: corner and centre versions against the closed form
// of uniform strain states and against analytic strains of a bilinear field, the
// cut-offs, aggregate and zero-modulus elements, and the non-local average against a
// hand value and against a slow literal version on random grids.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "post/equivalent_strain.h"

namespace {

constexpr double kTol = 1e-12;

void ExpectClose(double expected, double actual) {
    EXPECT_NEAR(actual, expected, kTol * (1.0 + std::fabs(expected)));
}

// Equivalent strain of a strain state with nu = 0.2, optionally with the stress terms
// cut off at 0; written from the plane-stress law, independent of the code's constants.
double Reference(double exx, double eyy, double gxy, bool cut) {
    const double nu = 0.2, E = 1.0;
    double sxx = E / (1 - nu * nu) * (exx + nu * eyy);
    double syy = E / (1 - nu * nu) * (eyy + nu * exx);
    double sxy = E / (2 * (1 + nu)) * gxy;
    if (cut) sxx = std::max(0.0, sxx), syy = std::max(0.0, syy), sxy = std::max(0.0, sxy);
    return std::sqrt(sxx * sxx + syy * syy + 0.5 * sxy * sxy) / E;
}

// A plane grid of nex x ney elements of la x lb with node displacements and element
// fields; u(x, y) = (a0 + a1 x + a2 y + a3 x y, b0 + b1 x + b2 y + b3 x y).
struct Grid {
    int nex, ney;
    double la, lb;
    std::vector<double> ux, uy, E;
    std::vector<int> mat;
    Grid(int nex_, int ney_, double la_, double lb_)
        : nex(nex_), ney(ney_), la(la_), lb(lb_), ux((nex + 1) * (ney + 1)), uy(ux.size()), E(nex * ney, 1000.0),
          mat(nex * ney, 0) {}
    int nnx() const { return nex + 1; }
    int nny() const { return ney + 1; }
    void Bilinear(const double a[4], const double b[4]) {
        for (int j = 0; j <= ney; ++j)
            for (int i = 0; i <= nex; ++i) {
                const double x = i * la, y = j * lb;
                ux[i + j * nnx()] = a[0] + a[1] * x + a[2] * y + a[3] * x * y;
                uy[i + j * nnx()] = b[0] + b[1] * x + b[2] * y + b[3] * x * y;
            }
    }
    std::vector<double> Corners() {
        const int ne = nex * ney;
        std::vector<double> c(4 * ne, -1.0);
        PostEqStrain(nnx(), nny(), la, lb, ux.data(), uy.data(), E.data(), mat.data(), c.data(), c.data() + ne,
                     c.data() + 2 * ne, c.data() + 3 * ne);
        return c;
    }
    std::vector<double> Centre() {
        std::vector<double> c(nex * ney, -1.0);
        PostEqStrainCenter(nnx(), nny(), la, lb, ux.data(), uy.data(), E.data(), mat.data(), c.data());
        return c;
    }
    std::vector<double> NonLocal(double R, const std::vector<double>& in) {
        std::vector<double> out(nex * ney, -1.0);
        PostEqStrainNonLocal(nnx(), nny(), la, lb, mat.data(), R, in.data(), out.data());
        return out;
    }
};

// 1. Uniform strain states: corner and centre versions against the closed form; the
//    corner version counts only tension and positive shear.
TEST(EquivalentStrain, UniformStatesAndCutOffs) {
    const double s = 2e-3;
    struct Case {
        const char* what;
        double exx, eyy, gxy;
    };
    const std::vector<Case> cases = {
        {"uniaxial tension", s, 0, 0},      {"uniaxial compression", -s, 0, 0},
        {"positive shear", 0, 0, s},        {"negative shear", 0, 0, -s},
        {"tension x, compression y", s, -2 * s, 0}, {"biaxial tension with shear", s, 0.5 * s, s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Grid g(3, 2, 0.5, 0.25);
        g.E = {1000, 2000, 500, 1500, 800, 1200};  // the value does not depend on the modulus
        const double a[4] = {0.1, c.exx, c.gxy, 0}, b[4] = {-0.2, 0, c.eyy, 0};
        g.Bilinear(a, b);
        for (double v : g.Corners()) ExpectClose(Reference(c.exx, c.eyy, c.gxy, true), v);
        for (double v : g.Centre()) ExpectClose(Reference(c.exx, c.eyy, c.gxy, false), v);
    }
    // Compression: 0 at every corner, but a positive centre value.
    Grid g(2, 2, 1.0, 1.0);
    const double a[4] = {0, -s, 0, 0}, b[4] = {0, 0, 0, 0};
    g.Bilinear(a, b);
    for (double v : g.Corners()) EXPECT_EQ(v, 0.0);
    for (double v : g.Centre()) EXPECT_GT(v, 0.0);
}

// 2. A bilinear field: corner values from the analytic strains at the corner nodes,
//    centre values from those at the element centre.
TEST(EquivalentStrain, BilinearFieldAtCornersAndCentres) {
    Grid g(3, 2, 0.5, 0.25);
    const double a[4] = {0.1, 2e-3, -1e-3, 4e-3}, b[4] = {-0.3, 5e-4, 3e-3, -2e-3};
    g.Bilinear(a, b);
    auto exx = [&](double, double y) { return a[1] + a[3] * y; };
    auto eyy = [&](double x, double) { return b[2] + b[3] * x; };
    auto gxy = [&](double x, double y) { return a[2] + a[3] * x + b[1] + b[3] * y; };
    const int ne = g.nex * g.ney, di[4] = {0, 1, 1, 0}, dj[4] = {0, 0, 1, 1};
    const std::vector<double> corners = g.Corners(), centre = g.Centre();
    for (int ej = 0; ej < g.ney; ++ej)
        for (int ei = 0; ei < g.nex; ++ei) {
            const int e = ei + ej * g.nex;
            for (int k = 0; k < 4; ++k) {
                SCOPED_TRACE("element " + std::to_string(e) + " corner " + std::to_string(k));
                const double x = (ei + di[k]) * g.la, y = (ej + dj[k]) * g.lb;
                ExpectClose(Reference(exx(x, y), eyy(x, y), gxy(x, y), true), corners[k * ne + e]);
            }
            const double x = (ei + 0.5) * g.la, y = (ej + 0.5) * g.lb;
            ExpectClose(Reference(exx(x, y), eyy(x, y), gxy(x, y), false), centre[e]);
        }
}

// 3. Aggregate gets 0 in every version; a matrix element without stiffness gets 0,
//    not the 0/0 of the formula.
TEST(EquivalentStrain, AggregateAndZeroModulusGiveZero) {
    Grid g(3, 2, 0.5, 0.25);
    const double a[4] = {0, 1e-3, 2e-3, 0}, b[4] = {0, 0, 1e-3, 0};
    g.Bilinear(a, b);
    g.mat = {0, 1, 0, 2, 0, 0};
    g.E[4] = 0.0;
    const int ne = g.nex * g.ney;
    const std::vector<double> corners = g.Corners(), centre = g.Centre();
    for (int e : {1, 3, 4}) {
        SCOPED_TRACE(e);
        for (int k = 0; k < 4; ++k) EXPECT_EQ(corners[k * ne + e], 0.0);
        EXPECT_EQ(centre[e], 0.0);
    }
    EXPECT_GT(centre[0], 0.0);
    const std::vector<double> nonLocal = g.NonLocal(1.0, centre);
    for (int e = 0; e < ne; ++e) {
        EXPECT_TRUE(std::isfinite(nonLocal[e]));
        if (g.mat[e] > 0) {
            EXPECT_EQ(nonLocal[e], 0.0);
        }
    }
}

// The non-local average written out literally: weight table, then for every element
// the offsets dy outer, dx inner, over targets inside the grid that are matrix.
std::vector<double> SlowNonLocal(const Grid& g, double R, const std::vector<double>& in) {
    const int m = static_cast<int>(std::ceil(R / g.la)), o = static_cast<int>(std::ceil(R / g.lb));
    std::vector<double> out(in.size());
    for (int y = 0; y < g.ney; ++y)
        for (int x = 0; x < g.nex; ++x) {
            const int e = x + y * g.nex;
            if (g.mat[e] >= 1) {
                out[e] = 0.0;
                continue;
            }
            double sum = 0, weights = 0;
            for (int dy = -o; dy <= o; ++dy)
                for (int dx = -m; dx <= m; ++dx) {
                    const int tx = x + dx, ty = y + dy;
                    if (tx < 0 || tx >= g.nex || ty < 0 || ty >= g.ney || g.mat[tx + ty * g.nex] >= 1) continue;
                    const double r = std::sqrt((dy * g.lb) * (dy * g.lb) + (dx * g.la) * (dx * g.la));
                    const double w = r <= R ? (1 - r * r / (R * R)) * (1 - r * r / (R * R)) : 0.0;
                    sum += w * in[tx + ty * g.nex];
                    weights += w;
                }
            out[e] = sum / weights;
        }
    return out;
}

// 4. Non-local average: a hand value, the literal version on random grids (same
//    order of summation, so the same bits), small radii and isolated matrix.
TEST(EquivalentStrain, NonLocalAverage) {
    // Hand value: a row of three elements of 1 x 1, R = 1.5: neighbours at distance 1
    // weigh (1 - 1/2.25)^2 = 25/81, those at 2 nothing.
    Grid row(3, 1, 1.0, 1.0);
    const std::vector<double> v = {1.0, 2.0, 4.0};
    const double w = 25.0 / 81.0;
    std::vector<double> out = row.NonLocal(1.5, v);
    ExpectClose((1.0 + w * 2.0) / (1 + w), out[0]);
    ExpectClose((2.0 + w * (1.0 + 4.0)) / (1 + 2 * w), out[1]);
    row.mat[2] = 1;  // aggregate neither counts nor gets a value
    out = row.NonLocal(1.5, v);
    ExpectClose((2.0 + w * 1.0) / (1 + w), out[1]);
    EXPECT_EQ(out[2], 0.0);

    std::mt19937 rng(5);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    struct Case {
        int nex, ney;
        double la, lb, R;
    };
    for (const Case& c : {Case{17, 11, 0.5, 0.3, 1.7}, Case{9, 14, 0.25, 0.5, 1.0}, Case{12, 8, 1.0, 1.0, 30.0}}) {
        SCOPED_TRACE("R " + std::to_string(c.R));
        Grid g(c.nex, c.ney, c.la, c.lb);
        std::vector<double> in(c.nex * c.ney);
        for (size_t e = 0; e < in.size(); ++e) {
            g.mat[e] = unit(rng) < 0.35 ? 1 + static_cast<int>(3 * unit(rng)) : 0;
            in[e] = g.mat[e] ? 0.0 : unit(rng);
        }
        const std::vector<double> fast = g.NonLocal(c.R, in), slow = SlowNonLocal(g, c.R, in);
        for (size_t e = 0; e < in.size(); ++e) EXPECT_EQ(fast[e], slow[e]) << "element " << e;
    }

    // R no larger than the smaller element length (and R = 0): the centre value itself;
    // a matrix element surrounded by aggregate within R keeps its own value.
    Grid g(4, 3, 0.5, 0.75);
    std::vector<double> in(12);
    for (int e = 0; e < 12; ++e) in[e] = 0.1 * (e + 1);
    for (double R : {0.5, 0.3, 0.0}) {
        SCOPED_TRACE(R);
        EXPECT_EQ(g.NonLocal(R, in), in);
    }
    std::fill(g.mat.begin(), g.mat.end(), 1);
    g.mat[5] = 0;
    const std::vector<double> alone = g.NonLocal(10.0, in);
    EXPECT_EQ(alone[5], in[5]);
}

}  // namespace
