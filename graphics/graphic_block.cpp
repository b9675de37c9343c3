// The view-settings record: its holder, start-up defaults, printout and setters. Each
// setter changes one setting and, as a rule, redraws the view at once and prints the
// current settings; the redraw goes through the UI seam, so without a display it does
// nothing.
#include "graphics/graphic_block.h"

#include <cstdio>
#include <cstring>

#include "core/solve_block.h"
#include "core/ui_hooks.h"
#include "graphics/palettes.h"

// One slot for the whole program. It keeps the pointer only, never copying or freeing the record,
// so a stored record must outlive its use. A mode other than store or fetch changes nothing.
void PutGetGraphicBlock(int mode, GraphicBlock** p) {
    static GraphicBlock* held = nullptr;
    if (mode == kHolderStore) held = *p;
    else if (mode == kHolderFetch) *p = held;
}

// Null until a record has been stored, which is why the functions below test the result before
// using it.
GraphicBlock* GetGraphicBlock() {
    GraphicBlock* g = nullptr;
    PutGetGraphicBlock(kHolderFetch, &g);
    return g;
}

int InitGraphicBlock() {
    // Static storage keeps the address valid for the whole run and the same on each call. Pointers
    // fetched earlier therefore stay usable after a second call, but see the settings reset.
    static GraphicBlock block;
    GraphicBlock* g = &block;
    // Every call gives the start-up record, so a second call does not inherit view
    // settings, levels or run flags of an earlier session.
    *g = GraphicBlock{};

    // 1. Scalar defaults; fields not named keep zero.
    g->PostFlag = 1;
    g->ExtrudeZ = 0.0f;
    g->RotateAngleX = 0.0f;
    g->RotateAngleZ = 0.0f;
    g->Zoomfactor = 1.0f;
    g->transX = 0.0;
    // UpdateGraphicWindow redraws only while this is 1.
    g->UpdateFlag = 1;
    g->ShowValues = 0;
    std::snprintf(g->SelectObject, sizeof g->SelectObject, "%s", "Nothing");
    g->PostSmoothFlag = 1;
    g->DrawBCFlag = 0;
    g->Extrude = 0.0;
    g->BmpDataFlag = 0;
    g->BmpScreenFlag = 0;
    g->PictureFormat = kPictureBmp;
    g->Section = kSectionOff;
    g->SectionAt = 0.0;

    // 2. The ten palettes in slot order.
    CreateColorPalette_32(&g->Palettes[0]);
    CreateColorPalette_bw32(&g->Palettes[1]);
    CreateColorPalette_bw256(&g->Palettes[2]);
    CreateColorPalette_9(&g->Palettes[3]);
    CreateColorPalette7(&g->Palettes[4]);
    CreateColorPalette7b(&g->Palettes[5]);
    CreateColorPalette_Pantone8(&g->Palettes[6]);
    CreateColorPalette_PantoneSmooth(&g->Palettes[7]);
    CreateColorPalette_BlueRed(&g->Palettes[8]);
    CreateColorPalette_RedGreenBlue(&g->Palettes[9]);
    // An index into the slots above; DrawScale clamps it to 0..9 before use.
    g->ActPalette = 0;

    // 3. Make it the held record.
    PutGetGraphicBlock(kHolderStore, &g);
    return 1;
}

// Prints a selection of the fields, not the whole record, and nothing when no record is held.
void PrintGraphicBlock() {
    const GraphicBlock* g = GetGraphicBlock();
    if (!g) return;
    std::printf("--------------\n");
    std::printf("Zoomfactor:   %g\n", static_cast<double>(g->Zoomfactor));
    std::printf("RotateAngleX:  %g\n", static_cast<double>(g->RotateAngleX));
    std::printf("RotateAngleZ:  %g\n", static_cast<double>(g->RotateAngleZ));
    std::printf("ExtrudeZ:  %g\n", static_cast<double>(g->ExtrudeZ));
    std::printf("UpdateFlag:   %i\n", g->UpdateFlag);
    std::printf("SelectObject: %s\n", g->SelectObject);
    std::printf("RunFlag:      %i\n", g->RunFlag);
    std::printf("IsoLines:      %i\n", g->IsoLines);
    std::fflush(stdout);
}

void UpdateGraphicWindow() {
    const GraphicBlock* g = GetGraphicBlock();
    // Any UpdateFlag other than 1 holds redraws back: setters still store their values, and the
    // next redraw shows them together.
    if (g && g->UpdateFlag == 1) HookRedraw();
}

namespace {

// Common tail of the setters: redraw, then print the settings.
void RedrawAndPrint() {
    // The redraw comes first, so the printout shows the record as it stands afterwards. A redraw
    // hook that processes window events can run other setters before it returns, and their changes
    // are then printed too.
    UpdateGraphicWindow();
    PrintGraphicBlock();
}

}  // namespace

// Stores the flag without a redraw or a printout, unlike the setters that end in RedrawAndPrint.
void ChangeGraphic_RunFlag(int v) {
    if (GraphicBlock* g = GetGraphicBlock()) g->RunFlag = v;
}

void ChangeGraphic_DrawBCFlag(int v) {
    GraphicBlock* g = GetGraphicBlock();
    if (!g) return;
    g->DrawBCFlag = v;
    // Redraws but does not print; PrintGraphicBlock does not list this flag.
    UpdateGraphicWindow();
}

void ChangeGraphic_IsoView() {
    GraphicBlock* g = GetGraphicBlock();
    if (!g) return;
    // Angles in degrees, as glRotated takes them. All three fields are set before the single
    // redraw, so no half-changed view appears. transX and transY keep their values.
    g->RotateAngleX = 114.0f;
    g->RotateAngleZ = -122.0f;
    g->Zoomfactor = 1.0f;
    RedrawAndPrint();
}

void ChangeGraphic_ResetView() {
    GraphicBlock* g = GetGraphicBlock();
    if (!g) return;
    // Back to the start-up angles and zoom only; pan, extrusion, palette and section stay as they
    // are.
    g->RotateAngleX = 0.0f;
    g->RotateAngleZ = 0.0f;
    g->Zoomfactor = 1.0f;
    RedrawAndPrint();
}

void ChangeGraphic_BmpScreenFlag() {
    GraphicBlock* g = GetGraphicBlock();
    if (!g) return;
    // Must be set before the redraw, because the frame drawn next is the one that looks at it.
    // ScreenshotWhenAsked sets a 1 back to 0 after its attempt, so one call asks for one picture.
    g->BmpScreenFlag = 1;
    RedrawAndPrint();
}

void ChangeGraphic_BmpDataFlag() {
    GraphicBlock* g = GetGraphicBlock();
    if (!g) return;
    // Works like the screenshot flag, with DataImageWhenAsked clearing the 1. While UpdateFlag
    // blocks redraws, the request stays pending in the record.
    g->BmpDataFlag = 1;
    RedrawAndPrint();
}

void ChangeGraphic_IsoLines(int v) {
    GraphicBlock* g = GetGraphicBlock();
    if (!g) return;
    g->IsoLines = v;
    RedrawAndPrint();
}

void ChangeGraphic_SmoothNum(int v) {
    GraphicBlock* g = GetGraphicBlock();
    if (!g) return;
    g->SmoothNum = v;
    RedrawAndPrint();
}

void ChangeGraphic_ActPalette(int v) {
    GraphicBlock* g = GetGraphicBlock();
    if (!g) return;
    // Stored as given. DrawScale limits it when drawing, so 12 would show the scale of palette 9
    // while the record still holds 12.
    g->ActPalette = v;
    RedrawAndPrint();
}

void ChangeGraphic_transY(double v) {
    GraphicBlock* g = GetGraphicBlock();
    if (!g) return;
    g->transY = v;
    RedrawAndPrint();
}

void ChangeGraphic_transX(double v) {
    GraphicBlock* g = GetGraphicBlock();
    if (!g) return;
    g->transX = v;
    RedrawAndPrint();
}

void ChangeGraphic_PostSmoothFlag(int v) {
    GraphicBlock* g = GetGraphicBlock();
    if (!g) return;
    // PostFlag is raised along with the new value, and before the redraw so that the frame already
    // sees it. ChangeGraphic_SelectObject and ModelChanged do the same.
    g->PostFlag = 1;
    g->PostSmoothFlag = v;
    RedrawAndPrint();
}

void ChangeGraphic_ShowValues(int v) {
    GraphicBlock* g = GetGraphicBlock();
    if (!g) return;
    // DrawScale compares this with 1: only then does it draw the separators and the labels between
    // minimum and maximum.
    g->ShowValues = v;
    RedrawAndPrint();
}

void ChangeGraphic_Frames(int v) {
    GraphicBlock* g = GetGraphicBlock();
    if (!g) return;
    g->Frames = v;
    RedrawAndPrint();
}

void ChangeGraphic_Deflect(float v) {
    GraphicBlock* g = GetGraphicBlock();
    if (!g) return;
    g->Deflect = v;
    RedrawAndPrint();
}

void ChangeGraphic_Extrude(float v) {
    GraphicBlock* g = GetGraphicBlock();
    if (!g) return;
    // This field is a double, whereas ExtrudeZ is a separate float setting with its own setter.
    g->Extrude = static_cast<double>(v);
    RedrawAndPrint();
}

void ChangeGraphic_ExtrudeZ(float v) {
    GraphicBlock* g = GetGraphicBlock();
    if (!g) return;
    g->ExtrudeZ = v;
    RedrawAndPrint();
}

void ChangeGraphic_RotateAngleZ(float v) {
    GraphicBlock* g = GetGraphicBlock();
    if (!g) return;
    // An absolute angle in degrees, not added to the previous one.
    g->RotateAngleZ = v;
    RedrawAndPrint();
}

void ChangeGraphic_RotateAngleX(float v) {
    GraphicBlock* g = GetGraphicBlock();
    if (!g) return;
    g->RotateAngleX = v;
    RedrawAndPrint();
}

void ChangeGraphic_Zoomfactor(float v) {
    GraphicBlock* g = GetGraphicBlock();
    if (!g) return;
    g->Zoomfactor = v;
    RedrawAndPrint();
}

void ChangeGraphic_SelectObject(const char* label) {
    GraphicBlock* g = GetGraphicBlock();
    if (!g || !label) return;
    // A label longer than the field is cut to what fits; the field stays terminated.
    const size_t cap = sizeof g->SelectObject - 1;
    // strnlen() looks at no more than cap bytes, so the copy and the terminator after it stay
    // inside the field. An empty label gives an empty string.
    const size_t len = strnlen(label, cap);
    std::memcpy(g->SelectObject, label, len);
    g->SelectObject[len] = '\0';
    // Printed ahead of the redraw, so the choice is on the console before any output of the
    // drawing; RedrawAndPrint lists it again with the other settings.
    std::printf("SelectObject: %s\n", g->SelectObject);
    std::fflush(stdout);
    g->PostFlag = 1;
    RedrawAndPrint();
}

void ChangeGraphic_Section(int axis) {
    GraphicBlock* g = GetGraphicBlock();
    if (!g) return;
    g->Section = axis;
    RedrawAndPrint();
}

void ChangeGraphic_SectionAt(double v) {
    GraphicBlock* g = GetGraphicBlock();
    if (!g) return;
    // Stored whatever Section holds, so the position can be set while the section is off.
    g->SectionAt = v;
    RedrawAndPrint();
}

// For changes outside this record: no setting takes a new value, so only PostFlag is raised and
// the view redrawn, without a printout. Without a held record it does nothing.
void ModelChanged() {
    GraphicBlock* g = GetGraphicBlock();
    if (!g) return;
    g->PostFlag = 1;
    UpdateGraphicWindow();
}
