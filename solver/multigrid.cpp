// Multigrid cycles on the plane or solid grid hierarchy. A coarse correction: the fine
// restoring force R = f - K u is restricted into the coarse level's force vector,
// the coarse displacements start from 0 and are relaxed by Gauss-Seidel sweeps, and
// the interpolated coarse result is added to the free fine displacements. Levels
// need not be neighbours: transfers work for any ratio 2^k. The coarsest level gets
// its own level operation: an exact solve (relaxation where it cannot be factorised).
#include "solver/multigrid.h"

#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "core/numeric.h"
#include "core/report.h"
#include "core/run_control.h"
#include "core/solve_block.h"
#include "core/win_records.h"
#include "io/cycle_file.h"
#include "solver/coarse_solve.h"
#include "solver/level_ops.h"

namespace {

// --- cycle tables -----------------------------------------------------------------

int ClampSweeps(long long v) {
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN + 1) return INT_MIN + 1;
    return static_cast<int>(v);
}

// X(0) = 0, X(m) = m, X(m-1), m, X(m-1), m.
void AppendW(std::vector<int>& seq, int m) {
    if (m <= 0) {
        seq.push_back(0);
        return;
    }
    seq.push_back(m);
    AppendW(seq, m - 1);
    seq.push_back(m);
    AppendW(seq, m - 1);
    seq.push_back(m);
}

// The (level, sweeps) pairs of one cycle, terminating pair included.
std::vector<int> BuildTable(int type, int L, int s) {
    std::vector<int> t;
    auto pair = [&t](int level, int sweeps) {
        t.push_back(level);
        t.push_back(sweeps);
    };
    if (L == 1) {
        pair(0, s);
    } else if (type == kCycleMy) {
        for (int c = 0; c <= L - 2; ++c) {
            pair(L - 1, s);
            const long long d = L - 1 - c;
            pair(c, ClampSweeps(d * d * s));
        }
        pair(L - 1, s);
    } else {
        std::vector<int> seq;
        if (type == kCycleF) {
            for (int m = L - 1; m >= 0; --m) seq.push_back(m);
            for (int m = 1; m <= L - 1; ++m) {
                for (int k = 1; k <= m; ++k) seq.push_back(k);
                if (m != L - 1)
                    for (int k = m - 1; k >= 0; --k) seq.push_back(k);
            }
        } else if (type == kCycleW) {
            seq.push_back(L - 1);
            AppendW(seq, L - 2);
            seq.push_back(L - 1);
        } else {
            for (int m = L - 1; m >= 0; --m) seq.push_back(m);
            for (int m = 1; m <= L - 1; ++m) seq.push_back(m);
        }
        for (int level : seq) pair(level, s);
    }
    pair(-1, -1);
    return t;
}

void InstallTable(SolveBlock* sb, const std::vector<int>& t) {
    if (sb->CycleLength > 0 && sb->Cycle) FreeVector(sb->Cycle);
    sb->Cycle = nullptr;
    sb->CycleLength = 0;
    int* c = nullptr;
    InitVector_int(static_cast<int>(t.size()), &c);
    if (!c) return;
    for (size_t i = 0; i < t.size(); ++i) c[i] = t[i];
    sb->Cycle = c;
    sb->CycleLength = static_cast<int>(t.size());
}

// A table the executor can run on L levels: pairs, first level L-1, levels 0..L-1,
// a negative level only in the terminating pair.
bool TableFits(const int* t, int length, int L) {
    if (!t || length < 2 || length % 2 != 0 || t[0] != L - 1) return false;
    for (int i = 0; i + 2 < length; i += 2)
        if (t[i] < 0 || t[i] > L - 1) return false;
    return t[length - 2] < 0;
}

// Whether one pass of the table, run as MGCG's preconditioner (forward sweeps on the way
// down, backward on the way up), is a symmetric operator once its coarsest visit is solved
// exactly: a V, the levels falling strictly from the finest to level 0 and rising again
// through the same levels with the same sweeps. At any other turning point (a W's or an
// F's inner peaks, a visit to a level that is not level 0 at the bottom) the pass relaxes
// one way only.
bool TableIsSymmetricV(const int* t, int length) {
    const int pairs = length / 2 - 1;  // without the terminating pair
    if (pairs < 3 || pairs % 2 == 0) return false;
    const int middle = pairs / 2;
    if (t[2 * middle] != 0) return false;
    for (int k = 0; k < pairs; ++k) {
        const int m = pairs - 1 - k;
        if (t[2 * k] != t[2 * m] || t[2 * k + 1] != t[2 * m + 1]) return false;
        if (k < middle && t[2 * k + 2] >= t[2 * k]) return false;
    }
    return true;
}

// Whether the last one-pass run of the table was a symmetric operator.
bool g_lastPassSymmetric = false;

}  // namespace

bool CyclePassWasSymmetric() { return g_lastPassSymmetric; }

CycleSettings& GetCycleSettings() {
    static CycleSettings settings{kCycleV, 1.0};
    return settings;
}

int CreateCycle() {
    SolveBlock* sb = GetSolveBlock();
    const CycleSettings& cs = GetCycleSettings();
    std::printf("\nCycle Type:%i\n", cs.CycleType);
    std::fflush(stdout);
    if (!sb || sb->NumLevels < 1) {
        Say("No cycle built: there is no grid hierarchy. Nothing was changed.");
        return 0;
    }
    int type = cs.CycleType;
    if (type < kCycleV || type > kCycleMy) {
        Say("Cycle type " + std::to_string(type) + " is none of V, F, W, MyCycle: the V-Cycle is built.");
        type = kCycleV;
    }
    InstallTable(sb, BuildTable(type, sb->NumLevels, TruncToInt(cs.Smooth)));
    WriteCycle();
    return 1;
}

int WriteCycle() {
    SolveBlock* sb = GetSolveBlock();
    if (!sb || sb->CycleLength < 2 || !sb->Cycle) return 0;
    return WriteCycleFile(sb->Cycle, sb->CycleLength);
}

int ReadCycle() {
    SolveBlock* sb = GetSolveBlock();
    if (!sb) return 0;
    std::vector<int> t;
    std::string why;
    const CycleFileRead read = ReadCycleFile(sb->NumLevels, &t, &why);
    if (read == kCycleFileMissing) return 0;
    if (read == kCycleFileRefused) {
        Say("./cycle.tmp refused: " + why + "; the cycle is rebuilt from the Cycle and Smooth settings.");
        CreateCycle();
        return 0;
    }
    InstallTable(sb, t);
    return 1;
}

int SolveWinCreateCycle(int cycleType, double smooth) {
    CycleSettings& cs = GetCycleSettings();
    cs.CycleType = cycleType;
    cs.Smooth = smooth;
    SolveBlock* sb = GetSolveBlock();
    if (!HasGrid(sb)) {
        Say("Create refused: there is no mesh yet; press OK in the mesh window first. Nothing was changed.");
        return 0;
    }
    return CreateCycle();
}

int MGSolverVariable(int count, int L, SolveWinStruct* sw, SolveBlock* sb, MGBlock* finest, MGBlock* levels) {
    (void)finest;
    const double omega = sw->Omega;

    // 1. The table: read back in endless mode, rebuilt when it does not fit.
    if (count == 1) g_lastPassSymmetric = false;
    ChangeTimeFlag(kPhaseOther);
    if (count == 0) {
        ReadCycle();
        std::printf("\nCycle is read!\n");
        std::fflush(stdout);
    }
    if (!TableFits(sb->Cycle, sb->CycleLength, L)) CreateCycle();
    if (!TableFits(sb->Cycle, sb->CycleLength, L)) return 1;
    // The run works on its own copy: a new table made meanwhile applies to the next run.
    const std::vector<int> table(sb->Cycle, sb->Cycle + sb->CycleLength);
    const int* t = table.data();
    bool symmetric = count == 1 && TableIsSymmetricV(t, static_cast<int>(table.size()));
    // A way down to this level or a coarser one solves that level exactly when it can, and
    // the table's pairs below it are passed over until the table rises above it: what they
    // would compute is that level's solution, which it already holds.
    const int exact = CoarseExactLevel(levels, L);

    for (int cycle = 0;; ++cycle) {
        // 2. Pre-smoothing.
        ChangeTimeFlag(kPhaseSmooth);
        int pre = t[0];
        if (t[2] > pre) pre = t[2];
        // MGCG's preconditioner starts from a zero correction, and so does a first cycle
        // from zero displacements.
        if (LevelAtRest(levels[pre]))
            LevelRelaxFromRest(levels[pre], sb->Materials, t[1], omega);
        else
            LevelRelax(levels[pre], sb->Materials, t[1], omega);

        // 3. The transitions; in endless mode the run control follows the first one.
        bool controlled = false;
        int solvedAt = -1;  // the level solved exactly in this pass, while below it
        for (int k = 0; t[2 * k + 2] >= 0; ++k) {
            int from = t[2 * k];
            const int to = t[2 * k + 2];
            const int sweeps = t[2 * k + 3];
            if (solvedAt >= 0) {
                if (to <= solvedAt) continue;
                from = solvedAt;
                solvedAt = -1;
            }
            if (to < from) {
                MGBlock* fine = &levels[from];
                MGBlock* coarse = &levels[to];
                ChangeTimeFlag(kPhaseResidual);
                LevelResidual(*fine, sb->Materials, fine->R);
                ChangeTimeFlag(kPhaseRestrict);
                LevelRestrict(*fine, *coarse);
                ChangeTimeFlag(kPhaseVector);
                LevelClearDisplacements(*coarse);
                ChangeTimeFlag(kPhaseSmooth);
                if (to <= exact) {
                    // Relaxed instead (refused, or no sweeps): on down the table. Only a
                    // level 0 relaxed at the bottom leaves the pass one way only.
                    if (LevelSolveCoarsest(*coarse, sb->Materials, sweeps, omega))
                        solvedAt = to;
                    else if (to == 0)
                        symmetric = false;
                } else {
                    LevelRelaxFromRest(*coarse, sb->Materials, sweeps, omega);
                }
            } else if (to > from) {
                MGBlock* coarse = &levels[from];
                MGBlock* fine = &levels[to];
                // The correction goes straight into the displacements: the level's
                // correction array is not needed (nor touched) by the cycles.
                ChangeTimeFlag(kPhaseProlong);
                LevelInterpolateAdd(*coarse, *fine);
                ChangeTimeFlag(kPhaseSmooth);
                // One pass is MGCG's preconditioner, which conjugate gradients want
                // symmetric: the up legs relax backward, mirroring the forward down legs,
                // so a table that goes down and up with the same sweeps (the V-Cycle) is
                // a symmetric operator. An endless run keeps the forward sweeps.
                if (count == 1)
                    LevelRelaxBackward(*fine, sb->Materials, sweeps, omega);
                else
                    LevelRelax(*fine, sb->Materials, sweeps, omega);
            }
            if (count == 0 && !controlled) {
                controlled = true;
                sb->Iteration = cycle;
                if (MyControl() == 1) return 1;
            }
        }
        // A one-pair table has no transition: the control call closes the cycle.
        if (count == 0 && !controlled) {
            sb->Iteration = cycle;
            if (MyControl() == 1) return 1;
        }
        // 4. Terminating pair reached: one pass ends, an endless run starts the next cycle.
        if (count != 0) {
            g_lastPassSymmetric = symmetric;
            return 0;
        }
    }
}

int MGSolver(int count, int L, SolveWinStruct* sw, SolveBlock* sb, MGBlock* finest, MGBlock* levels) {
    (void)count;
    const double omega = sw->Omega;
    const int reps = TruncToInt(sw->Repititions);
    for (int j = 1; j <= L - 2; ++j) {
        MGBlock* coarse = &levels[j];
        ChangeTimeFlag(kPhaseResidual);
        LevelResidual(*finest, sb->Materials, finest->R);
        ChangeTimeFlag(kPhaseRestrict);
        LevelRestrict(*finest, *coarse);
        ChangeTimeFlag(kPhaseOther);
        LevelClearDisplacements(*coarse);
        const long long d = L - j;
        const int n = ClampSweeps(d * d * reps);
        std::printf("Repitition_int: %i", n);
        std::fflush(stdout);
        ChangeTimeFlag(kPhaseSmooth);
        LevelRelaxFromRest(*coarse, sb->Materials, n, omega);
        ChangeTimeFlag(kPhaseProlong);
        LevelInterpolateAdd(*coarse, *finest);
        ChangeTimeFlag(kPhaseSmooth);
        LevelRelax(*finest, sb->Materials, 1, omega);
        ChangeTimeFlag(kPhaseOther);
    }
    return 0;
}

int MGVCycle(int count, int L, SolveWinStruct* sw, SolveBlock* sb, MGBlock* finest, MGBlock* levels) {
    (void)count;
    (void)finest;
    MGSubVCycle(L - 1, sw, sb, levels);
    return 0;
}

int MGSubVCycle(int p, SolveWinStruct* sw, SolveBlock* sb, MGBlock* levels) {
    if (p <= 0) return 0;
    const double omega = sw->Omega;
    MGBlock* fine = &levels[p];
    MGBlock* coarse = &levels[p - 1];
    ChangeTimeFlag(kPhaseResidual);
    LevelResidual(*fine, sb->Materials, fine->R);
    ChangeTimeFlag(kPhaseRestrict);
    LevelRestrict(*fine, *coarse);
    ChangeTimeFlag(kPhaseOther);
    LevelClearDisplacements(*coarse);
    ChangeTimeFlag(kPhaseSmooth);
    // The level the cycles solve exactly ends the recursion when it can be solved; the
    // levels below it would only approximate its solution.
    bool solved = false;
    if (p - 1 <= CoarseExactLevel(levels, sb->NumLevels))
        solved = LevelSolveCoarsest(*coarse, sb->Materials, 4, omega) == 1;
    else
        LevelRelaxFromRest(*coarse, sb->Materials, 4, omega);
    if (!solved) MGSubVCycle(p - 1, sw, sb, levels);
    ChangeTimeFlag(kPhaseProlong);
    LevelInterpolateAdd(*coarse, *fine);
    ChangeTimeFlag(kPhaseSmooth);
    LevelRelax(*fine, sb->Materials, 1, omega);
    ChangeTimeFlag(kPhaseOther);
    LevelRelax(*fine, sb->Materials, 3, omega);
    return 0;
}
