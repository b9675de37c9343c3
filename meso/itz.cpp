// Interfacial zone from the squared distance field of the grain voxels (meso/itz.h).
#include "meso/itz.h"

#include <climits>
#include <cstdio>
#include <new>
#include <vector>

#include "core/report.h"
#include "core/solve_block.h"
#include "core/win_records.h"
#include "grid/grid.h"
#include "meso/dense_placement.h"
#include "meso/generator3d.h"
#include "meso/materials.h"

// Turns the matrix cells near grains on the finest level into one new material. Grain cells are
// marked in a scratch array, the marks are replaced by squared distances, and matrix cells within
// the thickness are then renumbered. The scratch array and the longer table are both obtained
// before any cell is written, so a shortage of memory leaves the structure as it was.
int AddInterfacialZone(SolveBlock* sb, const MesoWinStruct& in) {
    if (in.ITZThickness <= 0 || !sb || !sb->Levels || sb->NumLevels < 1 || sb->NumMaterials < 1) return 1;
    MGBlock& f = sb->Levels[sb->NumLevels - 1];
    const bool solid = LevelDim(f) == 3;
    const int nex = f.nex, ney = f.ney, nez = solid ? f.nez : 1;
    const long long npix = static_cast<long long>(nex) * ney * nez;
    int* mat = f.EModulInt;
    // In a plane table of 5 entries P is 3, so grains are 3 and 4 and the zone becomes 5.
    const int P = sb->NumMaterials - 2;
    const bool add = in.AddFlag == 1 && !solid;
    auto isMatrix = [&](int m) { return add ? m >= in.MatNumBegin && m <= in.MaterialNumEnd : m == 0; };
    std::vector<int> dist;
    MaterialBlock* mats = nullptr;
    try {
        dist.assign(static_cast<size_t>(npix), 0);
    } catch (const std::bad_alloc&) {
    }
    const int count = sb->NumMaterials + 1;
    if (dist.empty() || !InitMaterialBlock(count, &mats)) {
        Say("Interfacial zone left out: not enough memory; the structure has none.");
        return 0;
    }

    // 1. Grain voxels 1, everything else 0; then, in place, the squared distance to them.
    if (solid) {
        MesoFibres3d(dist.data(), nex, ney, nez);
        // Number 1 alone does not identify a grain here: cells marked 1 by MesoFibres3d are
        // cleared first.
        for (long long c = 0; c < npix; ++c) dist[c] = dist[c] == 1 ? 0 : (mat[c] == 1 ? 1 : 0);
    } else {
        for (long long c = 0; c < npix; ++c) dist[c] = mat[c] == P || mat[c] == P + 1 ? 1 : 0;
    }
    const int none[2] = {INT_MIN, INT_MIN};
    const int whole[6] = {0, nex - 1, 0, ney - 1, 0, nez - 1};
    SquaredDistanceBox(dist.data(), 0, 0, none, nex, ney, nez, whole, dist.data());

    // 2. The zone gets the new number, the table its entry, the moduli their value.
    const int zone = sb->NumMaterials;
    // Squared in 64 bits, as a thickness of 50000 already exceeds int. With thickness 2 the limit
    // is 4: offset (1,1) gives 2 and is inside, (2,1) gives 5 and is outside.
    const long long t2 = static_cast<long long>(in.ITZThickness) * in.ITZThickness;
    CopyMaterialBlock(sb->NumMaterials, mats, sb->Materials);
    mats[zone].EModulMat = in.E_ITZ;
    mats[zone].Nu = in.Mu_ITZ;
    long long voxels = 0;
    for (long long c = 0; c < npix; ++c)
        if (dist[c] > 0 && dist[c] <= t2 && isMatrix(mat[c])) {
            mat[c] = zone;
            f.EModul[c] = in.E_ITZ;
            ++voxels;
        }
    // The old table is freed with its old count, so NumMaterials may grow only afterwards.
    FreeMaterialBlock(sb->NumMaterials, sb->Materials);
    sb->Materials = mats;
    sb->NumMaterials = count;
    if (!solid) TransMatFieldToCoarse(sb->Levels, sb->NumLevels);
    std::printf("Interfacial zone: material %i (E %g, nu %g), %i %s thick: %lld %s (%.4f of the specimen)\n", zone,
                in.E_ITZ, in.Mu_ITZ, in.ITZThickness, solid ? "voxels" : "pixels", voxels,
                solid ? "voxels" : "pixels", static_cast<double>(voxels) / static_cast<double>(npix));
    std::fflush(stdout);
    return 1;
}
