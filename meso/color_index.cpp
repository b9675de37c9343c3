// Connected-region colour index of the finest level.
// 2D: raster labelling from the left, lower-left, lower and lower-right neighbours,
// then vertical merge passes through a label map until nothing changes.
// 3D: the regions are the connected components of the 26-neighbour rule within one
// material, numbered material by material in the order of their first cell; a
// breadth-first search finds them in time linear in the cell count.
// Both renumber the regions by decreasing cell count (shellsort3, so ties keep the
// order that its gap sequence gives).
#include "meso/color_index.h"

#include <cstdio>
#include <vector>

#include "core/solve_block.h"
#include "meso/materials.h"

namespace {

// The finest level, or null (with one line) when no grid exists.
MGBlock* FinestLevel(const char* action) {
    SolveBlock* sb = GetSolveBlock();
    if (!sb || sb->MeshFlag != 1 || !sb->Levels || sb->NumLevels < 1) {
        std::printf("%s: no grid exists yet; nothing was changed.\n", action);
        std::fflush(stdout);
        return nullptr;
    }
    return &sb->Levels[sb->NumLevels - 1];
}

int CellCount(const MGBlock& f) { return f.nex * f.ney * (f.nez > 0 ? f.nez : 1); }

}  // namespace

int CreateColorIndexC() {
    MGBlock* f = FinestLevel("Colour index");
    if (!f) return 0;
    std::printf("\nCreate-Color Index\n");
    std::fflush(stdout);

    const int nex = f->nex;
    const int count = f->nex * f->ney;
    const int* __restrict mat = f->EModulInt;
    int* __restrict L = f->ColorIndex;
    int* __restrict T = f->BCFlagY;  // label map; the boundary flags are rebuilt before every solve

    // 1. Clear.
    for (int i = 0; i < count; ++i) {
        L[i] = -1;
        T[i] = i;
    }

    // 2. Raster labels: copy from the first existing neighbour of equal material in the
    //    order left, lower-left, below, lower-right; a neighbour exists when its linear
    //    index lies in the field (no row test).
    int next = 0;
    const int offsets[4] = {-1, -nex - 1, -nex, -nex + 1};
    for (int i = 0; i < count; ++i) {
        int label = -1;
        for (int o : offsets) {
            const int nb = i + o;
            if (nb >= 0 && nb < count && mat[nb] == mat[i]) {
                label = L[nb];
                break;
            }
        }
        L[i] = label >= 0 ? label : next++;
    }

    // 3. Vertical merges: map the larger of two touching labels to the smaller one,
    //    apply the map once per pass, until a pass finds no such pair.
    for (bool changed = true; changed;) {
        changed = false;
        for (int i = nex; i < count; ++i) {
            const int nb = i - nex;
            if (mat[nb] == mat[i] && L[nb] != L[i]) {
                if (L[nb] > L[i]) T[L[nb]] = L[i];
                else T[L[i]] = L[nb];
                changed = true;
            }
        }
        for (int i = 0; i < count; ++i) L[i] = T[L[i]];
    }

    // 4. Every label handed out counts, also those the merges emptied.
    f->NumColorIndex = next;
    std::printf("Finish-Color Index\n");
    std::fflush(stdout);
    ReSortColorIndex2and3d();
    std::printf("... and resorted\n");
    std::fflush(stdout);
    return 1;
}

int CreateColorIndex2and3d() {
    MGBlock* f = FinestLevel("Colour index");
    if (!f) return 0;
    std::printf("\nCreate-Color Index\n");
    std::fflush(stdout);

    const SolveBlock* sb = GetSolveBlock();
    const int numMat = sb->Materials ? sb->NumMaterials : 0;
    const int nex = f->nex;
    const int nxy = f->nex * f->ney;
    const int count = CellCount(*f);
    const int* __restrict mat = f->EModulInt;
    int* __restrict L = f->ColorIndex;
    int* __restrict queue = f->BCFlagY;  // breadth-first queue; boundary flags are rebuilt before every solve

    // The 26 neighbours: the 3x3 block in the plane and the 3x3 blocks one layer below
    // and above, by linear offset. A neighbour exists when its index lies in the field.
    int D[26];
    int nd = 0;
    for (int dz = -1; dz <= 1; ++dz)
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (dx || dy || dz) D[nd++] = dx + dy * nex + dz * nxy;
    const int reach = nxy + nex + 1;  // cells farther than this from both ends need no bounds test

    // 1. Components in order of their first cell; provisional numbers 0, 1, ...
    for (int c = 0; c < count; ++c) L[c] = -1;
    std::vector<int> compMaterial;
    for (int s = 0; s < count; ++s) {
        const int m = mat[s];
        if (L[s] != -1 || m < 0 || m >= numMat) continue;
        const int label = static_cast<int>(compMaterial.size());
        compMaterial.push_back(m);
        L[s] = label;
        int head = 0, tail = 0;
        queue[tail++] = s;
        while (head < tail) {
            const int c = queue[head++];
            if (c >= reach && c < count - reach) {
                for (int k = 0; k < 26; ++k) {
                    const int nb = c + D[k];
                    if (L[nb] == -1 && mat[nb] == m) {
                        L[nb] = label;
                        queue[tail++] = nb;
                    }
                }
            } else {
                for (int k = 0; k < 26; ++k) {
                    const int nb = c + D[k];
                    if (nb >= 0 && nb < count && L[nb] == -1 && mat[nb] == m) {
                        L[nb] = label;
                        queue[tail++] = nb;
                    }
                }
            }
        }
    }

    // 2. Final numbers: material by material, within a material in first-cell order
    //    (a stable counting sort of the components by material).
    const int K = static_cast<int>(compMaterial.size());
    std::vector<int> start(numMat + 1, 0);
    for (int k = 0; k < K; ++k) ++start[compMaterial[k] + 1];
    for (int m = 0; m < numMat; ++m) start[m + 1] += start[m];
    std::vector<int> finalLabel(K);
    for (int k = 0; k < K; ++k) finalLabel[k] = start[compMaterial[k]]++;
    for (int c = 0; c < count; ++c)
        if (L[c] >= 0) L[c] = finalLabel[L[c]];

    f->NumColorIndex = K;
    std::printf("Finish-Color Index\n");
    std::fflush(stdout);
    ReSortColorIndex2and3d();
    return 1;
}

int ReSortColorIndex2and3d() {
    MGBlock* f = FinestLevel("Colour index renumbering");
    if (!f) return 0;
    const int n = f->NumColorIndex;
    if (n <= 0) return 1;
    const int count = CellCount(*f);
    int* __restrict L = f->ColorIndex;

    // 1. Column 1 the label, column 2 its cell count.
    std::vector<int> table(2 * static_cast<size_t>(n), 0);
    for (int r = 0; r < n; ++r) table[r] = r;
    for (int c = 0; c < count; ++c)
        if (L[c] >= 0 && L[c] < n) ++table[n + L[c]];
    // 2. Largest first.
    shellsort3(table.data(), n, 2, 2, 5);
    // 3. The label in row r becomes r.
    std::vector<int> renumber(n);
    for (int r = 0; r < n; ++r) renumber[table[r]] = r;
    for (int c = 0; c < count; ++c)
        if (L[c] >= 0 && L[c] < n) L[c] = renumber[L[c]];
    return 1;
}
