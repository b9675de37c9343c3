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

#include "core/report.h"
#include "core/numeric.h"
#include "core/solve_block.h"
#include "core/ui_hooks.h"
#include "core/win_records.h"
#include "graphics/graphic_block.h"

namespace {

// Bytes one level of n nodes needs: the double and int vectors of InitMGBlock2and3d.
double LevelBytes(double nodes, int dim) {
    // For a plane node this comes to 14 + 2 + 1 + 4 = 21 doubles and 4 ints, for a solid node to
    // 21 + 2 + 1 + 8 = 32 doubles and 5 ints. With the extra double added in the return, that is
    // 192 and 284 bytes per node where a double takes 8 bytes and an int 4.
    const double doubles = 7.0 * dim + 2 + 1 + (dim == 3 ? 8 : 4);  // U..Z, BCValues; EModul; EqStrain x2; PostValues
    const double ints = dim + 2.0;                                  // BCFlag, EModulInt, ColorIndex
    return nodes * (doubles * sizeof(double) + ints * sizeof(int)) + nodes * sizeof(double);
}

// This is the installed memory, not what is free at the moment. When the system does not report
// it, the huge result lets BuildLevels' comparison pass, so a mesh is not refused for want of the
// figure.
double PhysicalMemoryBytes() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long size = sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || size <= 0) return 1e300;
    return static_cast<double>(pages) * static_cast<double>(size);
}

// Releases the first built levels one by one and then the array that holds them; the array has to
// go last because the levels live in it.
void FreeLevels(MGBlock* levels, int built) {
    for (int k = 0; k < built; ++k) FreeMGBlock2and3d(&levels[k]);
    FreeMGData(levels);
}

// The longer sides get floor(2 * side / shortest) coarse elements: that count must
// stay far inside the int range before any level is sized.
bool AspectFits(double shortest, double a, double b) {
    // CalcElementSizes and CalcElementSizes3d cast the same quotients to int, which is undefined
    // for a value outside int, so this test must come before them. A quotient that overflows to
    // infinity fails the comparison too.
    const double limit = static_cast<double>(INT_MAX) / 8;
    return std::floor(a / (0.5 * shortest)) < limit && std::floor(b / (0.5 * shortest)) < limit;
}

void RefuseMesh() {
    SayF("Mesh refused: the requested grid is too large for this machine; the old mesh is kept.\n");
    std::fflush(stdout);
}

}  // namespace

bool GridSizeFits(long long nex, long long ney, long long nez, int dim) {
    if (nex < 1 || ney < 1 || nez < 0) return false;
    // The product is formed in double, so absurd sizes from a caller cannot wrap around before
    // they are compared. With four corners the limit is 536870911 nodes.
    const double nodes = static_cast<double>(nex + 1) * static_cast<double>(ney + 1) *
                         static_cast<double>(dim == 3 ? nez + 1 : 1);
    const double corners = dim == 3 ? 8.0 : 4.0;  // PostValues is the longest vector
    if (nodes * std::max<double>(corners, dim) > static_cast<double>(INT_MAX)) return false;
    return true;
}

// The shorter side gets two coarse elements and the refinement doubles both counts until the
// finest level has minNodes nodes. For lx = 2, ly = 5, minNodes = 100 the coarse grid is 2 x 5;
// the levels have 18, 55 and 189 nodes, so numLevels becomes 3. Both lengths must be positive and
// must have passed AspectFits.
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
        // At least two levels are built, even when the coarsest grid alone has enough nodes.
        if (L >= 2 && nodes >= minNodes) break;
    }
    *numLevels = L;
    return 0;
}

int CalcElementSizes3d(double lx, double ly, double lz, int minNodes, int* nex0, int* ney0, int* nez0,
                       int* numLevels) {
    // The three cases are not exclusive: with equal shortest sides more than one runs, but they
    // agree, since a side equal to the shortest gets floor(1 / 0.5) = 2 elements. A cube therefore
    // starts as 2 x 2 x 2.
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

namespace {
// Builds numLevels levels starting from nex0 x ney0 (x nez0) elements over lx x ly (x lz);
// lengths < 0 mean "one length unit per element". Null on failure, nothing left allocated.
MGBlock* BuildLevels(double lx, double ly, double lz, int nex0, int ney0, int nez0, int numLevels, int dim) {
    const bool print3d = dim == 3;
    // The upper bound keeps the shifts below, including the int shift 1 << k, inside their types.
    if (numLevels < 1 || numLevels > 30) return nullptr;
    const long long f = 1LL << (numLevels - 1);
    // Checking the finest level is enough, as every coarser one has fewer elements. Once it
    // passes, the int products in the building loop cannot overflow.
    if (!GridSizeFits(nex0 * f, ney0 * f, dim == 3 ? nez0 * f : 0, dim)) return nullptr;
    double total = 0;
    for (int k = 0; k < numLevels; ++k) {
        const long long s = 1LL << k;
        total += LevelBytes(static_cast<double>(nex0 * s + 1) * (ney0 * s + 1) * (dim == 3 ? nez0 * s + 1 : 1), dim);
    }
    // The estimate covers all levels together and is tested before anything is allocated, so a
    // hopeless request costs nothing.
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
        // With a negative lx the specimen takes the size a x b of the level's own element counts,
        // so each level has unit elements and its lengths double from one level to the next.
        const bool ok = lx < 0 ? InitMGBlock2and3d(a, b, 1.0, a, b, 0, dim, &levels[k])
                               : InitMGBlock2and3d(lx, ly, lz, a, b, c, dim, &levels[k]);
        if (!ok) {
            // The count k + 1 includes the level whose set-up just failed, so whatever it had
            // already obtained is released as well.
            FreeLevels(levels, k + 1);
            return nullptr;
        }
    }
    return levels;
}

}  // namespace

int CreateMeshes(double lx, double ly, int minNodes, int* numLevels, MGBlock** levels) {
    int nex0 = 0, ney0 = 0;
    CalcElementSizes(lx, ly, minNodes, &nex0, &ney0, numLevels);
    *levels = BuildLevels(lx, ly, 1.0, nex0, ney0, 0, *numLevels, 2);
    // The return value is 0 on failure too; callers have to test *levels for null. *numLevels is
    // set in either case.
    return 0;
}

int CreateFlexibleMeshes(int nex0, int ney0, int numLevels, MGBlock** levels) {
    *levels = BuildLevels(-1, -1, 1.0, nex0, ney0, 0, numLevels, 2);
    return 0;
}

int CreateMeshes3D(double lx, double ly, double lz, int minNodes, int* numLevels, MGBlock** levels) {
    int nex0 = 0, ney0 = 0, nez0 = 0;
    CalcElementSizes3d(lx, ly, lz, minNodes, &nex0, &ney0, &nez0, numLevels);
    *levels = BuildLevels(lx, ly, lz, nex0, ney0, nez0, *numLevels, 3);
    return 0;
}

int MesherMainLoop(double length, double height, int minDof, MGBlock** levelsOut, int* numLevelsOut) {
    *levelsOut = nullptr;
    *numLevelsOut = 0;
    // Written as !(length > 0) so that NaN, for which every comparison is false, is refused along
    // with zero and negative lengths.
    if (!(length > 0) || !(height > 0) || !std::isfinite(length) || !std::isfinite(height)) {
        SayF("Mesh refused: length and height must be positive; the old mesh is kept.\n");
        std::fflush(stdout);
        return 0;
    }
    int numLevels = 0;
    MGBlock* levels = nullptr;
    if (!AspectFits(std::min(length, height), length, height)) {
        RefuseMesh();
        return 0;
    }
    // Each node of the plane model carries two degrees of freedom, so 1000 requested become at
    // least 500 nodes.
    CreateMeshes(length, height, minDof / 2, &numLevels, &levels);
    if (!levels) {
        RefuseMesh();
        return 0;
    }
    *levelsOut = levels;
    *numLevelsOut = numLevels;
    return 1;
}

int MesherMainLoop3d(double length, double height, double depth, int minDof, MGBlock** levelsOut,
                     int* numLevelsOut) {
    *levelsOut = nullptr;
    *numLevelsOut = 0;
    if (!(length > 0) || !(height > 0) || !(depth > 0) || !std::isfinite(length) || !std::isfinite(height) ||
        !std::isfinite(depth)) {
        SayF("Mesh refused: length, height and depth must be positive; the old mesh is kept.\n");
        std::fflush(stdout);
        return 0;
    }
    int numLevels = 0;
    MGBlock* levels = nullptr;
    const double shortest = std::min({length, height, depth});
    // AspectFits takes two sides, so the third is passed twice.
    if (!AspectFits(shortest, length, height) || !AspectFits(shortest, depth, depth)) {
        RefuseMesh();
        return 0;
    }
    // Three degrees of freedom per node here: 1000 requested give a minimum of 333 nodes.
    CreateMeshes3D(length, height, depth, static_cast<int>(minDof / 3.0), &numLevels, &levels);
    if (!levels) {
        RefuseMesh();
        return 0;
    }
    *levelsOut = levels;
    *numLevelsOut = numLevels;
    return 1;
}

void InstallLevels(SolveBlock* sb, MGBlock* levels, int numLevels) {
    // The old hierarchy must be released while sb still points to it; after the assignments below
    // its pointers would be lost. From then on sb owns levels.
    if (sb->MeshFlag == 1) FreeSolveBlock(sb);
    sb->MeshFlag = 1;
    sb->Levels = levels;
    sb->NumLevels = numLevels;
    // The finest level is the one shown and drawn, and the main window counts from it.
    if (GraphicBlock* gb = GetGraphicBlock()) {
        gb->ShowLevel = numLevels - 1;
        gb->DetailLevel = numLevels - 1;
    }
    HookSetLevelCounters(numLevels - 1);
}

int MesherMainLoop() {
    const AllWinStruct* all = GetAllWinStruct();
    MGBlock* levels = nullptr;
    int numLevels = 0;
    // Installing happens only after a successful build, so a refusal leaves the held SolveBlock
    // and its mesh untouched.
    if (!MesherMainLoop(all->Geom->Length, all->Geom->Height, all->Mesh->MinDof, &levels, &numLevels)) return 0;
    InstallLevels(GetSolveBlock(), levels, numLevels);
    return 1;
}

int MesherMainLoop3d() {
    const AllWinStruct* all = GetAllWinStruct();
    const GeomWinStruct& g = *all->Geom;
    MGBlock* levels = nullptr;
    int numLevels = 0;
    if (!MesherMainLoop3d(g.Length, g.Height, g.Depth, all->Mesh->MinDof, &levels, &numLevels)) return 0;
    InstallLevels(GetSolveBlock(), levels, numLevels);
    return 1;
}

int TransMatFieldToCoarse(MGBlock* levels, int numLevels) {
    if (numLevels < 2) return 1;
    const bool solid = LevelDim(levels[0]) == 3;
    // The order from fine to coarse matters: each level averages the one above it, which must
    // already hold its new moduli.
    for (int l = numLevels - 2; l >= 0; --l) {
        MGBlock& c = levels[l];
        const MGBlock& f = levels[l + 1];
        const int nexf = f.nex, neyf = f.ney;
        const double* __restrict ef = f.EModul;
        double* __restrict ec = c.EModul;
        if (!solid) {
            for (int j = 0; j < c.ney; ++j)
                for (int i = 0; i < c.nex; ++i) {
                    // p is the child at the low corner of coarse element (i, j). For i = 1, j = 2
                    // and nexf = 8 it is 2 + 32 = 34, and the four children are 34, 35, 42 and 43.
                    const int p = 2 * i + 2 * j * nexf;
                    ec[i + j * c.nex] = 0.25 * (ef[p] + ef[p + 1] + ef[p + nexf] + ef[p + nexf + 1]);
                }
        } else {
            const int planef = nexf * neyf;
            for (int k = 0; k < c.nez; ++k)
                for (int j = 0; j < c.ney; ++j)
                    for (int i = 0; i < c.nex; ++i) {
                        // With nexf = neyf = 4 a layer has 16 elements, so coarse brick (1, 1, 1)
                        // starts at p = 2 + 8 + 32 = 42 and its upper four children start at 58.
                        const int p = 2 * i + 2 * j * nexf + 2 * k * planef;
                        // A uniform modulus E sums to 8E and is stored as 2E, so it doubles with
                        // every step down: two levels below the finest it is 4E. In the plane
                        // branch a uniform field keeps its value.
                        const double sum = ef[p] + ef[p + 1] + ef[p + nexf] + ef[p + nexf + 1] + ef[p + planef] +
                                           ef[p + planef + 1] + ef[p + planef + nexf] + ef[p + planef + nexf + 1];
                        // Twice the mean of the eight children: the coarse brick's modulus.
                        ec[i + j * c.nex + k * c.nex * c.ney] = 0.125 * sum * 2.0;
                    }
        }
    }
    return 1;
}

int InitPreMeshes() { return InitPreMeshes(GetSolveBlock()); }

int InitPreMeshes(SolveBlock* sb) {
    // The flag test keeps a second call from replacing, and so losing, preconditioner levels that
    // already exist. The result is 0 on every path, so it does not tell whether levels were made.
    if (!sb || sb->PreCondFlag == 1 || sb->NumLevels < 1 || !sb->Levels) return 0;
    MGBlock* pre = nullptr;
    if (!InitMGData(&pre, sb->NumLevels)) return 0;
    // Entry k is set up from main level k, so the main hierarchy has to be in place first, and
    // both arrays have the same length and order.
    for (int k = 0; k < sb->NumLevels; ++k) InitMGBlock2and3dPreCond(&sb->Levels[k], &pre[k]);
    sb->PreLevels = pre;
    sb->PreCondFlag = 1;
    return 0;
}
