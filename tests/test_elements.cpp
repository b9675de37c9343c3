// Element matrices of the plane model: closed form against hand values and against an
// independent Gauss integration, the rigid-body null space, and the rebuild of the
// material table's matrices.
#include <gtest/gtest.h>

#include <Eigen/Eigenvalues>
#include <cmath>
#include <vector>

#include "core/numeric.h"
#include "core/solve_block.h"
#include "elements/element_matrices.h"
#include "meso/materials.h"
#include "support/assembled.h"
#include "support/capture.h"

namespace {

Eigen::Matrix<double, 8, 8> Closed(double nu, double E, double a, double b) {
    double* K = nullptr;
    EXPECT_EQ(GetStiffnessMatrix(nu, E, a, b, &K), 1);
    Eigen::Matrix<double, 8, 8> M;
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c) M(r, c) = K[r * 8 + c];
    FreeVector(K);
    return M;
}

TEST(ElementMatrix, HandValuesForNu02Edges2x1) {
    const Eigen::Matrix<double, 8, 8> K = Closed(0.2, 1.0, 2.0, 1.0);
    // Kxx, A, D, -H, G, -A, J, H in row x0; Kyy, N, O, P from row y0.
    const double row0[8] = {0.4514, 0.15625, -0.0347, -0.0521, -0.2257, -0.15625, -0.1910, 0.0521};
    const double row1[8] = {0.15625, 0.7639, 0.0521, 0.2778, -0.15625, -0.3819, -0.0521, -0.6597};
    for (int c = 0; c < 8; ++c) {
        EXPECT_NEAR(K(0, c), row0[c], 5e-5) << "column " << c;
        EXPECT_NEAR(K(1, c), row1[c], 5e-5) << "column " << c;
    }
    EXPECT_DOUBLE_EQ(K(0, 1), 0.15625);
}

TEST(ElementMatrix, EqualsGaussIntegration) {
    struct Case { double nu, E, a, b; };
    const Case cases[] = {{0.2, 1.0, 2.0, 1.0}, {0.0, 3.5, 1.0, 1.0}, {0.3, 1.0, 0.25, 1.5},
                          {0.45, 2e5, 1.0, 0.1}, {-0.3, 1.0, 1.0, 2.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "nu " << c.nu << " E " << c.E << " a " << c.a << " b " << c.b);
        const Eigen::Matrix<double, 8, 8> K = Closed(c.nu, c.E, c.a, c.b);
        const Eigen::Matrix<double, 8, 8> G = assembled::GaussElementMatrix(c.nu, c.E, c.a, c.b);
        EXPECT_LE((K - G).cwiseAbs().maxCoeff(), 1e-12 * G.cwiseAbs().maxCoeff());
    }
}

TEST(ElementMatrix, SymmetricWithExactlyTheRigidMotionsAsNullSpace) {
    const double a = 2.0, b = 1.0;
    const Eigen::Matrix<double, 8, 8> K = Closed(0.2, 1.0, a, b);
    EXPECT_LE((K - K.transpose()).cwiseAbs().maxCoeff(), 1e-15);
    // Two translations and the rotation about the lower-left corner: u = (-y, x).
    const double x[4] = {0, a, a, 0}, y[4] = {0, 0, b, b};
    Eigen::Matrix<double, 8, 3> rigid;
    for (int k = 0; k < 4; ++k) {
        rigid.row(2 * k) << 1, 0, -y[k];
        rigid.row(2 * k + 1) << 0, 1, x[k];
    }
    EXPECT_LE((K * rigid).cwiseAbs().maxCoeff(), 1e-14);
    Eigen::SelfAdjointEigenSolver<Eigen::Matrix<double, 8, 8>> eig(K);
    const auto ev = eig.eigenvalues();  // ascending
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(ev(i), 0.0, 1e-14);
    EXPECT_GT(ev(3), 1e-3);
}

TEST(ElementMatrix, DependsOnTheEdgeRatioOnly) {
    const Eigen::Matrix<double, 8, 8> K = Closed(0.25, 1.0, 1.5, 0.5);
    for (double f : {0.5, 2.0, 1024.0, 1.0 / 4096.0}) {
        const Eigen::Matrix<double, 8, 8> S = Closed(0.25, 1.0, 1.5 * f, 0.5 * f);
        EXPECT_LE((K - S).cwiseAbs().maxCoeff(), 1e-14) << "factor " << f;
    }
    // Linear in E.
    EXPECT_LE((Closed(0.25, 7.0, 1.5, 0.5) - 7.0 * K).cwiseAbs().maxCoeff(), 1e-13);
}

TEST(BuildStiffnessMatrices, RebuildsEveryMaterialForTheFinestElement) {
    assembled::SetUpPlaneModel(2, 1, 3, 4.0, 1.0);  // finest la = 0.5, lb = 0.25
    MaterialBlock* table = nullptr;
    InitMaterialBlock(2, &table);  // placeholder matrices, released by the rebuild
    table[0].Nu = 0.2;
    table[1].Nu = 0.35;
    InstallMaterialTable(table, 2);
    EXPECT_EQ(BuildStiffnessMatrices(), 1);
    SolveBlock* sb = GetSolveBlock();
    for (int m = 0; m < 2; ++m) {
        const Eigen::Matrix<double, 8, 8> G = assembled::GaussElementMatrix(sb->Materials[m].Nu, 1.0, 0.5, 0.25);
        for (int k = 0; k < 64; ++k) EXPECT_NEAR(sb->Materials[m].StiffMat[k], G(k / 8, k % 8), 1e-12);
    }
    // A second rebuild picks up a changed Poisson's ratio.
    sb->Materials[1].Nu = 0.0;
    EXPECT_EQ(BuildStiffnessMatrices(), 1);
    EXPECT_NEAR(sb->Materials[1].StiffMat[1], 1.0 / 8.0, 1e-15);  // A = E / (8 (1 - nu))
}

TEST(BuildStiffnessMatrices, FollowTheGridNotTheModelDimensionAndNeedAGrid) {
    assembled::SetUpPlaneModel(2, 2, 2, 1.0, 1.0);
    assembled::InstallPlaneMaterials({{1.0, 0.2}});
    SolveBlock* sb = GetSolveBlock();
    std::vector<double> plane(sb->Materials[0].StiffMat, sb->Materials[0].StiffMat + 64);
    // The windows' dimension switched to solid without a new mesh: the plane grid in
    // memory still gets its plane element matrices.
    PutGetModelDim(0, 3);
    EXPECT_EQ(BuildStiffnessMatrices(), 1);
    PutGetModelDim(0, 2);
    for (int k = 0; k < 64; ++k) EXPECT_NEAR(sb->Materials[0].StiffMat[k], plane[k], 1e-14) << k;

    FreeSolveBlock(sb);
    sb->NumLevels = 0;
    sb->MeshFlag = 0;
    double* before = sb->Materials[0].StiffMat;
    const std::string out = CaptureStdout([] { EXPECT_EQ(BuildStiffnessMatrices(), 0); });
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
    EXPECT_NE(out.find("Nothing was changed."), std::string::npos) << out;
    EXPECT_EQ(sb->Materials[0].StiffMat, before);
}

}  // namespace
