// Gauss-Seidel sweep and matrix-free operators of the plane model, checked against a
// slow literal version of each kernel and against the assembled stiffness matrix on a
// small two-material grid (different moduli and Poisson's ratios, random prescribed
// degrees of freedom on and off the boundary).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "core/solve_block.h"
#include "elements/kernel_width.h"
#include "meso/materials.h"
#include "post/internal_forces.h"
#include "solver/residual.h"
#include "solver/smoother.h"
#include "support/assembled.h"

namespace {

// Tests multiply this by the size of the values they compare, so with entries near 100 a
// difference up to 1e-10 passes. The kernels and the references add the same terms in different
// orders and cannot agree to the last bit.
constexpr double kTol = 1e-12;  // relative to the largest entry compared

// ---------------------------------------------------------------- slow reference kernels

struct Sums {
    // The sums start at zero because element contributions are added to them. A node whose
    // elements all have modulus 0 therefore ends with Dx = Dy = 0, which SlowSweep tests before it
    // divides.
    double Fx = 0, Fy = 0, Dx = 0, Dy = 0;
};

// The node's internal force and diagonal, written out literally: the four elements
// around node (j, i) with the node's local number in each, missing ones skipped.
// K1 non-null: that matrix for every element; else each element's material matrix.
Sums SlowNode(const MGBlock& lv, const MaterialBlock* mats, const double* K1, const double* ux, const double* uy,
              int j, int i) {
    // j counts along x and i along y. Elements are numbered like nodes, x fastest, but with one
    // fewer per row, so element and node indices need different strides.
    const int nex = lv.nnx - 1, ney = lv.nny - 1;
    // Each entry is the element's offset in x and y, then the node's local number in that element.
    // On the 7 x 5 grid, node (3, 2) is local node 0 of element 15, 1 of element 14, 2 of element
    // 8 and 3 of element 9.
    const int around[4][3] = {{0, 0, 0}, {-1, 0, 1}, {-1, -1, 2}, {0, -1, 3}};
    Sums s;
    for (const auto& a : around) {
        const int ej = j + a[0], ei = i + a[1], lambda = a[2];
        // Edge nodes have two elements and corner nodes one. The skip has to come before e is
        // formed, since ej = -1 would otherwise give the index of an element in another row.
        if (ej < 0 || ej >= nex || ei < 0 || ei >= ney) continue;
        const int e = ej + ei * nex;
        // A given K1 replaces the matrix only. The modulus of the element still scales each term
        // below, as in the kernels that take a single matrix.
        const double* K = K1 ? K1 : mats[lv.EModulInt[e]].StiffMat;
        // Local nodes run around the element from its lower corner: right, up, then left. Element
        // 15, at (3, 2), has nodes 17, 18, 25 and 24 when a row holds 7 nodes.
        const int nodes[4] = {ej + ei * lv.nnx, ej + 1 + ei * lv.nnx, ej + 1 + (ei + 1) * lv.nnx, ej + (ei + 1) * lv.nnx};
        double u[8];
        for (int k = 0; k < 4; ++k) {
            u[2 * k] = ux[nodes[k]];
            u[2 * k + 1] = uy[nodes[k]];
        }
        // K is 8 x 8, stored row by row, with x and y alternating. Local node lambda owns rows 2 *
        // lambda and 2 * lambda + 1, so for lambda = 2 the x force reads K[32] to K[39].
        for (int c = 0; c < 8; ++c) {
            s.Fx += lv.EModul[e] * K[(2 * lambda) * 8 + c] * u[c];
            s.Fy += lv.EModul[e] * K[(2 * lambda + 1) * 8 + c] * u[c];
        }
        // K[0] and K[9] are the x and y diagonal entries of local node 0. They serve for every
        // lambda because the four corners of a rectangular element have equal diagonal entries.
        s.Dx += lv.EModul[e] * K[0];
        s.Dy += lv.EModul[e] * K[9];
    }
    return s;
}

// Nodes in memory order, or last node first when backward.
void SlowSweep(const MGBlock& lv, const MaterialBlock* mats, double* ux, double* uy, double omega,
               bool backward = false) {
    for (int ii = 0; ii < lv.nny; ++ii) {
        for (int jj = 0; jj < lv.nnx; ++jj) {
            // Backward reverses both directions, so on 7 x 5 nodes the first one visited is 34 and
            // the last is 0.
            const int i = backward ? lv.nny - 1 - ii : ii, j = backward ? lv.nnx - 1 - jj : jj;
            const int n = j + i * lv.nnx;
            // Both components are computed before either is written, so the y update does not see
            // the new x value of its own node. Nodes visited earlier do contribute their new
            // values, because ux and uy are changed in place.
            const Sums s = SlowNode(lv, mats, nullptr, ux, uy, j, i);
            // BCValuesX holds the external force at a free dof, and the step moves against the
            // imbalance divided by the diagonal. A prescribed dof is left as it is; the sweep does
            // not copy its BCValuesX into ux.
            if (lv.BCFlagX[n] == 0 && s.Dx != 0.0) ux[n] = ux[n] - omega * (s.Fx - lv.BCValuesX[n]) / s.Dx;
            if (lv.BCFlagY[n] == 0 && s.Dy != 0.0) uy[n] = uy[n] - omega * (s.Fy - lv.BCValuesY[n]) / s.Dy;
        }
    }
}

// ---------------------------------------------------------------- fixture

double MaxAbs(const Eigen::VectorXd& v) { return v.size() ? v.cwiseAbs().maxCoeff() : 0.0; }

// SetUp builds the model again for each test, and the tests then overwrite its arrays directly.
// The kernels work on plain arrays, so a test may pass either the level's own or local copies of
// the same length N.
class PlaneOperators : public testing::Test {
protected:
    // Finest level 6 x 4 elements of 0.5 x 0.25 (7 x 5 nodes).
    void SetUp() override {
        assembled::SetUpPlaneModel(3, 2, 2, 3.0, 1.0);
        assembled::InstallPlaneMaterials({{10.0, 0.15}, {30.0, 0.35}});
        sb = GetSolveBlock();
        // The grid starts at 3 x 2 elements and is doubled once, so index 1 is the finest of the
        // two levels.
        f = &sb->Levels[1];
        N = f->NumNodes;
        Randomize(0.3);
    }
    // Random materials and moduli, displacements, forces; each dof prescribed with
    // probability pFixed (boundary and interior nodes alike).
    void Randomize(double pFixed) {
        // The generator's state carries over between calls, so each call in a test gives a new
        // problem, while the fixed seed repeats the same sequence on each run with the same
        // library.
        std::uniform_real_distribution<double> unit(-1.0, 1.0);
        std::bernoulli_distribution fixed(pFixed), second(0.5);
        for (int e = 0; e < f->nex * f->ney; ++e) {
            f->EModulInt[e] = second(rng) ? 1 : 0;
            // The factor lies between 0.5 and 2.5, so the modulus keeps the sign of EModulMat and
            // cannot reach zero unless that is zero. Zero stiffness is set up separately in the
            // test that needs it.
            f->EModul[e] = sb->Materials[f->EModulInt[e]].EModulMat * (1.5 + unit(rng));
        }
        for (int n = 0; n < N; ++n) {
            // Prescribed dofs also get random displacements, unrelated to their BCValues. A kernel
            // that dropped their contribution to neighbouring free dofs would then give a
            // different result.
            f->Ux[n] = unit(rng);
            f->Uy[n] = unit(rng);
            f->BCFlagX[n] = fixed(rng) ? 1 : 0;
            f->BCFlagY[n] = fixed(rng) ? 1 : 0;
            f->BCValuesX[n] = 5.0 * unit(rng);
            f->BCValuesY[n] = 5.0 * unit(rng);
        }
    }
    // Vectors built here hold all x components first and then all y, so the y value of node n is
    // at N + n.
    Eigen::VectorXd U() const { return assembled::Stack(f->Ux, f->Uy, N); }
    Eigen::VectorXd Out(const double* x, const double* y) const { return assembled::Stack(x, y, N); }

    std::mt19937 rng{20261215};
    SolveBlock* sb = nullptr;
    // Points into the level array of the solve block and is not owned here. SetUp assigns it after
    // the model has been built.
    MGBlock* f = nullptr;
    int N = 0;
};

// ---------------------------------------------------------------- operators

TEST_F(PlaneOperators, RestoringForceAndProductEqualTheAssembledOnes) {
    for (int trial = 0; trial < 4; ++trial) {
        SCOPED_TRACE(testing::Message() << "trial " << trial);
        // The first trial has no prescribed dof, so it compares every row; the later ones also
        // check that prescribed rows are zeroed.
        Randomize(trial == 0 ? 0.0 : 0.3);
        const Eigen::SparseMatrix<double> K = assembled::AssembleStiffness(*f, sb->Materials);
        // The last argument selects material 0's matrix for all elements, while each element keeps
        // its own modulus. This is the reference for the kernels that take one matrix.
        const Eigen::SparseMatrix<double> K0 = assembled::AssembleStiffness(*f, sb->Materials, 0);
        const Eigen::VectorXi fixed = assembled::PrescribedMask(*f);
        const Eigen::VectorXd u = U(), fext = assembled::ExternalForce(*f);
        // The full matrix acts on the full field, prescribed displacements included. Their rows
        // are cleared only afterwards, because their columns still load the free dofs.
        Eigen::VectorXd R = fext - K * u, R0 = fext - K0 * u, Q = K * u, Q0 = K0 * u;
        for (int d = 0; d < 2 * N; ++d)
            if (fixed(d)) R(d) = R0(d) = Q(d) = Q0(d) = 0.0;
        // The residual is a difference of two larger vectors, so its rounding error follows their
        // size. Scaling by the residual itself would be too strict where the two nearly cancel.
        const double scale = MaxAbs(K * u) + MaxAbs(fext);

        GetRestoringForce2(f->nnx, f->nny, f->EModul, f->EModulInt, sb->Materials, f->Ux, f->Uy, f->Rx, f->Ry,
                           f->BCFlagX, f->BCFlagY, f->BCValuesX, f->BCValuesY);
        EXPECT_LE(MaxAbs(Out(f->Rx, f->Ry) - R), kTol * scale);
        GetRestoringForce(f->nnx, f->nny, sb->Materials[0].StiffMat, f->EModul, f->Ux, f->Uy, f->Rx, f->Ry,
                          f->BCFlagX, f->BCFlagY, f->BCValuesX, f->BCValuesY);
        EXPECT_LE(MaxAbs(Out(f->Rx, f->Ry) - R0), kTol * scale);
        // Operator of one matrix versus per material: the Poisson's ratios matter.
        EXPECT_GT(MaxAbs(R - R0), 1e-3 * scale);

        // The product has no external force term, so null is passed for the boundary values. The
        // flags are still needed to zero the prescribed rows.
        GetRestoringForceIncrement2(f->nnx, f->nny, f->EModul, f->EModulInt, sb->Materials, f->Ux, f->Uy, f->Qx,
                                    f->Qy, f->BCFlagX, f->BCFlagY, nullptr, nullptr);
        EXPECT_LE(MaxAbs(Out(f->Qx, f->Qy) - Q), kTol * scale);
        GetRestoringForceIncrement(f->nnx, f->nny, sb->Materials[0].StiffMat, f->EModul, f->Ux, f->Uy, f->Qx, f->Qy,
                                   f->BCFlagX, f->BCFlagY, nullptr, nullptr);
        EXPECT_LE(MaxAbs(Out(f->Qx, f->Qy) - Q0), kTol * scale);
    }
}

TEST_F(PlaneOperators, FastKernelsMatchTheLiteralVersionAtEveryNode) {
    GetRestoringForce2(f->nnx, f->nny, f->EModul, f->EModulInt, sb->Materials, f->Ux, f->Uy, f->Rx, f->Ry, f->BCFlagX,
                       f->BCFlagY, f->BCValuesX, f->BCValuesY);
    // Material 1's matrix is used for all elements here, where the assembled comparison used
    // material 0's, so a kernel tied to the first material would be noticed.
    GetRestoringForceIncrement(f->nnx, f->nny, sb->Materials[1].StiffMat, f->EModul, f->Ux, f->Uy, f->Qx, f->Qy,
                               f->BCFlagX, f->BCFlagY, nullptr, nullptr);
    for (int i = 0; i < f->nny; ++i) {
        for (int j = 0; j < f->nnx; ++j) {
            const int n = j + i * f->nnx;
            // s uses each element's own matrix and checks R; s1 uses material 1's matrix
            // throughout and checks Q. The node coordinates are printed on failure because edges
            // and corners take fewer elements than the interior.
            const Sums s = SlowNode(*f, sb->Materials, nullptr, f->Ux, f->Uy, j, i);
            const Sums s1 = SlowNode(*f, sb->Materials, sb->Materials[1].StiffMat, f->Ux, f->Uy, j, i);
            EXPECT_NEAR(f->Rx[n], f->BCFlagX[n] ? 0.0 : f->BCValuesX[n] - s.Fx, 1e-12) << j << "," << i;
            EXPECT_NEAR(f->Ry[n], f->BCFlagY[n] ? 0.0 : f->BCValuesY[n] - s.Fy, 1e-12) << j << "," << i;
            EXPECT_NEAR(f->Qx[n], f->BCFlagX[n] ? 0.0 : s1.Fx, 1e-12) << j << "," << i;
            EXPECT_NEAR(f->Qy[n], f->BCFlagY[n] ? 0.0 : s1.Fy, 1e-12) << j << "," << i;
        }
    }
}

// The interior loops also run compiled for AVX2 where the processor has it. Every
// version this processor can run gives the bits of the portable one in the restoring
// force, the product, the internal forces and the three sweeps, on a grid with two
// materials of different Poisson's ratios and prescribed dofs inside and on the edges.
TEST_F(PlaneOperators, EveryVectorWidthGivesTheSameBits) {
    // The sweeps inside run overwrite the displacements, so the starting field is kept here and
    // restored at the beginning of every run. Without that, the second width would start from the
    // first one's result.
    const std::vector<double> ux(f->Ux, f->Ux + N), uy(f->Uy, f->Uy + N);
    // Ten blocks of N values: residual x and y, product x and y, internal forces x and y, the
    // field after the forward and backward sweeps, and the field after the sweep from rest.
    std::vector<double> out(10 * N);
    const auto run = [&] {
        std::copy(ux.begin(), ux.end(), f->Ux);
        std::copy(uy.begin(), uy.end(), f->Uy);
        double* o = out.data();
        GetRestoringForce2(f->nnx, f->nny, f->EModul, f->EModulInt, sb->Materials, f->Ux, f->Uy, o, o + N, f->BCFlagX,
                           f->BCFlagY, f->BCValuesX, f->BCValuesY);
        GetRestoringForceIncrement2(f->nnx, f->nny, f->EModul, f->EModulInt, sb->Materials, f->Ux, f->Uy, o + 2 * N,
                                    o + 3 * N, f->BCFlagX, f->BCFlagY, nullptr, nullptr);
        PostRestoringForce2(f->nnx, f->nny, f->EModul, f->EModulInt, sb->Materials, f->Ux, f->Uy, o + 4 * N,
                            o + 5 * N);
        GetLocalDisplacements_GS_real3(f->nnx, f->nny, sb->Materials, f->EModul, f->EModulInt, f->Ux, f->Uy, 0.8,
                                       f->BCFlagX, f->BCFlagY, f->BCValuesX, f->BCValuesY);
        // This continues from the field the forward sweep left, so blocks 6 and 7 hold the effect
        // of both, and a difference in either would normally show there.
        GetLocalDisplacements_GS_backward(f->nnx, f->nny, sb->Materials, f->EModul, f->EModulInt, f->Ux, f->Uy, 1.2,
                                          f->BCFlagX, f->BCFlagY, f->BCValuesX, f->BCValuesY);
        std::copy(f->Ux, f->Ux + N, o + 6 * N);
        std::copy(f->Uy, f->Uy + N, o + 7 * N);
        // The from-rest sweep is given a zero field, prescribed dofs included, so the result of
        // the two sweeps has to be copied out first.
        std::fill(f->Ux, f->Ux + N, 0.0);
        std::fill(f->Uy, f->Uy + N, 0.0);
        GetLocalDisplacements_GS_from_rest(f->nnx, f->nny, sb->Materials, f->EModul, f->EModulInt, f->Ux, f->Uy, 1.1,
                                           f->BCFlagX, f->BCFlagY, f->BCValuesX, f->BCValuesY);
        std::copy(f->Ux, f->Ux + N, o + 8 * N);
        std::copy(f->Uy, f->Uy + N, o + 9 * N);
        return out;
    };
    // Width 2 is the reference and must be available, otherwise there is nothing to compare with.
    ASSERT_TRUE(kernelwidth::SetKernelWidth(2));
    const std::vector<double> portable = run();
    int compared = 0;
    for (const int width : {4, 8}) {
        // A false return means this width cannot be run here, so it is passed over and not
        // counted.
        if (!kernelwidth::SetKernelWidth(width)) continue;
        SCOPED_TRACE(width);
        // Bytes are compared, not values, so even 0.0 against -0.0 counts as a difference. Each
        // block is checked separately to name the kernel that deviates.
        const std::vector<double> wide = run();
        for (int k = 0; k < 10; ++k)
            EXPECT_EQ(std::memcmp(wide.data() + k * N, portable.data() + k * N, N * sizeof(double)), 0)
                << "output " << k;
        ++compared;
    }
    // The width setting outlives the test, so it is set back before the skip below, which returns
    // from the function.
    kernelwidth::SetKernelWidth(0);
    if (compared == 0) GTEST_SKIP() << "this processor runs the portable version only";
}

TEST_F(PlaneOperators, ZeroFieldGivesTheExternalForceAndTheProductIsLinear) {
    std::vector<double> zx(N, 0.0), zy(N, 0.0);
    GetRestoringForce2(f->nnx, f->nny, f->EModul, f->EModulInt, sb->Materials, zx.data(), zy.data(), f->Rx, f->Ry,
                       f->BCFlagX, f->BCFlagY, f->BCValuesX, f->BCValuesY);
    for (int n = 0; n < N; ++n) {
        // Exact equality is justified: with a zero field every stiffness term is zero, and
        // subtracting zero leaves the force unchanged.
        EXPECT_EQ(f->Rx[n], f->BCFlagX[n] ? 0.0 : f->BCValuesX[n]);
        EXPECT_EQ(f->Ry[n], f->BCFlagY[n] ? 0.0 : f->BCValuesY[n]);
    }
    // K (2u + 3w) = 2 K u + 3 K w.
    std::vector<double> wx(N), wy(N), cx(N), cy(N), ku(2 * N), kw(2 * N), kc(2 * N);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    for (int n = 0; n < N; ++n) {
        wx[n] = unit(rng);
        wy[n] = unit(rng);
        // The combination covers prescribed dofs as well. Their rows are zero in all three
        // products, so the identity holds there trivially and for free rows through the full
        // field.
        cx[n] = 2.0 * f->Ux[n] + 3.0 * wx[n];
        cy[n] = 2.0 * f->Uy[n] + 3.0 * wy[n];
    }
    auto product = [&](double* x, double* y, std::vector<double>& out) {
        GetRestoringForceIncrement2(f->nnx, f->nny, f->EModul, f->EModulInt, sb->Materials, x, y, out.data(),
                                    out.data() + N, f->BCFlagX, f->BCFlagY, nullptr, nullptr);
    };
    product(f->Ux, f->Uy, ku);
    product(wx.data(), wy.data(), kw);
    product(cx.data(), cy.data(), kc);
    for (int d = 0; d < 2 * N; ++d) EXPECT_NEAR(kc[d], 2.0 * ku[d] + 3.0 * kw[d], 1e-11);
    // kc is reused, so a kernel that added to its output instead of overwriting it would leave the
    // previous product here and fail.
    product(zx.data(), zy.data(), kc);
    for (int d = 0; d < 2 * N; ++d) EXPECT_EQ(kc[d], 0.0);
}

TEST_F(PlaneOperators, AddIncrementMovesFreeDofsOnly) {
    const std::vector<double> ux(f->Ux, f->Ux + N), uy(f->Uy, f->Uy + N);
    std::vector<double> one(N, 1.0), half(N, 0.5);
    AddIncrement(f->nnx, f->nny, f->Ux, f->Uy, one.data(), half.data(), f->BCFlagX, f->BCFlagY, 1.0);
    for (int n = 0; n < N; ++n) {
        // One addition of exactly 1.0 rounds the same way in the test and in the kernel, so the
        // values must be equal.
        EXPECT_EQ(f->Ux[n], f->BCFlagX[n] ? ux[n] : ux[n] + 1.0);
        EXPECT_EQ(f->Uy[n], f->BCFlagY[n] ? uy[n] : uy[n] + 0.5);
    }
    // The factor applies to the already moved field: x goes +1 then -2, a net -1, and y goes +0.5
    // then -1, a net -0.5. Two roundings against one is why the comparison allows a few last-place
    // units.
    AddIncrement(f->nnx, f->nny, f->Ux, f->Uy, one.data(), half.data(), f->BCFlagX, f->BCFlagY, -2.0);
    for (int n = 0; n < N; ++n) {
        EXPECT_DOUBLE_EQ(f->Ux[n], f->BCFlagX[n] ? ux[n] : ux[n] - 1.0);
        EXPECT_DOUBLE_EQ(f->Uy[n], f->BCFlagY[n] ? uy[n] : uy[n] - 0.5);
    }
}

// ---------------------------------------------------------------- sweep

// One Gauss-Seidel step of the assembled system in the sweep's order: nodes row by
// row, x fastest; both components of a node from the values before its update.
Eigen::VectorXd AssembledSweep(const Eigen::SparseMatrix<double>& Kcol, const Eigen::VectorXd& f,
                               const Eigen::VectorXi& fixed, Eigen::VectorXd u, double omega, int N,
                               bool backward = false) {
    // The sweep needs one row at a time, which column storage cannot give directly, hence the
    // row-ordered copy.
    const Eigen::SparseMatrix<double, Eigen::RowMajor> K = Kcol;
    for (int k = 0; k < N; ++k) {
        const int n = backward ? N - 1 - k : k;
        // Both residuals are taken before u changes, matching SlowSweep. Computing ry after the x
        // update would be a different iteration and would not match the kernel.
        const double rx = f(n) - K.row(n).dot(u), ry = f(N + n) - K.row(N + n).dot(u);
        if (!fixed(n)) u(n) += omega * rx / K.coeff(n, n);
        if (!fixed(N + n)) u(N + n) += omega * ry / K.coeff(N + n, N + n);
    }
    return u;
}

// Forward (memory order) and backward (last node first), each against the assembled
// system swept in the same order.
TEST_F(PlaneOperators, SweepIsOneGaussSeidelStepOfTheAssembledSystem) {
    for (const bool backward : {false, true})
    for (double omega : {1.0, 1.4, 0.6}) {
        SCOPED_TRACE(testing::Message() << (backward ? "backward" : "forward") << ", omega " << omega);
        // Each of the six combinations of direction and omega gets its own random problem.
        Randomize(0.25);
        const Eigen::SparseMatrix<double> K = assembled::AssembleStiffness(*f, sb->Materials);
        const Eigen::VectorXd before = U();
        const Eigen::VectorXd expect = AssembledSweep(K, assembled::ExternalForce(*f), assembled::PrescribedMask(*f),
                                                      before, omega, N, backward);
        // The slow sweep works on copies taken before the kernel runs, because the kernel changes
        // the level's field in place.
        std::vector<double> sx(f->Ux, f->Ux + N), sy(f->Uy, f->Uy + N);
        SlowSweep(*f, sb->Materials, sx.data(), sy.data(), omega, backward);
        // The two kernels share one signature, so a single call serves both directions.
        const auto sweep = backward ? GetLocalDisplacements_GS_backward : GetLocalDisplacements_GS_real3;
        EXPECT_EQ(sweep(f->nnx, f->nny, sb->Materials, f->EModul, f->EModulInt, f->Ux, f->Uy, omega, f->BCFlagX,
                        f->BCFlagY, f->BCValuesX, f->BCValuesY),
                  1);
        const Eigen::VectorXd after = U();
        EXPECT_LE(MaxAbs(after - expect), kTol * MaxAbs(before));
        EXPECT_LE(MaxAbs(after - assembled::Stack(sx.data(), sy.data(), N)), kTol * MaxAbs(before));
        const Eigen::VectorXi fixed = assembled::PrescribedMask(*f);
        for (int d = 0; d < 2 * N; ++d)
            if (fixed(d)) {
                // Compared exactly, since a prescribed dof must not be written at all, not even
                // with a rounded version of itself.
                EXPECT_EQ(after(d), before(d));
            }
    }
}

TEST_F(PlaneOperators, CornerNodeSeesOnlyItsElementAndPoissonRatioMatters) {
    // Only node (0,0) free in x: one sweep with omega 1 solves its own equation, whose
    // divisor is E * K[0][0] of element (0,0).
    for (int n = 0; n < N; ++n) f->BCFlagX[n] = f->BCFlagY[n] = 1;
    // The y component of node 0 stays prescribed, so a single unknown is left in the whole grid.
    f->BCFlagX[0] = 0;
    const double u0 = f->Ux[0];
    GetLocalDisplacements_GS_real3(f->nnx, f->nny, sb->Materials, f->EModul, f->EModulInt, f->Ux, f->Uy, 1.0,
                                   f->BCFlagX, f->BCFlagY, f->BCValuesX, f->BCValuesY);
    // Evaluated after the sweep. With omega 1 the new value is u - (Fx - f) / Dx, which makes the
    // node's force equal f, and no other dof moves to disturb it.
    const Sums before = SlowNode(*f, sb->Materials, nullptr, f->Ux, f->Uy, 0, 0);
    EXPECT_NEAR(before.Fx, f->BCValuesX[0], 1e-12 * std::fabs(before.Dx));
    EXPECT_DOUBLE_EQ(before.Dx, f->EModul[0] * sb->Materials[f->EModulInt[0]].StiffMat[0]);
    EXPECT_NE(f->Ux[0], u0);
    // Same moduli, same field, material 1 given material 0's matrix except for nu:
    // the sweeps differ.
    Randomize(0.0);
    // One modulus everywhere leaves the matrices as the only difference between the two sweeps
    // that follow.
    for (int e = 0; e < f->nex * f->ney; ++e) f->EModul[e] = 20.0;
    // Copied before the first sweep so that both start from the same field.
    std::vector<double> ax(f->Ux, f->Ux + N), ay(f->Uy, f->Uy + N);
    GetLocalDisplacements_GS_real3(f->nnx, f->nny, sb->Materials, f->EModul, f->EModulInt, f->Ux, f->Uy, 1.0,
                                   f->BCFlagX, f->BCFlagY, f->BCValuesX, f->BCValuesY);
    // The second sweep sees material 0 in all elements; elements that had material 1 now use the
    // other Poisson's ratio.
    for (int e = 0; e < f->nex * f->ney; ++e) f->EModulInt[e] = 0;
    GetLocalDisplacements_GS_real3(f->nnx, f->nny, sb->Materials, f->EModul, f->EModulInt, ax.data(), ay.data(), 1.0,
                                   f->BCFlagX, f->BCFlagY, f->BCValuesX, f->BCValuesY);
    double diff = 0.0;
    for (int n = 0; n < N; ++n) diff = std::max(diff, std::fabs(ax[n] - f->Ux[n]) + std::fabs(ay[n] - f->Uy[n]));
    EXPECT_GT(diff, 1e-3);
}

TEST_F(PlaneOperators, FreeDofWithoutStiffnessKeepsItsValue) {
    Randomize(0.0);
    // Interior node (3, 2) and corner node (6, 4) lose all their stiffness.
    const int nex = f->nex;
    // With 6 elements per row these are elements 15, 14, 8 and 9 around the interior node, and 23,
    // the corner node's only element. All other nodes keep at least one element with stiffness.
    for (int e : {3 + 2 * nex, 2 + 2 * nex, 2 + 1 * nex, 3 + 1 * nex, 5 + 3 * nex}) f->EModul[e] = 0.0;
    const int interior = 3 + 2 * f->nnx, corner = N - 1;
    std::vector<double> sx(f->Ux, f->Ux + N), sy(f->Uy, f->Uy + N);
    // Saved before the sweep, as these four values must come back unchanged: their diagonal is
    // zero, so there is nothing to divide by.
    const double keep[4] = {f->Ux[interior], f->Uy[interior], f->Ux[corner], f->Uy[corner]};
    GetLocalDisplacements_GS_real3(f->nnx, f->nny, sb->Materials, f->EModul, f->EModulInt, f->Ux, f->Uy, 1.0,
                                   f->BCFlagX, f->BCFlagY, f->BCValuesX, f->BCValuesY);
    EXPECT_EQ(f->Ux[interior], keep[0]);
    EXPECT_EQ(f->Uy[interior], keep[1]);
    EXPECT_EQ(f->Ux[corner], keep[2]);
    EXPECT_EQ(f->Uy[corner], keep[3]);
    SlowSweep(*f, sb->Materials, sx.data(), sy.data(), 1.0);
    for (int n = 0; n < N; ++n) {
        // A division by zero would give infinity or NaN and spread to neighbours visited later, so
        // the whole field is checked, not just the two nodes.
        ASSERT_TRUE(std::isfinite(f->Ux[n]) && std::isfinite(f->Uy[n])) << n;
        EXPECT_NEAR(f->Ux[n], sx[n], 1e-12);
        EXPECT_NEAR(f->Uy[n], sy[n], 1e-12);
    }
}

TEST_F(PlaneOperators, SweepsConvergeToTheDirectSolution) {
    Randomize(0.0);
    // Left edge fixed in x and y, bottom-right corner fixed in y, random forces elsewhere.
    for (int n = 0; n < N; ++n) {
        f->BCFlagX[n] = f->BCFlagY[n] = (n % f->nnx == 0) ? 1 : 0;
        // At a prescribed dof BCValues means a displacement. n / nnx is the row number, so the
        // left edge gets 0.00, 0.01, up to 0.04 from bottom to top in both components.
        if (f->BCFlagX[n]) f->BCValuesX[n] = f->BCValuesY[n] = 0.01 * (n / f->nnx);
    }
    // Node 6 is the last of the bottom row. Its x component stays free and keeps its random force.
    f->BCFlagY[f->nnx - 1] = 1;
    f->BCValuesY[f->nnx - 1] = -0.02;
    for (int n = 0; n < N; ++n) {
        // The sweep does not write prescribed dofs, so their values must be in the field before
        // the first one; otherwise it would converge to the solution of another problem.
        f->Ux[n] = f->BCFlagX[n] ? f->BCValuesX[n] : 0.0;
        f->Uy[n] = f->BCFlagY[n] ? f->BCValuesY[n] : 0.0;
    }
    Eigen::VectorXd direct;
    ASSERT_TRUE(assembled::DirectSolve(*f, sb->Materials, &direct));
    for (int it = 0; it < 4000; ++it)
        GetLocalDisplacements_GS_real3(f->nnx, f->nny, sb->Materials, f->EModul, f->EModulInt, f->Ux, f->Uy, 1.5,
                                       f->BCFlagX, f->BCFlagY, f->BCValuesX, f->BCValuesY);
    // The bound is looser than kTol because it also covers what remains of the iteration error
    // after the sweeps.
    EXPECT_LE(MaxAbs(U() - direct), 1e-9 * MaxAbs(direct));
    // The exact solution is an equilibrium: zero restoring force, and a sweep keeps it.
    assembled::Unstack(direct, f->Ux, f->Uy, N);
    // Starting from the direct solution separates the kernels from the convergence of the
    // iteration: the residual must vanish and one more sweep may move the field by rounding only.
    GetRestoringForce2(f->nnx, f->nny, f->EModul, f->EModulInt, sb->Materials, f->Ux, f->Uy, f->Rx, f->Ry, f->BCFlagX,
                       f->BCFlagY, f->BCValuesX, f->BCValuesY);
    EXPECT_LE(MaxAbs(Out(f->Rx, f->Ry)), 1e-10 * MaxAbs(assembled::ExternalForce(*f)));
    GetLocalDisplacements_GS_real3(f->nnx, f->nny, sb->Materials, f->EModul, f->EModulInt, f->Ux, f->Uy, 1.0,
                                   f->BCFlagX, f->BCFlagY, f->BCValuesX, f->BCValuesY);
    EXPECT_LE(MaxAbs(U() - direct), 1e-12 * MaxAbs(direct));
}

TEST(PatchTest, GaussSeidelReproducesALinearFieldInside) {
    // Homogeneous 8 x 8 grid of 0.5 x 0.25 elements, linear displacements prescribed on
    // the whole boundary, no forces: the exact solution is the linear field.
    assembled::SetUpPlaneModel(1, 1, 4, 4.0, 2.0);
    // A linear field has constant strain, which the elements represent exactly; in a homogeneous
    // grid the element forces then cancel at each interior node.
    assembled::InstallPlaneMaterials({{5.0, 0.3}});
    SolveBlock* sb = GetSolveBlock();
    // One element doubled three times gives 8 x 8, so index 3 is the finest of the four levels.
    MGBlock& f = sb->Levels[3];
    auto lin = [&](int n, double* ux, double* uy) {
        // Node 10 is in column 1 and row 1, so x = 0.5 and y = 0.25, which gives ux = 0.01025 and
        // uy = -0.01775.
        const double x = (n % f.nnx) * f.la, y = (n / f.nnx) * f.lb;
        *ux = 0.01 + 0.002 * x - 0.003 * y;
        *uy = -0.02 + 0.004 * x + 0.001 * y;
    };
    for (int n = 0; n < f.NumNodes; ++n) {
        f.EModul[n] = 5.0;
        // Here i is the column and j the row, the reverse of SlowNode.
        const int i = n % f.nnx, j = n / f.nnx;
        const bool edge = i == 0 || j == 0 || i == f.nnx - 1 || j == f.nny - 1;
        f.BCFlagX[n] = f.BCFlagY[n] = edge ? 1 : 0;
        lin(n, &f.BCValuesX[n], &f.BCValuesY[n]);
        // At free nodes BCValues is a force, so the linear values just written must be cleared
        // there, or they would load the interior.
        if (!edge) f.BCValuesX[n] = f.BCValuesY[n] = 0.0;
        // The interior starts at zero, so the linear field can reach it only through the sweeps.
        f.Ux[n] = edge ? f.BCValuesX[n] : 0.0;
        f.Uy[n] = edge ? f.BCValuesY[n] : 0.0;
    }
    for (int it = 0; it < 600; ++it)
        GetLocalDisplacements_GS_real3(f.nnx, f.nny, sb->Materials, f.EModul, f.EModulInt, f.Ux, f.Uy, 1.0,
                                       f.BCFlagX, f.BCFlagY, f.BCValuesX, f.BCValuesY);
    for (int n = 0; n < f.NumNodes; ++n) {
        double ex, ey;
        lin(n, &ex, &ey);
        EXPECT_NEAR(f.Ux[n], ex, 1e-12) << n;
        EXPECT_NEAR(f.Uy[n], ey, 1e-12) << n;
    }
}

}  // namespace
