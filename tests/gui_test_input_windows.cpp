// The input windows under a display: every window's layout widget by widget in
// creation order, the menus, and each window driven through its widgets (set a value,
// do_callback()) with the stored records and the printed records compared byte for
// byte with their fixed console texts.
#include <gtest/gtest.h>

#include <FL/Fl.H>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/solve_block.h"
#include "core/ui_hooks.h"
#include "core/win_records.h"
#include "graphics/graphic_block.h"
#include "loads/load_list.h"
#include "meso/materials.h"
#include "solver/multigrid.h"
#include "support/capture.h"
#include "support/temp_dir.h"
#include "ui/input_windows.h"
#include "ui/win_store.h"

namespace {

constexpr double kNoValue = NAN;  // the row has no value to check
// Palette index 0 and FL_NO_BOX, which is also 0, are real values that some rows check, so the
// mark has to lie outside both ranges.
constexpr int kAny = -1;          // the row does not check colour or box

// One expected widget. The rows are written as plain brace lists, so the field order is part of
// the tables: inserting a field in the middle would shift the values in them. Colour and box come
// last because they have defaults; a row may stop after `active`. A null label demands that the
// widget has no label, which differs from an empty one.
struct Row {
    Fl_Widget* w;
    const char* label;  // nullptr: no label
    int x, y, wd, ht;
    double value;
    bool active;
    int colour = kAny;
    int box = kAny;
};

// Reads a widget's state as one number through the FLTK base class that holds it: the number of a
// valuator, the chosen index of a choice, 0 or 1 of a button. The three classes are separate
// branches under Fl_Widget, so the order of the casts does not matter. A box or a text input gives
// NaN, and a row that expects a number from one fails, since NaN equals nothing.
double ValueOf(Fl_Widget* w) {
    if (auto* v = dynamic_cast<Fl_Valuator*>(w)) return v->value();
    if (auto* c = dynamic_cast<Fl_Choice*>(w)) return c->value();
    if (auto* b = dynamic_cast<Fl_Button*>(w)) return b->value();
    return kNoValue;
}

// Compares a window's children, in creation order, with the table.
void CheckLayout(Fl_Double_Window* win, const char* title, int w, int h, const std::vector<Row>& rows) {
    // A failed ASSERT leaves this helper, not the test that called it, so the caller goes on after
    // a null window. The check here protects the accesses that follow in this function.
    ASSERT_NE(win, nullptr);
    EXPECT_STREQ(win->label(), title);
    EXPECT_EQ(win->w(), w);
    EXPECT_EQ(win->h(), h);
    EXPECT_FALSE(win->shown()) << title << " must be created hidden";
    // The counts must agree before the loop, because the loop asks the window for a child by row
    // index. A widget added to a window therefore fails here until its row is added to the table.
    ASSERT_EQ(win->children(), static_cast<int>(rows.size())) << title;
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row& r = rows[i];
        SCOPED_TRACE(std::string(title) + " row " + std::to_string(i) + " " + (r.label ? r.label : "(no label)"));
        // Compares pointers, so a row is tied to one particular widget and not to one that merely
        // looks alike. The child order is also the order in which FLTK draws the widgets and moves
        // the keyboard focus, which makes it worth fixing.
        ASSERT_EQ(win->child(static_cast<int>(i)), r.w) << "creation order";
        if (r.label) EXPECT_STREQ(r.w->label(), r.label);
        else EXPECT_EQ(r.w->label(), nullptr);
        EXPECT_EQ(r.w->x(), r.x);
        EXPECT_EQ(r.w->y(), r.y);
        EXPECT_EQ(r.w->w(), r.wd);
        EXPECT_EQ(r.w->h(), r.ht);
        // NaN compares unequal even to itself, so the mark for "no value" has to be found with
        // isnan; a test with == would let the row through to a comparison that cannot succeed.
        if (!std::isnan(r.value)) {
            EXPECT_DOUBLE_EQ(ValueOf(r.w), r.value);
        }
        // active() reports the widget's own flag and ignores its parents, so the result does not
        // depend on the window being hidden while the table is checked.
        EXPECT_EQ(r.w->active() != 0, r.active);
        EXPECT_TRUE(r.w->visible());
        if (r.colour != kAny) {
            EXPECT_EQ(static_cast<int>(r.w->color()), r.colour);
        }
        if (r.box != kAny) {
            EXPECT_EQ(static_cast<int>(r.w->box()), r.box);
        }
    }
}

// The FLTK name is a macro for a function call that registers the plastic boxes and returns the
// type, so the value is known at run time and cannot be constexpr.
const int kPlastic = FL_PLASTIC_UP_BOX;

// The expected limits of one valuator. A NaN step leaves the step unchecked, while a step of 0 is
// a real expectation: FLTK then does not round the value to a grid.
struct RangeRow {
    Fl_Valuator* v;
    double lo, hi, step;
};

// Checks the limits as properties only. FLTK does not clamp a value set from code with value(), so
// the tests further down can put numbers outside these ranges into the widgets and see how the
// program converts them.
void CheckRanges(const std::vector<RangeRow>& rows) {
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE("range row " + std::to_string(i) + " " + (rows[i].v->label() ? rows[i].v->label() : ""));
        EXPECT_DOUBLE_EQ(rows[i].v->minimum(), rows[i].lo);
        EXPECT_DOUBLE_EQ(rows[i].v->maximum(), rows[i].hi);
        if (!std::isnan(rows[i].step)) {
            EXPECT_DOUBLE_EQ(rows[i].v->step(), rows[i].step);
        }
    }
}

struct MenuRow {
    const char* text;
    bool active;
};

// Checks a menu item by item against the table. The label size is a property of the items and is
// set apart from the text size of the closed choice; the solver menu passes 12 for it, the others
// use the default of 14.
void CheckMenu(const Fl_Menu_Item* m, const std::vector<MenuRow>& rows, int labelSize = 14) {
    // FLTK's size() counts the empty item that ends a menu array, hence the 1 taken off. The
    // assertion also keeps the index below inside the array when the table has more rows than the
    // menu.
    ASSERT_EQ(m->size() - 1, static_cast<int>(rows.size()));
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].text);
        EXPECT_STREQ(m[i].label(), rows[i].text);
        EXPECT_EQ(m[i].active() != 0, rows[i].active);
        EXPECT_EQ(m[i].labelsize(), labelSize);
        EXPECT_EQ(m[i].shortcut(), 0);
    }
}

std::string Rule() { return "------------------------------\n"; }

// Every test gets its own windows, records and an empty solver record, like a fresh
// program start; the windows are registered in their holders as MainRoutine does.
class InputWindows : public ::testing::Test {
protected:
    // Runs once before the first test of the suite. The work directory object and the graphic
    // block are thus shared, and neither SetUp nor TearDown renews them, so what a test leaves in
    // them can reach the next one. That is why tests that produce files remove them themselves.
    static void SetUpTestSuite() {
        workDir_ = std::make_unique<ScopedWorkDir>("kestravo_uiwin");
        InitGraphicBlock();
    }
    static void TearDownTestSuite() { workDir_.reset(); }
    static inline std::unique_ptr<ScopedWorkDir> workDir_;

    // Prepares the state in two stages: first the solver block and the records, then the windows
    // and their holders. The solver block is registered by pointer, so what a button's callback
    // does to it can be read straight from block_ afterwards.
    void SetUp() override {
        block_ = SolveBlock{};
        SolveBlock* sb = &block_;
        PutGetSolveBlock(kHolderStore, &sb);
        // The parts of the record are reached through pointers in it, and they are filled after
        // InitAllWinStruct has run. TearDown does not release the record, so the values a test
        // stored would otherwise still be there for the next one.
        AllWinStruct* a = StaticAllWinStruct();
        PutGetAllWinStruct(kHolderStore, &a);
        InitAllWinStruct();
        *a->Geom = DefaultGeomWinStruct();
        *a->Mesh = DefaultMeshWinStruct();
        *a->Meso = DefaultMesoWinStruct();
        *a->Solve = SolveWinStruct{};
        // Setting the two counts to zero empties both load lists. Entries beyond a count do not
        // belong to the list, so their old contents need no clearing.
        a->Load->num_loads = 0;
        a->Load->num_loads3d = 0;
        // A first argument of 0 stores the second as the model dimension; the tests read it back
        // with a first argument of 1. Each test thus starts with the plane model, whatever
        // dimension the one before it left.
        PutGetModelDim(0, 2);
        GetUiHooks() = UiHooks{};

        // The functions that open a window take no argument and find it through its holder. Each
        // UI object must therefore be registered below before a test opens its window, and a
        // window class added to the fixture needs its own pair of lines here and in TearDown.
        geom = new MyInputGeomWindowUI;
        mesh = new MyInputMeshWindowUI;
        solve = new MyInputSolveWindowUI;
        about = new MyInputAboutWindowUI;
        meso = new MyInputMesoWindowUI;
        load = new MyInputLoadWindowUI;
        file = new MyFileBaseWindowUI;
        PutGetGeomInputWindow(kHolderStore, &geom);
        PutGetMeshInputWindow(kHolderStore, &mesh);
        PutGetSolveInputWindow(kHolderStore, &solve);
        PutGetAboutInputWindow(kHolderStore, &about);
        PutGetMesoInputWindow(kHolderStore, &meso);
        PutGetLoadInputWindow(kHolderStore, &load);
        PutGetBaseFileWindow(kHolderStore, &file);
    }

    void TearDown() override {
        // The hooks set by the tests capture local vectors by reference, and those are gone once
        // the test body has ended. Clearing the hooks first makes sure that nothing done during
        // the teardown can call into them.
        GetUiHooks() = UiHooks{};
        // Eight windows for seven UI objects, because the loads object holds a plane and a solid
        // window. The window pointers are read from the UI objects, so this loop has to come
        // before those are deleted. Deleting an FLTK window also deletes its child widgets. The
        // casts give the list one element type.
        for (Fl_Window* w : {static_cast<Fl_Window*>(geom->InputGeomWindow), static_cast<Fl_Window*>(mesh->InputMeshWindow),
                             static_cast<Fl_Window*>(solve->InputSolveWindow),
                             static_cast<Fl_Window*>(about->InputAboutWindow),
                             static_cast<Fl_Window*>(meso->InputMesoWindow), static_cast<Fl_Window*>(load->LoadWindow),
                             static_cast<Fl_Window*>(load->LoadWindow3d),
                             static_cast<Fl_Window*>(file->FileBaseWindow)}) {
            w->hide();
            delete w;
        }
        delete geom;
        delete mesh;
        delete solve;
        delete about;
        delete meso;
        delete load;
        delete file;
        // The holders still point at the objects just deleted. Storing null in each of them leaves
        // no stale pointer between this test and the next SetUp.
        MyInputGeomWindowUI* g = nullptr;
        PutGetGeomInputWindow(kHolderStore, &g);
        MyInputMeshWindowUI* m = nullptr;
        PutGetMeshInputWindow(kHolderStore, &m);
        MyInputSolveWindowUI* s = nullptr;
        PutGetSolveInputWindow(kHolderStore, &s);
        MyInputAboutWindowUI* ab = nullptr;
        PutGetAboutInputWindow(kHolderStore, &ab);
        MyInputMesoWindowUI* me = nullptr;
        PutGetMesoInputWindow(kHolderStore, &me);
        MyInputLoadWindowUI* l = nullptr;
        PutGetLoadInputWindow(kHolderStore, &l);
        MyFileBaseWindowUI* f = nullptr;
        PutGetBaseFileWindow(kHolderStore, &f);

        // What a test built is released in steps: the solver block first, then the material table
        // and the cycle table, each only if there is one. Tests that never made a grid or a table
        // pass through here with a count of 0 and a null pointer.
        FreeSolveBlock(&block_);
        if (block_.NumMaterials > 0) FreeMaterialBlock(block_.NumMaterials, block_.Materials);
        if (block_.Cycle) std::free(block_.Cycle);
        // Drops the pointers that were freed just above, so the block holds nothing that could be
        // used or freed a second time.
        block_ = SolveBlock{};
    }

    AllWinStruct* Rec() { return GetAllWinStruct(); }

    // Builds a small plane-model grid hierarchy through the mesh window.
    void MeshThroughWindow(double dof) {
        // Goes through the mesh window as a user would: the number is put into the field and the
        // callback of OK builds the levels. The printed text is captured only to keep it out of
        // the test log. The assertions end this helper alone, so the calling test still continues
        // if no grid came about. Tests that read the finest level rely on both of them.
        mesh->MinDof->value(dof);
        CaptureStdout([&] { mesh->OkButton->do_callback(); });
        ASSERT_EQ(block_.MeshFlag, 1);
        ASSERT_GE(block_.NumLevels, 2);
    }

    // Grains that fit a 100 x 100 specimen on a coarse test grid.
    void SmallGrains() {
        // Sets the widgets, not the record. Opening the mesostructure window copies the record
        // into the widgets and would undo this, so call it after any opening and before Generate.
        meso->MinSize->value(6);
        meso->MaxSize->value(12);
        meso->VolFraction->value(0.2);
    }

    SolveBlock block_{};
    MyInputGeomWindowUI* geom = nullptr;
    MyInputMeshWindowUI* mesh = nullptr;
    MyInputSolveWindowUI* solve = nullptr;
    MyInputAboutWindowUI* about = nullptr;
    MyInputMesoWindowUI* meso = nullptr;
    MyInputLoadWindowUI* load = nullptr;
    MyFileBaseWindowUI* file = nullptr;
};

// ---- layouts -------------------------------------------------------------------------

TEST_F(InputWindows, GeometryAndMeshLayouts) {
    MyInputGeomWindowUI* g = geom;
    // The buttons carry the value 0, which means not pressed. The slider row gives 2, the plane
    // model that the window starts with.
    CheckLayout(g->InputGeomWindow, "Macroscale Geometry", 216, 199,
                {{g->Length, "Length", 75, 21, 95, 20, 100, true},
                 {g->Height, "Height", 75, 46, 95, 20, 100, true},
                 {g->Depth, "Depth", 75, 71, 95, 19, 100, true},
                 {g->OkButton, "OK", 138, 164, 60, 20, 0, true, 224, kPlastic},
                 {g->CancelButton, "Cancel", 13, 164, 60, 20, 0, true, 56, kPlastic},
                 {g->DModel, "D-Model", 75, 101, 60, 20, 2, true}});
    // With limits 2 and 3 and a step of 1, dragging the slider can give only the two model
    // dimensions.
    CheckRanges({{g->DModel, 2, 3, 1}});
    EXPECT_EQ(g->DModel->type(), FL_HOR_NICE_SLIDER);
    EXPECT_EQ(g->DModel->textsize(), 14);
    EXPECT_EQ(g->DModel->align(), FL_ALIGN_RIGHT);

    MyInputMeshWindowUI* m = mesh;
    CheckLayout(m->InputMeshWindow, "Mesh", 266, 230,
                {{m->OkButton, "OK", 190, 195, 60, 20, 0, true, 240, kPlastic},
                 {m->CancelButton, "Cancel", 15, 195, 60, 20, 0, true, 0, kPlastic},
                 {m->MinDof, "Degrees of Freedom", 145, 20, 90, 20, 20000, true},
                 {m->MaxElemLength, "Max. Element Length", 150, 90, 85, 20, kNoValue, false}});
}

TEST_F(InputWindows, SolverLayoutAndMenus) {
    MyInputSolveWindowUI* s = solve;
    // The rows follow the order of creation, not the position on the screen: "Optimal Relaxation"
    // comes before the solver menu that stands above it. In "\xB4s" the escape ends at the s
    // because that is no hexadecimal digit; a letter from a to f in its place would be taken into
    // the byte. The inactive rows still have start values, and these are stored by OK like the
    // others.
    CheckLayout(s->InputSolveWindow, "Solver Algorithm", 554, 571,
                {{s->OptFactor, "Optimal Relaxation", 135, 65, 20, 20, 1, true},
                 {s->Omega, "Relaxation Factor", 135, 40, 70, 20, 1, true},
                 {s->SolverMethod, "Solver Method", 135, 15, 160, 20, 0, true},
                 {s->OkButton, "OK", 270, 465, 60, 20, 0, true, 248, kPlastic},
                 {s->CancelButton, "Cancel", 50, 460, 60, 20, 0, true, 0, kPlastic},
                 {s->Repititions, "Repititions", 135, 100, 70, 20, 5, true},
                 {s->NLRadius, "Non-Local Radius", 135, 150, 70, 20, 10, false},
                 {s->LimitStrain, "Limit Elastic Strain", 265, 375, 70, 20, 0.0001, false},
                 {s->DuctileStrain, "Ductility Strain Parameter", 265, 400, 70, 20, 0.00017, false},
                 {s->LoadSteps, "LoadSteps", 265, 430, 70, 20, 20, false},
                 {s->BSpline, "use B-Splines", 315, 65, 20, 20, 0, false},
                 {s->BSplineOrder, "B-Spline order", 315, 100, 70, 20, 2, false},
                 {s->EuclidNorm, "Euclidean Norm", 200, 210, 20, 20, 0, true},
                 {s->RelEnergy, "Relative Error Energy", 200, 255, 20, 20, 0, true},
                 {s->EuclidNormTol, nullptr, 230, 210, 140, 20, 1e-06, true},
                 {s->RelEnergyTol, nullptr, 230, 255, 140, 20, 1e-06, true},
                 {s->PreCondType, "Preconditioner", 140, 290, 160, 20, 0, true},
                 {s->YMsmooth, "with smoothed Young\xB4s Modulus", 225, 130, 170, 45, 0, false},
                 {s->Continue, "Continue computation", 20, 320, 20, 35, 0, true},
                 {s->MapCircleElem, "Map circle on elements", 370, 175, 15, 20, 0, false},
                 {s->MapCircleInt, "Map circle on int.points", 370, 190, 15, 20, 0, false},
                 {s->Cycle, "Cycle", 360, 15, 80, 20, 0, true},
                 {s->CreateButton, "Create", 445, 15, 50, 45, 0, true, 3, kPlastic},
                 {s->Smooth, "Smooth", 360, 40, 80, 20, 1, true},
                 {s->RelEuclid, "Relative Error Euclid", 200, 232, 20, 20, 1, true},
                 {s->RelEuclidTol, nullptr, 230, 232, 140, 20, 1e-06, true},
                 {s->SSOR, "SSOR", 420, 65, 20, 20, 0, false},
                 {s->CheckTime, "Check Time", 140, 510, 80, 20, 10000, false},
                 {s->HistoryPlot, "History plot", 20, 355, 20, 30, 0, true},
                 // Added beyond the window's original table: the homogenization beside OK.
                 {s->HomogenizeButton, "Homogenize", 340, 465, 100, 20, 0, true, 0, kPlastic}});
    // The accent of the smoothed-modulus label is one ISO 8859-1 byte.
    EXPECT_EQ(std::strlen(s->YMsmooth->label()), std::strlen("with smoothed Young s Modulus"));
    // The alignment is a set of bits, and here two of them are tested one by one, so further bits
    // may be set. The comparisons with == below allow no other bits.
    EXPECT_TRUE(s->YMsmooth->align() & FL_ALIGN_WRAP);
    EXPECT_TRUE(s->YMsmooth->align() & FL_ALIGN_INSIDE);
    EXPECT_EQ(s->Continue->align(), FL_ALIGN_RIGHT);
    EXPECT_EQ(s->OptFactor->align(), FL_ALIGN_LEFT);
    EXPECT_EQ(s->MapCircleElem->labelsize(), 10);
    EXPECT_EQ(s->MapCircleInt->labelsize(), 10);
    // The solver names take size 12, so "Conjugate Gradient" is not cut by the arrow.
    EXPECT_EQ(s->SolverMethod->textsize(), 12);
    for (Fl_Choice* c : {s->PreCondType, s->Cycle}) EXPECT_EQ(c->textsize(), 14);
    // The step of 0 lets small numbers such as a tolerance of 1e-06 stand as typed. The B-spline
    // order alone has the step 1 and the lower limit 1, which agrees with the smallest order that
    // OK stores.
    CheckRanges({{s->Omega, 0, 100, 0},
                 {s->Repititions, 0, 100, 0},
                 {s->NLRadius, 0, 100, 0},
                 {s->DuctileStrain, 0, 100, 0},
                 {s->LoadSteps, 0, 10000, 0},
                 {s->BSplineOrder, 1, 10, 1},
                 {s->EuclidNormTol, 0, 100, 0},
                 {s->RelEnergyTol, 0, 100, 0},
                 {s->RelEuclidTol, 0, 100, 0}});

    // The index of an entry is the number stored as the solver method: "Conjugate Gradient" is 0,
    // "MG - Cycle" 3 and "MGCG" 7. The entries marked off are greyed but keep their places; taking
    // one out would shift the numbers of those behind it and so change what a stored record means.
    CheckMenu(s->SolverMethod->menu(), {{"Conjugate Gradient", true},
                                        {"Gauss-Seidel", true},
                                        {"PCG (off)", false},
                                        {"MG - Cycle", true},
                                        {"MG - CS (off)", false},
                                        {"NL (off)", false},
                                        {"MG - V (off)", false},
                                        {"MGCG", true},
                                        {"Jacobi (off)", false},
                                        {"Gauss-Seidel (lex,off)", false},
                                        {"Block Jacobi (off)", false}},
              12);
    // Here too the position is the stored number, so "MG - V" is 2. The same holds for the cycle
    // menu, where "F-Cycle" is 1 and "W-Cycle" 2.
    CheckMenu(s->PreCondType->menu(), {{"MG - Cycle", true}, {"MG - CS", true}, {"MG - V", true}});
    CheckMenu(s->Cycle->menu(), {{"V-Cycle", true}, {"F-Cycle", true}, {"W-Cycle", true}, {"MyCycle", true}});
}

TEST_F(InputWindows, AboutLayoutAndPicture) {
    MyInputAboutWindowUI* a = about;
    CheckLayout(a->InputAboutWindow, "About Kestravo", 412, 281,
                {{a->PictureHolder, nullptr, 200, 285, 10, 10, kNoValue, true},
                 {a->OkButton, "OK", 175, 242, 60, 20, 0, true, 218, kPlastic}});
    EXPECT_EQ(a->OkButton->labelsize(), 12);
    Fl_Image* img = a->PictureHolder->image();
    // Compares the pointers, so AboutPicture() must hand out the same image object on repeated
    // calls and not build a new one.
    ASSERT_EQ(img, AboutPicture());
    EXPECT_EQ(img->w(), 420);
    EXPECT_EQ(img->h(), 288);
    EXPECT_EQ(img->d(), 3);
    // The picture is drawn above its 10 x 10 holder and centred on it: it covers the window.
    EXPECT_EQ(a->PictureHolder->align(), FL_ALIGN_TOP);
    // With the numbers of the table, left is 200 + 5 - 210 = -5 and the right edge lies at 415,
    // past the width of 412. The top is 285 - 288 = -3 and the bottom 285, below the window's
    // height of 281. The holder itself lies under the lower edge, so only its picture is seen.
    const int left = a->PictureHolder->x() + a->PictureHolder->w() / 2 - img->w() / 2;
    const int top = a->PictureHolder->y() - img->h();
    EXPECT_LE(left, 0);
    EXPECT_GE(left + img->w(), 412);
    EXPECT_LE(top, 0);
    // A real picture, not a flat colour.
    const unsigned char* px = reinterpret_cast<const unsigned char*>(img->data()[0]);
    bool varied = false;
    // Compares each pixel of three bytes with the first one and stops at the first difference. The
    // start at 3 skips the comparison of the first pixel with itself, and the end, 420 * 288 * 3 =
    // 362880, is the size of the picture without padding between its rows.
    for (int i = 3; i < 420 * 288 * 3 && !varied; i += 3) varied = std::memcmp(px, px + i, 3) != 0;
    EXPECT_TRUE(varied);

    OpenInputAboutWin();
    EXPECT_TRUE(a->InputAboutWindow->shown());
    EXPECT_TRUE(a->InputAboutWindow->modal());
    a->OkButton->do_callback();
    EXPECT_FALSE(a->InputAboutWindow->visible());
}

TEST_F(InputWindows, MesoLayout) {
    MyInputMesoWindowUI* m = meso;
    // The rows without a box are mere text: tiny widgets whose label is drawn beside them, which
    // explains widths of 10 to 20 and an x of -5. The fields for the interfacial zone stand near
    // the top of the window but were created last, so their rows close the table. The nine
    // read-outs have no value to check here, since opening the window fills them.
    CheckLayout(m->InputMesoWindow, "Mesoscale Geometry", 372, 594,
                {{m->YoungRowLabel, "Young's Modulus", -5, 15, 15, 20, kNoValue, true, kAny, FL_NO_BOX},
                 {m->EMatrix, nullptr, 125, 15, 60, 20, 100000, true},
                 {m->EInclusion, nullptr, 195, 15, 60, 20, 200000, true},
                 {m->MuMatrix, "Matrix", 125, 38, 60, 20, 0.2, true},
                 {m->MuInclusion, "Inclusion", 195, 38, 60, 20, 0.2, true},
                 {m->MinSize, "Aggregate sizes", 125, 98, 55, 20, 8, true},
                 {m->MaxSize, "to", 200, 98, 55, 20, 32, true},
                 {m->VolFraction, "Volume Fraction", 125, 123, 55, 20, 0.4, true},
                 {m->Fuller, "Fuller Curve", 125, 150, 20, 20, 1, true},
                 {m->FullerExponent, "Exponent", 220, 150, 35, 20, 0.5, true},
                 {m->Smoothness, "rounded", 125, 210, 130, 20, 0.5, true, 7},
                 {m->Compactness, "compact", 125, 185, 130, 20, 0.5, true, 7},
                 {m->LongishLabel, "longish", 307, 185, 20, 20, kNoValue, true, kAny, FL_NO_BOX},
                 {m->Deformed, "symmetric", 125, 260, 130, 20, 0.5, true, 7},
                 {m->Roughness, "smooth", 125, 235, 130, 20, 0.5, true, 7},
                 {m->DeformedOn, "I/O", 31, 259, 25, 25, 0, true},
                 {m->SharpLabel, "sharp", 298, 210, 18, 20, kNoValue, true, kAny, FL_NO_BOX},
                 {m->GenerateButton, "Generate", 275, 320, 75, 20, 0, true, 222, kPlastic},
                 {m->CancelButton, "Cancel", 283, 458, 60, 20, 0, true, 0, kPlastic},
                 {m->DeformedLabel, "deformed", 321, 260, 18, 20, kNoValue, true, kAny, FL_NO_BOX},
                 {m->RoughLabel, "rough", 300, 235, 10, 20, kNoValue, true, kAny, FL_NO_BOX},
                 {m->EditEModul, "Young's Modulus", 121, 372, 85, 20, 100000, true},
                 {m->MatNumBegin, "Material Number", 122, 322, 56, 20, 0, true},
                 {m->ApplyEButton, "Apply", 210, 372, 45, 20, 0, true, 232, kPlastic},
                 {m->MatNumEnd, "to", 195, 320, 60, 22, 0, true},
                 {m->EditNu, "Poisson's Ratio", 121, 397, 85, 20, 0.2, true},
                 {m->ApplyNuButton, "Apply", 210, 394, 45, 20, 0, true, 232, kPlastic},
                 {m->FinishButton, "Finish", 210, 419, 45, 20, 0, true, 89, kPlastic},
                 {m->Add, "Add?", 176, 291, 20, 20, 0, true},
                 {m->PoissonRowLabel, "Poisson's Ratio", -5, 37, 15, 20, kNoValue, true, kAny, FL_NO_BOX},
                 {m->InfoButton, "Material Info ", 120, 419, 85, 20, 0, true, 79, kPlastic},
                 {m->RoughOn, "I/O", 31, 235, 25, 25, 0, true},
                 {m->ElemSizeX, "Element Size", 125, 492, 52, 20, kNoValue, false},
                 {m->ElemSizeY, "x ", 195, 492, 55, 20, kNoValue, false},
                 {m->ElemSizeZ, "x ", 268, 493, 55, 20, kNoValue, false},
                 {m->SpecSizeX, "Specimen Size", 125, 517, 52, 20, kNoValue, false},
                 {m->SpecSizeY, "x ", 195, 517, 55, 20, kNoValue, false},
                 {m->SpecSizeZ, "x ", 268, 517, 55, 20, kNoValue, false},
                 {m->ElemNumX, "Element Number", 125, 543, 52, 20, kNoValue, false},
                 {m->ElemNumY, "x ", 195, 543, 55, 20, kNoValue, false},
                 {m->ElemNumZ, "x ", 268, 543, 55, 20, kNoValue, false},
                 {m->InvisibleButton, "Invisible", 275, 390, 60, 15, 0, true, 255, kPlastic},
                 {m->VisibleButton, "Visible", 275, 370, 60, 15, 0, true, 3, kPlastic},
                 {m->Seed, "Seed", 290, 296, 60, 20, kNoValue, true},
                 {m->EItz, nullptr, 265, 15, 60, 20, 70000, true},
                 {m->MuItz, "ITZ", 265, 38, 60, 20, 0.2, true},
                 {m->Placement, "Placement", 290, 98, 65, 20, kPlacementRandom, true},
                 {m->ItzThickness, "ITZ voxels", 315, 123, 40, 20, 0, true}});
    // The seed is a text input, for which ValueOf gives NaN, so its empty start is checked here
    // and not in the table.
    EXPECT_STREQ(m->Seed->value(), "");
    EXPECT_EQ(m->InvisibleButton->selection_color(), static_cast<Fl_Color>(55));
    EXPECT_EQ(m->InvisibleButton->labelsize(), 12);
    EXPECT_EQ(m->VisibleButton->labelsize(), 12);
    EXPECT_EQ(m->MuMatrix->align(), FL_ALIGN_BOTTOM_LEFT);
    EXPECT_EQ(m->YoungRowLabel->align(), FL_ALIGN_RIGHT);
    EXPECT_EQ(m->SharpLabel->align(), FL_ALIGN_LEFT);
    for (Fl_Value_Slider* s : {m->Smoothness, m->Compactness, m->Deformed, m->Roughness}) {
        EXPECT_EQ(s->type(), FL_HOR_SLIDER);
        EXPECT_EQ(s->align(), FL_ALIGN_LEFT);
    }
    // The four shape sliders are checked for their limits only; their step is left open by the
    // NaN. The two material numbers run from 0 to 16 in whole steps.
    CheckRanges({{m->Smoothness, 0, 1, kNoValue},
                 {m->Compactness, 0, 1, kNoValue},
                 {m->Deformed, 0, 1, kNoValue},
                 {m->Roughness, 0, 1, kNoValue},
                 {m->MatNumBegin, 0, 16, 1},
                 {m->MatNumEnd, 0, 16, 1}});
    EXPECT_DOUBLE_EQ(m->EditNu->step(), 0.01);
    for (Fl_Value_Input* v : {m->ElemSizeX, m->ElemSizeY, m->ElemSizeZ}) EXPECT_DOUBLE_EQ(v->step(), 1e-05);
    for (Fl_Value_Input* v : {m->SpecSizeX, m->SpecSizeY, m->SpecSizeZ, m->ElemNumX, m->ElemNumY, m->ElemNumZ})
        EXPECT_DOUBLE_EQ(v->step(), 1);
}

TEST_F(InputWindows, LoadLayoutsAndMenus) {
    MyInputLoadWindowUI* l = load;
    // The plane and the solid window share one table. In each pass the dimension picks the widget
    // or its twin with 3d in the name, so a change of layout has to be made in both windows to
    // keep the test passing.
    for (int dim : {2, 3}) {
        const bool solid = dim == 3;
        SCOPED_TRACE(solid ? "solid model" : "plane model");
        // The string needs a name of its own: the row stores just the pointer from c_str(), and
        // that pointer must stay valid until CheckLayout has compared the labels.
        const std::string hint = LoadHint(dim, 0, 0, 0);
        // The two windows differ in two rows of the table: the exponent field is active in the
        // plane model and inactive in the solid one, and the hint text is made for the dimension.
        CheckLayout(solid ? l->LoadWindow3d : l->LoadWindow, "Loads and  Boundary Conditions", 391, 338,
                    {{solid ? l->AddButton3d : l->AddButton, "Add", 305, 10, 60, 20, 0, true, 3, kPlastic},
                     {solid ? l->PrimFlag3d : l->PrimFlag, nullptr, 25, 10, 75, 20, 0, true},
                     {solid ? l->NumFlag3d : l->NumFlag, nullptr, 100, 10, 35, 20, 0, true},
                     {solid ? l->PhyFlag3d : l->PhyFlag, nullptr, 135, 10, 40, 20, 0, true},
                     {solid ? l->BCVal3d : l->BCVal, "Value", 175, 10, 55, 20, 0, true},
                     {solid ? l->LoadList3d : l->LoadList, nullptr, 25, 35, 265, 205, kNoValue, true},
                     {solid ? l->OkButton3d : l->OkButton, "OK", 310, 300, 60, 20, 0, true, 240, kPlastic},
                     {solid ? l->DeleteButton3d : l->DeleteButton, "Delete", 90, 255, 60, 20, 0, true, 88, kPlastic},
                     {solid ? l->DeleteNumber3d : l->DeleteNumber, nullptr, 25, 255, 60, 20, 0, true},
                     {solid ? l->DeleteAllButton3d : l->DeleteAllButton, "Delete all", 25, 300, 85, 20, 0, true, 0,
                      kPlastic},
                     {solid ? l->BCPot3d : l->BCPot, "Exponent", 235, 10, 55, 20, 0, !solid},
                     {solid ? l->PlaceHint3d : l->PlaceHint, hint.c_str(), 295, 40, 92, 200, kNoValue, true}});
    }
    for (Fl_Choice* c : {l->PrimFlag, l->NumFlag, l->PhyFlag, l->PrimFlag3d, l->NumFlag3d, l->PhyFlag3d})
        EXPECT_EQ(c->textsize(), 14);
    // The menus show numbers from 1, while value() and the stored record count from 0, so the
    // entry "4" is stored as 3. In the plane model four numbers serve both edges and corners. In
    // the solid model one menu of twelve serves faces, edges and corners alike.
    CheckMenu(l->PrimFlag->menu(), {{"Edge", true}, {"Corner", true}});
    CheckMenu(l->NumFlag->menu(), {{"1", true}, {"2", true}, {"3", true}, {"4", true}});
    CheckMenu(l->PhyFlag->menu(), {{"Ux", true}, {"Uy", true}, {"Fx", true}, {"Fy", true}});
    CheckMenu(l->PrimFlag3d->menu(), {{"Face", true}, {"Edge", true}, {"Corner", true}});
    CheckMenu(l->NumFlag3d->menu(), {{"1", true}, {"2", true}, {"3", true}, {"4", true}, {"5", true}, {"6", true},
                                     {"7", true}, {"8", true}, {"9", true}, {"10", true}, {"11", true}, {"12", true}});
    CheckMenu(l->PhyFlag3d->menu(),
              {{"Ux", true}, {"Uy", true}, {"Uz", true}, {"Fx", true}, {"Fy", true}, {"Fz", true}});
}

// The hint beside the list follows the three menus of its window.
TEST_F(InputWindows, LoadHintFollowsTheMenus) {
    MyInputLoadWindowUI* l = load;
    // Setting a value from code does not run a callback, so the choice of "Corner" has no effect
    // on the hint yet. The callback of the second menu then has to read all three menus: index 1
    // gives the corner and index 2 its number 3.
    l->PrimFlag->value(1);
    l->NumFlag->value(2);
    l->NumFlag->do_callback();
    EXPECT_NE(std::string(l->PlaceHint->label()).find("Corner 3:\n(Length, Height)"), std::string::npos)
        << l->PlaceHint->label();
    l->PrimFlag->value(0);
    // The number menu still stands at index 2, so the hint must now speak of edge 3. Index 3 is
    // "Fy", a force, which is where the wording about force per length comes from.
    l->PhyFlag->value(3);
    l->PhyFlag->do_callback();
    EXPECT_NE(std::string(l->PlaceHint->label()).find("Edge 3:\ntop, y = Height"), std::string::npos);
    EXPECT_NE(std::string(l->PlaceHint->label()).find("force per length"), std::string::npos);
    l->NumFlag3d->value(5);
    l->NumFlag3d->do_callback();
    EXPECT_NE(std::string(l->PlaceHint3d->label()).find("Face 6:\nz = Depth"), std::string::npos);
    for (Fl_Choice* c : {l->PrimFlag, l->NumFlag, l->PhyFlag, l->NumFlag3d}) c->value(0);
    l->PhyFlag->do_callback();
    l->NumFlag3d->do_callback();
}

TEST_F(InputWindows, FileLayout) {
    MyFileBaseWindowUI* f = file;
    CheckLayout(f->FileBaseWindow, "File Load Save", 439, 162,
                {{f->OkButton, "OK", 365, 115, 60, 20, 0, true, 248, kPlastic},
                 {f->CancelButton, "Cancel", 235, 115, 60, 20, 0, true, 0, kPlastic},
                 {f->Save, "Save", 10, 10, 25, 25, 0, true},
                 {f->Open, "Open", 135, 10, 25, 25, 0, true},
                 {f->Geometry, "geometry", 60, 55, 25, 25, 0, true},
                 {f->Loads, "Loads", 60, 85, 25, 25, 0, true},
                 {f->FileInput, "File_Input", 235, 40, 195, 35, kNoValue, true},
                 {f->Results, "Results", 60, 115, 25, 25, 0, true},
                 {f->ChooseButton, "...", 395, 80, 35, 22, kNoValue, true}});
    EXPECT_EQ(f->Save->down_box(), FL_DOWN_BOX);
    EXPECT_EQ(f->Open->down_box(), FL_DOWN_BOX);
    // Toggle buttons and not radio buttons, so geometry, loads and results can be ticked together.
    // For Save and Open the exclusion is the work of their callbacks.
    for (Fl_Round_Button* b : {f->Geometry, f->Loads, f->Results}) EXPECT_EQ(b->type(), FL_TOGGLE_BUTTON);
    EXPECT_STREQ(f->FileInput->value(), "");
}

// ---- geometry ------------------------------------------------------------------------

TEST_F(InputWindows, GeometryOkStoresPrintsHidesAndShowsViewChoice) {
    std::vector<int> viewChoices;
    // The hook has to be in place before OK is pressed. It notes each call in the vector, so the
    // comparison at the end proves one single call with the dimension 2, and not just that some
    // call was made.
    GetUiHooks().showViewChoice = [&](int d) { viewChoices.push_back(d); };
    OpenInputGeomWin();
    EXPECT_TRUE(geom->InputGeomWindow->shown());
    EXPECT_TRUE(geom->InputGeomWindow->modal());

    geom->Length->value(250.5);
    geom->Height->value(80);
    geom->Depth->value(30);
    // Runs the button's callback directly, without an event loop, and collects what it prints.
    // Whole numbers appear without decimals, 80 and not 80.000000, so the expected text fixes the
    // number format as well.
    const std::string out = CaptureStdout([&] { geom->OkButton->do_callback(); });
    EXPECT_EQ(out, "\n" + Rule() + "Length  : 250.5\nHeigth  : 80\nDepth   : 30\nModelDim: 2\n" + Rule());
    EXPECT_DOUBLE_EQ(Rec()->Geom->Length, 250.5);
    EXPECT_DOUBLE_EQ(Rec()->Geom->Height, 80);
    EXPECT_DOUBLE_EQ(Rec()->Geom->Depth, 30);
    // The 123 is a filler: with a first argument of 1 the call reads, and the answer must be the
    // held dimension and not this number.
    EXPECT_EQ(PutGetModelDim(1, 123), 2);
    EXPECT_FALSE(geom->InputGeomWindow->visible());
    EXPECT_EQ(viewChoices, std::vector<int>{2});
}

TEST_F(InputWindows, GeometryUntouchedOkPrintsStartValues) {
    const std::string out = CaptureStdout([&] { geom->OkButton->do_callback(); });
    EXPECT_EQ(out, "\n" + Rule() + "Length  : 100\nHeigth  : 100\nDepth   : 100\nModelDim: 2\n" + Rule());
}

TEST_F(InputWindows, GeometryCancelStoresNothingAndOpeningRecovers) {
    // Values read from a project file: a solid model of other lengths.
    Rec()->Geom->Length = 12;
    Rec()->Geom->Height = 34;
    Rec()->Geom->Depth = 56;
    PutGetModelDim(0, 3);
    OpenInputGeomWin();
    // Opening copies the record into the widgets. Without this step, OK on an untouched window
    // would overwrite values loaded from a file with the window's own start values.
    EXPECT_DOUBLE_EQ(geom->Length->value(), 12);
    EXPECT_DOUBLE_EQ(geom->Height->value(), 34);
    EXPECT_DOUBLE_EQ(geom->Depth->value(), 56);
    EXPECT_DOUBLE_EQ(geom->DModel->value(), 3);

    geom->Length->value(999);
    const std::string out = CaptureStdout([&] { geom->CancelButton->do_callback(); });
    EXPECT_EQ(out, "");
    EXPECT_FALSE(geom->InputGeomWindow->visible());
    // The 999 typed into the field stayed in the widget; the record keeps 12.
    EXPECT_DOUBLE_EQ(Rec()->Geom->Length, 12);
    EXPECT_EQ(PutGetModelDim(1, 123), 3);

    // OK keeps the solid model: the slider carries the held dimension back.
    OpenInputGeomWin();
    CaptureStdout([&] { geom->OkButton->do_callback(); });
    EXPECT_EQ(PutGetModelDim(1, 123), 3);
}

// ---- mesh ----------------------------------------------------------------------------

TEST_F(InputWindows, MeshOkTruncatesPrintsAndBuildsTheGrid) {
    OpenInputMeshWin();
    EXPECT_DOUBLE_EQ(mesh->MinDof->value(), 20000);
    EXPECT_TRUE(mesh->InputMeshWindow->modal());
    // The conversion cuts off the fraction: 2000.9 is stored and printed as 2000, where rounding
    // would give 2001.
    mesh->MinDof->value(2000.9);
    const std::string out = CaptureStdout([&] { mesh->OkButton->do_callback(); });
    const std::string record = "\n" + Rule() + "Minimum degrees of freedom: 2000\n" + Rule();
    // Only the start of the output is compared, because building the grid prints its own lines
    // after the record.
    EXPECT_EQ(out.substr(0, record.size()), record);
    EXPECT_EQ(Rec()->Mesh->MinDof, 2000);
    EXPECT_FALSE(mesh->InputMeshWindow->visible());
    ASSERT_EQ(block_.MeshFlag, 1);
    ASSERT_GE(block_.NumLevels, 2);
    // The levels run from coarse to fine, so the last one carries the grid the user asked for. The
    // requested number is a lower bound, and the grid may have more degrees of freedom than that.
    EXPECT_GE(block_.Levels[block_.NumLevels - 1].NumDof, 2000);
    EXPECT_EQ(block_.PreCondFlag, 1);

    // Opening again shows the record, and Cancel leaves it alone.
    Rec()->Mesh->MinDof = 4321;
    OpenInputMeshWin();
    EXPECT_DOUBLE_EQ(mesh->MinDof->value(), 4321);
    mesh->MinDof->value(7);
    mesh->CancelButton->do_callback();
    EXPECT_EQ(Rec()->Mesh->MinDof, 4321);
    EXPECT_FALSE(mesh->InputMeshWindow->visible());
}

// ---- solver --------------------------------------------------------------------------

std::string SolverRecordText(int method, const char* omega, int bsplineOrder, int loadSteps) {
    // Builds the text that OK in the solver window must print. The four arguments are the values
    // the tests vary; the rest are the window's start values, written out as fixed text, so a test
    // that changes one of those cannot use this function. Omega is passed as a finished string,
    // which leaves its six decimals to the caller. The norms, tolerances, preconditioner and
    // continue flag are not printed and must be checked in the record.
    char buf[1024];
    std::snprintf(buf, sizeof buf,
                  "\n------------------------------\n"
                  "SolverMethod:  (0=J, 1=GS, 2=BJ)  %d\n"
                  "Omega:                            %s\n"
                  "OptFactorFlag:                    1\n"
                  "BSplineFlag:                      0\n"
                  "B-Spline order:                   %d\n"
                  "YMsmoothFlag:                     0\n"
                  "Repititions:                      5.000000\n"
                  "NLRadius:                         10.000000\n"
                  "Limit Strain:                     0.000100\n"
                  "Ductile Strain:                   0.000170\n"
                  "LoadSteps:                        %d\n"
                  "\n------------------------------\n",
                  method, omega, bsplineOrder, loadSteps);
    return buf;
}

TEST_F(InputWindows, SolverUntouchedOkGivesTheWindowValues) {
    // No grid: the solve itself is refused, the record is stored and printed all the same.
    OpenInputSolveWin();
    EXPECT_TRUE(solve->InputSolveWindow->modal());
    const std::string out = CaptureStdout([&] { solve->OkButton->do_callback(); });
    const std::string record = SolverRecordText(0, "1.000000", 2, 20);
    EXPECT_EQ(out.substr(0, record.size()), record);
    // The search starts behind the record, so the word has to come from the solve itself, after
    // the settings were stored and printed.
    EXPECT_NE(out.find("refused", record.size()), std::string::npos);
    EXPECT_FALSE(solve->InputSolveWindow->visible());
    EXPECT_EQ(block_.MeshFlag, 0);

    const SolveWinStruct& s = *Rec()->Solve;
    EXPECT_EQ(s.SolverMethod, 0);
    EXPECT_DOUBLE_EQ(s.Omega, 1);
    EXPECT_EQ(s.OptFactorFlag, 1);
    EXPECT_EQ(s.BSplineFlag, 0);
    EXPECT_EQ(s.YMsmoothFlag, 0);
    EXPECT_EQ(s.MapCircleElemFlag, 0);
    EXPECT_EQ(s.MapCircleIntFlag, 0);
    EXPECT_DOUBLE_EQ(s.Repititions, 5);
    EXPECT_EQ(s.BSplineOrder, 2);
    EXPECT_DOUBLE_EQ(s.NLRadius, 10);
    EXPECT_DOUBLE_EQ(s.LimitStrain, 0.0001);
    EXPECT_DOUBLE_EQ(s.DuctileStrain, 0.00017);
    EXPECT_EQ(s.LoadSteps, 20);
    EXPECT_EQ(s.EuclidNormFlag, 0);
    EXPECT_EQ(s.RelEnergyFlag, 0);
    EXPECT_EQ(s.RelEuclidFlag, 1);
    EXPECT_DOUBLE_EQ(s.RelEnergyTol, 1e-6);
    EXPECT_DOUBLE_EQ(s.EuclidNormTol, 1e-6);
    EXPECT_DOUBLE_EQ(s.RelEuclidTol, 1e-6);
    EXPECT_EQ(s.PreCondType, 0);
    EXPECT_EQ(s.ContinueFlag, 0);
    EXPECT_EQ(s.SSORFlag, 0);
    // Compared as a float because CheckTime is kept in single precision, unlike the tolerances
    // above.
    EXPECT_FLOAT_EQ(s.CheckTime, 10000.0f);
}

TEST_F(InputWindows, SolverConversionsAndChoices) {
    struct Case {
        const char* name;
        double bsplineOrder;
        int storedOrder;
        double loadSteps;
        int storedSteps;
    };
    // The fraction is cut toward zero in both fields: 7.9 becomes 7, 20.9 becomes 20 and -2.5
    // becomes -2. The order then has a lower limit of 1, so 0 and -3.7 both give 1, while the load
    // steps may stay negative. 1e12 does not fit an int and must end at the largest one,
    // 2147483647; a bare cast of such a number is undefined in C++.
    const Case cases[] = {{"order 0", 0, 1, 20.9, 20},
                          {"negative order", -3.7, 1, -2.5, -2},
                          {"order 7.9", 7.9, 7, 1e12, 2147483647}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        solve->BSplineOrder->value(c.bsplineOrder);
        solve->LoadSteps->value(c.loadSteps);
        solve->SolverMethod->value(7);  // "MGCG"
        solve->PreCondType->value(2);   // "MG - V"
        solve->Omega->value(1.25);
        // This flag, the continue flag and the tolerance do not appear in the printed text, so the
        // expected record stays the same and they are checked in the stored record below.
        solve->EuclidNorm->value(1);
        solve->Continue->value(1);
        solve->RelEuclidTol->value(3e-9);
        const std::string out = CaptureStdout([&] { solve->OkButton->do_callback(); });
        const std::string record = SolverRecordText(7, "1.250000", c.storedOrder, c.storedSteps);
        EXPECT_EQ(out.substr(0, record.size()), record);
        const SolveWinStruct& s = *Rec()->Solve;
        EXPECT_EQ(s.SolverMethod, 7);
        EXPECT_EQ(s.PreCondType, 2);
        EXPECT_EQ(s.BSplineOrder, c.storedOrder);
        EXPECT_EQ(s.LoadSteps, c.storedSteps);
        EXPECT_EQ(s.EuclidNormFlag, 1);
        EXPECT_EQ(s.ContinueFlag, 1);
        EXPECT_DOUBLE_EQ(s.RelEuclidTol, 3e-9);
    }
    // A choice with nothing chosen stores -1.
    solve->SolverMethod->value(static_cast<const Fl_Menu_Item*>(nullptr));
    // An FLTK choice without a current item reports the index -1. The window stores it as it is
    // and does not fall back to the first entry, so code that reads the method must expect a value
    // outside the menu.
    CaptureStdout([&] { solve->OkButton->do_callback(); });
    EXPECT_EQ(Rec()->Solve->SolverMethod, -1);
}

TEST_F(InputWindows, SolverWindowKeepsItsValuesAndCancelStoresNothing) {
    solve->Omega->value(1.7);
    solve->SolverMethod->value(3);
    CaptureStdout([&] { solve->OkButton->do_callback(); });
    Rec()->Solve->Omega = 0.3;  // e.g. changed by a file or a script
    OpenInputSolveWin();
    // The solver window does not copy the record into its widgets when it opens, in contrast to
    // the geometry, mesh and mesostructure windows. The 1.7 from the last OK is therefore still
    // shown although the record holds 0.3, and another OK would write the 1.7 back.
    EXPECT_DOUBLE_EQ(solve->Omega->value(), 1.7);
    EXPECT_EQ(solve->SolverMethod->value(), 3);
    solve->Omega->value(0.9);
    const std::string out = CaptureStdout([&] { solve->CancelButton->do_callback(); });
    EXPECT_EQ(out, "");
    EXPECT_DOUBLE_EQ(Rec()->Solve->Omega, 0.3);
    EXPECT_FALSE(solve->InputSolveWindow->visible());
}

TEST_F(InputWindows, CycleChoiceAndCreate) {
    solve->Cycle->value(2);
    // The cycle and the smoothing number take effect through their own callbacks and go to the
    // cycle settings at once; neither OK nor Create is needed for that.
    solve->Cycle->do_callback();
    solve->Smooth->value(3);
    solve->Smooth->do_callback();
    EXPECT_EQ(GetCycleSettings().CycleType, 2);
    EXPECT_DOUBLE_EQ(GetCycleSettings().Smooth, 3);

    // Without a grid "Create" only refuses; with one it builds the table of the choice.
    solve->Cycle->value(1);
    const std::string refused = CaptureStdout([&] { solve->CreateButton->do_callback(); });
    EXPECT_NE(refused.find("refused"), std::string::npos);
    EXPECT_EQ(block_.CycleLength, 0);
    MeshThroughWindow(2000);
    CaptureStdout([&] { solve->CreateButton->do_callback(); });
    // The choice was set to 1 without running its callback, and the settings held 2 before. Create
    // must therefore read the widget itself.
    EXPECT_EQ(GetCycleSettings().CycleType, 1);
    EXPECT_GT(block_.CycleLength, 0);
    // The result of the removal is ignored, so it does not matter whether the file is there.
    std::remove("cycle.tmp");
    // The cycle settings lie outside the records that SetUp renews. Without this line the F-cycle
    // and 3 smoothing steps would carry over into later tests.
    GetCycleSettings() = CycleSettings{kCycleV, 1.0};
}

// ---- mesostructure ---------------------------------------------------------------------

std::string MesoRecordText(const MesoWinStruct& m) {
    // Prints a whole record in the form that Generate uses. It serves twice: as the expected
    // console text, and as a short way to compare two records in one assertion. The seed, the
    // placement and the values of the interfacial zone are not part of the text, so a difference
    // in them goes unnoticed here; they have tests of their own.
    char buf[2048];
    std::snprintf(buf, sizeof buf,
                  "\n------------------------------\n"
                  "E_Matrix:       %g\nE_Inclusion:    %g\nMu_Matrix:      %g\nMu_Inclusion:   %g\n"
                  "MinSize:        %g\nMaxSize:        %g\nVolFraction:    %g\nFullerFlag:     %d\n"
                  "FullerExponent: %g\nSmoothness:     %g\nCompactness:    %g\nRoughness:      %g\n"
                  "Deformed:       %g\nRoughFlag:      %d\nDeformedFlag:   %d\nAddFlag:        %d\n"
                  "MatNumBegin:    %d\nMaterialNumEnd: %d\n"
                  "\n------------------------------\n",
                  m.E_Matrix, m.E_Inclusion, m.Mu_Matrix, m.Mu_Inclusion, m.MinSize, m.MaxSize, m.VolFraction,
                  m.FullerFlag, m.FullerExponent, m.Smoothness, m.Compactness, m.Roughness, m.Deformed, m.RoughFlag,
                  m.DeformedFlag, m.AddFlag, m.MatNumBegin, m.MaterialNumEnd);
    return buf;
}

TEST_F(InputWindows, MesoOpensWithoutAGrid) {
    MesoWinStruct r = DefaultMesoWinStruct();
    r.E_Matrix = 30000;
    r.MaxSize = 16;
    r.RoughFlag = 1;
    r.AddFlag = 1;
    r.MatNumBegin = 2;
    r.MaterialNumEnd = 5;
    r.Roughness = 0.25;
    *Rec()->Meso = r;
    const std::string out = CaptureStdout([] { OpenInputMesoWin(); });
    // Opening prints the element size of the finest level. Without a grid both lengths must come
    // out as zero, and the window must still open.
    EXPECT_EQ(out, "la: 0.000000  lb: 0.000000\n");
    EXPECT_TRUE(meso->InputMesoWindow->shown());
    EXPECT_TRUE(meso->InputMesoWindow->modal());
    EXPECT_DOUBLE_EQ(meso->EMatrix->value(), 30000);
    EXPECT_DOUBLE_EQ(meso->MaxSize->value(), 16);
    EXPECT_EQ(meso->RoughOn->value(), 1);
    EXPECT_EQ(meso->DeformedOn->value(), 0);
    EXPECT_EQ(meso->Add->value(), 1);
    EXPECT_DOUBLE_EQ(meso->MatNumBegin->value(), 2);
    EXPECT_DOUBLE_EQ(meso->MatNumEnd->value(), 5);
    EXPECT_DOUBLE_EQ(meso->Roughness->value(), 0.25);
    // With no grid there is no element length to divide by or count to show, so the read-outs have
    // to be exactly 0.
    for (Fl_Value_Input* v : {meso->ElemSizeX, meso->ElemSizeY, meso->ElemSizeZ, meso->SpecSizeX, meso->SpecSizeY,
                              meso->SpecSizeZ, meso->ElemNumX, meso->ElemNumY, meso->ElemNumZ})
        EXPECT_EQ(v->value(), 0.0);
    // Storing what was recovered gives the record back.
    MesoWinStruct back{};
    // The target starts zeroed, so a printed field that the store function forgot would show up as
    // 0 against the non-zero values of the record.
    StoreMesoWinData(meso, &back);
    EXPECT_EQ(MesoRecordText(back), MesoRecordText(r));
}

// The seed field: empty is no seed, a whole number in range is the seed, anything else
// reaches Generate as a value it refuses; a recovered seed shows as typed.
TEST_F(InputWindows, MesoSeedFieldStoresAndRecovers) {
    // 2147483647 is the largest 32-bit int. One more than that, and a negative number, give
    // kNoSeed - 1, a value distinct from kNoSeed, so a mistyped seed is not taken for an empty
    // field.
    const struct { const char* text; int seed; } cases[] = {
        {"", kNoSeed}, {"0", 0}, {"42", 42}, {"2147483647", 2147483647}, {"2147483648", kNoSeed - 1}, {"-3", kNoSeed - 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        meso->Seed->value(c.text);
        MesoWinStruct m = DefaultMesoWinStruct();
        StoreMesoWinData(meso, &m);
        EXPECT_EQ(m.Seed, c.seed);
    }
    MesoWinStruct r = DefaultMesoWinStruct();
    r.Seed = 815;
    RecoverMesoWinData(meso, &r);
    EXPECT_STREQ(meso->Seed->value(), "815");
    r.Seed = kNoSeed;
    RecoverMesoWinData(meso, &r);
    EXPECT_STREQ(meso->Seed->value(), "");
}

// The placement, the interfacial zone's thickness, modulus and ratio go to the record
// and come back; a thickness typed as 2.7 is stored as 2 voxels.
TEST_F(InputWindows, MesoPlacementAndInterfacialZoneStoreAndRecover) {
    meso->Placement->value(kPlacementDense);
    meso->ItzThickness->value(2.7);
    meso->EItz->value(45000);
    meso->MuItz->value(0.3);
    MesoWinStruct m = DefaultMesoWinStruct();
    StoreMesoWinData(meso, &m);
    EXPECT_EQ(m.Placement, kPlacementDense);
    EXPECT_EQ(m.ITZThickness, 2);
    EXPECT_EQ(m.E_ITZ, 45000);
    EXPECT_EQ(m.Mu_ITZ, 0.3);
    // The widgets still hold the values typed above, so the checks below show that recovering
    // really overwrites them with those of the record.
    MesoWinStruct r = DefaultMesoWinStruct();
    RecoverMesoWinData(meso, &r);
    EXPECT_EQ(meso->Placement->value(), kPlacementRandom);
    EXPECT_EQ(meso->ItzThickness->value(), 0);
    EXPECT_EQ(meso->EItz->value(), r.E_ITZ);
    EXPECT_EQ(meso->MuItz->value(), r.Mu_ITZ);
}

TEST_F(InputWindows, MesoReadOutsShowTheFinestLevel) {
    MeshThroughWindow(2000);
    // A reference into the level array, which is good as long as the grid is not built anew. The
    // last level is the finest, and the expected text is made from its own element lengths.
    const MGBlock& f = block_.Levels[block_.NumLevels - 1];
    char expected[128];
    std::snprintf(expected, sizeof expected, "la: %f  lb: %f\n", f.la, f.lb);
    const std::string out = CaptureStdout([] { OpenInputMesoWin(); });
    EXPECT_EQ(out, expected);
    EXPECT_DOUBLE_EQ(meso->ElemSizeX->value(), f.la);
    EXPECT_DOUBLE_EQ(meso->ElemSizeY->value(), f.lb);
    // The specimen size is not stored with the grid but follows from the number of elements times
    // their length. In x it must come back to the 100 of the geometry record.
    EXPECT_DOUBLE_EQ(meso->SpecSizeX->value(), f.nex * f.la);
    EXPECT_DOUBLE_EQ(meso->SpecSizeY->value(), f.ney * f.lb);
    EXPECT_DOUBLE_EQ(meso->SpecSizeX->value(), 100.0);  // the geometry record's length
    EXPECT_DOUBLE_EQ(meso->ElemNumX->value(), f.nex);
    EXPECT_DOUBLE_EQ(meso->ElemNumY->value(), f.ney);
    // The plane model has no depth: its z read-outs show 0, never inf or nan.
    EXPECT_EQ(meso->ElemSizeZ->value(), 0.0);
    EXPECT_EQ(meso->SpecSizeZ->value(), 0.0);
    EXPECT_EQ(meso->ElemNumZ->value(), 0.0);
}

TEST_F(InputWindows, MesoGenerateStoresAndPrintsTheRecord) {
    meso->EMatrix->value(25000);
    meso->EInclusion->value(70000.5);
    meso->MuMatrix->value(0.18);
    meso->MuInclusion->value(0.3);
    meso->MinSize->value(4);
    meso->MaxSize->value(12);
    meso->VolFraction->value(0.35);
    meso->Fuller->value(0);
    meso->FullerExponent->value(0.45);
    meso->Smoothness->value(0.1);
    meso->Compactness->value(0.2);
    meso->Roughness->value(0.3);
    meso->Deformed->value(0.9);
    meso->RoughOn->value(1);
    meso->DeformedOn->value(1);
    meso->Add->value(1);
    meso->MatNumBegin->value(2.7);
    meso->MatNumEnd->value(3.2);
    CaptureStdout([] { OpenInputMesoWin(); });  // recovers the record: the window's values go back to the record's
    EXPECT_DOUBLE_EQ(meso->EMatrix->value(), 100000);
    // These values have to be entered after the opening, since anything entered before it was
    // replaced. The fields not touched again keep the record's values, which is why the expected
    // record below starts from the defaults.
    meso->EMatrix->value(25000);
    meso->EInclusion->value(70000.5);
    meso->RoughOn->value(1);
    meso->MatNumBegin->value(2.7);
    meso->MatNumEnd->value(3.2);

    // No grid: the generation refuses after the record was stored and printed.
    const std::string out = CaptureStdout([&] { meso->GenerateButton->do_callback(); });
    MesoWinStruct expected = DefaultMesoWinStruct();
    expected.E_Matrix = 25000;
    expected.E_Inclusion = 70000.5;
    expected.RoughFlag = 1;
    // The material numbers are cut to whole numbers: 2.7 is stored as 2 and 3.2 as 3.
    expected.MatNumBegin = 2;
    expected.MaterialNumEnd = 3;
    const std::string record = MesoRecordText(expected);
    ASSERT_GE(out.size(), record.size());
    EXPECT_EQ(out.substr(0, record.size()), record);
    EXPECT_NE(out.find("refused", record.size()), std::string::npos);
    EXPECT_EQ(Rec()->Meso->MatNumBegin, 2);
    EXPECT_EQ(Rec()->Meso->MaterialNumEnd, 3);
    EXPECT_DOUBLE_EQ(Rec()->Meso->E_Inclusion, 70000.5);
    // The window closes although the generation was refused, so the user has to open it again
    // after making a grid.
    EXPECT_FALSE(meso->InputMesoWindow->visible());
}

TEST_F(InputWindows, MesoGenerateOnAGridFillsTheMaterialField) {
    MeshThroughWindow(2000);
    SmallGrains();
    CaptureStdout([&] { meso->GenerateButton->do_callback(); });
    EXPECT_GE(block_.NumMaterials, 2);
    const MGBlock& f = block_.Levels[block_.NumLevels - 1];
    // Each element holds its material number at i + j * nex, with x running fastest. Number 0 is
    // the matrix, so counting the elements that differ from 0 counts those covered by grains.
    int inclusions = 0;
    for (int j = 0; j < f.ney; ++j)
        for (int i = 0; i < f.nex; ++i) inclusions += f.EModulInt[i + j * f.nex] != 0;
    EXPECT_GT(inclusions, 0);
}

TEST_F(InputWindows, MaterialNumbersKeepFirstNotAboveLast) {
    struct Case {
        const char* name;
        double first, last;
        int changed;  // 0: the first number was edited, 1: the last
        double wantFirst, wantLast;
    };
    // The number just edited wins and the other one follows it. The comparison uses the truncated
    // numbers, but the value copied is the full one. For 3.9 and 3.2 both are 3, so nothing
    // changes. For 4.2 and 3.8 the comparison is 4 above 3, and after an edit of the last number
    // the first becomes 3.8.
    const Case cases[] = {{"first raised above last lifts last", 5, 3, 0, 5, 5},
                          {"last lowered below first lowers first", 4, 2, 1, 2, 2},
                          {"consistent range untouched (first)", 1, 6, 0, 1, 6},
                          {"consistent range untouched (last)", 1, 6, 1, 1, 6},
                          {"equal after truncation untouched", 3.9, 3.2, 0, 3.9, 3.2},
                          {"truncated comparison", 4.2, 3.8, 1, 3.8, 3.8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        meso->MatNumBegin->value(c.first);
        meso->MatNumEnd->value(c.last);
        (c.changed == 0 ? meso->MatNumBegin : meso->MatNumEnd)->do_callback();
        EXPECT_DOUBLE_EQ(meso->MatNumBegin->value(), c.wantFirst);
        EXPECT_DOUBLE_EQ(meso->MatNumEnd->value(), c.wantLast);
    }
}

TEST_F(InputWindows, MaterialEditsReachTheTable) {
    MaterialBlock* t = nullptr;
    // The table is made by hand, because a test without a grid has none. After the installation it
    // is reached through block_, and TearDown releases it from there.
    ASSERT_EQ(InitMaterialBlock(3, &t), 1);
    InstallMaterialTable(t, 3);
    meso->MatNumBegin->value(1);
    meso->MatNumEnd->value(5);  // numbers beyond the table are ignored
    CaptureStdout([&] { meso->InvisibleButton->do_callback(); });
    // Material 0 lies below the chosen range and must stay visible. Of the range 1 to 5 only the
    // numbers 1 and 2 exist in a table of three.
    EXPECT_EQ(block_.Materials[0].Visible, 1);
    EXPECT_EQ(block_.Materials[1].Visible, 0);
    EXPECT_EQ(block_.Materials[2].Visible, 0);
    meso->MatNumEnd->value(1);
    CaptureStdout([&] { meso->VisibleButton->do_callback(); });
    EXPECT_EQ(block_.Materials[1].Visible, 1);
    EXPECT_EQ(block_.Materials[2].Visible, 0);

    meso->EditNu->value(0.31);
    CaptureStdout([&] { meso->ApplyNuButton->do_callback(); });
    EXPECT_DOUBLE_EQ(block_.Materials[1].Nu, 0.31);
    EXPECT_DOUBLE_EQ(block_.Materials[0].Nu, 0.0);

    // The modulus edit needs a grid: refused, table unchanged.
    meso->EditEModul->value(5e4);
    const std::string refused = CaptureStdout([&] { meso->ApplyEButton->do_callback(); });
    // The ratio above was accepted without a grid, whereas the modulus is also written into the
    // elements of the finest level and is refused here. The table entry must then stay as it was,
    // so that table and grid cannot disagree.
    EXPECT_NE(refused.find("refused"), std::string::npos);
    EXPECT_DOUBLE_EQ(block_.Materials[1].EModulMat, 0.0);

    const std::string info = CaptureStdout([&] { meso->InfoButton->do_callback(); });
    EXPECT_EQ(info.substr(0, 1), "\n");
    // A lower bound on the number of line breaks, so the wording of the information text stays
    // free.
    EXPECT_GE(std::count(info.begin(), info.end(), '\n'), 4);

    meso->InputMesoWindow->show();
    meso->FinishButton->do_callback();
    EXPECT_FALSE(meso->InputMesoWindow->visible());
    meso->InputMesoWindow->show();
    meso->CancelButton->do_callback();
    EXPECT_FALSE(meso->InputMesoWindow->visible());
}

TEST_F(InputWindows, ModulusEditOnAGridChangesTheFinestLevel) {
    MeshThroughWindow(2000);
    SmallGrains();
    CaptureStdout([&] { meso->GenerateButton->do_callback(); });
    ASSERT_GE(block_.NumMaterials, 2);
    meso->MatNumBegin->value(1);
    meso->MatNumEnd->value(1);
    meso->EditEModul->value(12345);
    CaptureStdout([&] { meso->ApplyEButton->do_callback(); });
    EXPECT_DOUBLE_EQ(block_.Materials[1].EModulMat, 12345);
    const MGBlock& f = block_.Levels[block_.NumLevels - 1];
    for (int j = 0; j < f.ney; ++j)
        for (int i = 0; i < f.nex; ++i) {
            const int n = i + j * f.nex;
            // Elements of material 1 must have the new modulus and those of material 0 the
            // matrix's 100000. For other materials the value is compared with itself, which checks
            // nothing, since this test does not state their modulus. The assertion stops at the
            // first wrong element and so avoids a message for each one.
            const double want = f.EModulInt[n] == 1 ? 12345.0 : f.EModulInt[n] == 0 ? 100000.0 : f.EModul[n];
            ASSERT_DOUBLE_EQ(f.EModul[n], want) << i << "," << j;
        }
}

// ---- loads ---------------------------------------------------------------------------

std::vector<std::string> BrowserLines(Fl_Browser* b) {
    std::vector<std::string> v;
    // An FLTK browser counts its lines from 1, so the loop includes size().
    for (int i = 1; i <= b->size(); ++i) v.push_back(b->text(i));
    return v;
}

TEST_F(InputWindows, PlaneLoadsAddDeleteAndOk) {
    PutGetModelDim(0, 2);
    OpenInputLoadWin();
    EXPECT_TRUE(load->LoadWindow->shown());
    EXPECT_FALSE(load->LoadWindow3d->shown());
    // The loads window is not modal, unlike the others opened in these tests, so the rest of the
    // program stays usable while loads are being added.
    EXPECT_FALSE(load->LoadWindow->modal());

    struct Entry {
        int prim, num, phy;
        double val, pot;
    };
    // The fields are menu indices, then the value and the exponent. The last entry {0, 3, 1, -0.5,
    // 2} reads as edge, number 4, Uy, value -0.5 and z^2, which is the third line expected in the
    // list.
    const Entry entries[] = {{0, 0, 2, 5, 0}, {1, 0, 0, 0, 0}, {0, 3, 1, -0.5, 2}};
    for (const Entry& e : entries) {
        load->PrimFlag->value(e.prim);
        load->NumFlag->value(e.num);
        load->PhyFlag->value(e.phy);
        load->BCVal->value(e.val);
        load->BCPot->value(e.pot);
        const std::string out = CaptureStdout([&] { load->AddButton->do_callback(); });
        EXPECT_EQ(out, "");
    }
    // A reference to the live record, so the counts checked further down show the effect of each
    // later button without fetching it again.
    const LoadWinStruct& l = *Rec()->Load;
    ASSERT_EQ(l.num_loads, 3);
    EXPECT_EQ(l.Loads[2].PrimFlag, 0);
    EXPECT_EQ(l.Loads[2].NumFlag, 3);  // shown as "4"
    EXPECT_EQ(l.Loads[2].PhyFlag, 1);
    EXPECT_DOUBLE_EQ(l.Loads[2].BCVal, -0.5);
    EXPECT_DOUBLE_EQ(l.Loads[2].BCPot, 2);
    EXPECT_EQ(BrowserLines(load->LoadList),
              (std::vector<std::string>{" 1. BC:  Edge  =1  Fx=5  (z^0)", " 2. BC:  Corner=1  Ux=0  (z^0)",
                                        " 3. BC:  Edge  =4  Uy=-0.5  (z^2)"}));

    // Invalid numbers change nothing.
    for (double n : {0.0, 4.0, -1.0}) {
        // The user counts the entries from 1. With three in the list, 0 and -1 lie before its
        // start and 4 lies one past its end.
        load->DeleteNumber->value(n);
        load->DeleteButton->do_callback();
        EXPECT_EQ(l.num_loads, 3) << n;
    }
    // OK orders: edge displacements, corner displacements, edge forces; then hides.
    load->OkButton->do_callback();
    EXPECT_FALSE(load->LoadWindow->visible());
    // The numbers in front are made anew from the position: the edge displacement entered as
    // number 3 is now number 1. A number typed for deletion therefore refers to the list as it is
    // shown at that moment.
    EXPECT_EQ(BrowserLines(load->LoadList),
              (std::vector<std::string>{" 1. BC:  Edge  =4  Uy=-0.5  (z^2)", " 2. BC:  Corner=1  Ux=0  (z^0)",
                                        " 3. BC:  Edge  =1  Fx=5  (z^0)"}));
    // Deleting entry 2.9 (truncated to 2) keeps 1 and 3 in their order.
    load->DeleteNumber->value(2.9);
    load->DeleteButton->do_callback();
    EXPECT_EQ(BrowserLines(load->LoadList),
              (std::vector<std::string>{" 1. BC:  Edge  =4  Uy=-0.5  (z^2)", " 2. BC:  Edge  =1  Fx=5  (z^0)"}));
    load->DeleteAllButton->do_callback();
    EXPECT_EQ(l.num_loads, 0);
    EXPECT_EQ(load->LoadList->size(), 0);
}

TEST_F(InputWindows, SolidLoadsCarryNoExponentAndKeepTheirOrder) {
    PutGetModelDim(0, 3);
    OpenInputLoadWin();
    EXPECT_TRUE(load->LoadWindow3d->shown());
    EXPECT_FALSE(load->LoadWindow->shown());

    load->PrimFlag3d->value(2);
    load->NumFlag3d->value(11);
    load->PhyFlag3d->value(5);
    load->BCVal3d->value(7.5);
    std::string out = CaptureStdout([&] { load->AddButton3d->do_callback(); });
    // Unlike its plane counterpart, which prints nothing, adding a load to the solid model writes
    // this line.
    EXPECT_EQ(out, "LoadWin_cb_add3d\n");
    load->PrimFlag3d->value(0);
    load->NumFlag3d->value(0);
    load->PhyFlag3d->value(2);
    load->BCVal3d->value(-1);
    CaptureStdout([&] { load->AddButton3d->do_callback(); });
    const LoadWinStruct& l = *Rec()->Load;
    ASSERT_EQ(l.num_loads3d, 2);
    EXPECT_EQ(l.Loads3d[0].NumFlag, 11);
    EXPECT_DOUBLE_EQ(l.Loads3d[0].BCPot, 0);
    EXPECT_EQ(BrowserLines(load->LoadList3d),
              (std::vector<std::string>{" 1. BC:  Corner=12  Fz=7.5  (z^0)", " 2. BC:  Face  =1  Uz=-1  (z^0)"}));
    // The two models have separate lists and counts, so loads of the solid model leave the plane
    // list empty.
    EXPECT_EQ(l.num_loads, 0);

    load->OkButton3d->do_callback();  // no reordering in the solid model
    EXPECT_FALSE(load->LoadWindow3d->visible());
    // The force on a corner was entered before the displacement of a face and is still first,
    // where the plane model would have moved the displacement ahead of it.
    EXPECT_EQ(l.Loads3d[0].PhyFlag, 5);

    load->DeleteNumber3d->value(1);
    out = CaptureStdout([&] { load->DeleteButton3d->do_callback(); });
    // The two literals join into one string without a line break between them, as the program
    // prints them. The first number is the count before the deletion, the second the one after it.
    EXPECT_EQ(out, "Geht dieses Inkrement? : LoadWinData->num_loads3d 2"
                   "Geht dieses Inkrement!!!: LoadWinData->num_loads3d 1");
    EXPECT_EQ(BrowserLines(load->LoadList3d), (std::vector<std::string>{" 1. BC:  Face  =1  Uz=-1  (z^0)"}));
    load->DeleteAllButton3d->do_callback();
    EXPECT_EQ(l.num_loads3d, 0);
    EXPECT_EQ(load->LoadList3d->size(), 0);
}

TEST_F(InputWindows, OpeningTheLoadsWindowShowsAListReadFromAFile) {
    LoadWinStruct& l = *Rec()->Load;
    l.num_loads3d = 1;
    l.Loads3d[0] = OneLoad{1, 4, 3, 2.5, 1};
    PutGetModelDim(0, 3);
    OpenInputLoadWin();
    // Opening builds the visible list from the record. The entry {1, 4, 3, 2.5, 1} is edge, index
    // 4 shown as 5, Fx, the value 2.5 and the exponent 1.
    EXPECT_EQ(BrowserLines(load->LoadList3d), (std::vector<std::string>{" 1. BC:  Edge  =5  Fx=2.5  (z^1)"}));
}

// ---- file ----------------------------------------------------------------------------

TEST_F(InputWindows, SaveAndOpenExcludeEachOther) {
    MyFileBaseWindowUI* f = file;
    f->Save->value(1);
    // value() alone changes just this button. The exclusion happens in the callback, which is what
    // a click would run, so both calls are needed to act like a user.
    f->Save->do_callback();
    EXPECT_EQ(f->Save->value(), 1);
    EXPECT_EQ(f->Open->value(), 0);
    f->Open->value(1);
    f->Open->do_callback();
    EXPECT_EQ(f->Open->value(), 1);
    EXPECT_EQ(f->Save->value(), 0);
    f->Save->value(1);
    f->Save->do_callback();
    EXPECT_EQ(f->Save->value(), 1);
    EXPECT_EQ(f->Open->value(), 0);
    // Both may be off.
    f->Save->value(0);
    f->Save->do_callback();
    // Switching one button off does not switch the other one on, which leaves a state where OK
    // neither saves nor opens.
    EXPECT_EQ(f->Save->value(), 0);
    EXPECT_EQ(f->Open->value(), 0);
}

TEST_F(InputWindows, FileOkWithNeitherOnlyPrintsTheName) {
    OpenFileBaseWin();
    EXPECT_TRUE(file->FileBaseWindow->modal());
    file->Geometry->value(1);
    std::string out = CaptureStdout([&] { file->OkButton->do_callback(); });
    // An empty name field falls back to the name "inclusion". The blanks around the name belong to
    // the expected output.
    EXPECT_EQ(out, "\n File: \n inclusion \n");
    EXPECT_FALSE(file->FileBaseWindow->visible());
    // Geometry was ticked, but with neither Save nor Open chosen no file may appear; access()
    // gives 0 only for an existing one.
    EXPECT_NE(access("inclusion.mg1", F_OK), 0);

    file->FileInput->value("specimen");
    out = CaptureStdout([&] { file->CancelButton->do_callback(); });
    EXPECT_EQ(out, "");
    out = CaptureStdout([&] { file->OkButton->do_callback(); });
    EXPECT_EQ(out, "\n File: \n specimen \n");
}

TEST_F(InputWindows, FileOkSavesAndOpensTheLoads) {
    LoadWinStruct& l = *Rec()->Load;
    l.num_loads = 1;
    l.Loads[0] = OneLoad{0, 2, 1, -0.25, 0};
    file->FileInput->value("uiwin_loads");
    file->Save->value(1);
    file->Save->do_callback();
    file->Loads->value(1);
    CaptureStdout([&] { file->OkButton->do_callback(); });
    ASSERT_EQ(access("uiwin_loads.mg3", F_OK), 0);

    // Emptying the list first makes sure that the entry found below was read from the file and is
    // not the one still in memory.
    l.num_loads = 0;
    file->Open->value(1);
    // The callback of Open also switches Save off, so the second OK reads the file and does not
    // write the emptied list over it. The tick at Loads stays set from before.
    file->Open->do_callback();
    CaptureStdout([&] { file->OkButton->do_callback(); });
    ASSERT_EQ(l.num_loads, 1);
    EXPECT_EQ(l.Loads[0].NumFlag, 2);
    EXPECT_DOUBLE_EQ(l.Loads[0].BCVal, -0.25);
    std::remove("uiwin_loads.mg3");
}

// ---- the solid model, end to end ------------------------------------------------------

// A user's road to a solved solid model through the windows alone: "D-Model" 3 and
// OK, mesh, faces loaded in the solid loads window, conjugate gradients. The block
// (4 x 2 x 3, matrix material) is pressed by 1 % in z on rollers, so the result is
// the uniaxial field u = (nu e x, nu e y, -e z), e = 0.01, which the bricks reproduce.
TEST_F(InputWindows, SolidModelWalkMeshLoadFacesSolveWithCG) {
    std::vector<int> viewChoices;
    GetUiHooks().showViewChoice = [&](int d) { viewChoices.push_back(d); };
    OpenInputGeomWin();
    geom->Length->value(4);
    geom->Height->value(2);
    geom->Depth->value(3);
    geom->DModel->value(3);
    std::string out = CaptureStdout([&] { geom->OkButton->do_callback(); });
    EXPECT_NE(out.find("ModelDim: 3\n"), std::string::npos) << out;
    EXPECT_EQ(GetModelDim(), 3);
    EXPECT_EQ(viewChoices, std::vector<int>{3});

    // The coarse grid of 4 x 2 x 3 elements has 5 * 3 * 4 = 60 nodes with three displacements
    // each, 180 in all, which is below 300. Halving the elements gives 8 x 4 x 6 with 315 nodes
    // and 945 unknowns, which is enough, so two levels are expected.
    mesh->MinDof->value(300);
    out = CaptureStdout([&] { mesh->OkButton->do_callback(); });
    EXPECT_NE(out.find("x: 4 y: 2 z: 3\nx: 8 y: 4 z: 6\n"), std::string::npos) << out;
    ASSERT_EQ(block_.MeshFlag, 1);
    ASSERT_EQ(block_.NumLevels, 2);
    const MGBlock& f = block_.Levels[1];
    ASSERT_EQ(f.nez, 6);
    EXPECT_EQ(block_.PreCondFlag, 1);
    ASSERT_EQ(block_.NumMaterials, 1);
    const MesoWinStruct& matrix = *Rec()->Meso;
    // The last element of the fine grid, 8 * 4 * 6 - 1 = 191, stands for the whole field: it shows
    // that the matrix modulus was filled in through the last layer, before any grains were
    // generated.
    EXPECT_EQ(f.EModul[f.nex * f.ney * f.nez - 1], matrix.E_Matrix);

    OpenInputLoadWin();
    ASSERT_TRUE(load->LoadWindow3d->shown());
    struct Face { int number, quantity; double value; };  // as the window numbers them
    // The faces 5, 1 and 3 are held in z, x and y alone, each free to slide in its own plane,
    // which lets the block widen sideways. Face 6 is the top at z = 3 and moves by -0.03, one
    // percent of the depth.
    for (const Face& face : {Face{5, 2, 0.0}, Face{1, 0, 0.0}, Face{3, 1, 0.0}, Face{6, 2, -0.03}}) {
        load->PrimFlag3d->value(0);
        // The struct keeps the number as the window shows it; the menu index is one less, so face
        // 6 is index 5.
        load->NumFlag3d->value(face.number - 1);
        load->PhyFlag3d->value(face.quantity);
        load->BCVal3d->value(face.value);
        CaptureStdout([&] { load->AddButton3d->do_callback(); });
    }
    EXPECT_EQ(BrowserLines(load->LoadList3d).back(), " 4. BC:  Face  =6  Uz=-0.03  (z^0)");
    load->OkButton3d->do_callback();
    EXPECT_FALSE(load->LoadWindow3d->visible());

    OpenInputSolveWin();
    solve->SolverMethod->value(0);  // "Conjugate Gradient"
    solve->RelEuclid->value(1);
    // The tolerance is far tighter than the window's 1e-06, because the displacements are compared
    // below with a bound of 3e-11 and the remaining error of the iteration must stay under that.
    solve->RelEuclidTol->value(1e-11);
    GetGraphicBlock()->Frames = 1;
    out = CaptureStdout([&] { solve->OkButton->do_callback(); });
    EXPECT_FALSE(solve->InputSolveWindow->visible());
    // Level 1 is the finer of the two, with 9 * 5 * 7 = 315 nodes, one more than the number of
    // elements in each direction.
    EXPECT_NE(out.find("Level:1  Nodes:315   nnx:9   nny:5   nnz:7"), std::string::npos) << out;
    // The run stopped by itself at its tolerance, after a first step that was above it.
    EXPECT_LT(block_.ErrorValue[1], 1e-11);
    EXPECT_GT(block_.Iteration, 0);
    // In exact arithmetic conjugate gradients need at most as many steps as there are unknowns,
    // here 945. A count below that tells a converged run from one that went on to the end.
    EXPECT_LT(block_.Iteration, f.NumDof);
    EXPECT_NE(out.find("Rel. Euclid Err.:"), std::string::npos);

    // The expected field follows from the strain of 0.03 / 3 = 0.01 in z and Poisson's ratio of
    // the matrix. With a ratio of 0.2 the face at x = 4 moves outward by 0.2 * 0.01 * 4 = 0.008.
    const double nu = matrix.Mu_Matrix, e = 0.01;
    double worst = 0.0;
    for (int k = 0; k < f.nnz; ++k)
        for (int j = 0; j < f.nny; ++j)
            for (int i = 0; i < f.nnx; ++i) {
                // Nodes are numbered with x fastest, then y, then z. The strides are node counts,
                // 9 and 9 * 5 = 45, not the element counts 8 and 4 used for the material field.
                const int n = i + j * f.nnx + k * f.nnx * f.nny;
                // Keeps the largest deviation over all nodes and the three directions, so one bad
                // node cannot vanish in an average. The z term has a plus sign because the
                // expected displacement is -e z.
                worst = std::max({worst, std::abs(f.Ux[n] - nu * e * i * f.la), std::abs(f.Uy[n] - nu * e * j * f.lb),
                                  std::abs(f.Uz[n] + e * k * f.lc)});
            }
    // The bound is relative to the largest prescribed displacement, 0.03, which makes it 3e-11 in
    // absolute terms.
    EXPECT_LT(worst, 1e-9 * 0.03);
}

}  // namespace
