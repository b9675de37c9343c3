// Test helper (header only): the small loaded plane model that window tests solve,
// made through the actions the windows call: 2000 degrees of freedom, one material
// (no grains), "Uy" 0 on edge 1, "Uy" -1 on edge 3, "Ux" 0 at corner 1. Prints
// nothing (the actions' lines are captured).
#pragma once

#include "app/actions.h"
#include "core/win_records.h"
#include "support/capture.h"

inline void BuildLoadedPlaneModel() {
    AllWinStruct* a = GetAllWinStruct();
    a->Mesh->MinDof = 2000;
    a->Meso->VolFraction = 0;
    CaptureStdout([] {
        MeshWinAction();
        MesoWinGenerate();
        LoadWinAdd(2, OneLoad{0, 0, 1, 0.0, 0.0});
        LoadWinAdd(2, OneLoad{0, 2, 1, -1.0, 0.0});
        LoadWinAdd(2, OneLoad{1, 0, 0, 0.0, 0.0});
        LoadWinOk(2);
    });
}
