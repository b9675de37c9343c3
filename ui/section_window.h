// The main window's "Section": a small window that cuts the solid view open along x, y
// or z at a position along the axis (the part below the cut is kept), or switches the
// cut off. Each change applies at once through the same actions as the runner's
// Graphic.Section and Graphic.SectionAt (app/view_actions.h).
#pragma once

#include <FL/Fl_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Value_Slider.H>

class MySectionWindowUI {
public:
    MySectionWindowUI();
    Fl_Double_Window* Window;   // "Section"
    Fl_Choice* AxisChoice;      // "Axis": off, x, y, z (the SectionAxisValue order)
    Fl_Value_Slider* AtSlider;  // "Position": 0 .. the block's length along the axis; inactive when off
    Fl_Button* CloseButton;     // "Close": hides the window

    // The widgets show the view's section: its axis, and its position on a slider over
    // the block's present length along that axis.
    void ShowSection();

private:
    static void cb_Axis(Fl_Choice* o, void* v);
    void cb_Axis_i(Fl_Choice* o);
    static void cb_At(Fl_Value_Slider* o, void* v);
    void cb_At_i(Fl_Value_Slider* o);
    static void cb_Close(Fl_Button* o, void* v);
};

// The window, made on first use.
MySectionWindowUI* SectionWindow();
// Shows the window with the view's section.
void OpenSectionWin();
