// The homogenization run: the specimen in memory under every unit macroscopic strain
// (kinematic uniform boundary conditions) and every unit macroscopic stress (static),
// solved with the solver window's solver and tolerances, then the apparent stiffness
// matrices, the bounds and the gap printed and written as CSV. The user's load list,
// results and view are as they were afterwards, whatever happened.
#pragma once

#include <string>

struct HomogenizationResult;

// Runs every case (3 + 3 in the plane, 6 + 6 in the solid). Refused (one line, nothing
// changed) during a solve, without a grid or material table, without a switched-on
// convergence measure, when the specimen is void everywhere or along a whole face, or
// when too few box corners hold material for the supports of the static case. On success
// prints the table and, with a non-empty csvPath, replaces that file with the CSV; a run
// that is stopped or fails writes nothing and leaves an older file intact. Returns 1 when
// every case converged (and the CSV, if asked for, was written).
int HomogenizeAction(const std::string& csvPath);

// The same without printing the table or writing a file; *out gets the result. Returns 1
// when every case converged. `label` opens the status line and the case lines (empty:
// "Homogenize").
int HomogenizeRun(HomogenizationResult* out, const std::string& label = "");

// The result of the last homogenization that finished (for the result window); null before.
const HomogenizationResult* LastHomogenization();

// The window's homogenization writes BASE_homogenization.csv beside the project (BASE:
// ProjectBase() of app/actions.h); "" while the project has never been saved or opened.
std::string HomogenizationCsvBesideProject();

// The runner's "series N SEED FILE.csv": N specimens on the present grid, generated with
// the mesostructure record's settings and the seeds SEED .. SEED+N-1, each homogenized.
// FILE.csv gets the header, one line per specimen (seed, volume fraction of the elements
// outside material 0, the kinematic and static matrices' upper triangles row by row, E and
// nu of the isotropic part of each), then a "mean" and a "std" line (sample standard
// deviation; 0 for one specimen). The lines are written as they come and the file
// replaces an older one only when every specimen is done: a refused, failed or stopped
// series leaves an older file intact. Nothing is kept per specimen, so memory does not
// grow with N. The model holds the last specimen afterwards; the record's seed is as before.
int SeriesAction(long count, long seed, const std::string& csvPath);
