// Brick element of the solid model: elasticity matrix by hand, strain-displacement
// matrix against linear fields, the stiffness matrix against an independent Gauss
// integration, its rigid-body null space and scaling, and the rebuild per material.
#include <gtest/gtest.h>

#include <Eigen/Eigenvalues>
#include <algorithm>
#include <cmath>

#include "core/numeric.h"
#include "core/solve_block.h"
#include "elements/element_matrices.h"
#include "meso/materials.h"
#include "support/assembled3d.h"
#include "support/capture.h"

namespace {

using assembled3d::Matrix24;

Matrix24 Brick(double nu, double a, double b, double c) {
    double* K = nullptr;
    EXPECT_EQ(GetStiffnessMatrix3d(nu, a, b, c, &K), 1);
    Matrix24 M;
    for (int r = 0; r < 24; ++r)
        for (int q = 0; q < 24; ++q) M(r, q) = K[r * 24 + q];
    FreeVector(K);
    return M;
}

// Corner coordinates of the brick a x b x c in the local order.
Eigen::Matrix<double, 8, 3> Corners(double a, double b, double c) {
    Eigen::Matrix<double, 8, 3> X;
    X << 0, 0, 0, a, 0, 0, a, b, 0, 0, b, 0, 0, 0, c, a, 0, c, a, b, c, 0, b, c;
    return X;
}

TEST(MaterialMatrix3d, HandValues) {
    double D[36];
    BuildMaterialMatrix3d(0.25, D);
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 6; ++c) {
            const double want = r < 3 && c < 3 ? (r == c ? 1.2 : 0.4) : (r == c ? 0.4 : 0.0);
            EXPECT_NEAR(D[6 * r + c], want, 1e-15) << r << "," << c;
        }
    for (double nu : {0.0, 0.2, 0.45}) {
        BuildMaterialMatrix3d(nu, D);
        EXPECT_NEAR(D[21], 1.0 / (2.0 * (1.0 + nu)), 1e-15) << nu;  // shear modulus for E = 1
    }
}

TEST(StrainDisplacement3d, LinearFieldGivesItsStrainEverywhere) {
    const double a = 2.0, b = 0.5, c = 1.25;
    // u = G x with a general gradient G; strains exx = G00, ..., gxy = G01 + G10, ...
    Eigen::Matrix3d G;
    G << 0.3, -0.2, 0.7, 0.5, -0.1, 0.4, -0.6, 0.9, 0.2;
    Eigen::Matrix<double, 6, 1> want;
    want << G(0, 0), G(1, 1), G(2, 2), G(0, 1) + G(1, 0), G(1, 2) + G(2, 1), G(2, 0) + G(0, 2);
    const Eigen::Matrix<double, 8, 3> X = Corners(a, b, c);
    Eigen::Matrix<double, 24, 1> u;
    for (int k = 0; k < 8; ++k) u.segment<3>(3 * k) = G * X.row(k).transpose();
    double B[144];
    const double points[][3] = {{0, 0, 0}, {a, b, c}, {0.3, 0.1, 0.9}, {1.7, 0.45, 0.2}};
    for (const auto& p : points) {
        GetBatXYZ3d(a, b, c, p[0], p[1], p[2], B);
        const Eigen::Map<Eigen::Matrix<double, 6, 24>> Bm(B);  // column by column
        EXPECT_LE((Bm * u - want).cwiseAbs().maxCoeff(), 1e-14) << p[0] << " " << p[1] << " " << p[2];
    }
    // At a corner: GetBatNode3d agrees with the point form; numbers outside 1..8 give node 7.
    double Bn[144], B7[144];
    for (int k = 1; k <= 8; ++k) {
        GetBatNode3d(a, b, c, k, Bn);
        GetBatXYZ3d(a, b, c, X(k - 1, 0), X(k - 1, 1), X(k - 1, 2), B);
        EXPECT_TRUE(std::equal(B, B + 144, Bn)) << "node " << k;
    }
    GetBatNode3d(a, b, c, 7, B7);
    for (int k : {0, 9, -3}) {
        GetBatNode3d(a, b, c, k, Bn);
        EXPECT_TRUE(std::equal(B7, B7 + 144, Bn)) << "node " << k;
    }
}

TEST(BrickMatrix, EqualsIndependentGaussIntegration) {
    struct Case { double nu, a, b, c; };
    const Case cases[] = {{0.25, 1, 1, 1}, {0.2, 2, 1, 0.5}, {0.0, 0.1, 0.3, 0.2}, {0.45, 1, 4, 1}, {-0.2, 3, 1, 2}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "nu " << k.nu << " edges " << k.a << " " << k.b << " " << k.c);
        const Matrix24 K = Brick(k.nu, k.a, k.b, k.c);
        const Matrix24 G = assembled3d::GaussBrickMatrix(k.nu, 1.0, k.a, k.b, k.c);
        EXPECT_LE((K - G).cwiseAbs().maxCoeff(), 1e-13 * G.cwiseAbs().maxCoeff());
    }
}

TEST(BrickMatrix, SymmetricWithExactlyTheSixRigidMotionsAsNullSpace) {
    const double a = 2.0, b = 1.0, c = 0.5;
    const Matrix24 K = Brick(0.3, a, b, c);
    EXPECT_EQ((K - K.transpose()).cwiseAbs().maxCoeff(), 0.0);
    const double scale = K.cwiseAbs().maxCoeff();
    // Three translations and three rotations (u = w x X).
    const Eigen::Matrix<double, 8, 3> X = Corners(a, b, c);
    Eigen::Matrix<double, 24, 6> rigid = Eigen::Matrix<double, 24, 6>::Zero();
    for (int k = 0; k < 8; ++k) {
        for (int d = 0; d < 3; ++d) rigid(3 * k + d, d) = 1.0;
        for (int d = 0; d < 3; ++d) {
            Eigen::Vector3d w = Eigen::Vector3d::Zero();
            w(d) = 1.0;
            rigid.block<3, 1>(3 * k, 3 + d) = w.cross(Eigen::Vector3d(X.row(k).transpose()));
        }
    }
    EXPECT_LE((K * rigid).cwiseAbs().maxCoeff(), 1e-14 * scale);
    EXPECT_LE(K.rowwise().sum().cwiseAbs().maxCoeff(), 1e-14 * scale);
    // No other zero-energy mode: exactly six eigenvalues vanish.
    const Eigen::SelfAdjointEigenSolver<Matrix24> eig(K);
    const Eigen::VectorXd ev = eig.eigenvalues();
    int zeros = 0;
    for (int k = 0; k < 24; ++k) {
        EXPECT_GT(ev(k), -1e-12 * scale);
        if (std::abs(ev(k)) < 1e-10 * scale) ++zeros;
    }
    EXPECT_EQ(zeros, 6);
}

TEST(BrickMatrix, ScalesWithTheEdgeLength) {
    const Matrix24 unit = Brick(0.2, 1.0, 1.0, 1.0);
    for (double h : {0.5, 3.0, 1e-3}) {
        const Matrix24 K = Brick(0.2, h, h, h);
        EXPECT_LE((K - h * unit).cwiseAbs().maxCoeff(), 1e-14 * h * unit.cwiseAbs().maxCoeff()) << h;
    }
    // Same edge ratio, other size: the same h factor.
    EXPECT_LE((Brick(0.2, 4, 2, 1) - 2.0 * Brick(0.2, 2, 1, 0.5)).cwiseAbs().maxCoeff(), 1e-13);
}

TEST(BuildStiffnessMatrices, BricksPerMaterialOnASolidGrid) {
    MGBlock* f = assembled3d::SetUpSolidLevel(2, 3, 4, 2.0, 1.5, 1.0);  // la 1, lb 0.5, lc 0.25
    MaterialBlock* table = nullptr;
    InitMaterialBlock(2, &table);  // placeholder matrices, released by the rebuild
    table[0].Nu = 0.2;
    table[1].Nu = 0.4;
    InstallMaterialTable(table, 2);
    EXPECT_EQ(BuildStiffnessMatrices(), 1);
    SolveBlock* sb = GetSolveBlock();
    for (int m = 0; m < 2; ++m) {
        const Matrix24 G = assembled3d::GaussBrickMatrix(sb->Materials[m].Nu, 1.0, f->la, f->lb, f->lc);
        for (int k = 0; k < 576; ++k) EXPECT_NEAR(sb->Materials[m].StiffMat[k], G(k / 24, k % 24), 1e-13) << m;
    }
    // The windows' dimension switched to plane without a new mesh: the solid grid in
    // memory still gets brick matrices.
    PutGetModelDim(0, 2);
    EXPECT_EQ(BuildStiffnessMatrices(), 1);
    for (int k = 0; k < 576; ++k) EXPECT_NEAR(sb->Materials[1].StiffMat[k], assembled3d::GaussBrickMatrix(0.4, 1.0, f->la, f->lb, f->lc)(k / 24, k % 24), 1e-13);
    ReleaseSolveBlock(sb);
}

}  // namespace
