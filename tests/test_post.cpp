// Corner values of the plane level and the table of display fields: corner strains
// and stresses against the analytic strains of bilinear displacement fields (exact at
// the corner nodes), the stresses against plane-stress formulas with each material's
// own Poisson's ratio, smoothing against the mean of the elements around each node,
// the dispatch of every name, and the View menus' names and order byte for byte.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/solve_block.h"
#include "core/win_records.h"
#include "graphics/graphic_block.h"
#include "grid/grid.h"
#include "meso/materials.h"
#include "post/corner_fields.h"
#include "post/display_fields.h"
#include "post/equivalent_strain.h"
#include "support/assembled.h"
#include "support/capture.h"

namespace {

constexpr double kTol = 1e-12;  // relative to the size of the expected value, plus the same absolute

void ExpectClose(double expected, double actual) {
    EXPECT_NEAR(actual, expected, kTol * (1.0 + std::fabs(expected)));
}

const std::vector<std::string> kMenu2d = {
    "Nothing",         "Material Type", "Color Index", "E-Modul",    "Displacement Ux", "Displacement Uy",
    "Strain Exy",      "Strain Exx",    "Strain Eyy",  "Stress Sxx", "Stress Sxy",      "Stress Syy"};
const std::vector<std::string> kMenu3d = {
    "Nothing",       "Material Type", "Color Index",   "E-Modul",       "Displacement Ux", "Displacement Uy",
    "Displacement Uz", "Increment dUx", "Increment dUy", "Increment dUz", "Unbalanced Fx",   "Unbalanced Fy",
    "Unbalanced Fz", "Increment dFx", "Increment dFy", "Increment dFz", "Strain Exx",      "Strain Eyy",
    "Strain Ezz",    "Strain Exy",    "Strain Eyz",    "Strain Exz",    "Stress Sxx",      "Stress Syy",
    "Stress Szz",    "Stress Sxy",    "Stress Syz",    "Stress Sxz",    "Mises Stress",    "Eq Strain",
    "NLEq Strain"};

// Bilinear displacements u = a0 + a1 x + a2 y + a3 x y (both components): every edge
// derivative is exact along its edge, so the corner strains are the analytic strains
// at the corner's node.
struct Bilinear {
    double ux[4], uy[4];
    double Ux(double x, double y) const { return ux[0] + ux[1] * x + ux[2] * y + ux[3] * x * y; }
    double Uy(double x, double y) const { return uy[0] + uy[1] * x + uy[2] * y + uy[3] * x * y; }
    double Exx(double, double y) const { return ux[1] + ux[3] * y; }
    double Eyy(double x, double) const { return uy[2] + uy[3] * x; }
    double Gxy(double x, double y) const { return ux[2] + ux[3] * x + uy[1] + uy[3] * y; }
};

// A plane level of 3 x 2 elements of 0.5 x 0.25 in the holders (la != lb, so a swapped
// length shows), two materials that differ in modulus and Poisson's ratio.
class PlaneLevel : public testing::Test {
protected:
    void SetUp() override {
        assembled::SetUpPlaneModel(3, 2, 1, 1.5, 0.5);
        assembled::InstallPlaneMaterials({{100.0, 0.2}, {300.0, 0.35}});
        sb = GetSolveBlock();
        lv = &sb->Levels[0];
        ne = lv->nex * lv->ney;
        for (int e = 0; e < ne; ++e) {
            lv->EModulInt[e] = (e % 3 == 1) ? 1 : 0;
            lv->EModul[e] = sb->Materials[lv->EModulInt[e]].EModulMat * (1.0 + 0.1 * e);
        }
    }
    void Apply(const Bilinear& f) {
        for (int j = 0; j < lv->nny; ++j)
            for (int i = 0; i < lv->nnx; ++i) {
                lv->Ux[i + j * lv->nnx] = f.Ux(i * lv->la, j * lv->lb);
                lv->Uy[i + j * lv->nnx] = f.Uy(i * lv->la, j * lv->lb);
            }
    }
    double* Corner(int k) const {
        double* c[4] = {lv->PostValue0, lv->PostValue1, lv->PostValue2, lv->PostValue3};
        return c[k];
    }
    // Node (i, j) of corner k of element (ei, ej).
    static void CornerNode(int ei, int ej, int k, int* i, int* j) {
        const int di[4] = {0, 1, 1, 0}, dj[4] = {0, 0, 1, 1};
        *i = ei + di[k];
        *j = ej + dj[k];
    }
    std::string Post(const std::string& name, int smooth, double radius = 0.0) {
        return CaptureStdout([&] { PostLevel(*lv, sb->Materials, name, smooth, radius); });
    }
    void FillCorners(double v) {
        for (int k = 0; k < 4; ++k)
            for (int e = 0; e < ne; ++e) Corner(k)[e] = v + k + 0.01 * e;
    }

    SolveBlock* sb = nullptr;
    MGBlock* lv = nullptr;
    int ne = 0;
};

// 1. Corner strains and stresses equal the analytic values at each corner node.
TEST_F(PlaneLevel, CornerStrainsAndStressesOfBilinearFields) {
    const double s = 1e-3, th = 0.05;
    struct Case {
        const char* what;
        Bilinear f;
    };
    const std::vector<Case> cases = {
        {"uniform exx", {{0, s, 0, 0}, {0, 0, 0, 0}}},
        {"rigid rotation", {{0.3, std::cos(th) - 1, -std::sin(th), 0}, {-0.2, std::sin(th), std::cos(th) - 1, 0}}},
        {"pure shear", {{0, 0, 2 * s, 0}, {0, 0, 0, 0}}},
        {"general bilinear", {{0.1, 2e-3, -1e-3, 4e-3}, {-0.3, 5e-4, 3e-3, -2e-3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Apply(c.f);
        std::vector<std::vector<double>> got;  // Exx Eyy Exy Sxx Syy Sxy Mises; corner k at k*ne + e
        auto take = [&] {
            std::vector<double> v;
            for (int k = 0; k < 4; ++k) v.insert(v.end(), Corner(k), Corner(k) + ne);
            got.push_back(v);
        };
        const double la = lv->la, lb = lv->lb;
        for (auto fn : {PostStrainExx, PostStrainEyy, PostStrainExy}) {
            EXPECT_EQ(1, fn(lv->nnx, lv->nny, la, lb, lv->Ux, lv->Uy, Corner(0), Corner(1), Corner(2), Corner(3)));
            take();
        }
        for (auto fn : {PostStressSxx, PostStressSyy, PostStressSxy, PostStressMises}) {
            EXPECT_EQ(1, fn(lv->nnx, lv->nny, la, lb, lv->Ux, lv->Uy, lv->EModul, lv->EModulInt, sb->Materials,
                            Corner(0), Corner(1), Corner(2), Corner(3)));
            take();
        }
        for (int ej = 0; ej < lv->ney; ++ej)
            for (int ei = 0; ei < lv->nex; ++ei)
                for (int k = 0; k < 4; ++k) {
                    const int e = ei + ej * lv->nex;
                    int i, j;
                    CornerNode(ei, ej, k, &i, &j);
                    const double x = i * la, y = j * lb;
                    const double exx = c.f.Exx(x, y), eyy = c.f.Eyy(x, y), gxy = c.f.Gxy(x, y);
                    // Plane stress with the element's own ratio; shear through G = E/(2(1+nu)).
                    const double E = lv->EModul[e], nu = sb->Materials[lv->EModulInt[e]].Nu;
                    const double sxx = E / (1 - nu * nu) * (exx + nu * eyy);
                    const double syy = E / (1 - nu * nu) * (eyy + nu * exx);
                    const double txy = E / (2 * (1 + nu)) * gxy;
                    const double mises = std::sqrt(sxx * sxx - sxx * syy + syy * syy + 3 * txy * txy);
                    const double expected[7] = {exx, eyy, gxy, sxx, syy, txy, mises};
                    for (int q = 0; q < 7; ++q) {
                        SCOPED_TRACE("quantity " + std::to_string(q) + " element " + std::to_string(e) +
                                     " corner " + std::to_string(k));
                        ExpectClose(expected[q], got[q][k * ne + e]);
                    }
                }
    }
}

// 2. Smoothing: every corner ends with the mean of the element values around its node
//    (four inside, two on an edge, the element's own at a specimen corner).
TEST_F(PlaneLevel, SmoothingAveragesAtSharedNodesAndKeepsSpecimenCorners) {
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> unit(1.0, 2.0);
    for (int e = 0; e < ne; ++e) lv->EModul[e] = 100.0 * unit(rng);
    EXPECT_EQ(Post("E-Modul", 1), "\nsmooth\n");
    for (int ej = 0; ej < lv->ney; ++ej)
        for (int ei = 0; ei < lv->nex; ++ei)
            for (int k = 0; k < 4; ++k) {
                int i, j;
                CornerNode(ei, ej, k, &i, &j);
                double sum = 0;
                int count = 0;
                for (int bj = j - 1; bj <= j; ++bj)
                    for (int bi = i - 1; bi <= i; ++bi)
                        if (bi >= 0 && bi < lv->nex && bj >= 0 && bj < lv->ney) {
                            sum += lv->EModul[bi + bj * lv->nex];
                            ++count;
                        }
                SCOPED_TRACE("element " + std::to_string(ei) + "," + std::to_string(ej) + " corner " +
                             std::to_string(k));
                ExpectClose(sum / count, Corner(k)[ei + ej * lv->nex]);
            }
    EXPECT_EQ(Corner(0)[0], lv->EModul[0]);  // specimen corner: exactly its own value
    EXPECT_EQ(Corner(2)[ne - 1], lv->EModul[ne - 1]);

    // Material numbers are averaged too: a grain boundary shows intermediate values.
    Post("Material Type", 1);
    EXPECT_DOUBLE_EQ(Corner(1)[0], 0.5);  // between element 0 (matrix) and 1 (grain)

    // Without smoothing the element values stay as they are.
    EXPECT_EQ(Post("E-Modul", 0), "\nNONsmooth\n");
    for (int k = 0; k < 4; ++k)
        for (int e = 0; e < ne; ++e) EXPECT_EQ(Corner(k)[e], lv->EModul[e]);
}

// 3. Every name with a computation fills the corners from its own source; names
//    without one (and near misses of real names) leave the arrays as they are.
TEST_F(PlaneLevel, DispatchReachesTheRightSourceForEveryName) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    const int nn = lv->NumNodes;
    for (int n = 0; n < 2 * nn; ++n) {
        lv->U[n] = 1e-3 * unit(rng);
        lv->dU[n] = unit(rng);
        lv->R[n] = unit(rng);
        lv->Z[n] = unit(rng);
    }
    for (int e = 0; e < ne; ++e) lv->ColorIndex[e] = 7 + e;

    auto nodeField = [&](const double* field) {
        std::vector<double> v(4 * ne);
        for (int ej = 0; ej < lv->ney; ++ej)
            for (int ei = 0; ei < lv->nex; ++ei)
                for (int k = 0; k < 4; ++k) {
                    int i, j;
                    CornerNode(ei, ej, k, &i, &j);
                    v[k * ne + ei + ej * lv->nex] = field[i + j * lv->nnx];
                }
        return v;
    };
    auto elemField = [&](auto field) {
        std::vector<double> v(4 * ne);
        for (int k = 0; k < 4; ++k)
            for (int e = 0; e < ne; ++e) v[k * ne + e] = static_cast<double>(field[e]);
        return v;
    };
    std::vector<double> c(4 * ne);
    double* P[4] = {c.data(), c.data() + ne, c.data() + 2 * ne, c.data() + 3 * ne};
    const int nnx = lv->nnx, nny = lv->nny;
    const double la = lv->la, lb = lv->lb;
    auto strain = [&](auto fn) {
        fn(nnx, nny, la, lb, lv->Ux, lv->Uy, P[0], P[1], P[2], P[3]);
        return c;
    };
    auto stress = [&](auto fn) {
        fn(nnx, nny, la, lb, lv->Ux, lv->Uy, lv->EModul, lv->EModulInt, sb->Materials, P[0], P[1], P[2], P[3]);
        return c;
    };
    const double radius = 0.6;
    std::vector<double> centre(ne), nonLocal(ne);
    PostEqStrainCenter(nnx, nny, la, lb, lv->Ux, lv->Uy, lv->EModul, lv->EModulInt, centre.data());
    PostEqStrainNonLocal(nnx, nny, la, lb, lv->EModulInt, radius, centre.data(), nonLocal.data());
    std::vector<double> eq(4 * ne);
    PostEqStrain(nnx, nny, la, lb, lv->Ux, lv->Uy, lv->EModul, lv->EModulInt, eq.data(), eq.data() + ne,
                 eq.data() + 2 * ne, eq.data() + 3 * ne);

    const std::vector<std::pair<std::string, std::vector<double>>> rows = {
        {"E-Modul", elemField(lv->EModul)},
        {"Material Type", elemField(lv->EModulInt)},
        {"Color Index", elemField(lv->ColorIndex)},
        {"Displacement Ux", nodeField(lv->Ux)},
        {"Displacement Uy", nodeField(lv->Uy)},
        {"Increment dUx", nodeField(lv->dUx)},
        {"Increment dUy", nodeField(lv->dUy)},
        {"Unbalanced Fx", nodeField(lv->Rx)},
        {"Unbalanced Fy", nodeField(lv->Ry)},
        {"Increment dFx", nodeField(lv->Zx)},
        {"Increment dFy", nodeField(lv->Zy)},
        {"Strain Exx", strain(PostStrainExx)},
        {"Strain Eyy", strain(PostStrainEyy)},
        {"Strain Exy", strain(PostStrainExy)},
        {"Stress Sxx", stress(PostStressSxx)},
        {"Stress Syy", stress(PostStressSyy)},
        {"Stress Sxy", stress(PostStressSxy)},
        {"Mises Stress", stress(PostStressMises)},
        {"Eq Strain", eq},
        {"NLEq Strain", elemField(nonLocal.data())},
    };
    for (const auto& [name, expected] : rows) {
        SCOPED_TRACE(name);
        FillCorners(-5.0);
        EXPECT_EQ(Post(name, 0, radius), "\nNONsmooth\n");
        for (int k = 0; k < 4; ++k)
            for (int e = 0; e < ne; ++e) EXPECT_DOUBLE_EQ(Corner(k)[e], expected[k * ne + e]);
    }
    for (int e = 0; e < ne; ++e) EXPECT_DOUBLE_EQ(lv->EqStrain[e], centre[e]);  // kept in the level

    const std::vector<std::string> without = {"Nothing",    "Displacement Uz", "Strain Ezz",  "Stress Sxz",
                                              "Stress Sx",  "Stress Sxx ",     "stress sxx",  " Stress Sxx",
                                              "Stress Sxxx", "",               "E-Modul\n"};
    for (const std::string& name : without) {
        SCOPED_TRACE("'" + name + "'");
        FillCorners(-5.0);
        EXPECT_EQ(Post(name, 0), "\nNONsmooth\n");
        for (int k = 0; k < 4; ++k)
            for (int e = 0; e < ne; ++e) EXPECT_EQ(Corner(k)[e], -5.0 + k + 0.01 * e);
    }
}

// 4. PostMainLoop reads the view settings and the solver record, and does nothing
//    where there is nothing to compute.
TEST_F(PlaneLevel, MainLoopReadsTheSettingsAndSkipsWhatIsNotThere) {
    GraphicBlock* gb = GetGraphicBlock();
    Apply({{0, 1e-3, 0, 0}, {0, 0, 0, 0}});
    auto select = [](const char* name) { CaptureStdout([name] { ChangeGraphic_SelectObject(name); }); };
    select("Strain Exx");
    gb->ShowLevel = 0;
    gb->PostSmoothFlag = 0;
    EXPECT_EQ(CaptureStdout(PostMainLoop), "\nNONsmooth\n");
    for (int k = 0; k < 4; ++k) ExpectClose(1e-3, Corner(k)[ne - 1]);

    // A level outside the hierarchy: nothing happens.
    FillCorners(3.0);
    for (int bad : {-1, 1, 7}) {
        gb->ShowLevel = bad;
        EXPECT_EQ(CaptureStdout(PostMainLoop), "");
    }
    gb->ShowLevel = 0;
    EXPECT_EQ(Corner(0)[0], 3.0);

    // The non-local radius comes from the solver record.
    select("NLEq Strain");
    GetAllWinStruct()->Solve->NLRadius = 0.6;
    gb->PostSmoothFlag = 1;
    EXPECT_EQ(CaptureStdout(PostMainLoop), "\nsmooth\n");
    std::vector<double> centre(ne), nonLocal(ne);
    PostEqStrainCenter(lv->nnx, lv->nny, lv->la, lv->lb, lv->Ux, lv->Uy, lv->EModul, lv->EModulInt, centre.data());
    PostEqStrainNonLocal(lv->nnx, lv->nny, lv->la, lv->lb, lv->EModulInt, 0.6, centre.data(), nonLocal.data());
    for (int e = 0; e < ne; ++e) EXPECT_DOUBLE_EQ(lv->EqStrainNonLocal[e], nonLocal[e]);

    // A grid meshed before any structure has no material table: the stresses are the
    // zero of a zero modulus, not a crash.
    assembled::SetUpPlaneModel(3, 2, 1, 1.5, 0.5);
    sb = GetSolveBlock();
    lv = &sb->Levels[0];
    ASSERT_EQ(sb->Materials, nullptr);
    Apply({{0, 1e-3, 0, 0}, {0, 0, 0, 0}});
    FillCorners(3.0);
    gb = GetGraphicBlock();
    for (const char* name : {"Stress Sxx", "Mises Stress"}) {
        select(name);
        CaptureStdout(PostMainLoop);
        for (int k = 0; k < 4; ++k)
            for (int e = 0; e < ne; ++e) EXPECT_EQ(Corner(k)[e], 0.0);
    }
}

TEST(PostMainLoop, NoGridNoOutputNoCrash) {
    assembled::SetUpPlaneModel(2, 2, 1, 1.0, 1.0);
    SolveBlock* sb = GetSolveBlock();
    ReleaseSolveBlock(sb);
    ASSERT_EQ(sb->MeshFlag, 0);
    for (const char* name : {"Nothing", "Stress Sxx", "NLEq Strain", "Displacement Uz"}) {
        CaptureStdout([name] { ChangeGraphic_SelectObject(name); });
        EXPECT_EQ(CaptureStdout(PostMainLoop), "");
    }
}

TEST(PostMainLoop, SolidLevelKeepsItsCornerArrays) {
    assembled::SetUpPlaneModel(2, 2, 1, 1.0, 1.0);
    PutGetModelDim(0, 3);
    MGBlock brick{};
    ASSERT_TRUE(InitMGBlock2and3d(1.0, 1.0, 1.0, 2, 2, 2, &brick));
    PutGetModelDim(0, 2);
    for (int n = 0; n < brick.NumDof; ++n) brick.U[n] = 0.01 * n;
    for (int k = 0; k < 8 * brick.NumNodes; ++k) brick.PostValues[k] = 9.0;
    const std::string out = CaptureStdout([&] { PostLevel(brick, nullptr, "Displacement Ux", 1, 10.0); });
    EXPECT_EQ(out, "");
    for (int k = 0; k < 8 * brick.NumNodes; ++k) EXPECT_EQ(brick.PostValues[k], 9.0);
    FreeMGBlock2and3d(&brick);
}

// 5. The table: menu names and order byte for byte, the names with a plane
//    computation, and lookups by whole name and dimension.
TEST(DisplayFields, MenusNamesAndLookups) {
    struct Menu {
        int dim;
        const std::vector<std::string>* names;
    };
    for (const Menu& m : {Menu{2, &kMenu2d}, Menu{3, &kMenu3d}}) {
        SCOPED_TRACE(m.dim);
        std::vector<std::string> got;
        for (const DisplayField* f : DisplayFieldMenu(m.dim)) got.push_back(f->Name);
        EXPECT_EQ(got, *m.names);
        for (const std::string& name : *m.names) {
            ASSERT_NE(FindDisplayField(name, m.dim), nullptr) << name;
            EXPECT_STREQ(FindDisplayField(name, m.dim)->Name, name.c_str());
        }
    }
    std::vector<std::string> plane;
    for (const DisplayField& f : DisplayFields())
        if (f.Plane) plane.push_back(f.Name);
    const std::vector<std::string> expectedPlane = {
        "Material Type", "Color Index",   "E-Modul",       "Displacement Ux", "Displacement Uy",
        "Increment dUx", "Increment dUy", "Unbalanced Fx", "Unbalanced Fy",   "Increment dFx",
        "Increment dFy", "Strain Exx",    "Strain Eyy",    "Strain Exy",      "Stress Sxx",
        "Stress Syy",    "Stress Sxy",    "Mises Stress",  "Eq Strain",       "NLEq Strain"};
    EXPECT_EQ(plane, expectedPlane);

    EXPECT_EQ(FindDisplayField("Mises Stress", 2), nullptr);  // solid menu only
    EXPECT_NE(FindDisplayField("Mises Stress", 3), nullptr);
    EXPECT_NE(FindDisplayField("Mises Stress"), nullptr);
    for (const char* miss : {"Stress", "Stress Sxx ", "stress sxx", "", "Nothing2"})
        EXPECT_EQ(FindDisplayField(miss), nullptr) << miss;
    for (const DisplayField& f : DisplayFields()) EXPECT_LT(std::strlen(f.Name), sizeof(GraphicBlock{}.SelectObject));
}

}  // namespace
