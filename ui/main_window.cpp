// The main window's fixed layout, in creation order (later widgets lie on top), and its
// handlers. Widgets that are built hidden or inactive stay so for the whole run, so the
// settings they would change keep their defaults.
#include "app/actions.h"
#include "ui/main_window.h"

#include <FL/Fl.H>

#include <vector>

#include "core/run_control.h"
#include "core/win_records.h"
#include "glview/graphics_window.h"
#include "graphics/graphic_block.h"
#include "io/project_files.h"
#include "post/display_fields.h"
#include "ui/export_menu.h"
#include "ui/file_chooser.h"
#include "ui/input_windows.h"
#include "ui/section_window.h"

namespace {

// Style shared by the buttons that open windows and by the bitmap buttons.
void PlasticButton(Fl_Button* o, Fl_Color colour, bool bold) {
    // Restyles a button that already exists and creates nothing, unlike the function of the same
    // name used for the loads windows, which returns a new button.
    o->box(FL_PLASTIC_UP_BOX);
    o->color(colour);
    if (bold) o->labelfont(FL_BOLD);
}

// Both states are set, so bringing such a widget back takes activate() as well as show().
void HideAndDeactivate(Fl_Widget* o) {
    o->hide();
    o->deactivate();
}

// Closing the main window ends the session: a running solve is stopped at its next
// control call and every window goes, so the event loop ends. A stray Escape must not
// end a session whose results are only in memory.
void CloseMainWindow(Fl_Widget*, void*) {
    // FLTK runs a window's callback for Escape as well as for the close button; the two are told
    // apart by the current event, which is a shortcut in the first case.
    if (Fl::event() == FL_SHORTCUT && Fl::event_key() == FL_Escape) return;
    // A solve can be under way here because the computation's hooks process window events. The
    // flag is set before the windows go, so the request is already in place when control returns
    // to the solver.
    if (SolverIsRunning()) ChangeGraphic_RunFlag(kRunStop);
    while (Fl_Window* w = Fl::first_window()) w->hide();
}

}  // namespace

namespace {

// One View menu from the table of display fields, in the menu order of model dimension
// dim. Each entry carries its own label as user data: the handler passes that text on
// as the name of the field to draw.
std::vector<Fl_Menu_Item> ViewMenu(int dim) {
    // The entries only borrow the Name pointers of the display fields, so those texts must live as
    // long as the menus do.
    std::vector<Fl_Menu_Item> items;
    // The entry's callback stays null, so a pick runs the callback of the Fl_Choice that shows the
    // menu. The cast is there only because FLTK's user data is not const; ChosenLabel hands the
    // text back as const char*.
    for (const DisplayField* f : DisplayFieldMenu(dim))
        items.push_back({f->Name, 0, nullptr, const_cast<char*>(f->Name), 0, FL_NORMAL_LABEL, 0, 14, 0});
    // The null text marks the end of the menu for FLTK, which is given a bare pointer and no
    // length.
    items.push_back({nullptr, 0, nullptr, nullptr, 0, 0, 0, 0, 0});
    return items;
}

// These vectors are filled during static initialisation, before MainRoutineSetup runs, so
// DisplayFieldMenu must not depend on anything set up there. The widgets use the elements in
// place, so the vectors must not be resized or reassigned afterwards.
std::vector<Fl_Menu_Item> g_menu2d = ViewMenu(2);
// The older plane-model list of the hidden choice; it is never offered to the user.
std::vector<Fl_Menu_Item> g_menu2dold = ViewMenu(2);
std::vector<Fl_Menu_Item> g_menu3d = ViewMenu(3);

}  // namespace

// The three pointers must be defined below the vectors: within one source file, static objects are
// initialised in order of definition, and data() has to be taken from a vector that is already
// filled.
Fl_Menu_Item* const MyMainWindowUI::menu_Choice2d = g_menu2d.data();
Fl_Menu_Item* const MyMainWindowUI::menu_Choice2dold = g_menu2dold.data();
Fl_Menu_Item* const MyMainWindowUI::menu_Choice3d = g_menu3d.data();

// Builds the whole window in one pass. Each widget joins the window on creation and is owned by
// it, so a local pointer is enough for most of them; only those that other code reads or changes
// later are kept in members. Coordinates are absolute pixels in the 1013 by 695 window, so moving
// one widget means checking its neighbours by hand.
MyMainWindowUI::MyMainWindowUI() {
    MainWindow = new Fl_Double_Window(1013, 695, "KESTRAVO");
    MainWindow->user_data((void*)this);
    // Replaces FLTK's default, which would hide this window alone and leave the event loop running
    // as long as another window was open.
    MainWindow->callback(CloseMainWindow);
    {
        // Created first, so it lies below everything else. Its right edge at 995 and lower edge at
        // 545 are where the two shift sliders begin.
        GraphicsWindow = new MyGraphicsWindow(0, 0, 995, 545);
        GraphicsWindow->color(7);
        GraphicsWindow->box(FL_DOWN_BOX);
        GraphicsWindow->selection_color(49);
    }
    {
        // The label text is kept but not drawn because of FL_NO_LABEL. The button is inactive and
        // has no callback, so its value of 1 is display only.
        Fl_Round_Button* o = new Fl_Round_Button(710, 590, 20, 20, "Redraw");
        o->down_box(FL_ROUND_DOWN_BOX);
        o->value(1);
        o->labeltype(FL_NO_LABEL);
        o->deactivate();
    }
    {
        Fl_Roller* o = ZoomRoller = new Fl_Roller(615, 570, 85, 20, "Zoom");
        o->type(FL_HORIZONTAL);
        o->box(FL_PLASTIC_UP_BOX);
        o->color(48);
        o->selection_color(50);
        o->labelfont(FL_BOLD);
        o->align(FL_ALIGN_LEFT);
        // Turning moves the value by steps of 0.02, for example from 1 to 0.98, and the result is
        // then clamped to the range. The lower end of 0.01 keeps the roller from ever giving a
        // zoom of 0.
        o->range(0.01, 10);
        o->step(0.02);
        o->value(1);
        // The handlers take their widget's own class as first parameter, while FLTK expects
        // Fl_Widget*. The cast stops the compiler from checking this, so whoever changes a
        // widget's class must change its handler to match.
        o->callback((Fl_Callback*)cb_Zoom, (void*)this);
    }
    {
        // Shows the zoom as a number. It does not follow the roller by itself: cb_Zoom_i and
        // ShowViewSettings each write both widgets.
        ZoomOutput = new Fl_Value_Output(715, 570, 40, 15, "x");
        ZoomOutput->box(FL_FLAT_BOX);
        ZoomOutput->value(1);
    }
    {
        // These four outputs belong to the hidden section sliders further down and are out of use
        // together with them.
        ViewXOutput = new Fl_Value_Output(438, 646, 60, 13, "x ");
        HideAndDeactivate(ViewXOutput);
        ViewMaxXOutput = new Fl_Value_Output(499, 646, 55, 13, "max(x)");
        HideAndDeactivate(ViewMaxXOutput);
        ViewYOutput = new Fl_Value_Output(438, 668, 60, 10, "y ");
        HideAndDeactivate(ViewYOutput);
        ViewMaxYOutput = new Fl_Value_Output(499, 668, 52, 10, "max(y)");
        HideAndDeactivate(ViewMaxYOutput);
    }
    {
        Fl_Slider* o = new Fl_Slider(995, 0, 20, 545);
        o->type(FL_VERT_SLIDER);
        o->color(53);
        // FLTK puts the minimum of a vertical slider at its top, so pulling the knob down raises
        // the value from -1 towards 1. The middle, 0, is the start.
        o->range(-1, 1);
        o->step(0.01);
        o->value(0);
        o->callback((Fl_Callback*)cb_TransY, (void*)this);
    }
    {
        Fl_Slider* o = new Fl_Slider(0, 545, 995, 20);
        o->type(FL_HOR_SLIDER);
        o->color(53);
        // The minimum is at the left end here, so moving the knob to the right raises the value.
        o->range(-1, 1);
        o->step(0.01);
        o->value(0);
        o->callback((Fl_Callback*)cb_TransX, (void*)this);
    }
    {
        // Hidden and without a callback; it shares the rectangle of the two choices that follow.
        Choice2dold = new Fl_Choice(400, 570, 130, 20, "View");
        Choice2dold->down_box(FL_BORDER_BOX);
        Choice2dold->menu(menu_Choice2dold);
        Choice2dold->hide();
    }
    {
        // The plane and solid choices occupy the same rectangle, and ShowViewChoice decides which
        // of them is visible.
        Choice3d = new Fl_Choice(400, 570, 130, 20, "View");
        Choice3d->box(FL_NO_BOX);
        Choice3d->down_box(FL_BORDER_BOX);
        Choice3d->selection_color(95);
        Choice3d->textcolor(7);
        Choice3d->textsize(14);
        Choice3d->labelfont(FL_BOLD);
        Choice3d->menu(menu_Choice3d);
        Choice3d->callback((Fl_Callback*)cb_Choice3d, (void*)this);
    }
    {
        // Created after Choice3d, so it covers that one until the first call of ShowViewChoice
        // hides one of the two.
        Choice2d = new Fl_Choice(400, 570, 130, 20, "View");
        Choice2d->down_box(FL_BORDER_BOX);
        Choice2d->labelfont(FL_BOLD);
        Choice2d->textsize(14);
        Choice2d->menu(menu_Choice2d);
        Choice2d->callback((Fl_Callback*)cb_Choice2d, (void*)this);
    }
    {
        Fl_Button* o = new Fl_Button(10, 570, 60, 20, "Macro");
        PlasticButton(o, 218, true);
        // The five buttons of this row open the input windows, which MainRoutineSetup has created
        // hidden; the buttons themselves change no input.
        o->callback((Fl_Callback*)cb_Macro, (void*)this);
    }
    {
        Fl_Button* o = new Fl_Button(75, 570, 60, 20, "Mesh");
        PlasticButton(o, 218, true);
        o->callback((Fl_Callback*)cb_Mesh, (void*)this);
    }
    {
        Fl_Button* o = new Fl_Button(140, 570, 60, 20, "Meso");
        PlasticButton(o, 218, true);
        o->callback((Fl_Callback*)cb_Meso, (void*)this);
    }
    {
        Fl_Button* o = new Fl_Button(205, 570, 60, 20, "Loads");
        PlasticButton(o, 218, true);
        o->callback((Fl_Callback*)cb_Loads, (void*)this);
    }
    {
        Fl_Button* o = new Fl_Button(270, 570, 60, 20, "Solve");
        PlasticButton(o, 218, true);
        o->callback((Fl_Callback*)cb_Solve, (void*)this);
    }
    {
        Fl_Value_Slider* o = new Fl_Value_Slider(755, 628, 95, 20, "Color Palette");
        o->type(FL_HOR_SLIDER);
        o->align(FL_ALIGN_TOP);
        // With a step of 1 the slider yields the ten whole numbers 0 to 9, which are passed on as
        // the palette index.
        o->range(0, 9);
        o->step(1);
        o->value(0);
        o->callback((Fl_Callback*)cb_Palette, (void*)this);
    }
    {
        LevelCounter = new Fl_Counter(400, 595, 130, 15, "Level");
        LevelCounter->box(FL_PLASTIC_UP_BOX);
        LevelCounter->labelfont(FL_BOLD);
        LevelCounter->align(FL_ALIGN_LEFT);
        // The upper limit of 1 holds only until SetLevelCounters puts in the finest level. The
        // counter is inactive and has no callback, so it reports a level and cannot select one.
        LevelCounter->range(0, 1);
        LevelCounter->step(1);
        LevelCounter->deactivate();
    }
    {
        // The four run buttons form a two by two block of 15 pixel squares. Their labels stand
        // outside, on the left for the left pair and on the right for the right pair, because the
        // squares are too small for text.
        Fl_Button* o = new Fl_Button(917, 592, 15, 15, "Cont.");
        o->box(FL_PLASTIC_UP_BOX);
        o->color(2);
        o->align(FL_ALIGN_LEFT);
        o->callback((Fl_Callback*)cb_Cont, (void*)this);
    }
    {
        Fl_Button* o = new Fl_Button(917, 572, 15, 15, "Pause");
        o->color(3);
        o->align(FL_ALIGN_LEFT);
        o->callback((Fl_Callback*)cb_Pause, (void*)this);
    }
    {
        Fl_Button* o = new Fl_Button(942, 572, 15, 15, "Step");
        o->color(4);
        o->align(FL_ALIGN_RIGHT);
        o->callback((Fl_Callback*)cb_Step, (void*)this);
    }
    {
        Fl_Button* o = new Fl_Button(942, 592, 15, 15, "Stop");
        o->color(1);
        o->align(FL_ALIGN_RIGHT);
        o->callback((Fl_Callback*)cb_Stop, (void*)this);
    }
    {
        Fl_Value_Input* o = new Fl_Value_Input(615, 590, 85, 20, "Deflect");
        // Setting a value from code does not run the callback, so this 1 never reaches the view
        // settings. Their own default applies until the user edits the field, and the two starting
        // values have to be kept equal by hand. The same goes for the other inputs and buttons
        // that start with a value.
        o->value(1);
        o->callback((Fl_Callback*)cb_Deflect, (void*)this);
    }
    {
        Fl_Value_Input* o = new Fl_Value_Input(615, 610, 85, 20, "Frames");
        o->value(1);
        o->callback((Fl_Callback*)cb_Frames, (void*)this);
    }
    {
        // It fills the corner where the two shift sliders meet, at 995 across and 545 down.
        ShowValuesButton = new Fl_Check_Button(995, 545, 20, 20);
        ShowValuesButton->down_box(FL_DOWN_BOX);
        ShowValuesButton->align(FL_ALIGN_BOTTOM_LEFT);
        ShowValuesButton->callback((Fl_Callback*)cb_ShowValues, (void*)this);
    }
    {
        Fl_Button* o = new Fl_Button(10, 595, 60, 20, "File");
        PlasticButton(o, 208, true);
        o->callback((Fl_Callback*)cb_File, (void*)this);
    }
    {
        Fl_Button* o = new Fl_Button(270, 595, 60, 20, "Energy");
        o->color(95);
        o->labelfont(FL_BOLD);
        o->deactivate();
    }
    {
        Fl_Button* o = new Fl_Button(223, 671, 25, 20, "EX");
        o->color(88);
        o->hide();
    }
    {
        Fl_Button* o = new Fl_Button(140, 620, 60, 20, "PSave");
        o->color(92);
        o->deactivate();
    }
    {
        Fl_Value_Input* o = new Fl_Value_Input(205, 620, 60, 20);
        o->color(92);
        o->range(1, 1000);
        o->step(1);
        o->value(1);
        o->deactivate();
    }
    {
        // Kept in a member because ShowViewSettings has to turn it when a button changes the
        // angles. The value stops at -180 and 180 and does not wrap round.
        Fl_Roller* o = RXRoller = new Fl_Roller(799, 572, 50, 15, "RX");
        o->type(FL_HORIZONTAL);
        o->color(48);
        o->selection_color(50);
        o->labelfont(FL_BOLD);
        o->align(FL_ALIGN_LEFT);
        o->range(-180, 180);
        o->step(1);
        o->value(0);
        o->callback((Fl_Callback*)cb_RX, (void*)this);
    }
    {
        Fl_Roller* o = RZRoller = new Fl_Roller(799, 592, 50, 15, "RZ");
        o->type(FL_HORIZONTAL);
        o->color(48);
        o->selection_color(50);
        o->labelfont(FL_BOLD);
        o->align(FL_ALIGN_LEFT);
        o->range(-180, 180);
        o->step(1);
        o->value(0);
        o->callback((Fl_Callback*)cb_RZ, (void*)this);
    }
    {
        // Sets ExtrudeZ and is separate from "Extr." further down, which sets Extrude; each has
        // its own handler.
        Fl_Value_Input* o = new Fl_Value_Input(615, 630, 85, 20, "Z");
        o->value(0);
        o->callback((Fl_Callback*)cb_ExtrudeZ, (void*)this);
    }
    {
        Fl_Button* o = new Fl_Button(140, 595, 60, 20, "Smooth");
        PlasticButton(o, 63, true);
        o->callback((Fl_Callback*)cb_Smooth, (void*)this);
    }
    {
        // The count is passed on when this field is edited, not when "Smooth" is pressed, whose
        // handler takes no number from the window.
        Fl_Value_Input* o = new Fl_Value_Input(205, 595, 60, 20);
        o->color(63);
        o->align(FL_ALIGN_RIGHT);
        o->range(0, 1000);
        o->step(1);
        o->value(0);
        o->callback((Fl_Callback*)cb_SmoothNum, (void*)this);
    }
    {
        // Starts switched on. As with "Redraw", the label names the button in the code but is not
        // drawn.
        Fl_Round_Button* o = new Fl_Round_Button(535, 570, 20, 20, "PostSmooth");
        o->down_box(FL_ROUND_DOWN_BOX);
        o->value(1);
        o->labeltype(FL_NO_LABEL);
        o->callback((Fl_Callback*)cb_PostSmooth, (void*)this);
    }
    {
        Fl_Value_Input* o = new Fl_Value_Input(965, 621, 35, 20, "Iso");
        o->value(0);
        o->callback((Fl_Callback*)cb_Iso, (void*)this);
    }
    {
        Fl_Round_Button* o = new Fl_Round_Button(900, 640, 20, 20, "Grid");
        o->down_box(FL_ROUND_DOWN_BOX);
        o->deactivate();
    }
    {
        // Starts switched off; each click passes the new state, 1 or 0, to the view settings.
        Fl_Round_Button* o = new Fl_Round_Button(900, 620, 20, 20, "B.C.");
        o->down_box(FL_ROUND_DOWN_BOX);
        o->value(0);
        o->align(FL_ALIGN_LEFT);
        o->callback((Fl_Callback*)cb_BC, (void*)this);
    }
    {
        Fl_Round_Button* o = new Fl_Round_Button(910, 651, 20, 20, "Draw Node");
        o->down_box(FL_ROUND_DOWN_BOX);
        o->hide();
    }
    {
        Fl_Round_Button* o = new Fl_Round_Button(900, 661, 20, 20, "Patch");
        o->down_box(FL_ROUND_DOWN_BOX);
        o->value(1);
        o->deactivate();
    }
    {
        Fl_Value_Input* o = new Fl_Value_Input(975, 650, 35, 15, "Size");
        o->value(10);
        o->hide();
    }
    {
        Fl_Value_Input* o = new Fl_Value_Input(965, 662, 35, 20, "Thick");
        o->value(2);
        o->deactivate();
    }
    {
        // A value of 0 is the starting state; the handler passes the number on as a float without
        // checking it here.
        Fl_Value_Input* o = new Fl_Value_Input(965, 641, 35, 20, "Extr.");
        o->value(0);
        o->callback((Fl_Callback*)cb_Extrude, (void*)this);
    }
    {
        Fl_Button* o = new Fl_Button(10, 644, 85, 20, "Data Image");
        PlasticButton(o, 208, false);
        o->callback((Fl_Callback*)cb_DataImage, (void*)this);
    }
    {
        Fl_Button* o = new Fl_Button(10, 668, 85, 20, "Screenshot");
        PlasticButton(o, 208, false);
        o->callback((Fl_Callback*)cb_Screenshot, (void*)this);
    }
    {
        Fl_Round_Button* o = new Fl_Round_Button(97, 646, 20, 20, "Sequence");
        o->down_box(FL_ROUND_DOWN_BOX);
        o->align(FL_ALIGN_RIGHT);
        o->deactivate();
    }
    {
        Fl_Round_Button* o = new Fl_Round_Button(97, 669, 20, 20, "Sequence");
        o->down_box(FL_ROUND_DOWN_BOX);
        o->align(FL_ALIGN_RIGHT);
        o->deactivate();
    }
    {
        Fl_Button* o = new Fl_Button(10, 620, 85, 20, "Read Image");
        PlasticButton(o, 208, false);
        o->callback((Fl_Callback*)cb_ReadImage, (void*)this);
    }
    {
        Fl_Round_Button* o = new Fl_Round_Button(480, 670, 20, 20, "Rotate-3D");
        o->down_box(FL_ROUND_DOWN_BOX);
        o->hide();
    }
    {
        Fl_Round_Button* o = new Fl_Round_Button(810, 680, 20, 20, "Draw Frame");
        o->down_box(FL_ROUND_DOWN_BOX);
        o->hide();
    }
    {
        // The companion of the "Level" counter: same limits, also inactive, and always set
        // together with it.
        DetailCounter = new Fl_Counter(400, 613, 130, 15, "Detail");
        DetailCounter->range(0, 1);
        DetailCounter->step(1);
        DetailCounter->deactivate();
    }
    {
        // This button and the next change several view settings at once, so their handlers also
        // bring the zoom and rotation widgets up to date.
        ResetViewButton = new Fl_Button(756, 572, 15, 15);
        PlasticButton(ResetViewButton, 176, false);
        ResetViewButton->callback((Fl_Callback*)cb_ResetView, (void*)this);
    }
    {
        IsoViewButton = new Fl_Button(756, 591, 15, 15);
        PlasticButton(IsoViewButton, 216, false);
        IsoViewButton->callback((Fl_Callback*)cb_IsoView, (void*)this);
    }
    {
        ShowroomButton = new Fl_Round_Button(710, 608, 20, 20);
        ShowroomButton->down_box(FL_ROUND_DOWN_BOX);
        ShowroomButton->deactivate();
    }
    {
        Fl_Button* o = new Fl_Button(565, 653, 85, 21, "TEST1");
        o->hide();
    }
    {
        Fl_Button* o = new Fl_Button(565, 675, 85, 20, "TEST2");
        o->hide();
    }
    {
        Fl_Button* o = new Fl_Button(660, 650, 25, 25, "GoL");
        o->box(FL_OVAL_BOX);
        o->color(247);
        o->hide();
    }
    {
        // The sliders are built but neither seen nor usable; the "Section" button below opens a
        // separate window for that purpose.
        SectionXSlider = new Fl_Value_Slider(285, 646, 115, 15, "x");
        SectionXSlider->type(FL_HOR_SLIDER);
        HideAndDeactivate(SectionXSlider);
        SectionYSlider = new Fl_Value_Slider(285, 668, 115, 15, "y");
        SectionYSlider->type(FL_HOR_SLIDER);
        HideAndDeactivate(SectionYSlider);
    }
    {
        Fl_Button* o = new Fl_Button(205, 657, 60, 20, "Section");
        o->color(198);
        o->labelfont(FL_BOLD);
        o->callback((Fl_Callback*)cb_Section, (void*)this);
    }
    {
        FinerSplinesButton = new Fl_Round_Button(910, 680, 20, 20, "FinerSplines");
        FinerSplinesButton->down_box(FL_ROUND_DOWN_BOX);
        FinerSplinesButton->hide();
    }
    {
        // Hidden and without a callback, so the range of 2 to 20 and the value of 2 have no effect
        // on the drawing from here.
        FactorInput = new Fl_Value_Input(975, 680, 35, 15, "Factor");
        FactorInput->range(2, 20);
        FactorInput->step(1);
        FactorInput->value(2);
        FactorInput->hide();
    }
    {
        // FLTK keeps only the pointer to a label, so the texts must outlive this constructor;
        // string literals do. The three arrays run in parallel: k = 3 puts "Cir" at (685, 650),
        // above the row of the other three at y = 675.
        static const char* const labels[4] = {"Sxx", "Syy", "Sxy", "Cir"};
        static const int xs[4] = {650, 675, 700, 685};
        static const int ys[4] = {675, 675, 675, 650};
        for (int k = 0; k < 4; ++k) {
            Fl_Button* o = new Fl_Button(xs[k], ys[k], 25, 20, labels[k]);
            o->box(FL_OVAL_BOX);
            o->color(247);
            o->hide();
        }
    }
    {
        // The pointer can be reused for one button after another because the window already owns
        // each of them.
        Fl_Button* o = new Fl_Button(185, 670, 20, 20, "E1");
        o->hide();
        o = new Fl_Button(204, 670, 20, 20, "E2");
        o->hide();
        o = new Fl_Button(247, 671, 25, 20, "EY");
        o->hide();
        o = new Fl_Button(290, 625, 25, 20, "GO");
        o->hide();
    }
    {
        Fl_Button* o = new Fl_Button(358, 648, 60, 20, "About");
        PlasticButton(o, 208, true);
        o->callback((Fl_Callback*)cb_About, (void*)this);
    }
    {
        // An empty, frameless widget that serves only to carry its label. With FL_ALIGN_LEFT the
        // text lies outside the box and ends at its left edge, at x = 495, which leaves 77 pixels
        // up to "About".
        Fl_Text_Display* o = new Fl_Text_Display(495, 646, 20, 25, "Kestravo");
        o->box(FL_NO_BOX);
        o->labelfont(FL_BOLD);
        // At 14 the name ends left of the box and clear of "About", which ends at 418.
        o->labelsize(14);
        o->align(FL_ALIGN_LEFT);
    }
    // Added after the fixed layout, beside "Read Image" and above "Data Image".
    { ExportMenu = MakeExportMenu(97, 621, 41, 19); }
    // With the window as its own resizable, FLTK scales all the widgets in proportion when the
    // user changes the window's size.
    MainWindow->resizable(MainWindow);
    // MainRoutineSetup creates the input windows right after this one. Without end() the main
    // window would still be the open group, and they would become its children.
    MainWindow->end();
}

// Swaps the two View menus when the model dimension changes; it is reached through the
// showViewChoice hook. A dim other than 3 shows the plane menu.
void MyMainWindowUI::ShowViewChoice(int dim) {
    Fl_Choice* shown = dim == 3 ? Choice3d : Choice2d;
    Fl_Choice* other = dim == 3 ? Choice2d : Choice3d;
    // The shown menu names the field drawn (the library has made it one of the menu's).
    const GraphicBlock* g = GetGraphicBlock();
    // The lookup is by label text, which works because ViewMenu uses the field names as labels. It
    // gives -1 when the menu has no such entry or there are no view settings yet.
    const int entry = g ? shown->find_index(g->SelectObject) : -1;
    // Without a match the menu shows its first entry. This changes the display only: value() runs
    // no callback, so the field being drawn stays as it is.
    shown->value(entry >= 0 ? entry : 0);
    shown->show();
    other->hide();
}

// Copies from the view settings to the widgets, the opposite direction to the handlers. No
// callbacks run, so nothing is sent back. The shift sliders are not covered and keep their
// position.
void MyMainWindowUI::ShowViewSettings() {
    const GraphicBlock* g = GetGraphicBlock();
    if (!g) return;
    ZoomRoller->value(g->Zoomfactor);
    ZoomOutput->value(g->Zoomfactor);
    RXRoller->value(g->RotateAngleX);
    RZRoller->value(g->RotateAngleZ);
}

// Raises or lowers the upper limit and shows that same level, so after a call with 5 both counters
// read 5 out of a range of 0 to 5. It is reached through the setLevelCounters hook.
void MyMainWindowUI::SetLevelCounters(int finestLevel) {
    LevelCounter->maximum(finestLevel);
    LevelCounter->value(finestLevel);
    DetailCounter->maximum(finestLevel);
    DetailCounter->value(finestLevel);
}

// --- handlers --------------------------------------------------------------------

static const char* ChosenLabel(Fl_Choice* o) {
    // mvalue() is null as long as nothing has been chosen; the caller then leaves the drawn field
    // alone. Otherwise the user data is the field name stored by ViewMenu.
    const Fl_Menu_Item* item = o->mvalue();
    return item ? static_cast<const char*>(item->user_data()) : nullptr;
}

// The handlers come in pairs: the static function registered with FLTK turns the user data back
// into the window object and calls the member ending in _i, which does the work.
void MyMainWindowUI::cb_Zoom_i(Fl_Roller* o) {
    ChangeGraphic_Zoomfactor(static_cast<float>(o->value()));
    // The number beside the roller must be written here, since nothing else links the two.
    ZoomOutput->value(o->value());
}
void MyMainWindowUI::cb_Zoom(Fl_Roller* o, void* v) { static_cast<MyMainWindowUI*>(v)->cb_Zoom_i(o); }

void MyMainWindowUI::cb_TransY_i(Fl_Slider* o) { ChangeGraphic_transY(o->value()); }
void MyMainWindowUI::cb_TransY(Fl_Slider* o, void* v) { static_cast<MyMainWindowUI*>(v)->cb_TransY_i(o); }

void MyMainWindowUI::cb_TransX_i(Fl_Slider* o) { ChangeGraphic_transX(o->value()); }
void MyMainWindowUI::cb_TransX(Fl_Slider* o, void* v) { static_cast<MyMainWindowUI*>(v)->cb_TransX_i(o); }

void MyMainWindowUI::cb_Choice3d_i(Fl_Choice* o) {
    // The field is selected by name and not by menu position, so the order of entries may differ
    // between the plane and solid menus.
    if (const char* label = ChosenLabel(o)) ChangeGraphic_SelectObject(label);
}
void MyMainWindowUI::cb_Choice3d(Fl_Choice* o, void* v) { static_cast<MyMainWindowUI*>(v)->cb_Choice3d_i(o); }

void MyMainWindowUI::cb_Choice2d_i(Fl_Choice* o) {
    if (const char* label = ChosenLabel(o)) ChangeGraphic_SelectObject(label);
}
void MyMainWindowUI::cb_Choice2d(Fl_Choice* o, void* v) { static_cast<MyMainWindowUI*>(v)->cb_Choice2d_i(o); }

void MyMainWindowUI::cb_Macro_i(Fl_Button*) { OpenInputGeomWin(); }
void MyMainWindowUI::cb_Macro(Fl_Button* o, void* v) { static_cast<MyMainWindowUI*>(v)->cb_Macro_i(o); }

void MyMainWindowUI::cb_Mesh_i(Fl_Button*) { OpenInputMeshWin(); }
void MyMainWindowUI::cb_Mesh(Fl_Button* o, void* v) { static_cast<MyMainWindowUI*>(v)->cb_Mesh_i(o); }

void MyMainWindowUI::cb_Meso_i(Fl_Button*) { OpenInputMesoWin(); }
void MyMainWindowUI::cb_Meso(Fl_Button* o, void* v) { static_cast<MyMainWindowUI*>(v)->cb_Meso_i(o); }

void MyMainWindowUI::cb_Loads_i(Fl_Button*) { OpenInputLoadWin(); }
void MyMainWindowUI::cb_Loads(Fl_Button* o, void* v) { static_cast<MyMainWindowUI*>(v)->cb_Loads_i(o); }

void MyMainWindowUI::cb_Solve_i(Fl_Button*) { OpenInputSolveWin(); }
void MyMainWindowUI::cb_Solve(Fl_Button* o, void* v) { static_cast<MyMainWindowUI*>(v)->cb_Solve_i(o); }

// FLTK holds all these values as double. The slider moves in whole steps, so the conversion loses
// nothing here.
void MyMainWindowUI::cb_Palette_i(Fl_Value_Slider* o) { ChangeGraphic_ActPalette(TruncToInt(o->value())); }
void MyMainWindowUI::cb_Palette(Fl_Value_Slider* o, void* v) { static_cast<MyMainWindowUI*>(v)->cb_Palette_i(o); }

// The four run handlers only set a flag and return. The solver acts on it at its next control
// call, so a press does not take effect at the instant of the click.
void MyMainWindowUI::cb_Cont_i(Fl_Button*) { ChangeGraphic_RunFlag(kRunGo); }
void MyMainWindowUI::cb_Cont(Fl_Button* o, void* v) { static_cast<MyMainWindowUI*>(v)->cb_Cont_i(o); }

void MyMainWindowUI::cb_Pause_i(Fl_Button*) { ChangeGraphic_RunFlag(kRunPause); }
void MyMainWindowUI::cb_Pause(Fl_Button* o, void* v) { static_cast<MyMainWindowUI*>(v)->cb_Pause_i(o); }

void MyMainWindowUI::cb_Step_i(Fl_Button*) { ChangeGraphic_RunFlag(kRunStep); }
void MyMainWindowUI::cb_Step(Fl_Button* o, void* v) { static_cast<MyMainWindowUI*>(v)->cb_Step_i(o); }

void MyMainWindowUI::cb_Stop_i(Fl_Button*) { ChangeGraphic_RunFlag(kRunStop); }
void MyMainWindowUI::cb_Stop(Fl_Button* o, void* v) { static_cast<MyMainWindowUI*>(v)->cb_Stop_i(o); }

void MyMainWindowUI::cb_Deflect_i(Fl_Value_Input* o) { ChangeGraphic_Deflect(static_cast<float>(o->value())); }
void MyMainWindowUI::cb_Deflect(Fl_Value_Input* o, void* v) { static_cast<MyMainWindowUI*>(v)->cb_Deflect_i(o); }

// The field has no step of its own, so a fraction can be entered; TruncToInt makes it a whole
// number before it is passed on.
void MyMainWindowUI::cb_Frames_i(Fl_Value_Input* o) { ChangeGraphic_Frames(TruncToInt(o->value())); }
void MyMainWindowUI::cb_Frames(Fl_Value_Input* o, void* v) { static_cast<MyMainWindowUI*>(v)->cb_Frames_i(o); }

// A check button's value is 1 when ticked and 0 when not, and it is passed on as the flag itself.
void MyMainWindowUI::cb_ShowValues_i(Fl_Check_Button* o) { ChangeGraphic_ShowValues(o->value()); }
void MyMainWindowUI::cb_ShowValues(Fl_Check_Button* o, void* v) { static_cast<MyMainWindowUI*>(v)->cb_ShowValues_i(o); }

void MyMainWindowUI::cb_File_i(Fl_Button*) { OpenFileBaseWin(); }
void MyMainWindowUI::cb_File(Fl_Button* o, void* v) { static_cast<MyMainWindowUI*>(v)->cb_File_i(o); }

void MyMainWindowUI::cb_RX_i(Fl_Roller* o) { ChangeGraphic_RotateAngleX(static_cast<float>(o->value())); }
void MyMainWindowUI::cb_RX(Fl_Roller* o, void* v) { static_cast<MyMainWindowUI*>(v)->cb_RX_i(o); }

void MyMainWindowUI::cb_RZ_i(Fl_Roller* o) { ChangeGraphic_RotateAngleZ(static_cast<float>(o->value())); }
void MyMainWindowUI::cb_RZ(Fl_Roller* o, void* v) { static_cast<MyMainWindowUI*>(v)->cb_RZ_i(o); }

void MyMainWindowUI::cb_ExtrudeZ_i(Fl_Value_Input* o) { ChangeGraphic_ExtrudeZ(static_cast<float>(o->value())); }
void MyMainWindowUI::cb_ExtrudeZ(Fl_Value_Input* o, void* v) { static_cast<MyMainWindowUI*>(v)->cb_ExtrudeZ_i(o); }

// The action gets no arguments from the window; the number of passes has already been passed on by
// cb_SmoothNum_i.
void MyMainWindowUI::cb_Smooth_i(Fl_Button*) { MainWinSmooth(); }
void MyMainWindowUI::cb_Smooth(Fl_Button* o, void* v) { static_cast<MyMainWindowUI*>(v)->cb_Smooth_i(o); }

void MyMainWindowUI::cb_SmoothNum_i(Fl_Value_Input* o) { ChangeGraphic_SmoothNum(TruncToInt(o->value())); }
void MyMainWindowUI::cb_SmoothNum(Fl_Value_Input* o, void* v) { static_cast<MyMainWindowUI*>(v)->cb_SmoothNum_i(o); }

void MyMainWindowUI::cb_PostSmooth_i(Fl_Round_Button* o) { ChangeGraphic_PostSmoothFlag(o->value()); }
void MyMainWindowUI::cb_PostSmooth(Fl_Round_Button* o, void* v) { static_cast<MyMainWindowUI*>(v)->cb_PostSmooth_i(o); }

void MyMainWindowUI::cb_Iso_i(Fl_Value_Input* o) { ChangeGraphic_IsoLines(TruncToInt(o->value())); }
void MyMainWindowUI::cb_Iso(Fl_Value_Input* o, void* v) { static_cast<MyMainWindowUI*>(v)->cb_Iso_i(o); }

void MyMainWindowUI::cb_BC_i(Fl_Round_Button* o) { ChangeGraphic_DrawBCFlag(o->value()); }
void MyMainWindowUI::cb_BC(Fl_Round_Button* o, void* v) { static_cast<MyMainWindowUI*>(v)->cb_BC_i(o); }

void MyMainWindowUI::cb_Extrude_i(Fl_Value_Input* o) { ChangeGraphic_Extrude(static_cast<float>(o->value())); }
void MyMainWindowUI::cb_Extrude(Fl_Value_Input* o, void* v) { static_cast<MyMainWindowUI*>(v)->cb_Extrude_i(o); }

void MyMainWindowUI::cb_DataImage_i(Fl_Button*) { MainWinDataImage(); }
void MyMainWindowUI::cb_DataImage(Fl_Button* o, void* v) { static_cast<MyMainWindowUI*>(v)->cb_DataImage_i(o); }

void MyMainWindowUI::cb_Screenshot_i(Fl_Button*) { ChangeGraphic_BmpScreenFlag(); }
void MyMainWindowUI::cb_Screenshot(Fl_Button* o, void* v) { static_cast<MyMainWindowUI*>(v)->cb_Screenshot_i(o); }

void MyMainWindowUI::cb_ReadImage_i(Fl_Button*) {
    // During a solve the action refuses at once, without asking for a file first.
    if (SolverIsRunning()) {
        // Called without a path, so that the refusal comes from the action itself and is handled
        // in one place.
        MainWinReadImage();
        return;
    }
    const std::string chosen = ChooseFile({"Read Image", "Bitmaps (*.bmp)\tAll Files (*)", "bmpname.bmp", false});
    // An empty name means that no file was chosen, and nothing is read. The path text is a
    // temporary that lasts only until this call returns, so the action must not keep the pointer.
    if (!chosen.empty()) MainWinReadImage(PathFromWorkingDir(chosen).c_str());
}
void MyMainWindowUI::cb_ReadImage(Fl_Button* o, void* v) { static_cast<MyMainWindowUI*>(v)->cb_ReadImage_i(o); }

void MyMainWindowUI::cb_ResetView_i(Fl_Button*) {
    ChangeGraphic_ResetView();
    // This must come after the reset, because it reads the settings that the reset has just
    // written. In the other order the rollers would show the old zoom and angles.
    ShowViewSettings();
}
void MyMainWindowUI::cb_ResetView(Fl_Button* o, void* v) { static_cast<MyMainWindowUI*>(v)->cb_ResetView_i(o); }

void MyMainWindowUI::cb_IsoView_i(Fl_Button*) {
    ChangeGraphic_IsoView();
    // The angles have changed without the rollers being touched, so they are read back here;
    // otherwise the next turn of a roller would start from an outdated value.
    ShowViewSettings();
}
void MyMainWindowUI::cb_IsoView(Fl_Button* o, void* v) { static_cast<MyMainWindowUI*>(v)->cb_IsoView_i(o); }

// Opens the section window and leaves the hidden sliders of this window untouched.
void MyMainWindowUI::cb_Section_i(Fl_Button*) { OpenSectionWin(); }
void MyMainWindowUI::cb_Section(Fl_Button* o, void* v) { static_cast<MyMainWindowUI*>(v)->cb_Section_i(o); }

void MyMainWindowUI::cb_About_i(Fl_Button*) { OpenInputAboutWin(); }
void MyMainWindowUI::cb_About(Fl_Button* o, void* v) { static_cast<MyMainWindowUI*>(v)->cb_About_i(o); }
