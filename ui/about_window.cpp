// The about window and its picture. The picture is computed, not loaded: a
// matrix-coloured background with a few stiff round grains, the program's subject,
// 420 x 288 RGB, made during static initialisation and never released.
#include <cmath>
#include <cstddef>

#include <FL/Fl_RGB_Image.H>

#include "ui/input_windows.h"

namespace {
constexpr int kPicW = 420;
constexpr int kPicH = 288;

unsigned char g_aboutPixels[kPicW * kPicH * 3];

struct Grain {
    double x, y, r;
};

// Fills g_aboutPixels: a vertical grey-blue gradient with shaded circular grains.
const unsigned char* MakeAboutPixels() {
    static const Grain grains[] = {{70, 80, 46}, {200, 60, 30}, {330, 90, 52}, {120, 200, 38},
                                   {250, 190, 44}, {370, 230, 24}, {30, 250, 20}, {180, 130, 14},
                                   {290, 20, 12}, {60, 160, 10}};
    for (int y = 0; y < kPicH; ++y) {
        for (int x = 0; x < kPicW; ++x) {
            double r = 150 + 40.0 * y / kPicH;
            double g = 160 + 30.0 * y / kPicH;
            double b = 180 + 50.0 * y / kPicH;
            for (const Grain& k : grains) {
                const double dx = x - k.x, dy = y - k.y;
                const double d = std::sqrt(dx * dx + dy * dy) / k.r;
                if (d < 1.0) {
                    const double shade = 0.55 + 0.45 * std::sqrt(1.0 - d * d);
                    r = 200 * shade;
                    g = 120 * shade;
                    b = 60 * shade;
                }
            }
            unsigned char* p = g_aboutPixels + (static_cast<std::size_t>(y) * kPicW + x) * 3;
            p[0] = static_cast<unsigned char>(r);
            p[1] = static_cast<unsigned char>(g);
            p[2] = static_cast<unsigned char>(b);
        }
    }
    return g_aboutPixels;
}

// Created before main; a pointer that lives to the end, so no image destructor runs
// after the display connection is gone.
Fl_RGB_Image* const g_aboutImage = new Fl_RGB_Image(MakeAboutPixels(), kPicW, kPicH, 3);
}  // namespace

Fl_RGB_Image* AboutPicture() { return g_aboutImage; }

MyInputAboutWindowUI::MyInputAboutWindowUI() {
    InputAboutWindow = new Fl_Double_Window(412, 281, "About Kestravo");
    InputAboutWindow->user_data(this);
    {
        // The picture is drawn above this small widget just below the lower edge,
        // centred on it, and so covers the whole window.
        PictureHolder = new Fl_Text_Editor(200, 285, 10, 10);
        PictureHolder->image(AboutPicture());
        PictureHolder->align(FL_ALIGN_TOP);
    }
    {
        OkButton = new Fl_Button(175, 242, 60, 20, "OK");
        OkButton->box(FL_PLASTIC_UP_BOX);
        OkButton->color(static_cast<Fl_Color>(218));
        OkButton->labelsize(12);
        OkButton->callback(cb_OK, this);
    }
    InputAboutWindow->size_range(411, 282, 411, 282);
    InputAboutWindow->end();
}

void MyInputAboutWindowUI::cb_OK(Fl_Widget*, void* v) { static_cast<MyInputAboutWindowUI*>(v)->OnOK(); }
void MyInputAboutWindowUI::OnOK() { AboutWin_cb_OK(this); }
