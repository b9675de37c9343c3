// VTK XML image data writer. The header lists every array with its offset into one
// appended block; each array follows as a UInt64 byte count and its raw values. Values
// are made row by row (a row: nex elements or nnx nodes along x) into one buffer of
// about a megabyte, on every core, and written as they come, so a 129^3 model needs no
// second copy of its fields. VTK's cell and point orders are the grid's own
// (i + nx*(j + ny*k), x fastest), so no value is reordered.
// Element-centre strains are B(centre) u: in the plane the mean of the two parallel
// edge differences (the mean of the four corner strains of post/corner_fields.h), in
// the solid the brick's strain-displacement matrix at its centre (elements/).
#include "io/vti.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "core/numeric.h"
#include "core/parallel.h"
#include "core/solve_block.h"
#include "elements/element_matrices.h"
#include "io/file_text.h"
#include "post/equivalent_strain.h"
#include "post/internal_forces.h"

static_assert(std::endian::native == std::endian::little,
              "the appended blocks are declared little-endian and written as the machine holds them");

namespace {

constexpr long kChunkValues = 1L << 17;  // values per buffer fill: 1 MB of doubles

// Poisson's ratio 0.2 of the equivalent strain (post/equivalent_strain.h).
constexpr double kEqNu = 0.2;

// One data array. fill(r0, r1, out) writes the tuples of rows r0..r1-1 in index order.
struct Array {
    const char* name;
    const char* type;  // VTK type name
    int valueBytes;
    int components;
    std::vector<const char*> componentNames;  // empty: none declared
    bool cell;                                // cell data, else point data
    std::function<void(long r0, long r1, unsigned char* out)> fill;
};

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

    // Voigt strain, stress and von Mises stress of element e.
    void Element(long e, double* strain, double* stress, double* mises) const {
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
    }

    // Equivalent strain of a solid element (the plane one comes from post/).
    double SolidEquivalent(long e) const {
        const MGBlock& l = lv_;
        const double E = l.EModul[e];
        if (l.EModulInt[e] > 0 || E == 0.0) return 0.0;
        double eps[6], s[6];
        Strain(e, eps);
        for (int r = 0; r < 6; ++r) {
            double v = 0.0;
            for (int c = 0; c < 6; ++c) v += Deq_[6 * r + c] * eps[c];
            s[r] = E * v;
        }
        return std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2] + 0.5 * (s[3] * s[3] + s[4] * s[4] + s[5] * s[5])) / E;
    }

private:
    const MGBlock& lv_;
    const MaterialView& mats_;
    bool solid_;
    CentreRow rows_[6]{};
    long off_[8]{};
    std::array<double, 36> Deq_{};
};

// Rows r0..r1-1 of rowLen tuples each, on every core.
template <class PerRow>
void ForRows(long r0, long r1, long rowLen, PerRow&& perRow) {
    par::For(r1 - r0, 1 + 4096 / (rowLen > 0 ? rowLen : 1), [&](long a, long b) {
        for (long r = r0 + a; r < r0 + b; ++r) perRow(r);
    });
}

std::string Num(double v) { return FormatDouble(v); }

// K u of a solid level: post/'s element-by-element sum on slabs of kSlabLayers element
// layers, all slabs at once, each into its own arrays; then the slabs are added in
// order (neighbours share one node layer). The slabs depend on the grid only, so the
// sums are the same on any number of threads.
constexpr int kSlabLayers = 8;
void SolidForcesBySlabs(const MGBlock& lv, MaterialBlock* table, double* fx, double* fy, double* fz) {
    const long plane = static_cast<long>(lv.nnx) * lv.nny, cellPlane = static_cast<long>(lv.nex) * lv.ney;
    const int slabs = (lv.nez + kSlabLayers - 1) / kSlabLayers;
    std::vector<std::vector<double>> part(slabs);
    par::For(slabs, 1, [&](long s0, long s1) {
        for (long s = s0; s < s1; ++s) {
            const int k0 = static_cast<int>(s) * kSlabLayers, k1 = std::min(lv.nez, k0 + kSlabLayers);
            const long nodes = plane * (k1 - k0 + 1);
            part[s].assign(3 * nodes, 0.0);
            double* p = part[s].data();
            PostRestoringForce3d(lv.nnx, lv.nny, k1 - k0 + 1, table, lv.EModul + k0 * cellPlane,
                                 lv.EModulInt + k0 * cellPlane, lv.Ux + k0 * plane, lv.Uy + k0 * plane,
                                 lv.Uz + k0 * plane, p, p + nodes, p + 2 * nodes);
        }
    });
    std::fill(fx, fx + plane * lv.nnz, 0.0);
    std::fill(fy, fy + plane * lv.nnz, 0.0);
    std::fill(fz, fz + plane * lv.nnz, 0.0);
    for (int s = 0; s < slabs; ++s) {
        const long at = plane * s * kSlabLayers, nodes = static_cast<long>(part[s].size() / 3);
        const double* p = part[s].data();
        for (long n = 0; n < nodes; ++n) {
            fx[at + n] += p[n];
            fy[at + n] += p[n + nodes];
            fz[at + n] += p[n + 2 * nodes];
        }
        std::vector<double>().swap(part[s]);
    }
}

// K u of the level with unit-modulus matrices of a private copy of the table (the
// model's own matrices may be missing or belong to another grid).
bool InternalForces(const MGBlock& lv, const MaterialBlock* materials, int count, std::vector<double>* F) {
    const bool solid = LevelDim(lv) == 3;
    static const MaterialBlock matrixOnly{};
    const int n = count > 0 && materials ? count : 1;
    std::vector<MaterialBlock> table(n);
    for (int m = 0; m < n; ++m) {
        table[m] = count > 0 && materials ? materials[m] : matrixOnly;
        table[m].StiffMat = nullptr;
    }
    const bool built = BuildStiffnessMatricesFor(table.data(), n, lv) == 1;
    if (built) {
        const long nodes = lv.NumNodes;
        F->resize(static_cast<size_t>(nodes) * 3);
        double* fx = F->data();
        double* fy = fx + nodes;
        double* fz = fy + nodes;
        if (solid)
            SolidForcesBySlabs(lv, table.data(), fx, fy, fz);
        else
            PostRestoringForce2(lv.nnx, lv.nny, lv.EModul, lv.EModulInt, table.data(), lv.Ux, lv.Uy, fx, fy);
    }
    for (MaterialBlock& m : table) FreeVector(m.StiffMat);
    return built;
}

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

    // 2. The node forces, once for both force arrays.
    std::vector<double> F;
    if (results && !InternalForces(lv, materials, count, &F)) {
        *why = "not enough memory for the element matrices";
        return false;
    }

    // 3. The arrays.
    std::vector<const char*> tensorNames = solid ? std::vector<const char*>{"XX", "YY", "ZZ", "YZ", "XZ", "XY"}
                                                 : std::vector<const char*>{"XX", "YY", "XY"};
    const std::vector<const char*> xyz = {"X", "Y", "Z"};
    std::vector<Array> cells, points;
    cells.push_back({"MaterialNumber", "Int32", 4, 1, {}, true, [&](long r0, long r1, unsigned char* out) {
                         std::memcpy(out, lv.EModulInt + r0 * nex, sizeof(std::int32_t) * (r1 - r0) * nex);
                     }});
    cells.push_back({"YoungsModulus", "Float64", 8, 1, {}, true, [&](long r0, long r1, unsigned char* out) {
                         std::memcpy(out, lv.EModul + r0 * nex, sizeof(double) * (r1 - r0) * nex);
                     }});
    cells.push_back({"PoissonsRatio", "Float64", 8, 1, {}, true, [&](long r0, long r1, unsigned char* out) {
                         double* o = reinterpret_cast<double*>(out);
                         const long base = r0 * nex;
                         ForRows(r0, r1, nex, [&](long r) {
                             for (long e = r * nex; e < (r + 1) * nex; ++e) o[e - base] = mats.Nu(lv.EModulInt[e]);
                         });
                     }});
    if (results) {
        cells.push_back({"Strain", "Float64", 8, tc, tensorNames, true, [&](long r0, long r1, unsigned char* out) {
                             double* o = reinterpret_cast<double*>(out);
                             const long base = r0 * nex;
                             ForRows(r0, r1, nex, [&](long r) {
                                 for (long e = r * nex; e < (r + 1) * nex; ++e)
                                     centre.Element(e, o + (e - base) * tc, nullptr, nullptr);
                             });
                         }});
        cells.push_back({"Stress", "Float64", 8, tc, tensorNames, true, [&](long r0, long r1, unsigned char* out) {
                             double* o = reinterpret_cast<double*>(out);
                             const long base = r0 * nex;
                             ForRows(r0, r1, nex, [&](long r) {
                                 for (long e = r * nex; e < (r + 1) * nex; ++e)
                                     centre.Element(e, nullptr, o + (e - base) * tc, nullptr);
                             });
                         }});
        cells.push_back({"VonMisesStress", "Float64", 8, 1, {}, true, [&](long r0, long r1, unsigned char* out) {
                             double* o = reinterpret_cast<double*>(out);
                             const long base = r0 * nex;
                             ForRows(r0, r1, nex, [&](long r) {
                                 for (long e = r * nex; e < (r + 1) * nex; ++e)
                                     centre.Element(e, nullptr, nullptr, o + (e - base));
                             });
                         }});
        cells.push_back({"EquivalentStrain", "Float64", 8, 1, {}, true, [&](long r0, long r1, unsigned char* out) {
                             double* o = reinterpret_cast<double*>(out);
                             if (!solid) {
                                 // Rows r0..r1-1 of elements are a plane grid of r1 - r0 + 1 node rows.
                                 PostEqStrainCenter(static_cast<int>(nnx), static_cast<int>(r1 - r0 + 1), lv.la,
                                                    lv.lb, lv.Ux + r0 * nnx, lv.Uy + r0 * nnx, lv.EModul + r0 * nex,
                                                    lv.EModulInt + r0 * nex, o);
                                 return;
                             }
                             const long base = r0 * nex;
                             ForRows(r0, r1, nex, [&](long r) {
                                 for (long e = r * nex; e < (r + 1) * nex; ++e) o[e - base] = centre.SolidEquivalent(e);
                             });
                         }});
        const long nodes = lv.NumNodes;
        const double* fx = F.data();
        // Three components per node from three node arrays (z = 0 in the plane).
        auto vector3 = [&, nodes](const double* x, const double* y, const double* z, const int* flag, bool flagged) {
            return [=](long r0, long r1, unsigned char* out) {
                double* base = reinterpret_cast<double*>(out);
                ForRows(r0, r1, nnx, [&](long r) {
                    for (long p = r * nnx; p < (r + 1) * nnx; ++p) {
                        double* o = base + 3 * (p - r0 * nnx);
                        const bool keep[3] = {!flagged || flag[p] != 0, !flagged || flag[p + nodes] != 0,
                                              !flagged || (z && flag[p + 2 * nodes] != 0)};
                        o[0] = keep[0] ? x[p] : 0.0;
                        o[1] = keep[1] ? y[p] : 0.0;
                        o[2] = z && keep[2] ? z[p] : 0.0;
                    }
                });
            };
        };
        points.push_back({"Displacement", "Float64", 8, 3, xyz, false,
                          vector3(lv.Ux, lv.Uy, solid ? lv.Uz : nullptr, lv.BCFlag, false)});
        points.push_back({"Prescribed", "UInt8", 1, 3, xyz, false, [&, nodes](long r0, long r1, unsigned char* out) {
                              const int* f = lv.BCFlag;
                              ForRows(r0, r1, nnx, [&](long r) {
                                  for (long p = r * nnx; p < (r + 1) * nnx; ++p) {
                                      unsigned char* o = out + 3 * (p - r0 * nnx);
                                      o[0] = f && f[p] != 0;
                                      o[1] = f && f[p + nodes] != 0;
                                      o[2] = f && solid && f[p + 2 * nodes] != 0;
                                  }
                              });
                          }});
        points.push_back({"InternalForce", "Float64", 8, 3, xyz, false,
                          vector3(fx, fx + nodes, solid ? fx + 2 * nodes : nullptr, lv.BCFlag, false)});
        if (lv.BCFlag)
            points.push_back({"ReactionForce", "Float64", 8, 3, xyz, false,
                              vector3(fx, fx + nodes, solid ? fx + 2 * nodes : nullptr, lv.BCFlag, true)});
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
    auto bytesOf = [&](const Array& a) {
        const long tuples = a.cell ? cellRows * nex : pointRows * nnx;
        return static_cast<std::uint64_t>(tuples) * a.components * a.valueBytes;
    };
    auto declare = [&](const std::vector<Array>& list) {
        for (const Array& a : list) {
            head += std::string("        <DataArray type=\"") + a.type + "\" Name=\"" + a.name + "\"";
            if (a.components > 1) head += " NumberOfComponents=\"" + std::to_string(a.components) + "\"";
            for (size_t c = 0; c < a.componentNames.size(); ++c)
                head += " ComponentName" + std::to_string(c) + "=\"" + a.componentNames[c] + "\"";
            head += " format=\"appended\" offset=\"" + std::to_string(offset) + "\"/>\n";
            offset += sizeof(std::uint64_t) + bytesOf(a);
        }
    };
    if (!points.empty()) {
        head += "      <PointData Vectors=\"Displacement\">\n";
        declare(points);
        head += "      </PointData>\n";
    }
    head += "      <CellData Scalars=\"MaterialNumber\">\n";
    declare(cells);
    head += "      </CellData>\n    </Piece>\n  </ImageData>\n  <AppendedData encoding=\"raw\">\n   _";

    // 5. The file: header, then every array in the order declared, chunk by chunk.
    auto fill = [&](std::FILE* f) {
        if (std::fwrite(head.data(), 1, head.size(), f) != head.size()) return false;
        std::unique_ptr<double[]> buffer;
        size_t bufferValues = 0;
        auto write = [&](const Array& a) {
            const std::uint64_t bytes = bytesOf(a);
            if (std::fwrite(&bytes, sizeof bytes, 1, f) != 1) return false;
            const long rows = a.cell ? cellRows : pointRows, rowLen = a.cell ? nex : nnx;
            const long rowValues = rowLen * a.components;
            const long step = std::max(1L, kChunkValues / rowValues);
            const size_t need = static_cast<size_t>(std::min(step, rows) * rowValues);
            if (need > bufferValues) {
                buffer.reset(new (std::nothrow) double[need]);
                bufferValues = buffer ? need : 0;
                if (!buffer) {
                    errno = ENOMEM;
                    return false;
                }
            }
            unsigned char* out = reinterpret_cast<unsigned char*>(buffer.get());
            for (long r0 = 0; r0 < rows; r0 += step) {
                const long r1 = std::min(rows, r0 + step);
                a.fill(r0, r1, out);
                const size_t size = static_cast<size_t>((r1 - r0) * rowValues) * a.valueBytes;
                if (std::fwrite(out, 1, size, f) != size) return false;
            }
            return true;
        };
        for (const Array& a : points)
            if (!write(a)) return false;
        for (const Array& a : cells)
            if (!write(a)) return false;
        static const char tail[] = "\n  </AppendedData>\n</VTKFile>\n";
        return std::fwrite(tail, 1, sizeof tail - 1, f) == sizeof tail - 1;
    };
    std::string error;
    const WriteResult r = WriteFileReplacing(path, fill, &error);
    if (r == WriteResult::kOk) return true;
    *why = r == WriteResult::kCannotOpen ? "no file can be created there" : error;
    return false;
}
