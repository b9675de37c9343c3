// The one table of display fields: every name the View menus offer and the plane and
// solid post-processing know, which menus offer it and how its corner values are computed.
// The main window builds its View menus from it, the post-processing dispatches on it
// and the runner looks names up in it. Names match as whole, exact strings.
#pragma once

#include <span>
#include <string_view>
#include <vector>

struct MGBlock;
struct MaterialBlock;

// Fills the four corner arrays of a plane level. materials: one entry per material
// number of the level; radius: the non-local radius (used by "NLEq Strain" only).
using PlaneCornerValues = void (*)(MGBlock& level, const MaterialBlock* materials, double radius);
// Fills the eight corner arrays of a solid level. materials: one entry per material
// number of the level.
using SolidCornerValues = void (*)(MGBlock& level, const MaterialBlock* materials);

struct DisplayField {
    const char* Name;         // exact label of the View menus and of GraphicBlock.SelectObject
    int Menu2d;               // position in the plane model's View menus; -1: not offered there
    int Menu3d;               // position in the solid model's View menu; -1: not offered there
    PlaneCornerValues Plane;  // corner values of a plane level; null: the arrays stay as they are
    SolidCornerValues Solid;  // corner values of a solid level; null: the arrays stay as they are
};

// Every field, in the order of the solid model's menu.
std::span<const DisplayField> DisplayFields();
// The field named exactly name, or null.
const DisplayField* FindDisplayField(std::string_view name);
// The field named exactly name when the View menu of model dimension dim (2 or 3)
// offers it, or null.
const DisplayField* FindDisplayField(std::string_view name, int dim);
// True when the field named name has corner values on a level of dimension dim (3:
// solid, otherwise plane); false for "Nothing" and for any name without a computation
// there, whose picture is then empty.
bool DisplayFieldComputed(std::string_view name, int dim);
// Offers the View menu of model dimension dim (the main window's hook): a chosen field
// that menu does not offer gives way to "Nothing", so that the entry the menu shows and
// the field the view draws always agree.
void ShowViewMenu(int dim);
// The fields of the View menu of model dimension dim (3: solid, otherwise plane), in
// menu order.
std::vector<const DisplayField*> DisplayFieldMenu(int dim);
