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
#include "solver/multigrid.h"
#include "solver/smoother.h"

int SystemCheck2() {
    SolveBlock* sb = GetSolveBlock();
    const SolveWinStruct* sw = GetAllWinStruct()->Solve;
    MGBlock* f = &sb->Levels[sb->NumLevels - 1];
    ChangeTimeFlag(kPhaseCheck);
    for (int k = 0; k < sb->NumLevels; ++k)
        GetLocalDisplacements_GS_real3(f->nnx, f->nny, sb->Materials, f->EModul, f->EModulInt, f->Ux, f->Uy, 1.0,
                                       f->BCFlagX, f->BCFlagY, f->BCValuesX, f->BCValuesY);
    ChangeTimeFlag(kPhasePrep);
    PrintCheckTimeData();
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
        GetLocalDisplacements_GS_real3(f->nnx, f->nny, sb->Materials, f->EModul, f->EModulInt, f->Ux, f->Uy, omega,
                                       f->BCFlagX, f->BCFlagY, f->BCValuesX, f->BCValuesY);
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
    const bool solid = GetModelDim() == 3;

    // 1.-3. A fresh run, fresh timing.
    gb->RunFlag = kRunGo;
    ChangeTimeFlag(kPhaseReset);
    ChangeTimeFlag(kPhasePrep);
    const int L = sb->NumLevels;
    MGBlock* levels = sb->Levels;
    MGBlock* f = &levels[L - 1];

    // 4. Timed probe; abandon before anything is changed when it is too slow.
    if (!SystemCheck2()) return;

    // 5. Start from zero unless a plane solve continues the previous result.
    if (solid) {
        for (int n = 0; n < 3 * f->NumNodes; ++n) f->U[n] = 0.0;
    } else if (sw->ContinueFlag == 0) {
        for (int n = 0; n < 2 * f->NumNodes; ++n) f->U[n] = 0.0;
    }

    // 6. Switches and tolerances of this solve.
    sb->EuclidNormFlag = sw->EuclidNormFlag;
    sb->RelEuclidFlag = sw->RelEuclidFlag;
    sb->RelEnergyFlag = sw->RelEnergyFlag;
    sb->ErrorTol[0] = sw->EuclidNormTol;
    sb->ErrorTol[1] = sw->RelEuclidTol;
    sb->ErrorTol[2] = sw->RelEnergyTol;
    sb->PreCondType = sw->PreCondType;

    // 7. The hierarchy.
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

    // 8.-9. Boundary conditions on every level, modulus field to the coarse levels.
    for (int k = 0; k < L; ++k) BCmain(k);
    TransMatFieldToCoarse(levels, L);
    if (sb->PreCondFlag == 0) InitPreMeshes();

    // 10. Dispatch.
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
