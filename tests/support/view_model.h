// Test helper (header only): one plane grid level of nex x ney elements on an lx x ly
// specimen, installed as the whole hierarchy with a material table, so the view has
// something to draw. Corner fields are filled by hand from a function of the corner
// position, independent of the post-processing.
#pragma once

#include <functional>

#include "core/solve_block.h"
#include "graphics/graphic_block.h"
#include "grid/grid.h"
#include "meso/materials.h"

namespace viewmodel {

class Model {
public:
    Model(int nex, int ney, double lx, double ly, int materials = 2) {
        InitSolveBlock();
        PutGetModelDim(0, 2);
        sb = GetSolveBlock();
        InitMGData(&sb->Levels, 1);
        InitMGBlock2and3d(lx, ly, 0.0, nex, ney, 0, &sb->Levels[0]);
        sb->NumLevels = 1;
        sb->MeshFlag = 1;
        lv = &sb->Levels[0];
        MaterialBlock* m = nullptr;
        InitMaterialBlock(materials, &m);
        InstallMaterialTable(m, materials);
        if (GraphicBlock* g = GetGraphicBlock()) {
            g->ShowLevel = g->DetailLevel = 0;
            g->PostFlag = 0;  // the hand fields are the display values
        }
    }
    ~Model() { ReleaseSolveBlock(sb); }
    Model(const Model&) = delete;
    Model& operator=(const Model&) = delete;

    // Corner K of element e gets f(x, y) at that corner's position.
    void Fill(const std::function<double(double, double)>& f) {
        const int di[4] = {0, 1, 1, 0}, dj[4] = {0, 0, 1, 1};
        double* c[4] = {lv->PostValue0, lv->PostValue1, lv->PostValue2, lv->PostValue3};
        for (int j = 0; j < lv->ney; ++j)
            for (int i = 0; i < lv->nex; ++i)
                for (int k = 0; k < 4; ++k)
                    c[k][i + j * lv->nex] = f((i + di[k]) * lv->la, (j + dj[k]) * lv->lb);
    }

    SolveBlock* sb = nullptr;
    MGBlock* lv = nullptr;
};

}  // namespace viewmodel
