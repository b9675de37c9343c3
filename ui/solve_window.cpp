// Layout of the solver window and its three menus. Entries marked inactive name
// solvers this program does not offer: they are shown greyed and cannot be chosen,
// so the solver codes that occur are 0, 1, 3 and 7.
#include "core/win_records.h"
#include "ui/history_window.h"
#include "ui/input_windows.h"
#include "ui/widget_helpers.h"

// The inactive entries also hold places: without "PCG (off)", "MG - Cycle" would move from
// position 3 to 2 and be stored as another solver code. New entries therefore belong after the
// last one, before the zero entry that ends the table.
Fl_Menu_Item MyInputSolveWindowUI::menu_SolverMethod[] = {
    {"Conjugate Gradient", 0, 0, 0, 0, FL_NORMAL_LABEL, 0, 14, 0},
    {"Gauss-Seidel", 0, 0, 0, 0, FL_NORMAL_LABEL, 0, 14, 0},
    {"PCG (off)", 0, 0, 0, FL_MENU_INACTIVE, FL_NORMAL_LABEL, 0, 14, 0},
    {"MG - Cycle", 0, 0, 0, 0, FL_NORMAL_LABEL, 0, 14, 0},
    {"MG - CS (off)", 0, 0, 0, FL_MENU_INACTIVE, FL_NORMAL_LABEL, 0, 14, 0},
    {"NL (off)", 0, 0, 0, FL_MENU_INACTIVE, FL_NORMAL_LABEL, 0, 14, 0},
    {"MG - V (off)", 0, 0, 0, FL_MENU_INACTIVE, FL_NORMAL_LABEL, 0, 14, 0},
    {"MGCG", 0, 0, 0, 0, FL_NORMAL_LABEL, 0, 14, 0},
    {"Jacobi (off)", 0, 0, 0, FL_MENU_INACTIVE, FL_NORMAL_LABEL, 0, 14, 0},
    {"Gauss-Seidel (lex,off)", 0, 0, 0, FL_MENU_INACTIVE, FL_NORMAL_LABEL, 0, 14, 0},
    {"Block Jacobi (off)", 0, 0, 0, FL_MENU_INACTIVE, FL_NORMAL_LABEL, 0, 14, 0},
    {0, 0, 0, 0, 0, 0, 0, 0, 0}};
// The store function keeps the menu position as the solver code.
static_assert(kSolverCG == 0 && kSolverGS == 1 && kSolverMGCycle == 3 && kSolverMGCG == 7);

// The position is the preconditioner code here too: 0 cycle, 1 CS, 2 V.
Fl_Menu_Item MyInputSolveWindowUI::menu_PreCondType[] = {
    {"MG - Cycle", 0, 0, 0, 0, FL_NORMAL_LABEL, 0, 14, 0},
    {"MG - CS", 0, 0, 0, 0, FL_NORMAL_LABEL, 0, 14, 0},
    {"MG - V", 0, 0, 0, 0, FL_NORMAL_LABEL, 0, 14, 0},
    {0, 0, 0, 0, 0, 0, 0, 0, 0}};
// This pins the constants, not the labels: swapping two menu rows still compiles, so table and
// constants must be changed together.
static_assert(kPreCondMGCycle == 0 && kPreCondMGCS == 1 && kPreCondMGV == 2);

// Cycle->value() returns 0 to 3 in this order, and the window starts on 0, the V-Cycle.
Fl_Menu_Item MyInputSolveWindowUI::menu_Cycle[] = {
    {"V-Cycle", 0, 0, 0, 0, FL_NORMAL_LABEL, 0, 14, 0},
    {"F-Cycle", 0, 0, 0, 0, FL_NORMAL_LABEL, 0, 14, 0},
    {"W-Cycle", 0, 0, 0, 0, FL_NORMAL_LABEL, 0, 14, 0},
    {"MyCycle", 0, 0, 0, 0, FL_NORMAL_LABEL, 0, 14, 0},
    {0, 0, 0, 0, 0, 0, 0, 0, 0}};

namespace {
// No step is set, so FLTK takes fractions and prints in %g form: a tolerance of 1e-06 appears as
// 1e-06 instead of rounding to 0. The limits lo and hi hold for dragging; a typed number is not
// clamped to them.
Fl_Value_Input* RangedInput(int x, int y, int w, int h, const char* label, double lo, double hi, double v) {
    Fl_Value_Input* o = new Fl_Value_Input(x, y, w, h, label);
    o->minimum(lo);
    o->maximum(hi);
    o->value(v);
    return o;
}

}  // namespace

// Sets the starting values and connects the callbacks. Each of the three error criteria has its
// button at x 200 and its tolerance at x 230 in the same row, at y 210, 232 and 255; the
// tolerances all start at 1e-06.
MyInputSolveWindowUI::MyInputSolveWindowUI() {
    // The window becomes the current group, so the widgets created until end() are its children
    // and share its lifetime.
    InputSolveWindow = new Fl_Double_Window(554, 571, "Solver Algorithm");
    InputSolveWindow->user_data(this);
    {
        // The label's room is the 135 pixels left of the button.
        OptFactor = LeftRoundButton(135, 65, 20, 20, "Optimal Relaxation", 1);
        OptFactor->labelsize(12);
    }
    { Omega = RangedInput(135, 40, 70, 20, "Relaxation Factor", 0, 100, 1); }
    {
        SolverMethod = new Fl_Choice(135, 15, 160, 20, "Solver Method");
        SolverMethod->down_box(FL_BORDER_BOX);
        // "Conjugate Gradient" fits beside the arrow at this size; an entry's own size
        // would override the choice's, so the entries take it too.
        SolverMethod->textsize(12);
        // Runs to the entry with the null label that closes the table, so that entry must stay. It
        // changes the shared static table itself, replacing the 14 written there.
        for (Fl_Menu_Item* m = menu_SolverMethod; m->label(); ++m) m->labelsize(12);
        SolverMethod->menu(menu_SolverMethod);
        SolverMethod->value(kSolverCG);
    }
    {
        OkButton = PlasticButton(270, 465, 60, 20, "OK", 248);
        OkButton->callback(cb_OK, this);
    }
    {
        CancelButton = PlasticButton(50, 460, 60, 20, "Cancel", 0);
        CancelButton->callback(cb_Cancel, this);
    }
    { Repititions = RangedInput(135, 100, 70, 20, "Repititions", 0, 100, 5); }
    {
        NLRadius = RangedInput(135, 150, 70, 20, "Non-Local Radius", 0, 100, 10);
        // An inactive input keeps its value: code that reads NLRadius still gets 10. The same
        // holds for the other inputs deactivated below.
        NLRadius->deactivate();
    }
    {
        LimitStrain = new Fl_Value_Input(265, 375, 70, 20, "Limit Elastic Strain");
        LimitStrain->value(0.0001);
        LimitStrain->deactivate();
    }
    {
        DuctileStrain = RangedInput(265, 400, 70, 20, "Ductility Strain Parameter", 0, 100, 0.00017);
        DuctileStrain->deactivate();
    }
    {
        LoadSteps = RangedInput(265, 430, 70, 20, "LoadSteps", 0, 10000, 20);
        LoadSteps->deactivate();
    }
    {
        BSpline = LeftRoundButton(315, 65, 20, 20, "use B-Splines", 0);
        BSpline->deactivate();
    }
    {
        BSplineOrder = RangedInput(315, 100, 70, 20, "B-Spline order", 1, 10, 2);
        // Orders are whole numbers, and with a step of 1 FLTK accepts only integers and shows no
        // decimals.
        BSplineOrder->step(1);
        BSplineOrder->deactivate();
    }
    { EuclidNorm = LeftRoundButton(200, 210, 20, 20, "Euclidean Norm", 0); }
    { RelEnergy = LeftRoundButton(200, 255, 20, 20, "Relative Error Energy", 0); }
    { EuclidNormTol = RangedInput(230, 210, 140, 20, nullptr, 0, 100, 1e-06); }
    { RelEnergyTol = RangedInput(230, 255, 140, 20, nullptr, 0, 100, 1e-06); }
    {
        PreCondType = new Fl_Choice(140, 290, 160, 20, "Preconditioner");
        PreCondType->down_box(FL_BORDER_BOX);
        PreCondType->textsize(14);
        PreCondType->menu(menu_PreCondType);
        // The starting value is a menu position, valid because the assertion above fixes this
        // constant at 0.
        PreCondType->value(kPreCondMGCycle);
    }
    {
        // The hex escape ends at the s, which is no hex digit. A letter from a to f or a digit in
        // that place would be read as part of the escape.
        YMsmooth = new Fl_Check_Button(225, 130, 170, 45, "with smoothed Young\xB4s Modulus");
        YMsmooth->down_box(FL_DOWN_BOX);
        // Inside alignment with wrapping breaks the long label within the widget's own 170 by 45
        // pixels instead of drawing it beside the box.
        YMsmooth->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_WRAP);
        YMsmooth->deactivate();
    }
    {
        Continue = new Fl_Check_Button(20, 320, 20, 35, "Continue computation");
        Continue->down_box(FL_DOWN_BOX);
        Continue->align(FL_ALIGN_RIGHT);
    }
    {
        MapCircleElem = new Fl_Check_Button(370, 175, 15, 20, "Map circle on elements");
        MapCircleElem->down_box(FL_DOWN_BOX);
        MapCircleElem->labelsize(10);
        MapCircleElem->deactivate();
    }
    {
        MapCircleInt = new Fl_Check_Button(370, 190, 15, 20, "Map circle on int.points");
        MapCircleInt->down_box(FL_DOWN_BOX);
        MapCircleInt->labelsize(10);
        MapCircleInt->deactivate();
    }
    {
        Cycle = new Fl_Choice(360, 15, 80, 20, "Cycle");
        Cycle->down_box(FL_BORDER_BOX);
        Cycle->textsize(14);
        Cycle->menu(menu_Cycle);
        Cycle->value(0);
        // Cycle and Smooth share this callback, which drops the widget argument, so the handler is
        // not told which of the two changed.
        Cycle->callback(cb_CycleSettings, this);
    }
    {
        CreateButton = PlasticButton(445, 15, 50, 45, "Create", 3);
        CreateButton->callback(cb_Create, this);
    }
    {
        Smooth = new Fl_Value_Input(360, 40, 80, 20, "Smooth");
        Smooth->value(1);
        Smooth->callback(cb_CycleSettings, this);
    }
    { RelEuclid = LeftRoundButton(200, 232, 20, 20, "Relative Error Euclid", 1); }
    { RelEuclidTol = RangedInput(230, 232, 140, 20, nullptr, 0, 100, 1e-06); }
    {
        SSOR = LeftRoundButton(420, 65, 20, 20, "SSOR", 0);
        SSOR->deactivate();
    }
    {
        CheckTime = new Fl_Value_Input(140, 510, 80, 20, "Check Time");
        CheckTime->value(10000);
        CheckTime->deactivate();
    }
    {
        HistoryPlot = new Fl_Check_Button(20, 355, 20, 30, "History plot");
        HistoryPlot->down_box(FL_DOWN_BOX);
        HistoryPlot->align(FL_ALIGN_RIGHT);
        // This check box acts as soon as it is clicked, whereas Continue has no callback here and
        // just holds its state.
        HistoryPlot->callback(cb_HistoryPlot, this);
    }
    // Beyond the layout table, after its widgets: the homogenization beside OK.
    {
        // OK ends at 270 + 60 = 330, which leaves a gap of ten pixels before this button; it ends
        // at 440, well within the window's 554.
        HomogenizeButton = PlasticButton(340, 465, 100, 20, "Homogenize", 0);
        HomogenizeButton->callback(cb_Homogenize, this);
    }
    // Ends the group, so that windows built afterwards do not become children of this one.
    InputSolveWindow->end();
}

// The void pointer is the this registered in the constructor; casting it back to the same type
// lets a plain FLTK callback reach the instance handler.
void MyInputSolveWindowUI::cb_OK(Fl_Widget*, void* v) { static_cast<MyInputSolveWindowUI*>(v)->OnOK(); }
void MyInputSolveWindowUI::cb_Cancel(Fl_Widget*, void* v) { static_cast<MyInputSolveWindowUI*>(v)->OnCancel(); }
void MyInputSolveWindowUI::cb_Create(Fl_Widget*, void* v) { static_cast<MyInputSolveWindowUI*>(v)->OnCreate(); }
void MyInputSolveWindowUI::cb_CycleSettings(Fl_Widget*, void* v) {
    static_cast<MyInputSolveWindowUI*>(v)->OnCycleSettings();
}
void MyInputSolveWindowUI::cb_HistoryPlot(Fl_Widget*, void* v) {
    // Goes straight to the history window without an instance handler. The button's value is 0 or
    // 1, and the comparison turns it into show or hide.
    ShowHistoryPlot(static_cast<MyInputSolveWindowUI*>(v)->HistoryPlot->value() != 0);
}
// The whole window object is passed on, so the SolveWin functions can read the widgets' current
// state themselves.
void MyInputSolveWindowUI::OnOK() { SolveWin_cb_OK(this); }
// Cancel goes to a function of its own, apart from the one OK calls.
void MyInputSolveWindowUI::OnCancel() { SolveWin_callback(this); }
void MyInputSolveWindowUI::OnCreate() { SolveWin_cb_Create(this); }
void MyInputSolveWindowUI::OnCycleSettings() { SolveWin_cb_CycleSettings(this); }
