// Homogenization: the uniform boundary cases, the apparent stiffness and its bounds.
// A homogeneous specimen must give its material's stiffness under both conditions; a
// two-phase specimen must order Reuss <= static <= kinematic <= Voigt as matrices, with
// symmetric apparent matrices, and agree with an assembled direct solve of each case; the
// user's loads and results survive a run, and a stopped run writes no CSV.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "app/batch_script.h"
#include "app/homogenize.h"
#include "core/report.h"
#include "core/solve_block.h"
#include "core/ui_hooks.h"
#include "core/win_records.h"
#include "elements/element_matrices.h"
#include "graphics/graphic_block.h"
#include "grid/grid.h"
#include "loads/rigid_modes.h"
#include "loads/uniform_bc.h"
#include "meso/materials.h"
#include "post/homogenization.h"
#include "support/assembled.h"
#include "support/assembled3d.h"
#include "support/capture.h"
#include "support/temp_dir.h"

namespace {

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Largest entry in size, the scale of the tolerances.
double MaxAbs(int n, const double* A) {
    double m = 0.0;
    for (int k = 0; k < n * n; ++k) m = std::fmax(m, std::fabs(A[k]));
    return m;
}

// Smallest eigenvalue of A - B (symmetric part).
double MinEigenOfDifference(int n, const double* A, const double* B) {
    double D[kMaxVoigt * kMaxVoigt], ev[kMaxVoigt];
    for (int k = 0; k < n * n; ++k) D[k] = A[k] - B[k];
    SymmetricEigenvalues(n, D, ev);
    return ev[0];
}

// Inclusion test of an element by its centre, in units of the specimen's extents (0..1).
using Phase = std::function<bool(double x, double y, double z)>;

class Homogenization : public ::testing::Test {
protected:
    void SetUp() override { BatchSetup(); }

    int Run(const std::string& script, std::string* out = nullptr) {
        int rc = -1;
        const std::string printed = CaptureStdout([&] {
            std::istringstream in(script);
            rc = RunBatchScript(in, "model.kes");
        });
        if (out) *out = printed;
        return rc;
    }

    // A mesh of the given dimension and lengths; the two materials (E0, nu0) and (E1, nu1),
    // material 1 where inclusion() holds.
    void Specimen(int dim, const char* lengths, int minDof, double E0, double nu0, double E1, double nu1,
                  const Phase& inclusion) {
        std::string out;
        ASSERT_EQ(0, Run("Geom.Dim = " + std::to_string(dim) + "\n" + lengths + "Mesh.MinDof = " +
                             std::to_string(minDof) + "\nmesh\n",
                         &out))
            << out;
        SolveBlock* sb = GetSolveBlock();
        MaterialBlock* table = nullptr;
        ASSERT_TRUE(InitMaterialBlock(2, &table));
        table[0].EModulMat = E0, table[0].Nu = nu0;
        table[1].EModulMat = E1, table[1].Nu = nu1;
        InstallMaterialTable(table, 2);
        MGBlock& f = sb->Levels[sb->NumLevels - 1];
        const int nez = dim == 3 ? f.nez : 1;
        for (int k = 0; k < nez; ++k)
            for (int j = 0; j < f.ney; ++j)
                for (int i = 0; i < f.nex; ++i) {
                    const int e = i + j * f.nex + k * f.nex * f.ney;
                    const bool in = inclusion((i + 0.5) / f.nex, (j + 0.5) / f.ney, (k + 0.5) / nez);
                    f.EModulInt[e] = in ? 1 : 0;
                    f.EModul[e] = in ? E1 : E0;
                }
        TransMatFieldToCoarse(sb->Levels, sb->NumLevels);
    }

    void Solver(int method, double tol) {
        SolveWinStruct* s = GetAllWinStruct()->Solve;
        s->SolverMethod = method;
        s->RelEuclidFlag = 1;
        s->RelEuclidTol = tol;
        GetGraphicBlock()->Frames = 1;
    }

    MGBlock& Finest() {
        SolveBlock* sb = GetSolveBlock();
        return sb->Levels[sb->NumLevels - 1];
    }

    ScopedWorkDir workDir{"kestravo_homog"};
};

const char* kPlaneLengths = "Geom.Length = 100\nGeom.Height = 60\n";
const char* kSolidLengths = "Geom.Length = 100\nGeom.Height = 60\nGeom.Depth = 80\n";

// A disk (plane) or ball (solid) off the centre and a slab touching two faces.
bool TwoPhases(double x, double y, double z, bool solid) {
    const double dx = x - 0.4, dy = y - 0.55, dz = solid ? z - 0.5 : 0.0;
    return dx * dx + dy * dy + dz * dz < 0.07 || x < 0.15;
}

}  // namespace

// Constant traction: the consistent forces do the work sigma : eps V on every uniform
// strain field (engineering shear: sigma_n . eps_m = delta_nm for unit vectors) and none on
// a rigid motion, and the supports of the static case stop every rigid motion.
TEST_F(Homogenization, TractionForcesDoTheWorkOfTheStressAndSupportsAreDeterminate) {
    for (int dim : {2, 3}) {
        SCOPED_TRACE(dim);
        Specimen(dim, dim == 3 ? kSolidLengths : kPlaneLengths, dim == 3 ? 3000 : 2000, 1000, 0.3, 1000, 0.3,
                 [](double, double, double) { return false; });
        MGBlock& f = Finest();
        const int n = VoigtCount(f);
        ASSERT_EQ(n, dim == 3 ? 6 : 3);
        const double V = SpecimenVolume(f);
        std::vector<double> force(f.NumDof), u(f.NumDof);
        for (int a = 0; a < n; ++a) {
            double sigma[kMaxVoigt] = {};
            sigma[a] = 1.0;
            UniformTractionForces(f, sigma, force.data());
            for (int b = 0; b < n; ++b) {
                double eps[kMaxVoigt] = {};
                eps[b] = 1.0;
                for (int k = 0; k < f.nnz; ++k)
                    for (int j = 0; j < f.nny; ++j)
                        for (int i = 0; i < f.nnx; ++i) {
                            double w[3];
                            UniformStrainDisplacement(f, eps, i, j, k, w);
                            const int node = i + j * f.nnx + k * f.nnx * f.nny;
                            for (int c = 0; c < dim; ++c) u[c * f.NumNodes + node] = w[c];
                        }
                EXPECT_NEAR(DofDot(f, force.data(), u.data()) / V, a == b ? 1.0 : 0.0, 1e-12) << a << " " << b;
            }
            // Rigid motions: translations and a rotation about z (about x and y too in the solid).
            double sum[3] = {0, 0, 0}, turn = 0.0;
            for (int node = 0; node < f.NumNodes; ++node) {
                const int i = node % f.nnx, j = (node / f.nnx) % f.nny;
                for (int c = 0; c < dim; ++c) sum[c] += force[c * f.NumNodes + node];
                turn += i * f.la * force[f.NumNodes + node] - j * f.lb * force[node];
            }
            for (int c = 0; c < dim; ++c) EXPECT_NEAR(sum[c], 0.0, 1e-9 * V);
            EXPECT_NEAR(turn, 0.0, 1e-9 * V * 100);
        }
        CornerSupports s;
        ASSERT_TRUE(ChooseCornerSupports(f, &s));
        EXPECT_EQ(s.count, dim == 3 ? 6 : 3);
        double sigma[kMaxVoigt] = {1, 0, 0, 0, 0, 0};
        ApplyUniformTraction(f, sigma, s);
        EXPECT_EQ(FreeRigidMotions(f), "");
    }
}

// A homogeneous specimen with unequal element sides gives exactly its material's matrix
// under both conditions, with every solver, plane and solid.
TEST_F(Homogenization, HomogeneousSpecimenGivesItsMaterialStiffness) {
    struct Case {
        int dim, method;
        double tol;
    };
    const Case cases[] = {{2, kSolverCG, 1e-11},      {2, kSolverGS, 1e-10}, {2, kSolverMGCycle, 1e-11},
                          {2, kSolverMGCG, 1e-11},    {3, kSolverCG, 1e-11}, {3, kSolverMGCycle, 1e-11},
                          {3, kSolverMGCG, 1e-11}};
    const double E = 25000, nu = 0.2;
    for (const Case& c : cases) {
        SCOPED_TRACE("dim " + std::to_string(c.dim) + " solver " + std::to_string(c.method));
        Specimen(c.dim, c.dim == 3 ? kSolidLengths : kPlaneLengths, c.dim == 3 ? 1500 : 300, E, nu, E, nu,
                 [](double, double, double) { return false; });
        const MGBlock& f = Finest();
        EXPECT_NE(f.la, f.lb);
        if (c.dim == 3) {
            EXPECT_NE(f.lb, f.lc);
        }
        Solver(c.method, c.tol);
        HomogenizationResult r;
        std::string out;
        int ok = 0;
        out = CaptureStdout([&] { ok = HomogenizeRun(&r); });
        ASSERT_EQ(ok, 1) << out;
        const int n = r.n;
        double C[kMaxVoigt * kMaxVoigt];
        IsotropicStiffness(n, E, nu, C);
        const double scale = MaxAbs(n, C);
        for (int k = 0; k < n * n; ++k) {
            EXPECT_NEAR(r.kinematic[k], C[k], 1e-8 * scale) << k;
            EXPECT_NEAR(r.statics[k], C[k], 1e-6 * scale) << k;
            EXPECT_NEAR(r.voigt[k], C[k], 1e-12 * scale) << k;
            EXPECT_NEAR(r.reuss[k], C[k], 1e-9 * scale) << k;
        }
        const IsotropicPart p = IsotropicPartOf(n, r.statics);
        EXPECT_NEAR(p.E, E, 1e-6 * E);
        EXPECT_NEAR(p.nu, nu, 1e-6);
    }
}

// Two phases, every solver: Reuss <= static <= kinematic <= Voigt (differences positive
// semidefinite), symmetric apparent matrices, and the matrices of an assembled direct
// solve of every case. With a hole cut into the bottom face the traction does not cover
// the boundary, and the supports are held during the solves (the direct solve is then
// left out: the nodes inside the hole have no stiffness).
TEST_F(Homogenization, TwoPhaseSpecimenLiesBetweenItsBoundsAndMatchesTheDirectSolve) {
    struct Case {
        int dim, method;
        bool boundaryHole;
    };
    const Case cases[] = {{2, kSolverCG, false},      {2, kSolverGS, false}, {2, kSolverMGCycle, false},
                          {2, kSolverMGCG, false},    {2, kSolverMGCG, true}, {3, kSolverCG, false},
                          {3, kSolverGS, false},      {3, kSolverMGCycle, false}, {3, kSolverMGCG, false},
                          {3, kSolverMGCG, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE("dim " + std::to_string(c.dim) + " solver " + std::to_string(c.method) +
                     (c.boundaryHole ? " hole" : ""));
        const bool solid = c.dim == 3;
        const bool gs = c.method == kSolverGS;
        Specimen(c.dim, solid ? kSolidLengths : kPlaneLengths, solid ? (gs ? 300 : 1500) : (gs ? 300 : 2000), 20000,
                 0.2, 200000, 0.3, [solid](double x, double y, double z) { return TwoPhases(x, y, z, solid); });
        SolveBlock* sb = GetSolveBlock();
        MGBlock& f = Finest();
        if (c.boundaryHole) {
            const int nez = solid ? f.nez : 1;
            for (int k = 0; k < nez; ++k)
                for (int i = f.nex / 2; i < f.nex / 2 + 3; ++i) f.EModul[i + k * f.nex * f.ney] = 0.0;
            TransMatFieldToCoarse(sb->Levels, sb->NumLevels);
            ASSERT_FALSE(TractionCoversBoundary(f));
        }
        Solver(c.method, gs ? 1e-9 : 1e-10);
        HomogenizationResult r;
        int ok = 0;
        const std::string out = CaptureStdout([&] { ok = HomogenizeRun(&r); });
        ASSERT_EQ(ok, 1) << out;
        const int n = r.n;
        ASSERT_EQ(r.hasReuss, !c.boundaryHole);
        const double scale = MaxAbs(n, r.voigt);
        EXPECT_GT(MinEigenOfDifference(n, r.voigt, r.kinematic), -1e-8 * scale);
        EXPECT_GT(MinEigenOfDifference(n, r.kinematic, r.statics), -1e-8 * scale);
        if (r.hasReuss) {
            EXPECT_GT(MinEigenOfDifference(n, r.statics, r.reuss), -1e-8 * scale);
        }
        // The contrast is strong: the two conditions differ.
        EXPECT_GT(RelativeGap(n, r.kinematic, r.statics), 1e-4);
        for (int a = 0; a < n; ++a)
            for (int b = 0; b < a; ++b) {
                EXPECT_NEAR(r.kinematic[a * n + b], r.kinematic[b * n + a], 1e-7 * scale);
                EXPECT_NEAR(r.statics[a * n + b], r.statics[b * n + a], 1e-6 * scale);
            }
        EXPECT_EQ(r.hasTwoPhase, solid && !c.boundaryHole);
        if (r.hasTwoPhase) {
            EXPECT_GT(r.twoPhase.bulkHigh, r.twoPhase.bulkLow);
            EXPECT_GT(r.twoPhase.shearHigh, r.twoPhase.shearLow);
            EXPECT_NEAR(r.twoPhase.fraction[0] + r.twoPhase.fraction[1], 1.0, 1e-15);
        }
        if (c.boundaryHole) continue;

        // Direct solves of every case on the assembled system.
        if (solid)
            BuildStiffnessMatricesFor(sb->Materials, sb->NumMaterials, f);
        else
            assembled::FillUnitMatrices(sb->Materials, sb->NumMaterials, f.la, f.lb);
        const Eigen::SparseMatrix<double> K =
            solid ? assembled3d::AssembleStiffness(f, sb->Materials) : assembled::AssembleStiffness(f, sb->Materials);
        CornerSupports supports;
        ASSERT_TRUE(ChooseCornerSupports(f, &supports));
        std::vector<Eigen::VectorXd> uk(n), us(n), fs(n);
        for (int m = 0; m < n; ++m) {
            double unit[kMaxVoigt] = {};
            unit[m] = 1.0;
            for (int pass = 0; pass < 2; ++pass) {
                if (pass == 0)
                    ApplyUniformStrain(f, unit);
                else
                    ApplyUniformTraction(f, unit, supports);
                Eigen::VectorXd& u = pass == 0 ? uk[m] : us[m];
                ASSERT_TRUE(solid ? assembled3d::DirectSolve(f, sb->Materials, &u)
                                  : assembled::DirectSolve(f, sb->Materials, &u));
            }
            fs[m] = solid ? assembled3d::ExternalForce(f) : assembled::ExternalForce(f);
        }
        const double V = SpecimenVolume(f);
        double S[kMaxVoigt * kMaxVoigt], Cs[kMaxVoigt * kMaxVoigt];
        for (int a = 0; a < n; ++a)
            for (int b = 0; b < n; ++b) {
                EXPECT_NEAR(r.kinematic[a * n + b], uk[a].dot(K * uk[b]) / V, 1e-7 * scale);
                S[a * n + b] = fs[a].dot(us[b]) / V;
            }
        ASSERT_TRUE(InvertMatrix(n, S, Cs));
        for (int k = 0; k < n * n; ++k) EXPECT_NEAR(r.statics[k], Cs[k], (gs ? 1e-5 : 1e-6) * scale) << k;
    }
}

// The runner: the CSV's layout, the loads and results as they were, a stopped run that
// keeps an older CSV, and the refusals of a void face.
TEST_F(Homogenization, RunnerWritesTheCsvAndLeavesTheModelAsItWas) {
    std::string out;
    ASSERT_EQ(0, Run("Geom.Length = 100\nGeom.Height = 60\nMesh.MinDof = 1000\nmesh\n"
                     "Meso.VolFraction = 0.2\ngenerate\n"
                     "load Edge 1 Uy 0\nload Edge 3 Uy -1\nload Corner 1 Ux 0\nloads ok\n"
                     "Solve.SolverMethod = 7\nSolve.RelEuclidTol = 1e-8\nGraphic.Frames = 1\nsolve\n",
                     &out))
        << out;
    SolveBlock* sb = GetSolveBlock();
    const LoadWinStruct loads = *GetAllWinStruct()->Load;
    std::vector<std::vector<double>> u, values;
    std::vector<std::vector<int>> flags;
    for (int k = 0; k < sb->NumLevels; ++k) {
        const MGBlock& lv = sb->Levels[k];
        u.emplace_back(lv.U, lv.U + lv.NumDof);
        values.emplace_back(lv.BCValues, lv.BCValues + lv.NumDof);
        flags.emplace_back(lv.BCFlag, lv.BCFlag + lv.NumDof);
    }
    const double err = sb->ErrorValue[1];

    ASSERT_EQ(0, Run("homogenize table.csv\n", &out)) << out;
    const std::string csv = ReadText("table.csv");
    std::istringstream lines(csv);
    std::string line;
    std::vector<std::string> rows;
    while (std::getline(lines, line)) rows.push_back(line);
    ASSERT_EQ(rows.size(), 13u) << csv;
    EXPECT_EQ(rows[0], "case,row,c1,c2,c3");
    const char* expect[12] = {"kinematic,xx,", "kinematic,yy,", "kinematic,xy,", "static,xx,", "static,yy,",
                              "static,xy,",    "voigt,xx,",     "voigt,yy,",     "voigt,xy,",  "reuss,xx,",
                              "reuss,yy,",     "reuss,xy,"};
    for (int k = 0; k < 12; ++k) EXPECT_EQ(rows[k + 1].rfind(expect[k], 0), 0u) << rows[k + 1];
    // %.9g: the first entry reads back to within 1e-9 of the table's value.
    HomogenizationResult r = *LastHomogenization();
    EXPECT_EQ(rows[1], [&] {
        std::string s = "kinematic,xx";
        for (int c = 0; c < 3; ++c) {
            char buf[40];
            std::snprintf(buf, sizeof buf, ",%.9g", r.kinematic[c]);
            s += buf;
        }
        return s;
    }());

    for (int k = 0; k < sb->NumLevels; ++k) {
        const MGBlock& lv = sb->Levels[k];
        EXPECT_EQ(0, std::memcmp(lv.U, u[k].data(), u[k].size() * sizeof(double))) << k;
        EXPECT_EQ(0, std::memcmp(lv.BCValues, values[k].data(), values[k].size() * sizeof(double))) << k;
        EXPECT_EQ(0, std::memcmp(lv.BCFlag, flags[k].data(), flags[k].size() * sizeof(int))) << k;
    }
    EXPECT_EQ(0, std::memcmp(&loads, GetAllWinStruct()->Load, sizeof loads));
    EXPECT_EQ(sb->ErrorValue[1], err);

    // Stopped in its third case: no new CSV, the old one intact, the run ends at that line.
    ASSERT_EQ(1, Run("stop after 2\nhomogenize table.csv\n", &out));
    EXPECT_NE(out.find("stopped in case 1 of 6 (kinematic xx) before it converged; no CSV was written"),
              std::string::npos)
        << out;
    EXPECT_EQ(ReadText("table.csv"), csv);
    for (int k = 0; k < sb->NumLevels; ++k)
        EXPECT_EQ(0, std::memcmp(sb->Levels[k].U, u[k].data(), u[k].size() * sizeof(double))) << k;
    Run("stop after 0\n");

    // A hole along the whole left edge, and a specimen with no material at all.
    MGBlock& f = Finest();
    const std::vector<double> moduli(f.EModul, f.EModul + f.NumNodes);
    for (int j = 0; j < f.ney; ++j) f.EModul[j * f.nex] = 0.0;
    ASSERT_EQ(1, Run("homogenize other.csv\n", &out));
    EXPECT_EQ(LastSaid(),
              "Homogenize refused: the specimen is void (modulus 0) along the whole edge x = 0; it has no stiffness "
              "across it. Nothing was changed.");
    for (int e = 0; e < f.nex * f.ney; ++e) f.EModul[e] = 0.0;
    ASSERT_EQ(1, Run("homogenize other.csv\n", &out));
    EXPECT_EQ(LastSaid(), "Homogenize refused: every element has modulus 0; there is no specimen to load. Nothing "
                          "was changed.");
    EXPECT_FALSE(std::ifstream("other.csv").good());
    std::copy(moduli.begin(), moduli.end(), f.EModul);
}

// A hole inside the specimen: the Reuss bound is left out with one line, the rest stands.
TEST_F(Homogenization, HoleInsideGivesNoReussBound) {
    Specimen(2, kPlaneLengths, 2000, 30000, 0.2, 0.0, 0.2, [](double x, double y, double) {
        return (x - 0.5) * (x - 0.5) + (y - 0.5) * (y - 0.5) < 0.04;
    });
    Solver(kSolverMGCG, 1e-9);
    HomogenizationResult r;
    int ok = 0;
    const std::string out = CaptureStdout([&] { ok = HomogenizeRun(&r); });
    ASSERT_EQ(ok, 1) << out;
    EXPECT_FALSE(r.hasReuss);
    const std::string table = HomogenizationTable(r);
    EXPECT_NE(table.find("reuss: omitted, an element has modulus 0"), std::string::npos);
    EXPECT_EQ(HomogenizationCsv(r).find("reuss"), std::string::npos);
    const int n = r.n;
    const double scale = MaxAbs(n, r.voigt);
    EXPECT_GT(MinEigenOfDifference(n, r.voigt, r.kinematic), -1e-8 * scale);
    EXPECT_GT(MinEigenOfDifference(n, r.kinematic, r.statics), -1e-8 * scale);
    double ev[kMaxVoigt];
    SymmetricEigenvalues(n, r.statics, ev);
    EXPECT_GT(ev[0], 0.0);
}

// The cases run under the refusals and the finite check of a plain solve: moduli whose
// forces leave the double range are refused with the solve's line before any case runs,
// and a displacement that turns into NaN ends the run at the next control call with the
// solve's line (without the check, no NaN measure ever converges: Gauss-Seidel would
// sweep on for good). Either way the model is as before.
TEST_F(Homogenization, CasesAreRefusedAndWatchedAsAPlainSolve) {
    struct Case {
        const char* name;
        double modulus;
        bool poison;
        const char* line;
    };
    const Case cases[] = {
        {"moduli of 1e-200", 1e-200, false, "Solve refused: moduli from 1e-200 to 3e-200 "},
        {"NaN at the third control call", 30000, true,
         "the solution is no longer a finite number: a displacement became NaN or infinite in iteration 3; the "
         "solve stopped and the displacements of iteration 2 are kept.\nHomogenize failed in case 1 of 6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Specimen(2, kPlaneLengths, 500, c.modulus, 0.2, 3 * c.modulus, 0.2,
                 [](double x, double y, double z) { return TwoPhases(x, y, z, false); });
        Solver(kSolverGS, 1e-12);
        MGBlock& f = Finest();
        for (int d = 0; d < f.NumDof; ++d) f.U[d] = 0.5 * d;
        const std::vector<double> u(f.U, f.U + f.NumDof), values(f.BCValues, f.BCValues + f.NumDof);
        long calls = 0;
        GetUiHooks().redraw = [&] {
            if (++calls == 3 && c.poison)
                for (int d = 0; d < f.NumDof; ++d)
                    if (!f.BCFlag[d]) {
                        f.U[d] = std::nan("");
                        break;
                    }
            if (calls >= 1000) GetGraphicBlock()->RunFlag = kRunStop;
        };
        HomogenizationResult r;
        int ok = -1;
        const std::string out = CaptureStdout([&] { ok = HomogenizeRun(&r); });
        GetUiHooks().redraw = nullptr;
        EXPECT_EQ(ok, 0) << out;
        EXPECT_NE(out.find(c.line), std::string::npos) << out;
        EXPECT_EQ(calls, c.poison ? 4 : 0);  // three control calls, then the model as it was drawn
        EXPECT_EQ(std::vector<double>(f.U, f.U + f.NumDof), u);
        EXPECT_EQ(std::vector<double>(f.BCValues, f.BCValues + f.NumDof), values);
    }
}

// A series: one line per seed, the same line for a seed whichever series runs it (so
// series spread over processes merge line by line), mean and standard deviation closing
// the file, and a stopped series that keeps an older file.
TEST_F(Homogenization, SeriesLinesRepeatPerSeedAndCloseWithMeanAndDeviation) {
    std::string out;
    ASSERT_EQ(0, Run("Geom.Length = 100\nGeom.Height = 100\nMesh.MinDof = 1000\nmesh\n"
                     "Meso.E_Inclusion = 70000\nMeso.VolFraction = 0.3\nMeso.Seed = 99\n"
                     "Solve.SolverMethod = 7\nSolve.RelEuclidTol = 1e-8\nGraphic.Frames = 1\n"
                     "series 2 5 two.csv\nseries 1 6 one.csv\n",
                     &out))
        << out;
    EXPECT_EQ(GetAllWinStruct()->Meso->Seed, 99);
    auto rows = [](const std::string& text) {
        std::vector<std::vector<std::string>> r;
        std::istringstream lines(text);
        std::string line, cell;
        while (std::getline(lines, line)) {
            r.emplace_back();
            std::istringstream cells(line);
            while (std::getline(cells, cell, ',')) r.back().push_back(cell);
        }
        return r;
    };
    const std::string twoText = ReadText("two.csv");
    const auto two = rows(twoText), one = rows(ReadText("one.csv"));
    ASSERT_EQ(two.size(), 5u) << twoText;
    ASSERT_EQ(one.size(), 4u);
    ASSERT_EQ(two[0].size(), 2u + 2u * 6u + 4u);
    EXPECT_EQ(two[0][0], "seed");
    EXPECT_EQ(two[0][2], "kin_11");
    EXPECT_EQ(two[0].back(), "nu_sta");
    EXPECT_EQ(two[1][0], "5");
    EXPECT_EQ(two[2], one[1]);  // seed 6 alone gives the line it gave in the series
    EXPECT_NE(two[1], two[2]);
    EXPECT_EQ(two[3][0], "mean");
    EXPECT_EQ(two[4][0], "std");
    for (size_t c = 1; c < two[0].size(); ++c) {
        const double a = std::stod(two[1][c]), b = std::stod(two[2][c]);
        EXPECT_NEAR(std::stod(two[3][c]), 0.5 * (a + b), 1e-8 * (std::fabs(a) + std::fabs(b)) + 1e-12) << c;
        EXPECT_NEAR(std::stod(two[4][c]), std::fabs(a - b) / std::sqrt(2.0), 1e-7 * (std::fabs(a) + std::fabs(b)) + 1e-12)
            << c;
    }
    EXPECT_EQ(one[3][1], "0");  // one specimen: no deviation

    // Stopped in the first specimen: the older file stays as it was.
    EXPECT_EQ(1, Run("stop after 2\nseries 2 5 two.csv\n", &out));
    EXPECT_NE(out.find("Series ended early: Series 1/2 seed 5 stopped in case 1 of 6"), std::string::npos) << out;
    EXPECT_EQ(ReadText("two.csv"), twoText);
    Run("stop after 0\n");
}
