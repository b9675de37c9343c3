// The homogenization run. Cases in order: kinematic xx, yy, ... then static xx, yy, ...
// Each case writes its boundary arrays on every level (the uniform strain's flags are
// the same for every kinematic case, so the coarse factor of a solid hierarchy carries
// over between them) and runs the chosen solver to the window's tolerances. Then
//   C_kin(n,m) = u_n . K u_m / V          (= volume average of the stress)
//   S(n,m)     = f_n . u_m / V,  C_static = S^-1
// The user's boundary arrays and displacements of every level, the solver record's
// switches and the run flags are saved first and put back at the end.
#include "app/homogenize.h"

#include "app/actions.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <new>
#include <vector>

#include "core/report.h"
#include "core/run_control.h"
#include "core/solve_block.h"
#include "core/win_records.h"
#include "elements/element_matrices.h"
#include "graphics/graphic_block.h"
#include "grid/grid.h"
#include "io/file_text.h"
#include "loads/uniform_bc.h"
#include "post/homogenization.h"
#include "post/internal_forces.h"
#include "solver/coarse_solve.h"
#include "solver/driver.h"
#include "solver/finite_guard.h"
#include "solver/level_ops.h"
#include "solver/measures.h"

namespace {

HomogenizationResult& Last() {
    static HomogenizationResult last;
    return last;
}
bool g_haveLast = false;

// What a run changes and puts back: every level's displacements and boundary arrays, the
// solver record's switches, values and timing, the run flags.
class SavedState {
public:
    bool Take(SolveBlock* sb) {
        sb_ = sb;
        try {
            for (int k = 0; k < sb->NumLevels; ++k) {
                const MGBlock& lv = sb->Levels[k];
                const size_t nd = static_cast<size_t>(lv.NumDof);
                u_.emplace_back(lv.U, lv.U + nd);
                values_.emplace_back(lv.BCValues, lv.BCValues + nd);
                flags_.emplace_back(lv.BCFlag, lv.BCFlag + nd);
            }
        } catch (const std::bad_alloc&) {
            return false;
        }
        record_ = *sb;
        if (GraphicBlock* gb = GetGraphicBlock()) {
            runFlag_ = gb->RunFlag;
            frameCount_ = gb->FrameCount;
        }
        return true;
    }
    void Restore() {
        SolveBlock* sb = sb_;
        for (int k = 0; k < sb->NumLevels; ++k) {
            MGBlock& lv = sb->Levels[k];
            std::copy(u_[k].begin(), u_[k].end(), lv.U);
            std::copy(values_[k].begin(), values_[k].end(), lv.BCValues);
            std::copy(flags_[k].begin(), flags_[k].end(), lv.BCFlag);
        }
        sb->EuclidNormFlag = record_.EuclidNormFlag;
        sb->RelEuclidFlag = record_.RelEuclidFlag;
        sb->RelEnergyFlag = record_.RelEnergyFlag;
        for (int k = 0; k < 3; ++k) {
            sb->ErrorValue[k] = record_.ErrorValue[k];
            sb->ErrorTol[k] = record_.ErrorTol[k];
        }
        sb->PreCondType = record_.PreCondType;
        sb->Iteration = record_.Iteration;
        sb->Time = record_.Time;
        if (GraphicBlock* gb = GetGraphicBlock()) {
            gb->RunFlag = runFlag_;
            gb->FrameCount = frameCount_;
        }
        // The coarse factor belongs to the cases' supports; the next solve builds its own.
        ResetCoarseSolve();
    }
private:
    SolveBlock* sb_ = nullptr;
    std::vector<std::vector<double>> u_, values_;
    std::vector<std::vector<int>> flags_;
    SolveBlock record_{};
    int runFlag_ = kRunStop, frameCount_ = 0;
};

// Every switched-on measure below its tolerance for the present displacements.
bool CaseConverged(SolveBlock* sb) {
    int on = 0, below = 0;
    if (sb->EuclidNormFlag) ++on, below += ComputeEuclideanNorm();
    if (sb->RelEuclidFlag) ++on, below += ComputeRelEuclideanError();
    if (sb->RelEnergyFlag) ++on, below += ComputeRelEnergyError();
    return on > 0 && on == below;
}

// F = K u of the finest level into f (all dofs, reactions included).
void InternalForces(SolveBlock* sb, MGBlock& lv, double* u, double* f) {
    const size_t N = static_cast<size_t>(lv.NumNodes);
    if (LevelDim(lv) == 3)
        PostRestoringForce3d(lv.nnx, lv.nny, lv.nnz, sb->Materials, lv.EModul, lv.EModulInt, u, u + N, u + 2 * N, f,
                             f + N, f + 2 * N);
    else
        PostRestoringForce2(lv.nnx, lv.nny, lv.EModul, lv.EModulInt, sb->Materials, u, u + N, f, f + N);
}

const char* FaceName(bool solid, int face) {
    static const char* const names[6] = {"x = 0", "x = Length", "y = 0", "y = Height", "z = 0", "z = Depth"};
    (void)solid;
    return names[face];
}

// The refusals, each one line, before anything changes. Returns true when the run may go on.
bool Accepted(SolveBlock* sb, const SolveWinStruct& sw, CornerSupports* supports) {
    if (RefuseWhileSolving("Homogenize")) return false;
    if (!sb || sb->MeshFlag != 1 || !sb->Levels || sb->NumLevels < 1) {
        Say("Homogenize refused: there is no mesh yet; press OK in the mesh window first. Nothing was changed.");
        return false;
    }
    if (sb->NumMaterials < 1 || !sb->Materials) {
        Say("Homogenize refused: there is no material table yet; generate or read a structure first. Nothing was "
            "changed.");
        return false;
    }
    if (sw.SolverMethod != kSolverCG && sw.SolverMethod != kSolverGS && sw.SolverMethod != kSolverMGCycle &&
        sw.SolverMethod != kSolverMGCG) {
        Say("Homogenize refused: choose CG, Gauss-Seidel, MG - Cycle or MGCG as the solver. Nothing was changed.");
        return false;
    }
    const int on[3] = {sw.EuclidNormFlag, sw.RelEuclidFlag, sw.RelEnergyFlag};
    const double tol[3] = {sw.EuclidNormTol, sw.RelEuclidTol, sw.RelEnergyTol};
    int measures = 0;
    for (int k = 0; k < 3; ++k) {
        if (!on[k]) continue;
        ++measures;
        if (!(tol[k] > 0.0)) {
            Say("Homogenize refused: a switched-on tolerance is not positive, so no case could converge. Nothing was "
                "changed.");
            return false;
        }
    }
    if (measures == 0) {
        Say("Homogenize refused: switch on a convergence measure in the solver window; every case must converge. "
            "Nothing was changed.");
        return false;
    }
    const MGBlock& f = sb->Levels[sb->NumLevels - 1];
    const bool solid = LevelDim(f) == 3;
    int face = 0;
    const int voids = FindVoid(f, &face);
    if (voids == kVoidAll) {
        Say("Homogenize refused: every element has modulus 0; there is no specimen to load. Nothing was changed.");
        return false;
    }
    if (voids == kVoidFace) {
        SayF("Homogenize refused: the specimen is void (modulus 0) along the whole %s %s; it has no stiffness "
             "across it. Nothing was changed.",
             solid ? "face" : "edge", FaceName(solid, face));
        return false;
    }
    if (!ChooseCornerSupports(f, supports)) {
        Say("Homogenize refused: too few corners of the specimen hold material to support the static cases. "
            "Nothing was changed.");
        return false;
    }
    return true;
}

}  // namespace

int HomogenizeRun(HomogenizationResult* out, const std::string& label) {
    SolveBlock* sb = GetSolveBlock();
    SolveWinStruct* sw = GetAllWinStruct()->Solve;
    CornerSupports supports;
    if (!Accepted(sb, *sw, &supports)) return 0;
    const std::string name = label.empty() ? "Homogenize" : label;
    const int L = sb->NumLevels;
    MGBlock* levels = sb->Levels;
    MGBlock& f = levels[L - 1];
    const int n = VoigtCount(f);
    const size_t nd = static_cast<size_t>(f.NumDof);

    // 1. Element matrices of the grid's own dimension, room for the n kinematic solutions and a
    //    copy of what the run overwrites.
    if (!BuildStiffnessMatricesFor(sb->Materials, sb->NumMaterials, f)) {
        Say("Homogenize failed: there is not enough memory for the element matrices. Nothing was changed.");
        return 0;
    }
    std::vector<double> solution, work;
    SavedState saved;
    try {
        solution.resize(n * nd);
        work.resize(2 * nd);
    } catch (const std::bad_alloc&) {
        Say("Homogenize refused: not enough memory for the solutions of the cases. Nothing was changed.");
        return 0;
    }
    if (!saved.Take(sb)) {
        Say("Homogenize refused: not enough memory to keep the present results. Nothing was changed.");
        return 0;
    }
    // Every case's loads with the moduli, and the copy of the last finite displacements,
    // refused as a plain solve refuses them, before any case runs.
    for (int c = 0; c < 2 * n; ++c) {
        double unit[kMaxVoigt] = {};
        unit[c % n] = 1.0;
        if (c < n)
            ApplyUniformStrain(f, unit);
        else
            ApplyUniformTraction(f, unit, TractionCoversBoundary(f) && L > 1 ? CornerSupports{} : supports);
        if (!LoadedLevelScalesFit(f)) {
            saved.Restore();
            return 0;
        }
    }
    if (!FiniteGuardReserve(f.NumDof)) {
        saved.Restore();
        Say("Solve refused: not enough memory to keep the last finite displacements. Nothing was changed.");
        return 0;
    }
    struct GuardEnd {
        ~GuardEnd() { FiniteGuardEnd(); }
    } guardEnd;

    // 2. What every case shares: the modulus field of the coarse levels, the
    //    preconditioner levels, the switches and tolerances, a fresh coarse factor.
    SolverRunScope running;
    GraphicBlock* gb = GetGraphicBlock();
    TransMatFieldToCoarse(levels, L);
    if (sb->PreCondFlag == 0) InitPreMeshes();
    ResetCoarseSolve();
    CopySolveSwitches(sb, *sw);
    ChangeTimeFlag(kPhaseReset);
    ChangeTimeFlag(kPhasePrep);

    // 3. The cases. The supports of the static cases are statically determinate, so under
    //    self-equilibrated forces they carry nothing: the supported solution is the
    //    floating specimen's solution less the rigid motion that puts it on them. The
    //    floating specimen is solved when the traction covers the whole boundary (the
    //    forces balance exactly): its coarse levels then carry no point supports, which
    //    the coarse corrections resolve poorly (several times the iterations). A boundary
    //    with void elements gets traction on its material faces only; those forces need
    //    not balance, and the supports are held during the solve.
    const bool floating = TractionCoversBoundary(f);
    HomogenizationResult r;
    r.n = n;
    const double V = SpecimenVolume(f);
    double* F = work.data();
    double* g = work.data() + nd;
    double kinematicCompliance[kMaxVoigt * kMaxVoigt];
    double S[kMaxVoigt * kMaxVoigt];  // apparent compliance, column by column
    bool haveStart = false;
    int failedCase = -1;
    bool stopped = false;
    for (int c = 0; c < 2 * n; ++c) {
        // Once every kinematic case is solved: C_kin(a, m) = u_a . K u_m / V.
        if (c == n) {
            for (int m = 0; m < n; ++m) {
                InternalForces(sb, f, solution.data() + m * nd, F);
                for (int a = 0; a < n; ++a) r.kinematic[a * n + m] = DofDot(f, solution.data() + a * nd, F) / V;
            }
            haveStart = InvertMatrix(n, r.kinematic, kinematicCompliance);
        }
        const bool kinematic = c < n;
        const int m = c % n;
        double unit[kMaxVoigt] = {};
        unit[m] = 1.0;
        char caseName[64];
        std::snprintf(caseName, sizeof caseName, "%s %s", kinematic ? "kinematic" : "static", VoigtLabel(n, m));
        std::printf("%s: case %d of %d, %s\n", name.c_str(), c + 1, 2 * n, caseName);
        std::fflush(stdout);
        char prefix[96];
        std::snprintf(prefix, sizeof prefix, "%s %s (%d/%d)  ", name.c_str(), caseName, c + 1, 2 * n);
        SetStatusPrefix(prefix);

        // a. Boundary arrays on every level. The finest level starts from the uniform
        //    strain field (kinematic), or from the kinematic solutions superposed to the
        //    strain the kinematic stiffness gives for this stress, less the rigid motion
        //    that puts them on the supports (static): both are exact for a homogeneous
        //    specimen, and the kinematic solutions are in equilibrium inside any specimen.
        for (int k = 0; k < L; ++k) {
            if (kinematic)
                ApplyUniformStrain(levels[k], unit);
            else
                ApplyUniformTraction(levels[k], unit, floating && k > 0 ? CornerSupports{} : supports);
        }
        LevelClearDisplacements(f);
        if (kinematic) {
            const int plane = f.nnx * f.nny;
            for (int k = 0; k < f.nnz; ++k)
                for (int j = 0; j < f.nny; ++j)
                    for (int i = 0; i < f.nnx; ++i) {
                        double u[3];
                        UniformStrainDisplacement(f, unit, i, j, k, u);
                        const int node = i + j * f.nnx + k * plane;
                        for (int a = 0; a < (n == 6 ? 3 : 2); ++a) f.U[a * f.NumNodes + node] = u[a];
                    }
        } else if (haveStart) {
            for (int a = 0; a < n; ++a) {
                const double weight = kinematicCompliance[a * n + m];
                const double* ua = solution.data() + a * nd;
                for (size_t d = 0; d < nd; ++d) f.U[d] += weight * ua[d];
            }
            if (!RemoveSupportedRigidMotion(f, supports, f.U)) LevelClearDisplacements(f);
        }

        // b. Solve to the window's tolerances.
        const int on[3] = {sb->EuclidNormFlag, sb->RelEuclidFlag, sb->RelEnergyFlag};
        for (int k = 0; k < 3; ++k) sb->ErrorValue[k] = on[k] ? HUGE_VAL : 0.0;
        sb->Iteration = 0;
        gb->RunFlag = kRunGo;
        gb->FrameCount = 0;
        ResetStepRequest();
        // Watched as a plain solve is: a displacement, measure or step that is no longer a
        // finite number ends the case with the solve's line and fails the run.
        FiniteGuardStart(f);
        RunSolverMethod(sb, sw);
        if (FiniteGuardActive()) FiniteGuardCheck(sb->Iteration);
        stopped = gb->RunFlag == kRunStop && !FiniteGuardTripped();
        if (FiniteGuardTripped() || !CaseConverged(sb)) {
            failedCase = c;
            break;
        }
        // The floating specimen's solution, put on its supports.
        if (!kinematic && floating && !RemoveSupportedRigidMotion(f, supports, f.U)) {
            failedCase = c;
            break;
        }
        if (kinematic) {
            std::copy(f.U, f.U + nd, solution.begin() + static_cast<long>(c * nd));
            continue;
        }
        // c. Static: S(a, m) = f_a . u_m / V; the solution itself is not kept.
        for (int a = 0; a < n; ++a) {
            double load[kMaxVoigt] = {};
            load[a] = 1.0;
            UniformTractionForces(f, load, g);
            S[a * n + m] = DofDot(f, g, f.U) / V;
        }
    }
    SetStatusPrefix("");
    std::fflush(stdout);

    // 4. The static stiffness and the bounds, before the user's state comes back.
    if (failedCase < 0) {
        if (!InvertMatrix(n, S, r.statics)) failedCase = 2 * n;
        r.hasReuss = ElementBounds(f, sb->Materials, r.voigt, r.reuss);
        r.hasTwoPhase = HashinShtrikman(f, sb->Materials, &r.twoPhase);
    }

    // 5. The user's state back, and the view redrawn from it.
    saved.Restore();
    ModelChanged();
    if (failedCase >= 0) {
        if (failedCase == 2 * n)
            Say(name + " failed: the apparent compliance is singular; no CSV was written. The loads and results are "
                       "as before.");
        else
            SayF("%s %s in case %d of %d (%s %s) before it converged; no CSV was written. The loads and results are "
                 "as before.",
                 name.c_str(), stopped ? "stopped" : "failed", failedCase + 1, 2 * n,
                 failedCase < n ? "kinematic" : "static", VoigtLabel(n, failedCase % n));
        return 0;
    }
    Last() = r;
    g_haveLast = true;
    if (out) *out = r;
    return 1;
}

int HomogenizeAction(const std::string& csvPath) {
    HomogenizationResult r;
    if (!HomogenizeRun(&r)) return 0;
    std::printf("%s", HomogenizationTable(r).c_str());
    std::fflush(stdout);
    if (csvPath.empty()) return 1;
    const std::string text = HomogenizationCsv(r);
    std::string error;
    const WriteResult w = WriteFileReplacing(
        csvPath, [&](std::FILE* fp) { return std::fwrite(text.data(), 1, text.size(), fp) == text.size(); }, &error);
    if (w != WriteResult::kOk) {
        Say(csvPath + ": cannot write the homogenization table" + (error.empty() ? "" : " (" + error + ")") +
            "; an older file of that name is unchanged.");
        return 0;
    }
    Say("Homogenization written to " + csvPath);
    return 1;
}

const HomogenizationResult* LastHomogenization() { return g_haveLast ? &Last() : nullptr; }

std::string HomogenizationCsvBesideProject() {
    const std::string& base = ProjectBase();
    return base.empty() ? std::string() : base + "_homogenization.csv";
}

namespace {

// Running mean and sum of squared deviations (Welford), one per column.
struct RunningStats {
    std::vector<double> mean, m2;
    long count = 0;
    void Add(const std::vector<double>& row) {
        if (mean.empty()) mean.assign(row.size(), 0.0), m2.assign(row.size(), 0.0);
        ++count;
        for (size_t k = 0; k < row.size(); ++k) {
            const double d = row[k] - mean[k];
            mean[k] += d / count;
            m2[k] += d * (row[k] - mean[k]);
        }
    }
};

std::string SeriesHeader(int n) {
    std::string h = "seed,fraction";
    for (const char* which : {"kin", "sta"})
        for (int a = 0; a < n; ++a)
            for (int b = a; b < n; ++b) h += std::string(",") + which + "_" + std::to_string(a + 1) + std::to_string(b + 1);
    return h + ",E_kin,nu_kin,E_sta,nu_sta\n";
}

// Fraction of the finest level's elements outside material 0.
double InclusionFraction(const MGBlock& f) {
    const long count = static_cast<long>(f.nex) * f.ney * (LevelDim(f) == 3 ? f.nez : 1);
    long in = 0;
    for (long e = 0; e < count; ++e) in += f.EModulInt[e] != 0;
    return static_cast<double>(in) / count;
}

std::string CsvRow(const char* label, const std::vector<double>& values) {
    std::string line = label;
    for (double v : values) {
        char buf[40];
        std::snprintf(buf, sizeof buf, ",%.9g", v);
        line += buf;
    }
    return line + "\n";
}

}  // namespace

int SeriesAction(long count, long seed, const std::string& csvPath) {
    if (RefuseWhileSolving("Series")) return 0;
    if (count < 1 || seed < 0 || seed + count - 1 > 2147483647L) {
        Say("Series refused: N must be at least 1 and the seeds SEED .. SEED+N-1 whole numbers from 0 to "
            "2147483647. Nothing was changed.");
        return 0;
    }
    SolveBlock* sb = GetSolveBlock();
    if (!sb || sb->MeshFlag != 1 || !sb->Levels || sb->NumLevels < 1) {
        Say("Series refused: there is no mesh yet; press OK in the mesh window first. Nothing was changed.");
        return 0;
    }
    MesoWinStruct* meso = GetAllWinStruct()->Meso;
    const int userSeed = meso->Seed;
    bool failed = false;
    std::string error;
    const WriteResult w = WriteFileReplacing(
        csvPath,
        [&](std::FILE* fp) {
            RunningStats stats;
            int n = 0;
            for (long k = 0; k < count; ++k) {
                const long s = seed + k;
                char label[64];
                std::snprintf(label, sizeof label, "Series %ld/%ld seed %ld", k + 1, count, s);
                std::printf("%s: generating\n", label);
                std::fflush(stdout);
                // 1. The specimen of this seed.
                meso->Seed = static_cast<int>(s);
                const int made = MesoWinGenerate();
                meso->Seed = userSeed;
                HomogenizationResult r;
                if (!made || !HomogenizeRun(&r, label)) {
                    failed = true;
                    return false;
                }
                // 2. Its line.
                n = r.n;
                if (k == 0 && std::fputs(SeriesHeader(n).c_str(), fp) == EOF) return false;
                std::vector<double> row;
                row.push_back(InclusionFraction(sb->Levels[sb->NumLevels - 1]));
                for (const double* C : {r.kinematic, r.statics})
                    for (int a = 0; a < n; ++a)
                        for (int b = a; b < n; ++b) row.push_back(C[a * n + b]);
                for (const double* C : {r.kinematic, r.statics}) {
                    const IsotropicPart p = IsotropicPartOf(n, C);
                    row.push_back(p.E);
                    row.push_back(p.nu);
                }
                stats.Add(row);
                const std::string line = CsvRow(std::to_string(s).c_str(), row);
                std::printf("%s: fraction %.6g, E kinematic %.6g static %.6g\n", label, row[0],
                            row[row.size() - 4], row[row.size() - 2]);
                std::fflush(stdout);
                if (std::fputs(line.c_str(), fp) == EOF) return false;
            }
            // 3. Mean and sample standard deviation of every column.
            std::vector<double> sd(stats.m2.size());
            for (size_t c = 0; c < sd.size(); ++c)
                sd[c] = stats.count > 1 ? std::sqrt(stats.m2[c] / (stats.count - 1)) : 0.0;
            return std::fputs(CsvRow("mean", stats.mean).c_str(), fp) != EOF &&
                   std::fputs(CsvRow("std", sd).c_str(), fp) != EOF;
        },
        &error);
    meso->Seed = userSeed;
    if (w == WriteResult::kOk) {
        Say("Series of " + std::to_string(count) + " specimens written to " + csvPath);
        return 1;
    }
    if (failed) {
        // The line of the generation or homogenization that ended it stands as printed.
        const std::string why = LastSaid();
        Say("Series ended early: " + why + " No CSV was written; an older " + csvPath + " is unchanged.");
    } else {
        Say(csvPath + ": cannot write the series" + (error.empty() ? "" : " (" + error + ")") +
            "; an older file of that name is unchanged.");
    }
    return 0;
}
