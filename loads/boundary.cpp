// Plane-model boundary conditions of one level. Every entry of the load list walks
// its edge counter-clockwise (or its single corner node) and either prescribes a
// displacement with the profile (s/L)^p, or adds the consistent nodal forces of the
// edge traction q(s) = BCVal (s/L)^p for linear shape functions:
//   F_j = int q(s) N_j(s) ds over the two edge elements next to node j.
#include "loads/boundary.h"

#include <cmath>

#include "core/solve_block.h"
#include "core/win_records.h"

namespace {

enum PrimCode { kEdge = 0, kCorner = 1 };
enum PhyCode { kUx = 0, kUy = 1, kFx = 2, kFy = 3 };

// The nodes of an edge or corner, traversed counter-clockwise: node(j) = first + j*step.
struct Traversal {
    int first;
    int step;
    int count;  // N
    double h;   // node spacing along the edge
};

Traversal EdgeTraversal(int numFlag, const MGBlock& lv) {
    const int nnx = lv.nnx, nny = lv.nny;
    switch (numFlag) {
        case 0:  // bottom, left to right
            return {0, 1, nnx, lv.la};
        case 1:  // right, bottom to top
            return {nnx - 1, nnx, nny, lv.lb};
        case 2:  // top, right to left
            return {nnx * nny - 1, -1, nnx, lv.la};
        default:  // left, top to bottom
            return {(nny - 1) * nnx, -nnx, nny, lv.lb};
    }
}

// Consistent force of node j of an edge with N nodes, spacing h, profile exponent p:
// the integral of q(s) = val (s / L)^p times the node's hat function.
double EdgeNodeForce(double val, double p, int j, int N, double h) {
    const double L = (N - 1) * h;
    const double q0 = val / std::pow(L, p);
    auto s = [h](int i) { return i * h; };
    double F = 0.0;
    if (j < N - 1) {  // element to the right, s_j .. s_{j+1}
        const double s0 = s(j), s1 = s(j + 1);
        F += q0 * ((j + 1) * (std::pow(s1, p + 1) - std::pow(s0, p + 1)) / (p + 1) -
                   (std::pow(s1, p + 2) - std::pow(s0, p + 2)) / ((p + 2) * h));
    }
    if (j > 0) {  // element to the left, s_{j-1} .. s_j
        const double s0 = s(j - 1), s1 = s(j);
        F += q0 * ((std::pow(s1, p + 2) - std::pow(s0, p + 2)) / ((p + 2) * h) +
                   (1 - j) * (std::pow(s1, p + 1) - std::pow(s0, p + 1)) / (p + 1));
    }
    if (std::isfinite(F)) return F;
    // A steep profile takes L^p and s^(p+1) beyond the double range (or below it); the
    // same integral in t = s / L keeps every power within [0, 1]:
    //   F = val L [ (j+1) dt^(p+1) / (p+1) - (N-1) dt^(p+2) / (p+2) ]  (element to the right)
    auto t = [N](int i) { return static_cast<double>(i) / (N - 1); };
    double G = 0.0;
    if (j < N - 1) {
        const double t0 = t(j), t1 = t(j + 1);
        G += (j + 1) * (std::pow(t1, p + 1) - std::pow(t0, p + 1)) / (p + 1) -
             (N - 1) * (std::pow(t1, p + 2) - std::pow(t0, p + 2)) / (p + 2);
    }
    if (j > 0) {
        const double t0 = t(j - 1), t1 = t(j);
        G += (N - 1) * (std::pow(t1, p + 2) - std::pow(t0, p + 2)) / (p + 2) +
             (1 - j) * (std::pow(t1, p + 1) - std::pow(t0, p + 1)) / (p + 1);
    }
    return val * L * G;
}

}  // namespace

int BCmain(int level) {
    SolveBlock* sb = GetSolveBlock();
    if (!sb || !sb->Levels || level < 0 || level >= sb->NumLevels) return 0;
    MGBlock& lv = sb->Levels[level];
    const int count = lv.nnx * lv.nny;

    // 1. Nothing survives from an earlier call.
    for (int n = 0; n < count; ++n) {
        lv.BCFlagX[n] = 0;
        lv.BCFlagY[n] = 0;
        lv.BCValuesX[n] = 0.0;
        lv.BCValuesY[n] = 0.0;
    }

    // 2. The entries in list order.
    const AllWinStruct* all = GetAllWinStruct();
    const LoadWinStruct* loads = all ? all->Load : nullptr;
    const int numLoads = loads ? (loads->num_loads > kMaxLoads ? kMaxLoads : loads->num_loads) : 0;
    for (int e = 0; e < numLoads; ++e) {
        const OneLoad& ld = loads->Loads[e];
        // Codes the window cannot produce (a hand-edited project file) are ignored.
        if (ld.PrimFlag != kEdge && ld.PrimFlag != kCorner) continue;
        if (ld.NumFlag < 0 || ld.NumFlag > 3 || ld.PhyFlag < kUx || ld.PhyFlag > kFy) continue;

        Traversal t = EdgeTraversal(ld.NumFlag, lv);
        const bool corner = ld.PrimFlag == kCorner;
        if (corner) t.count = 1;  // the corner is the first node of the edge's traversal
        const bool inX = ld.PhyFlag == kUx || ld.PhyFlag == kFx;
        int* flag = inX ? lv.BCFlagX : lv.BCFlagY;
        double* value = inX ? lv.BCValuesX : lv.BCValuesY;
        const double p = ld.BCPot;

        for (int j = 0; j < t.count; ++j) {
            const int n = t.first + j * t.step;
            if (ld.PhyFlag == kUx || ld.PhyFlag == kUy) {
                flag[n] = 1;
                if (corner)
                    value[n] = ld.BCVal;
                else
                    value[n] += ld.BCVal * std::pow(static_cast<double>(j) / (t.count - 1), p);
            } else {
                if (flag[n] == 1) continue;  // the displacement of this dof is prescribed
                flag[n] = 0;
                if (corner)
                    value[n] = ld.BCVal;
                else if (ld.BCVal == 0.0)
                    value[n] = 0.0;
                else
                    value[n] += EdgeNodeForce(ld.BCVal, p, j, t.count, t.h);
            }
        }
    }

    // 3. Prescribed displacements into the level's field.
    for (int n = 0; n < count; ++n) {
        if (lv.BCFlagX[n] == 1) lv.Ux[n] = lv.BCValuesX[n];
        if (lv.BCFlagY[n] == 1) lv.Uy[n] = lv.BCValuesY[n];
    }
    return 1;
}
