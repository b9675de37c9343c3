// Each entry calls one action of app/ with the project's base name or sets the view's
// picture format; nothing here computes or writes a file itself.
#include "ui/export_menu.h"

#include "app/export_actions.h"
#include "app/view_actions.h"
#include "core/solve_block.h"
#include "graphics/graphic_block.h"
#include "ui/input_windows.h"

namespace {

void OnVti(Fl_Widget*, void*) { ExportVtiAction(ProjectBaseName()); }

void OnHistory(Fl_Widget*, void*) {
    const std::string base = ProjectBaseName();
    SaveHistoryAction((base.empty() ? std::string("inclusion") : base) + "_history.csv");
}

void OnPng(Fl_Widget* w, void*) {
    const Fl_Menu_Item* item = static_cast<Fl_Menu_Button*>(w)->mvalue();
    if (GraphicBlock* g = GetGraphicBlock())
        g->PictureFormat = item && item->value() ? kPicturePng : kPictureBmp;
}

}  // namespace

Fl_Menu_Button* MakeExportMenu(int x, int y, int w, int h) {
    Fl_Menu_Button* m = new Fl_Menu_Button(x, y, w, h, "Export");
    // The arrow takes the right quarter of the 41 pixels; at 8 "Export" ends before it.
    m->labelsize(8);
    m->align(FL_ALIGN_INSIDE | FL_ALIGN_LEFT);
    m->add("VTK Image Data (.vti)", 0, OnVti);
    m->add("Convergence History (.csv)", 0, OnHistory);
    m->add("PNG Pictures", 0, OnPng, nullptr, FL_MENU_TOGGLE);
    m->tooltip("Export the model under the file window's name; PNG for screenshots and data images");
    return m;
}

std::string ProjectBaseName() {
    MyFileBaseWindowUI* w = nullptr;
    PutGetBaseFileWindow(kHolderFetch, &w);
    return w && w->FileInput->value() ? w->FileInput->value() : "";
}

void MainWinDataImage() {
    const GraphicBlock* g = GetGraphicBlock();
    if (g && g->PictureFormat == kPicturePng) DataImage(kPicturePng);
    else ChangeGraphic_BmpDataFlag();
}
