// Internal nodal forces and the three convergence measures: against the assembled
// stiffness matrix, against hand-computed values on one element, and the tolerance
// rule and printed line.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "core/numeric.h"
#include "core/solve_block.h"
#include "grid/grid.h"
#include "meso/materials.h"
#include "post/internal_forces.h"
#include "solver/measures.h"
#include "solver/residual3d.h"
#include "support/assembled.h"
#include "support/assembled3d.h"
#include "support/capture.h"

namespace {

double MaxAbs(const Eigen::VectorXd& v) { return v.cwiseAbs().maxCoeff(); }

// ---------------------------------------------------------------- internal forces

class InternalForces : public testing::Test {
protected:
    void SetUp() override {
        assembled::SetUpPlaneModel(3, 2, 1, 3.0, 1.0);  // 3 x 2 elements of 1 x 0.5
        assembled::InstallPlaneMaterials({{10.0, 0.1}, {20.0, 0.4}});
        sb = GetSolveBlock();
        f = &sb->Levels[0];
        std::mt19937 rng(7);
        std::uniform_real_distribution<double> unit(-1.0, 1.0);
        for (int e = 0; e < f->nex * f->ney; ++e) {
            f->EModulInt[e] = e % 2;
            f->EModul[e] = 15.0 + 5.0 * unit(rng);
        }
        for (int n = 0; n < f->NumNodes; ++n) {
            f->Ux[n] = unit(rng);
            f->Uy[n] = unit(rng);
            f->BCFlagX[n] = n % 3 == 0;  // flags play no part in F = K u
        }
    }
    Eigen::VectorXd F() {
        PostRestoringForce2(f->nnx, f->nny, f->EModul, f->EModulInt, sb->Materials, f->Ux, f->Uy, f->Qx, f->Qy);
        return assembled::Stack(f->Qx, f->Qy, f->NumNodes);
    }
    SolveBlock* sb = nullptr;
    MGBlock* f = nullptr;
};

TEST_F(InternalForces, EqualTheAssembledProductAtEveryDof) {
    const Eigen::VectorXd expect =
        assembled::AssembleStiffness(*f, sb->Materials) * assembled::Stack(f->Ux, f->Uy, f->NumNodes);
    EXPECT_LE(MaxAbs(F() - expect), 1e-12 * MaxAbs(expect));
}

TEST_F(InternalForces, RigidMotionGivesNoForce) {
    for (int n = 0; n < f->NumNodes; ++n) {
        const double x = (n % f->nnx) * f->la, y = (n / f->nnx) * f->lb;
        f->Ux[n] = 0.3 - 0.01 * y;  // translation plus a small rotation
        f->Uy[n] = -0.7 + 0.01 * x;
    }
    EXPECT_LE(MaxAbs(F()), 1e-13);
}

TEST_F(InternalForces, NodeWithoutStiffnessAroundItHasNoForceAndCornerSeesOneElement) {
    // Interior node (1, 1) touches elements 0, 1, 3, 4.
    for (int e : {0, 1, 3, 4}) f->EModul[e] = 0.0;
    F();
    EXPECT_EQ(f->Qx[1 + f->nnx], 0.0);
    EXPECT_EQ(f->Qy[1 + f->nnx], 0.0);
    // Corner (nnx-1, nny-1) is local node 2 of the last element only.
    const int e = f->nex * f->ney - 1, n = f->NumNodes - 1;
    const double* K = sb->Materials[f->EModulInt[e]].StiffMat;
    const int nodes[4] = {n - 1 - f->nnx, n - f->nnx, n, n - 1};
    double fx = 0.0;
    for (int k = 0; k < 4; ++k) fx += K[4 * 8 + 2 * k] * f->Ux[nodes[k]] + K[4 * 8 + 2 * k + 1] * f->Uy[nodes[k]];
    EXPECT_NEAR(f->Qx[n], f->EModul[e] * fx, 1e-13);
}

TEST(InternalForces3d, EqualTheAssembledProductOfTheBrickMatrices) {
    // 2 x 1 x 2 bricks, two materials with arbitrary symmetric 24 x 24 matrices.
    const int nnx = 3, nny = 2, nnz = 3, nex = 2, ney = 1, nez = 2, N = nnx * nny * nnz;
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    MaterialBlock mats[2] = {};
    std::vector<Eigen::Matrix<double, 24, 24>> Km(2);
    for (int m = 0; m < 2; ++m) {
        Eigen::Matrix<double, 24, 24> A;
        for (int r = 0; r < 24; ++r)
            for (int c = 0; c < 24; ++c) A(r, c) = unit(rng);
        Km[m] = A + A.transpose();
        InitVector_double(576, &mats[m].StiffMat);
        for (int k = 0; k < 576; ++k) mats[m].StiffMat[k] = Km[m](k / 24, k % 24);
    }
    std::vector<double> E(N), u(3 * N), F(3 * N);
    std::vector<int> matOf(N);
    for (int e = 0; e < nex * ney * nez; ++e) {
        E[e] = 1.0 + unit(rng);
        matOf[e] = e % 2;
    }
    for (double& v : u) v = unit(rng);
    Eigen::MatrixXd K = Eigen::MatrixXd::Zero(3 * N, 3 * N);
    for (int k = 0; k < nez; ++k)
        for (int j = 0; j < ney; ++j)
            for (int i = 0; i < nex; ++i) {
                const int e = i + j * nex + k * nex * ney;
                const int off[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                       {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
                int dof[24];
                for (int c = 0; c < 8; ++c) {
                    const int n = (i + off[c][0]) + (j + off[c][1]) * nnx + (k + off[c][2]) * nnx * nny;
                    for (int d = 0; d < 3; ++d) dof[3 * c + d] = d * N + n;
                }
                for (int r = 0; r < 24; ++r)
                    for (int c = 0; c < 24; ++c) K(dof[r], dof[c]) += E[e] * Km[matOf[e]](r, c);
            }
    const Eigen::VectorXd expect = K * Eigen::Map<Eigen::VectorXd>(u.data(), 3 * N);
    std::fill(F.begin(), F.end(), 99.0);  // the outputs are cleared first
    PostRestoringForce3d(nnx, nny, nnz, mats, E.data(), matOf.data(), u.data(), u.data() + N, u.data() + 2 * N,
                         F.data(), F.data() + N, F.data() + 2 * N);
    EXPECT_LE(MaxAbs(Eigen::Map<Eigen::VectorXd>(F.data(), 3 * N) - expect), 1e-12 * MaxAbs(expect));
    for (MaterialBlock& m : mats) FreeVector(m.StiffMat);
}

// ---------------------------------------------------------------- measures

// One element 1 x 1, E = 1, nu = 0: K has Kxx = Kyy = 1/2, A = H = 1/8, D = G = O = P = -1/4,
// J = N = 0. Nodes 0 (0,0), 1 (1,0), 2 (0,1), 3 (1,1).
class OneElement : public testing::Test {
protected:
    void SetUp() override {
        assembled::SetUpPlaneModel(1, 1, 1, 1.0, 1.0);
        assembled::InstallPlaneMaterials({{1.0, 0.0}});
        sb = GetSolveBlock();
        f = &sb->Levels[0];
        f->EModul[0] = 1.0;
        for (int k = 0; k < 3; ++k) sb->ErrorTol[k] = 1e-6;
    }
    // Left edge fixed in x, node 0 in y; right nodes pulled to ux = 0.1; the free
    // y of node 3 at 0.2. Then K u = (x, y) per node:
    //   node 0 (-0.075, -0.05), node 1 (0.025, -0.05), node 3 (0.075, 0.1), node 2 (-0.025, 0).
    void Pulled(double forceY1) {
        const int fx[4] = {1, 1, 1, 1}, fy[4] = {1, 0, 0, 0};
        const double vx[4] = {0.0, 0.1, 0.0, 0.1};
        for (int n = 0; n < 4; ++n) {
            f->BCFlagX[n] = fx[n];
            f->BCFlagY[n] = fy[n];
            f->BCValuesX[n] = vx[n];
            f->BCValuesY[n] = 0.0;
            f->Ux[n] = vx[n];
            f->Uy[n] = 0.0;
        }
        f->Uy[3] = 0.2;
        f->BCValuesY[1] = forceY1;
    }
    SolveBlock* sb = nullptr;
    MGBlock* f = nullptr;
};

TEST_F(OneElement, HandValuesOfTheThreeMeasures) {
    struct Case {
        double forceY1, euclid, relEuclid, relEnergy;
    };
    const Case cases[] = {
        // free residuals (0.05, 0, -0.1); reactions squared sum 0.015, reaction work 0.01
        {0.0, std::sqrt(0.0125), std::sqrt(0.0125 / 0.015), 0.02 / 0.01},
        // an external force 0.03 on the free y of node 1 (where u = 0: no work)
        {0.03, std::sqrt(0.0164), std::sqrt(0.0164 / (0.0009 + 0.015)), 0.02 / 0.01},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "force " << c.forceY1);
        Pulled(c.forceY1);
        EXPECT_EQ(ComputeEuclideanNorm(), 0);
        EXPECT_EQ(ComputeRelEuclideanError(), 0);
        EXPECT_EQ(ComputeRelEnergyError(), 0);
        EXPECT_NEAR(sb->ErrorValue[0], c.euclid, 1e-15);
        EXPECT_NEAR(sb->ErrorValue[1], c.relEuclid, 1e-15);
        EXPECT_NEAR(sb->ErrorValue[2], c.relEnergy, 1e-14);
        // The Euclidean norm leaves the restoring force in Q: 0 at prescribed dofs.
        ComputeEuclideanNorm();
        EXPECT_EQ(f->Qx[1], 0.0);
        EXPECT_NEAR(f->Qy[1], c.forceY1 + 0.05, 1e-15);
        EXPECT_NEAR(f->Qy[3], -0.1, 1e-15);
    }
    EXPECT_NEAR(GetErrorEuclidean(), std::sqrt(0.0164), 1e-15);
    EXPECT_NEAR(GetSystemEuclidean(), std::sqrt(0.0159), 1e-15);
    EXPECT_NEAR(GetErrorEnergy(), 0.02, 1e-15);
    EXPECT_NEAR(GetSystemEnergy(), 0.01, 1e-15);
}

TEST_F(OneElement, ForcesOnlyAtZeroDisplacement) {
    // Supports with value 0, a force, every displacement 0: |f|/|f| = 1, and both
    // energies are 0, so the energy measure is 0 and counts as converged.
    Pulled(0.0);
    for (int n = 0; n < 4; ++n) f->Ux[n] = f->Uy[n] = f->BCValuesX[n] = 0.0;
    f->BCValuesY[3] = -2.0;
    EXPECT_EQ(ComputeRelEuclideanError(), 0);
    EXPECT_DOUBLE_EQ(sb->ErrorValue[1], 1.0);
    EXPECT_EQ(ComputeRelEnergyError(), 1);
    EXPECT_EQ(sb->ErrorValue[2], 0.0);
    EXPECT_EQ(ComputeEuclideanNorm(), 0);
    EXPECT_DOUBLE_EQ(sb->ErrorValue[0], 2.0);
}

TEST(Measures, ExactSolutionConvergesOnATwoMaterialGrid) {
    assembled::SetUpPlaneModel(2, 2, 2, 2.0, 2.0);
    assembled::InstallPlaneMaterials({{10.0, 0.2}, {40.0, 0.3}});
    SolveBlock* sb = GetSolveBlock();
    MGBlock& f = sb->Levels[1];
    for (int e = 0; e < f.nex * f.ney; ++e) {
        f.EModulInt[e] = (e / 3) % 2;
        f.EModul[e] = sb->Materials[f.EModulInt[e]].EModulMat;
    }
    for (int n = 0; n < f.NumNodes; ++n) {
        const bool bottom = n < f.nnx, top = n >= f.NumNodes - f.nnx;
        f.BCFlagY[n] = bottom || top;
        f.BCValuesY[n] = top ? -0.01 : 0.0;
        f.BCValuesX[n] = n % f.nnx == f.nnx - 1 ? 0.3 : 0.0;  // a pull on the right edge
    }
    f.BCFlagX[0] = 1;
    Eigen::VectorXd u;
    ASSERT_TRUE(assembled::DirectSolve(f, sb->Materials, &u));
    assembled::Unstack(u, f.Ux, f.Uy, f.NumNodes);
    for (int k = 0; k < 3; ++k) sb->ErrorTol[k] = 1e-9;
    EXPECT_EQ(ComputeEuclideanNorm(), 1);
    EXPECT_EQ(ComputeRelEuclideanError(), 1);
    EXPECT_EQ(ComputeRelEnergyError(), 1);
    for (int k = 0; k < 3; ++k) EXPECT_LT(sb->ErrorValue[k], 1e-11) << k;
    // A disturbed field: each measure equals its definition over the assembled system.
    for (int n = 0; n < f.NumNodes; ++n)
        if (!f.BCFlagX[n]) f.Ux[n] *= 1.1;
    const Eigen::VectorXd uu = assembled::Stack(f.Ux, f.Uy, f.NumNodes);
    const Eigen::VectorXd F = assembled::AssembleStiffness(f, sb->Materials) * uu;
    const Eigen::VectorXi fixed = assembled::PrescribedMask(f);
    const Eigen::VectorXd fe = assembled::ExternalForce(f);
    double r2 = 0, s2 = 0, ee = 0, se = 0;
    for (int d = 0; d < uu.size(); ++d) {
        if (fixed(d)) {
            s2 += F(d) * F(d);
            se += F(d) * uu(d);
        } else {
            r2 += (F(d) - fe(d)) * (F(d) - fe(d));
            s2 += fe(d) * fe(d);
            ee += std::fabs((F(d) - fe(d)) * uu(d));
            se += fe(d) * uu(d);
        }
    }
    EXPECT_EQ(ComputeEuclideanNorm(), 0);
    EXPECT_EQ(ComputeRelEuclideanError(), 0);
    EXPECT_EQ(ComputeRelEnergyError(), 0);
    EXPECT_NEAR(sb->ErrorValue[0], std::sqrt(r2), 1e-12 * std::sqrt(r2));
    EXPECT_NEAR(sb->ErrorValue[1], std::sqrt(r2 / s2), 1e-12);
    EXPECT_NEAR(sb->ErrorValue[2], ee / se, 1e-12 * std::fabs(ee / se));
}

TEST(Measures, ToleranceIsStrictAndNaNNeverConverges) {
    InitSolveBlock();
    SolveBlock* sb = GetSolveBlock();
    sb->ErrorTol[0] = 1e-6;
    sb->ErrorTol[1] = 0.5;
    sb->ErrorTol[2] = 0.0;
    EXPECT_EQ(CheckErrorTol(0, 1e-6), 0);
    EXPECT_EQ(CheckErrorTol(0, 0.99e-6), 1);
    EXPECT_EQ(CheckErrorTol(1, 0.5), 0);
    EXPECT_EQ(CheckErrorTol(1, std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_EQ(CheckErrorTol(2, 0.0), 0);
    EXPECT_EQ(CheckErrorTol(2, -1.0), 1);
    EXPECT_EQ(CheckErrorTol(3, -1.0), 0);
    EXPECT_EQ(CheckErrorTol(-1, -1.0), 0);
}

TEST(Measures, PrintedLine) {
    InitSolveBlock();
    SolveBlock* sb = GetSolveBlock();
    sb->Iteration = 7;
    ChangeErrorValue(0, 0.5);
    ChangeErrorValue(1, 1e-7);
    ChangeErrorValue(2, 0.0);
    ChangeErrorValue(3, 9.0);  // ignored
    EXPECT_EQ(CaptureStdout([] { PrintErrorData(); }),
              "\n7: Euclid Err.:0.5 Rel. Euclid Err.:1e-07 Rel. Energy Err.:0 ");
}

TEST(Measures, NothingToMeasureWithoutAGrid) {
    InitSolveBlock();
    SolveBlock* sb = GetSolveBlock();
    if (sb->Levels) FreeSolveBlock(sb);
    sb->NumLevels = 0;
    sb->ErrorValue[0] = 4.0;
    sb->ErrorTol[0] = 10.0;
    EXPECT_EQ(ComputeEuclideanNorm(), 0);
    EXPECT_EQ(ComputeRelEuclideanError(), 0);
    EXPECT_EQ(ComputeRelEnergyError(), 0);
    EXPECT_EQ(sb->ErrorValue[0], 4.0);
}

}  // namespace

// A solid level is measured over all three components, whatever model dimension the
// holder reports: one brick, K = identity (F = E u), E = 2, every u = 1, z of node 0
// prescribed, a z force 3 on node 7. Free residuals: 22 of -2 and one of 1.
TEST(Measures, SolidLevelCountsTheZComponents) {
    InitSolveBlock();
    SolveBlock* sb = GetSolveBlock();
    PutGetModelDim(0, 3);
    MGBlock* lv = nullptr;
    ASSERT_TRUE(InitMGData(&lv, 1));
    ASSERT_TRUE(InitMGBlock2and3d(1.0, 1.0, 1.0, 1, 1, 1, lv));
    PutGetModelDim(0, 2);
    sb->Levels = lv;
    sb->NumLevels = 1;
    sb->MeshFlag = 1;
    MaterialBlock* m = nullptr;
    InitMaterialBlock(1, &m);
    FreeVector(m[0].StiffMat);
    InitVector_double(24 * 24, &m[0].StiffMat);
    for (int d = 0; d < 24; ++d) m[0].StiffMat[d * 25] = 1.0;
    InstallMaterialTable(m, 1);
    lv->EModul[0] = 2.0;
    for (int d = 0; d < lv->NumDof; ++d) lv->U[d] = 1.0;
    lv->BCFlagZ[0] = 1;
    lv->BCValuesZ[0] = 1.0;
    lv->BCValuesZ[7] = 3.0;

    ComputeEuclideanNorm();
    ComputeRelEuclideanError();
    ComputeRelEnergyError();
    EXPECT_NEAR(sb->ErrorValue[0], std::sqrt(89.0), 1e-13);
    EXPECT_NEAR(sb->ErrorValue[1], std::sqrt(89.0 / 13.0), 1e-13);  // system: 3^2 + reaction 2^2
    EXPECT_NEAR(sb->ErrorValue[2], 45.0 / 5.0, 1e-13);               // system: 3 * 1 + 2 * 1
    ReleaseSolveBlock(sb);
}

// The relative measures' own K u (left in Q) against the element-by-element internal
// forces at every dof, reactions included, and their values against the assembled
// matrix. Two materials, moduli varying per element, random displacements and forces;
// supports on several sides: plane x on the left and right edges, y on the bottom and
// top; solid x on x = 0, y on y = 0, z on z = 0 and on the top face. The solid level
// is measured on one and on three operator threads: the same bits.
TEST(Measures, OwnInternalForcesEqualThePostForcesAndTheAssembledMatrix) {
    for (const int dim : {2, 3}) {
        SCOPED_TRACE(testing::Message() << "dim " << dim);
        MGBlock* f = nullptr;
        if (dim == 2) {
            assembled::SetUpPlaneModel(5, 4, 1, 2.5, 2.0);
            assembled::InstallPlaneMaterials({{10.0, 0.1}, {30.0, 0.35}});
            f = &GetSolveBlock()->Levels[0];
        } else {
            f = assembled3d::SetUpSolidLevel(4, 3, 3, 2.0, 1.5, 1.2);
            assembled3d::InstallSolidMaterials({{1.0, 0.2}, {3.0, 0.4}});
        }
        SolveBlock* sb = GetSolveBlock();
        const int elems = dim == 2 ? f->nex * f->ney : f->nex * f->ney * f->nez;
        std::mt19937 rng(17);
        std::uniform_real_distribution<double> unit(-1.0, 1.0);
        for (int e = 0; e < elems; ++e) {
            f->EModulInt[e] = static_cast<int>(rng() % 2);
            f->EModul[e] = sb->Materials[f->EModulInt[e]].EModulMat * (1.0 + 0.5 * unit(rng));
        }
        const int N = f->NumNodes, plane = f->nnx * f->nny;
        for (int n = 0; n < N; ++n) {
            const int i = n % f->nnx, j = (n / f->nnx) % f->nny, k = n / plane;
            if (dim == 2) {
                f->BCFlagX[n] = i == 0 || i == f->nnx - 1;
                f->BCFlagY[n] = j == 0 || j == f->nny - 1;
            } else {
                f->BCFlagX[n] = i == 0;
                f->BCFlagY[n] = j == 0;
                f->BCFlagZ[n] = k == 0 || k == f->nnz - 1;
            }
        }
        for (int d = 0; d < f->NumDof; ++d) {
            f->U[d] = unit(rng);
            f->BCValues[d] = f->BCFlag[d] ? f->U[d] : unit(rng);
        }
        std::vector<double> post(f->NumDof);
        const int n = N;
        if (dim == 2)
            PostRestoringForce2(f->nnx, f->nny, f->EModul, f->EModulInt, sb->Materials, f->Ux, f->Uy, post.data(),
                                post.data() + n);
        else
            PostRestoringForce3d(f->nnx, f->nny, f->nnz, sb->Materials, f->EModul, f->EModulInt, f->Ux, f->Uy, f->Uz,
                                 post.data(), post.data() + n, post.data() + 2 * n);
        Eigen::VectorXd Ku;
        Eigen::VectorXi presc;
        if (dim == 2) {
            Ku = assembled::AssembleStiffness(*f, sb->Materials) * assembled::Stack(f->Ux, f->Uy, N);
            presc = assembled::PrescribedMask(*f);
        } else {
            Ku = assembled3d::AssembleStiffness(*f, sb->Materials) * assembled3d::Stack(f->Ux, f->Uy, f->Uz, N);
            presc = assembled3d::PrescribedMask(*f);
        }
        double errE = 0, sysE = 0, errW = 0, sysW = 0;
        for (int d = 0; d < f->NumDof; ++d) {
            const double r = Ku(d) - f->BCValues[d];
            errE += presc(d) ? 0.0 : r * r;
            sysE += presc(d) ? Ku(d) * Ku(d) : f->BCValues[d] * f->BCValues[d];
            errW += presc(d) ? 0.0 : std::fabs(r * f->U[d]);
            sysW += (presc(d) ? Ku(d) : f->BCValues[d]) * f->U[d];
        }
        const double scale = MaxAbs(Ku);
        std::vector<double> bits[2];
        for (const int threads : {1, 3}) {
            SCOPED_TRACE(testing::Message() << threads << " threads");
            SetSolidOperatorThreads(threads);
            std::fill(f->Q, f->Q + f->NumDof, 7.0);  // every entry must be written
            ComputeRelEnergyError();
            for (int d = 0; d < f->NumDof; ++d) {
                ASSERT_NEAR(f->Q[d], post[d], 1e-13 * scale) << "dof " << d << (presc(d) ? " (prescribed)" : "");
                ASSERT_NEAR(f->Q[d], Ku(d), 1e-12 * scale) << "dof " << d;
            }
            ComputeRelEuclideanError();
            EXPECT_NEAR(sb->ErrorValue[1], std::sqrt(errE / sysE), 1e-12 * std::sqrt(errE / sysE));
            EXPECT_NEAR(sb->ErrorValue[2], errW / sysW, 1e-12 * std::fabs(errW / sysW));
            bits[threads == 3] = {f->Q, f->Q + f->NumDof};
            bits[threads == 3].push_back(sb->ErrorValue[1]);
            bits[threads == 3].push_back(sb->ErrorValue[2]);
        }
        SetSolidOperatorThreads(0);
        EXPECT_EQ(std::memcmp(bits[0].data(), bits[1].data(), bits[0].size() * sizeof(double)), 0);
        ReleaseSolveBlock(sb);
    }
}
