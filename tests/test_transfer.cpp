// Grid transfers between nested plane levels: bilinear interpolation checked against
// the bilinear formula evaluated directly, restriction checked as its transpose, and
// the hand-computed weights of the examples.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "solver/residual.h"
#include "solver/transfer.h"

namespace {
// Checks moving nodal fields between a coarse grid and a fine one whose cells are a times smaller.
// Fields are flat arrays with node (i, j) at i + j * nnx, so a grid needs only its two node
// counts. The tests build a coarse grid, derive the fine one with Fine, call the transfer
// functions and compare the results with an independent reference. Outputs that must be fully
// written start from a value no correct result can have, so a skipped node shows up.
struct Grid {
    int nnx, nny;
};
// Coarse grid and ratio -> fine grid.
Grid Fine(Grid c, int a) { return {a * (c.nnx - 1) + 1, a * (c.nny - 1) + 1}; }

// The fixed seed makes each run repeat the same values. Callers give x and y different seeds, so a
// mix-up of the two components cannot pass unnoticed.
std::vector<double> Random(int n, unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> d(-1.0, 1.0);
    std::vector<double> v(n);
    for (double& x : v) x = d(gen);
    return v;
}

// Bilinear interpolation of a coarse field at fine node (i, j), written from scratch.
double Bilinear(const std::vector<double>& c, Grid cg, int a, int i, int j) {
    // The clamp keeps J + 1 and I + 1 inside the grid on the last column and row. With 5 coarse
    // nodes, a = 2 and i = 8, i / a is 4 but J becomes 3 and s = (8 - 6) / 2 = 1, which picks
    // coarse node 4. Both directions need at least two coarse nodes.
    const int J = std::min(i / a, cg.nnx - 2), I = std::min(j / a, cg.nny - 2);
    const double s = static_cast<double>(i - a * J) / a, t = static_cast<double>(j - a * I) / a;
    auto at = [&](int x, int y) { return c[x + y * cg.nnx]; };
    return (1 - s) * (1 - t) * at(J, I) + s * (1 - t) * at(J + 1, I) + s * t * at(J + 1, I + 1) +
           (1 - s) * t * at(J, I + 1);
}

struct Case {
    const char* name;
    Grid coarse;
    int a;
};
// Besides the ratios, the shapes matter: a8 is one coarse cell wide and a2wide one cell high, so
// the edge handling meets itself there. For a8 the 2 x 3 nodes become 9 x 17.
const Case kCases[] = {{"a1", {5, 4}, 1}, {"a2", {5, 3}, 2}, {"a4", {3, 4}, 4}, {"a8", {2, 3}, 8}, {"a2wide", {9, 2}, 2}};
}  // namespace

TEST(Transfer, InterpolationIsBilinearOnEveryRatio) {
    for (const Case& cs : kCases) {
        SCOPED_TRACE(cs.name);
        const Grid cg = cs.coarse, fg = Fine(cg, cs.a);
        const int nc = cg.nnx * cg.nny, nf = fg.nnx * fg.nny;
        const std::vector<double> cx = Random(nc, 1), cy = Random(nc, 2);
        // 99.0 lies outside the random range of -1 to 1, so a fine node left unwritten fails the
        // comparison. The work buffer holds the longer fine side, as some cases are higher than
        // wide.
        std::vector<double> fx(nf, 99.0), fy(nf, 99.0), buf(std::max(fg.nnx, fg.nny));
        ASSERT_EQ(1, InterpolDispsOnFineMesh(cg.nnx, cg.nny, cx.data(), cy.data(), fg.nnx, fg.nny, fx.data(),
                                             fy.data(), buf.data()));
        for (int j = 0; j < fg.nny; ++j)
            for (int i = 0; i < fg.nnx; ++i) {
                EXPECT_NEAR(Bilinear(cx, cg, cs.a, i, j), fx[i + j * fg.nnx], 1e-14);
                EXPECT_NEAR(Bilinear(cy, cg, cs.a, i, j), fy[i + j * fg.nnx], 1e-14);
            }
        // Nodes on coarse nodes take the coarse value exactly (ratio 1: a plain copy).
        for (int I = 0; I < cg.nny; ++I)
            for (int J = 0; J < cg.nnx; ++J)
                EXPECT_EQ(cx[J + I * cg.nnx], fx[cs.a * J + cs.a * I * fg.nnx]);
    }
}

// Interpolating straight into the free values gives the bits of interpolating into a
// correction and adding it (AddIncrement, factor 1) at the free values, and leaves the
// prescribed ones as they were, on every ratio.
TEST(Transfer, InterpolationAddedToTheFreeValuesIsInterpolateThenAdd) {
    for (const Case& cs : kCases) {
        SCOPED_TRACE(cs.name);
        const Grid cg = cs.coarse, fg = Fine(cg, cs.a);
        const int nc = cg.nnx * cg.nny, nf = fg.nnx * fg.nny;
        const std::vector<double> cx = Random(nc, 3), cy = Random(nc, 4);
        std::vector<double> ux = Random(nf, 5), uy = Random(nf, 6), buf(std::max(fg.nnx, fg.nny) + 1);
        std::vector<int> flagX(nf), flagY(nf);
        for (int n = 0; n < nf; ++n) {
            // The two patterns differ so that nodes with both, one or no component flagged all
            // occur: node 6 has both flags, node 3 only x, node 1 only y and node 2 neither.
            flagX[n] = n % 3 == 0;
            flagY[n] = n % 5 == 1;
        }
        // The expected fields copy ux and uy before the call under test changes those in place.
        std::vector<double> dx(nf), dy(nf), wantX = ux, wantY = uy;
        InterpolDispsOnFineMesh(cg.nnx, cg.nny, cx.data(), cy.data(), fg.nnx, fg.nny, dx.data(), dy.data(), buf.data());
        AddIncrement(fg.nnx, fg.nny, wantX.data(), wantY.data(), dx.data(), dy.data(), flagX.data(), flagY.data(), 1.0);
        ASSERT_EQ(1, InterpolAddDispsOnFineMesh(cg.nnx, cg.nny, cx.data(), cy.data(), fg.nnx, fg.nny, ux.data(),
                                                uy.data(), flagX.data(), flagY.data(), buf.data()));
        EXPECT_EQ(wantX, ux);
        EXPECT_EQ(wantY, uy);
        // Seed 5 rebuilds the start values of ux, which have been overwritten by now.
        EXPECT_NE(wantX, Random(nf, 5));  // the free values did move
    }
}

TEST(Transfer, ConstantAndLinearFieldsAreReproducedExactly) {
    const Grid cg{5, 3};
    for (int a : {2, 4}) {
        SCOPED_TRACE(a);
        const Grid fg = Fine(cg, a);
        std::vector<double> cx(cg.nnx * cg.nny), cy(cx.size());
        for (int I = 0; I < cg.nny; ++I)
            for (int J = 0; J < cg.nnx; ++J) {
                cx[J + I * cg.nnx] = 3.25;           // constant
                // Coarse node (J, I) lies on fine node (a * J, a * I), so this samples i - 0.5 *
                // j, the value expected below at every fine node.
                cy[J + I * cg.nnx] = a * J - 0.5 * a * I;  // linear in the fine node coordinates
            }
        std::vector<double> fx(fg.nnx * fg.nny), fy(fx.size()), buf(fg.nnx);
        InterpolDispsOnFineMesh(cg.nnx, cg.nny, cx.data(), cy.data(), fg.nnx, fg.nny, fx.data(), fy.data(),
                                buf.data());
        for (int j = 0; j < fg.nny; ++j)
            for (int i = 0; i < fg.nnx; ++i) {
                // Exact equality is fair because with ratios 2 and 4 the weights are multiples of
                // 1/16, which doubles hold without rounding.
                EXPECT_EQ(3.25, fx[i + j * fg.nnx]);
                EXPECT_DOUBLE_EQ(i - 0.5 * j, fy[i + j * fg.nnx]);
            }
    }
}

TEST(Transfer, RestrictionIsTheTransposeOfInterpolation) {
    for (const Case& cs : kCases) {
        SCOPED_TRACE(cs.name);
        const Grid cg = cs.coarse, fg = Fine(cg, cs.a);
        const int nc = cg.nnx * cg.nny, nf = fg.nnx * fg.nny;
        const std::vector<double> fx = Random(nf, 3), fy = Random(nf, 4), vx = Random(nc, 5), vy = Random(nc, 6);
        // Restriction must overwrite its output: if it added to the old contents, the 99.0 would
        // spoil the sums below.
        std::vector<double> cx(nc, 99.0), cy(nc, 99.0), px(nf), py(nf), buf(std::max(fg.nnx, fg.nny));
        ASSERT_EQ(1, TransForceOnCoarseMesh(fg.nnx, fg.nny, fx.data(), fy.data(), cg.nnx, cg.nny, cx.data(),
                                            cy.data()));
        InterpolDispsOnFineMesh(cg.nnx, cg.nny, vx.data(), vy.data(), fg.nnx, fg.nny, px.data(), py.data(),
                                buf.data());
        // <R f, v> = <f, P v>, and the total force is kept.
        double lhs = 0, rhs = 0, sumF = 0, sumC = 0;
        for (int n = 0; n < nc; ++n) lhs += cx[n] * vx[n] + cy[n] * vy[n], sumC += cx[n] + cy[n];
        for (int n = 0; n < nf; ++n) rhs += fx[n] * px[n] + fy[n] * py[n], sumF += fx[n] + fy[n];
        // The 1 + keeps the tolerance from vanishing when the random products nearly cancel.
        EXPECT_NEAR(lhs, rhs, 1e-12 * (1 + std::fabs(rhs)));
        // The total is kept because the interpolation weights at each fine node sum to one, so its
        // force is shared out completely. Rounding grows with the number of terms, hence the
        // factor nf.
        EXPECT_NEAR(sumC, sumF, 1e-12 * nf);
        if (cs.a == 1) {
            for (int n = 0; n < nc; ++n) EXPECT_EQ(fx[n], cx[n]);
        }
    }
}

// A unit force is split by (1 - dx / a) * (1 - dy / a), with dx and dy the distances to a coarse
// node in fine cells. For a = 4 and offset (1,1) this gives 0.75 * 0.75 = 0.5625, twice 0.75 *
// 0.25 = 0.1875, and 0.25 * 0.25 = 0.0625.
TEST(Transfer, RestrictionWeightsOfSingleForces) {
    struct Point {
        const char* name;
        int a, fi, fj;  // fine node carrying the unit x force
        std::vector<std::pair<int, double>> expect;  // coarse node (J + I*nnx) -> weight
    };
    const Grid cg{3, 3};
    const std::vector<Point> points = {
        {"on coarse node", 2, 2, 2, {{4, 1.0}}},
        {"edge neighbour", 2, 3, 2, {{4, 0.5}, {5, 0.5}}},
        {"diagonal neighbour", 2, 3, 3, {{4, 0.25}, {5, 0.25}, {7, 0.25}, {8, 0.25}}},
        {"a4 offset (1,0)", 4, 5, 4, {{4, 0.75}, {5, 0.25}}},
        {"a4 offset (1,1)", 4, 1, 1, {{0, 0.5625}, {1, 0.1875}, {3, 0.1875}, {4, 0.0625}}},
    };
    for (const Point& p : points) {
        SCOPED_TRACE(p.name);
        const Grid fg = Fine(cg, p.a);
        std::vector<double> fx(fg.nnx * fg.nny, 0.0), fy(fx.size(), 0.0), cx(9, 7.0), cy(9, 7.0);
        fx[p.fi + p.fj * fg.nnx] = 1.0;
        TransForceOnCoarseMesh(fg.nnx, fg.nny, fx.data(), fy.data(), 3, 3, cx.data(), cy.data());
        // Coarse nodes not listed must get exactly zero, replacing the 7.0 they start with.
        std::vector<double> want(9, 0.0);
        for (auto [n, w] : p.expect) want[n] = w;
        for (int n = 0; n < 9; ++n) {
            EXPECT_EQ(want[n], cx[n]) << "coarse node " << n;
            EXPECT_EQ(0.0, cy[n]) << "coarse node " << n;
        }
    }
}
