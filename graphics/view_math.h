// The arithmetic of the plane view that needs no GL: the value range of the drawn
// corner fields with its widening rules, the palette index of a value, face normals,
// iso-line segments through one element, the colour-scale labels and the status line.
// The GL renderer draws from these, and tests check them without a display.
#pragma once

#include <functional>
#include <string>

#include "graphics/graphic_block.h"

struct MGBlock;
struct SolveBlock;

// Colour scale of one drawing. Non-finite corner values (a diverged solve) are left
// out; when nothing finite remains the range is that of an all-zero field.
struct ValueRange {
    double RawMin;  // smallest finite value (0 when none)
    double RawMax;  // largest finite value (0 when none)
    double Min;     // after widening: never Min >= Max
    double Max;
};

// Range of count values in each of the corner arrays c[0..corners-1]:
// both 0 -> -1 .. 1; a nonzero minimum with |max - min| / min below 1e-6 ->
// min * 0.99999 .. max * 1.00001 (and, should that still be empty, the same -1 .. 1
// or 1e-6-wide fallback so no colour formula ever divides by zero).
ValueRange FieldValueRange(const double* const* c, int corners, long count);

// The range over the corner arrays of every element of the level (four in the plane
// model, eight in the solid model): element e = i + j*(nnx - 1) (+ k*(nnx - 1)*(nny - 1))
// is entry e of each array, the entries beyond the elements (the arrays are allocated
// with the node count) do not count. The view's colour scale and the data image both
// take their scale from here.
ValueRange LevelValueRange(const MGBlock& level);

// The view box in model units for a viewport of ViewWidth x ViewHeight: the specimen's
// x-y extent (nnx - 1) la x (nny - 1) lb fitted with a tenth to spare in the tighter
// direction, divided by Zoomfactor, panned by transX / transY; (cx, cy) is the centre
// of the extent, about which the view rotates.
struct ViewBox {
    double W, H;    // visible width and height
    double cx, cy;  // centre of the x-y extent
    double left, right, bottom, top;
};
ViewBox FitViewBox(const GraphicBlock& g, int nnx, int nny, double la, double lb);

// The turn of the solid view: a point p of the block appears at R (p - m) + (cx, cy, 0),
// m the block's centre, R = Rx(RotateAngleX) Rz(RotateAngleZ) (degrees; z turned first),
// R[row][column].
void SolidViewRotation(const GraphicBlock& g, double R[3][3]);
// The view box of a solid block Lx x Ly x Lz: the screen extent of the turned block
// (sum over the axes of |R[row][m]| L_m) fitted with a tenth to spare in the tighter
// direction, divided by Zoomfactor, panned by transX / transY (fractions of Lx and Ly).
// (cx, cy) = (Lx / 2, Ly / 2) is where the block's centre appears, so from straight
// above the box is the one the plane view fits to the x-y extent.
ViewBox FitSolidViewBox(const GraphicBlock& g, double Lx, double Ly, double Lz);

// The elements a solid view draws when nothing is hidden: the six outer layers of a
// nex x ney x nez block, each element once. The layers k = 0 and k = nez - 1 first
// (all i, j), then i = 0 and i = nex - 1, then j = 0 and j = ney - 1, each with the
// elements not visited yet; a layer that coincides with its opposite is visited once.
void ForEachShellElement(int nex, int ney, int nez, const std::function<void(int i, int j, int k)>& visit);

// Palette index of value on the scale min..max for n colours:
// trunc((value - min) / (max - min) * (n - 1) + 0.499), kept inside 0 .. n - 1.
// A value that is not finite gives -1, as does a scale on which it has no finite
// position: the view and the data image draw it in kNeutralGrey.
int PaletteIndex(int n, double min, double max, double value);
inline constexpr float kNeutralGrey = 0.5f;

// n = (p - q) x (q - r), not normalised.
void CompNormalVector(const float p[3], const float q[3], const float r[3], float n[3]);

// out1 = pa + (level - va) / (vb - va) * (pb - pa), out2 likewise on pc..pd.
void CompIsoVector(const float pa[3], const float pb[3], float va, float vb, const float pc[3], const float pd[3],
                   float vc, float vd, double level, float out1[3], float out2[3]);

// The segments of iso level L through one element with corner points P[0..3]
// (counter-clockwise from the lower left) and values V[0..3]: the six sign tests in
// their fixed order, strict comparisons, so a saddle gives four segments and a corner
// value equal to L none. Writes up to four segments (two points each) and returns
// their number.
int IsoSegments(const float P[4][3], const double V[4], double level, float seg[4][2][3]);

// Ticks of the colour bar for palette slot actPalette: 3 -> 9, 6 -> 8, 9 -> 3, else 32.
int ScaleTicks(int actPalette);
// A scale value as the bar labels it ("%+4.4E").
std::string ScaleLabel(double v);

// The built-in bitmap font: every glyph cell is this many pixels wide and high; the
// baseline sits kGlyphDescent pixels above the cell's bottom.
inline constexpr int kGlyphWidth = 6;
inline constexpr int kGlyphHeight = 10;
inline constexpr int kGlyphDescent = 2;
// Width in pixels of text drawn with the bitmap font.
int TextWidthPixels(const std::string& text);
// Pixels left of the colour bar that a scale label may use.
inline constexpr int kScaleLabelRoom = 85;

// The view's status line: while a solve runs, its state (RunStatusLine); otherwise the
// latest message or state an action left (StatusText, core/report.h).
std::string ViewStatusLine();
// "<state>  Iteration <n>", each switched-on measure as "  <name>: %.4e", and the
// elapsed wall time "  %.1f s"; state is a RunStateValue (core/run_control.h).
std::string RunStatusLine(const SolveBlock& sb, int state, double seconds);

// The level the plane view draws (DetailLevel of a grid that exists and carries
// corner arrays), or null: then the view shows the empty picture.
MGBlock* DrawnLevel(const GraphicBlock& g);

// While a solve runs, a frame is left out when the computation since the last frame
// took less time than drawing that frame did, so that drawing never takes much more
// than half the wall time however small Frames is. A frame in which the run pauses,
// steps or stops (runFlag other than 0) is always drawn, as is every frame outside a
// solve. Times in seconds.
bool SkipSolverFrame(bool solving, int runFlag, double sinceLastFrame, double lastFrameTime);
