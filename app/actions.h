// The actions of the windows' buttons and of the runner's commands. Each one reads
// the input records, is refused while a solve runs, calls the library with
// arguments, sets the shown levels and calls the window hooks. The windows and the
// runner both call these for every model change, so both front ends behave alike.
// Every action that changes the model's data ends with ModelChanged(): the drawn
// values are stale and the view redraws, in the windows and the runner alike.
// Every action returns 1 when it took effect and 0 when it was refused or failed;
// it has then printed one line that says why (LastSaid() holds it when it came
// through Say).
#pragma once

#include <string>

#include "core/win_records.h"

// The mesh window's OK after its record is stored: builds the hierarchy of the model
// dimension in force from the geometry and mesh records, with its preconditioner
// levels; refused during a solve. A solid hierarchy comes as a homogeneous block of
// the mesostructure record's matrix material (one table entry, material 0) until a
// structure is generated or a material file is read.
int MeshWinAction();

// The mesostructure window's "Generate": a new aggregate structure on the present grid
// (the grid's dimension decides, not the one the next mesh uses), then the colour index,
// display values stale, redraw (the solid generator and the 3D colour index on a solid
// grid). Refused during a solve and without a grid. Returns 1 when a structure was made.
int MesoWinGenerate();
// Generation alone on the held model with the mesostructure record: the plane
// generator (MesoPixMainLoop, meso/generator.h) or, on a solid grid, the solid one
// (MesoPixMainLoop3d, meso/generator3d.h). No colour index, no redraw. Returns 1 in
// every case; *done (when given) tells whether a structure was made.
int MesoPixMainLoop(int* done = nullptr);
// The main window's "Smooth": GraphicBlock::SmoothNum passes of the modulus smoothing.
int MainWinSmooth();
// The main window's "Read Image": reads the bitmap name (by default "bmpname.bmp",
// the file the button's chooser starts on) into a new plane model.
int MainWinReadImage(const char* name = "bmpname.bmp");

// The solver window's OK after its record is stored: the element matrices of the
// grid in memory (its own dimension, whatever the next mesh uses), then
// SolverMainLoop. Refused (one line) without a grid or material table, or during a
// solve; returns SolverMainLoop's answer, so a solve it refuses returns 0 and one that
// failed on a solution no longer finite returns kSolveNotFinite.
int SolveWinAction();

// Mode of the file window's OK: its "Save" and "Open" buttons exclude each other, and
// both may be off.
enum FileWinModeValue { kFileWinOpen = 0, kFileWinSave = 1, kFileWinNeither = -1 };
// The mode for the states of the two buttons ("Save" wins should both be on).
int FileWinMode(int saveOn, int openOn);

// The file window's OK; save is a FileWinModeValue (see FileWinMode). Prints the name
// (an empty or null base means "inclusion"); then in save mode writes .mg1 and .mg2
// (geometry), .mg3 (loads), .mg4 (results); in open mode reads .mg2 then .mg1 as one
// step (BaseWin_Open_GeometryPair: when either is refused, neither changes the model,
// and both count as failed) and carries the moduli to the coarser levels (geometry),
// .mg3 (loads), .mg4 (results); with neither it does nothing more. Apart from the
// geometry pair each file is handled on its own: one that fails is reported and the
// sequence goes on. Saving is allowed while a solution runs (it
// writes the present state between two iterations); opening is refused then. Returns
// the number of files that failed or were refused (0 when all went well); the first
// of them is described, naming the file, by ProjectFileError() (io/project_files.h).
int FileWinAction(int save, int geometry, int loads, int results, const char* base);
// The project the windows work on: the base name of the files the file window last saved
// or opened without a failure; "" while the project has never been saved or opened.
const std::string& ProjectBase();

// The solver window's "Create": stores the cycle type and smoothing steps and builds
// the multigrid cycle table (SolveWinCreateCycle); refused during a solve, whose
// cycles read that table.
int CreateCycleAction(int cycleType, double smooth);

// The loads window's buttons on the held load list of dimension dim (3: the solid-model
// list, anything else the plane-model list); each is refused (one line, nothing changed)
// while a solve runs. See AddLoad and its siblings (loads/load_list.h) for the rest.
int LoadWinAdd(int dim, OneLoad entry);
int LoadWinDelete(int dim, int number);
int LoadWinDeleteAll(int dim);
// The window's "OK": the plane-model list is ordered with SortLoads, the solid-model
// list is left as it is. Returns 1 when done (the caller then hides the window), 0
// when refused.
int LoadWinOk(int dim);

// The mesostructure window's range edits of the material table ("Apply", "Apply",
// "Visible", "Invisible") on material numbers first..last: refused while a solve runs,
// then TransferEMaterial and its siblings (meso/materials.h); after an edit the display
// values are marked stale and the view is redrawn. Return 1 when applied.
int MesoWin_TransferEMaterial(int first, int last, double e);
int MesoWin_TransferMuMaterial(int first, int last, double nu);
int MesoWin_TransferVisibleMaterial(int first, int last, int visible);
