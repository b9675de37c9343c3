/*
 * Wires a bare level and solve block onto arrays of its own for a generator to fill, then measures
 * the outcome by plain voxel scans. The scans share the index x + y*nx + z*nx*ny and treat a plane
 * box as one z layer. The separation check looks one voxel around each labelled voxel and the
 * contact count looks two, so contact means the closest spacing that separation permits.
 */
#include "support/grain_specimen.h"

#include <cmath>

#include "meso/generator3d.h"
#include "meso/materials.h"

// e takes its size from mat, which works because mat is declared first. The level borrows the
// storage of both vectors, so neither may be resized while the level is in use.
GrainBox::GrainBox(int nex, int ney, int nez, double l)
    : mat(static_cast<size_t>(nex) * ney * (nez > 0 ? nez : 1), 0), e(mat.size(), 0.0) {
    level.nex = nex;
    level.ney = ney;
    level.nez = nez;
    level.nnx = nex + 1;
    level.nny = ney + 1;
    level.nnz = nez ? nez + 1 : 0;
    level.la = level.lb = l;
    level.lc = nez ? l : HUGE_VAL;
    level.EModulInt = mat.data();
    level.EModul = e.data();
    sb.Levels = &level;
    sb.NumLevels = 1;
    sb.MeshFlag = 1;
}

GrainBox::~GrainBox() { FreeMaterialBlock(sb.NumMaterials, sb.Materials); }

std::vector<int> FibreVoxels(const GrainBox& b) {
    std::vector<int> f(b.mat.size(), 0);
    if (b.level.nez) MesoFibres3d(f.data(), b.level.nex, b.level.ney, b.level.nez);
    return f;
}

int SeparatedGrains(const GrainBox& b, const std::vector<int>& fibre, const std::vector<int>& label) {
    const int nx = b.level.nex, ny = b.level.ney, nz = b.nz();
    const bool solid = b.level.nez > 0;
    const long long nxy = static_cast<long long>(nx) * ny;
    std::vector<char> seen(b.mat.size() + 1, 0);
    int count = 0;
    for (int z = 0; z < nz; ++z)
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x) {
                const long long c = x + y * nx + z * nxy;
                const int a = label[c];
                // A label must be positive exactly where the field has grain outside the fibres.
                if ((a > 0) != (b.mat[c] > 0 && !fibre[c])) return -1;
                if (a == 0) continue;
                if (a > static_cast<int>(b.mat.size())) return -1;
                if (!seen[a]) ++count;
                seen[a] = 1;
                // This margin also keeps the neighbour indices below inside the box; with nx = 10,
                // x may run from 2 to 7.
                if (x < 2 || y < 2 || x > nx - 3 || y > ny - 3 || (solid && (z < 2 || z > nz - 3))) return -1;
                for (int dz = solid ? -1 : 0; dz <= (solid ? 1 : 0); ++dz)
                    for (int dy = -1; dy <= 1; ++dy)
                        for (int dx = -1; dx <= 1; ++dx) {
                            const long long m = c + dx + dy * nx + dz * nxy;
                            if (fibre[m] || (label[m] != 0 && label[m] != a)) return -1;
                        }
            }
    return count;
}

int GrainsInContact(const GrainBox& b, const std::vector<int>& fibre, const std::vector<int>& label) {
    const int nx = b.level.nex, ny = b.level.ney, nz = b.nz();
    const bool solid = b.level.nez > 0;
    const long long nxy = static_cast<long long>(nx) * ny;
    std::vector<char> touching(b.mat.size() + 1, 0);
    for (int z = 0; z < nz; ++z)
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x) {
                const long long c = x + y * nx + z * nxy;
                const int a = label[c];
                if (a <= 0 || a > static_cast<int>(b.mat.size()) || touching[a]) continue;
                // The outermost layer that the separation margin allows counts as resting against
                // the face.
                bool touch = x == 2 || y == 2 || x == nx - 3 || y == ny - 3 || (solid && (z == 2 || z == nz - 3));
                for (int dz = solid ? -2 : 0; dz <= (solid ? 2 : 0) && !touch; ++dz)
                    for (int dy = -2; dy <= 2 && !touch; ++dy)
                        for (int dx = -2; dx <= 2 && !touch; ++dx) {
                            const int X = x + dx, Y = y + dy, Z = z + dz;
                            // Labels are not checked for the margin here, so a radius of 2 can
                            // reach outside the box.
                            if (X < 0 || Y < 0 || Z < 0 || X >= nx || Y >= ny || Z >= nz) continue;
                            const long long m = X + Y * nx + Z * nxy;
                            touch = fibre[m] || (label[m] != 0 && label[m] != a);
                        }
                touching[a] = touch;
            }
    int count = 0;
    for (const char t : touching) count += t;
    return count;
}

double TwoPoint(const GrainBox& b, int axis, int r) {
    const int nx = b.level.nex, ny = b.level.ney, nz = b.nz();
    const long long nxy = static_cast<long long>(nx) * ny;
    long long both = 0, pairs = 0;
    for (int z = 0; z < nz; ++z)
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x) {
                int p[3] = {x, y, z};
                p[axis] += r;
                // Pairs do not wrap around: with nx = 10 and r = 3 along x, each row gives 7
                // pairs. Only the upper bounds are tested, so r must not be negative.
                if (p[0] >= nx || p[1] >= ny || p[2] >= nz) continue;
                ++pairs;
                both += b.mat[x + y * nx + z * nxy] > 0 && b.mat[p[0] + p[1] * nx + p[2] * nxy] > 0;
            }
    // r must be smaller than the box along the axis, or there are no pairs and 0/0 gives NaN.
    return static_cast<double>(both) / static_cast<double>(pairs);
}
