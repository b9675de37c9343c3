// Test fixture: a model in the holders, built by hand so that a test controls every
// number: the records as start-up leaves them, a hierarchy of regular levels, two
// materials scattered over the finest elements by a seeded generator, the library's
// element matrices, the solver record as the window leaves it, and a run control that
// stops after a given number of control calls at the latest.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <vector>

#include "app/startup.h"
#include "core/solve_block.h"
#include "core/ui_hooks.h"
#include "core/win_records.h"
#include "elements/element_matrices.h"
#include "graphics/graphic_block.h"
#include "meso/materials.h"
#include "solver/coarse_solve.h"

namespace solidmodel {

class Fixture : public testing::Test {
protected:
    void TearDown() override {
        GetUiHooks() = UiHooks{};
        ReleaseSolveBlock(GetSolveBlock());
        ResetCoarseSolve();
    }

    // A specimen of lx x ly (x lz) in model dimension dim with L levels: the coarsest
    // has nex0 x ney0 (x nez0) elements, each finer one twice as many per direction.
    void BuildLevels(int dim, int nex0, int ney0, int nez0, int L, double lx, double ly, double lz) {
        InitRecordsWithoutWindows();
        PutGetModelDim(0, dim);
        AllWinStruct* a = GetAllWinStruct();
        a->Geom->Length = lx;
        a->Geom->Height = ly;
        a->Geom->Depth = lz;
        *a->Solve = DefaultSolveWinStruct();
        sb = GetSolveBlock();
        MGBlock* levels = nullptr;
        ASSERT_TRUE(InitMGData(&levels, L));
        for (int k = 0; k < L; ++k)
            ASSERT_TRUE(InitMGBlock2and3d(lx, ly, lz, nex0 << k, ney0 << k, dim == 3 ? nez0 << k : 0, &levels[k]));
        sb->Levels = levels;
        sb->NumLevels = L;
        sb->MeshFlag = 1;
        f = &levels[L - 1];
    }

    // Material 0 (e0, nu0) everywhere but in the finest elements for which second(draw)
    // holds, one draw of a generator seeded 7 per element (none without a rule), which
    // get material 1 (e1, nu1); then the element matrices.
    void ScatterMaterials(double e0, double nu0, double e1, double nu1,
                          const std::function<bool(std::mt19937::result_type)>& second) {
        MaterialBlock* m = nullptr;
        ASSERT_TRUE(InitMaterialBlock(2, &m));
        m[0] = {e0, nu0, m[0].StiffMat, 1};
        m[1] = {e1, nu1, m[1].StiffMat, 1};
        InstallMaterialTable(m, 2);
        std::mt19937 rng(7);
        const int elems = f->nex * f->ney * (LevelDim(*f) == 3 ? f->nez : 1);
        for (int e = 0; e < elems; ++e) {
            const int mat = second ? static_cast<int>(second(rng())) : 0;
            f->EModulInt[e] = mat;
            f->EModul[e] = m[mat].EModulMat;
        }
        ASSERT_EQ(1, BuildStiffnessMatrices());
    }

    // A frame at every control call, as a solve from the window starts, stopped after
    // 100000 calls at the latest.
    void ReadyToRun() {
        GraphicBlock* gb = GetGraphicBlock();
        gb->Frames = 1;
        gb->FrameCount = 0;
        gb->UpdateFlag = 1;
        StopAfter(100000);
    }

    void StopAfter(long maxCalls) {
        calls = 0;
        GetUiHooks().redraw = [this, maxCalls] {
            if (++calls >= maxCalls) GetGraphicBlock()->RunFlag = kRunStop;
        };
    }

    // The held load list of dimension dim becomes list.
    void SetLoads(int dim, const std::vector<OneLoad>& list) {
        LoadWinStruct* l = GetAllWinStruct()->Load;
        int& count = dim == 3 ? l->num_loads3d : l->num_loads;
        OneLoad* entries = dim == 3 ? l->Loads3d : l->Loads;
        count = static_cast<int>(list.size());
        for (size_t e = 0; e < list.size(); ++e) entries[e] = list[e];
    }

    SolveBlock* sb = nullptr;
    MGBlock* f = nullptr;
    long calls = 0;
};

}  // namespace solidmodel
