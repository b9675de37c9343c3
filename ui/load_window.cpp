// Layout of the two loads windows, plane and solid model, identical but for their
// menus and the solid model's inactive exponent input. The entry codes of a load
// are the 0-based positions in these menus.
#include "ui/input_windows.h"
#include "ui/widget_helpers.h"

#include "loads/load_list.h"

// The fields are text, shortcut, callback, user data, flags, label type, font, size and colour.
// With the entry's own callback left at 0, FLTK runs the callback of the choice that holds the
// menu, which is how a pick reaches cb_Place or cb_Place3d.
#define KV_ITEM(text) {text, 0, 0, 0, 0, FL_NORMAL_LABEL, 0, 14, 0}
// FLTK finds the end of a menu by its null text, so each table must close with this entry.
#define KV_END {0, 0, 0, 0, 0, 0, 0, 0, 0}

// The order is data: "Edge" is 0 here but 1 in the solid model's table, where "Face" comes first,
// so a code has a meaning only together with its model.
Fl_Menu_Item MyInputLoadWindowUI::menu_PrimFlag[] = {KV_ITEM("Edge"), KV_ITEM("Corner"), KV_END};
// The position is one less than the number shown: "3", the top edge, is stored as 2.
Fl_Menu_Item MyInputLoadWindowUI::menu_NumFlag[] = {KV_ITEM("1"), KV_ITEM("2"), KV_ITEM("3"), KV_ITEM("4"), KV_END};
// Displacements come before forces, so "Fx" is 2 here and 3 in the solid model's table, which has
// "Uz" as well.
Fl_Menu_Item MyInputLoadWindowUI::menu_PhyFlag[] = {KV_ITEM("Ux"), KV_ITEM("Uy"), KV_ITEM("Fx"), KV_ITEM("Fy"),
                                                    KV_END};
Fl_Menu_Item MyInputLoadWindowUI::menu_PrimFlag3d[] = {KV_ITEM("Face"), KV_ITEM("Edge"), KV_ITEM("Corner"), KV_END};
// One list serves faces, edges and corners; its length comes from the twelve edges of a block,
// which has only six faces and eight corners.
Fl_Menu_Item MyInputLoadWindowUI::menu_NumFlag3d[] = {
    KV_ITEM("1"), KV_ITEM("2"), KV_ITEM("3"), KV_ITEM("4"),  KV_ITEM("5"),  KV_ITEM("6"),  KV_ITEM("7"),
    KV_ITEM("8"), KV_ITEM("9"), KV_ITEM("10"), KV_ITEM("11"), KV_ITEM("12"), KV_END};
Fl_Menu_Item MyInputLoadWindowUI::menu_PhyFlag3d[] = {KV_ITEM("Ux"), KV_ITEM("Uy"), KV_ITEM("Uz"), KV_ITEM("Fx"),
                                                      KV_ITEM("Fy"), KV_ITEM("Fz"), KV_END};

#undef KV_ITEM
#undef KV_END

namespace {
// FLTK adds a new widget to the group that is open at that moment, so this must be called between
// the creation of a window and its end().
Fl_Choice* FlagChoice(int x, int y, int w, int h, Fl_Menu_Item* menu) {
    Fl_Choice* o = new Fl_Choice(x, y, w, h);
    o->down_box(FL_BORDER_BOX);
    o->textsize(14);
    o->menu(menu);
    // The value is an index into the menu, so the menu has to be set first.
    o->value(0);
    return o;
}

// FLTK keeps the label pointer without copying the text, so pass a string literal or other text
// that outlives the widget.
Fl_Value_Input* ZeroInput(int x, int y, int w, int h, const char* label = nullptr) {
    Fl_Value_Input* o = new Fl_Value_Input(x, y, w, h, label);
    o->value(0);
    return o;
}

// The two inputs of the top row are named in the ten pixels above them.
void SmallTopLabel(Fl_Widget* o) {
    o->labelsize(9);
    o->align(FL_ALIGN_TOP);
}
}  // namespace

// Both windows exist from the start, and each Build closes its own window, so the second does not
// become a child of the first.
MyInputLoadWindowUI::MyInputLoadWindowUI() {
    Build(2);
    Build(3);
}

// Builds one window into local pointers and, at the end, stores them in the set of members that
// belongs to dim. A dim other than 3 gives the plane window. A new widget needs a local here and a
// member in both branches below.
void MyInputLoadWindowUI::Build(int dim) {
    const bool solid = dim == 3;
    // The window gets no callback of its own, so closing it runs FLTK's default, which hides it
    // and leaves the widgets ready to be shown again.
    Fl_Double_Window* w = new Fl_Double_Window(391, 338, "Loads and  Boundary Conditions");
    w->user_data(this);
    Fl_Button* add = nullptr;
    {
        add = PlasticButton(305, 10, 60, 20, "Add", 3);
        // The model is fixed by the choice of callback, since the user data is already taken by
        // this object.
        add->callback(solid ? cb_Add3d : cb_Add, this);
    }
    Fl_Choice* prim = FlagChoice(25, 10, 75, 20, solid ? menu_PrimFlag3d : menu_PrimFlag);
    Fl_Choice* num = FlagChoice(100, 10, 35, 20, solid ? menu_NumFlag3d : menu_NumFlag);
    Fl_Choice* phy = FlagChoice(135, 10, 40, 20, solid ? menu_PhyFlag3d : menu_PhyFlag);
    Fl_Value_Input* val = ZeroInput(175, 10, 55, 20, "Value");
    SmallTopLabel(val);
    val->tooltip(solid ? "Value: the displacement, or the force per unit area of the face"
                       : "Value: the displacement, or the force per unit length of the edge (per node at a corner)");
    Fl_Browser* list = new Fl_Browser(25, 35, 265, 205);
    Fl_Button* ok = nullptr;
    {
        ok = PlasticButton(310, 300, 60, 20, "OK", 240);
        ok->callback(solid ? cb_OK3d : cb_OK, this);
    }
    Fl_Button* del = nullptr;
    {
        del = PlasticButton(90, 255, 60, 20, "Delete", 88);
        del->callback(solid ? cb_Delete3d : cb_Delete, this);
    }
    // The load to delete is named by this number beside the button, not by a selection in the
    // list.
    Fl_Value_Input* delNum = ZeroInput(25, 255, 60, 20);
    Fl_Button* delAll = nullptr;
    {
        delAll = PlasticButton(25, 300, 85, 20, "Delete all", 0);
        delAll->callback(solid ? cb_DeleteAll3d : cb_DeleteAll, this);
    }
    Fl_Value_Input* pot = ZeroInput(235, 10, 55, 20, "Exponent");
    SmallTopLabel(pot);
    pot->tooltip(solid ? "Exponent: not used by the solid model's face loads"
                       : "Exponent p: the value along an edge is Value * (s/L)^p, s from the edge's first corner; "
                         "0 for a uniform load");
    // The solid model's boundary conditions have no profile along an edge.
    if (solid) pot->deactivate();
    Fl_Box* hint = new Fl_Box(295, 40, 92, 200);
    // Without FL_ALIGN_INSIDE the text would be drawn outside the box; wrapping keeps it within
    // the 92 pixels left beside the list.
    hint->align(FL_ALIGN_INSIDE | FL_ALIGN_TOP_LEFT | FL_ALIGN_WRAP);
    hint->labelsize(10);
    // A pick by the user runs this callback, but setting value() from code does not, so such code
    // must call ShowPlaceHint itself.
    for (Fl_Choice* c : {prim, num, phy}) c->callback(solid ? cb_Place3d : cb_Place, this);
    prim->tooltip(solid ? "Face, edge or corner of the block" : "Edge or corner of the specimen");
    num->tooltip(solid ? "Face number: 1, 2 at x = 0, Length; 3, 4 at y = 0, Height; 5, 6 at z = 0, Depth"
                       : "Edge 1 bottom, 2 right, 3 top, 4 left; corner 1 at (0, 0), then counter-clockwise");
    // Closes the group, so that widgets created later do not land in this window.
    w->end();

    if (solid) {
        LoadWindow3d = w;
        PrimFlag3d = prim;
        NumFlag3d = num;
        PhyFlag3d = phy;
        BCVal3d = val;
        LoadList3d = list;
        DeleteNumber3d = delNum;
        BCPot3d = pot;
        AddButton3d = add;
        OkButton3d = ok;
        DeleteButton3d = del;
        DeleteAllButton3d = delAll;
        PlaceHint3d = hint;
    } else {
        LoadWindow = w;
        PrimFlag = prim;
        NumFlag = num;
        PhyFlag = phy;
        BCVal = val;
        LoadList = list;
        DeleteNumber = delNum;
        BCPot = pot;
        AddButton = add;
        OkButton = ok;
        DeleteButton = del;
        DeleteAllButton = delAll;
        PlaceHint = hint;
    }
    // This must follow the assignments above, because ShowPlaceHint reads the members. All choices
    // stand at 0, so the first hint is for edge 1 with Ux, or face 1 with Ux in the solid model.
    ShowPlaceHint(dim);
}

// Passes the three menu positions to LoadHint and copies the text into the label, so the text need
// not outlive the call.
void MyInputLoadWindowUI::ShowPlaceHint(int dim) {
    const bool solid = dim == 3;
    const Fl_Choice* prim = solid ? PrimFlag3d : PrimFlag;
    const Fl_Choice* num = solid ? NumFlag3d : NumFlag;
    const Fl_Choice* phy = solid ? PhyFlag3d : PhyFlag;
    (solid ? PlaceHint3d : PlaceHint)->copy_label(LoadHint(dim, prim->value(), num->value(), phy->value()).c_str());
}

// FLTK calls plain functions, so each of these static functions turns the user data back into the
// object given in Build and adds the model's dimension.
void MyInputLoadWindowUI::cb_Add(Fl_Widget*, void* v) { static_cast<MyInputLoadWindowUI*>(v)->OnAdd(2); }
void MyInputLoadWindowUI::cb_Add3d(Fl_Widget*, void* v) { static_cast<MyInputLoadWindowUI*>(v)->OnAdd(3); }
void MyInputLoadWindowUI::cb_OK(Fl_Widget*, void* v) { static_cast<MyInputLoadWindowUI*>(v)->OnOK(2); }
void MyInputLoadWindowUI::cb_OK3d(Fl_Widget*, void* v) { static_cast<MyInputLoadWindowUI*>(v)->OnOK(3); }
void MyInputLoadWindowUI::cb_Delete(Fl_Widget*, void* v) { static_cast<MyInputLoadWindowUI*>(v)->OnDelete(2); }
void MyInputLoadWindowUI::cb_Delete3d(Fl_Widget*, void* v) { static_cast<MyInputLoadWindowUI*>(v)->OnDelete(3); }
void MyInputLoadWindowUI::cb_DeleteAll(Fl_Widget*, void* v) { static_cast<MyInputLoadWindowUI*>(v)->OnDeleteAll(2); }
void MyInputLoadWindowUI::cb_DeleteAll3d(Fl_Widget*, void* v) {
    static_cast<MyInputLoadWindowUI*>(v)->OnDeleteAll(3);
}
void MyInputLoadWindowUI::cb_Place(Fl_Widget*, void* v) { static_cast<MyInputLoadWindowUI*>(v)->ShowPlaceHint(2); }
void MyInputLoadWindowUI::cb_Place3d(Fl_Widget*, void* v) { static_cast<MyInputLoadWindowUI*>(v)->ShowPlaceHint(3); }
// The On methods hand the whole object to the load actions, which can then reach the widgets
// through its members.
void MyInputLoadWindowUI::OnAdd(int dim) { dim == 3 ? LoadWin_cb_Add3d(this) : LoadWin_cb_Add(this); }
void MyInputLoadWindowUI::OnOK(int dim) { LoadWin_cb_OK(dim, this); }
void MyInputLoadWindowUI::OnDelete(int dim) {
    dim == 3 ? LoadWin_cb_DeleteOne3d(this) : LoadWin_cb_DeleteOne(this);
}
void MyInputLoadWindowUI::OnDeleteAll(int dim) {
    dim == 3 ? LoadWin_cb_DeleteAll3d(this) : LoadWin_cb_DeleteAll(this);
}
