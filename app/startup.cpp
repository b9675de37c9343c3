/*
 * Rebuilds the shared records in place: the blocks come first, then the window record is stored
 * and initialised before its parts are filled through its pointers.
 */
#include "app/startup.h"

#include "core/solve_block.h"
#include "core/win_records.h"
#include "graphics/graphic_block.h"

void InitRecordsWithoutWindows() {
    InitGraphicBlock();
    if (SolveBlock* old = GetSolveBlock()) ReleaseSolveBlock(old);
    InitSolveBlock();
    AllWinStruct* a = StaticAllWinStruct();
    PutGetAllWinStruct(kHolderStore, &a);
    InitAllWinStruct(a);
    *a->Mesh = DefaultMeshWinStruct();
    *a->Geom = DefaultGeomWinStruct();
    PutGetModelDim(0, 2);
    *a->Meso = DefaultMesoWinStruct();
    *a->Load = LoadWinStruct{};
    *a->Solve = SolveWinStruct{};
}
