// What the view's buttons do, callable without a window: choose the displayed field,
// write the data image of the shown level, take a screenshot through the offscreen
// renderer the program installed (core/ui_hooks.h), and set view settings by name.
// Each refusal prints one line saying what was wrong and that nothing was written.
#pragma once

#include <string>
#include <vector>

// Size of the main window's view: the default screenshot size.
constexpr int kDefaultShotWidth = 995;
constexpr int kDefaultShotHeight = 545;
// Largest screenshot side accepted (far beyond any screen, inside every GL viewport limit).
constexpr int kMaxShotSide = 8192;

// Chooses the displayed field as the View menu does (ChangeGraphic_SelectObject);
// name must be an entry of the View menu of the current model dimension (the table of
// display fields, post/display_fields.h). Returns 1 when chosen.
int ViewSelect(const std::string& name);

// Recomputes the chosen field (PostMainLoop) and writes the data image of the drawn
// level (DetailLevel) on the scale the renderer would use, with the palette in use, as
// the next "image" file in format, a PictureFormatValue (graphics/graphic_block.h):
// BMP or PNG. Returns 1 when the file was written.
int DataImage(int format = 0);

// Renders the picture the view would show at w x h pixels, scale included, into the
// next "shot" file, BMP or PNG as format says (the view's own setting is unchanged
// afterwards). Returns 1 when the file was written.
int Screenshot(int w = kDefaultShotWidth, int h = kDefaultShotHeight, int format = 0);

// View settings a script may set by name (the GraphicBlock field without "Graphic."):
// ExtrudeZ, RotateAngleX, RotateAngleZ, Zoomfactor, Deflect, ShowValues, transX,
// transY, ShowLevel, DetailLevel, ActPalette, IsoLines, PostSmoothFlag, DrawBCFlag, Extrude.
const std::vector<std::string>& GraphicFieldNames();
// Sets one of them. Returns false (and the reason in *why) for an unknown name or a
// value the field cannot take; the record is then unchanged.
bool SetGraphicField(const std::string& field, double value, std::string* why);

// The section of the solid view (graphics/section.h). SetSection switches it to axis,
// a SectionAxisValue; switching it on or to another axis puts the cut in the middle of
// the block along that axis. SetSectionAt moves the cut of the axis in force to at,
// from 0 to the block's length along it. A refusal prints one line and changes nothing;
// each returns 1 when set.
int SetSection(int axis);
int SetSectionAt(double at);
// The block's length along axis: the finest grid's of a solid model, before a solid
// mesh the geometry window's (Length, Height, Depth).
double SectionLength(int axis);
