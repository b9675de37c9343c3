// Solid-model boundary conditions of one level. Each face entry either prescribes a
// displacement component on all nodes of its face or adds BCVal * A (A the area of one
// brick face) to them; afterwards the forces at free degrees of freedom on the box
// edges are halved per edge family and the corners doubled, which leaves the tributary
// share of a uniform face load: 1 inside a face, 1/2 on an edge, 1/4 at a corner.
#include "loads/boundary3d.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "core/report.h"
#include "core/solve_block.h"
#include "core/win_records.h"

namespace {

enum PrimCode { kFace = 0 };
enum PhyCode { kUx = 0, kUy = 1, kUz = 2, kFx = 3, kFy = 4, kFz = 5 };
constexpr int kFaces = 6;

// Multiplies the free degrees of freedom of node n by f.
void ScaleFree(MGBlock& lv, const int n, const double f) {
    if (lv.BCFlagX[n] == 0) lv.BCValuesX[n] *= f;
    if (lv.BCFlagY[n] == 0) lv.BCValuesY[n] *= f;
    if (lv.BCFlagZ[n] == 0) lv.BCValuesZ[n] *= f;
}

// Halves the face forces on the twelve box edges and doubles them at the corners.
void TributaryCorrection(MGBlock& lv) {
    const int nnx = lv.nnx, nny = lv.nny, nnz = lv.nnz, plane = nnx * nny;
    const int js[2] = {0, nny - 1}, ks[2] = {0, nnz - 1}, is[2] = {0, nnx - 1};
    for (int a : js)  // edges parallel to x
        for (int b : ks)
            for (int i = 0; i < nnx; ++i) ScaleFree(lv, i + a * nnx + b * plane, 0.5);
    for (int a : is)  // parallel to y
        for (int b : ks)
            for (int j = 0; j < nny; ++j) ScaleFree(lv, a + j * nnx + b * plane, 0.5);
    for (int a : is)  // parallel to z
        for (int b : js)
            for (int k = 0; k < nnz; ++k) ScaleFree(lv, a + b * nnx + k * plane, 0.5);
    for (int a : is)
        for (int b : js)
            for (int c : ks) ScaleFree(lv, a + b * nnx + c * plane, 2.0);
}

}  // namespace

void CollectNodesFace(int face, double la, double lb, double lc, int nnx, int nny, int nnz, int* count,
                      int* nodes, double* area) {
    const int plane = nnx * nny;
    int c = 0;
    switch (face) {
        case 0:
        case 1: {
            const int i = face == 0 ? 0 : nnx - 1;
            for (int j = 0; j < nny; ++j)
                for (int k = 0; k < nnz; ++k) nodes[c++] = i + j * nnx + k * plane;
            *area = lb * lc;
            break;
        }
        case 2:
        case 3: {
            const int j = face == 2 ? 0 : nny - 1;
            for (int i = 0; i < nnx; ++i)
                for (int k = 0; k < nnz; ++k) nodes[c++] = i + j * nnx + k * plane;
            *area = la * lc;
            break;
        }
        case 4:
        case 5: {
            const int k = face == 4 ? 0 : nnz - 1;
            for (int i = 0; i < nnx; ++i)
                for (int j = 0; j < nny; ++j) nodes[c++] = i + j * nnx + k * plane;
            *area = la * lb;
            break;
        }
        default:
            return;
    }
    *count = c;
}

int BCmain3dOn(MGBlock& lv, const OneLoad* loads, int count) {
    const int N = lv.NumNodes;
    // 1. Nothing survives from an earlier call.
    for (int n = 0; n < N; ++n) {
        lv.BCFlagX[n] = lv.BCFlagY[n] = lv.BCFlagZ[n] = 0;
        lv.BCValuesX[n] = lv.BCValuesY[n] = lv.BCValuesZ[n] = 0.0;
    }
    std::vector<int> nodes(static_cast<size_t>(
        std::max({lv.nnx * lv.nny, lv.nnx * lv.nnz, lv.nny * lv.nnz})));
    int* const flags[3] = {lv.BCFlagX, lv.BCFlagY, lv.BCFlagZ};
    double* const values[3] = {lv.BCValuesX, lv.BCValuesY, lv.BCValuesZ};

    std::printf("Are you awake?\n");
    // 2. The entries in list order.
    for (int e = 0; e < count; ++e) {
        const OneLoad& ld = loads[e];
        std::printf("NumLoads: %i\n", e);
        std::fflush(stdout);
        const std::string which = "Load " + std::to_string(e + 1);
        if (ld.PrimFlag != kFace) {
            Say(which + " ignored: loads on edges and corners are not applied in the solid model.");
            continue;
        }
        if (ld.NumFlag < 0 || ld.NumFlag >= kFaces) {
            Say(which + " ignored: the box has faces 1 to 6 only, not face " + std::to_string(ld.NumFlag + 1) + ".");
            continue;
        }
        if (ld.PhyFlag < kUx || ld.PhyFlag > kFz) {
            Say(which + " ignored: its quantity code is none of Ux, Uy, Uz, Fx, Fy, Fz.");
            continue;
        }
        int num = 0;
        double area = 0.0;
        CollectNodesFace(ld.NumFlag, lv.la, lv.lb, lv.lc, lv.nnx, lv.nny, lv.nnz, &num, nodes.data(), &area);
        std::printf("NumNodes: %i\n", num);
        if (ld.PhyFlag <= kUz) {
            int* flag = flags[ld.PhyFlag];
            double* value = values[ld.PhyFlag];
            for (int q = 0; q < num; ++q) {
                flag[nodes[q]] = 1;
                value[nodes[q]] = ld.BCVal;
            }
        } else {
            int* flag = flags[ld.PhyFlag - kFx];
            double* value = values[ld.PhyFlag - kFx];
            const double F = ld.BCVal * area;
            for (int q = 0; q < num; ++q) {
                const int n = nodes[q];
                // A displacement fixed earlier is released; its value is a length and
                // does not carry over into the force.
                if (flag[n] == 1) {
                    flag[n] = 0;
                    value[n] = F;
                } else {
                    value[n] += F;
                }
            }
        }
    }
    std::fflush(stdout);
    // 3. Tributary shares on the box edges and corners, free dofs only.
    TributaryCorrection(lv);
    // 4. Prescribed displacements into U.
    double* const u[3] = {lv.Ux, lv.Uy, lv.Uz};
    for (int c = 0; c < 3; ++c)
        for (int n = 0; n < N; ++n)
            if (flags[c][n] == 1) u[c][n] = values[c][n];
    return 1;
}

int BCmain3d(int level) {
    SolveBlock* sb = GetSolveBlock();
    if (!sb || !sb->Levels || level < 0 || level >= sb->NumLevels) return 0;
    MGBlock& lv = sb->Levels[level];
    if (LevelDim(lv) != 3) return 0;
    const AllWinStruct* all = GetAllWinStruct();
    const LoadWinStruct* loads = all ? all->Load : nullptr;
    const int count = loads ? std::clamp(loads->num_loads3d, 0, kMaxLoads) : 0;
    return BCmain3dOn(lv, loads ? loads->Loads3d : nullptr, count);
}
