// The solver driver. One solve: reset the timing, run the system check, clear or
// keep the displacements, copy switches and tolerances, apply the boundary
// conditions on every level, carry the modulus field down, then dispatch.
#include "solver/driver.h"

#include <cstdio>

#include "core/report.h"
#include "core/run_control.h"
#include "core/solve_block.h"
#include "core/win_records.h"
#include "elements/element_matrices.h"
#include "graphics/graphic_block.h"
#include "grid/grid.h"
#include "loads/boundary.h"
#include "meso/materials.h"
#include "solver/krylov.h"
#include "solver/level_ops.h"
#include "solver/multigrid.h"

int SystemCheck2() {
    SolveBlock* sb = GetSolveBlock();
    const SolveWinStruct* sw = GetAllWinStruct()->Solve;
    MGBlock* f = &sb->Levels[sb->NumLevels - 1];
    // 1. Time one sweep per level on the finest level, with its present state.
    ChangeTimeFlag(kPhaseCheck);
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
        if (!LevelRelax(*f, sb->Materials, 1, omega)) {
            Say("Gauss-Seidel refused: the solid-model operators are not available. Nothing was changed.");
            return 1;
        }
        std::printf("Iteration: %i\n", it);
        // The run control reports and records the iteration it stops at.
        sb->Iteration = it;
        if (MyControl() == 1) return 1;
    }
}

void SolverMainLoop() {
    SolveBlock* sb = GetSolveBlock();
    SolveWinStruct* sw = GetAllWinStruct()->Solve;
    GraphicBlock* gb = GetGraphicBlock();
    const int L = sb->NumLevels;
    MGBlock* levels = sb->Levels;
    MGBlock* f = &levels[L - 1];
    const bool solid = LevelDim(*f) == 3;

    // 1. A fresh run with fresh timing.
    gb->RunFlag = kRunGo;
    ChangeTimeFlag(kPhaseReset);
    ChangeTimeFlag(kPhasePrep);

    // 2. Timed probe; abandon before anything is changed when it is too slow.
    if (!SystemCheck2()) return;

    // 3. Start from zero unless a plane solve continues the previous result.
    if (solid || sw->ContinueFlag == 0) LevelClearDisplacements(*f);

    // 4. Switches and tolerances of this solve.
    sb->EuclidNormFlag = sw->EuclidNormFlag;
    sb->RelEuclidFlag = sw->RelEuclidFlag;
    sb->RelEnergyFlag = sw->RelEnergyFlag;
    sb->ErrorTol[0] = sw->EuclidNormTol;
    sb->ErrorTol[1] = sw->RelEuclidTol;
    sb->ErrorTol[2] = sw->RelEnergyTol;
    sb->PreCondType = sw->PreCondType;

    // 5. The hierarchy.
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

    // 6. Boundary conditions on every level.
    for (int k = 0; k < L; ++k) BCmain(k);
    // 7. The modulus field of the coarse levels from the finest one, and the
    //    preconditioner levels when there are none.
    TransMatFieldToCoarse(levels, L);
    if (sb->PreCondFlag == 0) InitPreMeshes();

    // 8. The chosen solver.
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
    std::fflush(stdout);
}
