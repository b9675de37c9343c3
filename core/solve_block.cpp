// Holders of the solver record and the model dimension, and the solver record's
// life cycle. Each holder keeps exactly one pointer in function-local storage.
#include "core/solve_block.h"

#include "core/numeric.h"
#include "grid/grid.h"
#include "meso/materials.h"

void PutGetSolveBlock(int mode, SolveBlock** p) {
    static SolveBlock* held = nullptr;
    if (mode == kHolderStore) held = *p;
    else if (mode == kHolderFetch) *p = held;
}

int PutGetModelDim(int flag, int dim) {
    static int held = 0;
    if (flag == 0) held = dim;
    return held;
}

SolveBlock* GetSolveBlock() {
    SolveBlock* sb = nullptr;
    PutGetSolveBlock(kHolderFetch, &sb);
    return sb;
}

int GetModelDim() { return PutGetModelDim(1, 123); }

int InitSolveBlock() {
    static SolveBlock block;  // zero-filled at load time, lives for the whole run
    block.MeshFlag = 0;
    block.PreCondFlag = 0;
    block.CycleLength = 0;
    SolveBlock* p = &block;
    PutGetSolveBlock(kHolderStore, &p);
    return 1;
}

void FreeSolveBlock(SolveBlock* p) {
    if (p->Levels) {
        for (int k = 0; k < p->NumLevels; ++k) FreeMGBlock2and3d(&p->Levels[k]);
        FreeMGData(p->Levels);
        p->Levels = nullptr;
    }
    if (p->PreCondFlag == 1 && p->PreLevels) {
        for (int k = 0; k < p->NumLevels; ++k) FreeMGBlock2and3dPreCond(&p->PreLevels[k]);
        FreeMGData(p->PreLevels);
    }
    p->PreLevels = nullptr;
    p->PreCondFlag = 0;
}

void ReleaseSolveBlock(SolveBlock* p) {
    if (p->Levels || p->PreLevels) FreeSolveBlock(p);
    if (p->Materials) FreeMaterialBlock(p->NumMaterials, p->Materials);
    if (p->Cycle) FreeVector(p->Cycle);
    *p = SolveBlock{};
}
