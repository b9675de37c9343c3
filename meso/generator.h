// Random 2D aggregate structures: grains of a Fuller-type size grading, each a rotated
// superellipse roughened and deformed by sine waves along its outline, rasterised
// into a traced 4-connected contour (or a pixel list for grains below 3x3 pixels),
// sorted by area and placed largest first where every contour pixel keeps a free
// pixel to the specimen edge and to every other grain. Also the 3x3 smoothing of the
// modulus field and the two window actions that run these.
#pragma once

#include "meso/grains.h"

struct SolveBlock;
struct MesoWinStruct;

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

// Generates the 2D structure of the MesoWinStruct into the finest level of sb
// (EModulInt, EModul, material table, coarser EModul). Returns 1 in every case; *done
// (when given) tells whether a structure was made (0: refused, a solid grid, or no
// solution; nothing changed). MesoPixMainLoop() (app/actions.h) picks this generator
// or the solid one from the grid in memory.
int MesoPixMainLoop(SolveBlock* sb, const MesoWinStruct& in, int* done);

// GraphicBlock.SmoothNum passes of the 3x3 mean over the finest level's EModul (first
// layer in a solid model), then the coarser levels, PostFlag = 1 and a redraw.
// Without a grid: one line, nothing changed. Returns 1 when smoothed.
int MesoSmooth();
// The smoothing itself: passes of the 3x3 mean on the finest level of sb, then the
// coarser levels; no display work. Without a grid: one line, nothing changed.
int MesoSmooth(SolveBlock* sb, int passes);

