// Start-up and main window under a display: the state MainRoutine leaves before the
// event loop, the main window's layout widget by widget in creation order, every
// active control reaching its view setter, the window buttons opening their windows,
// and the window hooks the computation calls.
#include <gtest/gtest.h>

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Valuator.H>
#include <GL/gl.h>

#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/run_control.h"
#include "core/solve_block.h"
#include "core/ui_hooks.h"
#include "core/win_records.h"
#include "glview/draw_structure.h"
#include "glview/graphics_window.h"
#include "graphics/graphic_block.h"
#include "support/capture.h"
#include "support/view_model.h"
#include "ui/file_chooser.h"
#include "ui/input_windows.h"
#include "ui/main_routine.h"
#include "ui/main_window.h"

namespace {

// NaN compares unequal even to itself, so a reader of this marker must use std::isnan; a test with
// == would never match.
constexpr double kNoValue = NAN;  // the row does not check a value
// FLTK colours are unsigned indexes, so -1 cannot collide with a colour listed in the table.
constexpr int kNoColour = -1;

// Looks the window up in its holder on each call instead of caching it. The callers dereference
// the result straight away, so it may be used only after the suite's set-up has run
// MainRoutineSetup.
MyMainWindowUI* MainWin() {
    MyMainWindowUI* w = nullptr;
    PutGetMainWindow(kHolderFetch, &w);
    return w;
}

// The index is the widget's creation order and equals its row number in LayoutTable: child 18 is
// "Color Palette", child 50 is "Read Image". Creating a widget earlier in the window shifts all
// later numbers, so the ranges, the setter cases and the button cases below must then be
// renumbered along with the table.
Fl_Widget* Child(int i) { return MainWin()->MainWindow->child(i); }

// The tests share one started application, and what one of them changes stays changed for the
// next. GoogleTest runs them in definition order by default. The layout and range tests expect
// start values (Zoom at 1, Level reaching up to 1), so they have to stay ahead of the tests that
// move those controls.
class MainWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // GoogleTest calls this again on each round of a repeated run. The static flag survives
        // those rounds, so the start-up code still runs once per process.
        static bool started = false;
        if (started) return;
        started = true;
        // Start-up output is captured and dropped so that it does not mix with the test log.
        std::string out = CaptureStdout([] { MainRoutineSetup(); });
        (void)out;
    }
};

// 1. What start-up leaves behind before the event loop.
TEST_F(MainWindowTest, StartUpFillsHoldersAndRecords) {
    // The 123 must not become the dimension: the call has to answer 2, and a later test still
    // expects 2 from GetModelDim().
    EXPECT_EQ(PutGetModelDim(1, 123), 2);

    AllWinStruct* all = nullptr;
    PutGetAllWinStruct(kHolderFetch, &all);
    // These checks are ASSERTs because the lines below dereference the pointers; a failed ASSERT
    // leaves the test at once, while a failed EXPECT would run on into a null pointer.
    ASSERT_NE(all, nullptr);
    ASSERT_NE(all->Geom, nullptr);
    ASSERT_NE(all->Mesh, nullptr);
    ASSERT_NE(all->Meso, nullptr);
    ASSERT_NE(all->Load, nullptr);
    ASSERT_NE(all->Solve, nullptr);

    // The windows' initial values: lengths 100, 20000 degrees of freedom.
    EXPECT_EQ(all->Geom->Length, 100.0);
    EXPECT_EQ(all->Geom->Height, 100.0);
    EXPECT_EQ(all->Geom->Depth, 100.0);
    EXPECT_EQ(all->Mesh->MinDof, 20000);

    // The mesostructure window's widgets against the record's documented start values.
    const MesoWinStruct d = DefaultMesoWinStruct();
    // Comparing field by field lets a failure name the field. A field added to MesoWinStruct is
    // not covered until it gets its own line here.
    const MesoWinStruct& m = *all->Meso;
    EXPECT_EQ(m.E_Matrix, d.E_Matrix);
    EXPECT_EQ(m.E_Inclusion, d.E_Inclusion);
    EXPECT_EQ(m.Mu_Matrix, d.Mu_Matrix);
    EXPECT_EQ(m.Mu_Inclusion, d.Mu_Inclusion);
    EXPECT_EQ(m.MinSize, d.MinSize);
    EXPECT_EQ(m.MaxSize, d.MaxSize);
    EXPECT_EQ(m.VolFraction, d.VolFraction);
    EXPECT_EQ(m.FullerFlag, d.FullerFlag);
    EXPECT_EQ(m.FullerExponent, d.FullerExponent);
    EXPECT_EQ(m.Smoothness, d.Smoothness);
    EXPECT_EQ(m.Compactness, d.Compactness);
    EXPECT_EQ(m.Roughness, d.Roughness);
    EXPECT_EQ(m.Deformed, d.Deformed);
    EXPECT_EQ(m.RoughFlag, d.RoughFlag);
    EXPECT_EQ(m.DeformedFlag, d.DeformedFlag);
    EXPECT_EQ(m.AddFlag, d.AddFlag);
    EXPECT_EQ(m.MatNumBegin, d.MatNumBegin);
    EXPECT_EQ(m.MaterialNumEnd, d.MaterialNumEnd);

    EXPECT_EQ(all->Load->num_loads, 0);
    EXPECT_EQ(all->Load->num_loads3d, 0);

    // The solver record is not filled at start-up: every byte stays zero.
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(all->Solve);
    // Checking raw bytes covers padding and any field added later, without naming them. ASSERT
    // stops at the first non-zero byte; EXPECT could print one failure per byte of the record.
    for (size_t i = 0; i < sizeof(SolveWinStruct); ++i) ASSERT_EQ(bytes[i], 0) << "byte " << i;

    ASSERT_NE(GetGraphicBlock(), nullptr);
    EXPECT_STREQ(GetGraphicBlock()->SelectObject, "Nothing");
    ASSERT_NE(GetSolveBlock(), nullptr);
    EXPECT_EQ(GetSolveBlock()->MeshFlag, 0);
    EXPECT_EQ(GetSolveBlock()->NumLevels, 0);
}

// The input windows the start-up created, fetched from their holders.
struct InputWindows {
    MyInputGeomWindowUI* geom = nullptr;
    MyInputMeshWindowUI* mesh = nullptr;
    MyInputMesoWindowUI* meso = nullptr;
    MyInputLoadWindowUI* load = nullptr;
    MyInputSolveWindowUI* solve = nullptr;
    MyInputAboutWindowUI* about = nullptr;
    MyFileBaseWindowUI* file = nullptr;
    // The members start as null, so a window that its holder does not deliver can still be seen as
    // missing through All(). The tests assert All() before they follow any of these pointers.
    InputWindows() {
        PutGetGeomInputWindow(kHolderFetch, &geom);
        PutGetMeshInputWindow(kHolderFetch, &mesh);
        PutGetMesoInputWindow(kHolderFetch, &meso);
        PutGetLoadInputWindow(kHolderFetch, &load);
        PutGetSolveInputWindow(kHolderFetch, &solve);
        PutGetAboutInputWindow(kHolderFetch, &about);
        PutGetBaseFileWindow(kHolderFetch, &file);
    }
    bool All() const { return geom && mesh && meso && load && solve && about && file; }
};

TEST_F(MainWindowTest, StartUpShowsOnlyTheMainWindow) {
    MyMainWindowUI* main = MainWin();
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(main->MainWindow->shown());
    EXPECT_STREQ(main->MainWindow->label(), "KESTRAVO");
    EXPECT_EQ(main->MainWindow->w(), 1013);
    EXPECT_EQ(main->MainWindow->h(), 695);
    // In FLTK a group that is its own resizable scales its children in proportion when it is
    // resized. With a null resizable the children would keep their size and place.
    EXPECT_EQ(main->MainWindow->resizable(), main->MainWindow);

    MyGraphicsWindow* gl = nullptr;
    PutGetGraphicWindow(kHolderFetch, &gl);
    // The holder, the main window's member and child 0 must all be the same object; the redraw
    // hook and the picture test depend on reaching the view that is on screen.
    EXPECT_EQ(gl, main->GraphicsWindow);
    EXPECT_EQ(main->MainWindow->child(0), static_cast<Fl_Widget*>(gl));

    const InputWindows w;
    ASSERT_TRUE(w.All());
    // shown() tells whether a window is open on the display. The objects already exist, as All()
    // has just proved, so this checks that start-up built the windows without opening them. The
    // load record owns two windows, and both are checked.
    EXPECT_FALSE(w.geom->InputGeomWindow->shown());
    EXPECT_FALSE(w.mesh->InputMeshWindow->shown());
    EXPECT_FALSE(w.meso->InputMesoWindow->shown());
    EXPECT_FALSE(w.load->LoadWindow->shown());
    EXPECT_FALSE(w.load->LoadWindow3d->shown());
    EXPECT_FALSE(w.solve->InputSolveWindow->shown());
    EXPECT_FALSE(w.about->InputAboutWindow->shown());
    EXPECT_FALSE(w.file->FileBaseWindow->shown());
}

// 2. The layout, one row per widget in creation order.
struct WidgetRow {
    const char* label;  // nullptr: no label
    int x, y, w, h;
    // Hidden and inactive are separate FLTK flags. "Redraw" is visible but inactive, "EX" is
    // hidden but active, and "max(x)" is both.
    bool hidden;
    bool inactive;
    double value;  // valuator value or button state; kNoValue: not checked
    int colour;    // kNoColour: not checked
};

const std::vector<WidgetRow>& LayoutTable() {
    // Built at the first call and kept. The row position is the test data, so a new widget's row
    // belongs at the place where the widget is created, not at the end. Three "View" rows share
    // one rectangle; the first is hidden and the other two are visible and overlap.
    static const std::vector<WidgetRow> rows = {
        {nullptr, 0, 0, 995, 545, false, false, kNoValue, 7},
        {"Redraw", 710, 590, 20, 20, false, true, 1, kNoColour},
        {"Zoom", 615, 570, 85, 20, false, false, 1, 48},
        {"x", 715, 570, 40, 15, false, false, 1, kNoColour},
        {"x ", 438, 646, 60, 13, true, true, kNoValue, kNoColour},
        {"max(x)", 499, 646, 55, 13, true, true, kNoValue, kNoColour},
        {"y ", 438, 668, 60, 10, true, true, kNoValue, kNoColour},
        {"max(y)", 499, 668, 52, 10, true, true, kNoValue, kNoColour},
        {nullptr, 995, 0, 20, 545, false, false, 0, 53},
        {nullptr, 0, 545, 995, 20, false, false, 0, 53},
        {"View", 400, 570, 130, 20, true, false, kNoValue, kNoColour},
        {"View", 400, 570, 130, 20, false, false, kNoValue, kNoColour},
        {"View", 400, 570, 130, 20, false, false, kNoValue, kNoColour},
        {"Macro", 10, 570, 60, 20, false, false, 0, 218},
        {"Mesh", 75, 570, 60, 20, false, false, 0, 218},
        {"Meso", 140, 570, 60, 20, false, false, 0, 218},
        {"Loads", 205, 570, 60, 20, false, false, 0, 218},
        {"Solve", 270, 570, 60, 20, false, false, 0, 218},
        {"Color Palette", 755, 628, 95, 20, false, false, 0, kNoColour},
        {"Level", 400, 595, 130, 15, false, true, 0, kNoColour},
        {"Cont.", 917, 592, 15, 15, false, false, 0, 2},
        {"Pause", 917, 572, 15, 15, false, false, 0, 3},
        {"Step", 942, 572, 15, 15, false, false, 0, 4},
        {"Stop", 942, 592, 15, 15, false, false, 0, 1},
        {"Deflect", 615, 590, 85, 20, false, false, 1, kNoColour},
        {"Frames", 615, 610, 85, 20, false, false, 1, kNoColour},
        {nullptr, 995, 545, 20, 20, false, false, 0, kNoColour},
        {"File", 10, 595, 60, 20, false, false, 0, 208},
        {"Energy", 270, 595, 60, 20, false, true, 0, 95},
        {"EX", 223, 671, 25, 20, true, false, 0, 88},
        {"PSave", 140, 620, 60, 20, false, true, 0, 92},
        {nullptr, 205, 620, 60, 20, false, true, 1, 92},
        {"RX", 799, 572, 50, 15, false, false, 0, 48},
        {"RZ", 799, 592, 50, 15, false, false, 0, 48},
        {"Z", 615, 630, 85, 20, false, false, 0, kNoColour},
        {"Smooth", 140, 595, 60, 20, false, false, 0, 63},
        {nullptr, 205, 595, 60, 20, false, false, 0, 63},
        {"PostSmooth", 535, 570, 20, 20, false, false, 1, kNoColour},
        {"Iso", 965, 621, 35, 20, false, false, 0, kNoColour},
        {"Grid", 900, 640, 20, 20, false, true, 0, kNoColour},
        {"B.C.", 900, 620, 20, 20, false, false, 0, kNoColour},
        {"Draw Node", 910, 651, 20, 20, true, false, 0, kNoColour},
        {"Patch", 900, 661, 20, 20, false, true, 1, kNoColour},
        {"Size", 975, 650, 35, 15, true, false, 10, kNoColour},
        {"Thick", 965, 662, 35, 20, false, true, 2, kNoColour},
        {"Extr.", 965, 641, 35, 20, false, false, 0, kNoColour},
        {"Data Image", 10, 644, 85, 20, false, false, 0, 208},
        {"Screenshot", 10, 668, 85, 20, false, false, 0, 208},
        {"Sequence", 97, 646, 20, 20, false, true, 0, kNoColour},
        {"Sequence", 97, 669, 20, 20, false, true, 0, kNoColour},
        {"Read Image", 10, 620, 85, 20, false, false, 0, 208},
        {"Rotate-3D", 480, 670, 20, 20, true, false, 0, kNoColour},
        {"Draw Frame", 810, 680, 20, 20, true, false, 0, kNoColour},
        {"Detail", 400, 613, 130, 15, false, true, 0, kNoColour},
        {nullptr, 756, 572, 15, 15, false, false, 0, 176},
        {nullptr, 756, 591, 15, 15, false, false, 0, 216},
        {nullptr, 710, 608, 20, 20, false, true, 0, kNoColour},
        {"TEST1", 565, 653, 85, 21, true, false, 0, kNoColour},
        {"TEST2", 565, 675, 85, 20, true, false, 0, kNoColour},
        {"GoL", 660, 650, 25, 25, true, false, 0, 247},
        {"x", 285, 646, 115, 15, true, true, kNoValue, kNoColour},
        {"y", 285, 668, 115, 15, true, true, kNoValue, kNoColour},
        {"Section", 205, 657, 60, 20, false, false, 0, 198},
        {"FinerSplines", 910, 680, 20, 20, true, false, 0, kNoColour},
        {"Factor", 975, 680, 35, 15, true, false, 2, kNoColour},
        {"Sxx", 650, 675, 25, 20, true, false, 0, 247},
        {"Syy", 675, 675, 25, 20, true, false, 0, 247},
        {"Sxy", 700, 675, 25, 20, true, false, 0, 247},
        {"Cir", 685, 650, 25, 20, true, false, 0, 247},
        {"E1", 185, 670, 20, 20, true, false, 0, kNoColour},
        {"E2", 204, 670, 20, 20, true, false, 0, kNoColour},
        {"EY", 247, 671, 25, 20, true, false, 0, kNoColour},
        {"GO", 290, 625, 25, 20, true, false, 0, kNoColour},
        {"About", 358, 648, 60, 20, false, false, 0, 208},
        {"Kestravo", 495, 646, 20, 25, false, false, kNoValue, kNoColour},
        {"Export", 97, 621, 41, 19, false, false, kNoValue, kNoColour},
    };
    return rows;
}

TEST_F(MainWindowTest, LayoutMatchesTheTableInCreationOrder) {
    Fl_Double_Window* win = MainWin()->MainWindow;
    const auto& rows = LayoutTable();
    // A wrong count ends the test here: the loop would otherwise ask for children past the end of
    // the window, or report every row after a missing widget as a mismatch.
    ASSERT_EQ(win->children(), static_cast<int>(rows.size()));
    for (size_t i = 0; i < rows.size(); ++i) {
        const WidgetRow& r = rows[i];
        const Fl_Widget* o = win->child(static_cast<int>(i));
        // The trace names the row in each failure message. The label is replaced when null because
        // adding a null char pointer to a std::string is undefined.
        SCOPED_TRACE("child " + std::to_string(i) + " " + (r.label ? r.label : "(no label)"));
        if (r.label) {
            ASSERT_NE(o->label(), nullptr);
            EXPECT_STREQ(o->label(), r.label);
        } else {
            // FLTK lets an unlabelled widget hold either a null or an empty label, so both count
            // as no label.
            EXPECT_TRUE(o->label() == nullptr || o->label()[0] == '\0');
        }
        EXPECT_EQ(o->x(), r.x);
        EXPECT_EQ(o->y(), r.y);
        EXPECT_EQ(o->w(), r.w);
        EXPECT_EQ(o->h(), r.h);
        // visible() and active() read the widget's own flags and ignore its parents, so the result
        // does not depend on the state of the enclosing window.
        EXPECT_EQ(o->visible() == 0, r.hidden);
        EXPECT_EQ(o->active() == 0, r.inactive);
        if (!std::isnan(r.value)) {
            // Sliders, rollers and counters derive from Fl_Valuator, while push and check buttons
            // derive from Fl_Button. The two classes are unrelated, so each needs its own cast. A
            // row that gives a value for any other kind of widget is reported as a failure instead
            // of being skipped silently.
            if (auto* v = dynamic_cast<const Fl_Valuator*>(o)) {
                EXPECT_DOUBLE_EQ(v->value(), r.value);
            } else if (auto* b = dynamic_cast<const Fl_Button*>(o)) {
                EXPECT_EQ(b->value(), static_cast<int>(r.value));
            } else {
                ADD_FAILURE() << "a value is expected but the widget has none";
            }
        }
        if (r.colour != kNoColour) {
            // color() returns an unsigned number; the cast gives both sides the same type for the
            // comparison.
            EXPECT_EQ(static_cast<int>(o->color()), r.colour);
        }
    }
}

TEST_F(MainWindowTest, ValuatorRangesAndSteps) {
    struct Range { int child; double lo, hi, step; };
    // The limits are those left by start-up. Child 19 (Level) and child 53 (Detail) end at 1 here,
    // but HookSetLevelCounters raises their maximum in a later test, so this check has to run
    // before it.
    const Range ranges[] = {
        {2, 0.01, 10, 0.02},  {8, -1, 1, 0.01},   {9, -1, 1, 0.01},   {18, 0, 9, 1},
        {19, 0, 1, 1},        {31, 1, 1000, 1},   {32, -180, 180, 1}, {33, -180, 180, 1},
        {36, 0, 1000, 1},     {53, 0, 1, 1},      {64, 2, 20, 1},
    };
    for (const Range& r : ranges) {
        SCOPED_TRACE("child " + std::to_string(r.child));
        auto* v = dynamic_cast<Fl_Valuator*>(Child(r.child));
        ASSERT_NE(v, nullptr);
        EXPECT_DOUBLE_EQ(v->minimum(), r.lo);
        EXPECT_DOUBLE_EQ(v->maximum(), r.hi);
        // FLTK stores a step as a quotient of two numbers, so 0.02 comes back from a division. The
        // tolerance absorbs a rounding difference while still catching a wrong step.
        EXPECT_NEAR(v->step(), r.step, 1e-12);
    }
}

TEST_F(MainWindowTest, ViewMenusHoldTheirEntriesWithTheLabelAsUserData) {
    const std::vector<std::string> entries2d = {
        "Nothing", "Material Type", "Color Index", "E-Modul", "Displacement Ux",
        "Displacement Uy", "Strain Exy", "Strain Exx", "Strain Eyy", "Stress Sxx",
        "Stress Sxy", "Stress Syy"};
    const std::vector<std::string> entries3d = {
        "Nothing", "Material Type", "Color Index", "E-Modul", "Displacement Ux",
        "Displacement Uy", "Displacement Uz", "Increment dUx", "Increment dUy",
        "Increment dUz", "Unbalanced Fx", "Unbalanced Fy", "Unbalanced Fz", "Increment dFx",
        "Increment dFy", "Increment dFz", "Strain Exx", "Strain Eyy", "Strain Ezz",
        "Strain Exy", "Strain Eyz", "Strain Exz", "Stress Sxx", "Stress Syy", "Stress Szz",
        "Stress Sxy", "Stress Syz", "Stress Sxz", "Mises Stress", "Eq Strain", "NLEq Strain"};
    struct Menu { Fl_Choice* choice; const std::vector<std::string>* entries; };
    MyMainWindowUI* w = MainWin();
    for (const Menu& m : {Menu{w->Choice2d, &entries2d}, Menu{w->Choice3d, &entries3d}}) {
        const Fl_Menu_Item* items = m.choice->menu();
        ASSERT_NE(items, nullptr);
        // Fl_Menu_Item::size() also counts the terminating empty item, hence the -1: the 12
        // entries of the 2D menu give a size of 13. ASSERT keeps the loop from reading beyond the
        // terminator when the menu is too short.
        ASSERT_EQ(items->size() - 1, static_cast<int>(m.entries->size()));
        for (size_t i = 0; i < m.entries->size(); ++i) {
            SCOPED_TRACE((*m.entries)[i]);
            EXPECT_STREQ(items[i].label(), (*m.entries)[i].c_str());
            // The cast is valid only while each entry's user data points to a C string. The text
            // is compared, not the address, so label and user data may be separate copies.
            EXPECT_STREQ(static_cast<const char*>(items[i].user_data()), (*m.entries)[i].c_str());
            EXPECT_EQ(items[i].labelsize(), 14);
            EXPECT_EQ(items[i].shortcut(), 0);
            EXPECT_TRUE(items[i].active());
        }
    }
}

// 3. Every active control reaches its setter (and asks for a redraw).
TEST_F(MainWindowTest, ControlsReachTheirSetters) {
    struct Case {
        int child;
        double set;  // value or button state given to the widget; kNoValue: a plain button
        // Each reader returns its member as a double, so integer flags and floating-point settings
        // go through the same comparison.
        std::function<double(const GraphicBlock&)> field;
        double expected;
        bool redraws;  // the run flag only changes a setting the solver reads
    };
    // The order of the rows matters, because the cases act on the same block. RunFlag goes through
    // 1, 2 and 3 and ends at 0, so each press makes a visible change. Child 55 sets the Z angle to
    // -122 before child 54 brings it back to 0. The fractional inputs prove that whole-number
    // settings are cut, not rounded: 3.7 frames become 3, 12.9 becomes 12 and 4.9 becomes 4.
    const std::vector<Case> cases = {
        {2, 2.5, [](const GraphicBlock& g) { return g.Zoomfactor; }, 2.5, true},
        {8, -0.4, [](const GraphicBlock& g) { return g.transY; }, -0.4, true},
        {9, 0.3, [](const GraphicBlock& g) { return g.transX; }, 0.3, true},
        {18, 7, [](const GraphicBlock& g) { return g.ActPalette; }, 7, true},
        {21, kNoValue, [](const GraphicBlock& g) { return g.RunFlag; }, 1, false},
        {22, kNoValue, [](const GraphicBlock& g) { return g.RunFlag; }, 2, false},
        {23, kNoValue, [](const GraphicBlock& g) { return g.RunFlag; }, 3, false},
        {20, kNoValue, [](const GraphicBlock& g) { return g.RunFlag; }, 0, false},
        {24, 2.5, [](const GraphicBlock& g) { return g.Deflect; }, 2.5, true},
        {25, 3.7, [](const GraphicBlock& g) { return g.Frames; }, 3, true},
        {26, 1, [](const GraphicBlock& g) { return g.ShowValues; }, 1, true},
        {32, 30, [](const GraphicBlock& g) { return g.RotateAngleX; }, 30, true},
        {33, -45, [](const GraphicBlock& g) { return g.RotateAngleZ; }, -45, true},
        {34, 0.5, [](const GraphicBlock& g) { return g.ExtrudeZ; }, 0.5, true},
        {36, 12.9, [](const GraphicBlock& g) { return g.SmoothNum; }, 12, true},
        {37, 0, [](const GraphicBlock& g) { return g.PostSmoothFlag; }, 0, true},
        {38, 4.9, [](const GraphicBlock& g) { return g.IsoLines; }, 4, true},
        {40, 1, [](const GraphicBlock& g) { return g.DrawBCFlag; }, 1, true},
        {45, 1.5, [](const GraphicBlock& g) { return g.Extrude; }, 1.5, true},
        {46, kNoValue, [](const GraphicBlock& g) { return g.BmpDataFlag; }, 1, true},
        {47, kNoValue, [](const GraphicBlock& g) { return g.BmpScreenFlag; }, 1, true},
        {55, kNoValue, [](const GraphicBlock& g) { return g.RotateAngleZ; }, -122, true},
        {54, kNoValue, [](const GraphicBlock& g) { return g.RotateAngleZ; }, 0, true},
    };
    GraphicBlock* g = GetGraphicBlock();
    ASSERT_NE(g, nullptr);

    // A counting redraw records the requests and keeps the one-shot bitmap flags from
    // being consumed (and files from being written) while the cases run.
    UiHooks& hooks = GetUiHooks();
    const auto realRedraw = hooks.redraw;
    int redraws = 0;
    // The lambda refers to a local counter, so the real hook must be back in place before this
    // function returns. The loop therefore uses EXPECT only; an ASSERT there could leave early
    // with the hook still pointing at a dead variable.
    hooks.redraw = [&redraws] { ++redraws; };
    for (const Case& c : cases) {
        Fl_Widget* o = Child(c.child);
        SCOPED_TRACE("child " + std::to_string(c.child) + " " + (o->label() ? o->label() : ""));
        if (!std::isnan(c.set)) {
            // Setting value() from code does not run the callback in FLTK, so the test imitates
            // the user in two steps: change the value here, then call do_callback(). A case with
            // kNoValue skips the first step and acts as a plain click.
            if (auto* v = dynamic_cast<Fl_Valuator*>(o)) v->value(c.set);
            else if (auto* b = dynamic_cast<Fl_Button*>(o)) b->value(static_cast<int>(c.set));
        }
        const int before = redraws;
        CaptureStdout([o] { o->do_callback(); });
        // The comparison is made in double precision with a tolerance of a few units in the last
        // place. For a setting stored as float, pick inputs that float holds exactly, such as 2.5
        // or 0.5; a float 0.1 widened to double would not match 0.1.
        EXPECT_DOUBLE_EQ(c.field(*g), c.expected);
        // The counter only has to rise, so a control may ask for more than one redraw. The four
        // run buttons must leave it unchanged.
        EXPECT_EQ(redraws > before, c.redraws);
    }
    hooks.redraw = realRedraw;
    // Cases 46 and 47 set these flags to 1, and no frame was drawn to use them up. If they stayed
    // set, the next real redraw in a later test would act on them.
    g->BmpDataFlag = 0;
    g->BmpScreenFlag = 0;

    // The zoom read-out shows the zoom in force: the roller's 2.5, then 1 after the
    // iso-view and reset-view buttons (the last two cases).
    EXPECT_DOUBLE_EQ(MainWin()->ZoomOutput->value(), 1.0);
}

TEST_F(MainWindowTest, ViewChoicesSelectTheEntryAndSwitchWithTheModelDimension) {
    MyMainWindowUI* w = MainWin();
    GraphicBlock* g = GetGraphicBlock();

    // Index 9 counts from 0 and is "Stress Sxx" in the 2D list. Setting it selects the entry; the
    // chosen field changes only when the callback runs.
    w->Choice2d->value(9);
    std::string out = CaptureStdout([w] { w->Choice2d->do_callback(); });
    EXPECT_STREQ(g->SelectObject, "Stress Sxx");
    EXPECT_NE(out.find("SelectObject: Stress Sxx\n"), std::string::npos) << out;

    // Both choices sit at the same place at start; the 2D one is offered (on top).
    EXPECT_TRUE(w->Choice2d->visible());
    EXPECT_TRUE(w->Choice3d->visible());

    // The hook is called directly with a dimension, so the switch is tested without a 3D model.
    HookShowViewChoice(3);
    EXPECT_TRUE(w->Choice3d->visible());
    EXPECT_FALSE(w->Choice2d->visible());
    EXPECT_FALSE(w->Choice2dold->visible());
    EXPECT_STREQ(g->SelectObject, "Stress Sxx");  // switching menus keeps the field

    // Index 28 is "Mises Stress", which exists in the 3D list but not in the 2D one.
    w->Choice3d->value(28);
    CaptureStdout([w] { w->Choice3d->do_callback(); });
    EXPECT_STREQ(g->SelectObject, "Mises Stress");

    HookShowViewChoice(2);
    EXPECT_TRUE(w->Choice2d->visible());
    EXPECT_FALSE(w->Choice3d->visible());
    // After the switch back, the field stays "Mises Stress" although the 2D menu has no such
    // entry. The menu and the chosen field may therefore disagree until the user picks an entry
    // again.
    EXPECT_STREQ(g->SelectObject, "Mises Stress");

    w->Choice2d->value(0);
    CaptureStdout([w] { w->Choice2d->do_callback(); });
    EXPECT_STREQ(g->SelectObject, "Nothing");
}

TEST_F(MainWindowTest, LevelCountersFollowTheFinestLevel) {
    MyMainWindowUI* w = MainWin();
    // The hook sets both the upper limit and the current value. The second call goes down from 4
    // to 2, which shows that a smaller limit also pulls the value back instead of leaving it above
    // the maximum. The counters stay inactive throughout.
    HookSetLevelCounters(4);
    for (Fl_Counter* c : {w->LevelCounter, w->DetailCounter}) {
        EXPECT_DOUBLE_EQ(c->maximum(), 4);
        EXPECT_DOUBLE_EQ(c->value(), 4);
        EXPECT_FALSE(c->active());
    }
    HookSetLevelCounters(2);
    EXPECT_DOUBLE_EQ(w->LevelCounter->maximum(), 2);
    EXPECT_DOUBLE_EQ(w->DetailCounter->value(), 2);
}

// "Read Image" and "Smooth" start their library actions; without an image file and
// without a grid both stop after their first lines and change nothing. The chooser
// answers with the name it offers; a missing bitmap is named in one line.
TEST_F(MainWindowTest, ReadImageAndSmoothStartTheirActions) {
    std::string pattern = (std::filesystem::temp_directory_path() / "kestravo_mainwin_XXXXXX").string();
    // mkdtemp replaces the trailing XXXXXX in place, so it needs a writable buffer that ends in a
    // zero byte; a string literal would not do.
    std::vector<char> dirBuf(pattern.begin(), pattern.end());
    dirBuf.push_back('\0');
    char* dir = dirBuf.data();
    ASSERT_NE(mkdtemp(dir), nullptr);
    char old[4096];
    ASSERT_NE(getcwd(old, sizeof old), nullptr);
    // The working directory belongs to the whole process. The new, empty directory guarantees that
    // a relative file name is not found. No ASSERT may stand between this line and the way back,
    // or later tests would run in the wrong directory.
    ASSERT_EQ(chdir(dir), 0);

    FileChooserFn before = SetFileChooser([](const FileChoice& c) { return c.start; });
    std::string readOut = CaptureStdout([] { Child(50)->do_callback(); });
    SetFileChooser(before);
    std::string smoothOut = CaptureStdout([] { Child(35)->do_callback(); });

    ASSERT_EQ(chdir(old), 0);
    rmdir(dir);
    EXPECT_STREQ(Child(50)->label(), "Read Image");
    // The whole output is compared, so any extra line would fail too. The text in brackets is the
    // system's message for a missing file.
    EXPECT_EQ(readOut, "\nRead BMP\nbmpname.bmp: cannot open the file (No such file or directory); nothing was changed.\n");
    EXPECT_STREQ(Child(35)->label(), "Smooth");
    EXPECT_NE(smoothOut.find("Smooth"), std::string::npos) << smoothOut;
    EXPECT_EQ(GetSolveBlock()->MeshFlag, 0);
    EXPECT_EQ(GetSolveBlock()->NumLevels, 0);
}

// 4. The window buttons open their windows.
TEST_F(MainWindowTest, WindowButtonsOpenTheirWindows) {
    const InputWindows w;
    ASSERT_TRUE(w.All());
    // The label repeats what the child number implies. If the creation order shifts, the label
    // check fails first, before a wrong button is pressed.
    struct Case { int child; const char* label; Fl_Window* window; };
    const Case cases[] = {
        {13, "Macro", w.geom->InputGeomWindow},   {14, "Mesh", w.mesh->InputMeshWindow},
        {15, "Meso", w.meso->InputMesoWindow},    {16, "Loads", w.load->LoadWindow},
        {17, "Solve", w.solve->InputSolveWindow}, {27, "File", w.file->FileBaseWindow},
        {73, "About", w.about->InputAboutWindow},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Fl_Widget* button = Child(c.child);
        ASSERT_STREQ(button->label(), c.label);
        // Without this check a window left open earlier would make the later shown() test pass
        // even if the button did nothing.
        ASSERT_FALSE(c.window->shown());
        CaptureStdout([button] { button->do_callback(); });
        EXPECT_TRUE(c.window->shown());
        c.window->hide();
        // Lets FLTK handle the pending events of closing, so the next button starts with this
        // window gone.
        Fl::check();
    }
    // Opening a window stores nothing.
    EXPECT_EQ(GetAllWinStruct()->Mesh->MinDof, 20000);
    EXPECT_EQ(GetModelDim(), 2);
}

// 5. The hooks installed at start-up reach the real view and event loop.
TEST_F(MainWindowTest, RedrawHookDrawsTheViewAndWaitHookReturns) {
    GraphicBlock* g = GetGraphicBlock();
    std::string out;
    // The view gets its size while it is drawn, which may take several rounds of the event loop.
    // The loop ends as soon as the width is 995 and gives up after 200 rounds, about two seconds
    // of waiting at 0.01 s each. If an earlier test already caused a drawing, the body does not
    // run at all.
    for (int i = 0; i < 200 && g->ViewWidth != 995; ++i) {
        out += CaptureStdout([] { HookRedraw(); Fl::wait(0.01); });
    }
    EXPECT_EQ(g->ViewWidth, 995);
    EXPECT_EQ(g->ViewHeight, 545);
    EXPECT_TRUE(HookWaitForEvent());
}

// The display controls take visible effect: the View choice draws the field, the
// palette slider recolours it, "Nothing" empties the picture again. The field is 0
// everywhere (no displacements), whether drawn from the hand values or recomputed.
TEST_F(MainWindowTest, DisplayControlsChangeThePicture) {
    MyMainWindowUI* mw = MainWin();
    GraphicBlock* g = GetGraphicBlock();
    // A flat, unrotated, centred picture whatever the earlier cases left.
    g->ExtrudeZ = 0.0f;
    g->RotateAngleX = g->RotateAngleZ = 0.0f;
    g->Zoomfactor = 1.0f;
    g->transX = g->transY = 0.0;
    g->IsoLines = 0;
    g->DrawBCFlag = 0;
    viewmodel::Model m(4, 2, 4.0, 2.0);
    m.Fill([](double, double) { return 0.0; });
    MyGraphicsWindow* view = mw->GraphicsWindow;
    // Redraws until a frame has printed the value range (or, for "Nothing", a few
    // times), then reads the picture's centre.
    auto centre = [&](bool expectField) {
        std::string out;
        for (int i = 0; i < 200; ++i) {
            out += CaptureStdout([] { HookRedraw(); Fl::wait(0.01); });
            // With a field expected, the loop stops at the first "Minimum:" in the collected
            // output. Without one there is no text to wait for, so it stops at i = 5, after six
            // redraws, and the next check confirms that no range was printed.
            if (expectField ? out.find("Minimum:") != std::string::npos : i >= 5) break;
        }
        EXPECT_EQ(out.find("Minimum:") != std::string::npos, expectField);
        // The picture of the settings now in force, drawn again into the back buffer
        // where it can be read (the front buffer is not readable everywhere).
        view->make_current();
        CaptureStdout([&] { DrawFrame(view->w(), view->h()); });
        glFinish();
        glReadBuffer(GL_BACK);
        unsigned char px[3] = {0, 0, 0};
        // OpenGL pads rows to four bytes by default. Alignment 1 makes the row of one RGB pixel
        // take exactly the three bytes of px.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(view->w() / 2, view->h() / 2, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, px);
        return std::vector<int>{px[0], px[1], px[2]};
    };
    auto choose = [&](const char* label) {
        // Looking the entry up by label keeps the test independent of menu positions. find_index
        // gives -1 for an unknown label. The ASSERT then leaves only this lambda, so the test goes
        // on with the previous field still selected.
        const int index = mw->Choice2d->find_index(label);
        ASSERT_GE(index, 0) << label;
        mw->Choice2d->value(index);
        CaptureStdout([&] { mw->Choice2d->do_callback(); });
    };
    Fl_Widget* palette = Child(18);
    auto setPalette = [&](int slot) {
        // The cast needs no check here because the range test already requires child 18 to be a
        // valuator.
        static_cast<Fl_Valuator*>(palette)->value(slot);
        CaptureStdout([&] { palette->do_callback(); });
    };

    setPalette(0);
    choose("Stress Syy");
    EXPECT_EQ(centre(true), (std::vector<int>{0, 255, 140}));  // middle entry 15 of palette 0
    // Only the palette changes between the two readings, so a new colour at the centre can come
    // only from the slider.
    setPalette(3);
    EXPECT_EQ(centre(true), (std::vector<int>{0, 255, 0}));  // middle entry 4 of the 9 colours
    choose("Nothing");
    EXPECT_EQ(centre(false), (std::vector<int>{255, 255, 255}));
    // Puts the palette back to 0, its value at start-up.
    setPalette(0);
    g->PostFlag = 1;
}

// A dialog opened while a solve runs must not take the events from the main window's
// run buttons; outside a solve the dialogs stay modal.
TEST_F(MainWindowTest, DialogsOpenedDuringASolveLeaveTheRunButtonsReachable) {
    MyInputSolveWindowUI* solve = nullptr;
    PutGetSolveInputWindow(kHolderFetch, &solve);
    ASSERT_NE(solve, nullptr);
    MyInputGeomWindowUI* geom = nullptr;
    PutGetGeomInputWindow(kHolderFetch, &geom);
    ASSERT_NE(geom, nullptr);
    {
        // The run counts as active for the lifetime of this object, so both dialogs must be opened
        // inside the braces; the closing brace ends the run before the second half of the test.
        SolverRunScope running;
        OpenInputSolveWin();
        OpenInputGeomWin();
        EXPECT_TRUE(solve->InputSolveWindow->shown());
        EXPECT_FALSE(solve->InputSolveWindow->modal());
        EXPECT_FALSE(geom->InputGeomWindow->modal());
        // Fl::modal() returns the window that currently takes the events. Null means that the main
        // window, with its run buttons, still receives them.
        EXPECT_EQ(Fl::modal(), nullptr);
        // Both dialogs are closed before the scope ends, so the next opening starts from a hidden
        // window and decides on modality anew.
        solve->InputSolveWindow->hide();
        geom->InputGeomWindow->hide();
        Fl::check();
    }
    // The same opening function is now called outside a run and must give a modal window, which
    // shows that the choice is made at each opening and not once at creation.
    OpenInputSolveWin();
    EXPECT_TRUE(solve->InputSolveWindow->modal());
    EXPECT_EQ(Fl::modal(), solve->InputSolveWindow);
    solve->InputSolveWindow->hide();
    Fl::check();
    // Hiding the dialog must also release the events, or the main window would stay blocked.
    EXPECT_EQ(Fl::modal(), nullptr);
}

}  // namespace

// 6. Closing the main window: Escape is ignored; closing stops a running solve and ends
// the session with every window gone. Runs last: it closes the windows.
TEST_F(MainWindowTest, ZClosingStopsARunningSolveAndEscapeDoesNot) {
    Fl_Window* main = MainWin()->MainWindow;
    ASSERT_TRUE(main->shown());
    Fl::e_number = FL_SHORTCUT;  // the toolkit's Escape shortcut closes a window by default
    // Fl::event() and Fl::event_key() read these two variables, so setting them makes the direct
    // callback call look like the Escape key without a real key press.
    Fl::e_keysym = FL_Escape;
    main->do_callback();
    EXPECT_TRUE(main->shown());
    // Cleared so that the next call of the callback is not taken for Escape again.
    Fl::e_number = 0;
    Fl::e_keysym = 0;
    // Starting from kRunGo makes the change to kRunStop visible as the work of the close callback.
    GetGraphicBlock()->RunFlag = kRunGo;
    {
        SolverRunScope running;
        main->do_callback();  // the window manager's close
        EXPECT_EQ(GetGraphicBlock()->RunFlag, kRunStop);
    }
    // The pointer is still used after closing, so the close callback has to hide the window and
    // not delete it.
    EXPECT_FALSE(main->shown());
    // An empty window list is what makes FLTK's event loop return, so a dialog left open would
    // keep the session running.
    EXPECT_EQ(Fl::first_window(), nullptr);
}
