// Corner values of a solid level through PostMainLoop (the hand-over to the bricks):
// strains against the analytic strains of trilinear displacement fields, which the
// bricks reproduce exactly, so every corner has its own exact value; stresses against
// Lame's form sigma = lambda tr(eps) I + mu eps (shear: tau = mu gamma) with each
// element's own modulus and Poisson's ratio; node and element fields; names without
// a solid computation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "core/solve_block.h"
#include "graphics/graphic_block.h"
#include "meso/materials.h"
#include "post/corner_fields.h"
#include "post/corner_fields3d.h"
#include "support/capture.h"

namespace {

constexpr double kTol = 1e-12;  // relative to the size of the expected value, plus the same absolute

// Corner k of element (i, j, k) sits at node offset (dx, dy, dz).
constexpr int kDx[8] = {0, 1, 1, 0, 0, 1, 1, 0};
constexpr int kDy[8] = {0, 0, 1, 1, 0, 0, 1, 1};
constexpr int kDz[8] = {0, 0, 0, 0, 1, 1, 1, 1};

// A 3 x 2 x 2 brick grid on 1.5 x 0.8 x 1.2 (unequal edges: 0.5, 0.4, 0.6) installed
// as the whole hierarchy, with a material table of the given (E, nu) entries.
class SolidLevel {
public:
    explicit SolidLevel(const std::vector<std::pair<double, double>>& materials) {
        InitGraphicBlock();
        InitSolveBlock();
        PutGetModelDim(0, 3);
        sb = GetSolveBlock();
        InitMGData(&sb->Levels, 1);
        InitMGBlock2and3d(1.5, 0.8, 1.2, 3, 2, 2, 3, &sb->Levels[0]);
        sb->NumLevels = 1;
        sb->MeshFlag = 1;
        lv = &sb->Levels[0];
        MaterialBlock* m = nullptr;
        InitMaterialBlock(static_cast<int>(materials.size()), &m);
        for (size_t k = 0; k < materials.size(); ++k) {
            m[k].EModulMat = materials[k].first;
            m[k].Nu = materials[k].second;
        }
        InstallMaterialTable(m, static_cast<int>(materials.size()));
        GetGraphicBlock()->ShowLevel = 0;
    }
    ~SolidLevel() {
        ReleaseSolveBlock(sb);
        PutGetModelDim(0, 2);
    }
    SolidLevel(const SolidLevel&) = delete;
    SolidLevel& operator=(const SolidLevel&) = delete;

    // u(x, y, z) at every node.
    void Displace(const std::function<void(double, double, double, double*)>& u) {
        for (int k = 0; k < lv->nnz; ++k)
            for (int j = 0; j < lv->nny; ++j)
                for (int i = 0; i < lv->nnx; ++i) {
                    const int n = i + j * lv->nnx + k * lv->nnx * lv->nny;
                    double v[3];
                    u(i * lv->la, j * lv->lb, k * lv->lc, v);
                    lv->Ux[n] = v[0];
                    lv->Uy[n] = v[1];
                    lv->Uz[n] = v[2];
                }
    }
    // Runs the view's post-processing for name.
    std::string Post(const char* name) {
        std::snprintf(GetGraphicBlock()->SelectObject, 36, "%s", name);
        return CaptureStdout(PostMainLoop);
    }
    double Corner(int c, int e) const {
        const double* P[8] = {lv->PostValue0, lv->PostValue1, lv->PostValue2, lv->PostValue3,
                              lv->PostValue4, lv->PostValue5, lv->PostValue6, lv->PostValue7};
        return P[c][e];
    }
    // Calls f(e, c, x, y, z) for corner c of every element e at its position.
    void ForEachCorner(const std::function<void(int, int, double, double, double)>& f) const {
        for (int k = 0; k < lv->nez; ++k)
            for (int j = 0; j < lv->ney; ++j)
                for (int i = 0; i < lv->nex; ++i)
                    for (int c = 0; c < 8; ++c)
                        f(i + j * lv->nex + k * lv->nex * lv->ney, c, (i + kDx[c]) * lv->la,
                          (j + kDy[c]) * lv->lb, (k + kDz[c]) * lv->lc);
    }

    SolveBlock* sb = nullptr;
    MGBlock* lv = nullptr;
};

// Strains (exx, eyy, ezz, gxy, gyz, gzx) of u = A p + (a, b, c) xyz at p = (x, y, z).
struct TrilinearField {
    double A[3][3];
    double a, b, c;
    void operator()(double x, double y, double z, double* u) const {
        for (int r = 0; r < 3; ++r) u[r] = A[r][0] * x + A[r][1] * y + A[r][2] * z;
        u[0] += a * x * y * z;
        u[1] += b * x * y * z;
        u[2] += c * x * y * z;
    }
    void Strain(double x, double y, double z, double* eps) const {
        const double dux[3] = {A[0][0] + a * y * z, A[0][1] + a * x * z, A[0][2] + a * x * y};
        const double duy[3] = {A[1][0] + b * y * z, A[1][1] + b * x * z, A[1][2] + b * x * y};
        const double duz[3] = {A[2][0] + c * y * z, A[2][1] + c * x * z, A[2][2] + c * x * y};
        eps[0] = dux[0];
        eps[1] = duy[1];
        eps[2] = duz[2];
        eps[3] = dux[1] + duy[0];
        eps[4] = duy[2] + duz[1];
        eps[5] = duz[0] + dux[2];
    }
};

const char* const kStrainNames[6] = {"Strain Exx", "Strain Eyy", "Strain Ezz",
                                     "Strain Exy", "Strain Eyz", "Strain Exz"};
const char* const kStressNames[6] = {"Stress Sxx", "Stress Syy", "Stress Szz",
                                     "Stress Sxy", "Stress Syz", "Stress Sxz"};

}  // namespace

// Uniform exx = s: s at all eight corners of every element for "Strain Exx", 0 for the
// five others. A general trilinear field: every corner its own exact strain, so a
// corner that took the matrix of another node, or a swapped edge length, shows.
TEST(PostMainLoop3d, CornerStrainsOfLinearAndTrilinearFields) {
    const double s = 1e-3;
    const TrilinearField cases[] = {
        {{{s, 0, 0}, {0, 0, 0}, {0, 0, 0}}, 0, 0, 0},
        {{{0.3, -0.7, 0.2}, {1.1, -0.4, 0.9}, {-0.6, 0.5, 0.8}}, 1.3, -2.1, 0.7},
    };
    SolidLevel m({{100.0, 0.2}});
    for (const TrilinearField& f : cases) {
        m.Displace(f);
        for (int comp = 0; comp < 6; ++comp) {
            SCOPED_TRACE(kStrainNames[comp]);
            EXPECT_EQ(m.Post(kStrainNames[comp]), "");  // nothing printed, no smoothing line
            m.ForEachCorner([&](int e, int c, double x, double y, double z) {
                double eps[6];
                f.Strain(x, y, z, eps);
                EXPECT_NEAR(m.Corner(c, e), eps[comp], kTol * (1.0 + std::fabs(eps[comp])))
                    << "element " << e << " corner " << c;
            });
        }
    }
    // The uniform case by hand: exactly s, and zero for the others.
    m.Displace(cases[0]);
    m.Post("Strain Exx");
    m.ForEachCorner([&](int e, int c, double, double, double) { EXPECT_NEAR(m.Corner(c, e), s, 1e-15); });
    m.Post("Strain Exz");
    m.ForEachCorner([&](int e, int c, double, double, double) { EXPECT_EQ(m.Corner(c, e), 0.0); });
}

// Neighbouring elements of two materials (E 100, nu 0.2 and E 250, nu 0.35, in a
// checkerboard) under one displacement field: each corner's stresses follow its own
// element's E and nu.
TEST(PostMainLoop3d, StressesUseEachElementsOwnModulusAndRatio) {
    const double E[2] = {100.0, 250.0}, nu[2] = {0.2, 0.35};
    SolidLevel m({{E[0], nu[0]}, {E[1], nu[1]}});
    const int nex = m.lv->nex, ney = m.lv->ney;
    for (int k = 0; k < m.lv->nez; ++k)
        for (int j = 0; j < ney; ++j)
            for (int i = 0; i < nex; ++i) {
                const int e = i + j * nex + k * nex * ney, mat = (i + j + k) % 2;
                m.lv->EModulInt[e] = mat;
                m.lv->EModul[e] = E[mat];
            }
    const TrilinearField f{{{0.3, -0.7, 0.2}, {1.1, -0.4, 0.9}, {-0.6, 0.5, 0.8}}, 1.3, -2.1, 0.7};
    m.Displace(f);
    for (int comp = 0; comp < 6; ++comp) {
        SCOPED_TRACE(kStressNames[comp]);
        m.Post(kStressNames[comp]);
        m.ForEachCorner([&](int e, int c, double x, double y, double z) {
            const int mat = m.lv->EModulInt[e];
            const double lambda = E[mat] * nu[mat] / ((1 + nu[mat]) * (1 - 2 * nu[mat]));
            const double mu = E[mat] / (2 * (1 + nu[mat]));
            double eps[6];
            f.Strain(x, y, z, eps);
            const double tr = eps[0] + eps[1] + eps[2];
            const double want = comp < 3 ? lambda * tr + 2 * mu * eps[comp] : mu * eps[comp];
            EXPECT_NEAR(m.Corner(c, e), want, kTol * (1.0 + std::fabs(want)) * 100)
                << "element " << e << " corner " << c;
        });
    }
    // One hand value: uniform exx = 0.01 in material 1 gives
    // sxx = 250 (1 - 0.35) / (1.35 * 0.3) 0.01 = 4.0123456790..., syy = 250 * 0.35 / 0.405 * 0.01.
    m.Displace([](double x, double, double, double* u) { u[0] = 0.01 * x, u[1] = u[2] = 0.0; });
    m.Post("Stress Sxx");
    EXPECT_NEAR(m.Corner(5, 1), 4.012345679012346, 1e-12);
    m.Post("Stress Syy");
    EXPECT_NEAR(m.Corner(2, 1), 2.160493827160494, 1e-12);
    EXPECT_NEAR(m.Corner(2, 0), 100 * 0.2 / (1.2 * 0.6) * 0.01, 1e-12);
}

// Node fields take the value of each corner's node, element fields the element's value
// at all eight corners; a name without a solid computation keeps the previous values.
TEST(PostMainLoop3d, NodeAndElementFieldsAndNamesWithoutARow) {
    SolidLevel m({{100.0, 0.2}, {200.0, 0.3}, {300.0, 0.1}});
    const int nodes = m.lv->NumNodes, ne = m.lv->nex * m.lv->ney * m.lv->nez;
    for (int n = 0; n < nodes; ++n) {
        m.lv->Ux[n] = 1.0 + n;
        m.lv->Uy[n] = -2.0 * n;
        m.lv->Uz[n] = 0.5 * n * n;
    }
    for (int e = 0; e < ne; ++e) {
        m.lv->EModulInt[e] = e % 3;
        m.lv->EModul[e] = 10.0 * e + 1.0;
        m.lv->ColorIndex[e] = 7 * e;
    }
    const int nnx = m.lv->nnx, nny = m.lv->nny;
    auto node = [&](double x, double y, double z) {
        const int i = static_cast<int>(std::lround(x / m.lv->la)), j = static_cast<int>(std::lround(y / m.lv->lb));
        const int k = static_cast<int>(std::lround(z / m.lv->lc));
        return i + j * nnx + k * nnx * nny;
    };
    struct Case {
        const char* name;
        std::function<double(int e, int n)> want;
    };
    const Case cases[] = {
        {"Displacement Ux", [&](int, int n) { return m.lv->Ux[n]; }},
        {"Displacement Uy", [&](int, int n) { return m.lv->Uy[n]; }},
        {"Displacement Uz", [&](int, int n) { return m.lv->Uz[n]; }},
        {"E-Modul", [&](int e, int) { return m.lv->EModul[e]; }},
        {"Material Type", [&](int e, int) { return static_cast<double>(e % 3); }},
        {"Color Index", [&](int e, int) { return 7.0 * e; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m.Post(c.name);
        m.ForEachCorner([&](int e, int k, double x, double y, double z) {
            EXPECT_EQ(m.Corner(k, e), c.want(e, node(x, y, z))) << "element " << e << " corner " << k;
        });
    }
    // "Color Index" is showing; names of the solid menu without a computation here,
    // and "Nothing", leave it (the view draws them as the empty picture).
    const std::vector<double> before(m.lv->PostValues, m.lv->PostValues + 8 * nodes);
    for (const char* name : {"Increment dUx", "Unbalanced Fz", "NLEq Strain", "Nothing"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(m.Post(name), "");
        for (int k = 0; k < 8 * nodes; ++k) ASSERT_EQ(m.lv->PostValues[k], before[k]) << k;
    }
}

// "Mises Stress" and "Eq Strain" of the solid from the analytic strains of a trilinear
// field with Lame's stresses: von Mises of each element's own (E, nu) at every corner;
// the equivalent strain with the fixed ratio 0.2 and every stress cut at 0 for the
// matrix, 0 for aggregate. Uniform compression counts for nothing in the equivalent strain.
TEST(PostMainLoop3d, MisesStressAndEquivalentStrainOfTheSolid) {
    SolidLevel m({{100.0, 0.2}, {300.0, 0.35}});
    const int elements = m.lv->nex * m.lv->ney * m.lv->nez;
    for (int e = 0; e < elements; ++e) {
        m.lv->EModulInt[e] = e % 2;
        m.lv->EModul[e] = e % 2 ? 300.0 : 100.0 + e;
    }
    auto stresses = [](double E, double nu, const double* eps, double* s) {
        const double lambda = E * nu / ((1 + nu) * (1 - 2 * nu)), mu = E / (2 * (1 + nu));
        const double tr = eps[0] + eps[1] + eps[2];
        for (int r = 0; r < 3; ++r) s[r] = lambda * tr + 2 * mu * eps[r];
        for (int r = 3; r < 6; ++r) s[r] = mu * eps[r];
    };
    const TrilinearField fields[] = {
        {{{0.3, -0.7, 0.2}, {1.1, -0.4, 0.9}, {-0.6, 0.5, 0.8}}, 1.3, -2.1, 0.7},
        {{{-1e-3, 0, 0}, {0, -1e-3, 0}, {0, 0, -1e-3}}, 0, 0, 0},  // uniform compression
    };
    for (const TrilinearField& f : fields) {
        m.Displace(f);
        m.Post("Mises Stress");
        m.ForEachCorner([&](int e, int c, double x, double y, double z) {
            double eps[6], s[6];
            f.Strain(x, y, z, eps);
            stresses(m.lv->EModul[e], e % 2 ? 0.35 : 0.2, eps, s);
            const double a = s[0] - s[1], b = s[1] - s[2], d = s[2] - s[0];
            const double want = std::sqrt(0.5 * (a * a + b * b + d * d) + 3 * (s[3] * s[3] + s[4] * s[4] + s[5] * s[5]));
            EXPECT_NEAR(m.Corner(c, e), want, kTol * (1 + want)) << "element " << e << " corner " << c;
        });
        m.Post("Eq Strain");
        m.ForEachCorner([&](int e, int c, double x, double y, double z) {
            double eps[6], s[6];
            f.Strain(x, y, z, eps);
            stresses(m.lv->EModul[e], 0.2, eps, s);
            double sum = 0;
            for (int r = 0; r < 6; ++r) sum += (r < 3 ? 1.0 : 0.5) * std::max(0.0, s[r]) * std::max(0.0, s[r]);
            const double want = e % 2 ? 0.0 : std::sqrt(sum) / m.lv->EModul[e];
            EXPECT_NEAR(m.Corner(c, e), want, kTol * (1 + want)) << "element " << e << " corner " << c;
            if (f.A[0][0] < 0) {
                EXPECT_LT(m.Corner(c, e), 1e-15);  // round-off shear only
            }
        });
    }
}
