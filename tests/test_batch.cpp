// The batch runner in-process: a script meshes the default specimen, generates a
// structure, loads it, solves with Gauss-Seidel to 1e-8 and saves the results; the
// displacements must match a direct solve of the assembled system, and the saved
// results must read back unchanged.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "core/solve_block.h"
#include "core/win_records.h"
#include "app/batch_script.h"
#include "support/assembled.h"
#include "support/capture.h"
#include "support/temp_dir.h"

namespace {
class Batch : public ::testing::Test {
protected:
    void SetUp() override {
        BatchSetup();
    }
    int Run(const std::string& script, std::string* out = nullptr) {
        int rc = -1;
        std::string printed = CaptureStdout([&] {
            std::istringstream in(script);
            rc = RunBatchScript(in, "model.kes");
        });
        if (out) *out = printed;
        return rc;
    }
    ScopedWorkDir workDir{"kestravo_batch"};
};
}  // namespace

TEST_F(Batch, GaussSeidelRunMatchesTheDirectSolveAndItsSavedResultsReadBack) {
    std::string out;
    ASSERT_EQ(Run("Geom.Length = 100\n"
                  "Geom.Height = 100\n"
                  "Mesh.MinDof = 2000\n"
                  "mesh\n"
                  "Meso.VolFraction = 0.2\n"
                  "generate\n"
                  "load Edge 1 Uy 0\n"
                  "load Edge 3 Uy -1\n"
                  "load Corner 1 Ux 0\n"
                  "loads ok\n"
                  "Solve.SolverMethod = 1\n"
                  "Solve.RelEuclidTol = 1e-8\n"
                  "Graphic.Frames = 10\n"
                  "solve\n"
                  "save run results\n",
                  &out),
              0)
        << out;
    SolveBlock* sb = GetSolveBlock();
    ASSERT_GT(sb->NumMaterials, 2) << "the structure has grains";
    MGBlock& f = sb->Levels[sb->NumLevels - 1];
    ASSERT_EQ(f.nnx, 33);
    EXPECT_LT(sb->ErrorValue[1], 1e-8);

    Eigen::VectorXd direct;
    ASSERT_TRUE(assembled::DirectSolve(f, sb->Materials, &direct));
    const Eigen::VectorXd u = assembled::Stack(f.Ux, f.Uy, f.NumNodes);
    EXPECT_LT((u - direct).norm(), 1e-5 * direct.norm());

    const std::vector<double> saved(f.U, f.U + f.NumDof);
    for (int d = 0; d < f.NumDof; ++d) f.U[d] = 0.0;
    ASSERT_EQ(Run("open run results\n"), 0);
    for (int d = 0; d < f.NumDof; ++d) ASSERT_EQ(f.U[d], saved[d]) << d;
}

// A homogeneous block stretched by 1 % in x on rollers (x = 0, y = 0, z = 0 held in
// their normal direction): uniaxial stress, so u = (e x, -nu e y, -nu e z) with e =
// 0.01, a linear field the bricks reproduce exactly. The box is 4 x 2 x 3 so that a
// mix-up of the axes or of the element edges shows.
TEST_F(Batch, SolidBlockUnderUniaxialStretchGivesTheLinearField) {
    const double nu = 0.25, e = 0.01;
    std::string out;
    ASSERT_EQ(Run("Geom.Dim = 3\n"
                  "Geom.Length = 4\n"
                  "Geom.Height = 2\n"
                  "Geom.Depth = 3\n"
                  "Mesh.MinDof = 300\n"
                  "Meso.E_Matrix = 1000\n"
                  "Meso.Mu_Matrix = 0.25\n"
                  "mesh\n"
                  "load Face 1 Ux 0\n"
                  "load Face 3 Uy 0\n"
                  "load Face 5 Uz 0\n"
                  "load Face 2 Ux 0.04\n"
                  "loads ok\n"
                  "Solve.SolverMethod = 0\n"
                  "Solve.RelEuclidTol = 1e-12\n"
                  "Graphic.Frames = 1\n"
                  "solve\n"
                  "save block loads results\n",
                  &out),
              0)
        << out;
    EXPECT_NE(out.find("x: 8 y: 4 z: 6\n"), std::string::npos) << out;
    SolveBlock* sb = GetSolveBlock();
    MGBlock& f = sb->Levels[sb->NumLevels - 1];
    ASSERT_EQ(f.nez, 6);
    ASSERT_EQ(sb->NumMaterials, 1);
    EXPECT_EQ(sb->Materials[0].EModulMat, 1000);
    EXPECT_EQ(sb->Materials[0].Nu, nu);
    double worst = 0.0;
    for (int k = 0; k < f.nnz; ++k)
        for (int j = 0; j < f.nny; ++j)
            for (int i = 0; i < f.nnx; ++i) {
                const int n = i + j * f.nnx + k * f.nnx * f.nny;
                const double x = i * f.la, y = j * f.lb, z = k * f.lc;
                worst = std::max({worst, std::abs(f.Ux[n] - e * x), std::abs(f.Uy[n] + nu * e * y),
                                  std::abs(f.Uz[n] + nu * e * z)});
            }
    EXPECT_LT(worst, 1e-10 * 0.04);

    // The saved results and the solid load list read back equal.
    const std::vector<double> saved(f.U, f.U + f.NumDof);
    const LoadWinStruct& l = *GetAllWinStruct()->Load;
    const std::vector<OneLoad> loads(l.Loads3d, l.Loads3d + l.num_loads3d);
    ASSERT_EQ(loads.size(), 4u);
    for (int d = 0; d < f.NumDof; ++d) f.U[d] = 0.0;
    ASSERT_EQ(Run("loads clear\nopen block loads results\n"), 0);
    for (int d = 0; d < f.NumDof; ++d) ASSERT_EQ(f.U[d], saved[d]) << d;
    ASSERT_EQ(l.num_loads3d, 4);
    EXPECT_EQ(l.num_loads, 0);
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(l.Loads3d[k].PrimFlag, loads[k].PrimFlag);
        EXPECT_EQ(l.Loads3d[k].NumFlag, loads[k].NumFlag);
        EXPECT_EQ(l.Loads3d[k].PhyFlag, loads[k].PhyFlag);
        EXPECT_EQ(l.Loads3d[k].BCVal, loads[k].BCVal);
    }
    EXPECT_EQ(l.Loads3d[3].NumFlag, 1);
    EXPECT_EQ(l.Loads3d[3].BCVal, 0.04);
}

TEST_F(Batch, BadLinesStopTheRunAndTheLinesBeforeThemStay) {
    struct Case { std::string script; std::string message; };
    const Case cases[] = {
        {"Mesh.MinDof = 500\nmesh\nMesh.MinDof = lots\nmesh\n", "model.kes:3: not a number"},
        {"Geom.Width = 3\n", "model.kes:1: unknown field 'Geom.Width'"},
        {"load Edge 5 Ux 0\n", "model.kes:1: edge or corner number is 1 to 4"},
        {"load Side 1 Ux 0\n", "model.kes:1: unknown boundary part 'Side'"},
        {"Cycle = X\n", "model.kes:1: unknown cycle type 'X'"},
        {"Solve.SolverMethod = 2\n", "model.kes:1: SolverMethod is 0"},
        {"Solve.RelEuclidFlag = 0\nsolve\n", "model.kes:2: this solve would never end"},
        {"material 0 1 G=5\n", "model.kes:1: unknown material edit"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        BatchSetup();
        testing::internal::CaptureStderr();
        EXPECT_EQ(Run(c.script), 1);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err.rfind(c.message, 0), 0u) << err;
    }
    // The first case meshed before its bad line, and only once.
    BatchSetup();
    std::string out;
    testing::internal::CaptureStderr();
    Run("Mesh.MinDof = 500\nmesh\nMesh.MinDof = lots\nmesh\n", &out);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(GetAllWinStruct()->Mesh->MinDof, 500);
    EXPECT_EQ(GetSolveBlock()->MeshFlag, 1);
}

// A value outside a field's meaning is a bad line, and so is every action that is
// refused or fails: the run stops with the reason (naming the file for a file) and a
// non-zero exit, instead of going on as if the action had been done.
TEST_F(Batch, OutOfMeaningValuesAndRefusedActionsStopTheRun) {
    struct Case { std::string script; std::string message; };
    const Case cases[] = {
        {"Mesh.MinDof = 7.5\n", "model.kes:1: Mesh.MinDof must be a whole number: '7.5'"},
        {"Mesh.MinDof = 0\n", "model.kes:1: Mesh.MinDof must be at least 1"},
        {"Solve.RelEuclidTol = -1e-6\n", "model.kes:1: Solve.RelEuclidTol must be positive"},
        {"Geom.Length = 0\n", "model.kes:1: Geom.Length must be positive"},
        {"Solve.Omega = 2\n", "model.kes:1: Solve.Omega must be above 0 and below 2"},
        {"Meso.Mu_Matrix = 0.5\n", "model.kes:1: Meso.Mu_Matrix must be above -1 and below 0.5"},
        {"Meso.VolFraction = 1.2\n", "model.kes:1: Meso.VolFraction must be from 0 to 1"},
        {"Graphic.Frames = -3\n", "model.kes:1: Graphic.Frames must be at least 0"},
        {"Solve.PreCondType = 1.5\n", "model.kes:1: Solve.PreCondType must be a whole number"},
        {"smooth -1\n", "model.kes:1: the number of passes must be at least 0"},
        {"material 2 1 visible\n", "model.kes:1: the first material number is above the last"},
        {"solve\n", "model.kes:1: Solve refused: there is no mesh yet"},
        {"generate\n", "model.kes:1: Generate refused: no grid exists yet"},
        {"smooth 2\n", "model.kes:1: Smooth refused: no grid exists yet"},
        {"create cycle\n", "model.kes:1: Create refused: there is no mesh yet"},
        {"material 0 1 visible\n", "model.kes:1: Visibility edit refused: no material table"},
        {"open nothere geometry\n", "model.kes:1: nothere.mg2: cannot open the file"},
        {"Mesh.MinDof = 500\nmesh\nopen nothere results\n", "model.kes:3: nothere.mg4: cannot open the file"},
        {"save nodir/run geometry\n", "model.kes:1: nodir/run.mg1: no grid exists"},
        {"Mesh.MinDof = 500\nmesh\nsave nodir/run geometry\n", "model.kes:3: nodir/run.mg1: cannot open"},
        {"read image\n", "model.kes:1: bmpname.bmp: cannot open the file"},
        {"Geom.Length = 1e300\nGeom.Height = 1e-300\nmesh\n", "model.kes:3: Mesh refused"},
        // Loads of the other model, and solid solves the driver refuses.
        {"Geom.Dim = 4\n", "model.kes:1: Geom.Dim must be from 2 to 3"},
        {"Geom.Depth = -1\n", "model.kes:1: Geom.Depth must be positive"},
        {"load Face 1 Ux 0\n", "model.kes:1: faces are loaded in a solid model only"},
        {"Geom.Dim = 3\nload Edge 1 Ux 0\n", "model.kes:2: a solid model takes loads on its faces only"},
        {"Geom.Dim = 3\nload Corner 2 Uz 0\n", "model.kes:2: a solid model takes loads on its faces only"},
        {"Geom.Dim = 3\nload Face 7 Ux 0\n", "model.kes:2: the face number must be from 1 to 6"},
        {"Geom.Dim = 3\nload Face 1 Ux 0 2\n", "model.kes:2: load Face N Ux|Uy|Uz|Fx|Fy|Fz VALUE"},
        {"Geom.Dim = 3\nMesh.MinDof = 100\nmesh\nload Face 6 Fz -1\nsolve\n",
         "model.kes:5: Solve refused: the supports leave a rigid motion free"},
        {"Geom.Dim = 3\nMesh.MinDof = 100\nmesh\nload Face 5 Uz 0\nSolve.SolverMethod = 3\nsolve\n",
         "model.kes:6: Solve refused: MG - Cycle works on plane models only"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        BatchSetup();
        testing::internal::CaptureStderr();
        EXPECT_EQ(Run(c.script), 1);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err.rfind(c.message, 0), 0u) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    }
}
