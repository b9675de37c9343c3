// Material table and its range edits, and the shared integer routines: the Shell
// sort of column-major tables with the gap sequence rows-1, /divisor, ..., list
// compaction and integer extremes.
#include "meso/materials.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/report.h"
#include "core/numeric.h"
#include "core/solve_block.h"
#include "core/value_limits.h"

// Maintains the material table and supplies integer helpers that work on plain arrays. The range
// edits first pass a common check for an existing table, and the two numeric ones then test their
// value before writing, so a refusal leaves the data untouched. A modulus is held both per
// material and per finest-level cell, so its edit updates both places, while the ratio and
// visibility edits touch table entries only.
int CopyMaterialBlock(int count, MaterialBlock* dst, MaterialBlock* src) {
    for (int m = 0; m < count; ++m) {
        dst[m].EModulMat = src[m].EModulMat;
        dst[m].Nu = src[m].Nu;
    }
    return 1;
}

// Takes over ownership of table, which must not be the one already installed, since that one is
// freed before the new pointer is stored. The free relies on NumMaterials still being the old
// count.
void InstallMaterialTable(MaterialBlock* table, int count) {
    SolveBlock* sb = GetSolveBlock();
    if (sb->NumMaterials > 0) FreeMaterialBlock(sb->NumMaterials, sb->Materials);
    sb->Materials = table;
    sb->NumMaterials = count;
}

void MaterialInfo() {
    std::printf("\n");
    const SolveBlock* sb = GetSolveBlock();
    if (sb && sb->Materials) {
        for (int m = 0; m < sb->NumMaterials; ++m) {
            const MaterialBlock& e = sb->Materials[m];
            std::printf("Material Number: %i   E-Modul: %f   Poisson's ratio: %f   Visible: %i\n", m, e.EModulMat,
                        e.Nu, e.Visible);
        }
    }
    std::fflush(stdout);
}

namespace {

// Common preamble of the range edits: the table that must exist.
SolveBlock* TableForEdit(SolveBlock* sb, const char* action) {
    if (!sb || sb->NumMaterials <= 0 || !sb->Materials) {
        SayF("%s refused: no material table exists yet (generate or read a structure first); nothing was changed.\n",
                    action);
        std::fflush(stdout);
        return nullptr;
    }
    return sb;
}

}  // namespace

int TransferEMaterial(SolveBlock* target, int first, int last, double e) {
    SolveBlock* sb = TableForEdit(target, "Young's modulus edit");
    if (!sb) return 0;
    if (!ModulusFits(e)) {
        SayF("Young's modulus edit refused: E %g is not a modulus from 0 to %g; nothing was changed.\n", e,
             kMaxModulus);
        return 0;
    }
    if (!HasGrid(sb)) {
        SayF("Young's modulus edit refused: no grid exists yet; nothing was changed.\n");
        std::fflush(stdout);
        return 0;
    }
    // Clamping keeps the table loop in bounds: with 4 materials, -2..10 becomes 0..3. A range that
    // ends up empty changes no entry and still returns 1.
    const int lo = std::max(first, 0);
    const int hi = std::min(last, sb->NumMaterials - 1);
    for (int m = lo; m <= hi; ++m) sb->Materials[m].EModulMat = e;

    MGBlock& f = sb->Levels[sb->NumLevels - 1];
    // A plane level may have nez 0, which counts as one layer; otherwise no cell would be updated.
    const int cells = f.nex * f.ney * (f.nez > 0 ? f.nez : 1);
    const int* __restrict mat = f.EModulInt;
    double* __restrict em = f.EModul;
    // Cells are compared with the unclamped range, so a cell whose number lies beyond the table
    // still gets the new modulus if first..last covers it.
    for (int c = 0; c < cells; ++c)
        if (mat[c] >= first && mat[c] <= last) em[c] = e;
    return 1;
}

int TransferMuMaterial(SolveBlock* target, int first, int last, double nu) {
    SolveBlock* sb = TableForEdit(target, "Poisson's ratio edit");
    if (!sb) return 0;
    if (!PoissonFits(nu)) {
        SayF("Poisson's ratio edit refused: nu %g is not above -1 and below 0.5; nothing was changed.\n", nu);
        return 0;
    }
    const int lo = std::max(first, 0);
    const int hi = std::min(last, sb->NumMaterials - 1);
    for (int m = lo; m <= hi; ++m) sb->Materials[m].Nu = nu;
    return 1;
}

// Unlike the two numeric edits, this one stores visible without any range check.
int TransferVisibleMaterial(SolveBlock* target, int first, int last, int visible) {
    SolveBlock* sb = TableForEdit(target, "Visibility edit");
    if (!sb) return 0;
    const int lo = std::max(first, 0);
    const int hi = std::min(last, sb->NumMaterials - 1);
    for (int m = lo; m <= hi; ++m) sb->Materials[m].Visible = visible;
    return 1;
}

int shellsort3(int* table, int rows, int columns, int keyColumn, int divisor) {
    const int R = rows;
    // A table of fewer than two rows, or a key column outside 1..columns, is left unsorted and
    // still reported as 1.
    if (R < 2 || columns < 1 || keyColumn < 1 || keyColumn > columns) return 1;
    // A divisor below 2 would never shrink the gap.
    const int div = divisor < 2 ? 2 : divisor;
    // Points into the table itself, so key comparisons see rows that the current pass has already
    // moved.
    const int* key = table + static_cast<long>(keyColumn - 1) * R;
    std::vector<int> aside(columns);

    // One insertion pass with gap g: rows move down by g while the row g above has a
    // smaller key than the row taken aside (strictly smaller: equal keys never pass).
    auto pass = [&](int g) {
        for (int i = g; i < R; ++i) {
            // The whole row is saved, because the shifts below may overwrite its place before it
            // is put back at j.
            for (int k = 0; k < columns; ++k) aside[k] = table[static_cast<long>(k) * R + i];
            const int kv = aside[keyColumn - 1];
            int j = i;
            // Testing j >= g first keeps key[j - g] from reading before the column starts.
            while (j >= g && key[j - g] < kv) {
                for (int k = 0; k < columns; ++k)
                    table[static_cast<long>(k) * R + j] = table[static_cast<long>(k) * R + j - g];
                j -= g;
            }
            for (int k = 0; k < columns; ++k) table[static_cast<long>(k) * R + j] = aside[k];
        }
    };

    // With 10 rows and divisor 3 the gaps are 9, 3, 1. With 9 rows and divisor 4 they are 8 and 2,
    // then 0 ends the loop, so gap 1 has to be added afterwards.
    int g = R - 1;
    int last = 0;
    while (g > 0) {
        pass(g);
        last = g;
        g /= div;
    }
    if (last > 1) pass(1);
    return 1;
}

// The list entries, not their positions, index marks. Writing in place works because kept never
// runs ahead of i: list 4, 7, 2 with only 7 marked becomes 4, 2 and the length 2.
int UpdateList(int* marks, int* list, int* length) {
    int kept = 0;
    const int n = *length;
    for (int i = 0; i < n; ++i) {
        const int e = list[i];
        if (marks[e] == 0) list[kept++] = e;
    }
    *length = kept;
    return 1;
}

// Needs at least one value, because v[0] is read before count is looked at.
int FindMinMax_int(int count, int* v, int* min, int* max) {
    int lo = v[0], hi = v[0];
    for (int i = 1; i < count; ++i) {
        lo = std::min(lo, v[i]);
        hi = std::max(hi, v[i]);
    }
    *min = lo;
    *max = hi;
    return 1;
}
