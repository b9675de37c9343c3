// The actions behind the windows' buttons and the runner's commands.
#include "app/actions.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "core/history.h"
#include "core/report.h"
#include "core/run_control.h"
#include "core/solve_block.h"
#include "core/value_limits.h"
#include "core/win_records.h"
#include "elements/element_matrices.h"
#include "graphics/graphic_block.h"
#include "graphics/view_math.h"
#include "grid/grid.h"
#include "io/project_files.h"
#include "loads/load_list.h"
#include "meso/color_index.h"
#include "meso/dense_placement.h"
#include "meso/generator.h"
#include "meso/generator3d.h"
#include "meso/image.h"
#include "meso/itz.h"
#include "meso/materials.h"
#include "solver/driver.h"
#include "solver/multigrid.h"

namespace {

// What "Generate" runs for the grid in memory: the plane or the solid generator with
// its colour index. The grid decides, not the dimension the windows show for the
// next mesh; this is the one place that choice is made.
struct StructureSteps {
    int (*generate)(SolveBlock* sb, const MesoWinStruct& in, int* done);
    int (*colourIndex)();
};
StructureSteps StepsForGrid(const SolveBlock* sb) {
    if (HasGrid(sb) && LevelDim(sb->Levels[sb->NumLevels - 1]) == 3) return {MesoPixMainLoop3d, CreateColorIndex2and3d};
    return {MesoPixMainLoop, CreateColorIndexC};
}

LoadWinStruct* HeldLoads() {
    AllWinStruct* all = GetAllWinStruct();
    return all ? all->Load : nullptr;
}

// The load list changed (or a grid came that it applies to): the supports and loads
// the view draws follow at once, not only after the next solve.
void ShowLoads() {
    if (ApplyBoundaryFlagsForView()) UpdateGraphicWindow();
}

// A load-window action that took effect: the symbols follow and the status line says so.
int LoadsChanged(int ok, int dim, const char* what) {
    if (!ok) return 0;
    const LoadWinStruct* l = HeldLoads();
    const int count = l ? (dim == 3 ? l->num_loads3d : l->num_loads) : 0;
    ShowStatus(std::string(what) + ": " + std::to_string(count) + (count == 1 ? " load" : " loads") + " in the list");
    ShowLoads();
    return 1;
}

// Meshing a solid grid gives a homogeneous block of the matrix material the
// mesostructure window holds: one table entry, material 0 in every element. Without it
// a freshly meshed solid model would have modulus 0 everywhere and could only be
// solved after generating a structure or reading a material file.
int FillMatrixMaterial(SolveBlock* sb, const MesoWinStruct& meso) {
    MaterialBlock* table = nullptr;
    if (!InitMaterialBlock(1, &table)) {
        Say("Mesh incomplete: no memory for the material table; the solid grid has no material yet.");
        return 0;
    }
    table[0].EModulMat = meso.E_Matrix;
    table[0].Nu = meso.Mu_Matrix;
    InstallMaterialTable(table, 1);
    MGBlock& f = sb->Levels[sb->NumLevels - 1];
    const long cells = static_cast<long>(f.nex) * f.ney * f.nez;
    for (long c = 0; c < cells; ++c) {
        f.EModulInt[c] = 0;
        f.EModul[c] = meso.E_Matrix;
    }
    TransMatFieldToCoarse(sb->Levels, sb->NumLevels);
    std::printf("Solid model: a homogeneous block of the matrix material (E %g, nu %g)\n", meso.E_Matrix,
                meso.Mu_Matrix);
    std::fflush(stdout);
    return 1;
}

// "<what>: <levels> levels, finest grid <nex> x <ney> [x <nez>] elements".
std::string GridState(const char* what, const SolveBlock& sb) {
    const MGBlock& f = sb.Levels[sb.NumLevels - 1];
    char text[160];
    if (LevelDim(f) == 3)
        std::snprintf(text, sizeof text, "%s: %d levels, finest grid %d x %d x %d elements", what, sb.NumLevels, f.nex,
                      f.ney, f.nez);
    else
        std::snprintf(text, sizeof text, "%s: %d levels, finest grid %d x %d elements", what, sb.NumLevels, f.nex,
                      f.ney);
    return text;
}
}  // namespace

int MeshWinAction() {
    if (RefuseWhileSolving("Meshing")) return 0;
    const AllWinStruct* all = GetAllWinStruct();
    const GeomWinStruct& g = *all->Geom;
    MGBlock* levels = nullptr;
    int numLevels = 0;
    const bool solid = GetModelDim() == 3;
    if (all->Mesh->MinDof < 1) {
        SayF("Mesh refused: the degrees of freedom must be a whole number of at least 1, not %d; the old mesh is "
             "kept.\n",
             all->Mesh->MinDof);
        return 0;
    }
    // Non-positive lengths the meshers refuse themselves; here the ones too small or too
    // large for finite element matrices.
    auto outOfRange = [](double v) { return std::isfinite(v) && v > 0 && !LengthFits(v); };
    if (outOfRange(g.Length) || outOfRange(g.Height) || (solid && outOfRange(g.Depth))) {
        SayF("Mesh refused: the specimen's lengths must lie from %g to %g; the old mesh is kept.\n", kMinLength,
             kMaxLength);
        return 0;
    }
    // A solid mesh is filled with the matrix material: its modulus and ratio must be ones.
    if (solid && (!ModulusFits(all->Meso->E_Matrix) || !PoissonFits(all->Meso->Mu_Matrix))) {
        Say("Mesh refused: the matrix material of the solid block needs a modulus from 0 to 1e+30 and a Poisson's "
            "ratio above -1 and below 0.5; the old mesh is kept.");
        return 0;
    }
    const int ok = solid ? MesherMainLoop3d(g.Length, g.Height, g.Depth, all->Mesh->MinDof, &levels, &numLevels)
                         : MesherMainLoop(g.Length, g.Height, all->Mesh->MinDof, &levels, &numLevels);
    if (!ok) return 0;
    SolveBlock* sb = GetSolveBlock();
    InstallLevels(sb, levels, numLevels);
    if (sb->PreCondFlag == 0) InitPreMeshes(sb);
    if (solid && !FillMatrixMaterial(sb, *all->Meso)) return 0;
    ShowStatus(GridState("Mesh built", *sb));
    ApplyBoundaryFlagsForView();
    ModelChanged();
    return 1;
}

int MesoWinGenerate() {
    if (RefuseWhileSolving("Generate")) return 0;
    SolveBlock* sb = GetSolveBlock();
    if (!HasGrid(sb)) {
        Say("Generate refused: no grid exists yet (create a mesh first); nothing was changed.");
        return 0;
    }
    // The window's moduli and ratios become table entries: they must be ones.
    const MesoWinStruct& meso = *GetAllWinStruct()->Meso;
    if (!ModulusFits(meso.E_Matrix) || !ModulusFits(meso.E_Inclusion) || !PoissonFits(meso.Mu_Matrix) ||
        !PoissonFits(meso.Mu_Inclusion)) {
        Say("Generate refused: the moduli must lie from 0 to 1e+30 and Poisson's ratios above -1 and below 0.5; "
            "nothing was changed.");
        return 0;
    }
    if (!(meso.MinSize >= kMinGrainSize) || !(meso.MaxSize >= kMinGrainSize)) {
        SayF("Generate refused: the aggregate sizes must be at least %g (smaller ones overflow the grading law and "
             "give grains of no size); nothing was changed.",
             kMinGrainSize);
        return 0;
    }
    if (meso.Seed < kNoSeed) {
        Say("Generate refused: the seed must be a whole number from 0 to 2147483647, or empty for none; "
            "nothing was changed.");
        return 0;
    }
    if (meso.Placement != kPlacementRandom && meso.Placement != kPlacementDense) {
        Say("Generate refused: the placement must be random or dense; nothing was changed.");
        return 0;
    }
    if (meso.ITZThickness < 0 || (meso.ITZThickness > 0 && (!ModulusFits(meso.E_ITZ) || !PoissonFits(meso.Mu_ITZ)))) {
        Say("Generate refused: the interfacial zone needs a thickness of at least 0 voxels, a modulus from 0 to "
            "1e+30 and a Poisson's ratio above -1 and below 0.5; nothing was changed.");
        return 0;
    }
    if (meso.Seed != kNoSeed) SeedMesoRandom(static_cast<unsigned>(meso.Seed));
    int done = 0;
    // The grid picks the plane or solid generator and colour index; the dense placement
    // serves both dimensions itself.
    const StructureSteps steps = StepsForGrid(sb);
    if (meso.Placement == kPlacementDense)
        MesoDenseMainLoop(sb, meso, &done);
    else
        steps.generate(sb, meso, &done);
    if (done) AddInterfacialZone(sb, meso);
    steps.colourIndex();
    if (done) ShowStatus(GridState("Structure generated", *sb) + ", " + std::to_string(sb->NumMaterials) + " materials");
    ModelChanged();
    return done;
}

int MesoPixMainLoop(int* done) {
    SolveBlock* sb = GetSolveBlock();
    return StepsForGrid(sb).generate(sb, *GetAllWinStruct()->Meso, done);
}

int MainWinSmooth() {
    if (RefuseWhileSolving("Smooth")) return 0;
    GraphicBlock* gb = GetGraphicBlock();
    // Each pass costs a sweep over the grid; the runner's bound holds for the window too.
    if (gb && gb->SmoothNum > kMaxSweeps) {
        SayF("Smooth refused: %d passes asked for, at most %d; nothing was changed.", gb->SmoothNum, kMaxSweeps);
        return 0;
    }
    if (!MesoSmooth(GetSolveBlock(), gb ? gb->SmoothNum : 0)) return 0;
    ShowStatus("Smoothed the moduli " + std::to_string(gb ? gb->SmoothNum : 0) + " times");
    ModelChanged();
    return 1;
}

int MainWinReadImage(const char* name) {
    if (RefuseWhileSolving("Read Image")) return 0;
    if (!ReadBmp(name)) return 0;
    ShowStatus(GridState("Image read", *GetSolveBlock()));
    ApplyBoundaryFlagsForView();
    ModelChanged();
    return 1;
}

int SolveWinAction() {
    if (RefuseWhileSolving("Solving")) return 0;
    SolveBlock* sb = GetSolveBlock();
    if (!HasGrid(sb)) {
        Say("Solve refused: there is no mesh yet; press OK in the mesh window first. Nothing was changed.");
        return 0;
    }
    if (sb->NumMaterials < 1 || !sb->Materials) {
        Say("Solve refused: there is no material table yet; generate or read a structure first. Nothing was changed.");
        return 0;
    }
    // The grid in memory is solved, with the element matrices of its own dimension,
    // whatever dimension the geometry window holds for the next mesh.
    if (!BuildStiffnessMatricesFor(sb->Materials, sb->NumMaterials, sb->Levels[sb->NumLevels - 1])) {
        Say("Solve failed: there is not enough memory for the element matrices.");
        return 0;
    }
    SolverRunScope running;
    const long said = SaidCount();
    const int ran = SolverMainLoop();
    if (!ran) return 0;
    // The run's last state stays in the status line, unless the run said why it ended.
    if (SaidCount() == said) {
        if (RunState() == kRunStateRunning || RunState() == kRunStatePaused) SetRunState(kRunStateFinished);
        ShowStatus(RunStatusLine(*sb, RunState(), RunSeconds()));
    }
    // The last state is drawn whether or not the final iteration was a frame. It is
    // drawn while the run still counts as running (a button pressed meanwhile is
    // refused, not served by a second solve inside this one), with the run marked as
    // ended so that the view never leaves this frame out to keep pace.
    if (GraphicBlock* gb = GetGraphicBlock(); gb && gb->RunFlag == kRunGo) gb->RunFlag = kRunStop;
    ModelChanged();
    return ran;
}

int FileWinMode(int saveOn, int openOn) {
    if (saveOn) return kFileWinSave;
    return openOn ? kFileWinOpen : kFileWinNeither;
}

namespace {
std::string g_projectBase;  // see ProjectBase()
}  // namespace

const std::string& ProjectBase() { return g_projectBase; }

int FileWinAction(int save, int geometry, int loads, int results, const char* base) {
    // 1. The base name.
    const std::string name = base && *base ? base : "inclusion";
    std::printf("\n File: \n %s \n", name.c_str());
    std::fflush(stdout);
    const char* b = name.c_str();
    int failed = 0;
    std::string firstError;
    auto count = [&](int ok) {
        if (!ok) {
            if (failed == 0) firstError = ProjectFileError();
            ++failed;
        }
    };

    // 2. Saving writes the present state, also between the iterations of a running solve.
    if (save == kFileWinSave) {
        if (geometry) {
            count(BaseWin_Save_Geometry(b));
            count(BaseWin_Save_EModul_Int(b));
        }
        if (loads) count(BaseWin_Save_Loads(b));
        if (results) count(BaseWin_Save_Results(b));
    }

    // 3. Opening: the material numbers define the grid, so ".mg2" comes before ".mg1".
    if (save == kFileWinOpen && (geometry || loads || results)) {
        if (RefuseWhileSolving("Opening project files")) {
            SetProjectFileError(name + ": opening refused while a solution runs");
            return (geometry ? 2 : 0) + !!loads + !!results;
        }
        if (geometry) {
            // The pair is one step: a refused file leaves the model as it was, and
            // counts for both files, neither of which was read.
            const int pair = BaseWin_Open_GeometryPair(b);
            count(pair);
            if (!pair) ++failed;
            SolveBlock* sb = GetSolveBlock();
            if (pair && HasGrid(sb)) TransMatFieldToCoarse(sb->Levels, sb->NumLevels);
        }
        if (loads) count(BaseWin_Open_Loads(b));
        if (results) {
            const int read = BaseWin_Open_Results(b);
            if (read) NoteResultsRead();
            count(read);
        }
        ApplyBoundaryFlagsForView();
        // Whatever was read replaces what the view shows, also when a later file failed.
        ModelChanged();
    }
    if (failed) SetProjectFileError(firstError);
    else if ((save == kFileWinSave || save == kFileWinOpen) && (geometry || loads || results)) g_projectBase = name;
    return failed;
}

int CreateCycleAction(int cycleType, double smooth) {
    if (RefuseWhileSolving("Create")) return 0;
    return SolveWinCreateCycle(cycleType, smooth);
}

int LoadWinAdd(int dim, OneLoad entry) {
    if (RefuseWhileSolving("Adding a load")) return 0;
    // A value the boundary conditions cannot carry would make every displacement NaN
    // (a negative or NaN exponent AddLoad refuses itself).
    if (!MagnitudeFits(entry.BCVal)) {
        SayF("Add refused: the value must be a finite number of at most %g in size. Nothing was changed.\n",
             kMaxMagnitude);
        return 0;
    }
    if (dim != 3 && entry.BCPot > kMaxMagnitude) {
        SayF("Add refused: the exponent must be a finite number of at most %g. Nothing was changed.\n",
             kMaxMagnitude);
        return 0;
    }
    return LoadsChanged(AddLoad(HeldLoads(), dim, entry), dim, "Load added");
}

int LoadWinDelete(int dim, int number) {
    if (RefuseWhileSolving("Deleting a load")) return 0;
    return LoadsChanged(DeleteLoad(HeldLoads(), dim, number), dim, "Load deleted");
}

int LoadWinDeleteAll(int dim) {
    if (RefuseWhileSolving("Deleting all loads")) return 0;
    return LoadsChanged(DeleteAllLoads(HeldLoads(), dim), dim, "Loads deleted");
}

int LoadWinOk(int dim) {
    if (dim == 3) return LoadsChanged(1, dim, "Loads set");
    if (RefuseWhileSolving("Ordering the loads")) return 0;
    LoadWinStruct* l = HeldLoads();
    return LoadsChanged(l ? SortLoads(l) : 0, dim, "Loads set");
}

int MesoWin_TransferEMaterial(int first, int last, double e) {
    if (RefuseWhileSolving("Young's modulus edit")) return 0;
    if (!TransferEMaterial(GetSolveBlock(), first, last, e)) return 0;
    ModelChanged();
    return 1;
}

int MesoWin_TransferMuMaterial(int first, int last, double nu) {
    if (RefuseWhileSolving("Poisson's ratio edit")) return 0;
    if (!TransferMuMaterial(GetSolveBlock(), first, last, nu)) return 0;
    ModelChanged();
    return 1;
}

int MesoWin_TransferVisibleMaterial(int first, int last, int visible) {
    if (RefuseWhileSolving("Visibility edit")) return 0;
    if (!TransferVisibleMaterial(GetSolveBlock(), first, last, visible)) return 0;
    ModelChanged();
    return 1;
}
