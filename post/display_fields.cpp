// The table of display fields. Rows follow the solid model's View menu; the plane
// menus list twelve of them in their own order (Menu2d). Nine rows with a plane
// computation are in the solid menu only: they are computed on a plane grid that is
// still in memory while the solid menu is offered. A switch to the plane menu sets a
// name that menu does not offer back to "Nothing" (ShowViewMenu).
#include "post/display_fields.h"

#include <cstdio>
#include <cstring>

#include "core/solve_block.h"
#include "core/ui_hooks.h"
#include "graphics/graphic_block.h"
#include "post/corner_fields.h"
#include "post/corner_fields3d.h"
#include "post/equivalent_strain.h"

namespace {

// The corner arrays of a level, for the fill calls below.
#define KV_CORNERS(l) (l).PostValue0, (l).PostValue1, (l).PostValue2, (l).PostValue3

// The material table and the radius stay unnamed because this field needs neither; the parameters
// are there so that the function fits PlaneCornerValues and can stand in the table. One modulus
// per element goes to all four corners, so the field is constant within an element.
void EModulField(MGBlock& l, const MaterialBlock*, double) {
    ElemMatrix2ElemNodes(l.nnx, l.nny, l.EModul, KV_CORNERS(l));
}
// Material numbers are integers and are converted to double on the way into the corner arrays.
void MaterialField(MGBlock& l, const MaterialBlock*, double) {
    ElemMatrixInt2ElemNodes(l.nnx, l.nny, l.EModulInt, KV_CORNERS(l));
}
void ColorIndexField(MGBlock& l, const MaterialBlock*, double) {
    ElemMatrixInt2ElemNodes(l.nnx, l.nny, l.ColorIndex, KV_CORNERS(l));
}

// Node fields, picked by the member that holds them.
template <double* MGBlock::*Field>
void NodeField(MGBlock& l, const MaterialBlock*, double) {
    // The member is a template argument, not a run-time one, so each node field becomes a plain
    // function whose address the table can hold. Elements that share a node get the same value
    // there.
    NodeMatrix2ElemNodes(l.nnx, l.nny, l.*Field, KV_CORNERS(l));
}

// The corner strain functions share one signature, so one wrapper serves them all; a strain needs
// only the edges and the displacements, hence no material table.
template <int (*Strain)(int, int, double, double, const double*, const double*, double*, double*, double*, double*)>
void StrainField(MGBlock& l, const MaterialBlock*, double) {
    Strain(l.nnx, l.nny, l.la, l.lb, l.Ux, l.Uy, KV_CORNERS(l));
}

template <int (*Stress)(int, int, double, double, const double*, const double*, const double*, const int*,
                        const MaterialBlock*, double*, double*, double*, double*)>
void StressField(MGBlock& l, const MaterialBlock* materials, double) {
    // The stress functions look up Materials[EModulInt[e]].Nu, so materials must be non-null here
    // and cover every material number of the level.
    Stress(l.nnx, l.nny, l.la, l.lb, l.Ux, l.Uy, l.EModul, l.EModulInt, materials, KV_CORNERS(l));
}

// The material table is ignored because PostEqStrain works with a fixed Poisson's ratio of 0.2;
// elements with a material number above 0 get 0.
void EqStrainField(MGBlock& l, const MaterialBlock*, double) {
    PostEqStrain(l.nnx, l.nny, l.la, l.lb, l.Ux, l.Uy, l.EModul, l.EModulInt, KV_CORNERS(l));
}

// Centre values into EqStrain, their average into EqStrainNonLocal, that to the corners.
void NonLocalEqStrainField(MGBlock& l, const MaterialBlock*, double radius) {
    // The three calls must keep this order, since each reads what the one before wrote. Displaying
    // this field therefore overwrites EqStrain and EqStrainNonLocal of the level.
    PostEqStrainCenter(l.nnx, l.nny, l.la, l.lb, l.Ux, l.Uy, l.EModul, l.EModulInt, l.EqStrain);
    // With a radius of 0 or less the window shrinks to the element itself and the centre value
    // comes back unchanged. With radius 2 and unit edges, a neighbour at distance 1 weighs (1 -
    // 1/4)^2 = 0.5625 against 1 for the element.
    PostEqStrainNonLocal(l.nnx, l.nny, l.la, l.lb, l.EModulInt, radius, l.EqStrain, l.EqStrainNonLocal);
    ElemMatrix2ElemNodes(l.nnx, l.nny, l.EqStrainNonLocal, KV_CORNERS(l));
}

#undef KV_CORNERS

// The eight corner arrays of a solid level.
struct SolidCorners {
    double* P[8];
    // The order is that of the brick corners: 0 to 3 run round the lower layer, 4 to 7 round the
    // upper one. Only the list of pointers is temporary and it lasts until the end of the call it
    // is passed to; the values land in the level's own arrays.
    explicit SolidCorners(MGBlock& l)
        : P{l.PostValue0, l.PostValue1, l.PostValue2, l.PostValue3,
            l.PostValue4, l.PostValue5, l.PostValue6, l.PostValue7} {}
};

void SolidEModulField(MGBlock& l, const MaterialBlock*) {
    ElemMatrix2ElemNodes3d(l.nnx, l.nny, l.nnz, l.EModul, SolidCorners(l).P);
}
void SolidMaterialField(MGBlock& l, const MaterialBlock*) {
    ElemMatrixInt2ElemNodes3d(l.nnx, l.nny, l.nnz, l.EModulInt, SolidCorners(l).P);
}
void SolidColorIndexField(MGBlock& l, const MaterialBlock*) {
    ElemMatrixInt2ElemNodes3d(l.nnx, l.nny, l.nnz, l.ColorIndex, SolidCorners(l).P);
}
template <double* MGBlock::*Field>
void SolidNodeField(MGBlock& l, const MaterialBlock*) {
    NodeMatrix2ElemNodes3d(l.nnx, l.nny, l.nnz, l.*Field, SolidCorners(l).P);
}
// Component is the strain row in the order exx, eyy, ezz, gxy, gyz, gzx, so "Strain Eyz" is 4 and
// "Strain Exz" is 5.
template <int Component>
void SolidStrainField(MGBlock& l, const MaterialBlock*) {
    PostStrain3d(Component, l.nnx, l.nny, l.nnz, l.la, l.lb, l.lc, l.Ux, l.Uy, l.Uz, SolidCorners(l).P);
}
// Components 0 to 2 combine all three normal strains through the material's ratio, 3 to 5 read
// their own shear strain only. The table must be non-null, as for the plane stresses.
template <int Component>
void SolidStressField(MGBlock& l, const MaterialBlock* materials) {
    PostStress3d(Component, l.nnx, l.nny, l.nnz, l.EModulInt, l.EModul, materials, l.la, l.lb, l.lc, l.Ux, l.Uy,
                 l.Uz, SolidCorners(l).P);
}

void SolidMisesField(MGBlock& l, const MaterialBlock* materials) {
    PostStressMises3d(l.nnx, l.nny, l.nnz, l.EModulInt, l.EModul, materials, l.la, l.lb, l.lc, l.Ux, l.Uy, l.Uz,
                      SolidCorners(l).P);
}
// No table is passed on: PostEqStrain3d uses kEqStrainNu for every element.
void SolidEqStrainField(MGBlock& l, const MaterialBlock*) {
    PostEqStrain3d(l.nnx, l.nny, l.nnz, l.EModulInt, l.EModul, l.la, l.lb, l.lc, l.Ux, l.Uy, l.Uz, SolidCorners(l).P);
}

// A menu position and a computation are independent: "Increment dUz" is offered in the solid menu
// but has no function. A row inserted in the middle of a menu means renumbering the positions
// after it, or the assertion below stops the build.
constexpr DisplayField kFields[] = {
    // name               2D  3D  plane corner values                     solid corner values
    {"Nothing",            0,  0, nullptr,                                 nullptr},
    {"Material Type",      1,  1, MaterialField,                           SolidMaterialField},
    {"Color Index",        2,  2, ColorIndexField,                         SolidColorIndexField},
    {"E-Modul",            3,  3, EModulField,                             SolidEModulField},
    {"Displacement Ux",    4,  4, NodeField<&MGBlock::Ux>,                 SolidNodeField<&MGBlock::Ux>},
    {"Displacement Uy",    5,  5, NodeField<&MGBlock::Uy>,                 SolidNodeField<&MGBlock::Uy>},
    {"Displacement Uz",   -1,  6, nullptr,                                 SolidNodeField<&MGBlock::Uz>},
    {"Increment dUx",     -1,  7, NodeField<&MGBlock::dUx>,                nullptr},
    {"Increment dUy",     -1,  8, NodeField<&MGBlock::dUy>,                nullptr},
    {"Increment dUz",     -1,  9, nullptr,                                 nullptr},
    {"Unbalanced Fx",     -1, 10, NodeField<&MGBlock::Rx>,                 nullptr},
    {"Unbalanced Fy",     -1, 11, NodeField<&MGBlock::Ry>,                 nullptr},
    {"Unbalanced Fz",     -1, 12, nullptr,                                 nullptr},
    {"Increment dFx",     -1, 13, NodeField<&MGBlock::Zx>,                 nullptr},
    {"Increment dFy",     -1, 14, NodeField<&MGBlock::Zy>,                 nullptr},
    {"Increment dFz",     -1, 15, nullptr,                                 nullptr},
    {"Strain Exx",         7, 16, StrainField<PostStrainExx>,              SolidStrainField<0>},
    {"Strain Eyy",         8, 17, StrainField<PostStrainEyy>,              SolidStrainField<1>},
    {"Strain Ezz",        -1, 18, nullptr,                                 SolidStrainField<2>},
    {"Strain Exy",         6, 19, StrainField<PostStrainExy>,              SolidStrainField<3>},
    {"Strain Eyz",        -1, 20, nullptr,                                 SolidStrainField<4>},
    {"Strain Exz",        -1, 21, nullptr,                                 SolidStrainField<5>},
    {"Stress Sxx",         9, 22, StressField<PostStressSxx>,              SolidStressField<0>},
    {"Stress Syy",        11, 23, StressField<PostStressSyy>,              SolidStressField<1>},
    {"Stress Szz",        -1, 24, nullptr,                                 SolidStressField<2>},
    {"Stress Sxy",        10, 25, StressField<PostStressSxy>,              SolidStressField<3>},
    {"Stress Syz",        -1, 26, nullptr,                                 SolidStressField<4>},
    {"Stress Sxz",        -1, 27, nullptr,                                 SolidStressField<5>},
    {"Mises Stress",      -1, 28, StressField<PostStressMises>,            SolidMisesField},
    {"Eq Strain",         -1, 29, EqStrainField,                           SolidEqStrainField},
    {"NLEq Strain",       -1, 30, NonLocalEqStrainField,                   nullptr},
};

// Positions of one menu are 0..n-1, each once; the labels fit GraphicBlock.SelectObject.
constexpr bool MenuIsDense(int DisplayField::*menu) {
    // Counting the offered rows first fixes the range to test. Positions 0, 1, 3 give count 3 and
    // no hit for 2; positions 0, 1, 1 give two hits for 1; both fail.
    int count = 0;
    for (const DisplayField& f : kFields) count += f.*menu >= 0;
    for (int pos = 0; pos < count; ++pos) {
        int hits = 0;
        for (const DisplayField& f : kFields) hits += f.*menu == pos;
        if (hits != 1) return false;
    }
    return true;
}
constexpr bool NamesFit() {
    for (const DisplayField& f : kFields)
        if (std::string_view(f.Name).size() > 35) return false;
    return true;
}
// DisplayFieldMenu relies on this check, as it uses the positions as indices without testing them.
static_assert(MenuIsDense(&DisplayField::Menu2d) && MenuIsDense(&DisplayField::Menu3d));
static_assert(NamesFit());

}  // namespace

// The table has static storage, so the span and the pointers returned by the lookups stay valid
// for the whole run.
std::span<const DisplayField> DisplayFields() { return kFields; }

const DisplayField* FindDisplayField(std::string_view name) {
    for (const DisplayField& f : kFields)
        if (name == f.Name) return &f;
    return nullptr;
}

const DisplayField* FindDisplayField(std::string_view name, int dim) {
    const DisplayField* f = FindDisplayField(name);
    if (!f) return nullptr;
    // Any dim other than 3 counts as plane. "Strain Ezz" is found for 3 (position 18) but gives
    // null for 2, where its position is -1.
    return (dim == 3 ? f->Menu3d : f->Menu2d) >= 0 ? f : nullptr;
}

std::vector<const DisplayField*> DisplayFieldMenu(int dim) {
    std::vector<const DisplayField*> menu;
    for (const DisplayField& f : kFields)
        if ((dim == 3 ? f.Menu3d : f.Menu2d) >= 0) menu.push_back(&f);
    // The first pass gives the menu's length, the second puts each row in its place. In the plane
    // menu "Strain Exy" is gathered at index 8 but belongs at 6. Dense positions leave no slot
    // null.
    std::vector<const DisplayField*> ordered(menu.size());
    for (const DisplayField* f : menu) ordered[dim == 3 ? f->Menu3d : f->Menu2d] = f;
    return ordered;
}

bool DisplayFieldComputed(std::string_view name, int dim) {
    const DisplayField* f = FindDisplayField(name);
    // This asks for a computation, not for a menu entry: "Mises Stress" is true for 2 though the
    // plane menu lacks it, and "Increment dUz" is false for 3 though the solid menu has it.
    return f && (dim == 3 ? f->Solid != nullptr : f->Plane != nullptr);
}

void ShowViewMenu(int dim) {
    if (GraphicBlock* g = GetGraphicBlock()) {
        // strnlen keeps the read inside the array even if the name fills it without a terminator.
        // The view points into SelectObject, so it no longer holds the old name once that is
        // overwritten below.
        const std::string_view chosen(g->SelectObject, strnlen(g->SelectObject, sizeof g->SelectObject));
        if (!FindDisplayField(chosen, dim)) {
            std::snprintf(g->SelectObject, sizeof g->SelectObject, "%s", "Nothing");
            // Set only when the name was replaced; a choice the new menu also offers leaves the
            // flag as it was.
            g->PostFlag = 1;
        }
    }
    // Runs even without a graphic block, and last, so that SelectObject already holds a name this
    // menu offers when the hook is called.
    HookShowViewChoice(dim);
}
