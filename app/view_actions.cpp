/*
 * Turns view requests into checked changes of the shared graphic record or into picture files.
 * Names and values are tested before the record is touched, so a refused setting leaves it as it
 * was. A data image first recomputes the chosen field, then takes the drawn level, its value range
 * and its corner values from the same record that the setters fill. Settings by name go through
 * one table of checking functions, which also supplies the list of names.
 */
#include "app/view_actions.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>

#include "core/report.h"
#include "core/solve_block.h"
#include "core/win_records.h"
#include "core/ui_hooks.h"
#include "graphics/bmp.h"
#include "graphics/graphic_block.h"
#include "graphics/section.h"
#include "graphics/view_math.h"
#include "io/png.h"
#include "post/corner_fields.h"
#include "post/display_fields.h"

int ViewSelect(const std::string& name) {
    const int dim = GetModelDim() == 3 ? 3 : 2;
    if (FindDisplayField(name, dim)) {
        ChangeGraphic_SelectObject(name.c_str());
        return 1;
    }
    std::string all;
    for (const DisplayField* f : DisplayFieldMenu(dim)) all += (all.empty() ? "" : ", ") + std::string(f->Name);
    Say("No view '" + name + "' for the " + std::to_string(dim) + "D model (" + all + "); the view is unchanged");
    return 0;
}

int DataImage(int format) {
    GraphicBlock* g = GetGraphicBlock();
    SolveBlock* sb = GetSolveBlock();
    if (!g || !HasGrid(sb)) {
        Say("No grid yet: no data image written");
        return 0;
    }
    if (std::strcmp(g->SelectObject, "Nothing") == 0) {
        Say("No field chosen to view: no data image written");
        return 0;
    }
    // The setter by name accepts levels up to 1e6 without looking at the grid, so the bound is
    // tested here: with 3 levels, 0 to 2 pass.
    if (g->DetailLevel < 0 || g->DetailLevel >= sb->NumLevels) {
        Say("Detail level " + std::to_string(g->DetailLevel) + " does not exist: no data image written");
        return 0;
    }
    if (g->ActPalette < 0 || g->ActPalette > 9) {
        Say("Palette " + std::to_string(g->ActPalette) + " does not exist: no data image written");
        return 0;
    }
    // As the renderer does before it draws: recompute the chosen field.
    PostMainLoop();
    // The values are now fresh; changing PostSmoothFlag by name raises this flag again.
    g->PostFlag = 0;
    // The level the view would draw, on the scale the view would use.
    MGBlock* lv = DrawnLevel(*g);
    if (!lv || !lv->PostValue1 || !lv->PostValue2 || !lv->PostValue3) {
        Say("No values of the chosen field on this level: no data image written");
        return 0;
    }
    // Asked with the level's own dimension, not the model's: the arrays found above do not tell
    // whether this field was computed for it.
    if (!DisplayFieldComputed(g->SelectObject, LevelDim(*lv))) {
        Say(std::string(g->SelectObject) + ": no values are computed for the " +
            (LevelDim(*lv) == 3 ? "solid" : "plane") + " model: no data image written");
        return 0;
    }
    const ValueRange r = LevelValueRange(*lv);
    // The plane grid, a solid level's first element layer, or its cut face.
    const DataImageCorners d = DataImageValues(*g, *lv);
    if (format == kPicturePng) {
        std::printf("\nWrite PNG\n");
        std::fflush(stdout);
        std::vector<unsigned char> rgb;
        // Both steps get why for their reason. Without pixels the encoder is skipped, bytes stays
        // empty and StoreBmp receives the reason; an empty name back counts as failure.
        std::string why =
            DataImagePixels(d.w, d.h, d.c[0], d.c[1], d.c[2], d.c[3], r.Min, r.Max, g->Palettes[g->ActPalette], &rgb);
        std::vector<unsigned char> bytes;
        if (!rgb.empty()) bytes = EncodePng(d.w, d.h, rgb.data(), &why);
        return StoreBmp("image", bytes, why, ".png").empty() ? 0 : 1;
    }
    return WriteBmp(d.w, d.h, d.c[0], d.c[1], d.c[2], d.c[3], r.Min, r.Max, g->Palettes[g->ActPalette]);
}

int Screenshot(int w, int h, int format) {
    if (w < 1 || h < 1 || w > kMaxShotSide || h > kMaxShotSide) {
        Say("Screenshot size " + std::to_string(w) + " x " + std::to_string(h) + " is outside 1 .. " +
            std::to_string(kMaxShotSide) + ": no file written");
        return 0;
    }
    // The renderer writes in the view's format: this picture's format for this picture only.
    GraphicBlock* g = GetGraphicBlock();
    const int viewFormat = g ? g->PictureFormat : kPictureBmp;
    if (g) g->PictureFormat = format;
    const int r = HookScreenshot(w, h);
    if (g) g->PictureFormat = viewFormat;
    // A negative result means no renderer and is reported here; other results but 1 become 0
    // without a message from this function.
    if (r < 0) {
        Say("This program has no offscreen renderer: no screenshot written");
        return 0;
    }
    return r == 1 ? 1 : 0;
}

namespace {

using FieldSetter = std::function<bool(GraphicBlock*, double, std::string*)>;

// The cast is tested, not v: 1e39 is finite as a double but too large for a float, so it is
// refused and the field keeps its value.
FieldSetter Real(float GraphicBlock::*f) {
    return [f](GraphicBlock* g, double v, std::string* why) {
        if (!std::isfinite(static_cast<float>(v))) {
            *why = "a number within single precision";
            return false;
        }
        g->*f = static_cast<float>(v);
        return true;
    };
}

// No range test is needed for a double field, since SetGraphicField turns away infinities and NaN
// before a setter runs.
FieldSetter Real(double GraphicBlock::*f) {
    return [f](GraphicBlock* g, double v, std::string*) {
        g->*f = v;
        return true;
    };
}

// A whole number in lo .. hi.
FieldSetter Whole(int GraphicBlock::*f, double lo, double hi) {
    return [f, lo, hi](GraphicBlock* g, double v, std::string* why) {
        // The range is tested before the cast, so the conversion to int cannot overflow with the
        // bounds used in the table (at most 1e6). 2.5 fails against its floor 2, and -1 fails a
        // lower bound of 0.
        if (v != std::floor(v) || v < lo || v > hi) {
            char text[96];
            std::snprintf(text, sizeof text, "a whole number from %g to %g", lo, hi);
            *why = text;
            return false;
        }
        g->*f = static_cast<int>(v);
        return true;
    };
}

// Built on the first call and shared from then on. A setter returns false with the accepted values
// described in why, leaving its field alone.
const std::map<std::string, FieldSetter>& Setters() {
    static const std::map<std::string, FieldSetter> table = {
        {"ExtrudeZ", Real(&GraphicBlock::ExtrudeZ)},
        {"RotateAngleX", Real(&GraphicBlock::RotateAngleX)},
        {"RotateAngleZ", Real(&GraphicBlock::RotateAngleZ)},
        {"Zoomfactor",
         [](GraphicBlock* g, double v, std::string* why) {
             // The visible extent is divided by the zoom.
             if (!(v > 0) || !std::isfinite(static_cast<float>(v))) {
                 *why = "a number greater than 0";
                 return false;
             }
             g->Zoomfactor = static_cast<float>(v);
             return true;
         }},
        {"Deflect", Real(&GraphicBlock::Deflect)},
        {"ShowValues", Whole(&GraphicBlock::ShowValues, 0, 1)},
        {"transX", Real(&GraphicBlock::transX)},
        {"transY", Real(&GraphicBlock::transY)},
        {"ShowLevel", Whole(&GraphicBlock::ShowLevel, 0, 1e6)},
        {"DetailLevel", Whole(&GraphicBlock::DetailLevel, 0, 1e6)},
        {"ActPalette", Whole(&GraphicBlock::ActPalette, 0, 9)},
        {"IsoLines", Whole(&GraphicBlock::IsoLines, 0, 1e6)},
        {"PostSmoothFlag",
         [](GraphicBlock* g, double v, std::string* why) {
             // Checked first, so a refused value does not mark the shown values stale.
             if (!Whole(&GraphicBlock::PostSmoothFlag, 0, 1)(g, v, why)) return false;
             g->PostFlag = 1;  // the shown values are stale
             return true;
         }},
        {"DrawBCFlag", Whole(&GraphicBlock::DrawBCFlag, 0, 1)},
        {"Extrude", Real(&GraphicBlock::Extrude)},
    };
    return table;
}

}  // namespace

// Names come in the map's sorted order, capitals before small letters, so ActPalette is first and
// transY last, whatever the table's order.
const std::vector<std::string>& GraphicFieldNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n;
        for (const auto& [name, setter] : Setters()) n.push_back(name);
        return n;
    }();
    return names;
}

bool SetGraphicField(const std::string& field, double value, std::string* why) {
    GraphicBlock* g = GetGraphicBlock();
    auto it = Setters().find(field);
    if (it == Setters().end() || !g) {
        *why = "unknown view setting '" + field + "'";
        return false;
    }
    // The setters' reasons finish the sentence built below: ShowValues with 2 gives 'ShowValues
    // takes a whole number from 0 to 1'.
    std::string reason;
    if (!std::isfinite(value)) reason = "a finite number";
    else if (it->second(g, value, &reason)) return true;
    *why = field + " takes " + reason;
    return false;
}

double SectionLength(int axis) {
    const SolveBlock* sb = GetSolveBlock();
    // The last level is taken as the finest. A plane grid falls through to the geometry record,
    // and a missing record gives 0.
    if (HasGrid(sb) && LevelDim(sb->Levels[sb->NumLevels - 1]) == 3)
        return BlockLength(sb->Levels[sb->NumLevels - 1], axis);
    const AllWinStruct* all = GetAllWinStruct();
    const GeomWinStruct* geom = all ? all->Geom : nullptr;
    if (!geom) return 0.0;
    switch (axis) {
        case kSectionX: return geom->Length;
        case kSectionY: return geom->Height;
        case kSectionZ: return geom->Depth;
        default: return 0.0;
    }
}

int SetSection(int axis) {
    GraphicBlock* g = GetGraphicBlock();
    if (!g) return 0;
    if (axis < kSectionOff || axis > kSectionZ) {
        Say("Section axis " + std::to_string(axis) + " is none of off, x, y, z: the section is unchanged");
        return 0;
    }
    // Reselecting the axis in force keeps the cut where it is. A new axis of length 40 starts at
    // 20, stored before the axis changes.
    if (axis != kSectionOff && axis != g->Section) g->SectionAt = 0.5 * SectionLength(axis);
    ChangeGraphic_Section(axis);
    return 1;
}

int SetSectionAt(double at) {
    GraphicBlock* g = GetGraphicBlock();
    if (!g) return 0;
    if (g->Section < kSectionX || g->Section > kSectionZ) {
        Say("No section axis: set the section to x, y or z first; the section is unchanged");
        return 0;
    }
    const double length = SectionLength(g->Section);
    // Both end faces count as inside. The negated form also refuses NaN, for which both
    // comparisons are false.
    if (!(at >= 0.0 && at <= length)) {
        char text[200];
        std::snprintf(text, sizeof text, "Section position %g is outside the block along %s (0 to %g): the section is unchanged",
                      at, SectionAxisName(g->Section), length);
        Say(text);
        return 0;
    }
    ChangeGraphic_SectionAt(at);
    return 1;
}
