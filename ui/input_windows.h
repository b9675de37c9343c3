// The input windows: geometry, mesh, solver, about, mesostructure, loads and file.
// Each class builds a fixed widget layout in its constructor (created hidden, shown
// by its opener); every widget callback is a static function that forwards to a
// one-line handler, which calls one of the window actions declared below.
#pragma once

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Browser.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_File_Input.H>
#include <FL/Fl_Int_Input.H>
#include <FL/Fl_Menu_Item.H>
#include <FL/Fl_Round_Button.H>
#include <FL/Fl_Text_Display.H>
#include <FL/Fl_Text_Editor.H>
#include <FL/Fl_Value_Input.H>
#include <FL/Fl_Value_Slider.H>

// Geometry window "Macroscale Geometry": specimen lengths and the model dimension.
class MyInputGeomWindowUI {
public:
    MyInputGeomWindowUI();
    Fl_Double_Window* InputGeomWindow;  // the window
    Fl_Value_Input* Length;             // GeomWinStruct.Length
    Fl_Value_Input* Height;             // GeomWinStruct.Height
    Fl_Value_Input* Depth;              // GeomWinStruct.Depth
    Fl_Value_Slider* DModel;            // model dimension of the next mesh (2 or 3)
    Fl_Button* OkButton;                // "OK"
    Fl_Button* CancelButton;            // "Cancel"

private:
    static void cb_OK(Fl_Widget*, void* v);
    static void cb_Cancel(Fl_Widget*, void* v);
    void OnOK();
    void OnCancel();
};

// Mesh window "Mesh": minimum degrees of freedom of the finest grid.
class MyInputMeshWindowUI {
public:
    MyInputMeshWindowUI();
    Fl_Double_Window* InputMeshWindow;  // the window
    Fl_Value_Input* MinDof;             // "Degrees of Freedom" -> MeshWinStruct.MinDof
    Fl_Button* OkButton;                // "OK"
    Fl_Button* CancelButton;            // "Cancel"
    Fl_Value_Input* MaxElemLength;      // "Max. Element Length"; inactive

private:
    static void cb_OK(Fl_Widget*, void* v);
    static void cb_Cancel(Fl_Widget*, void* v);
    void OnOK();
    void OnCancel();
};

// Solver window "Solver Algorithm": solver method, relaxation, convergence measures,
// preconditioner and the user multigrid cycle builder.
class MyInputSolveWindowUI {
public:
    MyInputSolveWindowUI();
    Fl_Double_Window* InputSolveWindow;  // the window
    Fl_Round_Button* OptFactor;          // "Optimal Relaxation" -> OptFactorFlag
    Fl_Value_Input* Omega;               // "Relaxation Factor"
    Fl_Choice* SolverMethod;             // "Solver Method" (menu_SolverMethod)
    Fl_Value_Input* Repititions;         // "Repititions"
    Fl_Value_Input* NLRadius;            // "Non-Local Radius"; inactive
    Fl_Value_Input* LimitStrain;         // "Limit Elastic Strain"; inactive
    Fl_Value_Input* DuctileStrain;       // "Ductility Strain Parameter"; inactive
    Fl_Value_Input* LoadSteps;           // "LoadSteps"; inactive
    Fl_Round_Button* BSpline;            // "use B-Splines"; inactive
    Fl_Value_Input* BSplineOrder;        // "B-Spline order"; inactive
    Fl_Round_Button* EuclidNorm;         // "Euclidean Norm" -> EuclidNormFlag
    Fl_Round_Button* RelEnergy;          // "Relative Error Energy" -> RelEnergyFlag
    Fl_Value_Input* EuclidNormTol;       // tolerance beside "Euclidean Norm"
    Fl_Value_Input* RelEnergyTol;        // tolerance beside "Relative Error Energy"
    Fl_Choice* PreCondType;              // "Preconditioner" (menu_PreCondType)
    Fl_Check_Button* YMsmooth;           // smoothed Young's modulus; inactive
    Fl_Check_Button* Continue;           // "Continue computation" -> ContinueFlag
    Fl_Check_Button* MapCircleElem;      // "Map circle on elements"; inactive
    Fl_Check_Button* MapCircleInt;       // "Map circle on int.points"; inactive
    Fl_Choice* Cycle;                    // "Cycle" (menu_Cycle), read by the cycle builder
    Fl_Value_Input* Smooth;              // "Smooth", read by the cycle builder
    Fl_Round_Button* RelEuclid;          // "Relative Error Euclid" -> RelEuclidFlag
    Fl_Value_Input* RelEuclidTol;        // tolerance beside "Relative Error Euclid"
    Fl_Round_Button* SSOR;               // "SSOR"; inactive
    Fl_Value_Input* CheckTime;           // "Check Time"; inactive
    Fl_Check_Button* HistoryPlot;        // "History plot": the convergence plot beside the main window
    Fl_Button* OkButton;                 // "OK"
    Fl_Button* CancelButton;             // "Cancel"
    Fl_Button* CreateButton;             // "Create"
    Fl_Button* HomogenizeButton;         // "Homogenize", beside "OK"

    static Fl_Menu_Item menu_SolverMethod[];
    static Fl_Menu_Item menu_PreCondType[];
    static Fl_Menu_Item menu_Cycle[];

private:
    static void cb_OK(Fl_Widget*, void* v);
    static void cb_Cancel(Fl_Widget*, void* v);
    static void cb_Create(Fl_Widget*, void* v);
    static void cb_HistoryPlot(Fl_Widget*, void* v);
    static void cb_CycleSettings(Fl_Widget*, void* v);
    static void cb_Homogenize(Fl_Widget*, void* v);
    void OnOK();
    void OnCancel();
    void OnCreate();
    void OnCycleSettings();
};

// About window "About Kestravo": a 420 x 288 picture and an "OK" button.
class MyInputAboutWindowUI {
public:
    MyInputAboutWindowUI();
    Fl_Double_Window* InputAboutWindow;  // the window
    Fl_Text_Editor* PictureHolder;       // 10 x 10 widget whose label image is the picture
    Fl_Button* OkButton;                 // "OK"

private:
    static void cb_OK(Fl_Widget*, void* v);
    void OnOK();
};

// The about picture: 420 x 288 pixels, 3 bytes per pixel, made before main runs.
Fl_RGB_Image* AboutPicture();

// Mesostructure window "Mesoscale Geometry": generator parameters, material-table
// edits by number range and read-outs of the finest grid.
class MyInputMesoWindowUI {
public:
    MyInputMesoWindowUI();
    Fl_Double_Window* InputMesoWindow;  // the window
    Fl_Value_Input* EMatrix;            // Young's modulus of the matrix
    Fl_Value_Input* EInclusion;         // Young's modulus of the inclusions
    Fl_Value_Input* MuMatrix;           // "Matrix": Poisson's ratio of the matrix
    Fl_Value_Input* MuInclusion;        // "Inclusion": Poisson's ratio of the inclusions
    Fl_Value_Input* MinSize;            // "Aggregate sizes"
    Fl_Value_Input* MaxSize;            // "to"
    Fl_Value_Input* VolFraction;        // "Volume Fraction"
    Fl_Round_Button* Fuller;            // "Fuller Curve"
    Fl_Value_Input* FullerExponent;     // "Exponent"
    Fl_Value_Slider* Smoothness;        // "rounded" ... "sharp"
    Fl_Value_Slider* Compactness;       // "compact" ... "longish"
    Fl_Text_Display* LongishLabel;      // "longish"
    Fl_Value_Slider* Deformed;          // "symmetric" ... "deformed"
    Fl_Value_Slider* Roughness;         // "smooth" ... "rough"
    Fl_Round_Button* DeformedOn;        // "I/O" of the deformation row
    Fl_Value_Input* EditEModul;         // editing "Young's Modulus"
    Fl_Value_Input* MatNumBegin;        // "Material Number": first of the range
    Fl_Value_Input* MatNumEnd;          // "to": last of the range
    Fl_Value_Input* EditNu;             // editing "Poisson's Ratio"
    Fl_Round_Button* Add;               // "Add?"
    Fl_Round_Button* RoughOn;           // "I/O" of the roughness row
    Fl_Value_Input* ElemSizeX;          // read-out la
    Fl_Value_Input* ElemSizeY;          // read-out lb
    Fl_Value_Input* ElemSizeZ;          // read-out lc
    Fl_Value_Input* SpecSizeX;          // read-out nex*la
    Fl_Value_Input* SpecSizeY;          // read-out ney*lb
    Fl_Value_Input* SpecSizeZ;          // read-out nez*lc
    Fl_Value_Input* ElemNumX;           // read-out nex
    Fl_Value_Input* ElemNumY;           // read-out ney
    Fl_Value_Input* ElemNumZ;           // read-out nez
    Fl_Text_Display* YoungRowLabel;     // "Young's Modulus" row label
    Fl_Text_Display* PoissonRowLabel;   // "Poisson's Ratio" row label
    Fl_Text_Display* SharpLabel;        // "sharp"
    Fl_Text_Display* DeformedLabel;     // "deformed"
    Fl_Text_Display* RoughLabel;        // "rough"
    Fl_Button* GenerateButton;          // "Generate"
    Fl_Button* CancelButton;            // "Cancel"
    Fl_Button* ApplyEButton;            // "Apply" (modulus)
    Fl_Button* ApplyNuButton;           // "Apply" (Poisson's ratio)
    Fl_Button* FinishButton;            // "Finish"
    Fl_Button* InfoButton;              // "Material Info "
    Fl_Button* InvisibleButton;         // "Invisible"
    Fl_Button* VisibleButton;           // "Visible"
    Fl_Int_Input* Seed;                 // "Seed": empty for none
    Fl_Value_Input* EItz;               // Young's modulus of the interfacial zone
    Fl_Value_Input* MuItz;              // "ITZ": its Poisson's ratio
    Fl_Choice* Placement;               // "Placement": random or dense (menu_Placement)
    Fl_Value_Input* ItzThickness;       // "ITZ voxels": thickness of the zone, 0 for none
    static Fl_Menu_Item menu_Placement[];

private:
    static void cb_Generate(Fl_Widget*, void* v);
    static void cb_Close(Fl_Widget*, void* v);
    static void cb_MatNumBegin(Fl_Widget*, void* v);
    static void cb_MatNumEnd(Fl_Widget*, void* v);
    static void cb_ApplyE(Fl_Widget*, void* v);
    static void cb_ApplyNu(Fl_Widget*, void* v);
    static void cb_Visible(Fl_Widget*, void* v);
    static void cb_Invisible(Fl_Widget*, void* v);
    static void cb_Info(Fl_Widget*, void* v);
    void OnGenerate();
    void OnClose();
    void OnInputControl(int which);
    void OnApply(int what);
    void OnInfo();
};

// Loads window "Loads and  Boundary Conditions", one window per model dimension.
class MyInputLoadWindowUI {
public:
    MyInputLoadWindowUI();
    Fl_Double_Window* LoadWindow;     // plane-model window
    Fl_Choice* PrimFlag;              // menu_PrimFlag
    Fl_Choice* NumFlag;               // menu_NumFlag
    Fl_Choice* PhyFlag;               // menu_PhyFlag
    Fl_Value_Input* BCVal;            // value of the new entry
    Fl_Browser* LoadList;             // list display
    Fl_Value_Input* DeleteNumber;     // 1-based entry number for "Delete"
    Fl_Value_Input* BCPot;            // profile exponent of the new entry
    Fl_Double_Window* LoadWindow3d;   // solid-model window
    Fl_Choice* PrimFlag3d;            // menu_PrimFlag3d
    Fl_Choice* NumFlag3d;             // menu_NumFlag3d
    Fl_Choice* PhyFlag3d;             // menu_PhyFlag3d
    Fl_Value_Input* BCVal3d;
    Fl_Browser* LoadList3d;
    Fl_Value_Input* DeleteNumber3d;
    Fl_Value_Input* BCPot3d;          // inactive: solid-model entries carry exponent 0
    Fl_Button* AddButton;             // "Add" of each window
    Fl_Button* OkButton;
    Fl_Button* DeleteButton;
    Fl_Button* DeleteAllButton;
    Fl_Button* AddButton3d;
    Fl_Button* OkButton3d;
    Fl_Button* DeleteButton3d;
    Fl_Button* DeleteAllButton3d;
    Fl_Box* PlaceHint;                // beside the list: where the menus' entry lies, what its value means
    Fl_Box* PlaceHint3d;

    // Writes the hint of the entry the menus of window dim (3: solid) now name.
    void ShowPlaceHint(int dim);

    static Fl_Menu_Item menu_PrimFlag[];
    static Fl_Menu_Item menu_NumFlag[];
    static Fl_Menu_Item menu_PhyFlag[];
    static Fl_Menu_Item menu_PrimFlag3d[];
    static Fl_Menu_Item menu_NumFlag3d[];
    static Fl_Menu_Item menu_PhyFlag3d[];

private:
    // Builds one of the two identical layouts.
    void Build(int dim);
    static void cb_Add(Fl_Widget*, void* v);
    static void cb_Add3d(Fl_Widget*, void* v);
    static void cb_OK(Fl_Widget*, void* v);
    static void cb_OK3d(Fl_Widget*, void* v);
    static void cb_Delete(Fl_Widget*, void* v);
    static void cb_Delete3d(Fl_Widget*, void* v);
    static void cb_DeleteAll(Fl_Widget*, void* v);
    static void cb_DeleteAll3d(Fl_Widget*, void* v);
    static void cb_Place(Fl_Widget*, void* v);
    static void cb_Place3d(Fl_Widget*, void* v);
    void OnAdd(int dim);
    void OnOK(int dim);
    void OnDelete(int dim);
    void OnDeleteAll(int dim);
};

// File window "File Load Save": save or open, which project files, base name.
class MyFileBaseWindowUI {
public:
    MyFileBaseWindowUI();
    Fl_Double_Window* FileBaseWindow;  // the window
    Fl_Check_Button* Save;             // "Save"
    Fl_Check_Button* Open;             // "Open"
    Fl_Round_Button* Geometry;         // "geometry": .mg1 and .mg2
    Fl_Round_Button* Loads;            // "Loads": .mg3
    Fl_File_Input* FileInput;          // "File_Input": base name
    Fl_Round_Button* Results;          // "Results": .mg4
    Fl_Button* OkButton;               // "OK"
    Fl_Button* CancelButton;           // "Cancel"
    Fl_Button* ChooseButton;           // "..." under the name: a file chooser that sets the base name

    // The chooser of "...": picking "specimen.mg2" (or any file of the project) puts
    // "specimen" into the name input; Cancel leaves it as it was.
    void OnChoose();

private:
    static void cb_OK(Fl_Widget*, void* v);
    static void cb_Cancel(Fl_Widget*, void* v);
    static void cb_Save(Fl_Widget*, void* v);
    static void cb_Open(Fl_Widget*, void* v);
    static void cb_Choose(Fl_Widget*, void* v);
    void OnOK();
    void OnCancel();
    void OnSave();
    void OnOpen();
};

// Holders: mode 0 stores *p, mode 1 fetches into *p, any other mode does nothing.
void PutGetGeomInputWindow(int mode, MyInputGeomWindowUI** p);
void PutGetMeshInputWindow(int mode, MyInputMeshWindowUI** p);
void PutGetSolveInputWindow(int mode, MyInputSolveWindowUI** p);
void PutGetAboutInputWindow(int mode, MyInputAboutWindowUI** p);
void PutGetMesoInputWindow(int mode, MyInputMesoWindowUI** p);
void PutGetLoadInputWindow(int mode, MyInputLoadWindowUI** p);
void PutGetBaseFileWindow(int mode, MyFileBaseWindowUI** p);

// Openers, called by the main window's buttons. The geometry, mesh and
// mesostructure windows are refilled from their records; all but the loads window
// are made modal. Each processes pending events once after showing.
void OpenInputGeomWin();
void OpenInputMeshWin();
void OpenInputSolveWin();
void OpenInputAboutWin();
void OpenInputMesoWin();
void OpenInputLoadWin();
void OpenFileBaseWin();

// Window actions. The window argument defaults to the held window (null: holder).
void GeomWin_cb_OK(MyInputGeomWindowUI* w = nullptr);
void GeomWin_callback(MyInputGeomWindowUI* w = nullptr);
void MeshWin_cb_OK(MyInputMeshWindowUI* w = nullptr);
void MeshWin_callback(MyInputMeshWindowUI* w = nullptr);
void SolveWin_cb_OK(MyInputSolveWindowUI* w = nullptr);
void SolveWin_callback(MyInputSolveWindowUI* w = nullptr);
void SolveWin_cb_Create(MyInputSolveWindowUI* w = nullptr);
// "Cycle" or "Smooth" changed: the cycle builder's settings follow the widgets.
void SolveWin_cb_CycleSettings(MyInputSolveWindowUI* w = nullptr);
void AboutWin_cb_OK(MyInputAboutWindowUI* w = nullptr);
void MesoWin_cb_OK(MyInputMesoWindowUI* w = nullptr);
void MesoWin_callback(MyInputMesoWindowUI* w = nullptr);
// which 0: the first number changed; 1: the last number changed. Keeps first <= last.
void MesoWin_cb_InputControl(int which, MyInputMesoWindowUI* w = nullptr);
// what 0: modulus, 1: Poisson's ratio, 2: visible, 3: invisible, for the number range.
void MesoWin_cb_Apply(int what, MyInputMesoWindowUI* w = nullptr);
void MesoWin_cb_MaterialInfo(MyInputMesoWindowUI* w = nullptr);
void LoadWin_cb_Add(MyInputLoadWindowUI* w = nullptr);
void LoadWin_cb_Add3d(MyInputLoadWindowUI* w = nullptr);
void LoadWin_cb_DeleteOne(MyInputLoadWindowUI* w = nullptr);
void LoadWin_cb_DeleteOne3d(MyInputLoadWindowUI* w = nullptr);
void LoadWin_cb_DeleteAll(MyInputLoadWindowUI* w = nullptr);
void LoadWin_cb_DeleteAll3d(MyInputLoadWindowUI* w = nullptr);
// dim 2 or 3: the OK of that model dimension's window.
void LoadWin_cb_OK(int dim = 2, MyInputLoadWindowUI* w = nullptr);
// Refill the list display of the plane (ShowLoads) or solid (ShowLoads3d) model.
void LoadWin_ShowLoads(MyInputLoadWindowUI* w = nullptr);
void LoadWin_ShowLoads3d(MyInputLoadWindowUI* w = nullptr);
void BaseWin_cb_OK(MyFileBaseWindowUI* w = nullptr);
void BaseWin_callback(MyFileBaseWindowUI* w = nullptr);
// which 0: "Save" toggled; 1: "Open" toggled. Switching one on switches the other off.
void BaseWin_cb_SaveOpen(int which, MyFileBaseWindowUI* w = nullptr);
