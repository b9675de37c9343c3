// Layout of the mesostructure window: generator parameters, the material-number
// range with its modulus, ratio and visibility edits, and the read-outs of the finest
// grid. Positions are x, y, width, height in creation order.
#include "ui/input_windows.h"
#include "ui/widget_helpers.h"

#include "core/win_records.h"

namespace {
// Makes an input with a starting value and leaves the step at FLTK's default of 0, so fractions
// can be typed and the number is shown in %g form: 0.2 appears as 0.2, 100000 as 100000. A null
// label, as for EMatrix, draws no text.
Fl_Value_Input* ValueInput(int x, int y, int w, int h, const char* label, double v) {
    Fl_Value_Input* o = new Fl_Value_Input(x, y, w, h, label);
    o->value(v);
    return o;
}

// A text display used only to carry a label beside or behind a row.
Fl_Text_Display* LabelHolder(int x, int y, int w, int h, const char* label, Fl_Align align) {
    Fl_Text_Display* o = new Fl_Text_Display(x, y, w, h, label);
    // With no box and no text buffer the display paints nothing of its own; the align flag puts
    // the label outside it. LongishLabel stands at x 307 with FL_ALIGN_LEFT, so its text ends near
    // 307, in the gap after the slider that ends at 125 + 130 = 255.
    o->box(FL_NO_BOX);
    o->align(align);
    return o;
}

// A horizontal slider from 0 at the left to 1 at the right, starting in the middle. Its own label
// names the 0 end and a LabelHolder in the same row names the 1 end: Compactness runs from
// "compact" at 0 to "longish" at 1.
Fl_Value_Slider* ShapeSlider(int x, int y, int w, int h, const char* label) {
    Fl_Value_Slider* o = new Fl_Value_Slider(x, y, w, h, label);
    o->type(FL_HOR_SLIDER);
    o->minimum(0);
    o->maximum(1);
    o->value(0.5);
    o->color(static_cast<Fl_Color>(7));
    o->align(FL_ALIGN_LEFT);
    return o;
}

// Makes a field for numbers the program writes: value() still works on an inactive input, but the
// user can neither type in it nor drag it.
Fl_Value_Input* ReadOut(int x, int y, int w, int h, const char* label, double step) {
    Fl_Value_Input* o = new Fl_Value_Input(x, y, w, h, label);
    // The step decides how many decimals FLTK prints: with 1e-05 an element size shows five
    // places, with 1 a count shows none.
    o->step(step);
    // Seven characters ("0.78125") fit the 52-pixel boxes at this size.
    o->textsize(11);
    o->labelsize(13);
    o->deactivate();
    return o;
}

// Takes material numbers from 0 to 16; the whole step lets only integers be typed. The limits act
// when the value is dragged, while FLTK does not clamp a number that is typed.
Fl_Value_Input* MaterialNumber(int x, int y, int w, int h, const char* label) {
    Fl_Value_Input* o = new Fl_Value_Input(x, y, w, h, label);
    o->minimum(0);
    o->maximum(16);
    o->step(1);
    return o;
}
}  // namespace

// Placement->value() is a position in this table, random 0 and dense 1, so the order must stay in
// step with the kPlacement constants. FLTK keeps a pointer to the table instead of copying it,
// hence the static storage; the zero entry ends it.
Fl_Menu_Item MyInputMesoWindowUI::menu_Placement[] = {
    {"random", 0, 0, 0, 0, FL_NORMAL_LABEL, 0, 11, 0},
    {"dense", 0, 0, 0, 0, FL_NORMAL_LABEL, 0, 11, 0},
    {0, 0, 0, 0, 0, 0, 0, 0, 0}};

// Three columns at x 125, 195 and 265 hold matrix, inclusion and interfacial zone, with Young's
// modulus in the upper row and Poisson's ratio in the lower. Widgets join the window in creation
// order, which is also the order the Tab key follows, so moving a block changes the keyboard path.
MyInputMesoWindowUI::MyInputMesoWindowUI() {
    // A new window opens itself as FLTK's current group, so the widgets created from here to end()
    // become its children and are deleted with it.
    InputMesoWindow = new Fl_Double_Window(372, 594, "Mesoscale Geometry");
    InputMesoWindow->user_data(this);
    {
        // The row labels run from the window's edge to the first input at 125.
        YoungRowLabel = LabelHolder(-5, 15, 15, 20, "Young's Modulus", FL_ALIGN_RIGHT);
        YoungRowLabel->labelsize(13);
    }
    { EMatrix = ValueInput(125, 15, 60, 20, nullptr, 100000); }
    { EInclusion = ValueInput(195, 15, 60, 20, nullptr, 200000); }
    {
        MuMatrix = ValueInput(125, 38, 60, 20, "Matrix", 0.2);
        // The label goes under the lower input and so names the whole column, the modulus above it
        // included.
        MuMatrix->align(FL_ALIGN_BOTTOM_LEFT);
    }
    {
        MuInclusion = ValueInput(195, 38, 60, 20, "Inclusion", 0.2);
        MuInclusion->align(FL_ALIGN_BOTTOM_LEFT);
    }
    { MinSize = ValueInput(125, 98, 55, 20, "Aggregate sizes", 8); }
    { MaxSize = ValueInput(200, 98, 55, 20, "to", 32); }
    { VolFraction = ValueInput(125, 123, 55, 20, "Volume Fraction", 0.4); }
    { Fuller = LeftRoundButton(125, 150, 20, 20, "Fuller Curve", 1); }
    { FullerExponent = ValueInput(220, 150, 35, 20, "Exponent", 0.5); }
    { Smoothness = ShapeSlider(125, 210, 130, 20, "rounded"); }
    { Compactness = ShapeSlider(125, 185, 130, 20, "compact"); }
    { LongishLabel = LabelHolder(307, 185, 20, 20, "longish", FL_ALIGN_LEFT); }
    { Deformed = ShapeSlider(125, 260, 130, 20, "symmetric"); }
    { Roughness = ShapeSlider(125, 235, 130, 20, "smooth"); }
    { DeformedOn = LeftRoundButton(31, 259, 25, 25, "I/O", 0); }
    { SharpLabel = LabelHolder(298, 210, 18, 20, "sharp", FL_ALIGN_LEFT); }
    {
        GenerateButton = PlasticButton(275, 320, 75, 20, "Generate", 222);
        GenerateButton->callback(cb_Generate, this);
    }
    {
        CancelButton = PlasticButton(283, 458, 60, 20, "Cancel", 0);
        // Cancel shares cb_Close with Finish, so both buttons run the same action; a difference
        // between them needs a second callback.
        CancelButton->callback(cb_Close, this);
    }
    { DeformedLabel = LabelHolder(321, 260, 18, 20, "deformed", FL_ALIGN_LEFT); }
    { RoughLabel = LabelHolder(300, 235, 10, 20, "rough", FL_ALIGN_LEFT); }
    {
        EditEModul = ValueInput(121, 372, 85, 20, "Young's Modulus", 100000);
        EditEModul->labelsize(13);
    }
    {
        MatNumBegin = MaterialNumber(122, 322, 56, 20, "Material Number");
        MatNumBegin->labelsize(13);
        MatNumBegin->callback(cb_MatNumBegin, this);
    }
    {
        ApplyEButton = PlasticButton(210, 372, 45, 20, "Apply", 232);
        // Modulus and ratio have an Apply button each, so one can be changed for the material
        // range without the other.
        ApplyEButton->callback(cb_ApplyE, this);
    }
    {
        MatNumEnd = MaterialNumber(195, 320, 60, 22, "to");
        MatNumEnd->callback(cb_MatNumEnd, this);
    }
    {
        EditNu = ValueInput(121, 397, 85, 20, "Poisson's Ratio", 0.2);
        EditNu->step(0.01);
    }
    {
        ApplyNuButton = PlasticButton(210, 394, 45, 20, "Apply", 232);
        ApplyNuButton->callback(cb_ApplyNu, this);
    }
    {
        FinishButton = PlasticButton(210, 419, 45, 20, "Finish", 89);
        FinishButton->callback(cb_Close, this);
    }
    { Add = LeftRoundButton(176, 291, 20, 20, "Add?", 0); }
    { PoissonRowLabel = LabelHolder(-5, 37, 15, 20, "Poisson's Ratio", FL_ALIGN_RIGHT); }
    {
        InfoButton = PlasticButton(120, 419, 85, 20, "Material Info ", 79);
        InfoButton->callback(cb_Info, this);
    }
    { RoughOn = LeftRoundButton(31, 235, 25, 25, "I/O", 0); }
    { ElemSizeX = ReadOut(125, 492, 52, 20, "Element Size", 1e-05); }
    { ElemSizeY = ReadOut(195, 492, 55, 20, "x ", 1e-05); }
    { ElemSizeZ = ReadOut(268, 493, 55, 20, "x ", 1e-05); }
    { SpecSizeX = ReadOut(125, 517, 52, 20, "Specimen Size", 1); }
    { SpecSizeY = ReadOut(195, 517, 55, 20, "x ", 1); }
    { SpecSizeZ = ReadOut(268, 517, 55, 20, "x ", 1); }
    { ElemNumX = ReadOut(125, 543, 52, 20, "Element Number", 1); }
    { ElemNumY = ReadOut(195, 543, 55, 20, "x ", 1); }
    { ElemNumZ = ReadOut(268, 543, 55, 20, "x ", 1); }
    {
        InvisibleButton = PlasticButton(275, 390, 60, 15, "Invisible", 255);
        InvisibleButton->selection_color(static_cast<Fl_Color>(55));
        InvisibleButton->labelsize(12);
        InvisibleButton->callback(cb_Invisible, this);
    }
    {
        VisibleButton = PlasticButton(275, 370, 60, 15, "Visible", 3);
        VisibleButton->labelsize(12);
        VisibleButton->callback(cb_Visible, this);
    }
    {
        // An integer text field rather than a value input, because it can be empty: no seed stays
        // distinct from seed 0.
        Seed = new Fl_Int_Input(290, 296, 60, 20, "Seed");
        Seed->tooltip("Restarts the random grains from this number at each Generate; empty for none");
    }
    {
        EItz = ValueInput(265, 15, 60, 20, nullptr, 70000);
        EItz->tooltip("Young's modulus of the interfacial zone around each grain");
    }
    {
        MuItz = ValueInput(265, 38, 60, 20, "ITZ", 0.2);
        MuItz->align(FL_ALIGN_BOTTOM_LEFT);
        MuItz->tooltip("Poisson's ratio of the interfacial zone around each grain");
    }
    {
        Placement = new Fl_Choice(290, 98, 65, 20, "Placement");
        Placement->align(FL_ALIGN_TOP);
        Placement->down_box(FL_BORDER_BOX);
        Placement->menu(menu_Placement);
        Placement->textsize(11);
        Placement->value(kPlacementRandom);
        Placement->tooltip("random: random trial centres until a grain fits; dense: a random centre among all "
                           "where the grain fits, from which it settles against its neighbours, with the Fuller "
                           "curve when it is on");
    }
    {
        // Starts at 0, which by the tooltip means no zone, although EItz and MuItz already show
        // values.
        ItzThickness = ValueInput(315, 123, 40, 20, "ITZ voxels", 0);
        ItzThickness->minimum(0);
        ItzThickness->maximum(10000);
        ItzThickness->step(1);
        ItzThickness->tooltip("Thickness of the interfacial zone around each grain in voxels; 0 for none");
    }
    // Closes the group; otherwise a widget or window created later would be added to this one.
    InputMesoWindow->end();
}

// FLTK calls a plain function with the pointer given to callback(). These static functions cast it
// back to the window object, so what is registered must be exactly this, of this type.
void MyInputMesoWindowUI::cb_Generate(Fl_Widget*, void* v) { static_cast<MyInputMesoWindowUI*>(v)->OnGenerate(); }
void MyInputMesoWindowUI::cb_Close(Fl_Widget*, void* v) { static_cast<MyInputMesoWindowUI*>(v)->OnClose(); }
// The two ends of the material range share one handler: 0 says the first number changed, 1 the
// last.
void MyInputMesoWindowUI::cb_MatNumBegin(Fl_Widget*, void* v) {
    static_cast<MyInputMesoWindowUI*>(v)->OnInputControl(0);
}
void MyInputMesoWindowUI::cb_MatNumEnd(Fl_Widget*, void* v) { static_cast<MyInputMesoWindowUI*>(v)->OnInputControl(1); }
// The four edits of the material range share OnApply, told apart by a code: 0 Young's modulus, 1
// Poisson's ratio, 2 visible, 3 invisible. MesoWin_cb_Apply receives the same code, so both sides
// must change together.
void MyInputMesoWindowUI::cb_ApplyE(Fl_Widget*, void* v) { static_cast<MyInputMesoWindowUI*>(v)->OnApply(0); }
void MyInputMesoWindowUI::cb_ApplyNu(Fl_Widget*, void* v) { static_cast<MyInputMesoWindowUI*>(v)->OnApply(1); }
void MyInputMesoWindowUI::cb_Visible(Fl_Widget*, void* v) { static_cast<MyInputMesoWindowUI*>(v)->OnApply(2); }
void MyInputMesoWindowUI::cb_Invisible(Fl_Widget*, void* v) { static_cast<MyInputMesoWindowUI*>(v)->OnApply(3); }
void MyInputMesoWindowUI::cb_Info(Fl_Widget*, void* v) { static_cast<MyInputMesoWindowUI*>(v)->OnInfo(); }
// The handlers hand over the whole window object, so the MesoWin functions can reach its widgets
// directly.
void MyInputMesoWindowUI::OnGenerate() { MesoWin_cb_OK(this); }
void MyInputMesoWindowUI::OnClose() { MesoWin_callback(this); }
void MyInputMesoWindowUI::OnInputControl(int which) { MesoWin_cb_InputControl(which, this); }
void MyInputMesoWindowUI::OnApply(int what) { MesoWin_cb_Apply(what, this); }
void MyInputMesoWindowUI::OnInfo() { MesoWin_cb_MaterialInfo(this); }
