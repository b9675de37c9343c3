// The solver driver. One solve: refuse what could never converge (one line each,
// nothing changed), reset the timing, run the system check, clear or keep the
// displacements, copy switches and tolerances, apply the boundary conditions on every
// level, carry the modulus field down, then dispatch.
// The model dimension is the finest level's.
#include "solver/driver.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "core/history.h"
#include "core/report.h"
#include "core/run_control.h"
#include "core/solve_block.h"
#include "core/value_limits.h"
#include "core/win_records.h"
#include "graphics/graphic_block.h"
#include "grid/grid.h"
#include "loads/boundary.h"
#include "loads/boundary3d.h"
#include "loads/rigid_modes.h"
#include "solver/coarse_solve.h"
#include "solver/finite_guard.h"
#include "solver/krylov.h"
#include "solver/level_ops.h"
#include "solver/multigrid.h"

int SystemCheck2() {
    SolveBlock* sb = GetSolveBlock();
    const SolveWinStruct* sw = GetAllWinStruct()->Solve;
    MGBlock* f = &sb->Levels[sb->NumLevels - 1];
    // 1. Time one sweep per level on the finest level, with its present state. On a solid
    //    level the brick sweep relaxes the first node plane (the first nnx * nny nodes):
    //    the probe times the kernel the solve runs, and its effect is cleared right after
    //    anyway, so sweeping the whole box would only add seconds before every solve.
    ChangeTimeFlag(kPhaseCheck);
    // A plane model just read or meshed is at rest: its first sweep leaves out the nodes
    // still at rest, as the solve's own first sweeps do.
    if (LevelDim(*f) == 3)
        LevelRelaxFirstPlane(*f, sb->Materials, sb->NumLevels, 1.0);
    else if (LevelAtRest(*f))
        LevelRelaxFromRest(*f, sb->Materials, sb->NumLevels, 1.0);
    else
        LevelRelax(*f, sb->Materials, sb->NumLevels, 1.0);
    ChangeTimeFlag(kPhasePrep);
    PrintCheckTimeData();
    // 2. Abandon the solve when the probe took longer than allowed; the limit itself passes.
    if (sb->Time.PhaseTime[13] > sw->CheckTime) {
        std::printf("\nFailure due to user definition of checktime!\n");
        std::fflush(stdout);
        return 0;
    }
    return 1;
}

int GSSolver(SolveBlock* sb, MGBlock* f, double omega) {
    for (int it = 0;; ++it) {
        ChangeTimeFlag(kPhaseSmooth);
        LevelRelax(*f, sb->Materials, 1, omega);
        std::printf("Iteration: %i\n", it);
        // The run control reports and records the iteration it stops at.
        sb->Iteration = it;
        if (MyControl() == 1) return 1;
    }
}

namespace {

// The solver window's names of what runs: the printed record gives codes only.
std::string SolverName(const SolveWinStruct& sw) {
    static const char* const kPreconditioners[3] = {"MG - Cycle", "MG - CS", "MG - V"};
    switch (sw.SolverMethod) {
        case kSolverCG: return "Conjugate Gradient";
        case kSolverGS: return "Gauss-Seidel";
        case kSolverMGCycle: return "MG - Cycle";
        case kSolverMGCG:
            if (sw.PreCondType >= kPreCondMGCycle && sw.PreCondType <= kPreCondMGV)
                return std::string("MGCG, preconditioner ") + kPreconditioners[sw.PreCondType];
            return "MGCG";
        default: return "";
    }
}

// Names of the three measures as the solver window labels their tolerances.
constexpr const char* kToleranceNames[3] = {"Euclidean Norm", "Relative Error Euclid", "Relative Error Energy"};

// A view into a block at the same offset within another block of the same layout.
template <class T>
T* Rebased(T* view, const T* base, T* newBase) {
    return view ? newBase + (view - base) : nullptr;
}

// Puts the finest level's record back on leaving, whatever happened in between.
class RestoreLevel {
public:
    explicit RestoreLevel(MGBlock& slot) : slot_(slot), saved_(slot) {}
    ~RestoreLevel() { slot_ = saved_; }
    RestoreLevel(const RestoreLevel&) = delete;
    RestoreLevel& operator=(const RestoreLevel&) = delete;
    const MGBlock& Saved() const { return saved_; }

private:
    MGBlock& slot_;
    const MGBlock saved_;
};

// The load code on the finest level (held in slot, saved in f) with its prescribed
// displacements landing in the scratch vector P instead of the displacements.
void ApplyLoadsBesideTheDisplacements(int finest, MGBlock& slot, const MGBlock& f) {
    slot.U = f.P;
    slot.Ux = Rebased(f.Ux, f.U, slot.U);
    slot.Uy = Rebased(f.Uy, f.U, slot.U);
    slot.Uz = Rebased(f.Uz, f.U, slot.U);
    if (LevelDim(slot) == 3)
        BCmain3d(finest);
    else
        BCmain(finest);
}

// The rigid motions the present load list leaves free on the finest level, into *free.
// The load code writes a level's flags, forces and prescribed displacements; here it
// writes them into a stand-in record for the finest level whose displacements and forces
// are the Krylov scratch vectors P and Q (every solve writes them before reading them)
// and whose flags are an array of its own. So a refused solve leaves the previous result
// and the previous boundary arrays as they were, and an accepted one finds the state the
// system check is defined on. Returns false when the flag array cannot be allocated.
// Elements of a level; their fields are indexed i + nex (j + ney k).
long Elements(const MGBlock& f) { return static_cast<long>(f.nex) * f.ney * (LevelDim(f) == 3 ? f.nez : 1); }

// The largest external nodal force and the largest prescribed displacement in size.
struct LoadScale {
    double force = 0.0;
    double displacement = 0.0;
};

bool ProbeFreeRigidMotions(SolveBlock* sb, std::string* free, LoadScale* scale) {
    const int finest = sb->NumLevels - 1;
    MGBlock& slot = sb->Levels[finest];
    std::unique_ptr<int[]> flags(new (std::nothrow) int[static_cast<size_t>(slot.NumDof)]);
    if (!flags) return false;
    RestoreLevel restore(slot);
    const MGBlock& f = restore.Saved();
    slot.BCFlag = flags.get();
    slot.BCFlagX = Rebased(f.BCFlagX, f.BCFlag, slot.BCFlag);
    slot.BCFlagY = Rebased(f.BCFlagY, f.BCFlag, slot.BCFlag);
    slot.BCFlagZ = Rebased(f.BCFlagZ, f.BCFlag, slot.BCFlag);
    slot.BCValues = f.Q;
    slot.BCValuesX = Rebased(f.BCValuesX, f.BCValues, slot.BCValues);
    slot.BCValuesY = Rebased(f.BCValuesY, f.BCValues, slot.BCValues);
    slot.BCValuesZ = Rebased(f.BCValuesZ, f.BCValues, slot.BCValues);
    ApplyLoadsBesideTheDisplacements(finest, slot, f);
    *free = FreeRigidMotions(slot);
    for (int d = 0; d < slot.NumDof; ++d) {
        double& m = slot.BCFlag[d] != 0 ? scale->displacement : scale->force;
        m = std::max(m, std::fabs(slot.BCValues[d]));
    }
    return true;
}

// What the double range lets the solvers resolve. The measures sum squares of nodal
// forces and products of forces and displacements over every dof; with these bounds
// those sums neither overflow nor underflow, and a residual reduced by the smallest
// tolerance still shows in them (an underflowed residual is 0, not convergence).
// Displacements stay within what a displacement may be anywhere in the program (a
// results file holds no larger one).
constexpr long double kMaxDisplacementScale = kMaxMagnitude;
constexpr long double kMinForceScale = 1e-140L, kMaxForceScale = 1e140L;
constexpr long double kMinWorkScale = 1e-280L, kMaxWorkScale = 1e280L;

// A solve whose loads and moduli ask for numbers outside what the double range
// resolves gets one line instead of a wrong or non-finite result. The scales are those
// of one element: nodal forces are stiffness times displacement, and the stiffness of
// an element of modulus E is E (plane) or E times its edge length (solid).
bool ScalesFit(const MGBlock& f, const LoadScale& load) {
    if (load.force == 0.0 && load.displacement == 0.0) return true;  // the solution is 0
    double eMin = 0.0, eMax = 0.0;
    for (long el = 0; el < Elements(f); ++el) {
        const double e = f.EModul[el];
        if (!(e > 0.0)) continue;
        eMin = eMin == 0.0 ? e : std::min(eMin, e);
        eMax = std::max(eMax, e);
    }
    if (eMax == 0.0) return true;  // no stiffness at all: the rigid-motion check's business
    const long double size = LevelDim(f) == 3 ? std::cbrt(static_cast<long double>(f.la) * f.lb * f.lc) : 1.0L;
    const long double u = std::max<long double>(load.displacement, load.force / (eMin * size));
    const long double force = std::max<long double>(load.force, eMax * size * load.displacement);
    const long double work = u * force;
    if (u <= kMaxDisplacementScale && force >= kMinForceScale && force <= kMaxForceScale && work >= kMinWorkScale &&
        work <= kMaxWorkScale)
        return true;
    char text[512];
    std::snprintf(text, sizeof text,
                  "Solve refused: moduli from %g to %g with nodal forces up to %g and prescribed displacements up "
                  "to %g give displacements near %.3Lg and nodal forces near %.3Lg; the solvers resolve "
                  "displacements up to %.0Lg and nodal forces from %.0Lg to %.0Lg (their products from %.0Lg to "
                  "%.0Lg). Scale the moduli or the loads. Nothing was changed.",
                  eMin, eMax, load.force, load.displacement, u, force, kMaxDisplacementScale, kMinForceScale,
                  kMaxForceScale, kMinWorkScale, kMaxWorkScale);
    Say(text);
    return false;
}

// The coarse levels of the multigrid cycle carry the moduli of the finest level but the
// matrix material's Poisson's ratio. A material whose ratio makes it much stiffer in shear
// than the matrix (G = E / (2 (1 + nu)): a ratio of -0.9 against 0.2 is twelve times
// stiffer) is then far softer on the coarse levels than on the finest one, the coarse
// corrections overshoot it, and the plain cycle diverges (on a plane model from about
// -0.6 against 0.2; -0.5 converges). MGCG, conjugate gradients and Gauss-Seidel stay
// convergent, so only the plain cycle is refused, beyond a shear ratio of 2.5.
constexpr double kMaxCycleShearRatio = 2.5;

bool CycleFitsRatios(const SolveBlock& sb) {
    const MGBlock& f = sb.Levels[sb.NumLevels - 1];
    const double nu0 = sb.Materials[0].Nu;
    int worst = -1;
    double ratio = 1.0;
    std::vector<char> seen(static_cast<size_t>(sb.NumMaterials), 0);
    for (long el = 0; el < Elements(f); ++el) {
        const int m = f.EModulInt[el];
        if (m < 0 || m >= sb.NumMaterials || seen[m] || !(f.EModul[el] > 0.0)) continue;
        seen[m] = 1;
        const double r = (1.0 + nu0) / (1.0 + sb.Materials[m].Nu);
        if (r > ratio) ratio = r, worst = m;
    }
    if (ratio <= kMaxCycleShearRatio) return true;
    SayF("Solve refused: MG - Cycle may diverge here: material %d has Poisson's ratio %g against the matrix's %g, so it is "
         "%.3g times stiffer in shear on the finest level than on the coarse levels (at most %g converges); use MGCG, "
         "CG or Gauss-Seidel. Nothing was changed.",
         worst, sb.Materials[worst].Nu, nu0, ratio, kMaxCycleShearRatio);
    return false;
}

}  // namespace

int ApplyBoundaryFlagsForView() {
    SolveBlock* sb = GetSolveBlock();
    // A running solve keeps the conditions it started with.
    if (SolverIsRunning() || !sb || sb->MeshFlag != 1 || !sb->Levels || sb->NumLevels < 1) return 0;
    const int finest = sb->NumLevels - 1;
    MGBlock& slot = sb->Levels[finest];
    if (!slot.P || !slot.BCFlag || !slot.BCValues) return 0;
    RestoreLevel restore(slot);
    ApplyLoadsBesideTheDisplacements(finest, slot, restore.Saved());
    return 1;
}

namespace {

// The refusals of a solve, each one line, before anything is changed. Returns true when
// the solve may go on.
bool SolveAccepted(SolveBlock* sb, const SolveWinStruct& sw) {
    // 1. A switched-on measure whose tolerance is not positive never counts as converged.
    const int on[3] = {sw.EuclidNormFlag, sw.RelEuclidFlag, sw.RelEnergyFlag};
    const double tol[3] = {sw.EuclidNormTol, sw.RelEuclidTol, sw.RelEnergyTol};
    for (int k = 0; k < 3; ++k) {
        if (on[k] != 0 && !(tol[k] > 0.0)) {
            char value[64];
            std::snprintf(value, sizeof value, "%g", tol[k]);
            Say(std::string("Solve refused: the tolerance of ") + kToleranceNames[k] + " is " + value +
                "; a switched-on tolerance must be positive, or the solve could never stop. Nothing was changed.");
            return false;
        }
    }
    // 2. The plain cycle with ratios its coarse levels cannot represent.
    if (sw.SolverMethod == kSolverMGCycle && !CycleFitsRatios(*sb)) return false;
    // 3. Supports that leave a rigid motion free make the stiffness singular: no
    //    iteration would ever converge.
    std::string free;
    LoadScale scale;
    if (!ProbeFreeRigidMotions(sb, &free, &scale)) {
        Say("Solve refused: not enough memory to check the supports. Nothing was changed.");
        return false;
    }
    if (!free.empty()) {
        Say("Solve refused: the supports leave a rigid motion free (" + free +
            "); prescribe more displacements. Nothing was changed.");
        return false;
    }
    // 4. Moduli and loads whose products leave the double range.
    return ScalesFit(sb->Levels[sb->NumLevels - 1], scale);
}

}  // namespace

bool LoadedLevelScalesFit(const MGBlock& f) {
    LoadScale scale;
    for (int d = 0; d < f.NumDof; ++d) {
        double& m = f.BCFlag[d] != 0 ? scale.displacement : scale.force;
        m = std::max(m, std::fabs(f.BCValues[d]));
    }
    return ScalesFit(f, scale);
}

int SolverMainLoop() {
    SolveBlock* sb = GetSolveBlock();
    SolveWinStruct* sw = GetAllWinStruct()->Solve;
    GraphicBlock* gb = GetGraphicBlock();
    const int L = sb->NumLevels;
    MGBlock* levels = sb->Levels;
    MGBlock* f = &levels[L - 1];
    const bool solid = LevelDim(*f) == 3;

    // 1. Refusals, before anything is changed.
    if (!SolveAccepted(sb, *sw)) return 0;
    if (!FiniteGuardReserve(f->NumDof)) {
        Say("Solve refused: not enough memory to keep the last finite displacements. Nothing was changed.");
        return 0;
    }
    struct GuardEnd {
        ~GuardEnd() { FiniteGuardEnd(); }
    } guardEnd;

    // 2. A fresh run with fresh timing.
    gb->RunFlag = kRunGo;
    ChangeTimeFlag(kPhaseReset);
    ChangeTimeFlag(kPhasePrep);

    // 3. Timed probe; abandon before the displacements are cleared or the boundary
    //    conditions applied when it is too slow.
    if (!SystemCheck2()) return 0;

    // 4. Start from zero unless a plane solve continues the previous result.
    if (solid || sw->ContinueFlag == 0) LevelClearDisplacements(*f);

    // 5. Switches and tolerances of this solve.
    CopySolveSwitches(sb, *sw);
    HistoryStart(*sb);

    // 6. The hierarchy.
    for (int k = 0; k < L; ++k) {
        const MGBlock& lv = levels[k];
        if (solid)
            std::printf("Level:%i  Nodes:%i   nnx:%i   nny:%i   nnz:%i  la:%g  lb:%g  lc:%g\n", k,
                        lv.nnx * lv.nny * lv.nnz, lv.nnx, lv.nny, lv.nnz, lv.la, lv.lb, lv.lc);
        else
            std::printf("Level:%i  Nodes:%i   nnx:%i   nny:%i la:%g   lb:%g\n", k, lv.nnx * lv.nny, lv.nnx, lv.nny,
                        lv.la, lv.lb);
    }
    std::fflush(stdout);

    // 7. Boundary conditions on every level.
    for (int k = 0; k < L; ++k) {
        if (solid)
            BCmain3d(k);
        else
            BCmain(k);
    }
    // 8. The modulus field of the coarse levels from the finest one, and the
    //    preconditioner levels when there are none.
    TransMatFieldToCoarse(levels, L);
    if (sb->PreCondFlag == 0) InitPreMeshes();
    // The coarsest level is factorised afresh at its first use in this solve.
    ResetCoarseSolve();

    // 9. The chosen solver, named as the solver window names it.
    if (const std::string name = SolverName(*sw); !name.empty()) {
        std::printf("Solver: %s\n", name.c_str());
        std::fflush(stdout);
    }
    // The solver is watched for displacements that stop being finite numbers; a solver
    // that ended between two control calls is checked once more.
    FiniteGuardStart(*f);
    RunSolverMethod(sb, sw);
    if (FiniteGuardActive()) FiniteGuardCheck(sb->Iteration);
    std::fflush(stdout);
    return FiniteGuardTripped() ? kSolveNotFinite : 1;
}

void CopySolveSwitches(SolveBlock* sb, const SolveWinStruct& sw) {
    sb->EuclidNormFlag = sw.EuclidNormFlag;
    sb->RelEuclidFlag = sw.RelEuclidFlag;
    sb->RelEnergyFlag = sw.RelEnergyFlag;
    sb->ErrorTol[0] = sw.EuclidNormTol;
    sb->ErrorTol[1] = sw.RelEuclidTol;
    sb->ErrorTol[2] = sw.RelEnergyTol;
    sb->PreCondType = sw.PreCondType;
}

void RunSolverMethod(SolveBlock* sb, SolveWinStruct* sw) {
    const int L = sb->NumLevels;
    MGBlock* levels = sb->Levels;
    MGBlock* f = &levels[L - 1];
    switch (sw->SolverMethod) {
        case kSolverCG:
            CGSolver2and3d(sb, f);
            break;
        case kSolverGS:
            GSSolver(sb, f, sw->Omega);
            break;
        case kSolverMGCycle:
            MGSolverVariable(0, L, sw, sb, f, levels);
            break;
        case kSolverMGCG:
            MGCGSolver(L, sw, sb, f, levels);
            break;
        default:
            break;
    }
}
