// Project files: exact layouts, bitwise round trips in 2D and 3D, grids rebuilt from
// material-number files, readers that refuse bad files without changing anything,
// saves that never damage an existing file, and the file window's OK in each mode.
#include <gtest/gtest.h>

#include <charconv>
#include <cstring>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/actions.h"
#include "core/run_control.h"
#include "app/startup.h"
#include "core/solve_block.h"
#include "core/ui_hooks.h"
#include "core/win_records.h"
#include "graphics/graphic_block.h"
#include "grid/grid.h"
#include "io/cycle_file.h"
#include "io/file_text.h"
#include "io/project_files.h"
#include "meso/materials.h"
#include "support/capture.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

std::string ReadText(const std::string& path) { return ReadFileText(path); }

// Opens in binary mode so the bytes on disk are exactly the given string, and replaces whatever
// the file held, which lets a loop reuse one name. The stream closes when the function returns, so
// a reader called next sees the whole text.
void WriteText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// Six significant digits, enough for the simple values it is used on, such as 0.25 * i - 3 or
// 100000. The expected text therefore does not depend on FormatDouble, the function being checked.
std::string G(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

// Compares the stored bytes, not the values: -0.0 and 0.0 count as different, and a NaN equals a
// copy of itself. With == both answers would be the other way round, and a lost minus sign on zero
// would pass.
bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Goes field by field instead of using one memcmp over the struct, so padding bytes between the
// int flags and the doubles cannot cause a false difference. The two doubles are still compared by
// their bits.
bool SameLoads(const std::vector<OneLoad>& a, const std::vector<OneLoad>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].PrimFlag != b[i].PrimFlag || a[i].NumFlag != b[i].NumFlag || a[i].PhyFlag != b[i].PhyFlag ||
            !SameBits(a[i].BCVal, b[i].BCVal) || !SameBits(a[i].BCPot, b[i].BCPot))
            return false;
    return true;
}

bool SameDoubles(const std::vector<double>& a, const std::vector<double>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!SameBits(a[i], b[i])) return false;
    return true;
}

// Levels run from the coarsest at index 0 to the finest at NumLevels - 1, so a mesh must exist:
// with NumLevels 0 the index would be -1. Ask again after a step that rebuilds the hierarchy,
// because Levels may then point to other memory.
MGBlock& Finest() {
    SolveBlock* sb = GetSolveBlock();
    return sb->Levels[sb->NumLevels - 1];
}

// A plane grid has nez 0, which must count as one layer: 4 x 4 x 0 gives 16 cells, 8 x 8 x 4 gives
// 256. Multiplying by nez directly would give 0 for each plane grid.
int Cells(const MGBlock& lv) { return lv.nex * lv.ney * (lv.nez > 0 ? lv.nez : 1); }

// Doubles that "%g" cannot carry: random bit patterns over the whole range and the
// classic decimal traps.
std::vector<double> HardDoubles(size_t n, unsigned seed) {
    // Fourteen fixed values come first. A request for 16 therefore adds two random ones, a request
    // for 50 adds 36, and a request below 14 is cut down by the resize at the end.
    std::vector<double> v = {0.1 + 0.2, 1.0 / 3, -1.0 / 3, 100000, 0.5, 20000, -0.0, 5e-324, DBL_MAX,
                             1e-300,    2.0 / 3, 123456.7, 1e21,   1e-5};
    // The C++ standard fixes the sequence of this generator for a given seed, so a failure can be
    // repeated with the same values on another platform.
    std::mt19937_64 rng(seed);
    while (v.size() < n) {
        const unsigned long long bits = rng();
        double d;
        std::memcpy(&d, &bits, sizeof d);
        // A random pattern whose exponent bits are all ones is an infinity or a NaN. It is dropped
        // and another is drawn, so the loop still ends with the requested number of finite values.
        if (std::isfinite(d)) v.push_back(d);
    }
    v.resize(n);
    return v;
}

// The same mantissa with the binary exponent folded into -1074..89: every bit of the
// mantissa still has to be printed, and the value stays below 1e30 in size.
double IntoModelRange(double d) {
    int e = 0;
    const double m = std::frexp(d, &e);
    // Values up to 1e30 in size pass unchanged, among them -0.0 and the smallest subnormal 5e-324,
    // so the awkward small numbers stay in the test.
    if (std::fabs(d) <= 1e30) return d;
    // Only sizes above 1e30 get here, so e is at least 100 and the remainder lies in 0..89.
    // DBL_MAX has e = 1024, and 1024 % 90 = 34, so it becomes a number just below 2^34, about
    // 1.7e10, with its mantissa bits intact.
    return std::ldexp(m, e % 90);
}

// Everything a reader could change, to show that a refused file changed nothing.
struct ModelState {
    int dim = 0;
    GeomWinStruct geom{};
    int minDof = 0;
    int numLevels = 0, meshFlag = 0, preCondFlag = 0;
    // Kept only to compare addresses and not followed, so it does not matter if the hierarchy
    // behind them has been freed. A reader that rebuilt the grid with equal values would still be
    // noticed by a changed pointer.
    MGBlock* levels = nullptr;
    MGBlock* preLevels = nullptr;
    int numMaterials = 0;
    MaterialBlock* materials = nullptr;
    std::vector<double> e, u, la;
    std::vector<int> ei;
    int numLoads = 0, numLoads3d = 0;
    std::vector<OneLoad> loads;  // both lists, all 200 entries each

    static ModelState Take() {
        ModelState s;
        SolveBlock* sb = GetSolveBlock();
        AllWinStruct* a = GetAllWinStruct();
        s.dim = GetModelDim();
        s.geom = *a->Geom;
        s.minDof = a->Mesh->MinDof;
        s.numLevels = sb->NumLevels;
        s.meshFlag = sb->MeshFlag;
        s.preCondFlag = sb->PreCondFlag;
        s.levels = sb->Levels;
        s.preLevels = sb->PreLevels;
        s.numMaterials = sb->NumMaterials;
        s.materials = sb->Materials;
        // Without a mesh there is no finest level to read. The vectors then stay empty, and two
        // such states still compare equal, which the test of field files without a grid relies on.
        if (sb->MeshFlag == 1) {
            const MGBlock& f = Finest();
            s.e.assign(f.EModul, f.EModul + Cells(f));
            s.ei.assign(f.EModulInt, f.EModulInt + Cells(f));
            s.u.assign(f.U, f.U + f.NumDof);
            for (int k = 0; k < sb->NumLevels; ++k) s.la.push_back(sb->Levels[k].la);
        }
        s.numLoads = a->Load->num_loads;
        s.numLoads3d = a->Load->num_loads3d;
        // Copies the full capacity of each list and not just the counted entries, so a reader that
        // stored a load before refusing the file is caught even when it left the count alone.
        // Plane entries come first; solid ones start at index kMaxLoads.
        s.loads.assign(a->Load->Loads, a->Load->Loads + kMaxLoads);
        s.loads.insert(s.loads.end(), a->Load->Loads3d, a->Load->Loads3d + kMaxLoads);
        return s;
    }
    // Uses EXPECT throughout, so one run reports each part that changed. Moduli, displacements and
    // loads are compared by bits, since a rewritten value that differs only in the last place is
    // also a change.
    void ExpectSame(const ModelState& o) const {
        EXPECT_EQ(dim, o.dim);
        EXPECT_EQ(std::memcmp(&geom, &o.geom, sizeof geom), 0);
        EXPECT_EQ(minDof, o.minDof);
        EXPECT_EQ(numLevels, o.numLevels);
        EXPECT_EQ(meshFlag, o.meshFlag);
        EXPECT_EQ(preCondFlag, o.preCondFlag);
        EXPECT_EQ(levels, o.levels);
        EXPECT_EQ(preLevels, o.preLevels);
        EXPECT_EQ(numMaterials, o.numMaterials);
        EXPECT_EQ(materials, o.materials);
        EXPECT_EQ(ei, o.ei);
        EXPECT_TRUE(SameDoubles(e, o.e));
        EXPECT_TRUE(SameDoubles(u, o.u));
        EXPECT_EQ(la, o.la);
        EXPECT_EQ(numLoads, o.numLoads);
        EXPECT_EQ(numLoads3d, o.numLoads3d);
        EXPECT_TRUE(SameLoads(loads, o.loads));
    }
};

// Each test gets its own working directory, fresh records and two recording hooks. A typical test
// meshes, fills the model, saves, disturbs the model, opens the files again and compares a
// ModelState taken before with one taken after.
class ProjectFiles : public ::testing::Test {
protected:
    void SetUp() override {
        InitRecordsWithoutWindows();
        // Both hooks capture this fixture and log the argument of each call, so tests can check
        // that opening a file switched the view or set the level counter, and how often.
        GetUiHooks().showViewChoice = [this](int d) { viewChoices_.push_back(d); };
        GetUiHooks().setLevelCounters = [this](int l) { levelCounters_.push_back(l); };
    }
    void TearDown() override {
        SolveBlock* sb = GetSolveBlock();
        // The hierarchy is freed only when a mesh exists, since some tests finish without one. The
        // flag and the level count are then cleared, so the next test does not take the freed
        // levels for a grid.
        if (sb->MeshFlag == 1) FreeSolveBlock(sb);
        sb->MeshFlag = 0;
        sb->NumLevels = 0;
        InstallMaterialTable(nullptr, 0);
        // The recording lambdas hold a pointer to this fixture, which is destroyed right after
        // TearDown. Left in place, they would write into dead vectors when the next test meshes.
        GetUiHooks() = UiHooks{};
    }

    // A 100 x 100 plane specimen meshed with 4 x 4 finest elements (la = lb = 25).
    void Mesh2d() {
        PutGetModelDim(0, 2);
        AllWinStruct* a = GetAllWinStruct();
        *a->Geom = GeomWinStruct{100, 100, 100};
        // 4 x 4 elements have 5 x 5 nodes with two unknowns each, exactly the 50 asked for. The
        // tests count on these numbers: 16 moduli or material numbers and 50 displacements.
        a->Mesh->MinDof = 50;
        ASSERT_EQ(MeshWinAction(), 1);
        ASSERT_EQ(Finest().nex, 4);
    }
    // A 100 x 100 x 50 box meshed with 8 x 8 x 4 finest bricks (edge 12.5).
    void Mesh3d() {
        PutGetModelDim(0, 3);
        AllWinStruct* a = GetAllWinStruct();
        *a->Geom = GeomWinStruct{100, 100, 50};
        // The coarse 4 x 4 x 2 grid has 5 * 5 * 3 nodes and 225 unknowns, below the 300 asked for;
        // 8 x 8 x 4 bricks have 9 * 9 * 5 nodes and 1215 unknowns. The model thus has two levels,
        // the least that shows whether moduli are carried down.
        a->Mesh->MinDof = 300;
        CaptureStdout([] { ASSERT_EQ(MeshWinAction(), 1); });
        ASSERT_EQ(Finest().nez, 4);
    }
    // Materials 0..2, moduli and displacements that need all 17 digits.
    void FillModel(unsigned seed) {
        MGBlock& f = Finest();
        const int n = Cells(f);
        // Hard to print, but values a model can hold: moduli from 0 to 1e30,
        // displacements and load values of at most 1e30 in size, loads the model has.
        const std::vector<double> e = HardDoubles(n, seed);
        for (int i = 0; i < n; ++i) {
            // Since 7 % 3 is 1, the number steps by one from cell to cell: seed 11 gives 2, 0, 1,
            // 2 and so on. The largest number is 2, so a table rebuilt from the saved file must
            // have three entries.
            f.EModulInt[i] = (i * 7 + static_cast<int>(seed)) % 3;
            // A modulus may not be negative, so the sign is dropped: -1/3 becomes 1/3 and -0.0
            // becomes 0.
            f.EModul[i] = std::fabs(IntoModelRange(e[i]));
        }
        const std::vector<double> u = HardDoubles(f.NumDof, seed + 1);
        for (int i = 0; i < f.NumDof; ++i) f.U[i] = IntoModelRange(u[i]);
        LoadWinStruct& l = *GetAllWinStruct()->Load;
        // Fills the list that belongs to the current dimension, so the caller must mesh first.
        // Entries from the fourth on keep what they held.
        OneLoad* list = GetModelDim() == 3 ? l.Loads3d : l.Loads;
        // The initialiser order is PrimFlag, NumFlag, PhyFlag, BCVal, BCPot, while the file writes
        // PhyFlag before NumFlag. Different values in the two flags, 2 and 1 here, make a mix-up
        // of the two visible.
        list[0] = OneLoad{0, 2, 1, 0.1 + 0.2, 1.0 / 3};
        list[1] = OneLoad{0, 3, 3, -1e-7, 0.5};
        list[2] = OneLoad{0, 1, 0, 1e30, 1e-300};
        (GetModelDim() == 3 ? l.num_loads3d : l.num_loads) = 3;
    }

    // As a member it is created before SetUp and removed after TearDown, so the whole test runs
    // inside it. The bare file names and the checks on "." depend on that.
    ScopedWorkDir workDir_{"kestravo_files"};
    // Arguments of the two hooks in call order. Tests clear them just before the step they watch,
    // so calls made while meshing do not count.
    std::vector<int> viewChoices_, levelCounters_;
};

// ---------------------------------------------------------------------------------
// Number text

TEST(NumberText, SixDigitsLikeGAndMoreOnlyWhereNeeded) {
    // 1234500 survives six digits, and "%g" turns to the scientific form at exponent 6; 1234567
    // needs seven digits, and with that precision the fixed form returns. For 53165205877497296
    // fifteen digits give ...300, exactly midway between the neighbouring doubles ...296 and
    // ...304. Reading rounds the tie to the even mantissa, which is ...296, so fifteen digits are
    // enough.
    struct Case { double v; const char* text; };
    for (const Case& c : {Case{100000, "100000"}, Case{0.5, "0.5"}, Case{20000, "20000"}, Case{1e-6, "1e-06"},
                          Case{200000, "200000"}, Case{1234500, "1.2345e+06"}, Case{-0.0, "-0"},
                          Case{0.1 + 0.2, "0.30000000000000004"}, Case{1.0 / 3, "0.3333333333333333"},
                          Case{1234567, "1234567"}, Case{5e-324, "4.94066e-324"},
                          Case{53165205877497296.0, "5.31652058774973e+16"}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FormatDouble(c.v), c.text);
    }
}

TEST(NumberText, FewestDigitsFromSixOnThatReadBackBitwise) {
    // Independent rule: the smallest precision P >= 6 for which "%.Pg" reads back to
    // the same bits, printed with "%.Pg". Random bit patterns (mostly huge or tiny
    // exponents, subnormals), decimal numbers of one to nine digits at every place from
    // 1e-9 to 1e9 (the fixed and the scientific form, both sides of each switch, trailing
    // zeros), and results-like values from 1e-7 to 1e4.
    std::vector<double> values = HardDoubles(3000, 7);
    std::mt19937_64 rng(20261218);
    for (int k = 0; k < 20000; ++k) {
        // Dividing a number below 10^9 by 10^0 to 10^8 leaves between one and nine digits:
        // 123456789 divided by 10^6 gives 123. Very small draws become zero, which with the random
        // sign also tests -0.
        const long long digits = static_cast<long long>(rng() % 1000000000ULL) / static_cast<long long>(std::pow(10, rng() % 9));
        const int place = static_cast<int>(rng() % 19) - 9;
        values.push_back((rng() & 1 ? -1.0 : 1.0) * static_cast<double>(digits) * std::pow(10.0, place));
        // The top 53 bits scaled by 2^-53 give a fraction in [0, 1) with a full mantissa; the
        // power of ten then runs from 1e-7 to 1e4.
        values.push_back(std::ldexp(static_cast<double>(rng() >> 11), -53) * std::pow(10.0, static_cast<int>(rng() % 12) - 7));
    }
    for (const double v : values) {
        char buf[64];
        int p = 6;
        // Seventeen significant digits identify every finite double, so the loop ends by its break
        // at 17 at the latest. Comparing bits matters for -0.0, which must keep its sign in the
        // text.
        for (; p <= 17; ++p) {
            std::snprintf(buf, sizeof buf, "%.*g", p, v);
            if (SameBits(std::strtod(buf, nullptr), v)) break;
        }
        ASSERT_EQ(FormatDouble(v), buf) << p;
    }
}

TEST(NumberText, ScannerTakesWholeTokensOnly) {
    // A refused token is used up. After Int rejects 0x10, the next read meets 12abc, and after
    // that fails the next one meets -7. Found then still names the refused token, which is what
    // the error messages quote.
    TextScanner s("  dof 12\n 1e-06 +3 0x10 12abc -7\t");
    int i = 0;
    double d = 0;
    EXPECT_TRUE(s.Word("dof"));
    EXPECT_TRUE(s.Int(&i));
    EXPECT_EQ(i, 12);
    EXPECT_TRUE(s.Double(&d));
    EXPECT_EQ(d, 1e-6);
    EXPECT_TRUE(s.Double(&d));
    EXPECT_EQ(d, 3);
    EXPECT_FALSE(s.Int(&i));  // integers are decimal
    EXPECT_EQ(s.Found(), "0x10");
    EXPECT_FALSE(s.Double(&d));
    EXPECT_EQ(s.Found(), "12abc");
    EXPECT_FALSE(s.AtEnd());
    EXPECT_TRUE(s.Int(&i));
    EXPECT_EQ(i, -7);
    // The trailing tab is no further token, so the text counts as finished. A read past this point
    // fails and leaves Found empty, which is how a caller can tell a missing value from a bad one.
    EXPECT_TRUE(s.AtEnd());
    EXPECT_FALSE(s.Int(&i));
    EXPECT_EQ(s.Found(), "");
}

// Whole numbers read to the bits of the full conversion, at the ends of their range (15
// digits, 16, beyond 2^53), with signs, leading zeros and negative zero.
TEST(NumberText, WholeNumbersReadToTheBitsOfTheFullConversion) {
    // Fifteen digits stay below 2^53, about 9.007e15, so such integers are exact. 9007199254740993
    // is 2^53 + 1 and has no double of its own; it must round to 9007199254740992, just as the
    // full conversion does.
    const char* texts[] = {"0",   "-0",    "+0",   "7",    "-7",   "007",  "100000",          "200000",
                           "999999999999999", "-999999999999999", "1000000000000000", "9007199254740993",
                           "123456789012345678901234567890", "5e3", "2.0"};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        TextScanner s(text);
        // Starts at a value other than the 1.5 of its counterpart below, or rather each side
        // starts at its own value (1.5 here, 2.5 there), so a conversion that stored nothing
        // cannot pass as a match.
        double d = 1.5;
        ASSERT_TRUE(s.Double(&d));
        std::string_view t(text);
        // std::from_chars does not accept a leading plus sign, while the scanner does, so the sign
        // is removed for the reference value only.
        if (t[0] == '+') t.remove_prefix(1);
        double expected = 2.5;
        std::from_chars(t.data(), t.data() + t.size(), expected);
        EXPECT_EQ(std::memcmp(&d, &expected, sizeof d), 0) << d << " against " << expected;
    }
    // Accepting a plus sign must not let "+-5" through as -5, and "12-3" must not be read as 12
    // with the rest left over. In each case the whole token is reported.
    for (const char* bad : {"-", "+-5", "12-3", "--1"}) {
        TextScanner s(bad);
        double d = 0;
        EXPECT_FALSE(s.Double(&d)) << bad;
        EXPECT_EQ(s.Found(), bad);
    }
}

// ---------------------------------------------------------------------------------
// Layouts

TEST_F(ProjectFiles, PlaneLayoutsAndMessagesAreExact) {
    Mesh2d();
    MGBlock& f = Finest();
    const double moduli[3] = {100000, 200000, 0.5};
    for (int i = 0; i < 16; ++i) {
        f.EModulInt[i] = i % 3;
        f.EModul[i] = moduli[i % 3];
    }
    f.EModul[0] = 0.1 + 0.2;
    f.EModul[1] = 1.0 / 3;
    // Runs from -3 to 9.25 in steps that are exact in binary and short in decimal, so six digits
    // reproduce each value in the expected text.
    for (int i = 0; i < f.NumDof; ++i) f.U[i] = 0.25 * i - 3;
    LoadWinStruct& l = *GetAllWinStruct()->Load;
    l.Loads[0] = OneLoad{0, 1, 2, 0.5, 1};
    l.Loads[1] = OneLoad{1, 3, 0, 0.1 + 0.2, 1.0 / 3};
    l.num_loads = 2;

    const std::string out = CaptureStdout([] {
        BaseWin_Save_Geometry("demo");
        BaseWin_Save_EModul_Int("demo");
        BaseWin_Save_Loads("demo");
        BaseWin_Save_Results("demo");
    });
    const std::string saving = "..............Saving....................\n";
    auto saved = [](const char* n) {
        return std::string("............File saved.................\n...to ") + n + " ...\n";
    };
    // Saving the loads prints no "Saving" line of its own, so only three of those lines surround
    // the four files. The order follows the four calls above.
    EXPECT_EQ(out, saving + saved("demo.mg1") + saving + saved("demo.mg2") + saved("demo.mg3") + saving +
                       saved("demo.mg4"));

    // nx and ny count nodes, one more than the elements, so a 4 x 4 grid writes 5. A plane grid
    // writes nz 0 and lz 1 even though the geometry record holds a depth of 100.
    const std::string header = "dof 50\nnx 5\nny 5\nnz 0\nlx 100  \nly 100  \nlz 1  \n";
    std::string mg1 = header + "E-modul Matrix:\n0.30000000000000004 0.3333333333333333 ";
    std::string mg2 = header + "E-modul Int Matrix:\n";
    for (int i = 0; i < 16; ++i) {
        // The first two moduli were replaced by 0.1 + 0.2 and 1/3 and already stand in mg1, so the
        // loop adds text only from the third on. The material numbers start at 0.
        if (i >= 2) mg1 += G(moduli[i % 3]) + " ";
        mg2 += std::to_string(i % 3) + " ";
    }
    EXPECT_EQ(ReadText("demo.mg1"), mg1);
    EXPECT_EQ(ReadText("demo.mg2"), mg2);
    EXPECT_EQ(ReadText("demo.mg3"),
              "\n num_Loads 2 \n"
              "PrimFlag 0 PhyFlag 2 NumFlag 1 BCVal 0.5 BCPot 1\n"
              "PrimFlag 1 PhyFlag 0 NumFlag 3 BCVal 0.30000000000000004 BCPot 0.3333333333333333\n");
    std::string mg4;
    for (int i = 0; i < 50; ++i) mg4 += G(0.25 * i - 3) + " ";
    EXPECT_EQ(ReadText("demo.mg4"), mg4);
}

TEST_F(ProjectFiles, SolidHeaderCarriesTheDepthAndResultsAllThreeComponents) {
    Mesh3d();
    const std::string out = CaptureStdout([] {
        BaseWin_Save_EModul_Int("box");
        BaseWin_Save_Results("box");
    });
    EXPECT_NE(out.find("...to box.mg4 ...\n"), std::string::npos);
    const std::string mg2 = ReadText("box.mg2");
    const std::string header = "dof 300\nnx 9\nny 9\nnz 5\nlx 100  \nly 100  \nlz 50  \nE-modul Int Matrix:\n";
    ASSERT_EQ(mg2.substr(0, header.size()), header);
    std::string zeros;
    for (int i = 0; i < 8 * 8 * 4; ++i) zeros += "0 ";
    EXPECT_EQ(mg2.substr(header.size()), zeros);
    std::string u0;
    // Three components at 9 * 9 * 5 nodes make 1215 values. A writer that treated the grid as
    // plane would stop after two components.
    for (int i = 0; i < 3 * 9 * 9 * 5; ++i) u0 += "0 ";
    EXPECT_EQ(ReadText("box.mg4"), u0);
}

// ---------------------------------------------------------------------------------
// Round trips

TEST_F(ProjectFiles, PlaneRoundTripIsBitwiseWithALongName) {
    Mesh2d();
    FillModel(11);
    const ModelState before = ModelState::Take();
    const std::string base = "a_base_name_much_longer_than_twenty_five_characters_" + std::string(60, 'x');
    // The three flags choose geometry (.mg1 and .mg2), loads (.mg3) and results (.mg4). The return
    // value is the number of files that failed, so 0 means that all four were written.
    CaptureStdout([&] { EXPECT_EQ(FileWinAction(kFileWinSave, 1, 1, 1, base.c_str()), 0); });

    // Replace everything: another mesh, dimension and loads.
    AllWinStruct* a = GetAllWinStruct();
    *a->Geom = GeomWinStruct{300, 70, 5};
    a->Mesh->MinDof = 18;
    ASSERT_EQ(MeshWinAction(), 1);
    a->Load->num_loads = 0;
    // Only the setting changes here; the grid in memory stays plane. Opening must set the
    // dimension back to 2 from the file and report it through the view hook, which is why the log
    // is cleared next.
    PutGetModelDim(0, 3);
    viewChoices_.clear();

    const std::string out = CaptureStdout([&] { EXPECT_EQ(FileWinAction(kFileWinOpen, 1, 1, 1, base.c_str()), 0); });
    // rfind with start position 0 can match only at the beginning, so this checks that the output
    // starts with the text, whatever follows.
    EXPECT_EQ(out.rfind("\n File: \n " + base + " \n...loading...\n\nWhats up\n\n\nModelDIM:2\n", 0), 0u) << out;
    for (const char* ext : {".mg2", ".mg1", ".mg3", ".mg4"})
        EXPECT_NE(out.find("...File loaded...\n...from " + base + ext + " ...\n"), std::string::npos) << ext;

    const ModelState after = ModelState::Take();
    EXPECT_EQ(after.dim, 2);
    EXPECT_EQ(viewChoices_, std::vector<int>{2});
    // Compares only the first two doubles of the record, so it relies on Length and Height
    // standing first in the struct. Depth is left out because a plane file does not restore it.
    EXPECT_EQ(std::memcmp(&after.geom, &before.geom, 2 * sizeof(double)), 0);  // Length, Height
    EXPECT_EQ(after.geom.Depth, 5);  // the user's depth: a plane file's lz (1) is a placeholder
    EXPECT_EQ(after.minDof, 50);
    EXPECT_EQ(after.ei, before.ei);
    EXPECT_TRUE(SameDoubles(after.e, before.e));
    EXPECT_TRUE(SameDoubles(after.u, before.u));
    EXPECT_TRUE(SameLoads(after.loads, before.loads));
    EXPECT_EQ(after.la, before.la);  // 12.5 on the finest level, 25 on the coarser one
    SolveBlock* sb = GetSolveBlock();
    EXPECT_EQ(sb->PreCondFlag, 1);
    for (int k = 0; k < sb->NumLevels; ++k) EXPECT_EQ(sb->PreLevels[k].lb, sb->Levels[k].lb);

    // A table of largest number + 1 placeholder entries.
    ASSERT_EQ(sb->NumMaterials, 3);
    for (int m = 0; m < 3; ++m) {
        EXPECT_EQ(sb->Materials[m].EModulMat, 12345);
        EXPECT_EQ(sb->Materials[m].Nu, 0.2);
    }
    // The moduli were carried down: each coarse element is the mean of its four children.
    const MGBlock& c = sb->Levels[sb->NumLevels - 2];
    const MGBlock& f = Finest();
    for (int j = 0; j < c.ney; ++j)
        for (int i = 0; i < c.nex; ++i) {
            // Index of the lower left child. For coarse element (1, 1) on a fine grid four
            // elements wide this is 2 + 2 * 4 = 10, and the four children are 10, 11, 14 and 15.
            const int p = 2 * i + 2 * j * f.nex;
            EXPECT_EQ(c.EModul[i + j * c.nex],
                      0.25 * (f.EModul[p] + f.EModul[p + 1] + f.EModul[p + f.nex] + f.EModul[p + f.nex + 1]));
        }
}

TEST_F(ProjectFiles, SolidRoundTripRebuildsTheSolidModelFromAPlaneOne) {
    Mesh3d();
    FillModel(5);
    const ModelState before = ModelState::Take();
    CaptureStdout([] { EXPECT_EQ(FileWinAction(kFileWinSave, 1, 1, 1, "box"), 0); });
    EXPECT_EQ(ReadText("box.mg1").find("lz 50  \n"), ReadText("box.mg1").find("lz "));

    Mesh2d();
    GetAllWinStruct()->Load->num_loads3d = 0;
    viewChoices_.clear();
    levelCounters_.clear();
    const std::string out = CaptureStdout([] { EXPECT_EQ(FileWinAction(kFileWinOpen, 1, 1, 1, "box"), 0); });
    // The 3D mesher builds the file's grid from its lengths and "dof".
    EXPECT_NE(out.find("\nModelDIM:3\nx: 4 y: 4 z: 2\nx: 8 y: 8 z: 4\n...File loaded...\n...from box.mg2 ...\n"),
              std::string::npos)
        << out;

    const ModelState after = ModelState::Take();
    EXPECT_EQ(after.dim, 3);
    EXPECT_EQ(viewChoices_, std::vector<int>{3});
    // The counter receives the index of the finest level, not the number of levels: two levels
    // give 1. One single entry also shows that the hook ran once for the whole open.
    EXPECT_EQ(levelCounters_, std::vector<int>{1});
    EXPECT_EQ(std::memcmp(&after.geom, &before.geom, sizeof after.geom), 0);
    EXPECT_EQ(after.ei, before.ei);
    EXPECT_TRUE(SameDoubles(after.e, before.e));
    ASSERT_EQ(after.u.size(), 3u * 9 * 9 * 5);
    EXPECT_TRUE(SameDoubles(after.u, before.u));
    EXPECT_EQ(after.numLoads3d, 3);
    EXPECT_TRUE(SameLoads(after.loads, before.loads));
    EXPECT_EQ(Finest().lc, 12.5);
    EXPECT_EQ(GetGraphicBlock()->ShowLevel, 1);
    // Solid rule: a coarse brick gets twice the mean of its eight children.
    const MGBlock& c = GetSolveBlock()->Levels[0];
    const MGBlock& f = Finest();
    const int plane = f.nex * f.ney;
    // With 8 x 8 fine bricks in a layer this is 2 + 32 + 128 = 162. The children are 162, 163, 170
    // and 171 in the lower layer and 226, 227, 234 and 235 in the upper one.
    const int p = 2 * 1 + 2 * 2 * f.nex + 2 * 1 * plane;  // children of coarse (1, 2, 1)
    double sum = 0;
    for (int o : {0, 1, f.nex, f.nex + 1, plane, plane + 1, plane + f.nex, plane + f.nex + 1}) sum += f.EModul[p + o];
    // The coarse brick has index 1 + 2 * 4 + 1 * 16 = 25. The comparison is exact although the
    // moduli differ widely in size, so the children are added in a fixed order: another order
    // could round differently.
    EXPECT_EQ(c.EModul[1 + 2 * c.nex + 1 * c.nex * c.ney], 0.125 * sum * 2.0);
}

TEST_F(ProjectFiles, WrittenLengthsGiveBackTheElementSizesBitwise) {
    AllWinStruct* a = GetAllWinStruct();
    *a->Geom = GeomWinStruct{945.4, 343.78, 1};
    a->Mesh->MinDof = 50;
    ASSERT_EQ(MeshWinAction(), 1);
    ASSERT_EQ(Finest().nex, 10);  // 5 x 2 coarsest, two levels
    const double la = Finest().la, lb = Finest().lb;
    // Makes sure the example is a hard one. If the product gave 945.4 exactly, the check below
    // could not tell the recorded length from the recomputed one.
    ASSERT_NE(la * 10, 945.4);  // the product is one unit in the last place off

    // The record describes the grid: its length is written.
    CaptureStdout([] { BaseWin_Save_EModul_Int("sizes"); });
    EXPECT_NE(ReadText("sizes.mg2").find("\nlx 945.4  \nly 343.78  \n"), std::string::npos);
    // The record was edited without meshing: the grid's own extent is written.
    a->Geom->Length = 5;
    CaptureStdout([] { BaseWin_Save_EModul_Int("sizes"); });
    EXPECT_NE(ReadText("sizes.mg2").find("\nlx " + FormatDouble(la * 10) + "  \n"), std::string::npos);

    // Reads the second file, whose lx is la * 10 and not 945.4. Dividing by the ten elements must
    // still round back to the same la, although the product was itself rounded.
    CaptureStdout([] { BaseWin_Open_EModul_Int("sizes"); });
    EXPECT_TRUE(SameBits(Finest().la, la));
    EXPECT_TRUE(SameBits(Finest().lb, lb));
    // Doubling only raises the binary exponent, so the coarse edge is exactly twice the fine one
    // and can be compared by bits.
    EXPECT_TRUE(SameBits(GetSolveBlock()->Levels[0].la, 2 * la));
}

// ---------------------------------------------------------------------------------
// Material-number files that define grids

TEST_F(ProjectFiles, SolidFieldWithOtherCountsGetsAHierarchyFromItsOwnCounts) {
    Mesh2d();
    // The mesher would make 4 x 4 x 4 cubes of this 100-cube; the file has 12 x 8 x 4.
    std::string text = "dof 300\nnx 13\nny 9\nnz 5\nlx 100  \nly 100  \nlz 100  \nE-modul Int Matrix:\n";
    // Only the numbers 1 and 4 occur. The table must still have five entries, because a material
    // number is an index into it and 4 needs entries 0 to 4.
    for (int i = 0; i < 12 * 8 * 4; ++i) text += std::to_string(i % 5 == 0 ? 4 : 1) + " ";
    WriteText("odd.mg2", text);
    levelCounters_.clear();
    const std::string out = CaptureStdout([] { BaseWin_Open_EModul_Int("odd"); });
    EXPECT_NE(out.find("\nModelDIM:3\nx: 6 y: 4 z: 2\nx: 12 y: 8 z: 4\n...File loaded...\n"), std::string::npos)
        << out;
    SolveBlock* sb = GetSolveBlock();
    ASSERT_EQ(sb->NumLevels, 2);
    EXPECT_EQ(GetModelDim(), 3);
    EXPECT_EQ(levelCounters_, std::vector<int>{1});
    const MGBlock& f = Finest();
    EXPECT_EQ(f.NumDof, 3 * 13 * 9 * 5);
    // An edge is the length divided by the elements, one fewer than the nodes: nx 13 gives 100 /
    // 12, ny 9 gives 12.5 and nz 5 gives 25. Unequal edges show a swap of directions.
    EXPECT_EQ(f.la, 100.0 / 12);
    EXPECT_EQ(f.lb, 12.5);
    EXPECT_EQ(f.lc, 25);
    EXPECT_EQ(sb->Levels[0].la, 2 * (100.0 / 12));
    EXPECT_EQ(sb->Levels[0].nez, 2);
    ASSERT_EQ(sb->PreCondFlag, 1);
    EXPECT_EQ(sb->PreLevels[1].NumDof, f.NumDof);
    for (int i = 0; i < 12 * 8 * 4; ++i) ASSERT_EQ(f.EModulInt[i], i % 5 == 0 ? 4 : 1);
    EXPECT_EQ(sb->NumMaterials, 5);
    // A solid file's lz is a real depth and goes into the geometry record, unlike the 1 of a plane
    // file.
    EXPECT_EQ(GetAllWinStruct()->Geom->Depth, 100);
}

TEST_F(ProjectFiles, PlaneFieldWithOtherCountsGetsAHierarchyFromItsOwnCounts) {
    Mesh3d();
    std::string text = "dof 10\nnx 9\nny 5\nnz 0\nlx 16  \nly 2  \nlz 1  \nE-modul Int Matrix:\n";
    // Integer division by the row width gives each row its own number, 0 to 3, so a field read
    // with rows and columns exchanged would not match. The largest number, 3, makes a table of
    // four.
    for (int i = 0; i < 8 * 4; ++i) text += std::to_string(i / 8) + " ";
    WriteText("strip.mg2", text);
    viewChoices_.clear();
    levelCounters_.clear();
    const std::string out = CaptureStdout([] { BaseWin_Open_EModul_Int("strip"); });
    EXPECT_NE(out.find("\nModelDIM:2\n"), std::string::npos);
    SolveBlock* sb = GetSolveBlock();
    EXPECT_EQ(GetModelDim(), 2);
    EXPECT_EQ(viewChoices_, std::vector<int>{2});
    ASSERT_EQ(sb->NumLevels, 2);  // 8 x 4 halves once to 4 x 2
    EXPECT_EQ(levelCounters_, std::vector<int>{1});
    EXPECT_EQ(GetGraphicBlock()->ShowLevel, 1);
    EXPECT_EQ(GetGraphicBlock()->DetailLevel, 1);
    EXPECT_EQ(sb->Levels[0].nex, 4);
    EXPECT_EQ(sb->Levels[0].ney, 2);
    const MGBlock& f = Finest();
    EXPECT_EQ(f.nez, 0);
    EXPECT_EQ(f.la, 2);
    EXPECT_EQ(f.lb, 0.5);
    EXPECT_EQ(sb->Levels[0].la, 4);
    EXPECT_EQ(sb->Levels[0].lb, 1);
    for (int i = 0; i < 32; ++i) ASSERT_EQ(f.EModulInt[i], i / 8);
    EXPECT_EQ(sb->NumMaterials, 4);
    EXPECT_EQ(GetAllWinStruct()->Mesh->MinDof, 10);
}

// ---------------------------------------------------------------------------------
// Refused files

TEST_F(ProjectFiles, BadFilesChangeNothing) {
    Mesh2d();
    FillModel(3);
    // Takes the counts as text so that a case can put a word such as "five" in place of a number.
    // The defaults describe the 4 x 4 grid in memory, and a case changes only what it is about.
    auto header = [](const char* nx, const char* nz, const char* lx, const char* title, const char* ny = "5") {
        return std::string("dof 50\nnx ") + nx + "\nny " + ny + "\nnz " + nz + "\nlx " + lx +
               "  \nly 100  \nlz 1  \n" + title;
    };
    auto ints = [](int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s += std::to_string(i % 2) + " ";
        return s;
    };
    const std::string mg2 = "E-modul Int Matrix:\n", mg1 = "E-modul Matrix:\n";
    // The stated count and the number of lines are independent, so the same helper builds files
    // with too few and with too many loads.
    auto loads = [](const std::string& count, int lines) {
        std::string s = "\n num_Loads " + count + " \n";
        for (int i = 0; i < lines; ++i) s += "PrimFlag 0 PhyFlag 1 NumFlag 2 BCVal 0.5 BCPot 1\n";
        return s;
    };
    struct Case { const char* name; const char* ext; std::string text; const char* why; };
    // The grid in memory needs 16 cell values and 50 displacements; the counts are one off or well
    // short of that. For the oversized count, 2000 x 5 nodes mean 1999 * 4 = 7996 elements. The
    // oversized plane and solid have about 1e10 and 2.7e10 elements, more than a 32-bit int can
    // count.
    const Case cases[] = {
        {"truncated field", ".mg2", header("5", "0", "100", mg2.c_str()) + ints(15), "ends after 15 of the 16"},
        {"non-number in field", ".mg2", header("5", "0", "100", mg2.c_str()) + ints(7) + "x1 " + ints(8),
         "'x1' is not a number"},
        {"fraction as number", ".mg2", header("5", "0", "100", mg2.c_str()) + "2.5 " + ints(15),
         "'2.5' is not a number"},
        {"non-number in header", ".mg2", header("five", "0", "100", mg2.c_str()) + ints(16), "found 'five'"},
        {"modulus file as numbers", ".mg2", header("5", "0", "100", mg1.c_str()) + ints(16), "found 'Matrix:'"},
        {"negative material", ".mg2", header("5", "0", "100", mg2.c_str()) + "-1 " + ints(15),
         "material number -1"},
        {"more values than the header", ".mg2", header("5", "0", "100", mg2.c_str()) + ints(17), "more than"},
        {"empty", ".mg2", "", "the file ends where \"dof\""},
        {"not a grid", ".mg2", header("1", "0", "100", mg2.c_str()), "do not describe a grid"},
        {"negative length", ".mg2", header("5", "0", "-100", mg2.c_str()) + ints(16), "must be positive"},
        {"oversized plane", ".mg2", header("100000", "0", "100", mg2.c_str(), "100000") + ints(4),
         "does not fit in memory"},
        {"oversized solid", ".mg2", header("3000", "3000", "100", mg2.c_str(), "3000") + ints(4),
         "does not fit in memory"},
        {"oversized count", ".mg2", header("2000", "0", "100", mg2.c_str()) + ints(4), "ends after 4 of the 7996"},
        {"other grid", ".mg1", header("6", "0", "100", mg1.c_str()) + ints(20), "is not the grid in memory"},
        {"solid file on a plane grid", ".mg1", header("5", "5", "100", mg1.c_str()) + ints(64),
         "is not the grid in memory"},
        {"truncated moduli", ".mg1", header("5", "0", "100", mg1.c_str()) + ints(10), "ends after 10 of the 16"},
        {"broken number", ".mg1", header("5", "0", "100", mg1.c_str()) + "1.5.3 " + ints(15), "'1.5.3'"},
        {"too many loads", ".mg3", loads("201", 201), "201 loads do not fit the list of 200"},
        {"negative count", ".mg3", loads("-1", 0), "-1 loads"},
        {"missing load", ".mg3", loads("2", 1), "the file ends where"},
        {"load value not a number", ".mg3", "\n num_Loads 1 \nPrimFlag 0 PhyFlag 1 NumFlag 2 BCVal x BCPot 1\n",
         "found 'x'"},
        {"extra load", ".mg3", loads("1", 2), "more than its 1 loads"},
        {"too few displacements", ".mg4", ints(49), "ends after 49 of the 50"},
        {"too many displacements", ".mg4", ints(51), "more than the 50"},
        {"comma", ".mg4", "1,5 " + ints(49), "'1,5' is not a number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteText(std::string("bad") + c.ext, c.text);
        // Taken anew for each case, so a change made by one file is charged to that case and does
        // not make the later ones fail as well.
        const ModelState before = ModelState::Take();
        const std::string out = CaptureStdout([&] {
            const std::string ext = c.ext;
            if (ext == ".mg1") BaseWin_Open_Geometry("bad");
            if (ext == ".mg2") BaseWin_Open_EModul_Int("bad");
            if (ext == ".mg3") BaseWin_Open_Loads("bad");
            if (ext == ".mg4") BaseWin_Open_Results("bad");
        });
        EXPECT_NE(out.find(c.why), std::string::npos) << out;
        EXPECT_NE(out.find("; nothing was changed.\n"), std::string::npos) << out;
        EXPECT_EQ(out.find("File loaded"), std::string::npos) << out;
        before.ExpectSame(ModelState::Take());
    }
}

TEST_F(ProjectFiles, MissingFilesGiveTheOpenErrorOnly) {
    Mesh2d();
    const ModelState before = ModelState::Take();
    // Opening the material numbers prints one more line before the error than the other three
    // readers do, so it has its own expected text.
    EXPECT_EQ(CaptureStdout([] { BaseWin_Open_EModul_Int("none"); }),
              "...loading...\n\nWhats up\nError: cannot open the file ");
    for (auto* open : {&BaseWin_Open_Geometry, &BaseWin_Open_Loads, &BaseWin_Open_Results})
        EXPECT_EQ(CaptureStdout([open] { open("none"); }), "...loading...\nError: cannot open the file ");
    before.ExpectSame(ModelState::Take());
}

TEST_F(ProjectFiles, FieldFilesNeedAGrid) {
    WriteText("g.mg4", "1 2 3 ");
    // Well formed for a grid of one element: 2 x 2 nodes and a single modulus. The refusal can
    // thus only come from the missing grid, not from the content.
    WriteText("g.mg1", "dof 50\nnx 2\nny 2\nnz 0\nlx 1\nly 1\nlz 1\nE-modul Matrix:\n7 ");
    const ModelState before = ModelState::Take();
    EXPECT_NE(CaptureStdout([] { BaseWin_Open_Results("g"); }).find("no grid exists"), std::string::npos);
    EXPECT_NE(CaptureStdout([] { BaseWin_Open_Geometry("g"); }).find("no grid exists"), std::string::npos);
    before.ExpectSame(ModelState::Take());
    const std::string out = CaptureStdout([] { BaseWin_Save_Results("g"); });
    EXPECT_NE(out.find("no grid exists"), std::string::npos);
    EXPECT_EQ(ReadText("g.mg4"), "1 2 3 ");
}

// The geometry window may switch the dimension for the next mesh without meshing: the
// plane grid in memory still saves and loads as a plane model, with the plane load list.
TEST_F(ProjectFiles, APlaneGridSavesAndLoadsAsPlaneWhateverTheDimensionForTheNextMesh) {
    Mesh2d();
    FillModel(5);
    const ModelState before = ModelState::Take();
    PutGetModelDim(0, 3);
    CaptureStdout([] { EXPECT_EQ(FileWinAction(kFileWinSave, 1, 1, 1, "switched"), 0); });
    // The three loads were entered while the dimension was 2, so they are in the plane list. A
    // writer that followed the setting of 3 would take the solid list instead.
    EXPECT_EQ(ReadText("switched.mg3").rfind("\n num_Loads 3 \n", 0), 0u) << ReadText("switched.mg3");
    EXPECT_NE(ReadText("switched.mg2").find("\nnz 0\n"), std::string::npos);

    LoadWinStruct& l = *GetAllWinStruct()->Load;
    l.num_loads = 0;
    l.num_loads3d = 0;
    // Geometry is left out, so no .mg2 file is read that could set the dimension back to 2. The
    // loads must reach the plane list because the grid in memory is plane.
    CaptureStdout([] { EXPECT_EQ(FileWinAction(kFileWinOpen, 0, 1, 1, "switched"), 0); });
    EXPECT_EQ(l.num_loads, 3);
    EXPECT_EQ(l.num_loads3d, 0);
    const ModelState after = ModelState::Take();
    EXPECT_TRUE(SameLoads(after.loads, before.loads));
    EXPECT_TRUE(SameDoubles(after.u, before.u));
    EXPECT_EQ(Finest().nez, 0);
    // TearDown does not restore the dimension, so the test does it itself.
    PutGetModelDim(0, 2);
}

TEST_F(ProjectFiles, LoadCountZeroEmptiesOnlyTheListOfTheCurrentDimension) {
    LoadWinStruct& l = *GetAllWinStruct()->Load;
    l.num_loads = 2;
    l.num_loads3d = 4;
    WriteText("empty.mg3", "\n num_Loads 0 \n");
    // No grid exists here, so the dimension setting alone decides which list is meant. With a grid
    // in memory, the grid decides.
    PutGetModelDim(0, 3);
    const std::string out = CaptureStdout([] { BaseWin_Open_Loads("empty"); });
    EXPECT_EQ(out, "...loading...\n...File loaded...\n...from empty.mg3 ...\n");
    EXPECT_EQ(l.num_loads3d, 0);
    EXPECT_EQ(l.num_loads, 2);
}

// ---------------------------------------------------------------------------------
// Failed saves

TEST_F(ProjectFiles, FailedSavesLeaveTheOldFileAlone) {
    Mesh2d();
    CaptureStdout([] { BaseWin_Save_Geometry("keep"); });
    const std::string old = ReadText("keep.mg1");
    ASSERT_FALSE(old.empty());

    // A folder that does not exist: nothing can be created there.
    EXPECT_EQ(CaptureStdout([] { BaseWin_Save_Loads("no_such_folder/keep"); }), "Error: cannot open the file ");
    EXPECT_FALSE(fs::exists("no_such_folder"));
    // A target that is a folder stays a folder.
    ASSERT_TRUE(fs::create_directory("dir.mg1"));
    EXPECT_EQ(CaptureStdout([] { BaseWin_Save_Geometry("dir"); }),
              "..............Saving....................\nError: cannot open the file ");
    EXPECT_TRUE(fs::is_directory("dir.mg1"));

    // A write that fails half-way: the existing file keeps its content.
    std::string error;
    // The callback writes part of a file and then reports failure by returning false. The partial
    // text must not end up under the real name, so the old content has to be there afterwards.
    const WriteResult r = WriteFileReplacing("keep.mg1", [](std::FILE* f) {
        std::fputs("dof 1\nnx", f);
        return false;
    }, &error);
    EXPECT_EQ(r, WriteResult::kFailed);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(ReadText("keep.mg1"), old);

    // A successful save replaces the content and keeps the file's permissions.
    ASSERT_EQ(chmod("keep.mg1", 0640), 0);
    // Changes one modulus so the new file must differ from the old one; otherwise a save that did
    // nothing would go unnoticed.
    Finest().EModul[0] = 7;
    CaptureStdout([] { BaseWin_Save_Geometry("keep"); });
    EXPECT_NE(ReadText("keep.mg1"), old);
    struct stat st {};
    ASSERT_EQ(stat("keep.mg1", &st), 0);
    // The mask removes the file type bits from st_mode and leaves the permissions. Mode 0640 was
    // set beforehand as an uncommon value, so a newly created file with default rights would show.
    EXPECT_EQ(st.st_mode & 0777, 0640u);

    // No temporary file is left behind by any of this.
    for (const auto& e : fs::directory_iterator(".")) {
        const std::string n = e.path().filename().string();
        EXPECT_TRUE(n == "keep.mg1" || n == "dir.mg1") << n;
    }
}

// ---------------------------------------------------------------------------------
// The file window's OK

TEST_F(ProjectFiles, FileWindowModes) {
    EXPECT_EQ(FileWinMode(1, 0), kFileWinSave);
    EXPECT_EQ(FileWinMode(0, 1), kFileWinOpen);
    EXPECT_EQ(FileWinMode(0, 0), kFileWinNeither);

    Mesh2d();
    FillModel(1);
    // Neither save nor open: only the name.
    EXPECT_EQ(CaptureStdout([] { EXPECT_EQ(FileWinAction(kFileWinNeither, 1, 1, 1, ""), 0); }),
              "\n File: \n inclusion \n");
    EXPECT_TRUE(fs::is_empty("."));

    // Save with geometry and an empty name: inclusion.mg1 and inclusion.mg2 only.
    CaptureStdout([] { EXPECT_EQ(FileWinAction(kFileWinSave, 1, 0, 0, ""), 0); });
    EXPECT_TRUE(fs::exists("inclusion.mg1"));
    EXPECT_TRUE(fs::exists("inclusion.mg2"));
    EXPECT_FALSE(fs::exists("inclusion.mg3"));
    EXPECT_FALSE(fs::exists("inclusion.mg4"));

    // All kinds in the fixed order.
    const std::string out = CaptureStdout([] { EXPECT_EQ(FileWinAction(kFileWinSave, 1, 1, 1, "demo"), 0); });
    size_t at = 0;
    for (const char* n : {"demo.mg1", "demo.mg2", "demo.mg3", "demo.mg4"}) {
        const size_t p = out.find(std::string("...to ") + n + " ...\n");
        ASSERT_NE(p, std::string::npos) << n;
        // Each position must lie beyond the last. Starting at 0 works for the first file too,
        // because other output comes before its name.
        EXPECT_GT(p, at);
        at = p;
    }

    // Open with loads only: the loads come back, the field stays.
    const ModelState before = ModelState::Take();
    GetAllWinStruct()->Load->num_loads = 0;
    // 99 serves as a mark that is not in the saved file. It must survive opening the loads alone
    // and disappear once the results are read further down.
    Finest().U[0] = 99;
    CaptureStdout([] { EXPECT_EQ(FileWinAction(kFileWinOpen, 0, 1, 0, "demo"), 0); });
    EXPECT_EQ(GetAllWinStruct()->Load->num_loads, 3);
    EXPECT_EQ(Finest().U[0], 99);
    EXPECT_EQ(GetSolveBlock()->Levels, before.levels);

    // A file that fails does not stop the sequence; the count of failures is returned.
    std::remove("demo.mg3");
    // The loads file is gone, so one of the two chosen parts fails and the result is 1. The
    // results come after it in the order and must still be read, which replaces the 99.
    CaptureStdout([] { EXPECT_EQ(FileWinAction(kFileWinOpen, 0, 1, 1, "demo"), 1); });
    EXPECT_FALSE(SameBits(Finest().U[0], 99));
}

TEST_F(ProjectFiles, OpeningIsRefusedWhileASolveRunsButSavingIsNot) {
    Mesh2d();
    FillModel(2);
    CaptureStdout([] { FileWinAction(kFileWinSave, 1, 1, 1, "run"); });
    // The saved moduli are not negative, so -1 shows whether the field was reloaded: it must stay
    // while the solve runs and go once opening is allowed again.
    Finest().EModul[3] = -1;
    GetAllWinStruct()->Load->num_loads = 1;
    const ModelState before = ModelState::Take();
    {
        SolverRunScope running;
        // All four files count as failed, although the refusal comes once, before the first file,
        // and prints a single message.
        std::string out = CaptureStdout([] { EXPECT_EQ(FileWinAction(kFileWinOpen, 1, 1, 1, "run"), 4); });
        EXPECT_EQ(out, "\n File: \n run \nOpening project files refused: a solution is running; stop it first. "
                       "Nothing was changed.\n");
        out = CaptureStdout([] { BaseWin_Open_Results("run"); });
        EXPECT_EQ(out, "Opening run.mg4 refused: a solution is running; stop it first. Nothing was changed.\n");
        before.ExpectSame(ModelState::Take());

        CaptureStdout([] { EXPECT_EQ(FileWinAction(kFileWinSave, 0, 0, 1, "snap"), 0); });
        EXPECT_TRUE(fs::exists("snap.mg4"));
    }
    // The scope above has ended, so the same call now succeeds. This shows that the refusal
    // depends on the running solve and leaves nothing locked behind.
    CaptureStdout([] { EXPECT_EQ(FileWinAction(kFileWinOpen, 1, 0, 0, "run"), 0); });
    EXPECT_FALSE(SameBits(Finest().EModul[3], -1));
}

TEST_F(ProjectFiles, PlaneFieldMakesASolidModelPlaneAgain) {
    Mesh3d();
    // 3 x 3 nodes give four elements and 18 unknowns. Single spaces and the missing blank at the
    // end differ from the writer's layout; the reader goes by tokens and must accept them.
    std::string text = "dof 50\nnx 3\nny 3\nnz 0\nlx 2\nly 2\nlz 1\nE-modul Int Matrix:\n0 1 1 0";
    WriteText("flat.mg2", text);
    viewChoices_.clear();
    CaptureStdout([] { BaseWin_Open_EModul_Int("flat"); });
    EXPECT_EQ(GetModelDim(), 2);
    EXPECT_EQ(viewChoices_, std::vector<int>{2});
    EXPECT_EQ(Finest().NumDof, 18);
    EXPECT_EQ(Finest().EModulInt[1], 1);
    EXPECT_EQ(GetSolveBlock()->NumMaterials, 2);
}

}  // namespace

// A file its own reader would refuse is never written: a diverged displacement or a
// modulus outside its meaning is reported and the old file stays.
TEST_F(ProjectFiles, WritersRefuseWhatTheReadersWouldRefuse) {
    Mesh2d();
    FillModel(3);
    CaptureStdout([] { EXPECT_EQ(FileWinAction(kFileWinSave, 1, 0, 1, "keep"), 0); });
    const std::string mg1 = ReadText("keep.mg1"), mg4 = ReadText("keep.mg4");
    MGBlock& f = Finest();
    // Index 5 is reported as displacement 6 and index 2 as modulus 3, because the messages count
    // from 1.
    f.U[5] = std::nan("");
    f.EModul[2] = 1e300;
    // The result is 2 for the .mg1 and .mg4 files. The .mg2 file belongs to the geometry flag as
    // well, but its material numbers are valid, so it is written and not counted.
    const std::string out = CaptureStdout([] { EXPECT_EQ(FileWinAction(kFileWinSave, 1, 0, 1, "keep"), 2); });
    EXPECT_NE(out.find("Error: keep.mg1 was not written: modulus 3 is 1e+300; an existing file of that name is "
                       "unchanged.\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("Error: keep.mg4 was not written: displacement 6 is nan;"), std::string::npos) << out;
    EXPECT_EQ(ReadText("keep.mg1"), mg1);
    EXPECT_EQ(ReadText("keep.mg4"), mg4);
}

// ./cycle.tmp without a solver: the writer's layout, read back unchanged; no file; the
// hand-written forms the scan formats accept; a table of another hierarchy taken as it
// is; and the reason given for each refusal (on any of them the solver rebuilds the
// table from its settings, see the multigrid tests).
TEST(CycleFileText, WrittenTablesReadBackAndRefusalsNameTheirFault) {
    ScopedWorkDir dir{"kestravo_cycle"};
    std::vector<int> t;
    std::string why;
    EXPECT_EQ(kCycleFileMissing, ReadCycleFile(3, &t, &why));
    // Pairs of level and sweeps, closed by -1,-1. The first line of the file counts the integers
    // and not the pairs, so these four pairs are written under an 8.
    const std::vector<int> table = {2, 1, 0, 4, 2, 1, -1, -1};
    ASSERT_EQ(1, WriteCycleFile(table.data(), static_cast<int>(table.size())));
    EXPECT_EQ("8\n2,1,\n0,4,\n2,1,\n-1,-1,\n", ReadText("cycle.tmp"));
    EXPECT_EQ(kCycleFileRead, ReadCycleFile(3, &t, &why));
    EXPECT_EQ(table, t);

    // Numbers may carry a C prefix: 0x6 is the count 6, and 010 is octal and means 8 sweeps. A
    // plus sign, leading blanks and missing commas at line ends are accepted too.
    EXPECT_EQ("", ParseCycleText(" 0x6\n+2,010,\n0,1\n-1,-1", 3, &t));
    EXPECT_EQ((std::vector<int>{2, 8, 0, 1, -1, -1}), t);
    // This table starts at level 4 and is accepted although three levels allow only 0 to 2. The
    // last refused case below starts at level 2 and then names level 3, which is an error.
    EXPECT_EQ("", ParseCycleText("6\n4,1,\n5,1,\n-1,-1,\n", 3, &t));
    EXPECT_EQ((std::vector<int>{4, 1, 5, 1, -1, -1}), t);

    struct Case {
        const char* text;
        const char* why;
    };
    const Case cases[] = {
        {"", "its first line holds no readable count"},
        {"twelve\n2,1,\n-1,-1,\n", "its first line holds no readable count"},
        {"99999999999\n", "its count is too large"},
        {"5\n2,1,\n-1,-1,\n", "its count 5 is not a positive even number"},
        {"12\n2,1,\n1,1,\n", "it holds 2 readable pairs where its count asks for 6"},
        {"4\n2,1,\n-1,-1,\n0,1,\n", "it holds more than the 2 pairs of its count"},
        {"6\n2,1,\n99999999999,1,\n-1,-1,\n", "pair 2 names a level outside any grid"},
        {"6\n2,100001,\n1,1,\n-1,-1,\n", "pair 1 asks for 100001 sweeps (0 to 100000 can be meant)"},
        {"6\n2,1,\n1,-1,\n-1,-1,\n", "pair 2 asks for -1 sweeps (0 to 100000 can be meant)"},
        {"6\n2,1,\n1,1,\n2,1,\n", "its last pair is not the terminating pair -1,-1"},
        {"8\n2,1,\n-1,1,\n2,1,\n-1,-1,\n", "a level before the last pair is negative"},
        {"6\n2,1,\n3,1,\n-1,-1,\n", "level 3 lies outside 0..2"},
    };
    // Each text goes through the parser directly and then through the file, and both must give the
    // same reason. The return code separates a refused file from a missing one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.why, ParseCycleText(c.text, 3, &t));
        WriteText("cycle.tmp", c.text);
        EXPECT_EQ(kCycleFileRefused, ReadCycleFile(3, &t, &why));
        EXPECT_EQ(c.why, why);
    }
}

// A file picked in a chooser names the project it belongs to: the part's suffix goes,
// a path inside the working directory becomes relative, any other name stays whole.
TEST(ProjectBaseOf, DropsThePartSuffixAndTheWorkingDirectory) {
    ScopedWorkDir dir("kestravo_base");
    // Read after the directory change, so the paths built from it really lie inside the working
    // directory.
    const std::string cwd = std::filesystem::current_path().string();
    // None of these files is created, so the answers can rest on the names alone. The last two
    // rows show that the suffix is also removed from a path elsewhere and from one that is already
    // relative.
    const struct {
        std::string chosen, base;
    } cases[] = {
        {cwd + "/specimen.mg2", "specimen"},
        {cwd + "/specimen.mg1", "specimen"},
        {cwd + "/run7.mg4", "run7"},
        {cwd + "/sub/block.mg3", "sub/block"},
        {cwd + "/block.vti", "block"},
        {cwd + "/block_history.csv", "block"},
        {cwd + "/block_homogenization.csv", "block"},
        {cwd + "/notes.txt", "notes.txt"},         // not a part: the whole name is the base
        {cwd + "/specimen", "specimen"},           // a base typed into the chooser
        {cwd + "/specimen.mg2.mg2", "specimen.mg2"},  // one suffix only
        {cwd + "/sub/.mg1", "sub/.mg1"},           // no name left: kept as it is
        {"/elsewhere/specimen.mg2", "/elsewhere/specimen"},
        {"relative/specimen.mg2", "relative/specimen"},
    };
    for (const auto& c : cases) EXPECT_EQ(ProjectBaseOf(c.chosen), c.base) << c.chosen;
    // A bitmap's path keeps its name; outside the working directory it stays absolute.
    EXPECT_EQ(PathFromWorkingDir(cwd + "/bmpname.bmp"), "bmpname.bmp");
    // The parent folder is the closest place outside. It checks that a path sharing most of its
    // text with the working directory is not shortened by mistake.
    EXPECT_EQ(PathFromWorkingDir(std::filesystem::path(cwd).parent_path().string() + "/x.bmp"),
              std::filesystem::path(cwd).parent_path().string() + "/x.bmp");
}
