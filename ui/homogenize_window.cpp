// The "Homogenize" button of the solver window and the result window.
#include "ui/homogenize_window.h"

#include <FL/Fl.H>

#include <string>

#include "app/homogenize.h"
#include "core/report.h"
#include "core/run_control.h"
#include "core/solve_block.h"
#include "core/win_records.h"
#include "post/homogenization.h"
#include "ui/input_windows.h"
#include "ui/widget_helpers.h"
#include "ui/win_store.h"

// Runs the homogenization from the solver window and shows its table in a window of its own.
// SolveWin_cb_Homogenize stores the solver entries, runs the cases and passes the last result to
// ShowHomogenizationResult, which fills the text buffer of the one result window. That window is
// built on first use and afterwards just hidden and shown again, so its widgets and buffer live on
// between runs.
MyHomogenizationWindowUI::MyHomogenizationWindowUI() {
    Window = new Fl_Double_Window(860, 560, "Homogenization");
    Window->user_data(this);
    {
        Text = new Fl_Text_Buffer();
        Table = new Fl_Text_Display(10, 10, 840, 505);
        Table->textfont(FL_COURIER);
        Table->textsize(12);
        Table->buffer(Text);
    }
    {
        OkButton = PlasticButton(400, 525, 60, 25, "OK", 248);
        OkButton->callback(cb_OK, this);
    }
    Window->end();
    Window->resizable(Table);
}

void MyHomogenizationWindowUI::cb_OK(Fl_Widget*, void* v) {
    static_cast<MyHomogenizationWindowUI*>(v)->Window->hide();
}

MyHomogenizationWindowUI* HomogenizationWindow() {
    static MyHomogenizationWindowUI* window = new MyHomogenizationWindowUI();
    return window;
}

void ShowHomogenizationResult(const HomogenizationResult& r) {
    MyHomogenizationWindowUI* w = HomogenizationWindow();
    // text() copies the characters, so the temporary string may go at the end of this statement.
    w->Text->text(HomogenizationTable(r).c_str());
    w->Window->show();
    Fl::check();
}

void MyInputSolveWindowUI::cb_Homogenize(Fl_Widget*, void* v) {
    SolveWin_cb_Homogenize(static_cast<MyInputSolveWindowUI*>(v));
}

void SolveWin_cb_Homogenize(MyInputSolveWindowUI* given) {
    MyInputSolveWindowUI* w = given;
    if (!w) PutGetSolveInputWindow(kHolderFetch, &w);
    AllWinStruct* a = GetAllWinStruct();
    if (!w || !a || !a->Solve) return;
    // The running solver reads the record: leave it alone until the run has ended.
    if (RefuseWhileSolving("Homogenize")) return;
    StoreSolveWinData(w, a->Solve);
    PrintSolveWinData(a->Solve);
    // Hidden before the run: a modal dialog left open would block the main window's Stop.
    w->InputSolveWindow->hide();
    // The cases run here, inside the callback; their redraws keep the main window (Stop) alive.
    const std::string csv = HomogenizationCsvBesideProject();
    // On false the callback ends with no result window, so LastHomogenization() is dereferenced
    // below just after a run that reported success.
    if (!HomogenizeAction(csv)) return;
    if (csv.empty())
        Say("Homogenization: no CSV written, the project has not been saved; once it is, the table goes beside it as "
            "BASE_homogenization.csv.");
    ShowHomogenizationResult(*LastHomogenization());
}
