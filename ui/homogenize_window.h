// The solver window's "Homogenize" and the result window "Homogenization", which shows
// the table of the last homogenization (apparent matrices, E and nu of their isotropic
// parts, the bounds, the gap between kinematic and static).
#pragma once

#include <FL/Fl_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Text_Buffer.H>
#include <FL/Fl_Text_Display.H>

class MyInputSolveWindowUI;
struct HomogenizationResult;

class MyHomogenizationWindowUI {
public:
    MyHomogenizationWindowUI();
    Fl_Double_Window* Window;  // "Homogenization"
    Fl_Text_Display* Table;    // the table in a fixed-width font
    Fl_Text_Buffer* Text;      // what Table shows; owned by the window's lifetime
    Fl_Button* OkButton;       // "OK": hides the window

private:
    static void cb_OK(Fl_Widget*, void* v);
};

// The result window, made on first use.
MyHomogenizationWindowUI* HomogenizationWindow();

// Shows the table of r in the result window.
void ShowHomogenizationResult(const HomogenizationResult& r);

// The solver window's "Homogenize": stores the window's record as its OK does, hides the
// window and runs every case (the CSV goes beside the project once it has been saved or
// opened), then shows the result window. Refused during a solve like OK.
void SolveWin_cb_Homogenize(MyInputSolveWindowUI* w = nullptr);
