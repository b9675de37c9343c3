// Program start-up in its fixed order: view settings, solver record, the main window
// (shown), every input window (created once, hidden), the input records filled from
// the windows' initial values, and then the toolkit's event loop. Nothing created here
// is destroyed before the program ends.
#include "ui/main_routine.h"

#include <FL/Fl.H>

#include "core/solve_block.h"
#include "core/ui_hooks.h"
#include "core/win_records.h"
#include "glview/graphics_window.h"
#include "graphics/graphic_block.h"
#include "ui/input_windows.h"
#include "ui/main_window.h"
#include "ui/win_store.h"

namespace {

MyMainWindowUI* HeldMainWindow() {
    MyMainWindowUI* w = nullptr;
    PutGetMainWindow(kHolderFetch, &w);
    return w;
}

}  // namespace

void InstallMainWindowHooks() {
    UiHooks& hooks = GetUiHooks();
    hooks.redraw = [] { GlRedrawAndProcessEvents(); };
    hooks.serveEvents = [] { GlServeEvents(); };
    hooks.waitForEvent = [] { GlWaitForEvent(); };
    hooks.setLevelCounters = [](int finestLevel) {
        if (MyMainWindowUI* w = HeldMainWindow()) w->SetLevelCounters(finestLevel);
    };
    hooks.showViewChoice = [](int dim) {
        if (MyMainWindowUI* w = HeldMainWindow()) w->ShowViewChoice(dim);
    };
}

int MainRoutineSetup() {
    // 1.-2. View settings and the solver record, each stored in its holder.
    InitGraphicBlock();
    InitSolveBlock();

    // 3. The record of pointers to the five input records.
    AllWinStruct* allWin = StaticAllWinStruct();

    // 4. The main window and its drawing widget; shown at once.
    MyMainWindowUI* mainWin = new MyMainWindowUI();
    PutGetMainWindow(kHolderStore, &mainWin);
    PutGetGraphicWindow(kHolderStore, &mainWin->GraphicsWindow);
    InstallMainWindowHooks();
    mainWin->MainWindow->show();
    mainWin->GraphicsWindow->redraw();

    // 5.-11. The input windows, each created once and hidden until its opener runs.
    MyInputGeomWindowUI* geomWin = new MyInputGeomWindowUI();
    geomWin->InputGeomWindow->hide();
    PutGetGeomInputWindow(kHolderStore, &geomWin);

    MyInputAboutWindowUI* aboutWin = new MyInputAboutWindowUI();
    aboutWin->InputAboutWindow->hide();
    PutGetAboutInputWindow(kHolderStore, &aboutWin);

    MyInputMeshWindowUI* meshWin = new MyInputMeshWindowUI();
    meshWin->InputMeshWindow->hide();
    PutGetMeshInputWindow(kHolderStore, &meshWin);

    MyInputMesoWindowUI* mesoWin = new MyInputMesoWindowUI();
    mesoWin->InputMesoWindow->hide();
    PutGetMesoInputWindow(kHolderStore, &mesoWin);

    MyInputLoadWindowUI* loadWin = new MyInputLoadWindowUI();
    loadWin->LoadWindow->hide();
    loadWin->LoadWindow3d->hide();
    PutGetLoadInputWindow(kHolderStore, &loadWin);

    MyInputSolveWindowUI* solveWin = new MyInputSolveWindowUI();
    solveWin->InputSolveWindow->hide();
    PutGetSolveInputWindow(kHolderStore, &solveWin);

    MyFileBaseWindowUI* fileWin = new MyFileBaseWindowUI();
    fileWin->FileBaseWindow->hide();
    PutGetBaseFileWindow(kHolderStore, &fileWin);

    // 12. Hold the record of pointers and point it at the five input records.
    PutGetAllWinStruct(kHolderStore, &allWin);
    InitAllWinStruct(allWin);

    // 13. The records take the windows' initial values (geometry also sets the model
    // dimension).
    StoreMeshWinData(meshWin, allWin->Mesh);
    StoreGeomWinData(geomWin, allWin->Geom);
    StoreMesoWinData(mesoWin, allWin->Meso);

    // 14. No loads yet in either model.
    allWin->Load->num_loads = 0;
    allWin->Load->num_loads3d = 0;
    return 0;
}

int MainRoutine() {
    MainRoutineSetup();
    // 15. Every later action starts in a widget callback.
    Fl::run();
    return 0;
}
