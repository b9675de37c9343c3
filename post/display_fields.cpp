// The table of display fields. Rows follow the solid model's View menu; the plane
// menus list twelve of them in their own order (Menu2d). Nine rows with a plane
// computation are in the solid menu only: a name chosen there survives the switch to
// a plane model (opening a plane material file) and is then computed on the plane level.
#include "post/display_fields.h"

#include "core/solve_block.h"
#include "post/corner_fields.h"
#include "post/equivalent_strain.h"

namespace {

// The corner arrays of a level, for the fill calls below.
#define KV_CORNERS(l) (l).PostValue0, (l).PostValue1, (l).PostValue2, (l).PostValue3

void EModulField(MGBlock& l, const MaterialBlock*, double) {
    ElemMatrix2ElemNodes(l.nnx, l.nny, l.EModul, KV_CORNERS(l));
}
void MaterialField(MGBlock& l, const MaterialBlock*, double) {
    ElemMatrixInt2ElemNodes(l.nnx, l.nny, l.EModulInt, KV_CORNERS(l));
}
void ColorIndexField(MGBlock& l, const MaterialBlock*, double) {
    ElemMatrixInt2ElemNodes(l.nnx, l.nny, l.ColorIndex, KV_CORNERS(l));
}

// Node fields, picked by the member that holds them.
template <double* MGBlock::*Field>
void NodeField(MGBlock& l, const MaterialBlock*, double) {
    NodeMatrix2ElemNodes(l.nnx, l.nny, l.*Field, KV_CORNERS(l));
}

template <int (*Strain)(int, int, double, double, const double*, const double*, double*, double*, double*, double*)>
void StrainField(MGBlock& l, const MaterialBlock*, double) {
    Strain(l.nnx, l.nny, l.la, l.lb, l.Ux, l.Uy, KV_CORNERS(l));
}

template <int (*Stress)(int, int, double, double, const double*, const double*, const double*, const int*,
                        const MaterialBlock*, double*, double*, double*, double*)>
void StressField(MGBlock& l, const MaterialBlock* materials, double) {
    Stress(l.nnx, l.nny, l.la, l.lb, l.Ux, l.Uy, l.EModul, l.EModulInt, materials, KV_CORNERS(l));
}

void EqStrainField(MGBlock& l, const MaterialBlock*, double) {
    PostEqStrain(l.nnx, l.nny, l.la, l.lb, l.Ux, l.Uy, l.EModul, l.EModulInt, KV_CORNERS(l));
}

// Centre values into EqStrain, their average into EqStrainNonLocal, that to the corners.
void NonLocalEqStrainField(MGBlock& l, const MaterialBlock*, double radius) {
    PostEqStrainCenter(l.nnx, l.nny, l.la, l.lb, l.Ux, l.Uy, l.EModul, l.EModulInt, l.EqStrain);
    PostEqStrainNonLocal(l.nnx, l.nny, l.la, l.lb, l.EModulInt, radius, l.EqStrain, l.EqStrainNonLocal);
    ElemMatrix2ElemNodes(l.nnx, l.nny, l.EqStrainNonLocal, KV_CORNERS(l));
}

#undef KV_CORNERS

constexpr DisplayField kFields[] = {
    // name               2D  3D  plane corner values
    {"Nothing",            0,  0, nullptr},
    {"Material Type",      1,  1, MaterialField},
    {"Color Index",        2,  2, ColorIndexField},
    {"E-Modul",            3,  3, EModulField},
    {"Displacement Ux",    4,  4, NodeField<&MGBlock::Ux>},
    {"Displacement Uy",    5,  5, NodeField<&MGBlock::Uy>},
    {"Displacement Uz",   -1,  6, nullptr},
    {"Increment dUx",     -1,  7, NodeField<&MGBlock::dUx>},
    {"Increment dUy",     -1,  8, NodeField<&MGBlock::dUy>},
    {"Increment dUz",     -1,  9, nullptr},
    {"Unbalanced Fx",     -1, 10, NodeField<&MGBlock::Rx>},
    {"Unbalanced Fy",     -1, 11, NodeField<&MGBlock::Ry>},
    {"Unbalanced Fz",     -1, 12, nullptr},
    {"Increment dFx",     -1, 13, NodeField<&MGBlock::Zx>},
    {"Increment dFy",     -1, 14, NodeField<&MGBlock::Zy>},
    {"Increment dFz",     -1, 15, nullptr},
    {"Strain Exx",         7, 16, StrainField<PostStrainExx>},
    {"Strain Eyy",         8, 17, StrainField<PostStrainEyy>},
    {"Strain Ezz",        -1, 18, nullptr},
    {"Strain Exy",         6, 19, StrainField<PostStrainExy>},
    {"Strain Eyz",        -1, 20, nullptr},
    {"Strain Exz",        -1, 21, nullptr},
    {"Stress Sxx",         9, 22, StressField<PostStressSxx>},
    {"Stress Syy",        11, 23, StressField<PostStressSyy>},
    {"Stress Szz",        -1, 24, nullptr},
    {"Stress Sxy",        10, 25, StressField<PostStressSxy>},
    {"Stress Syz",        -1, 26, nullptr},
    {"Stress Sxz",        -1, 27, nullptr},
    {"Mises Stress",      -1, 28, StressField<PostStressMises>},
    {"Eq Strain",         -1, 29, EqStrainField},
    {"NLEq Strain",       -1, 30, NonLocalEqStrainField},
};

// Positions of one menu are 0..n-1, each once; the labels fit GraphicBlock.SelectObject.
constexpr bool MenuIsDense(int DisplayField::*menu) {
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
static_assert(MenuIsDense(&DisplayField::Menu2d) && MenuIsDense(&DisplayField::Menu3d));
static_assert(NamesFit());

}  // namespace

std::span<const DisplayField> DisplayFields() { return kFields; }

const DisplayField* FindDisplayField(std::string_view name) {
    for (const DisplayField& f : kFields)
        if (name == f.Name) return &f;
    return nullptr;
}

const DisplayField* FindDisplayField(std::string_view name, int dim) {
    const DisplayField* f = FindDisplayField(name);
    if (!f) return nullptr;
    return (dim == 3 ? f->Menu3d : f->Menu2d) >= 0 ? f : nullptr;
}

std::vector<const DisplayField*> DisplayFieldMenu(int dim) {
    std::vector<const DisplayField*> menu;
    for (const DisplayField& f : kFields)
        if ((dim == 3 ? f.Menu3d : f.Menu2d) >= 0) menu.push_back(&f);
    std::vector<const DisplayField*> ordered(menu.size());
    for (const DisplayField* f : menu) ordered[dim == 3 ? f->Menu3d : f->Menu2d] = f;
    return ordered;
}
