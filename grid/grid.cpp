// Grid hierarchies. Level k has nex0*2^k x ney0*2^k (x nez0*2^k) elements over the
// same specimen, so node (i, j) of level k is node (2i, 2j) of level k+1 and the
// multigrid transfers work by index. Every vector is one zero-filled block; the
// per-component pointers are views into it.
#include "grid/grid.h"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/numeric.h"
#include "core/run_control.h"
#include "core/solve_block.h"
#include "core/ui_hooks.h"
#include "core/win_records.h"
#include "graphics/graphic_block.h"

namespace {

// Bytes one level of n nodes needs: the double and int vectors of InitMGBlock2and3d.
double LevelBytes(double nodes, int dim) {
    const double doubles = 7.0 * dim + 2 + 1 + (dim == 3 ? 8 : 4);  // U..Z, BCValues; EModul; EqStrain x2; PostValues
    const double ints = dim + 2.0;                                  // BCFlag, EModulInt, ColorIndex
    return nodes * (doubles * sizeof(double) + ints * sizeof(int)) + nodes * sizeof(double);
}

double PhysicalMemoryBytes() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long size = sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || size <= 0) return 1e300;
    return static_cast<double>(pages) * static_cast<double>(size);
}

void SetViews3(double* base, int n, double** x, double** y, double** z, int dim) {
    *x = base;
    *y = base + n;
    *z = dim == 3 ? base + 2 * n : nullptr;
}

void FreeLevels(MGBlock* levels, int built) {
    for (int k = 0; k < built; ++k) FreeMGBlock2and3d(&levels[k]);
    FreeMGData(levels);
}

// After a new hierarchy exists: shown and drawn level and the main window's counters.
void ShowFinestLevel(int numLevels) {
    if (GraphicBlock* gb = GetGraphicBlock()) {
        gb->ShowLevel = numLevels - 1;
        gb->DetailLevel = numLevels - 1;
    }
    HookSetLevelCounters(numLevels - 1);
}

// The longer sides get floor(2 * side / shortest) coarse elements: that count must
// stay far inside the int range before any level is sized.
bool AspectFits(double shortest, double a, double b) {
    const double limit = static_cast<double>(INT_MAX) / 8;
    return std::floor(a / (0.5 * shortest)) < limit && std::floor(b / (0.5 * shortest)) < limit;
}

void RefuseMesh() {
    std::printf("Mesh refused: the requested grid is too large for this machine; the old mesh is kept.\n");
    std::fflush(stdout);
}

}  // namespace

bool GridSizeFits(long long nex, long long ney, long long nez, int dim) {
    if (nex < 1 || ney < 1 || nez < 0) return false;
    const double nodes = static_cast<double>(nex + 1) * static_cast<double>(ney + 1) *
                         static_cast<double>(dim == 3 ? nez + 1 : 1);
    const double corners = dim == 3 ? 8.0 : 4.0;  // PostValues is the longest vector
    if (nodes * std::max<double>(corners, dim) > static_cast<double>(INT_MAX)) return false;
    return true;
}

int CalcElementSizes(double lx, double ly, int minNodes, int* nex0, int* ney0, int* numLevels) {
    if (ly >= lx) {
        *nex0 = 2;
        *ney0 = static_cast<int>(std::floor(ly / (0.5 * lx)));
    } else {
        *ney0 = 2;
        *nex0 = static_cast<int>(std::floor(lx / (0.5 * ly)));
    }
    int L = 1;
    for (;; ++L) {
        const double f = std::ldexp(1.0, L - 1);
        const double nodes = (*nex0 * f + 1) * (*ney0 * f + 1);
        if (L >= 2 && nodes >= minNodes) break;
    }
    *numLevels = L;
    return 0;
}

int CalcElementSizes3d(double lx, double ly, double lz, int minNodes, int* nex0, int* ney0, int* nez0,
                       int* numLevels) {
    if (lx <= ly && lx <= lz) {
        *nex0 = 2;
        *ney0 = static_cast<int>(std::floor(ly / (0.5 * lx)));
        *nez0 = static_cast<int>(std::floor(lz / (0.5 * lx)));
    }
    if (ly <= lx && ly <= lz) {
        *nex0 = static_cast<int>(std::floor(lx / (0.5 * ly)));
        *ney0 = 2;
        *nez0 = static_cast<int>(std::floor(lz / (0.5 * ly)));
    }
    if (lz <= lx && lz <= ly) {
        *nex0 = static_cast<int>(std::floor(lx / (0.5 * lz)));
        *ney0 = static_cast<int>(std::floor(ly / (0.5 * lz)));
        *nez0 = 2;
    }
    int L = 1;
    for (;; ++L) {
        const double f = std::ldexp(1.0, L - 1);
        const double nodes = (*nex0 * f + 1) * (*ney0 * f + 1) * (*nez0 * f + 1);
        if (L >= 2 && nodes >= minNodes) break;
    }
    *numLevels = L;
    return 0;
}

int InitMGData(MGBlock** out, int count) {
    *out = static_cast<MGBlock*>(std::calloc(count > 0 ? count : 1, sizeof(MGBlock)));
    return *out != nullptr;
}

void FreeMGData(MGBlock* levels) { std::free(levels); }

int InitMGBlock2and3d(double lx, double ly, double lz, int nex, int ney, int nez, MGBlock* lv) {
    const int dim = GetModelDim() == 3 ? 3 : 2;
    *lv = MGBlock{};
    lv->nex = nex;
    lv->ney = ney;
    lv->nez = dim == 3 ? nez : 0;
    lv->nnx = nex + 1;
    lv->nny = ney + 1;
    lv->nnz = dim == 3 ? nez + 1 : 1;
    lv->NumNodes = lv->nnx * lv->nny * lv->nnz;
    lv->NumDof = dim * lv->NumNodes;
    lv->la = lx / nex;
    lv->lb = ly / ney;
    lv->lc = dim == 3 ? lz / nez : HUGE_VAL;  // lz/0 in the plane model: never used

    const int n = lv->NumNodes;
    const int nd = lv->NumDof;
    InitVector_double(n, &lv->EModul);
    InitVector_int(n, &lv->EModulInt);
    InitVector_double(nd, &lv->U);
    InitVector_double(nd, &lv->dU);
    InitVector_double(nd, &lv->R);
    InitVector_double(nd, &lv->P);
    InitVector_double(nd, &lv->Q);
    InitVector_double(nd, &lv->Z);
    InitVector_double(nd, &lv->BCValues);
    InitVector_int(nd, &lv->BCFlag);
    InitVector_double(n, &lv->EqStrain);
    InitVector_double(n, &lv->EqStrainNonLocal);
    InitVector_double((dim == 3 ? 8 : 4) * n, &lv->PostValues);
    InitVector_int(n, &lv->ColorIndex);
    InitVector_double(std::max(lv->nnx, lv->nny), &lv->LineBuf);

    SetViews3(lv->U, n, &lv->Ux, &lv->Uy, &lv->Uz, dim);
    SetViews3(lv->dU, n, &lv->dUx, &lv->dUy, &lv->dUz, dim);
    SetViews3(lv->R, n, &lv->Rx, &lv->Ry, &lv->Rz, dim);
    SetViews3(lv->P, n, &lv->Px, &lv->Py, &lv->Pz, dim);
    SetViews3(lv->Q, n, &lv->Qx, &lv->Qy, &lv->Qz, dim);
    SetViews3(lv->Z, n, &lv->Zx, &lv->Zy, &lv->Zz, dim);
    SetViews3(lv->BCValues, n, &lv->BCValuesX, &lv->BCValuesY, &lv->BCValuesZ, dim);
    lv->BCFlagX = lv->BCFlag;
    lv->BCFlagY = lv->BCFlag + n;
    lv->BCFlagZ = dim == 3 ? lv->BCFlag + 2 * n : nullptr;
    double** corners[8] = {&lv->PostValue0, &lv->PostValue1, &lv->PostValue2, &lv->PostValue3,
                           &lv->PostValue4, &lv->PostValue5, &lv->PostValue6, &lv->PostValue7};
    for (int c = 0; c < (dim == 3 ? 8 : 4); ++c) *corners[c] = lv->PostValues + c * n;

    return lv->EModul && lv->EModulInt && lv->U && lv->dU && lv->R && lv->P && lv->Q && lv->Z &&
           lv->BCValues && lv->BCFlag && lv->EqStrain && lv->EqStrainNonLocal && lv->PostValues &&
           lv->ColorIndex && lv->LineBuf;
}

void FreeMGBlock2and3d(MGBlock* lv) {
    for (void* p : {static_cast<void*>(lv->EModul), static_cast<void*>(lv->EModulInt), static_cast<void*>(lv->U),
                    static_cast<void*>(lv->dU), static_cast<void*>(lv->R), static_cast<void*>(lv->P),
                    static_cast<void*>(lv->Q), static_cast<void*>(lv->Z), static_cast<void*>(lv->BCValues),
                    static_cast<void*>(lv->BCFlag), static_cast<void*>(lv->EqStrain),
                    static_cast<void*>(lv->EqStrainNonLocal), static_cast<void*>(lv->PostValues),
                    static_cast<void*>(lv->ColorIndex), static_cast<void*>(lv->LineBuf)})
        FreeVector(p);
    *lv = MGBlock{};
}

namespace {
// Builds numLevels levels starting from nex0 x ney0 (x nez0) elements over lx x ly (x lz);
// lengths < 0 mean "one length unit per element". Null on failure, nothing left allocated.
MGBlock* BuildLevels(double lx, double ly, double lz, int nex0, int ney0, int nez0, int numLevels,
                     bool print3d) {
    const int dim = GetModelDim() == 3 ? 3 : 2;
    if (numLevels < 1 || numLevels > 30) return nullptr;
    const long long f = 1LL << (numLevels - 1);
    if (!GridSizeFits(nex0 * f, ney0 * f, dim == 3 ? nez0 * f : 0, dim)) return nullptr;
    double total = 0;
    for (int k = 0; k < numLevels; ++k) {
        const long long s = 1LL << k;
        total += LevelBytes(static_cast<double>(nex0 * s + 1) * (ney0 * s + 1) * (dim == 3 ? nez0 * s + 1 : 1), dim);
    }
    if (total > PhysicalMemoryBytes()) return nullptr;

    MGBlock* levels = nullptr;
    if (!InitMGData(&levels, numLevels)) return nullptr;
    for (int k = 0; k < numLevels; ++k) {
        const int s = 1 << k;
        const int a = nex0 * s, b = ney0 * s, c = nez0 * s;
        if (print3d) {
            std::printf("x: %i y: %i z: %i\n", a, b, c);
            std::fflush(stdout);
        }
        const bool ok = lx < 0 ? InitMGBlock2and3d(a, b, 1.0, a, b, 0, &levels[k])
                               : InitMGBlock2and3d(lx, ly, lz, a, b, c, &levels[k]);
        if (!ok) {
            FreeLevels(levels, k + 1);
            return nullptr;
        }
    }
    return levels;
}

// Replaces the hierarchy of the SolveBlock by a new one.
void InstallLevels(MGBlock* levels, int numLevels) {
    SolveBlock* sb = GetSolveBlock();
    if (sb->MeshFlag == 1) FreeSolveBlock(sb);
    sb->MeshFlag = 1;
    sb->Levels = levels;
    sb->NumLevels = numLevels;
}
}  // namespace

int CreateMeshes(double lx, double ly, int minNodes, int* numLevels, MGBlock** levels) {
    int nex0 = 0, ney0 = 0;
    CalcElementSizes(lx, ly, minNodes, &nex0, &ney0, numLevels);
    *levels = BuildLevels(lx, ly, 1.0, nex0, ney0, 0, *numLevels, false);
    return 0;
}

int CreateFlexibleMeshes(int nex0, int ney0, int numLevels, MGBlock** levels) {
    *levels = BuildLevels(-1, -1, 1.0, nex0, ney0, 0, numLevels, false);
    return 0;
}

int CreateMeshes3D(double lx, double ly, double lz, int minNodes, int* numLevels, MGBlock** levels) {
    int nex0 = 0, ney0 = 0, nez0 = 0;
    CalcElementSizes3d(lx, ly, lz, minNodes, &nex0, &ney0, &nez0, numLevels);
    *levels = BuildLevels(lx, ly, lz, nex0, ney0, nez0, *numLevels, true);
    return 0;
}

int MesherMainLoop() {
    AllWinStruct* all = GetAllWinStruct();
    const GeomWinStruct& g = *all->Geom;
    if (!(g.Length > 0) || !(g.Height > 0) || !std::isfinite(g.Length) || !std::isfinite(g.Height)) {
        std::printf("Mesh refused: length and height must be positive; the old mesh is kept.\n");
        std::fflush(stdout);
        return 0;
    }
    int numLevels = 0;
    MGBlock* levels = nullptr;
    if (!AspectFits(std::min(g.Length, g.Height), g.Length, g.Height)) {
        RefuseMesh();
        return 0;
    }
    CreateMeshes(g.Length, g.Height, all->Mesh->MinDof / 2, &numLevels, &levels);
    if (!levels) {
        RefuseMesh();
        return 0;
    }
    InstallLevels(levels, numLevels);
    ShowFinestLevel(numLevels);
    return 1;
}

int MesherMainLoop3d() {
    AllWinStruct* all = GetAllWinStruct();
    const GeomWinStruct& g = *all->Geom;
    if (!(g.Length > 0) || !(g.Height > 0) || !(g.Depth > 0) || !std::isfinite(g.Length) ||
        !std::isfinite(g.Height) || !std::isfinite(g.Depth)) {
        std::printf("Mesh refused: length, height and depth must be positive; the old mesh is kept.\n");
        std::fflush(stdout);
        return 0;
    }
    int numLevels = 0;
    MGBlock* levels = nullptr;
    const double shortest = std::min({g.Length, g.Height, g.Depth});
    if (!AspectFits(shortest, g.Length, g.Height) || !AspectFits(shortest, g.Depth, g.Depth)) {
        RefuseMesh();
        return 0;
    }
    CreateMeshes3D(g.Length, g.Height, g.Depth, static_cast<int>(all->Mesh->MinDof / 3.0), &numLevels, &levels);
    if (!levels) {
        RefuseMesh();
        return 0;
    }
    InstallLevels(levels, numLevels);
    ShowFinestLevel(numLevels);
    return 1;
}

int TransMatFieldToCoarse(MGBlock* levels, int numLevels) {
    const bool solid = GetModelDim() == 3;
    for (int l = numLevels - 2; l >= 0; --l) {
        MGBlock& c = levels[l];
        const MGBlock& f = levels[l + 1];
        const int nexf = f.nex, neyf = f.ney;
        const double* __restrict ef = f.EModul;
        double* __restrict ec = c.EModul;
        if (!solid) {
            for (int j = 0; j < c.ney; ++j)
                for (int i = 0; i < c.nex; ++i) {
                    const int p = 2 * i + 2 * j * nexf;
                    ec[i + j * c.nex] = 0.25 * (ef[p] + ef[p + 1] + ef[p + nexf] + ef[p + nexf + 1]);
                }
        } else {
            const int planef = nexf * neyf;
            for (int k = 0; k < c.nez; ++k)
                for (int j = 0; j < c.ney; ++j)
                    for (int i = 0; i < c.nex; ++i) {
                        const int p = 2 * i + 2 * j * nexf + 2 * k * planef;
                        const double sum = ef[p] + ef[p + 1] + ef[p + nexf] + ef[p + nexf + 1] + ef[p + planef] +
                                           ef[p + planef + 1] + ef[p + planef + nexf] + ef[p + planef + nexf + 1];
                        // Twice the mean of the eight children: the coarse brick's modulus.
                        ec[i + j * c.nex + k * c.nex * c.ney] = 0.125 * sum * 2.0;
                    }
        }
    }
    return 1;
}

int InitMGBlock2and3dPreCond(MGBlock* lv, MGBlock* pre) {
    const int dim = GetModelDim() == 3 ? 3 : 2;
    *pre = MGBlock{};
    pre->nnx = lv->nnx;
    pre->nny = lv->nny;
    pre->nnz = lv->nnz;
    pre->nex = lv->nex;
    pre->ney = lv->ney;
    pre->nez = lv->nez;
    pre->NumNodes = lv->NumNodes;
    pre->NumDof = lv->NumDof;
    pre->la = lv->la;
    pre->lb = lv->lb;
    pre->lc = lv->lc;
    const int n = pre->NumNodes, nd = pre->NumDof;
    InitVector_double(nd, &pre->U);
    InitVector_double(nd, &pre->dU);
    InitVector_double(nd, &pre->R);
    InitVector_double(nd, &pre->P);
    InitVector_double(nd, &pre->Q);
    InitVector_double(nd, &pre->Z);
    InitVector_double(nd, &pre->BCValues);
    SetViews3(pre->U, n, &pre->Ux, &pre->Uy, &pre->Uz, dim);
    SetViews3(pre->dU, n, &pre->dUx, &pre->dUy, &pre->dUz, dim);
    SetViews3(pre->R, n, &pre->Rx, &pre->Ry, &pre->Rz, dim);
    SetViews3(pre->P, n, &pre->Px, &pre->Py, &pre->Pz, dim);
    SetViews3(pre->Q, n, &pre->Qx, &pre->Qy, &pre->Qz, dim);
    SetViews3(pre->Z, n, &pre->Zx, &pre->Zy, &pre->Zz, dim);
    SetViews3(pre->BCValues, n, &pre->BCValuesX, &pre->BCValuesY, &pre->BCValuesZ, dim);
    // Shared with the main level: material field, boundary flags, scratch line, colours.
    pre->EModul = lv->EModul;
    pre->EModulInt = lv->EModulInt;
    pre->BCFlag = lv->BCFlag;
    pre->BCFlagX = lv->BCFlagX;
    pre->BCFlagY = lv->BCFlagY;
    pre->BCFlagZ = lv->BCFlagZ;
    pre->LineBuf = lv->LineBuf;
    pre->ColorIndex = lv->ColorIndex;
    return pre->U && pre->dU && pre->R && pre->P && pre->Q && pre->Z && pre->BCValues;
}

void FreeMGBlock2and3dPreCond(MGBlock* pre) {
    for (void* p : {static_cast<void*>(pre->U), static_cast<void*>(pre->dU), static_cast<void*>(pre->R),
                    static_cast<void*>(pre->P), static_cast<void*>(pre->Q), static_cast<void*>(pre->Z),
                    static_cast<void*>(pre->BCValues)})
        FreeVector(p);
    *pre = MGBlock{};
}

int InitPreMeshes() {
    SolveBlock* sb = GetSolveBlock();
    if (sb->PreCondFlag == 1 || sb->NumLevels < 1 || !sb->Levels) return 0;
    MGBlock* pre = nullptr;
    if (!InitMGData(&pre, sb->NumLevels)) return 0;
    for (int k = 0; k < sb->NumLevels; ++k) InitMGBlock2and3dPreCond(&sb->Levels[k], &pre[k]);
    sb->PreLevels = pre;
    sb->PreCondFlag = 1;
    return 0;
}

int MeshWinAction() {
    if (RefuseWhileSolving("Meshing")) return 0;
    const int ok = GetModelDim() == 3 ? MesherMainLoop3d() : MesherMainLoop();
    if (!ok) return 0;
    if (GetSolveBlock()->PreCondFlag == 0) InitPreMeshes();
    return 1;
}
