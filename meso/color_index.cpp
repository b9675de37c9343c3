// Connected-region colour index of the finest level.
// 2D: raster labelling from the left, lower-left, lower and lower-right neighbours,
// then vertical merge passes through a label map until nothing changes.
// 3D: the regions are the connected components of the 26-neighbour rule within one
// material, numbered material by material in the order of their first cell; a
// union-find pass over each cell's 13 predecessors finds them in one raster sweep.
// Both renumber the regions by decreasing cell count (shellsort3, so ties keep the
// order that its gap sequence gives).
#include "meso/color_index.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "core/solve_block.h"
#include "meso/materials.h"

namespace {

// The finest level, or null (with one line) when no grid exists.
MGBlock* FinestLevel(const char* action) {
    SolveBlock* sb = GetSolveBlock();
    if (!HasGrid(sb)) {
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
    // Label map in scratch of its own: the level's arrays (its boundary flags among
    // them) belong to the model and are drawn by the view.
    std::vector<int> labelMap(static_cast<size_t>(count));
    int* __restrict T = labelMap.data();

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
    std::vector<int> forest(static_cast<size_t>(count));  // union-find forest, own scratch
    int* __restrict parent = forest.data();

    // The 26-neighbour rule joins a cell with the cells at the linear offsets of its
    // 3x3x3 block whenever that index lies in the field. The relation is symmetric, so
    // it suffices to join every cell with its predecessors: the negative offsets (13,
    // fewer on grids one cell wide, where offsets coincide).
    int back[26];
    int nback = 0;
    for (int dz = -1; dz <= 1; ++dz)
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const int d = dx + dy * nex + dz * nxy;
                if (d < 0 && std::find(back, back + nback, d) == back + nback) back[nback++] = d;
            }
    const int reach = nxy + nex + 1;  // from here on every predecessor lies in the field

    // Root of c with path halving. Roots are always the smallest index of their set.
    auto find = [parent](int c) {
        while (parent[c] != c) {
            parent[c] = parent[parent[c]];
            c = parent[c];
        }
        return c;
    };
    // Joins cell c's set (root rc) with the set of nb; returns the root of the union.
    auto join = [&](int rc, int nb) {
        const int rn = find(nb);
        if (rn == rc) return rc;
        if (rn < rc) {
            parent[rc] = rn;
            return rn;
        }
        parent[rn] = rc;
        return rc;
    };

    // 1. Join equal materials; cells outside the table take part in nothing.
    for (int c = 0; c < count; ++c) {
        const int m = mat[c];
        if (m < 0 || m >= numMat) {
            parent[c] = -1;
            continue;
        }
        parent[c] = c;
        int rc = c;
        if (c >= reach) {
            for (int k = 0; k < nback; ++k)
                if (mat[c + back[k]] == m) rc = join(rc, c + back[k]);
        } else {
            for (int k = 0; k < nback; ++k) {
                const int nb = c + back[k];
                if (nb >= 0 && mat[nb] == m) rc = join(rc, nb);
            }
        }
    }

    // Provisional numbers in order of the regions' first cells (their roots).
    std::vector<int> compMaterial;
    for (int c = 0; c < count; ++c) {
        if (parent[c] < 0) {
            L[c] = -1;
            continue;
        }
        const int r = find(c);
        if (r == c) {
            L[c] = static_cast<int>(compMaterial.size());
            compMaterial.push_back(mat[c]);
        } else {
            L[c] = L[r];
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
