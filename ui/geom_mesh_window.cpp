// Layouts of the geometry and mesh windows. Positions are x, y, width, height in
// pixels, in creation order; the buttons forward to the window actions.
#include "ui/input_windows.h"

MyInputGeomWindowUI::MyInputGeomWindowUI() {
    InputGeomWindow = new Fl_Double_Window(216, 199, "Macroscale Geometry");
    InputGeomWindow->user_data(this);
    {
        Length = new Fl_Value_Input(75, 21, 95, 20, "Length");
        Length->value(100);
    }
    {
        Height = new Fl_Value_Input(75, 46, 95, 20, "Height");
        Height->value(100);
    }
    {
        Depth = new Fl_Value_Input(75, 71, 95, 19, "Depth");
        Depth->value(100);
    }
    {
        OkButton = new Fl_Button(138, 164, 60, 20, "OK");
        OkButton->box(FL_PLASTIC_UP_BOX);
        OkButton->color(static_cast<Fl_Color>(224));
        OkButton->callback(cb_OK, this);
    }
    {
        CancelButton = new Fl_Button(13, 164, 60, 20, "Cancel");
        CancelButton->box(FL_PLASTIC_UP_BOX);
        CancelButton->color(static_cast<Fl_Color>(56));
        CancelButton->callback(cb_Cancel, this);
    }
    {
        // The model dimension of the next mesh: 2 the plane model, 3 the solid one.
        DModel = new Fl_Value_Slider(75, 101, 60, 20, "D-Model");
        DModel->type(FL_HOR_NICE_SLIDER);
        DModel->minimum(2);
        DModel->maximum(3);
        DModel->step(1);
        DModel->value(2);
        DModel->textsize(14);
        DModel->align(FL_ALIGN_RIGHT);
    }
    InputGeomWindow->end();
}

void MyInputGeomWindowUI::cb_OK(Fl_Widget*, void* v) { static_cast<MyInputGeomWindowUI*>(v)->OnOK(); }
void MyInputGeomWindowUI::cb_Cancel(Fl_Widget*, void* v) { static_cast<MyInputGeomWindowUI*>(v)->OnCancel(); }
void MyInputGeomWindowUI::OnOK() { GeomWin_cb_OK(this); }
void MyInputGeomWindowUI::OnCancel() { GeomWin_callback(this); }

MyInputMeshWindowUI::MyInputMeshWindowUI() {
    InputMeshWindow = new Fl_Double_Window(266, 230, "Mesh");
    InputMeshWindow->user_data(this);
    {
        OkButton = new Fl_Button(190, 195, 60, 20, "OK");
        OkButton->box(FL_PLASTIC_UP_BOX);
        OkButton->color(static_cast<Fl_Color>(240));
        OkButton->callback(cb_OK, this);
    }
    {
        CancelButton = new Fl_Button(15, 195, 60, 20, "Cancel");
        CancelButton->box(FL_PLASTIC_UP_BOX);
        CancelButton->color(static_cast<Fl_Color>(0));
        CancelButton->callback(cb_Cancel, this);
    }
    {
        // Any count may be typed or dragged: the input is not clamped to a range.
        MinDof = new Fl_Value_Input(145, 20, 90, 20, "Degrees of Freedom");
        MinDof->value(20000);
        // The label's room is the 145 pixels left of the input.
        MinDof->labelsize(12);
        MinDof->soft(1);
    }
    {
        MaxElemLength = new Fl_Value_Input(150, 90, 85, 20, "Max. Element Length");
        MaxElemLength->labelsize(12);
        MaxElemLength->deactivate();
    }
    InputMeshWindow->end();
}

void MyInputMeshWindowUI::cb_OK(Fl_Widget*, void* v) { static_cast<MyInputMeshWindowUI*>(v)->OnOK(); }
void MyInputMeshWindowUI::cb_Cancel(Fl_Widget*, void* v) { static_cast<MyInputMeshWindowUI*>(v)->OnCancel(); }
void MyInputMeshWindowUI::OnOK() { MeshWin_cb_OK(this); }
void MyInputMeshWindowUI::OnCancel() { MeshWin_callback(this); }
