// Copies between the input windows' widgets and the input records: store on OK,
// recover on opening. Integer fields taken from numeric inputs are truncated toward
// zero; computation reads only the records.
#pragma once

#include "core/win_records.h"

class MyInputGeomWindowUI;
class MyInputMeshWindowUI;
class MyInputMesoWindowUI;
class MyInputSolveWindowUI;

// Lengths to the record; the "D-Model" slider, truncated, as the model dimension.
void StoreGeomWinData(MyInputGeomWindowUI* w, GeomWinStruct* g);
// Record and the held model dimension to the widgets.
void RecoverGeomWinData(MyInputGeomWindowUI* w, GeomWinStruct* g);

void StoreMeshWinData(MyInputMeshWindowUI* w, MeshWinStruct* m);
void RecoverMeshWinData(MyInputMeshWindowUI* w, MeshWinStruct* m);

void StoreMesoWinData(MyInputMesoWindowUI* w, MesoWinStruct* m);
// Record to the widgets, and the read-outs from the finest grid level (zero while no
// grid exists); prints the element size line.
void RecoverMesoWinData(MyInputMesoWindowUI* w, MesoWinStruct* m);

// The solver window is never refilled from its record, so it has no recover function.
void StoreSolveWinData(MyInputSolveWindowUI* w, SolveWinStruct* s);
