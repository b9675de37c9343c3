// Solid-level operators against an assembled stiffness matrix: restoring force, product
// and internal forces; one sweep, forward and backward, against an assembled
// Gauss-Seidel step in the same order; sweeps to convergence against a direct solve; a homogeneous block under
// uniaxial compression against the analytic linear field.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>
#include <random>

#include "core/solve_block.h"
#include "elements/node_force3d.h"
#include "meso/materials.h"
#include "post/internal_forces.h"
#include "solver/residual3d.h"
#include "solver/smoother3d.h"
#include "support/assembled3d.h"

namespace {

using Eigen::VectorXd;

// A small box of two materials that differ in modulus and Poisson's ratio, moduli
// varying per brick, random flags, forces and displacements. 5 x 4 x 4 nodes: surface
// nodes of every kind and a block of interior nodes.
struct Box {
    explicit Box(unsigned seed, int materials = 2, double flagShare = 0.25, int nex = 4, int ney = 3, int nez = 3) {
        lv = assembled3d::SetUpSolidLevel(nex, ney, nez, 0.5 * nex, 0.5 * ney, 0.4 * nez);
        if (materials == 2)
            assembled3d::InstallSolidMaterials({{1.0, 0.2}, {3.0, 0.4}});
        else
            assembled3d::InstallSolidMaterials({{1.0, 0.3}});
        sb = GetSolveBlock();
        std::mt19937 rng(seed);
        std::uniform_real_distribution<double> uni(-1.0, 1.0);
        const int elems = lv->nex * lv->ney * lv->nez;
        for (int e = 0; e < elems; ++e) {
            const int m = materials == 2 ? static_cast<int>(rng() % 2) : 0;
            lv->EModulInt[e] = m;
            lv->EModul[e] = sb->Materials[m].EModulMat * (1.0 + 0.5 * uni(rng));
        }
        for (int d = 0; d < lv->NumDof; ++d) {
            lv->BCFlag[d] = (uni(rng) + 1.0) / 2.0 < flagShare ? 1 : 0;
            lv->BCValues[d] = uni(rng);
            lv->U[d] = uni(rng);
            lv->P[d] = uni(rng);
        }
    }
    ~Box() { ReleaseSolveBlock(sb); }
    Box(const Box&) = delete;
    Box& operator=(const Box&) = delete;

    VectorXd U() const { return assembled3d::Stack(lv->Ux, lv->Uy, lv->Uz, lv->NumNodes); }
    VectorXd Q() const { return assembled3d::Stack(lv->Qx, lv->Qy, lv->Qz, lv->NumNodes); }
    VectorXd R() const { return assembled3d::Stack(lv->Rx, lv->Ry, lv->Rz, lv->NumNodes); }

    // Forward (memory order) or backward (against it).
    void Sweep(double omega, bool backward = false) {
        const auto sweep = backward ? GetLocalDisplacements_GS_3d_backward : GetLocalDisplacements_GS_3d;
        EXPECT_EQ(sweep(lv->nnx, lv->nny, lv->nnz, sb->Materials, lv->EModul, lv->EModulInt, lv->Ux, lv->Uy, lv->Uz,
                        omega, lv->BCFlagX, lv->BCFlagY, lv->BCFlagZ, lv->BCValuesX, lv->BCValuesY, lv->BCValuesZ),
                  1);
    }
    void Residual() {
        GetRestoringForce3d(lv->nnx, lv->nny, lv->nnz, sb->Materials, lv->EModul, lv->EModulInt, lv->Ux, lv->Uy,
                            lv->Uz, lv->Rx, lv->Ry, lv->Rz, lv->BCFlagX, lv->BCFlagY, lv->BCFlagZ, lv->BCValuesX,
                            lv->BCValuesY, lv->BCValuesZ);
    }

    void Product() {
        GetRestoringForceIncrement3d(lv->nnx, lv->nny, lv->nnz, sb->Materials, lv->EModul, lv->EModulInt, lv->Px,
                                     lv->Py, lv->Pz, lv->Qx, lv->Qy, lv->Qz, lv->BCFlagX, lv->BCFlagY, lv->BCFlagZ,
                                     lv->BCValuesX, lv->BCValuesY, lv->BCValuesZ);
    }

    MGBlock* lv = nullptr;
    SolveBlock* sb = nullptr;
};

double RelDiff(const VectorXd& a, const VectorXd& b) { return (a - b).norm() / std::max(1e-300, b.norm()); }

// One textbook Gauss-Seidel step of the assembled system from u: nodes in memory order
// and x, y, z at each node, or last node first and z, y, x (backward); each dof from the
// values before it, divided by the assembled diagonal. Prescribed dofs and dofs with a
// zero diagonal (only void bricks around) stay.
VectorXd AssembledSweep(const Eigen::SparseMatrix<double, Eigen::RowMajor>& K, const MGBlock& lv, VectorXd u,
                        double omega, bool backward) {
    const int N = lv.NumNodes;
    for (int m = 0; m < N; ++m)
        for (int cc = 0; cc < 3; ++cc) {
            const int n = backward ? N - 1 - m : m, c = backward ? 2 - cc : cc;
            const int d = c * N + n;
            if (lv.BCFlag[d] == 1 || K.coeff(d, d) == 0.0) continue;
            u(d) += omega * (lv.BCValues[d] - K.row(d).dot(u)) / K.coeff(d, d);
        }
    return u;
}

TEST(SolidOperators, RestoringForceProductAndInternalForcesEqualTheAssembledMatrix) {
    for (unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        Box box(seed);
        MGBlock* lv = box.lv;
        const Eigen::SparseMatrix<double> K = assembled3d::AssembleStiffness(*lv, box.sb->Materials);
        const VectorXd f = assembled3d::ExternalForce(*lv);
        const Eigen::VectorXi p = assembled3d::PrescribedMask(*lv);
        const VectorXd u = box.U();
        const VectorXd v = assembled3d::Stack(lv->Px, lv->Py, lv->Pz, lv->NumNodes);

        // Outputs start dirty: every entry must be written.
        for (int d = 0; d < lv->NumDof; ++d) lv->R[d] = lv->Q[d] = 7.0;
        box.Residual();
        VectorXd want = f - K * u;
        for (int d = 0; d < lv->NumDof; ++d)
            if (p(d)) want(d) = 0.0;
        EXPECT_LE(RelDiff(box.R(), want), 1e-13);

        GetRestoringForceIncrement3d(lv->nnx, lv->nny, lv->nnz, box.sb->Materials, lv->EModul, lv->EModulInt, lv->Px,
                                     lv->Py, lv->Pz, lv->Qx, lv->Qy, lv->Qz, lv->BCFlagX, lv->BCFlagY, lv->BCFlagZ,
                                     lv->BCValuesX, lv->BCValuesY, lv->BCValuesZ);
        want = K * v;
        for (int d = 0; d < lv->NumDof; ++d)
            if (p(d)) want(d) = 0.0;
        EXPECT_LE(RelDiff(box.Q(), want), 1e-13);

        // Internal forces: K u at every dof, reactions included.
        for (int d = 0; d < lv->NumDof; ++d) lv->Q[d] = 7.0;
        PostRestoringForce3d(lv->nnx, lv->nny, lv->nnz, box.sb->Materials, lv->EModul, lv->EModulInt, lv->Ux, lv->Uy,
                             lv->Uz, lv->Qx, lv->Qy, lv->Qz);
        EXPECT_LE(RelDiff(box.Q(), K * u), 1e-13);
    }
}

// Each node is computed the same way whichever thread computes it: the outputs do not
// change by a single bit with the number of threads (planes split 4, 2+2, 1+1+2, 1+1+1+1).
TEST(SolidOperators, ResultsAreBitwiseTheSameForAnyThreadCount) {
    Box box(4);
    MGBlock* lv = box.lv;
    const auto bits = [&](const double* v) { return std::vector<double>(v, v + lv->NumDof); };
    SetSolidOperatorThreads(1);
    box.Residual();
    box.Product();
    const std::vector<double> r1 = bits(lv->R), q1 = bits(lv->Q);
    for (int threads : {2, 3, 4, 9}) {
        SCOPED_TRACE(threads);
        SetSolidOperatorThreads(threads);
        for (int d = 0; d < lv->NumDof; ++d) lv->R[d] = lv->Q[d] = 7.0;
        box.Residual();
        box.Product();
        EXPECT_EQ(std::memcmp(r1.data(), lv->R, r1.size() * sizeof(double)), 0);
        EXPECT_EQ(std::memcmp(q1.data(), lv->Q, q1.size() * sizeof(double)), 0);
    }
    SetSolidOperatorThreads(0);
}

// A level that uses only some entries of the material table: the operators read the
// matrices of those entries alone (the others here have none at all) and still give K v.
TEST(SolidOperators, ReadOnlyTheMaterialsTheLevelUses) {
    Box box(6);
    MGBlock* lv = box.lv;
    for (int e = 0; e < lv->nex * lv->ney * lv->nez; ++e) lv->EModulInt[e] = 1;
    const Eigen::SparseMatrix<double> K = assembled3d::AssembleStiffness(*lv, box.sb->Materials);
    const Eigen::VectorXi p = assembled3d::PrescribedMask(*lv);
    double* const unused = box.sb->Materials[0].StiffMat;
    box.sb->Materials[0].StiffMat = nullptr;
    box.Residual();
    box.Product();
    box.sb->Materials[0].StiffMat = unused;
    VectorXd wantR = assembled3d::ExternalForce(*lv) - K * box.U();
    VectorXd wantQ = K * assembled3d::Stack(lv->Px, lv->Py, lv->Pz, lv->NumNodes);
    for (int d = 0; d < lv->NumDof; ++d)
        if (p(d)) wantR(d) = wantQ(d) = 0.0;
    EXPECT_LE(RelDiff(box.R(), wantR), 1e-13);
    EXPECT_LE(RelDiff(box.Q(), wantQ), 1e-13);
}

// Boxes one brick thick in some direction have no interior nodes at all: every node sits
// on the surface of the box with bricks missing on both sides.
TEST(SolidOperators, ThinBoxesMatchTheAssembledMatrix) {
    const int dims[][3] = {{1, 1, 1}, {1, 3, 2}, {4, 1, 1}, {2, 2, 1}};
    for (const auto& dm : dims) {
        SCOPED_TRACE(testing::Message() << dm[0] << " x " << dm[1] << " x " << dm[2]);
        Box box(8, 2, 0.25, dm[0], dm[1], dm[2]);
        MGBlock* lv = box.lv;
        const Eigen::SparseMatrix<double, Eigen::RowMajor> K = assembled3d::AssembleStiffness(*lv, box.sb->Materials);
        const Eigen::VectorXi p = assembled3d::PrescribedMask(*lv);
        VectorXd want = assembled3d::ExternalForce(*lv) - K * box.U();
        for (int d = 0; d < lv->NumDof; ++d)
            if (p(d)) want(d) = 0.0;
        box.Residual();
        EXPECT_LE(RelDiff(box.R(), want), 1e-13);
        // One sweep each way against Gauss-Seidel on the assembled rows, in the same
        // order, with the assembled diagonal as the divisor.
        for (const bool backward : {false, true}) {
            SCOPED_TRACE(backward ? "backward" : "forward");
            const VectorXd u = AssembledSweep(K, *lv, box.U(), 0.9, backward);
            box.Sweep(0.9, backward);
            EXPECT_LE(RelDiff(box.U(), u), 1e-13);
        }
    }
}

// The kernels come in one version per vector width; the processor picks one at run time.
// Every version this processor can run gives the same bits as the portable one (two
// doubles), in the operators and in both sweeps, for one material and for a table that
// mixes Poisson's ratios (whose sweep divides by each node's true diagonal), on a box with
// surface nodes and prescribed dofs.
TEST(SolidKernels, EveryVectorWidthGivesTheSameBits) {
    for (const int materials : {1, 2}) {
        SCOPED_TRACE(materials);
        Box box(21, materials, 0.2, 5, 4, 3);
        MGBlock* lv = box.lv;
        const std::vector<double> start(lv->U, lv->U + lv->NumDof);
        struct Out {
            std::vector<double> r, q, u;
        };
        const auto run = [&] {
            std::copy(start.begin(), start.end(), lv->U);
            box.Residual();
            box.Product();
            box.Sweep(0.8);
            box.Sweep(1.2, true);
            box.Sweep(1.1);
            return Out{std::vector<double>(lv->R, lv->R + lv->NumDof), std::vector<double>(lv->Q, lv->Q + lv->NumDof),
                       std::vector<double>(lv->U, lv->U + lv->NumDof)};
        };
        ASSERT_TRUE(nodeforce3d::SetKernelWidth(2));
        const Out portable = run();
        for (const int width : {4, 8}) {
            if (!nodeforce3d::SetKernelWidth(width)) continue;
            SCOPED_TRACE(width);
            const Out o = run();
            EXPECT_EQ(std::memcmp(o.r.data(), portable.r.data(), o.r.size() * sizeof(double)), 0);
            EXPECT_EQ(std::memcmp(o.q.data(), portable.q.data(), o.q.size() * sizeof(double)), 0);
            EXPECT_EQ(std::memcmp(o.u.data(), portable.u.data(), o.u.size() * sizeof(double)), 0);
        }
        nodeforce3d::SetKernelWidth(0);
    }
}

// Both sweeps, forward and backward, each against the assembled step in its own order.
// Textbook Gauss-Seidel: the divisor is the assembled diagonal, also where a node's bricks
// differ in Poisson's ratio. Void bricks (modulus 0) in the right half of the box leave the
// nodes they alone touch with a zero divisor: those keep their values, as prescribed dofs do.
TEST(SolidSweep, EqualsOneAssembledGaussSeidelStepInTheSameOrder) {
    struct Case { const char* name; int materials; double omega; bool voids; };
    const Case cases[] = {{"one material", 1, 1.0, false},
                          {"two materials, omega 0.7", 2, 0.7, false},
                          {"two materials, omega 1.3", 2, 1.3, false},
                          {"one material, void bricks", 1, 1.1, true},
                          {"two materials, void bricks", 2, 0.9, true}};
    for (const bool backward : {false, true})
    for (const Case& cs : cases) {
        SCOPED_TRACE(testing::Message() << (backward ? "backward, " : "forward, ") << cs.name);
        Box box(11, cs.materials);
        MGBlock& lv = *box.lv;
        if (cs.voids)  // bricks 2 and 3 along x: nodes 3 and 4 of every row have no stiffness
            for (int e = 0; e < lv.nex * lv.ney * lv.nez; ++e)
                if (e % lv.nex >= 2) lv.EModul[e] = 0.0;
        const Eigen::SparseMatrix<double, Eigen::RowMajor> K = assembled3d::AssembleStiffness(lv, box.sb->Materials);
        const VectorXd before = box.U();
        const VectorXd u = AssembledSweep(K, lv, before, cs.omega, backward);
        box.Sweep(cs.omega, backward);
        EXPECT_LE(RelDiff(box.U(), u), 1e-13);
        int kept = 0;
        for (int d = 0; d < lv.NumDof; ++d) {
            const bool voidNode = cs.voids && d % lv.NumNodes % lv.nnx >= 3;
            if (lv.BCFlag[d] == 1 || voidNode) {
                EXPECT_EQ(lv.U[d], before(d)) << d;  // untouched, bit for bit
                ++kept;
            } else {
                EXPECT_NE(lv.U[d], before(d)) << d;
            }
        }
        EXPECT_GT(kept, 0);
    }
}

TEST(SolidSweep, ConvergesToTheDirectSolve) {
    Box box(5, 2, 0.0);
    MGBlock* lv = box.lv;
    // Clamp the bottom face z = 0, pull the top one up by 0.01 in z, forces elsewhere.
    const int plane = lv->nnx * lv->nny;
    for (int n = 0; n < lv->NumNodes; ++n) {
        const int k = n / plane;
        for (int c = 0; c < 3; ++c) {
            const int d = c * lv->NumNodes + n;
            lv->BCFlag[d] = k == 0 || (k == lv->nnz - 1 && c == 2) ? 1 : 0;
            lv->BCValues[d] = k == 0 ? 0.0 : (k == lv->nnz - 1 && c == 2 ? 0.01 : 0.01 * lv->BCValues[d]);
        }
    }
    for (int d = 0; d < lv->NumDof; ++d) lv->U[d] = lv->BCFlag[d] ? lv->BCValues[d] : 0.0;
    VectorXd direct;
    ASSERT_TRUE(assembled3d::DirectSolve(*lv, box.sb->Materials, &direct));
    for (int s = 0; s < 20000 && RelDiff(box.U(), direct) > 1e-10; ++s) box.Sweep(1.0);
    EXPECT_LE(RelDiff(box.U(), direct), 1e-8);
    box.Residual();
    EXPECT_LE(box.R().norm(), 1e-8 * assembled3d::ExternalForce(*lv).norm() + 1e-12);
}

TEST(SolidSweep, HomogeneousBlockUnderUniaxialCompressionIsTheLinearField) {
    Box box(3, 1, 0.0);
    MGBlock* lv = box.lv;
    const double nu = box.sb->Materials[0].Nu, E = 2.5, delta = 0.012;
    const double depth = lv->lc * lv->nez;
    const int elems = lv->nex * lv->ney * lv->nez;
    for (int e = 0; e < elems; ++e) lv->EModul[e] = E;
    // Rollers on x = 0 (Ux), y = 0 (Uy), z = 0 (Uz); the top face moved down by delta.
    // Exact: uz = -delta z / depth, ux = nu delta x / depth, uy = nu delta y / depth.
    VectorXd exact(lv->NumDof);
    for (int k = 0; k < lv->nnz; ++k)
        for (int j = 0; j < lv->nny; ++j)
            for (int i = 0; i < lv->nnx; ++i) {
                const int n = i + j * lv->nnx + k * lv->nnx * lv->nny;
                const double x = i * lv->la, y = j * lv->lb, z = k * lv->lc;
                exact(n) = nu * delta * x / depth;
                exact(lv->NumNodes + n) = nu * delta * y / depth;
                exact(2 * lv->NumNodes + n) = -delta * z / depth;
                lv->BCFlagX[n] = i == 0;
                lv->BCFlagY[n] = j == 0;
                lv->BCFlagZ[n] = k == 0 || k == lv->nnz - 1;
                lv->BCValuesX[n] = lv->BCValuesY[n] = 0.0;
                lv->BCValuesZ[n] = k == lv->nnz - 1 ? -delta : 0.0;
            }
    // The analytic field is in equilibrium: no restoring force, a sweep changes nothing.
    assembled3d::Unstack(exact, lv->Ux, lv->Uy, lv->Uz, lv->NumNodes);
    box.Residual();
    EXPECT_LE(box.R().cwiseAbs().maxCoeff(), 1e-15 * E);
    box.Sweep(1.0);
    EXPECT_LE((box.U() - exact).cwiseAbs().maxCoeff(), 1e-16);
    // Sweeps from rest, prescribed values in place, reach it.
    for (int d = 0; d < lv->NumDof; ++d) lv->U[d] = lv->BCFlag[d] ? lv->BCValues[d] : 0.0;
    for (int s = 0; s < 20000 && (box.U() - exact).cwiseAbs().maxCoeff() > 1e-17; ++s) box.Sweep(1.0);
    EXPECT_LE((box.U() - exact).cwiseAbs().maxCoeff(), 1e-16);
}

}  // namespace
