// Random 2D aggregate structures: grains of a Fuller-type size grading, each a rotated
// superellipse roughened and deformed by sine waves along its outline, rasterised
// into a traced 4-connected contour (or a pixel list for grains below 3x3 pixels),
// sorted by area and placed largest first where every contour pixel keeps a free
// pixel to the specimen edge and to every other grain. Also the 3x3 smoothing of the
// modulus field and the two window actions that run these.
#pragma once

// One grain's size, shape and orientation; the 3D generator uses the last fields too.
struct SolveBlock;
struct MesoWinStruct;

struct AggBlock {
    double AxisA;        // semi-axis along the grain's own x direction, specimen length units
    double AxisB;        // semi-axis along the grain's own y direction
    double Angle;        // rotation in degrees, [0, 180)
    double SinAngle;     // sin(Angle), set when the grain is rasterised
    double CosAngle;     // cos(Angle), set when the grain is rasterised
    double Exponent;     // superellipse exponent of the outline
    double Exponent2;    // copy of Exponent
    double Compactness;  // input copy, 0..1
    double Smoothness;   // input copy, 0..1
    double Roughness;    // input copy, 0..1
    double RoughAmp;     // amplitude of the roughness wave
    double Deformed;     // input copy, 0..1
    double DeformAmp;    // amplitude of the deformation wave
    int RoughFlag;       // input copy: roughness wave on
    int DeformedFlag;    // input copy: deformation wave on
    double RoughPhase;   // phase of the roughness wave, [0, pi/2)
    double DeformPhase;  // phase of the deformation wave, [0, pi/2)
    int RoughFreq;       // roughness waves around the outline: 10, 12, 14, 16 or 18
    int DeformFreq;      // deformation waves: 2, 4 or 6
    double AxisC;        // third semi-axis (solid model only)
    double Rot[9];       // rotation matrix (solid model only)
};

// The generators' temporary arrays, released together by FreeMesoPixTmp on success
// and failure alike. All int arrays, zero-filled, owned. The contour store and the
// per-grain arrays grow on demand (GrowMesoPixContour, GrowMesoPixGrains), so the
// contours of one generation always fit.
struct MesoPixTmp {
    int* ContourX;      // ContourCapacity: x offsets from the grain centre, grain after grain
    int* ContourStart;  // GrainCapacity: first contour entry of each grain
    int* ContourY;      // ContourCapacity: y offsets, parallel to ContourX
    int* ContourZ;      // ContourCapacity: z offsets (solid model only)
    int* GrainArea;     // GrainCapacity: pixel area of each grain
    int* FillBitmap;    // BitmapCapacity: scratch bitmap, one grain's bounding box at a time
    int* WorkField;     // WorkCapacity: working copy of the material field (element index)
    int* ContourCount;  // GrainCapacity: contour entries of each grain
    int* GrainTable;    // 4*n, column-major: start, count, fill flag, area (built for sorting)
    int* FillFlag;      // GrainCapacity: 1 interior filled after placing; 0 the entries are the grain
    int ContourCapacity;  // entries of ContourX, ContourY (and ContourZ)
    int GrainCapacity;    // entries of ContourStart, GrainArea, ContourCount, FillFlag
    int BitmapCapacity;   // entries of FillBitmap
    int WorkCapacity;     // entries of WorkField (npix)
};

// Allocates every array with npix entries (ContourZ only when withZ). Returns 1, or 0
// when the memory is not there (then nothing stays allocated).
int InitMesoPixTmp(int npix, int withZ, MesoPixTmp* tmp);
void FreeMesoPixTmp(MesoPixTmp tmp);
// Make room for `entries` contour entries / `grains` grains, keeping the content.
// Return 1, or 0 when the memory is not there (the arrays are then unchanged).
int GrowMesoPixContour(MesoPixTmp* tmp, long long entries);
int GrowMesoPixGrains(MesoPixTmp* tmp, long long grains);
int GrowMesoPixBitmap(MesoPixTmp* tmp, long long cells);
// The generators' refusal lines: no grid to generate on (for `action`), and no memory
// for the grains.
void SayNoGrid(const char* action);
void SayGrainsOutOfMemory();
// Before "No Solution": the fraction of the specimen the first `placed` grains of the
// sorted table (their areas/volumes in areas) had filled when the random placement
// jammed, and the dense placement as the way past it. Printed only: the refusal line a
// runner reports stays the generator's own.
void SayJammedAt(const int* areas, int placed, long long npix, double asked);

// The grain table of n grains (start, count, fill flag, area; column-major) sorted by
// decreasing area. Returns 1, or 0 when the memory is not there.
int BuildSortedGrainTable(MesoPixTmp* tmp, int n, long long npix);

// Next random number in [0, 1): the unseeded rand() sequence * 2^-31, drawn from a
// state of its own (see MesoRandom).
double MesoRandom();

// Restarts that sequence from a seed, so a generation repeats in any process. Seed 1 is
// the sequence's unseeded start.
void SeedMesoRandom(unsigned seed);

// Draws the size, shape and orientation of one grain (thirteen random numbers, the
// first two unused). The input copies in agg (Compactness, Smoothness, Roughness,
// Deformed, flags) must be set by the caller.
int GenerateOneInclusion(double Rmax, double Rmin, AggBlock* agg);

// 1 in *inside when the pixel at offset (i, j) from the grain centre lies inside.
int InclFunc(AggBlock* agg, double la, double lb, int i, int j, int* inside);

// Rasterises one grain into tmp as grain number `grain`: its entries at
// ContourStart[grain] (plus one closing entry after them), ContourCount, GrainArea and
// FillFlag. Offsets beyond +-limitX, +-limitY count as outside (a grain that large can
// never be placed on the field anyway). Returns 1, or 0 when the memory is not there.
int BitmapInclEdge(double la, double lb, AggBlock* agg, int limitX, int limitY, MesoPixTmp* tmp, int grain);

// Fills the 8-connected region of the start cell (x, y) that the boundary value
// encloses with the fill value, on a width x height field (cell x + y*width); the
// start cell always gets the fill value. Nothing outside the field is touched.
// Returns the number of cells given the fill value.
int RecFill2WithNumber(int x, int y, int width, int height, int* field, int boundary, int fill);
// The same on the scratch bitmap: boundary value 1, fill value 2.
int RecFill2(int x, int y, int width, int height, int* bitmap);
// Counts the non-zero cells of the width-wide bitmap in the box minX..maxX x minY..maxY
// (inclusive) into *count and clears them to 0.
int CountPixelArea(int minX, int maxX, int minY, int maxY, int width, int* bitmap, int* count);

// Generates the 2D structure of the MesoWinStruct into the finest level (EModulInt,
// EModul, material table, coarser EModul); on a solid grid MesoPixMainLoop3d
// (meso/generator3d.h) does the work. Returns 1 in every case; *done (when given)
// tells whether a structure was made (0: refused or no solution, nothing changed).
// The argument form works on the finest level of sb with the parameters in; the short
// form reads the held SolveBlock and the mesostructure record.
int MesoPixMainLoop(SolveBlock* sb, const MesoWinStruct& in, int* done);
int MesoPixMainLoop(int* done = nullptr);

// GraphicBlock.SmoothNum passes of the 3x3 mean over the finest level's EModul (first
// layer in a solid model), then the coarser levels, PostFlag = 1 and a redraw.
// Without a grid: one line, nothing changed. Returns 1 when smoothed.
int MesoSmooth();
// The smoothing itself: passes of the 3x3 mean on the finest level of sb, then the
// coarser levels; no display work. Without a grid: one line, nothing changed.
int MesoSmooth(SolveBlock* sb, int passes);

