// Multigrid cycles on the plane or solid grid hierarchy. A coarse correction: the fine
// restoring force R = f - K u is restricted into the coarse level's force vector,
// the coarse displacements start from 0 and are relaxed by Gauss-Seidel sweeps, and
// the interpolated coarse result is added to the free fine displacements. Levels
// need not be neighbours: transfers work for any ratio 2^k. The coarsest level gets
// its own level operation: an exact solve (relaxation where it cannot be factorised).
#include "solver/multigrid.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "core/numeric.h"
#include "core/report.h"
#include "core/run_control.h"
#include "core/solve_block.h"
#include "core/value_limits.h"
#include "core/win_records.h"
#include "solver/level_ops.h"

namespace {
constexpr const char* kCycleFile = "cycle.tmp";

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

// The integers of ./cycle.tmp as the scan formats "%i,\n" and "%i,%i,\n" read them
// (leading white space skipped; decimal, 0x hexadecimal or 0 octal with an optional
// sign), but a value outside int is noted instead of wrapping.
class CycleText {
public:
    explicit CycleText(std::string text) : t_(std::move(text)) {}
    void SkipSpace() {
        while (p_ < t_.size() && std::isspace(static_cast<unsigned char>(t_[p_]))) ++p_;
    }
    // False when no integer starts here; *tooLarge when its value lies outside int.
    bool Int(int* out, bool* tooLarge) {
        SkipSpace();
        size_t q = p_;
        bool negative = false;
        if (q < t_.size() && (t_[q] == '+' || t_[q] == '-')) negative = t_[q++] == '-';
        int base = 10;
        if (q + 1 < t_.size() && t_[q] == '0' && (t_[q + 1] == 'x' || t_[q + 1] == 'X') && q + 2 < t_.size() &&
            std::isxdigit(static_cast<unsigned char>(t_[q + 2]))) {
            base = 16;
            q += 2;
        } else if (q < t_.size() && t_[q] == '0') {
            base = 8;
        }
        long long v = 0;
        bool any = false, big = false;
        for (; q < t_.size(); ++q) {
            const char c = t_[q];
            int d = -1;
            if (c >= '0' && c <= '9') d = c - '0';
            else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
            if (d < 0 || d >= base) break;
            any = true;
            if (!big) v = v * base + d;
            if (v > static_cast<long long>(INT_MAX) + 1) big = true;
        }
        if (!any) return false;
        p_ = q;
        if (negative) v = -v;
        *tooLarge = big || v > INT_MAX || v < INT_MIN;
        *out = *tooLarge ? 0 : static_cast<int>(v);
        return true;
    }
    // A literal character of the format: matched when it is next, else left for later.
    bool Char(char c) {
        if (p_ < t_.size() && t_[p_] == c) {
            ++p_;
            return true;
        }
        return false;
    }
    // What is left after the pairs: only blanks and commas may follow.
    bool OnlyBlanksLeft() const {
        for (size_t q = p_; q < t_.size(); ++q)
            if (!std::isspace(static_cast<unsigned char>(t_[q])) && t_[q] != ',') return false;
        return true;
    }

private:
    std::string t_;
    size_t p_ = 0;
};

// Parses ./cycle.tmp: the count with "%i,\n", then count/2 pairs with "%i,%i,\n".
// Returns an empty string and the table, or why the file was refused. A sweep count
// outside 0..kMaxSweeps cannot be meant as smoothing and would keep a cycle from ever
// reaching its control call: such a file is refused as well.
std::string ParseCycleFile(const std::string& text, int L, std::vector<int>& t) {
    CycleText in(text);
    int count = 0;
    bool big = false;
    if (!in.Int(&count, &big)) return "its first line holds no readable count";
    if (big) return "its count is too large";
    in.Char(',');
    if (count < 2 || count % 2 != 0)
        return "its count " + std::to_string(count) + " is not a positive even number";
    for (int p = 0; p < count / 2; ++p) {
        int level = 0, sweeps = 0;
        bool bigLevel = false, bigSweeps = false;
        const bool read = in.Int(&level, &bigLevel) && in.Char(',') && in.Int(&sweeps, &bigSweeps);
        if (!read)
            return "it holds " + std::to_string(p) + " readable pairs where its count asks for " +
                   std::to_string(count / 2);
        if (bigLevel) return "pair " + std::to_string(p + 1) + " names a level outside any grid";
        const bool last = p == count / 2 - 1;
        if (!last && (bigSweeps || sweeps < 0 || sweeps > kMaxSweeps))
            return "pair " + std::to_string(p + 1) + " asks for " +
                   (bigSweeps ? std::string("more than 2147483647") : std::to_string(sweeps)) +
                   " sweeps (0 to " + std::to_string(kMaxSweeps) + " can be meant)";
        in.Char(',');
        t.push_back(level);
        t.push_back(sweeps);
    }
    if (!in.OnlyBlanksLeft()) return "it holds more than the " + std::to_string(count / 2) + " pairs of its count";
    if (t[t.size() - 2] != -1) return "its last pair is not the terminating pair -1,-1";
    for (size_t i = 0; i + 2 < t.size(); i += 2)
        if (t[i] < 0) return "a level before the last pair is negative";
    // A table made for another hierarchy (first level not L-1) is taken as it is and
    // replaced when a cycle starts; a table for this one must stay inside 0..L-1.
    if (L >= 1 && t[0] == L - 1)
        for (size_t i = 0; i + 2 < t.size(); i += 2)
            if (t[i] > L - 1)
                return "level " + std::to_string(t[i]) + " lies outside 0.." + std::to_string(L - 1);
    return std::string();
}

}  // namespace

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
    FILE* f = std::fopen(kCycleFile, "wb");
    if (!f) return 0;
    std::fprintf(f, "%i\n", sb->CycleLength);
    for (int i = 0; i + 1 < sb->CycleLength; i += 2) std::fprintf(f, "%i,%i,\n", sb->Cycle[i], sb->Cycle[i + 1]);
    const bool failed = std::ferror(f) != 0;
    if (std::fclose(f) != 0 || failed) {
        Say("./cycle.tmp could not be written completely; the cycle in memory is unchanged.");
        return 0;
    }
    return 1;
}

int ReadCycle() {
    SolveBlock* sb = GetSolveBlock();
    if (!sb) return 0;
    FILE* f = std::fopen(kCycleFile, "rb");
    if (!f) return 0;
    std::string text;
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
    std::fclose(f);
    std::vector<int> t;
    const std::string why = ParseCycleFile(text, sb->NumLevels, t);
    if (!why.empty()) {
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
    if (!sb || sb->MeshFlag != 1 || sb->NumLevels < 1 || !sb->Levels) {
        Say("Create refused: there is no mesh yet; press OK in the mesh window first. Nothing was changed.");
        return 0;
    }
    return CreateCycle();
}

int MGSolverVariable(int count, int L, SolveWinStruct* sw, SolveBlock* sb, MGBlock* finest, MGBlock* levels) {
    (void)finest;
    const double omega = sw->Omega;

    // 1. The table: read back in endless mode, rebuilt when it does not fit.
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

    for (int cycle = 0;; ++cycle) {
        // 2. Pre-smoothing.
        ChangeTimeFlag(kPhaseSmooth);
        int pre = t[0];
        if (t[2] > pre) pre = t[2];
        LevelRelax(levels[pre], sb->Materials, t[1], omega);

        // 3. The transitions; in endless mode the run control follows the first one.
        bool controlled = false;
        for (int k = 0; t[2 * k + 2] >= 0; ++k) {
            const int from = t[2 * k];
            const int to = t[2 * k + 2];
            const int sweeps = t[2 * k + 3];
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
                if (to == 0)
                    LevelSolveCoarsest(*coarse, sb->Materials, sweeps, omega);
                else
                    LevelRelax(*coarse, sb->Materials, sweeps, omega);
            } else if (to > from) {
                MGBlock* coarse = &levels[from];
                MGBlock* fine = &levels[to];
                ChangeTimeFlag(kPhaseProlong);
                LevelInterpolate(*coarse, *fine);
                ChangeTimeFlag(kPhaseVector);
                LevelAddCorrection(*fine);
                ChangeTimeFlag(kPhaseSmooth);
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
        if (count != 0) return 0;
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
        LevelRelax(*coarse, sb->Materials, n, omega);
        ChangeTimeFlag(kPhaseProlong);
        LevelInterpolate(*coarse, *finest);
        ChangeTimeFlag(kPhaseVector);
        LevelAddCorrection(*finest);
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
    if (p - 1 == 0)
        LevelSolveCoarsest(*coarse, sb->Materials, 4, omega);
    else
        LevelRelax(*coarse, sb->Materials, 4, omega);
    MGSubVCycle(p - 1, sw, sb, levels);
    ChangeTimeFlag(kPhaseProlong);
    LevelInterpolate(*coarse, *fine);
    ChangeTimeFlag(kPhaseVector);
    LevelAddCorrection(*fine);
    ChangeTimeFlag(kPhaseSmooth);
    LevelRelax(*fine, sb->Materials, 1, omega);
    ChangeTimeFlag(kPhaseOther);
    LevelRelax(*fine, sb->Materials, 3, omega);
    return 0;
}
