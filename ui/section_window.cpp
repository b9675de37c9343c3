// The section window: an axis choice and a position slider, each forwarding to one
// action of the view's section.
#include "ui/section_window.h"

#include <FL/Fl.H>

#include "app/view_actions.h"
#include "graphics/graphic_block.h"
#include "ui/widget_helpers.h"

// Builds the widgets only; the slider gets its range, value and active state from ShowSection,
// which must run before the window is shown.
MySectionWindowUI::MySectionWindowUI() {
    Window = new Fl_Double_Window(300, 110, "Section");
    Window->user_data(this);
    {
        AxisChoice = new Fl_Choice(75, 15, 70, 20, "Axis");
        AxisChoice->labelfont(FL_BOLD);
        // Entries in the order of SectionAxisValue.
        AxisChoice->add("off");
        AxisChoice->add("x");
        AxisChoice->add("y");
        AxisChoice->add("z");
        AxisChoice->value(kSectionOff);
        AxisChoice->callback((Fl_Callback*)cb_Axis, (void*)this);
    }
    {
        AtSlider = new Fl_Value_Slider(75, 45, 210, 20, "Position");
        AtSlider->type(FL_HOR_NICE_SLIDER);
        AtSlider->labelfont(FL_BOLD);
        AtSlider->align(FL_ALIGN_LEFT);
        AtSlider->callback((Fl_Callback*)cb_At, (void*)this);
    }
    {
        CloseButton = PlasticButton(225, 80, 60, 20, "Close", 56);
        CloseButton->callback((Fl_Callback*)cb_Close, (void*)this);
    }
    Window->end();
}

void MySectionWindowUI::ShowSection() {
    const GraphicBlock* g = GetGraphicBlock();
    // A null block or a section outside x to z counts as off. This also guards the slider code
    // below, which reads g->SectionAt only after the return for off.
    const int axis = g && g->Section >= kSectionX && g->Section <= kSectionZ ? g->Section : kSectionOff;
    AxisChoice->value(axis);
    if (axis == kSectionOff) {
        AtSlider->deactivate();
        return;
    }
    // Ten thousand steps along the block: finer than the elements of any grid.
    const double length = SectionLength(axis);
    // The range is set anew at each call because the length depends on the axis. For a length of
    // 50 the step is 0.005. Setting a value from code runs no callback, so showing the section
    // does not change it.
    AtSlider->range(0.0, length);
    AtSlider->step(length / 10000.0);
    AtSlider->value(g->SectionAt);
    AtSlider->activate();
}

void MySectionWindowUI::cb_Axis_i(Fl_Choice* o) {
    // The menu position is the axis code, so y passes 2. The section is set first because
    // ShowSection reads it back from the view.
    SetSection(o->value());
    ShowSection();
}
void MySectionWindowUI::cb_Axis(Fl_Choice* o, void* v) { static_cast<MySectionWindowUI*>(v)->cb_Axis_i(o); }

void MySectionWindowUI::cb_At_i(Fl_Value_Slider* o) { SetSectionAt(o->value()); }
void MySectionWindowUI::cb_At(Fl_Value_Slider* o, void* v) { static_cast<MySectionWindowUI*>(v)->cb_At_i(o); }

void MySectionWindowUI::cb_Close(Fl_Button*, void* v) { static_cast<MySectionWindowUI*>(v)->Window->hide(); }

MySectionWindowUI* SectionWindow() {
    // Built once and never deleted; Close merely hides it.
    static MySectionWindowUI* window = new MySectionWindowUI();
    return window;
}

void OpenSectionWin() {
    MySectionWindowUI* w = SectionWindow();
    // Refreshed before showing, since the section can change while the window is hidden.
    w->ShowSection();
    w->Window->show();
}
