// Widget set-ups the input windows share: a plastic button in a colour and a round
// button whose label sits on its left.
#pragma once

#include <FL/Fl_Button.H>
#include <FL/Fl_Round_Button.H>

inline Fl_Button* PlasticButton(int x, int y, int w, int h, const char* label, int colour) {
    Fl_Button* o = new Fl_Button(x, y, w, h, label);
    o->box(FL_PLASTIC_UP_BOX);
    o->color(static_cast<Fl_Color>(colour));
    return o;
}

inline Fl_Round_Button* LeftRoundButton(int x, int y, int w, int h, const char* label, int v) {
    Fl_Round_Button* o = new Fl_Round_Button(x, y, w, h, label);
    o->down_box(FL_ROUND_DOWN_BOX);
    o->value(v);
    o->align(FL_ALIGN_LEFT);
    return o;
}
