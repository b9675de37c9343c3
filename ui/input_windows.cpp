// Holders, openers and actions of the input windows. An action copies the widgets
// into the input record, prints it, hides its window and hands over to one library
// function; the library refuses what must not happen (no grid, a running solve) and
// says so, so the windows never check the model state themselves.
#include "app/actions.h"
#include "app/export_actions.h"
#include "ui/input_windows.h"

#include <string>
#include <vector>

#include "core/run_control.h"
#include "core/solve_block.h"
#include "core/ui_hooks.h"
#include "core/win_records.h"
#include "loads/load_list.h"
#include "meso/materials.h"
#include "post/display_fields.h"
#include "solver/multigrid.h"
#include "ui/win_store.h"

namespace {
// The common body of the holders. held is a reference to the calling holder's static pointer, so a
// store outlasts the call. Storing replaces the pointer without deleting the window held before.
template <typename T>
void Hold(int mode, T** p, T*& held) {
    if (mode == kHolderStore) held = *p;
    else if (mode == kHolderFetch) *p = held;
}

// Picks the window an action works on: the one given, else the one in the holder, else null when
// none has been stored, which is why the callers test the result. T is deduced from both
// arguments, so the openers pass a typed null pointer; a bare nullptr would not compile.
template <typename T>
T* Held(void (*holder)(int, T**), T* given) {
    if (given) return given;
    T* w = nullptr;
    holder(kHolderFetch, &w);
    return w;
}

AllWinStruct* Records() { return GetAllWinStruct(); }

// The dialogs block the main window while they are open, except during a solve: then
// the main window's Pause, Step, Cont. and Stop must stay reachable, so a dialog opened
// meanwhile only stays on top of it.
void ShowModal(Fl_Double_Window* win) {
    // The window object is reused, and the flag of its last showing stays set. Without this, a
    // dialog first opened as modal would still be modal when reopened during a solve, and would
    // block Stop.
    win->clear_modal_states();
    if (SolverIsRunning()) win->set_non_modal();
    else win->set_modal();
    win->show();
    // Handles the pending events once, so the window can appear before the opener returns.
    Fl::check();
}

// Rebuilds the display from the load list of model dimension dim instead of patching single lines,
// so the lines keep matching the list after an add or a delete.
void FillBrowser(Fl_Browser* list, int dim) {
    list->clear();
    for (const std::string& line : LoadWinLines(dim)) list->add(line.c_str());
}
}  // namespace

// ---- holders ----------------------------------------------------------------------

void PutGetGeomInputWindow(int mode, MyInputGeomWindowUI** p) {
    // Each holder has a static of its own, null until a window is stored; the holders below work
    // the same way.
    static MyInputGeomWindowUI* held = nullptr;
    Hold(mode, p, held);
}
void PutGetMeshInputWindow(int mode, MyInputMeshWindowUI** p) {
    static MyInputMeshWindowUI* held = nullptr;
    Hold(mode, p, held);
}
void PutGetSolveInputWindow(int mode, MyInputSolveWindowUI** p) {
    static MyInputSolveWindowUI* held = nullptr;
    Hold(mode, p, held);
}
void PutGetAboutInputWindow(int mode, MyInputAboutWindowUI** p) {
    static MyInputAboutWindowUI* held = nullptr;
    Hold(mode, p, held);
}
void PutGetMesoInputWindow(int mode, MyInputMesoWindowUI** p) {
    static MyInputMesoWindowUI* held = nullptr;
    Hold(mode, p, held);
}
void PutGetLoadInputWindow(int mode, MyInputLoadWindowUI** p) {
    static MyInputLoadWindowUI* held = nullptr;
    Hold(mode, p, held);
}
void PutGetBaseFileWindow(int mode, MyFileBaseWindowUI** p) {
    static MyFileBaseWindowUI* held = nullptr;
    Hold(mode, p, held);
}

// ---- openers ----------------------------------------------------------------------

void OpenInputGeomWin() {
    MyInputGeomWindowUI* w = Held(PutGetGeomInputWindow, static_cast<MyInputGeomWindowUI*>(nullptr));
    if (!w) return;
    // Refilling at each opening drops entries left behind by Cancel, which hides the window
    // without storing them. With no records the window still opens, with its widgets as they are.
    if (AllWinStruct* a = Records()) RecoverGeomWinData(w, a->Geom);
    ShowModal(w->InputGeomWindow);
}

void OpenInputMeshWin() {
    MyInputMeshWindowUI* w = Held(PutGetMeshInputWindow, static_cast<MyInputMeshWindowUI*>(nullptr));
    if (!w) return;
    if (AllWinStruct* a = Records()) RecoverMeshWinData(w, a->Mesh);
    ShowModal(w->InputMeshWindow);
}

void OpenInputSolveWin() {
    // Never refilled from its record: the window keeps what was last entered.
    MyInputSolveWindowUI* w = Held(PutGetSolveInputWindow, static_cast<MyInputSolveWindowUI*>(nullptr));
    if (w) ShowModal(w->InputSolveWindow);
}

void OpenInputAboutWin() {
    MyInputAboutWindowUI* w = Held(PutGetAboutInputWindow, static_cast<MyInputAboutWindowUI*>(nullptr));
    if (w) ShowModal(w->InputAboutWindow);
}

void OpenInputMesoWin() {
    MyInputMesoWindowUI* w = Held(PutGetMesoInputWindow, static_cast<MyInputMesoWindowUI*>(nullptr));
    if (!w) return;
    if (AllWinStruct* a = Records()) RecoverMesoWinData(w, a->Meso);
    ShowModal(w->InputMesoWindow);
}

void OpenInputLoadWin() {
    // Not modal: the main window stays usable beside the loads list.
    MyInputLoadWindowUI* w = Held(PutGetLoadInputWindow, static_cast<MyInputLoadWindowUI*>(nullptr));
    if (!w) return;
    // A dimension other than 3 opens the plane window.
    Fl_Double_Window* win = GetModelDim() == 3 ? w->LoadWindow3d : w->LoadWindow;
    win->show();
    // Both displays are refilled, so a list read from a project file appears at once.
    LoadWin_ShowLoads(w);
    LoadWin_ShowLoads3d(w);
    Fl::check();
}

void OpenFileBaseWin() {
    MyFileBaseWindowUI* w = Held(PutGetBaseFileWindow, static_cast<MyFileBaseWindowUI*>(nullptr));
    if (w) ShowModal(w->FileBaseWindow);
}

// ---- geometry, mesh, solver, about --------------------------------------------------

void GeomWin_cb_OK(MyInputGeomWindowUI* given) {
    MyInputGeomWindowUI* w = Held(PutGetGeomInputWindow, given);
    AllWinStruct* a = Records();
    // Without a window or a record nothing is stored and the window stays as it is.
    if (!w || !a || !a->Geom) return;
    StoreGeomWinData(w, a->Geom);
    PrintGeomWinData(a->Geom);
    w->InputGeomWindow->hide();
    ShowViewMenu(GetModelDim());
}

void GeomWin_callback(MyInputGeomWindowUI* given) {
    if (MyInputGeomWindowUI* w = Held(PutGetGeomInputWindow, given)) w->InputGeomWindow->hide();
}

void MeshWin_cb_OK(MyInputMeshWindowUI* given) {
    MyInputMeshWindowUI* w = Held(PutGetMeshInputWindow, given);
    AllWinStruct* a = Records();
    if (!w || !a || !a->Mesh) return;
    StoreMeshWinData(w, a->Mesh);
    PrintMeshWinData(a->Mesh);
    w->InputMeshWindow->hide();
    // Takes no arguments, so the entries have to be in the record before this call; the window is
    // already hidden by then.
    MeshWinAction();
}

void MeshWin_callback(MyInputMeshWindowUI* given) {
    if (MyInputMeshWindowUI* w = Held(PutGetMeshInputWindow, given)) w->InputMeshWindow->hide();
}

void SolveWin_cb_OK(MyInputSolveWindowUI* given) {
    MyInputSolveWindowUI* w = Held(PutGetSolveInputWindow, given);
    AllWinStruct* a = Records();
    if (!w || !a || !a->Solve) return;
    // The running solver reads this record: leave it alone until the run has ended.
    if (RefuseWhileSolving("Solving")) return;
    StoreSolveWinData(w, a->Solve);
    PrintSolveWinData(a->Solve);
    // Must come before the solve: the window was normally opened as modal, and left open it would
    // keep the main window's Pause and Stop out of reach for the whole run.
    w->InputSolveWindow->hide();
    // The solve runs here, inside the callback; its redraws keep the main window alive.
    SolveWinAction();
}

// Cancel hides the window but does not undo the entries. As OpenInputSolveWin does not refill the
// widgets, they are still there at the next opening, and the next OK stores them.
void SolveWin_callback(MyInputSolveWindowUI* given) {
    if (MyInputSolveWindowUI* w = Held(PutGetSolveInputWindow, given)) w->InputSolveWindow->hide();
}

// Hands the two widget values straight to the cycle builder: the solver record is not written, and
// the window stays open for further use.
void SolveWin_cb_Create(MyInputSolveWindowUI* given) {
    MyInputSolveWindowUI* w = Held(PutGetSolveInputWindow, given);
    if (w) CreateCycleAction(w->Cycle->value(), w->Smooth->value());
}

void SolveWin_cb_CycleSettings(MyInputSolveWindowUI* given) {
    MyInputSolveWindowUI* w = Held(PutGetSolveInputWindow, given);
    if (!w) return;
    // A reference to the shared settings, so the two assignments take effect at once, without OK.
    CycleSettings& cs = GetCycleSettings();
    cs.CycleType = w->Cycle->value();
    cs.Smooth = w->Smooth->value();
}

void AboutWin_cb_OK(MyInputAboutWindowUI* given) {
    if (MyInputAboutWindowUI* w = Held(PutGetAboutInputWindow, given)) w->InputAboutWindow->hide();
}

// ---- mesostructure ---------------------------------------------------------------------

void MesoWin_cb_OK(MyInputMesoWindowUI* given) {
    MyInputMesoWindowUI* w = Held(PutGetMesoInputWindow, given);
    AllWinStruct* a = Records();
    if (!w || !a || !a->Meso) return;
    StoreMesoWinData(w, a->Meso);
    PrintMesoWinData(a->Meso);
    // Runs after the store, as it takes no arguments, and before the hide, so the window stays up
    // until the generator returns.
    MesoWinGenerate();
    w->InputMesoWindow->hide();
}

void MesoWin_callback(MyInputMesoWindowUI* given) {
    if (MyInputMesoWindowUI* w = Held(PutGetMesoInputWindow, given)) w->InputMesoWindow->hide();
}

// Repairs a range turned upside down by an edit. With 5 and 3 in the inputs, which = 0 (first
// number changed) gives 5 to 5, and any other which gives 3 to 3. The test uses the integers from
// TruncToInt, as MesoWin_cb_Apply does, but the input's own value is copied. Setting a value from
// code does not run the widget's callback, so the two inputs do not set each other off.
void MesoWin_cb_InputControl(int which, MyInputMesoWindowUI* given) {
    MyInputMesoWindowUI* w = Held(PutGetMesoInputWindow, given);
    if (!w) return;
    const int first = TruncToInt(w->MatNumBegin->value());
    const int last = TruncToInt(w->MatNumEnd->value());
    if (last >= first) return;
    // The number just changed wins: the other one follows it.
    if (which == 0) w->MatNumEnd->value(w->MatNumBegin->value());
    else w->MatNumBegin->value(w->MatNumEnd->value());
}

void MesoWin_cb_Apply(int what, MyInputMesoWindowUI* given) {
    MyInputMesoWindowUI* w = Held(PutGetMesoInputWindow, given);
    if (!w) return;
    const int first = TruncToInt(w->MatNumBegin->value());
    const int last = TruncToInt(w->MatNumEnd->value());
    // Visible and invisible share one function and differ in the last argument, 1 or 0. An unknown
    // what changes nothing.
    switch (what) {
        case 0: MesoWin_TransferEMaterial(first, last, w->EditEModul->value()); break;
        case 1: MesoWin_TransferMuMaterial(first, last, w->EditNu->value()); break;
        case 2: MesoWin_TransferVisibleMaterial(first, last, 1); break;
        case 3: MesoWin_TransferVisibleMaterial(first, last, 0); break;
        default: break;
    }
}

void MesoWin_cb_MaterialInfo(MyInputMesoWindowUI*) { MaterialInfo(); }

// ---- loads ---------------------------------------------------------------------------

namespace {
// Reads one new load from the widgets of either window. value() of a choice is the 0-based
// position in its menu, and it is stored as the flag itself, so reordering a menu would change
// what the entries mean.
OneLoad EntryFrom(Fl_Choice* prim, Fl_Choice* num, Fl_Choice* phy, Fl_Value_Input* val, Fl_Value_Input* pot) {
    // The braces zero the fields that are not set below.
    OneLoad e{};
    e.PrimFlag = prim->value();
    e.NumFlag = num->value();
    e.PhyFlag = phy->value();
    e.BCVal = val->value();
    e.BCPot = pot->value();
    return e;
}
}  // namespace

void LoadWin_ShowLoads(MyInputLoadWindowUI* given) {
    if (MyInputLoadWindowUI* w = Held(PutGetLoadInputWindow, given)) FillBrowser(w->LoadList, 2);
}

void LoadWin_ShowLoads3d(MyInputLoadWindowUI* given) {
    if (MyInputLoadWindowUI* w = Held(PutGetLoadInputWindow, given)) FillBrowser(w->LoadList3d, 3);
}

void LoadWin_cb_Add(MyInputLoadWindowUI* given) {
    MyInputLoadWindowUI* w = Held(PutGetLoadInputWindow, given);
    if (!w) return;
    LoadWinAdd(2, EntryFrom(w->PrimFlag, w->NumFlag, w->PhyFlag, w->BCVal, w->BCPot));
    // The list is shown again from the stored loads, not from the widgets, so the display follows
    // what LoadWinAdd did. Passing w saves another look in the holder.
    LoadWin_ShowLoads(w);
}

void LoadWin_cb_Add3d(MyInputLoadWindowUI* given) {
    MyInputLoadWindowUI* w = Held(PutGetLoadInputWindow, given);
    if (!w) return;
    // BCPot3d is inactive, so the user cannot edit it; its value is still read and passed on as
    // the exponent.
    LoadWinAdd(3, EntryFrom(w->PrimFlag3d, w->NumFlag3d, w->PhyFlag3d, w->BCVal3d, w->BCPot3d));
    LoadWin_ShowLoads3d(w);
}

void LoadWin_cb_DeleteOne(MyInputLoadWindowUI* given) {
    MyInputLoadWindowUI* w = Held(PutGetLoadInputWindow, given);
    if (!w) return;
    // The number counts from 1, as the lines of the display do: 2 names the second entry. It is
    // handed on without a range check here. After a delete the later entries may stand at other
    // numbers, hence the refill.
    LoadWinDelete(2, TruncToInt(w->DeleteNumber->value()));
    LoadWin_ShowLoads(w);
}

void LoadWin_cb_DeleteOne3d(MyInputLoadWindowUI* given) {
    MyInputLoadWindowUI* w = Held(PutGetLoadInputWindow, given);
    if (!w) return;
    LoadWinDelete(3, TruncToInt(w->DeleteNumber3d->value()));
    LoadWin_ShowLoads3d(w);
}

void LoadWin_cb_DeleteAll(MyInputLoadWindowUI* given) {
    MyInputLoadWindowUI* w = Held(PutGetLoadInputWindow, given);
    if (!w) return;
    LoadWinDeleteAll(2);
    LoadWin_ShowLoads(w);
}

void LoadWin_cb_DeleteAll3d(MyInputLoadWindowUI* given) {
    MyInputLoadWindowUI* w = Held(PutGetLoadInputWindow, given);
    if (!w) return;
    LoadWinDeleteAll(3);
    LoadWin_ShowLoads3d(w);
}

void LoadWin_cb_OK(int dim, MyInputLoadWindowUI* given) {
    MyInputLoadWindowUI* w = Held(PutGetLoadInputWindow, given);
    if (!w) return;
    // Any dim other than 3 is treated as the plane model, in the call below as well as in the
    // choice of the window to hide.
    const bool solid = dim == 3;
    // A refused confirmation (a solve is running) leaves the window open.
    if (!LoadWinOk(solid ? 3 : 2)) return;
    if (solid) {
        w->LoadWindow3d->hide();
    } else {
        // Refills the plane display before hiding it; OpenInputLoadWin refills both displays at
        // the next showing in any case.
        LoadWin_ShowLoads(w);
        w->LoadWindow->hide();
    }
}

// ---- file ---------------------------------------------------------------------------

void BaseWin_cb_OK(MyFileBaseWindowUI* given) {
    MyFileBaseWindowUI* w = Held(PutGetBaseFileWindow, given);
    if (!w) return;
    // A null value() must not reach the std::string constructor, so it becomes an empty name.
    const std::string base = w->FileInput->value() ? w->FileInput->value() : "";
    // The two check boxes are turned into one mode here, including the case where both are off.
    const int mode = FileWinMode(w->Save->value(), w->Open->value());
    // The three buttons choose the parts independently of each other, and the mode applies to all
    // of them.
    FileWinAction(mode, w->Geometry->value(), w->Loads->value(), w->Results->value(), base.c_str());
    // Saved results come with the history of the solve that made them.
    if (mode == kFileWinSave && w->Results->value()) SaveResultsHistory(base);
    w->FileBaseWindow->hide();
}

void BaseWin_callback(MyFileBaseWindowUI* given) {
    if (MyFileBaseWindowUI* w = Held(PutGetBaseFileWindow, given)) w->FileBaseWindow->hide();
}

// Keeps Save and Open from being on together. With Open on, ticking Save arrives as which = 0 and
// clears Open. Unticking a box fails the value() test and leaves the other alone, so both can be
// off. Clearing a box from code does not run its callback, so there is no return call.
void BaseWin_cb_SaveOpen(int which, MyFileBaseWindowUI* given) {
    MyFileBaseWindowUI* w = Held(PutGetBaseFileWindow, given);
    if (!w) return;
    if (which == 0 && w->Save->value()) w->Open->value(0);
    if (which == 1 && w->Open->value()) w->Save->value(0);
}
