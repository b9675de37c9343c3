// Layout of the file window: save or open (never both), which project files take
// part, and the base file name.
#include "ui/input_windows.h"
#include "ui/widget_helpers.h"

#include "io/project_files.h"
#include "ui/file_chooser.h"

namespace {
// Builds the file dialog and routes its clicks. Each callback receives the window object as its
// user pointer and hands over to a member function, which mostly forwards to an action defined
// elsewhere. Only the "..." button does its work here, turning a chosen file into the base name.
// The part toggles have no callback and simply hold their state.
Fl_Check_Button* ModeButton(int x, int y, int w, int h, const char* label) {
    Fl_Check_Button* o = new Fl_Check_Button(x, y, w, h, label);
    o->down_box(FL_DOWN_BOX);
    o->value(0);
    return o;
}

// The toggle type lets several parts be switched on together, although the round look suggests a
// single choice.
Fl_Round_Button* KindButton(int x, int y, int w, int h, const char* label) {
    Fl_Round_Button* o = new Fl_Round_Button(x, y, w, h, label);
    o->type(FL_TOGGLE_BUTTON);
    o->down_box(FL_ROUND_DOWN_BOX);
    o->value(0);
    return o;
}
}  // namespace

MyFileBaseWindowUI::MyFileBaseWindowUI() {
    // The new window becomes FLTK's current group, so the widgets created from here up to end()
    // become its children.
    FileBaseWindow = new Fl_Double_Window(439, 162, "File Load Save");
    FileBaseWindow->user_data(this);
    {
        OkButton = PlasticButton(365, 115, 60, 20, "OK", 248);
        OkButton->callback(cb_OK, this);
    }
    {
        CancelButton = PlasticButton(235, 115, 60, 20, "Cancel", 0);
        CancelButton->callback(cb_Cancel, this);
    }
    {
        Save = ModeButton(10, 10, 25, 25, "Save");
        Save->callback(cb_Save, this);
    }
    {
        Open = ModeButton(135, 10, 25, 25, "Open");
        Open->callback(cb_Open, this);
    }
    { Geometry = KindButton(60, 55, 25, 25, "geometry"); }
    { Loads = KindButton(60, 85, 25, 25, "Loads"); }
    { FileInput = new Fl_File_Input(235, 40, 195, 35, "File_Input"); }
    { Results = KindButton(60, 115, 25, 25, "Results"); }
    // Added below the right end of the name input, clear of the OK button.
    {
        ChooseButton = new Fl_Button(395, 80, 35, 22, "...");
        ChooseButton->tooltip("Choose a project file; its name without the part's ending (.mg1 ... .mg4) "
                              "becomes the base name");
        ChooseButton->callback(cb_Choose, this);
    }
    FileBaseWindow->end();
}

// FLTK takes plain function pointers, so the handlers are static and get the object back from v,
// the this given at registration.
void MyFileBaseWindowUI::cb_OK(Fl_Widget*, void* v) { static_cast<MyFileBaseWindowUI*>(v)->OnOK(); }
void MyFileBaseWindowUI::cb_Cancel(Fl_Widget*, void* v) { static_cast<MyFileBaseWindowUI*>(v)->OnCancel(); }
void MyFileBaseWindowUI::cb_Save(Fl_Widget*, void* v) { static_cast<MyFileBaseWindowUI*>(v)->OnSave(); }
void MyFileBaseWindowUI::cb_Open(Fl_Widget*, void* v) { static_cast<MyFileBaseWindowUI*>(v)->OnOpen(); }
void MyFileBaseWindowUI::cb_Choose(Fl_Widget*, void* v) { static_cast<MyFileBaseWindowUI*>(v)->OnChoose(); }
void MyFileBaseWindowUI::OnChoose() {
    // Opening is the fallback: with neither box or both boxes set, the dialog asks for an existing
    // file.
    const bool saving = Save->value() && !Open->value();
    const std::string chosen = ChooseFile({saving ? "Save the project as" : "Open a project",
                                           "Project Files (*.{mg1,mg2,mg3,mg4})\tAll Files (*)",
                                           FileInput->value() ? FileInput->value() : "", saving});
    // An empty answer means the user cancelled, and the name already typed stays.
    if (!chosen.empty()) FileInput->value(ProjectBaseOf(chosen).c_str());
}
void MyFileBaseWindowUI::OnOK() { BaseWin_cb_OK(this); }
void MyFileBaseWindowUI::OnCancel() { BaseWin_callback(this); }
// Both boxes share one action; the first argument tells it which was clicked, 0 for Save and 1 for
// Open.
void MyFileBaseWindowUI::OnSave() { BaseWin_cb_SaveOpen(0, this); }
void MyFileBaseWindowUI::OnOpen() { BaseWin_cb_SaveOpen(1, this); }
