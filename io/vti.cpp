// VTK XML image data writer. The header lists every array with its offset into one
// appended block; each array follows as a UInt64 byte count and its raw values. Since
// every array's place in the file is known from the header, the arrays made from the
// same values are made together, a chunk of rows at a time, and each chunk is written
// straight to its array's place by a thread of its own while the next chunk is made:
// one pass over the nodes for the displacements, flags and both force arrays, one over
// the elements for the cell arrays. So no field is held whole beside the model, nothing
// is computed twice, and making and writing overlap.
// VTK's cell and point orders are the grid's own (i + nx*(j + ny*k), x fastest), so no
// value is reordered.
// Element-centre strains are B(centre) u: in the plane the mean of the two parallel
// edge differences (the mean of the four corner strains of post/corner_fields.h), in
// the solid the brick's strain-displacement matrix at its centre (elements/).
#include "io/vti.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <future>
#include <limits>
#include <memory>
#include <new>
#include <system_error>
#include <vector>

#include "core/numeric.h"
#include "core/parallel.h"
#include "core/solve_block.h"
#include "elements/element_matrices.h"
#include "elements/node_force2d.h"
#include "io/file_text.h"
#include "post/equivalent_strain.h"

// The vector helpers of the kernels below are inlined into the per-processor clones,
// so the register width of their arguments never crosses a call.
#pragma GCC diagnostic ignored "-Wpsabi"

static_assert(std::endian::native == std::endian::little,
              "the appended blocks are declared little-endian and written as the machine holds them");

namespace {

constexpr long kChunkValues = 1L << 17;  // values per buffer fill: 1 MB of doubles

// Poisson's ratio 0.2 of the equivalent strain (post/equivalent_strain.h).
constexpr double kEqNu = 0.2;

// The material table as the fields read it: nu per material, and for a solid grid the
// elasticity matrix (unit modulus) per material.
struct MaterialView {
    std::vector<double> nu;
    std::vector<std::array<double, 36>> D;
    double Nu(int m) const {
        if (m >= 0 && static_cast<size_t>(m) < nu.size()) return nu[m];
        return std::numeric_limits<double>::quiet_NaN();
    }
};

// One row of the centre strain-displacement matrix reduced to its nonzeros: dof is
// 3 * local node + direction, the order of the brick matrices.
struct CentreRow {
    int count;
    int dof[24];
    double coef[24];
};

typedef double V4 __attribute__((vector_size(32)));

// GCC builds the kernels below twice, for AVX2 and for any x86-64, and picks one at load
// time; clang (the fuzzing build) refuses the 32-byte vector helpers inside such clones,
// so there they are built once, for any x86-64. Both give the same bits.
#if defined(__clang__)
#define VTI_AVX2_CLONES
#else
#define VTI_AVX2_CLONES __attribute__((target_clones("avx2", "default")))
#endif

__attribute__((always_inline)) static inline V4 Load4(const double* p) {
    V4 v;
    __builtin_memcpy(&v, p, sizeof v);
    return v;
}
__attribute__((always_inline)) static inline V4 Splat4(const double x) { return V4{x, x, x, x}; }

// What the centre fields of a solid level read, for the row kernel below.
struct SolidCentre {
    const CentreRow* rows;  // the six rows of B(centre), element order exx, eyy, ezz, gxy, gyz, gzx
    const long* off;        // node offsets of the local nodes from local node 0
    const double* Deq;      // elasticity matrix of the equivalent strain (unit modulus)
};

// Centre strain (Voigt), stress, von Mises stress and equivalent strain of `groups`
// groups of four neighbouring bricks along x, four bricks to a vector. D[g * 4 + l]: the
// elasticity matrix of brick l of group g. Each brick's values take the operations, in
// the order, of the one-brick code in CentreFields, so they are the same to the last bit.
VTI_AVX2_CLONES void SolidCentreGroups(
    const SolidCentre& c, const long groups, const double* ux, const double* uy, const double* uz,
    const double* E, const int* mat, const double* const* D, double* strain, double* stress, double* mises,
    double* equivalent) {
    static constexpr int kVoigt[6] = {0, 1, 2, 4, 5, 3};
    for (long g = 0; g < groups; ++g) {
        const long i = 4 * g;
        V4 u[24];
        for (int k = 0; k < 8; ++k) {
            u[3 * k] = Load4(ux + i + c.off[k]);
            u[3 * k + 1] = Load4(uy + i + c.off[k]);
            u[3 * k + 2] = Load4(uz + i + c.off[k]);
        }
        V4 eps[6];
        for (int r = 0; r < 6; ++r) {
            V4 sum = Splat4(0.0);
            for (int t = 0; t < c.rows[r].count; ++t) sum += Splat4(c.rows[r].coef[t]) * u[c.rows[r].dof[t]];
            eps[r] = sum;
        }
        const V4 e = Load4(E + i);
        const double* const* Dg = D + i;
        // An isotropic elasticity matrix is zero outside its normal block and its shear
        // diagonal, and a running sum that starts at +0 is never -0, so adding the zero
        // products 0 * eps changes no bit while the strains are finite: those terms are
        // left out. A strain that is not finite takes every product, as the one-brick
        // code does.
        bool finite = true;
        for (int r = 0; r < 6; ++r)
            for (int l = 0; l < 4; ++l) finite = finite && eps[r][l] - eps[r][l] == 0.0;
        V4 sig[6], s[6];
        for (int r = 0; r < 6; ++r) {
            // Finite strains: the normal rows take columns 0..2, the shear rows their diagonal.
            const int q0 = finite && r >= 3 ? r : 0, q1 = !finite ? 6 : r < 3 ? 3 : r + 1;
            V4 sum = Splat4(0.0), eq = Splat4(0.0);
            for (int q = q0; q < q1; ++q) {
                const int k = 6 * r + q;
                sum += V4{Dg[0][k], Dg[1][k], Dg[2][k], Dg[3][k]} * eps[q];
                eq += Splat4(c.Deq[k]) * eps[q];
            }
            sig[r] = e * sum;
            s[r] = e * eq;
        }
        const V4 a = sig[0] - sig[1], b = sig[1] - sig[2], d = sig[2] - sig[0];
        const V4 m2 = Splat4(0.5) * (a * a + b * b + d * d) +
                      Splat4(3.0) * (sig[3] * sig[3] + sig[4] * sig[4] + sig[5] * sig[5]);
        const V4 q2 = s[0] * s[0] + s[1] * s[1] + s[2] * s[2] + Splat4(0.5) * (s[3] * s[3] + s[4] * s[4] + s[5] * s[5]);
        for (int l = 0; l < 4; ++l) {
            double* st = strain + 6 * (i + l);
            double* ss = stress + 6 * (i + l);
            for (int r = 0; r < 6; ++r) {
                st[r] = eps[kVoigt[r]][l];
                ss[r] = sig[kVoigt[r]][l];
            }
            mises[i + l] = std::sqrt(m2[l]);
            equivalent[i + l] = mat[i + l] > 0 || E[i + l] == 0.0 ? 0.0 : std::sqrt(q2[l]) / E[i + l];
        }
    }
}

// Element-centre strain and stress of a level, Voigt order xx, yy, (zz, yz, xz,) xy.
class CentreFields {
public:
    CentreFields(const MGBlock& lv, const MaterialView& mats) : lv_(lv), mats_(mats), solid_(LevelDim(lv) == 3) {
        if (!solid_) return;
        double B[144];
        GetBatXYZ3d(lv.la, lv.lb, lv.lc, lv.la / 2, lv.lb / 2, lv.lc / 2, B);
        for (int r = 0; r < 6; ++r) {
            rows_[r].count = 0;
            for (int c = 0; c < 24; ++c)
                if (B[r + 6 * c] != 0.0) {
                    rows_[r].dof[rows_[r].count] = c;
                    rows_[r].coef[rows_[r].count++] = B[r + 6 * c];
                }
        }
        BuildMaterialMatrix3d(kEqNu, Deq_.data());
        const long plane = static_cast<long>(lv.nnx) * lv.nny;
        const long off[8] = {0, 1, 1L + lv.nnx, lv.nnx, plane, plane + 1, plane + 1 + lv.nnx, plane + lv.nnx};
        std::copy(off, off + 8, off_);
    }

    int Components() const { return solid_ ? 6 : 3; }

    // The fields of elements e0..e0+count-1 of one row of a solid level, into the
    // buffers at element e0 (as Element does, four bricks at a time where their
    // materials are in the table). D: room for count matrix pointers.
    void SolidRow(long e0, long count, const double** D, double* strain, double* stress, double* mises,
                  double* equivalent) const {
        const MGBlock& l = lv_;
        const long row = e0 / l.nex, k = row / l.ney, j = row - k * l.ney, i0 = e0 - row * l.nex;
        const long n = i0 + j * l.nnx + k * static_cast<long>(l.nnx) * l.nny;
        long done = 0;
        const SolidCentre c{rows_, off_, Deq_.data()};
        while (done < count) {
            // The next run of groups of four whose materials are all in the table.
            long end = done;
            while (end + 4 <= count) {
                bool known = true;
                for (long q = end; q < end + 4; ++q) {
                    const int m = l.EModulInt[e0 + q];
                    known = known && m >= 0 && static_cast<size_t>(m) < mats_.D.size();
                    if (known) D[q] = mats_.D[m].data();
                }
                if (!known) break;
                end += 4;
            }
            if (end > done) {
                SolidCentreGroups(c, (end - done) / 4, l.Ux + n + done, l.Uy + n + done, l.Uz + n + done,
                                  l.EModul + e0 + done, l.EModulInt + e0 + done, D + done, strain + 6 * done,
                                  stress + 6 * done, mises + done, equivalent + done);
                done = end;
                continue;
            }
            const long stop = std::min(count, done + 4);
            for (; done < stop; ++done)
                Element(e0 + done, strain + 6 * done, stress + 6 * done, mises + done, equivalent + done);
        }
    }

    // Strain (engineering shears) in the element order: plane exx, eyy, gxy; solid exx,
    // eyy, ezz, gxy, gyz, gzx.
    void Strain(long e, double* eps) const {
        const MGBlock& l = lv_;
        if (!solid_) {
            const long j = e / l.nex, i = e - j * l.nex, n = i + j * l.nnx;
            const double* ux = l.Ux;
            const double* uy = l.Uy;
            const double uxBL = ux[n], uxBR = ux[n + 1], uxTR = ux[n + l.nnx + 1], uxTL = ux[n + l.nnx];
            const double uyBL = uy[n], uyBR = uy[n + 1], uyTR = uy[n + l.nnx + 1], uyTL = uy[n + l.nnx];
            eps[0] = (uxBR - uxBL + uxTR - uxTL) / (2 * l.la);
            eps[1] = (uyTL - uyBL + uyTR - uyBR) / (2 * l.lb);
            eps[2] = (uxTL + uxTR - uxBL - uxBR) / (2 * l.lb) + (uyBR + uyTR - uyBL - uyTL) / (2 * l.la);
            return;
        }
        const long row = e / l.nex, i = e - row * l.nex;
        const long k = row / l.ney, j = row - k * l.ney;
        const long n = i + j * l.nnx + k * static_cast<long>(l.nnx) * l.nny;
        double u[24];
        for (int c = 0; c < 8; ++c) {
            u[3 * c] = l.Ux[n + off_[c]];
            u[3 * c + 1] = l.Uy[n + off_[c]];
            u[3 * c + 2] = l.Uz[n + off_[c]];
        }
        for (int r = 0; r < 6; ++r) {
            double s = 0.0;
            for (int t = 0; t < rows_[r].count; ++t) s += rows_[r].coef[t] * u[rows_[r].dof[t]];
            eps[r] = s;
        }
    }

    // Voigt strain, stress, von Mises stress and (solid only) equivalent strain of
    // element e, from one strain; a null pointer skips that field.
    void Element(long e, double* strain, double* stress, double* mises, double* equivalent) const {
        const MGBlock& l = lv_;
        double eps[6];
        Strain(e, eps);
        const int m = l.EModulInt[e];
        const double E = l.EModul[e];
        if (!solid_) {
            const double nu = mats_.Nu(m);
            const double f = E / (1.0 - nu * nu);
            const double sxx = f * (eps[0] + nu * eps[1]), syy = f * (eps[1] + nu * eps[0]);
            const double txy = f * (1.0 - nu) / 2.0 * eps[2];
            if (strain) std::copy(eps, eps + 3, strain);
            if (stress) stress[0] = sxx, stress[1] = syy, stress[2] = txy;
            if (mises) *mises = std::sqrt(sxx * sxx - sxx * syy + syy * syy + 3.0 * txy * txy);
            return;
        }
        double sig[6];
        if (m >= 0 && static_cast<size_t>(m) < mats_.D.size()) {
            const double* D = mats_.D[m].data();
            for (int r = 0; r < 6; ++r) {
                double s = 0.0;
                for (int c = 0; c < 6; ++c) s += D[6 * r + c] * eps[c];
                sig[r] = E * s;
            }
        } else {
            for (double& s : sig) s = std::numeric_limits<double>::quiet_NaN();
        }
        // Element order exx, eyy, ezz, gxy, gyz, gzx to Voigt xx, yy, zz, yz, xz, xy.
        static constexpr int kVoigt[6] = {0, 1, 2, 4, 5, 3};
        for (int r = 0; r < 6; ++r) {
            if (strain) strain[r] = eps[kVoigt[r]];
            if (stress) stress[r] = sig[kVoigt[r]];
        }
        if (mises) {
            const double a = sig[0] - sig[1], b = sig[1] - sig[2], c = sig[2] - sig[0];
            *mises = std::sqrt(0.5 * (a * a + b * b + c * c) + 3.0 * (sig[3] * sig[3] + sig[4] * sig[4] + sig[5] * sig[5]));
        }
        if (equivalent) *equivalent = m > 0 || E == 0.0 ? 0.0 : SolidEquivalent(eps, E);
    }

private:
    // Equivalent strain of a solid matrix element of strain eps and modulus E (the plane
    // one comes from post/).
    double SolidEquivalent(const double* eps, double E) const {
        double s[6];
        for (int r = 0; r < 6; ++r) {
            double v = 0.0;
            for (int c = 0; c < 6; ++c) v += Deq_[6 * r + c] * eps[c];
            s[r] = E * v;
        }
        return std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2] + 0.5 * (s[3] * s[3] + s[4] * s[4] + s[5] * s[5])) / E;
    }

    const MGBlock& lv_;
    const MaterialView& mats_;
    bool solid_;
    CentreRow rows_[6]{};
    long off_[8]{};
    std::array<double, 36> Deq_{};
};


// Rows r0..r1-1 of rowLen tuples each, on every core but one: the writer thread keeps
// that one busy (with a single core, the two take turns on it). Each row is made by one
// thread whatever the split, so the values never depend on the threads.
template <class PerRow>
void ForRows(long r0, long r1, long rowLen, PerRow&& perRow) {
    const long grain = 1 + 4096 / (rowLen > 0 ? rowLen : 1), n = r1 - r0;
    const int threads = static_cast<int>(std::min<long>(par::Threads() - 1, n / grain));
    if (threads <= 1) {
        for (long r = r0; r < r1; ++r) perRow(r);
        return;
    }
    // Rows go to whichever thread is free; a team that got fewer threads (inside another
    // team) still makes every row.
    std::atomic<long> next{r0};
    par::Team(threads, [&](int, int) {
        for (long r; (r = next.fetch_add(1, std::memory_order_relaxed)) < r1;) perRow(r);
    });
}

std::string Num(double v) { return FormatDouble(v); }


// E * K u of the bricks of one element row: 24 values per brick, rows 3 * local node +
// direction of its matrix. Kt holds each material's unit-modulus matrix transposed
// (entry (row r, column q) at 24 q + r), so that the 24 row sums advance together, four
// rows to a vector: every row is still summed over q = 0..23 in order from 0, then
// scaled by E, the arithmetic of the element-by-element sum, so the values are the same
// to the last bit on any processor.
VTI_AVX2_CLONES void BrickRowForces(
    const int nex, const long* off, const double* ux, const double* uy, const double* uz, const double* E,
    const int* mat, const double* const* Kt, double* out) {
    for (int i = 0; i < nex; ++i) {
        double u[24];
        for (int c = 0; c < 8; ++c) {
            u[3 * c] = ux[i + off[c]];
            u[3 * c + 1] = uy[i + off[c]];
            u[3 * c + 2] = uz[i + off[c]];
        }
        const double* __restrict T = Kt[mat[i]];
        V4 acc[6];
        for (V4& a : acc) a = V4{0.0, 0.0, 0.0, 0.0};
        for (int q = 0; q < 24; ++q) {
            const V4 uq = V4{u[q], u[q], u[q], u[q]};
            for (int b = 0; b < 6; ++b) {
                V4 k;
                __builtin_memcpy(&k, T + 24 * q + 4 * b, sizeof k);
                acc[b] += k * uq;
            }
        }
        const V4 e = V4{E[i], E[i], E[i], E[i]};
        for (int b = 0; b < 6; ++b) {
            const V4 f = e * acc[b];
            __builtin_memcpy(out + 24 * i + 4 * b, &f, sizeof f);
        }
    }
}

// K u of a solid level, made node plane by node plane, in the order of the writer.
// A node's force is the sum of its bricks' shares in brick order (brick layer k - 1
// before layer k, rows and columns ascending), as the element-by-element sum adds them;
// on the node planes k = 8, 16, ... (below the top) the shares of the two layers are
// summed apart and then added, as that sum runs on slabs of eight brick layers. The
// values depend on the grid only, never on the threads.
constexpr int kSlabLayers = 8;
class SolidForces {
public:
    // table: unit-modulus matrices of count materials; element materials outside the
    // table give NaN forces.
    SolidForces(const MGBlock& lv, const MaterialBlock* table, int count) : lv_(lv) {
        transposed_.assign(static_cast<size_t>(count + 1) * 576, std::numeric_limits<double>::quiet_NaN());
        for (int m = 0; m < count; ++m)
            for (int r = 0; r < 24; ++r)
                for (int q = 0; q < 24; ++q) transposed_[576 * m + 24 * q + r] = table[m].StiffMat[24 * r + q];
        const int top = *std::max_element(lv.EModulInt, lv.EModulInt + static_cast<long>(lv.nex) * lv.ney * lv.nez);
        Kt_.resize(std::max(top, count - 1) + 1);
        for (size_t m = 0; m < Kt_.size(); ++m)
            Kt_[m] = transposed_.data() + 576 * (static_cast<int>(m) < count ? m : static_cast<size_t>(count));
        const long plane = static_cast<long>(lv.nnx) * lv.nny;
        const long off[8] = {0, 1, 1L + lv.nnx, lv.nnx, plane, plane + 1, plane + 1 + lv.nnx, plane + lv.nnx};
        std::copy(off, off + 8, off_);
    }

    // Forces of node planes k0..k1-1 as x, y, z per node into out; the calls go up the
    // block in order (k0 is the previous call's k1).
    void Planes(int k0, int k1, double* out) {
        const MGBlock& l = lv_;
        const long nex = l.nex, ney = l.ney, nnx = l.nnx, nny = l.nny;
        const long layer = 24 * nex * ney;
        // Brick layers k0-1..k1-1 (those inside the block) in slots 0..k1-k0; layer k0-1
        // is still held from the last call.
        const int want = k1 - k0 + 1;
        if (static_cast<int>(layers_.size()) < want) layers_.resize(want);
        for (auto& s : layers_)
            if (static_cast<long>(s.size()) < layer) s.resize(layer);
        if (held_ == k0 - 1 && k0 > 0) std::swap(layers_[0], layers_[last_]);
        const int first = held_ == k0 - 1 ? k0 : std::max(0, k0 - 1);
        const int end = std::min(k1, l.nez);
        if (end > first)
            ForRows(0, (end - first) * ney, nex, [&](long r) {
                const long k = first + r / ney, j = r % ney;
                const long e = nex * (j + ney * k), n = nnx * (j + nny * k);
                BrickRowForces(static_cast<int>(nex), off_, l.Ux + n, l.Uy + n, l.Uz + n, l.EModul + e,
                               l.EModulInt + e, Kt_.data(), layers_[k - (k0 - 1)].data() + 24 * nex * j);
            });
        held_ = end - 1;
        last_ = end - 1 - (k0 - 1);
        ForRows(0, static_cast<long>(k1 - k0) * nny, nnx, [&](long r) {
            const int k = k0 + static_cast<int>(r / nny);
            const long j = r % nny;
            const double* below = k > 0 ? layers_[k - 1 - (k0 - 1)].data() : nullptr;
            const double* above = k < l.nez ? layers_[k - (k0 - 1)].data() : nullptr;
            const bool apart = k % kSlabLayers == 0 && k > 0 && k < l.nez;
            double* o = out + 3 * nnx * r;
            for (long i = 0; i < nnx; ++i)
                for (int d = 0; d < 3; ++d) {
                    // Shares of the bricks (i - dx, j - dy) of a layer, local node at (dx, dy).
                    auto add = [&](const double* lay, int l11, int l01, int l10, int l00, double s) {
                        if (j > 0) {
                            const double* row = lay + 24 * nex * (j - 1);
                            if (i > 0) s += row[24 * (i - 1) + 3 * l11 + d];
                            if (i < nex) s += row[24 * i + 3 * l01 + d];
                        }
                        if (j < ney) {
                            const double* row = lay + 24 * nex * j;
                            if (i > 0) s += row[24 * (i - 1) + 3 * l10 + d];
                            if (i < nex) s += row[24 * i + 3 * l00 + d];
                        }
                        return s;
                    };
                    // Below: the node is local node 6, 7, 5, 4 of its bricks; above: 2, 3, 1, 0.
                    double s = below ? add(below, 6, 7, 5, 4, 0.0) : 0.0;
                    if (above) s = apart ? s + add(above, 2, 3, 1, 0, 0.0) : add(above, 2, 3, 1, 0, s);
                    o[3 * i + d] = s;
                }
        });
    }

private:
    const MGBlock& lv_;
    std::vector<double> transposed_;
    std::vector<const double*> Kt_;
    long off_[8]{};
    std::vector<std::vector<double>> layers_;
    int held_ = -2;  // the brick layer in slot last_ after the last call
    int last_ = 0;
};

// The level's element matrices for unit modulus, in a private copy of the table (the
// model's own matrices may be missing or belong to another grid).
class UnitMatrices {
public:
    UnitMatrices(const MGBlock& lv, const MaterialBlock* materials, int count) {
        static const MaterialBlock matrixOnly{};
        const int n = count > 0 && materials ? count : 1;
        table_.resize(n);
        for (int m = 0; m < n; ++m) {
            table_[m] = count > 0 && materials ? materials[m] : matrixOnly;
            table_[m].StiffMat = nullptr;
        }
        built_ = BuildStiffnessMatricesFor(table_.data(), n, lv) == 1;
    }
    ~UnitMatrices() {
        for (MaterialBlock& m : table_) FreeVector(m.StiffMat);
    }
    UnitMatrices(const UnitMatrices&) = delete;
    UnitMatrices& operator=(const UnitMatrices&) = delete;
    bool Built() const { return built_; }
    MaterialBlock* Table() { return table_.data(); }
    int Count() const { return static_cast<int>(table_.size()); }

private:
    std::vector<MaterialBlock> table_;
    bool built_ = false;
};

// Writes at given offsets of a file, each request whole (the kernel may take less at once).
bool WriteAt(int fd, const void* data, size_t size, std::uint64_t at) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::pwrite(fd, p, std::min<size_t>(size, 1UL << 30), static_cast<off_t>(at));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        p += n;
        at += static_cast<std::uint64_t>(n);
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Writes chunks on a thread of its own while the next chunk is made, one chunk at a
// time: Write waits for the chunk before, so a caller that fills two sets of buffers
// in turn may fill a set again as soon as it has handed over the other one. The first
// failure stops every later write and is reported with its errno.
class ChunkWriter {
public:
    struct Piece {
        const void* data;
        size_t size;
        std::uint64_t at;
    };
    explicit ChunkWriter(int fd) : fd_(fd) {}
    ~ChunkWriter() { Wait(); }
    ChunkWriter(const ChunkWriter&) = delete;
    ChunkWriter& operator=(const ChunkWriter&) = delete;
    // Waits for the chunk before, then writes the pieces in the background; false
    // (and nothing written) once a write has failed.
    bool Write(std::vector<Piece> pieces) {
        if (!Wait()) return false;
        pending_ = std::async(std::launch::async, [fd = fd_, pieces = std::move(pieces)] {
            for (const Piece& p : pieces)
                if (!WriteAt(fd, p.data, p.size, p.at)) return errno ? errno : EIO;
            return 0;
        });
        return true;
    }
    // Waits for every write; on a failure sets errno to its cause and returns false.
    bool Finish() {
        if (Wait()) return true;
        errno = error_;
        return false;
    }

private:
    bool Wait() {
        if (pending_.valid()) {
            const int e = pending_.get();
            if (e && !error_) error_ = e;
        }
        return error_ == 0;
    }
    int fd_;
    std::future<int> pending_;
    int error_ = 0;
};

// One declared array: its place in the appended block.
struct Array {
    const char* name;
    const char* type;  // VTK type name
    int valueBytes;
    int components;
    std::vector<const char*> componentNames;  // empty: none declared
    std::uint64_t offset = 0;                 // of its byte count in the appended block
    std::uint64_t bytes = 0;                  // of its values
};

}  // namespace

bool WriteVti(const std::string& path, const MGBlock& lv, const MaterialBlock* materials, int count, bool results,
              std::string* why) {
    const bool solid = LevelDim(lv) == 3;
    const long nex = lv.nex, ney = lv.ney, nez = solid ? lv.nez : 0;
    const long nnx = lv.nnx, nny = lv.nny, nnz = solid ? lv.nnz : 1;
    const long cellRows = ney * (solid ? nez : 1), pointRows = nny * nnz;
    if (nex < 1 || ney < 1 || (solid && nez < 1) || !lv.EModul || !lv.EModulInt || (results && !lv.U)) {
        *why = "the grid holds no elements";
        return false;
    }

    // 1. What the fields read of the material table.
    MaterialView mats;
    const int n = count > 0 && materials ? count : 1;
    mats.nu.resize(n, 0.0);
    if (count > 0 && materials)
        for (int m = 0; m < n; ++m) mats.nu[m] = materials[m].Nu;
    if (solid) {
        mats.D.resize(n);
        for (int m = 0; m < n; ++m) BuildMaterialMatrix3d(mats.nu[m], mats.D[m].data());
    }
    const CentreFields centre(lv, mats);
    const int tc = centre.Components();

    // 2. The element matrices of the node forces.
    std::unique_ptr<UnitMatrices> unit;
    if (results) {
        unit = std::make_unique<UnitMatrices>(lv, materials, count);
        if (!unit->Built()) {
            *why = "not enough memory for the element matrices";
            return false;
        }
    }

    // 3. The arrays, in the order of the file.
    const std::vector<const char*> tensorNames = solid ? std::vector<const char*>{"XX", "YY", "ZZ", "YZ", "XZ", "XY"}
                                                       : std::vector<const char*>{"XX", "YY", "XY"};
    const std::vector<const char*> xyz = {"X", "Y", "Z"};
    enum { kDisplacement, kPrescribed, kInternal, kReaction };
    enum { kMaterial, kModulus, kPoisson, kStrain, kStress, kMises, kEquivalent };
    std::vector<Array> points, cells;
    if (results) {
        points.push_back({"Displacement", "Float64", 8, 3, xyz, 0, 0});
        points.push_back({"Prescribed", "UInt8", 1, 3, xyz, 0, 0});
        points.push_back({"InternalForce", "Float64", 8, 3, xyz, 0, 0});
        if (lv.BCFlag) points.push_back({"ReactionForce", "Float64", 8, 3, xyz, 0, 0});
    }
    cells.push_back({"MaterialNumber", "Int32", 4, 1, {}, 0, 0});
    cells.push_back({"YoungsModulus", "Float64", 8, 1, {}, 0, 0});
    cells.push_back({"PoissonsRatio", "Float64", 8, 1, {}, 0, 0});
    if (results) {
        cells.push_back({"Strain", "Float64", 8, tc, tensorNames, 0, 0});
        cells.push_back({"Stress", "Float64", 8, tc, tensorNames, 0, 0});
        cells.push_back({"VonMisesStress", "Float64", 8, 1, {}, 0, 0});
        cells.push_back({"EquivalentStrain", "Float64", 8, 1, {}, 0, 0});
    }

    // 4. The header, with each array's offset into the appended block.
    const std::string extent = "0 " + std::to_string(nex) + " 0 " + std::to_string(ney) + " 0 " + std::to_string(nez);
    std::string head = "<?xml version=\"1.0\"?>\n"
                       "<VTKFile type=\"ImageData\" version=\"1.0\" byte_order=\"LittleEndian\" "
                       "header_type=\"UInt64\">\n";
    head += "  <ImageData WholeExtent=\"" + extent + "\" Origin=\"0 0 0\" Spacing=\"" + Num(lv.la) + " " +
            Num(lv.lb) + " " + (solid ? Num(lv.lc) : std::string("1")) + "\">\n";
    head += "    <Piece Extent=\"" + extent + "\">\n";
    std::uint64_t offset = 0;
    auto declare = [&](std::vector<Array>& list, long tuples) {
        for (Array& a : list) {
            head += std::string("        <DataArray type=\"") + a.type + "\" Name=\"" + a.name + "\"";
            if (a.components > 1) head += " NumberOfComponents=\"" + std::to_string(a.components) + "\"";
            for (size_t c = 0; c < a.componentNames.size(); ++c)
                head += " ComponentName" + std::to_string(c) + "=\"" + a.componentNames[c] + "\"";
            head += " format=\"appended\" offset=\"" + std::to_string(offset) + "\"/>\n";
            a.offset = offset;
            a.bytes = static_cast<std::uint64_t>(tuples) * a.components * a.valueBytes;
            offset += sizeof(std::uint64_t) + a.bytes;
        }
    };
    if (!points.empty()) {
        head += "      <PointData Vectors=\"Displacement\">\n";
        declare(points, pointRows * nnx);
        head += "      </PointData>\n";
    }
    head += "      <CellData Scalars=\"MaterialNumber\">\n";
    declare(cells, cellRows * nex);
    head += "      </CellData>\n    </Piece>\n  </ImageData>\n  <AppendedData encoding=\"raw\">\n   _";

    // 5. The file. Every array's place is known, so the arrays that come from the same
    //    values are made together, a chunk of rows at a time, and each chunk is written
    //    at its array's place: the four node arrays in one pass over the nodes (the
    //    forces once for both force arrays), the cell arrays in one over the elements
    //    (one strain per element for all four strain-based arrays). A chunk is written
    //    on the writer thread while the next is made into the other set of buffers; the
    //    buffers hold one chunk each and are used again two chunks later.
    auto write = [&](std::FILE* file) {
        const int fd = ::fileno(file);  // written at offsets only; the stream buffers nothing
        const std::uint64_t data = head.size();
        if (!WriteAt(fd, head.data(), head.size(), 0)) return false;
        // Chunk buffers, two sets (declared before the writer, which waits for its
        // writes when it goes): five arrays of doubles and one of bytes each.
        std::vector<double> buf[2][5];
        std::vector<unsigned char> bytes[2];
        int set = 0;
        ChunkWriter writer(fd);
        // The byte counts of a list of arrays.
        auto counts = [&](const std::vector<Array>& list) {
            std::vector<ChunkWriter::Piece> pieces;
            for (const Array& a : list) pieces.push_back({&a.bytes, sizeof a.bytes, data + a.offset});
            return pieces;
        };
        // The piece of array a from tuple t0 on.
        auto piece = [&](const Array& a, const void* values, long t0, long tuples) {
            const std::uint64_t tupleBytes = static_cast<std::uint64_t>(a.components) * a.valueBytes;
            return ChunkWriter::Piece{values, static_cast<size_t>(tuples * tupleBytes),
                                      data + a.offset + sizeof(std::uint64_t) + t0 * tupleBytes};
        };

        // 5a. Node arrays: rows of nnx nodes (whole node planes in the solid).
        if (results) {
            const long nodes = lv.NumNodes;
            const long planeRows = solid ? nny : 1;
            const long step = planeRows * std::max(1L, kChunkValues / (3 * nnx * planeRows));
            const size_t chunk = static_cast<size_t>(3 * nnx * std::min(step, pointRows));
            std::unique_ptr<SolidForces> solidForces;
            if (solid) solidForces = std::make_unique<SolidForces>(lv, unit->Table(), unit->Count());
            const nodeforce::PerMaterial mat{unit->Table(), lv.EModulInt};
            const int* f = lv.BCFlag;
            for (long r0 = 0; r0 < pointRows; r0 += step, set ^= 1) {
                for (int b = 0; b < 3; ++b) buf[set][b].resize(chunk);
                bytes[set].resize(chunk);
                const long r1 = std::min(pointRows, r0 + step), p0 = r0 * nnx;
                double* disp = buf[set][0].data();
                double* force = buf[set][1].data();
                double* reaction = buf[set][2].data();
                unsigned char* flags = bytes[set].data();
                if (solid) solidForces->Planes(static_cast<int>(r0 / nny), static_cast<int>(r1 / nny), force);
                ForRows(r0, r1, nnx, [&](long r) {
                    if (!solid)
                        nodeforce::ForRows<false>(static_cast<int>(nnx), static_cast<int>(nny), mat, lv.EModul, lv.Ux,
                                                  lv.Uy,
                                                  [&](int p, const nodeforce::NodeSum& s) {
                                                      force[3 * (p - p0)] = s.Fx;
                                                      force[3 * (p - p0) + 1] = s.Fy;
                                                      force[3 * (p - p0) + 2] = 0.0;
                                                  },
                                                  static_cast<int>(r), static_cast<int>(r + 1));
                    for (long p = r * nnx; p < (r + 1) * nnx; ++p) {
                        const long o = 3 * (p - p0);
                        disp[o] = lv.Ux[p];
                        disp[o + 1] = lv.Uy[p];
                        disp[o + 2] = solid ? lv.Uz[p] : 0.0;
                        const bool fixed[3] = {f && f[p] != 0, f && f[p + nodes] != 0,
                                               f && solid && f[p + 2 * nodes] != 0};
                        for (int d = 0; d < 3; ++d) {
                            flags[o + d] = fixed[d];
                            reaction[o + d] = fixed[d] ? force[o + d] : 0.0;
                        }
                    }
                });
                const long tuples = (r1 - r0) * nnx;
                std::vector<ChunkWriter::Piece> pieces = r0 == 0 ? counts(points) : std::vector<ChunkWriter::Piece>();
                pieces.push_back(piece(points[kDisplacement], disp, p0, tuples));
                pieces.push_back(piece(points[kPrescribed], flags, p0, tuples));
                pieces.push_back(piece(points[kInternal], force, p0, tuples));
                if (f) pieces.push_back(piece(points[kReaction], reaction, p0, tuples));
                if (!writer.Write(std::move(pieces))) break;
            }
        }

        // 5b. Cell arrays: rows of nex elements. The material numbers and moduli are
        //     written from the level's own arrays.
        const long cellsAll = cellRows * nex;
        const long step = std::max(1L, kChunkValues / (nex * (results ? tc : 1)));
        const size_t chunk = static_cast<size_t>(nex * std::min(step, cellRows));
        std::vector<const double*> matrices(solid ? chunk : 0);
        for (long r0 = 0; r0 < cellRows; r0 += step, set ^= 1) {
            buf[set][0].resize(chunk);
            if (results) {
                buf[set][1].resize(chunk * tc);
                buf[set][2].resize(chunk * tc);
                buf[set][3].resize(chunk);
                buf[set][4].resize(chunk);
            }
            const long r1 = std::min(cellRows, r0 + step), e0 = r0 * nex;
            double* nu = buf[set][0].data();
            double* strain = buf[set][1].data();
            double* stress = buf[set][2].data();
            double* mises = buf[set][3].data();
            double* eq = buf[set][4].data();
            ForRows(r0, r1, nex, [&](long r) {
                const long o = r * nex - e0;
                for (long e = r * nex; e < (r + 1) * nex; ++e) nu[e - e0] = mats.Nu(lv.EModulInt[e]);
                if (results && solid)
                    centre.SolidRow(r * nex, nex, matrices.data() + o, strain + o * tc, stress + o * tc, mises + o,
                                    eq + o);
                else if (results)
                    for (long e = r * nex; e < (r + 1) * nex; ++e)
                        centre.Element(e, strain + (e - e0) * tc, stress + (e - e0) * tc, mises + (e - e0), nullptr);
                // A row of plane elements is a plane grid of two node rows.
                if (results && !solid)
                    PostEqStrainCenter(static_cast<int>(nnx), 2, lv.la, lv.lb, lv.Ux + r * nnx, lv.Uy + r * nnx,
                                       lv.EModul + r * nex, lv.EModulInt + r * nex, eq + (r * nex - e0));
            });
            const long tuples = (r1 - r0) * nex;
            std::vector<ChunkWriter::Piece> pieces;
            if (r0 == 0) {
                pieces = counts(cells);
                pieces.push_back(piece(cells[kMaterial], lv.EModulInt, 0, cellsAll));
                pieces.push_back(piece(cells[kModulus], lv.EModul, 0, cellsAll));
            }
            pieces.push_back(piece(cells[kPoisson], nu, e0, tuples));
            if (results)
                for (auto [k, values] : {std::pair{kStrain, strain}, {kStress, stress}, {kMises, mises}, {kEquivalent, eq}})
                    pieces.push_back(piece(cells[k], values, e0, tuples));
            if (!writer.Write(std::move(pieces))) break;
        }
        if (!writer.Finish()) return false;
        static const char tail[] = "\n  </AppendedData>\n</VTKFile>\n";
        return WriteAt(fd, tail, sizeof tail - 1, data + offset);
    };
    auto fill = [&](std::FILE* file) {
        try {
            return write(file);
        } catch (const std::bad_alloc&) {
            errno = ENOMEM;
            return false;
        } catch (const std::system_error& e) {  // no writer thread to be had
            errno = e.code().value() != 0 ? e.code().value() : EAGAIN;
            return false;
        }
    };
    std::string error;
    const WriteResult r = WriteFileReplacing(path, fill, &error);
    if (r == WriteResult::kOk) return true;
    *why = r == WriteResult::kCannotOpen ? "no file can be created there" : error;
    return false;
}
