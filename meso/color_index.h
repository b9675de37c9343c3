// Connected-region colour index of the finest level: every cell gets the number of
// its region of equal material number, regions numbered by decreasing cell count.
// The 2D index labels in raster order and joins labels by vertical merge passes; the
// 3D index labels the components of the 26-neighbour rule material by material.
#pragma once

// 2D index of the finest level (ColorIndex, NumColorIndex); renumbers by size. The label
// map lives in the finest level's BCFlagY (rebuilt before every solve). Returns 1
// (0 without a grid: prints one line, nothing changed).
int CreateColorIndexC();
// 3D index of the finest level; renumbers by size. Only cells whose material number
// lies in 0..NumMaterials-1 are labelled; any other cell keeps -1. The work arrays are
// the finest level's boundary flags. Returns 1 (0 without a grid).
int CreateColorIndex2and3d();
// Renumbers ColorIndex of the finest level by decreasing region size; NumColorIndex
// stays. Returns 1 (0 without a grid).
int ReSortColorIndex2and3d();
