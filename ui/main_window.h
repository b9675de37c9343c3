// The main window: the OpenGL view with its pan sliders, the buttons that open the
// input windows, the display controls that forward their values to the view settings,
// and the run-control buttons of a running solver. A fixed layout built once; every
// handler forwards to one setter of the view settings or one window opener.
#pragma once

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Counter.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Menu_Button.H>
#include <FL/Fl_Menu_Item.H>
#include <FL/Fl_Roller.H>
#include <FL/Fl_Round_Button.H>
#include <FL/Fl_Slider.H>
#include <FL/Fl_Text_Display.H>
#include <FL/Fl_Value_Input.H>
#include <FL/Fl_Value_Output.H>
#include <FL/Fl_Value_Slider.H>

class MyGraphicsWindow;

class MyMainWindowUI {
public:
    // Builds every widget in its fixed place and ends the window's group; nothing is shown.
    MyMainWindowUI();

    Fl_Double_Window* MainWindow;      // 1013 x 695, "KESTRAVO"; owns every widget below
    MyGraphicsWindow* GraphicsWindow;  // the OpenGL drawing
    Fl_Value_Output* ZoomOutput;       // shows the zoom roller's value
    Fl_Value_Output* ViewXOutput;      // four view-bound read-outs, hidden and inactive
    Fl_Value_Output* ViewMaxXOutput;
    Fl_Value_Output* ViewYOutput;
    Fl_Value_Output* ViewMaxYOutput;
    Fl_Choice* Choice2dold;            // hidden, never offered
    Fl_Choice* Choice3d;               // "View" of the solid model
    Fl_Choice* Choice2d;               // "View" of the plane model; on top at start
    Fl_Counter* LevelCounter;          // "Level", set by the program only
    Fl_Check_Button* ShowValuesButton; // colour scale with intermediate values
    Fl_Counter* DetailCounter;         // "Detail", set by the program only
    Fl_Button* ResetViewButton;
    Fl_Button* IsoViewButton;
    Fl_Round_Button* ShowroomButton;   // inactive
    Fl_Value_Slider* SectionXSlider;   // hidden and inactive
    Fl_Value_Slider* SectionYSlider;   // hidden and inactive
    Fl_Round_Button* FinerSplinesButton; // hidden
    Fl_Value_Input* FactorInput;       // "Factor", hidden
    Fl_Menu_Button* ExportMenu;        // "Export" beside "Read Image" and "Data Image" (ui/export_menu.h)
    Fl_Roller* ZoomRoller;             // "Zoom"
    Fl_Roller* RXRoller;               // "RX"
    Fl_Roller* RZRoller;               // "RZ"

    // Entries of the three View menus, built from the table of display fields; each
    // entry's user data is its own label text.
    static Fl_Menu_Item* const menu_Choice2dold;
    static Fl_Menu_Item* const menu_Choice3d;
    static Fl_Menu_Item* const menu_Choice2d;

    // Shows the View choice of model dimension dim (3: solid, otherwise plane) and hides
    // the other; the chosen field itself stays as it is.
    void ShowViewChoice(int dim);
    // Sets maximum and value of the "Level" and "Detail" counters to the finest level.
    void SetLevelCounters(int finestLevel);
    // The zoom roller and read-out and the rotation rollers show the view settings
    // (after the reset-view and iso-view buttons have set them).
    void ShowViewSettings();

private:
    // One static callback per active widget; each casts user_data back to the window
    // object and calls its one-line instance handler.
    static void cb_Zoom(Fl_Roller* o, void* v);
    void cb_Zoom_i(Fl_Roller* o);
    static void cb_TransY(Fl_Slider* o, void* v);
    void cb_TransY_i(Fl_Slider* o);
    static void cb_TransX(Fl_Slider* o, void* v);
    void cb_TransX_i(Fl_Slider* o);
    static void cb_Choice3d(Fl_Choice* o, void* v);
    void cb_Choice3d_i(Fl_Choice* o);
    static void cb_Choice2d(Fl_Choice* o, void* v);
    void cb_Choice2d_i(Fl_Choice* o);
    static void cb_Macro(Fl_Button* o, void* v);
    void cb_Macro_i(Fl_Button* o);
    static void cb_Mesh(Fl_Button* o, void* v);
    void cb_Mesh_i(Fl_Button* o);
    static void cb_Meso(Fl_Button* o, void* v);
    void cb_Meso_i(Fl_Button* o);
    static void cb_Loads(Fl_Button* o, void* v);
    void cb_Loads_i(Fl_Button* o);
    static void cb_Solve(Fl_Button* o, void* v);
    void cb_Solve_i(Fl_Button* o);
    static void cb_Palette(Fl_Value_Slider* o, void* v);
    void cb_Palette_i(Fl_Value_Slider* o);
    static void cb_Cont(Fl_Button* o, void* v);
    void cb_Cont_i(Fl_Button* o);
    static void cb_Pause(Fl_Button* o, void* v);
    void cb_Pause_i(Fl_Button* o);
    static void cb_Step(Fl_Button* o, void* v);
    void cb_Step_i(Fl_Button* o);
    static void cb_Stop(Fl_Button* o, void* v);
    void cb_Stop_i(Fl_Button* o);
    static void cb_Deflect(Fl_Value_Input* o, void* v);
    void cb_Deflect_i(Fl_Value_Input* o);
    static void cb_Frames(Fl_Value_Input* o, void* v);
    void cb_Frames_i(Fl_Value_Input* o);
    static void cb_ShowValues(Fl_Check_Button* o, void* v);
    void cb_ShowValues_i(Fl_Check_Button* o);
    static void cb_File(Fl_Button* o, void* v);
    void cb_File_i(Fl_Button* o);
    static void cb_RX(Fl_Roller* o, void* v);
    void cb_RX_i(Fl_Roller* o);
    static void cb_RZ(Fl_Roller* o, void* v);
    void cb_RZ_i(Fl_Roller* o);
    static void cb_ExtrudeZ(Fl_Value_Input* o, void* v);
    void cb_ExtrudeZ_i(Fl_Value_Input* o);
    static void cb_Smooth(Fl_Button* o, void* v);
    void cb_Smooth_i(Fl_Button* o);
    static void cb_SmoothNum(Fl_Value_Input* o, void* v);
    void cb_SmoothNum_i(Fl_Value_Input* o);
    static void cb_PostSmooth(Fl_Round_Button* o, void* v);
    void cb_PostSmooth_i(Fl_Round_Button* o);
    static void cb_Iso(Fl_Value_Input* o, void* v);
    void cb_Iso_i(Fl_Value_Input* o);
    static void cb_BC(Fl_Round_Button* o, void* v);
    void cb_BC_i(Fl_Round_Button* o);
    static void cb_Extrude(Fl_Value_Input* o, void* v);
    void cb_Extrude_i(Fl_Value_Input* o);
    static void cb_DataImage(Fl_Button* o, void* v);
    void cb_DataImage_i(Fl_Button* o);
    static void cb_Screenshot(Fl_Button* o, void* v);
    void cb_Screenshot_i(Fl_Button* o);
    static void cb_ReadImage(Fl_Button* o, void* v);
    void cb_ReadImage_i(Fl_Button* o);
    static void cb_ResetView(Fl_Button* o, void* v);
    void cb_ResetView_i(Fl_Button* o);
    static void cb_IsoView(Fl_Button* o, void* v);
    void cb_IsoView_i(Fl_Button* o);
    static void cb_Section(Fl_Button* o, void* v);
    void cb_Section_i(Fl_Button* o);
    static void cb_About(Fl_Button* o, void* v);
    void cb_About_i(Fl_Button* o);
};
