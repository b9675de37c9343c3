// Test helper (header only): a small plane model on a grid hierarchy, set up without
// the mesher, the generators or the load code, so the multigrid and Krylov solvers
// can be checked against an assembled direct solve. Two materials that differ in
// Young's modulus and in Poisson's ratio; Uy = 0 on the bottom edge, Ux = 0 at the
// lower-left corner (or on the whole left edge), Uy = -0.01 on the top edge and x
// forces on the right edge. With the corner support alone the model keeps a soft,
// nearly rigid x mode that plain multigrid cycles reduce only slowly.
// The run control is driven through the redraw hook: a test decides at every control
// call whether the solver stops.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "core/numeric.h"
#include "core/solve_block.h"
#include "core/ui_hooks.h"
#include "core/win_records.h"
#include "graphics/graphic_block.h"
#include "grid/grid.h"
#include "meso/materials.h"
#include "support/assembled.h"

namespace planemodel {

// Runs the whole test program in a fresh temporary directory (cycle.tmp and test2.dat
// are written to the working directory).
class TempDirEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        std::string tmpl = (std::filesystem::temp_directory_path() / "kestravo_mg_XXXXXX").string();
        const char* dir = mkdtemp(tmpl.data());
        ASSERT_NE(nullptr, dir);
        dir_ = dir;
        ASSERT_EQ(0, chdir(dir));
    }
    void TearDown() override {
        std::remove("cycle.tmp");
        std::remove("test2.dat");
        if (chdir("/") == 0) rmdir(dir_.c_str());
    }

private:
    std::string dir_;
};

struct Options {
    int nex0 = 2, ney0 = 2, levels = 4;
    bool loads = true;      // false: every value 0 (a problem already in equilibrium)
    bool preLevels = true;  // build the preconditioner levels
    bool clampLeft = false; // Ux = 0 on the whole left edge instead of the corner only
};

class Model {
public:
    explicit Model(const Options& o = Options()) {
        InitSolveBlock();
        InitGraphicBlock();
        static AllWinStruct* all = StaticAllWinStruct();
        PutGetAllWinStruct(kHolderStore, &all);
        InitAllWinStruct();
        PutGetModelDim(0, 2);
        sb = GetSolveBlock();
        sb->NumLevels = o.levels;
        CreateFlexibleMeshes(o.nex0, o.ney0, o.levels, &sb->Levels);
        sb->MeshFlag = 1;
        levels = sb->Levels;
        finest = &levels[o.levels - 1];

        MaterialBlock* m = nullptr;
        InitMaterialBlock(2, &m);
        m[0].EModulMat = 100000.0;
        m[0].Nu = 0.2;
        m[1].EModulMat = 200000.0;
        m[1].Nu = 0.4;
        assembled::FillUnitMatrices(m, 2, finest->la, finest->lb);
        InstallMaterialTable(m, 2);

        // Material 1: a disk and a stripe along the left edge.
        const int nex = finest->nex, ney = finest->ney;
        for (int j = 0; j < ney; ++j)
            for (int i = 0; i < nex; ++i) {
                const double dx = i + 0.5 - 0.4 * nex, dy = j + 0.5 - 0.55 * ney;
                const bool grain = dx * dx + dy * dy < 0.09 * nex * ney || i < nex / 5;
                finest->EModulInt[i + j * nex] = grain ? 1 : 0;
                finest->EModul[i + j * nex] = m[grain ? 1 : 0].EModulMat;
            }
        TransMatFieldToCoarse(levels, o.levels);
        for (int k = 0; k < o.levels; ++k) ApplyLoads(&levels[k], o.loads, o.clampLeft);
        if (o.preLevels) InitPreMeshes();

        sw = DefaultSolveWinStruct();
        GraphicBlock* gb = GetGraphicBlock();
        gb->Frames = 1;
        gb->FrameCount = 0;
        gb->UpdateFlag = 1;
        gb->RunFlag = kRunGo;
        sb->EuclidNormFlag = sb->RelEuclidFlag = sb->RelEnergyFlag = 0;
    }
    ~Model() {
        GetUiHooks().redraw = nullptr;
        ReleaseSolveBlock(sb);
    }
    Model(const Model&) = delete;
    Model& operator=(const Model&) = delete;

    // Displacements of the assembled direct solve on the finest level.
    Eigen::VectorXd Direct() const {
        Eigen::VectorXd u;
        EXPECT_TRUE(assembled::DirectSolve(*finest, sb->Materials, &u));
        return u;
    }
    Eigen::VectorXd Finest() const { return assembled::Stack(finest->Ux, finest->Uy, finest->NumNodes); }

    // The solver stops at the control call where done() holds, or after maxCalls calls.
    void StopWhen(std::function<bool()> done, long maxCalls) {
        calls = 0;
        GetUiHooks().redraw = [this, done, maxCalls] {
            ++calls;
            if (calls >= maxCalls || done()) GetGraphicBlock()->RunFlag = kRunStop;
        };
    }
    // Stops once the finest displacements are within rel of the reference.
    void StopNear(const Eigen::VectorXd& ref, double rel, long maxCalls) {
        StopWhen([this, ref, rel] { return (Finest() - ref).norm() <= rel * ref.norm(); }, maxCalls);
    }

    SolveBlock* sb = nullptr;
    MGBlock* levels = nullptr;
    MGBlock* finest = nullptr;
    SolveWinStruct sw{};
    long calls = 0;

private:
    static void ApplyLoads(MGBlock* lv, bool loads, bool clampLeft) {
        const int nnx = lv->nnx, nny = lv->nny;
        for (int n = 0; n < lv->NumDof; ++n) {
            lv->BCFlag[n] = 0;
            lv->BCValues[n] = 0.0;
            lv->U[n] = 0.0;
        }
        for (int i = 0; i < nnx; ++i) {
            lv->BCFlagY[i] = 1;  // bottom edge
            const int top = i + (nny - 1) * nnx;
            lv->BCFlagY[top] = 1;
            lv->BCValuesY[top] = loads ? -0.01 : 0.0;
            lv->Uy[top] = lv->BCValuesY[top];
        }
        lv->BCFlagX[0] = 1;
        if (clampLeft)
            for (int j = 0; j < nny; ++j) lv->BCFlagX[j * nnx] = 1;
        for (int j = 1; j < nny - 1; ++j) lv->BCValuesX[nnx - 1 + j * nnx] = loads ? 50.0 : 0.0;
    }
};

}  // namespace planemodel
