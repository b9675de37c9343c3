// The four project file kinds and the file window's OK. A reader parses its whole
// file into temporaries and checks it against the model before it changes anything;
// a writer builds its text from the finest level and hands it to WriteFileReplacing,
// which replaces the old file only after a complete write.
#include "io/project_files.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "core/parallel.h"
#include "core/report.h"
#include "core/run_control.h"
#include "core/solve_block.h"
#include "core/ui_hooks.h"
#include "core/value_limits.h"
#include "core/win_records.h"
#include "graphics/graphic_block.h"
#include "grid/grid.h"
#include "io/file_text.h"
#include "meso/image.h"
#include "meso/materials.h"
#include "post/display_fields.h"

namespace {

// Material numbers index the material table, which gets one entry (and, at the next
// solve, one element matrix) per number up to the largest. A table never needs more
// entries than the grid has elements (a bitmap gives one per colour, a generation two),
// so numbers are bounded by the element count (an eighth of it in a solid grid), or
// this many for small grids: the table's cost follows the file's size, and a stray
// number cannot ask for a table of millions of entries.
constexpr long long kMaterialsAlwaysAllowed = 4096;
constexpr double kPlaceholderModulus = 12345;  // table entries until real moduli are assigned
constexpr double kPlaceholderNu = 0.2;

std::string FileName(const char* base, const char* ext) { return std::string(base ? base : "") + ext; }

// What went wrong with the last file that failed, naming the file (for the runner).
std::string& LastError() {
    static std::string text;
    return text;
}
bool Failed(const std::string& name, const std::string& why) {
    LastError() = name + ": " + why;
    return false;
}

MGBlock* FinestLevel() {
    SolveBlock* sb = GetSolveBlock();
    if (!HasGrid(sb)) return nullptr;
    return &sb->Levels[sb->NumLevels - 1];
}

bool IsSolid(const MGBlock& lv) { return LevelDim(lv) == 3; }

// The load list that belongs to the model: the grid's when one exists, else the one of
// the dimension the next mesh uses.
bool ModelIsSolid() {
    const MGBlock* lv = FinestLevel();
    return lv ? IsSolid(*lv) : GetModelDim() == 3;
}

int ElementCount(const MGBlock& lv) { return lv.nex * lv.ney * (IsSolid(lv) ? lv.nez : 1); }

void MarkDisplayStale() {
    if (GraphicBlock* gb = GetGraphicBlock()) gb->PostFlag = 1;
}

// ---------------------------------------------------------------------------------
// Writing

// The specimen extent written for n elements of size h: the geometry record's value
// when it still describes the grid (h*n can come out one unit in the last place off
// it, 945.4 / 10 * 10 = 945.3999999999999), else h*n. Either gives back h exactly when
// the reader divides it by n.
double ExtentFor(double h, int n, double recorded) {
    if (n > 0 && recorded / n == h) return recorded;
    return h * n;
}

void AppendInt(std::string& out, int v) {
    char buf[16];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

std::string GridHeaderText(const MGBlock& lv, const char* title) {
    const AllWinStruct* all = GetAllWinStruct();
    const GeomWinStruct g = all && all->Geom ? *all->Geom : GeomWinStruct{};
    const int minDof = all && all->Mesh ? all->Mesh->MinDof : 0;
    const bool solid = IsSolid(lv);
    std::string s;
    s += "dof ";
    AppendInt(s, minDof);
    s += "\nnx ";
    AppendInt(s, lv.nnx);
    s += "\nny ";
    AppendInt(s, lv.nny);
    s += "\nnz ";
    AppendInt(s, solid ? lv.nnz : 0);
    s += "\nlx ";
    AppendDouble(s, ExtentFor(lv.la, lv.nnx - 1, g.Length));
    s += "  \nly ";
    AppendDouble(s, ExtentFor(lv.lb, lv.nny - 1, g.Height));
    s += "  \nlz ";
    AppendDouble(s, solid ? ExtentFor(lv.lc, lv.nnz - 1, g.Depth) : 1.0);
    s += "  \n";
    s += title;
    return s;
}

// Streams text in pieces so large fields need no second copy in memory.
class ChunkWriter {
public:
    explicit ChunkWriter(std::FILE* f) : f_(f) {}
    std::string& Buffer() { return buf_; }
    bool Spill(bool force = false) {
        if (!ok_ || (!force && buf_.size() < (1u << 16))) return ok_;
        ok_ = std::fwrite(buf_.data(), 1, buf_.size(), f_) == buf_.size();
        unsynced_ += buf_.size();
        buf_.clear();
        if (ok_ && unsynced_ >= (8u << 20)) {
            StartWriteBack(f_);
            unsynced_ = 0;
        }
        return ok_;
    }

private:
    std::FILE* f_;
    std::string buf_;
    size_t unsynced_ = 0;  // written since the last StartWriteBack
    bool ok_ = true;
};

// Runs one save: the message lines around WriteFileReplacing.
bool SaveFile(const std::string& name, const std::function<bool(std::FILE*)>& fill) {
    std::string error;
    const WriteResult r = WriteFileReplacing(name, fill, &error);
    if (r == WriteResult::kOk) {
        Say("............File saved.................");
        Say("...to " + name + " ...");
        return true;
    }
    if (r == WriteResult::kCannotOpen) {
        std::printf("Error: cannot open the file ");
        std::fflush(stdout);
        return Failed(name, "cannot open the file for writing");
    }
    Say("Error: " + name + " could not be written (" + error + "); an existing file of that name is unchanged.");
    return Failed(name, "could not be written (" + error + ")");
}

const MGBlock* FinestForSaving(const std::string& name) {
    const MGBlock* lv = FinestLevel();
    if (!lv) {
        Say("Error: no grid exists, so there is nothing to save in " + name + "; no file was written.");
        Failed(name, "no grid exists, so there is nothing to save");
    }
    return lv;
}

// A writer never produces a file its reader refuses: a model value outside its
// meaning (a solve that diverged, say) is reported and the file is not written.
bool RefuseUnreadable(const std::string& name, const std::string& what) {
    Say("Error: " + name + " was not written: " + what + "; an existing file of that name is unchanged.");
    return Failed(name, "not written: " + what);
}

bool GridFitsFile(const MGBlock& lv, std::string* what) {
    const bool solid = IsSolid(lv);
    if (!LengthFits(lv.la) || !LengthFits(lv.lb) || (solid && !LengthFits(lv.lc))) {
        *what = "the element sizes lie outside " + FormatDouble(kMinLength) + " to " + FormatDouble(kMaxLength);
        return false;
    }
    return true;
}

void PrintSaving() {
    std::printf("..............Saving....................\n");
    std::fflush(stdout);
}

bool SaveGeometry(const char* base) {
    const std::string name = FileName(base, ".mg1");
    PrintSaving();
    const MGBlock* lv = FinestForSaving(name);
    if (!lv) return false;
    std::string what;
    if (!GridFitsFile(*lv, &what)) return RefuseUnreadable(name, what);
    for (int e = 0, n = ElementCount(*lv); e < n; ++e)
        if (!ModulusFits(lv->EModul[e]))
            return RefuseUnreadable(name, "modulus " + std::to_string(e + 1) + " is " + FormatDouble(lv->EModul[e]));
    return SaveFile(name, [lv](std::FILE* f) {
        ChunkWriter w(f);
        w.Buffer() = GridHeaderText(*lv, "E-modul Matrix:\n");
        const int n = ElementCount(*lv);
        for (int e = 0; e < n; ++e) {
            AppendDouble(w.Buffer(), lv->EModul[e]);
            w.Buffer() += ' ';
            if (!w.Spill()) return false;
        }
        return w.Spill(true);
    });
}

bool SaveEModulInt(const char* base) {
    const std::string name = FileName(base, ".mg2");
    PrintSaving();
    const MGBlock* lv = FinestForSaving(name);
    if (!lv) return false;
    std::string what;
    if (!GridFitsFile(*lv, &what)) return RefuseUnreadable(name, what);
    return SaveFile(name, [lv](std::FILE* f) {
        ChunkWriter w(f);
        w.Buffer() = GridHeaderText(*lv, "E-modul Int Matrix:\n");
        const int n = ElementCount(*lv);
        for (int e = 0; e < n; ++e) {
            AppendInt(w.Buffer(), lv->EModulInt[e]);
            w.Buffer() += ' ';
            if (!w.Spill()) return false;
        }
        return w.Spill(true);
    });
}

bool SaveLoads(const char* base) {
    const std::string name = FileName(base, ".mg3");
    const AllWinStruct* all = GetAllWinStruct();
    if (!all || !all->Load) {
        Say("Error: no load list exists; " + name + " was not written.");
        return Failed(name, "no load list exists");
    }
    const LoadWinStruct& lw = *all->Load;
    const bool solid = ModelIsSolid();
    const OneLoad* list = solid ? lw.Loads3d : lw.Loads;
    const int count = std::clamp(solid ? lw.num_loads3d : lw.num_loads, 0, kMaxLoads);
    for (int i = 0; i < count; ++i)
        if (!MagnitudeFits(list[i].BCVal) || !ExponentFits(list[i].BCPot))
            return RefuseUnreadable(name, "load " + std::to_string(i + 1) + " holds a value outside its meaning");
    return SaveFile(name, [list, count](std::FILE* f) {
        std::string s = "\n num_Loads ";
        AppendInt(s, count);
        s += " \n";
        for (int i = 0; i < count; ++i) {
            const OneLoad& l = list[i];
            s += "PrimFlag ";
            AppendInt(s, l.PrimFlag);
            s += " PhyFlag ";
            AppendInt(s, l.PhyFlag);
            s += " NumFlag ";
            AppendInt(s, l.NumFlag);
            s += " BCVal ";
            AppendDouble(s, l.BCVal);
            s += " BCPot ";
            AppendDouble(s, l.BCPot);
            s += "\n";
        }
        return std::fwrite(s.data(), 1, s.size(), f) == s.size();
    });
}

bool SaveResults(const char* base) {
    const std::string name = FileName(base, ".mg4");
    PrintSaving();
    const MGBlock* lv = FinestForSaving(name);
    if (!lv) return false;
    for (int i = 0; i < lv->NumDof; ++i)
        if (!MagnitudeFits(lv->U[i]))
            return RefuseUnreadable(name, "displacement " + std::to_string(i + 1) + " is " + FormatDouble(lv->U[i]));
    return SaveFile(name, [lv](std::FILE* f) {
        // Forming the number texts is most of the work: a round of blocks is formed on
        // the program's threads, each block into its own text, and the texts are written
        // in order, so the file is the same on any number of threads.
        constexpr long kBlock = 1L << 15;
        constexpr long kRound = 8;
        const long n = lv->NumDof;
        // Each text on a cache line of its own: every number appended writes its text's
        // length, and two threads appending to texts on one line would trade that line
        // back and forth at every number.
        struct alignas(64) Text {
            std::string s;
        };
        std::vector<Text> texts(kRound);
        for (long r0 = 0; r0 < n; r0 += kBlock * kRound) {
            const long blocks = std::min(kRound, (n - r0 + kBlock - 1) / kBlock);
            par::For(blocks, 1, [&](long b0, long b1) {
                for (long b = b0; b < b1; ++b) {
                    std::string& text = texts[b].s;
                    text.clear();
                    const long i1 = std::min(n, r0 + (b + 1) * kBlock);
                    for (long i = r0 + b * kBlock; i < i1; ++i) {
                        AppendDouble(text, lv->U[i]);
                        text += ' ';
                    }
                }
            });
            for (long b = 0; b < blocks; ++b)
                if (std::fwrite(texts[b].s.data(), 1, texts[b].s.size(), f) != texts[b].s.size()) return false;
            StartWriteBack(f);
        }
        return true;
    });
}

// ---------------------------------------------------------------------------------
// Reading

// A reader's refusal: one line naming the file and what is wrong with it; false.
bool ReadRefused(const std::string& name, const std::string& why) {
    Say("Error: " + name + ": " + why + "; nothing was changed.");
    return Failed(name, why);
}

bool Fail(std::string* why, const std::string& text) {
    *why = text;
    return false;
}

std::string Expected(const TextScanner& s, const std::string& what) {
    if (s.Found().empty()) return "the file ends where " + what + " was expected";
    return "found '" + s.Found() + "' where " + what + " was expected";
}

bool ReadLoaded(const std::string& name, std::string* text) {
    if (ReadWholeFile(name, text)) return true;
    std::printf("Error: cannot open the file ");
    std::fflush(stdout);
    return Failed(name, "cannot open the file");
}

void PrintLoaded(const std::string& name) {
    Say("...File loaded...");
    Say("...from " + name + " ...");
}

struct GridHeader {
    int dof = 0, nx = 0, ny = 0, nz = 0;
    double lx = 0, ly = 0, lz = 0;
    int nex() const { return nx - 1; }
    int ney() const { return ny - 1; }
    int nez() const { return nz == 0 ? 0 : nz - 1; }
};

// The seven header lines; false with the reason in *why.
bool ScanGridHeader(TextScanner& s, GridHeader* h, std::string* why) {
    struct IntItem { const char* key; int* v; };
    struct DoubleItem { const char* key; double* v; };
    for (const IntItem& it : {IntItem{"dof", &h->dof}, IntItem{"nx", &h->nx}, IntItem{"ny", &h->ny},
                              IntItem{"nz", &h->nz}}) {
        if (!s.Word(it.key)) return Fail(why, Expected(s, std::string("\"") + it.key + "\""));
        if (!s.Int(it.v)) return Fail(why, Expected(s, std::string("an integer after ") + it.key));
    }
    for (const DoubleItem& it : {DoubleItem{"lx", &h->lx}, DoubleItem{"ly", &h->ly}, DoubleItem{"lz", &h->lz}}) {
        if (!s.Word(it.key)) return Fail(why, Expected(s, std::string("\"") + it.key + "\""));
        if (!s.Double(it.v)) return Fail(why, Expected(s, std::string("a number after ") + it.key));
    }
    return true;
}

// The header must describe a grid: at least one element per direction, lengths and
// element sizes in the range where the element matrices stay finite (the plane file's
// lz is stored as the depth, so it is checked as well). "dof" is taken as it is: the
// mesh window stores any value there, and the writer writes what it holds.
bool CheckGridHeader(const GridHeader& h, std::string* why) {
    if (h.nx < 2 || h.ny < 2 || (h.nz != 0 && h.nz < 2)) {
        *why = "nx " + std::to_string(h.nx) + ", ny " + std::to_string(h.ny) + ", nz " + std::to_string(h.nz) +
               " do not describe a grid";
        return false;
    }
    const std::string range = " (from " + FormatDouble(kMinLength) + " to " + FormatDouble(kMaxLength) + ")";
    struct Length { const char* key; double v; };
    for (const Length& l : {Length{"lx", h.lx}, Length{"ly", h.ly}, Length{"lz", h.lz}}) {
        if (!(std::isfinite(l.v) && l.v > 0)) {
            *why = "the specimen lengths must be positive numbers (" + std::string(l.key) + " " + FormatDouble(l.v) +
                   ")";
            return false;
        }
        if (!LengthFits(l.v)) {
            *why = std::string(l.key) + " " + FormatDouble(l.v) + " is not a specimen length" + range;
            return false;
        }
    }
    const bool solid = h.nz != 0;
    const double sizes[3] = {h.lx / h.nex(), h.ly / h.ney(), solid ? h.lz / h.nez() : 1.0};
    for (int d = 0; d < 3; ++d) {
        if (!LengthFits(sizes[d])) {
            *why = std::string("the element size ") + "xyz"[d] + " " + FormatDouble(sizes[d]) +
                   " is outside the range where the element matrices stay finite" + range;
            return false;
        }
    }
    return true;
}

bool ScanTitle(TextScanner& s, std::initializer_list<const char*> words, const char* title, std::string* why) {
    for (const char* w : words)
        if (!s.Word(w)) return Fail(why, Expected(s, title));
    return true;
}

template <typename T>
bool ScanValues(TextScanner& s, long long count, std::vector<T>* out, const char* what, std::string* why) {
    // Every value takes at least two bytes with its separator: the file's size bounds
    // what is reserved, whatever count its header claims.
    out->clear();
    out->reserve(static_cast<size_t>(std::min<unsigned long long>(count, s.Remaining() / 2 + 1)));
    for (long long i = 0; i < count; ++i) {
        T v{};
        bool ok = false;
        if constexpr (std::is_same_v<T, int>) ok = s.Int(&v);
        else ok = s.Double(&v);
        out->push_back(v);
        if (!ok) {
            if (s.Found().empty())
                *why = "the file ends after " + std::to_string(i) + " of the " + std::to_string(count) + " " + what;
            else
                *why = "'" + s.Found() + "' is not a number (" + what + " " + std::to_string(i + 1) + ")";
            return false;
        }
    }
    if (!s.AtEnd()) {
        *why = "the file holds more than the " + std::to_string(count) + " " + what + " (found '" + s.Found() + "')";
        return false;
    }
    return true;
}

// Bytes the main and preconditioner levels of a hierarchy take, with the halving rule
// of the file readers (all counts even and above 2).
double HierarchyBytes(long long ex, long long ey, long long ez, int dim) {
    const double perNode = dim == 3 ? (32 + 21) * 8.0 + 5 * 4.0 : (2 + 14 + 14 + 4) * 8.0 + 4 * 4.0;
    double total = 0;
    for (;;) {
        total += static_cast<double>(ex + 1) * (ey + 1) * (dim == 3 ? ez + 1 : 1) * perNode;
        const bool halve = ex % 2 == 0 && ey % 2 == 0 && ex > 2 && ey > 2 &&
                           (dim != 3 || (ez % 2 == 0 && ez > 2));
        if (!halve) break;
        ex /= 2, ey /= 2, ez /= 2;
    }
    return total;
}

double PhysicalMemoryBytes() {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long size = ::sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || size <= 0) return 1e300;
    return static_cast<double>(pages) * static_cast<double>(size);
}

// True when the 3D mesher, given the file's lengths and "dof", builds exactly the
// file's finest grid.
bool MesherBuildsGrid3d(const GridHeader& h) {
    const double shortest = std::min({h.lx, h.ly, h.lz});
    const long long want[3] = {h.nex(), h.ney(), h.nez()};
    const double sides[3] = {h.lx, h.ly, h.lz};
    for (int d = 0; d < 3; ++d)  // the coarsest count of a side can only grow from here
        if (std::floor(sides[d] / (0.5 * shortest)) > static_cast<double>(want[d])) return false;
    int c[3] = {0, 0, 0}, levels = 0;
    CalcElementSizes3d(h.lx, h.ly, h.lz, static_cast<int>(h.dof / 3.0), &c[0], &c[1], &c[2], &levels);
    if (levels < 1 || levels > 31) return false;
    for (int d = 0; d < 3; ++d)
        if ((static_cast<long long>(c[d]) << (levels - 1)) != want[d]) return false;
    return true;
}

// A 3D hierarchy over lx x ly x lz whose finest level has the given counts; the coarser
// levels halve all three counts while all are even and above 2. Installs it in place of
// the old one only when every level was built.
bool BuildHierarchy3d(double lx, double ly, double lz, int ex, int ey, int ez) {
    int numLevels = 1;
    while (ex % 2 == 0 && ey % 2 == 0 && ez % 2 == 0 && ex > 2 && ey > 2 && ez > 2) {
        ex /= 2, ey /= 2, ez /= 2;
        ++numLevels;
    }
    MGBlock* levels = nullptr;
    if (!InitMGData(&levels, numLevels)) return false;
    for (int k = 0; k < numLevels; ++k) {
        const int a = ex << k, b = ey << k, c = ez << k;
        std::printf("x: %i y: %i z: %i\n", a, b, c);
        std::fflush(stdout);
        if (!InitMGBlock2and3d(lx, ly, lz, a, b, c, 3, &levels[k])) {
            for (int j = 0; j <= k; ++j) FreeMGBlock2and3d(&levels[j]);
            FreeMGData(levels);
            return false;
        }
    }
    InstallLevels(GetSolveBlock(), levels, numLevels);
    return true;
}

// Element sizes of every level (and its preconditioner level) from the finest one.
void SetElementSizes(const GridHeader& h) {
    SolveBlock* sb = GetSolveBlock();
    double la = h.lx / h.nex(), lb = h.ly / h.ney();
    double lc = h.nz != 0 ? h.lz / h.nez() : HUGE_VAL;
    for (int k = sb->NumLevels - 1; k >= 0; --k) {
        sb->Levels[k].la = la, sb->Levels[k].lb = lb, sb->Levels[k].lc = lc;
        if (sb->PreCondFlag == 1 && sb->PreLevels) {
            sb->PreLevels[k].la = la, sb->PreLevels[k].lb = lb, sb->PreLevels[k].lc = lc;
        }
        la *= 2, lb *= 2, lc *= 2;
    }
}

// A ".mg1" file parsed and checked against the grid it must describe (nx, ny, nz as
// its header writes them); nothing in the model is touched.
struct ParsedMg1 {
    GridHeader h;
    std::vector<double> moduli;
};

bool ParseMg1(const std::string& text, int nx, int ny, int nz, long long cells, const char* gridOf, ParsedMg1* out,
              std::string* why) {
    TextScanner s(text);
    GridHeader& h = out->h;
    if (!ScanGridHeader(s, &h, why)) return false;
    if (!CheckGridHeader(h, why)) return false;
    if (h.nx != nx || h.ny != ny || h.nz != nz) {
        *why = "its grid (nx " + std::to_string(h.nx) + ", ny " + std::to_string(h.ny) + ", nz " +
               std::to_string(h.nz) + ") is not the grid " + gridOf +
               " (nx " + std::to_string(nx) + ", ny " + std::to_string(ny) + ", nz " + std::to_string(nz) + ")";
        return false;
    }
    if (!ScanTitle(s, {"E-modul", "Matrix:"}, "\"E-modul Matrix:\"", why)) return false;
    if (!ScanValues(s, cells, &out->moduli, "moduli", why)) return false;
    for (size_t e = 0; e < out->moduli.size(); ++e) {
        if (!ModulusFits(out->moduli[e])) {
            *why = "modulus " + std::to_string(e + 1) + " (" + FormatDouble(out->moduli[e]) +
                   ") is not a Young's modulus (from 0 to " + FormatDouble(kMaxModulus) + ")";
            return false;
        }
    }
    return true;
}

// Puts a parsed ".mg1" into the model: records from its header, moduli of the finest level.
void InstallMg1(const std::string& name, const ParsedMg1& p, MGBlock* lv) {
    AllWinStruct* all = GetAllWinStruct();
    all->Mesh->MinDof = p.h.dof;
    all->Geom->Length = p.h.lx;
    all->Geom->Height = p.h.ly;
    // A plane file's "lz" is a placeholder: the user's depth for the next solid mesh stays.
    if (p.h.nz != 0) all->Geom->Depth = p.h.lz;
    std::copy(p.moduli.begin(), p.moduli.end(), lv->EModul);
    MarkDisplayStale();
    PrintLoaded(name);
}

// Called once the ".mg2" file is parsed and checked, before anything changes: returns
// false (having said why) to leave the model as it is.
using BeforeInstall = std::function<bool(const GridHeader& h, long long cells)>;

bool OpenEModulInt(const char* base, const BeforeInstall& beforeInstall) {
    const std::string name = FileName(base, ".mg2");
    std::printf("...loading...\n");
    std::string text;
    const bool opened = ReadWholeFile(name, &text);
    std::printf("\nWhats up\n");
    std::fflush(stdout);
    if (!opened) {
        std::printf("Error: cannot open the file ");
        std::fflush(stdout);
        return Failed(name, "cannot open the file");
    }

    // 1. Parse and check everything before the model is touched.
    TextScanner s(text);
    GridHeader h;
    std::string why;
    if (!ScanGridHeader(s, &h, &why)) return ReadRefused(name, why);
    std::printf("\n");
    std::fflush(stdout);
    if (!CheckGridHeader(h, &why)) return ReadRefused(name, why);
    const int dim = h.nz != 0 ? 3 : 2;
    if (!GridSizeFits(h.nex(), h.ney(), h.nez(), dim) ||
        (dim == 3 && HierarchyBytes(h.nex(), h.ney(), h.nez(), 3) > PhysicalMemoryBytes())) {
        return ReadRefused(name, "a grid of " + std::to_string(h.nex()) + " x " + std::to_string(h.ney()) +
                                     (dim == 3 ? " x " + std::to_string(h.nez()) : std::string()) +
                                     " elements does not fit in memory");
    }
    if (!ScanTitle(s, {"E-modul", "Int", "Matrix:"}, "\"E-modul Int Matrix:\"", &why))
        return ReadRefused(name, why);
    const long long cells = static_cast<long long>(h.nex()) * h.ney() * (dim == 3 ? h.nez() : 1);
    std::vector<int> numbers;
    if (!ScanValues(s, cells, &numbers, "material numbers", &why)) return ReadRefused(name, why);
    // A solid material's matrix is 24 x 24 doubles: there one entry per eight elements
    // keeps the table below the grid's own size.
    const long long maxNumber = std::max(dim == 3 ? cells / 8 : cells, kMaterialsAlwaysAllowed) - 1;
    int largest = 0;
    for (const int m : numbers) {
        if (m < 0 || m > maxNumber) {
            return ReadRefused(name, "material number " + std::to_string(m) + " is outside 0.." +
                                         std::to_string(maxNumber) + " (a grid of " + std::to_string(cells) +
                                         " elements has no use for more materials)");
        }
        largest = std::max(largest, m);
    }
    if (beforeInstall && !beforeInstall(h, cells)) return false;
    MaterialBlock* table = nullptr;
    if (!InitMaterialBlock(largest + 1, &table)) return ReadRefused(name, "no memory for the material table");

    // 2. The model dimension and the geometry and mesh records come from the file.
    AllWinStruct* all = GetAllWinStruct();
    const GeomWinStruct oldGeom = *all->Geom;
    const MeshWinStruct oldMesh = *all->Mesh;
    std::printf("\nModelDIM:%i\n", dim);
    std::fflush(stdout);
    all->Mesh->MinDof = h.dof;
    all->Geom->Length = h.lx;
    all->Geom->Height = h.ly;
    if (dim == 3) all->Geom->Depth = h.lz;  // a plane file's "lz" is a placeholder

    // 3. The grid hierarchy: the 3D mesher when it builds the file's grid, otherwise
    // one built from the file's counts; the plane grid of the file's counts.
    bool built = false;
    if (dim == 3) built = MesherBuildsGrid3d(h) ? MesherMainLoop3d() == 1
                                                : BuildHierarchy3d(h.lx, h.ly, h.lz, h.nex(), h.ney(), h.nez());
    else built = ReadDataFile(h.nex(), h.ney()) == 1;
    if (!built) {
        *all->Geom = oldGeom;
        *all->Mesh = oldMesh;
        FreeMaterialBlock(largest + 1, table);
        return ReadRefused(name, "the grid of the file could not be built");
    }
    MGBlock* finest = FinestLevel();
    if (!finest || ElementCount(*finest) != cells) {  // the builders promise the file's counts
        FreeMaterialBlock(largest + 1, table);
        Say("Error: " + name + ": the grid built for it has other counts; its material field was not read.");
        return Failed(name, "the grid built for it has other counts");
    }
    // The file's hierarchy is installed: the windows show, and the next mesh builds,
    // its dimension.
    PutGetModelDim(0, dim);
    ShowViewMenu(dim);

    // 4. Preconditioner levels, 5. element sizes from the file's lengths.
    SolveBlock* sb = GetSolveBlock();
    if (sb->PreCondFlag == 0) InitPreMeshes();
    SetElementSizes(h);

    // 6. The material field of the finest level.
    std::copy(numbers.begin(), numbers.end(), finest->EModulInt);
    MarkDisplayStale();
    PrintLoaded(name);

    // 7. A fresh table with one placeholder entry per material number.
    for (int m = 0; m <= largest; ++m) {
        table[m].EModulMat = kPlaceholderModulus;
        table[m].Nu = kPlaceholderNu;
    }
    InstallMaterialTable(table, largest + 1);
    return true;
}

bool OpenGeometry(const char* base) {
    const std::string name = FileName(base, ".mg1");
    std::printf("...loading...\n");
    std::fflush(stdout);
    std::string text;
    if (!ReadLoaded(name, &text)) return false;

    MGBlock* lv = FinestLevel();
    if (!lv) {
        // Only the header is checked before saying that there is no grid for it.
        TextScanner s(text);
        GridHeader h;
        std::string why;
        if (!ScanGridHeader(s, &h, &why) || !CheckGridHeader(h, &why)) return ReadRefused(name, why);
        return ReadRefused(name, "no grid exists (open the material-number file first)");
    }
    ParsedMg1 p;
    std::string why;
    if (!ParseMg1(text, lv->nnx, lv->nny, IsSolid(*lv) ? lv->nnz : 0, ElementCount(*lv), "in memory", &p, &why))
        return ReadRefused(name, why);
    InstallMg1(name, p, lv);
    return true;
}

// ".mg2" and ".mg1" as one step: both files are read and checked before either changes
// the model, so a refused modulus file cannot leave a new grid with no moduli behind.
bool OpenGeometryPair(const char* base) {
    const std::string mg1 = FileName(base, ".mg1");
    const std::string pair = " (the geometry pair " + FileName(base, ".mg2") + " + " + mg1 + " is opened as one)";
    ParsedMg1 p;
    const bool grid = OpenEModulInt(base, [&](const GridHeader& h, long long cells) {
        std::string text;
        if (!ReadWholeFile(mg1, &text)) {
            std::printf("...loading...\nError: cannot open the file ");
            std::fflush(stdout);
            Say(mg1 + pair + "; nothing was changed.");
            return Failed(mg1, "cannot open the file" + pair);
        }
        std::string why;
        if (!ParseMg1(text, h.nx, h.ny, h.nz, cells, "of its material-number file", &p, &why)) {
            std::printf("...loading...\n");
            return ReadRefused(mg1, why + pair);
        }
        return true;
    });
    if (!grid) return false;
    std::printf("...loading...\n");
    std::fflush(stdout);
    InstallMg1(mg1, p, FinestLevel());
    return true;
}

bool OpenLoads(const char* base) {
    const std::string name = FileName(base, ".mg3");
    std::printf("...loading...\n");
    std::fflush(stdout);
    std::string text;
    if (!ReadLoaded(name, &text)) return false;

    TextScanner s(text);
    std::string why;
    int count = 0;
    if (!s.Word("num_Loads")) return ReadRefused(name, Expected(s, "\"num_Loads\""));
    if (!s.Int(&count)) return ReadRefused(name, Expected(s, "the number of loads"));
    if (count < 0 || count > kMaxLoads) {
        return ReadRefused(name, std::to_string(count) + " loads do not fit the list of " + std::to_string(kMaxLoads));
    }
    std::vector<OneLoad> loads(count);
    for (int i = 0; i < count; ++i) {
        OneLoad& l = loads[i];
        const std::string at = " of load " + std::to_string(i + 1);
        struct IntItem { const char* key; int* v; };
        for (const IntItem& it : {IntItem{"PrimFlag", &l.PrimFlag}, IntItem{"PhyFlag", &l.PhyFlag},
                                  IntItem{"NumFlag", &l.NumFlag}}) {
            if (!s.Word(it.key)) return ReadRefused(name, Expected(s, std::string("\"") + it.key + "\"" + at));
            if (!s.Int(it.v)) return ReadRefused(name, Expected(s, std::string("an integer after ") + it.key + at));
        }
        struct DoubleItem { const char* key; double* v; };
        for (const DoubleItem& it : {DoubleItem{"BCVal", &l.BCVal}, DoubleItem{"BCPot", &l.BCPot}}) {
            if (!s.Word(it.key)) return ReadRefused(name, Expected(s, std::string("\"") + it.key + "\"" + at));
            if (!s.Double(it.v)) return ReadRefused(name, Expected(s, std::string("a number after ") + it.key + at));
        }
    }
    if (!s.AtEnd()) {
        return ReadRefused(name, "the file holds more than its " + std::to_string(count) + " loads (found '" +
                                     s.Found() + "')");
    }
    // Every entry must be a load of the list it goes into: a part, number and quantity
    // the model has, a finite value and an exponent that is not negative.
    const bool solid = ModelIsSolid();
    for (int i = 0; i < count; ++i) {
        const OneLoad& l = loads[i];
        const std::string at = "load " + std::to_string(i + 1) + ": ";
        const bool part = l.PrimFlag >= 0 && l.PrimFlag <= (solid ? 2 : 1);  // solid: face, edge, corner
        const int numbers = solid ? 6 : 4, quantities = solid ? 6 : 4;
        if (!part || l.NumFlag < 0 || l.NumFlag >= numbers || l.PhyFlag < 0 || l.PhyFlag >= quantities) {
            return ReadRefused(name, at + "PrimFlag " + std::to_string(l.PrimFlag) + ", NumFlag " +
                                         std::to_string(l.NumFlag) + ", PhyFlag " + std::to_string(l.PhyFlag) +
                                         " name no load of a " + (solid ? "solid" : "plane") + " model");
        }
        if (!MagnitudeFits(l.BCVal))
            return ReadRefused(name, at + "BCVal " + FormatDouble(l.BCVal) + " is not a finite value of at most " +
                                         FormatDouble(kMaxMagnitude) + " in size");
        if (!ExponentFits(l.BCPot))
            return ReadRefused(name, at + "the exponent BCPot " + FormatDouble(l.BCPot) +
                                         " must be a finite number, at least 0");
    }

    LoadWinStruct& lw = *GetAllWinStruct()->Load;
    OneLoad* list = solid ? lw.Loads3d : lw.Loads;
    std::copy(loads.begin(), loads.end(), list);
    (solid ? lw.num_loads3d : lw.num_loads) = count;
    PrintLoaded(name);
    return true;
}

bool OpenResults(const char* base) {
    const std::string name = FileName(base, ".mg4");
    std::printf("...loading...\n");
    std::fflush(stdout);
    std::string text;
    if (!ReadLoaded(name, &text)) return false;
    MGBlock* lv = FinestLevel();
    if (!lv) return ReadRefused(name, "no grid exists for its displacements");
    TextScanner s(text);
    std::string why;
    std::vector<double> u;
    if (!ScanValues(s, lv->NumDof, &u, "displacements of the grid in memory", &why))
        return ReadRefused(name, why);
    for (size_t i = 0; i < u.size(); ++i) {
        if (!MagnitudeFits(u[i])) {
            return ReadRefused(name, "displacement " + std::to_string(i + 1) + " (" + FormatDouble(u[i]) +
                                         ") is not a finite value of at most " + FormatDouble(kMaxMagnitude) +
                                         " in size");
        }
    }
    std::copy(u.begin(), u.end(), lv->U);
    MarkDisplayStale();
    PrintLoaded(name);
    return true;
}

bool RefuseOpening(const char* base, const char* ext) {
    const std::string action = "Opening " + FileName(base, ext);
    return RefuseWhileSolving(action.c_str());
}

}  // namespace

int BaseWin_Save_Geometry(const char* base) { return SaveGeometry(base); }
int BaseWin_Save_EModul_Int(const char* base) { return SaveEModulInt(base); }
int BaseWin_Save_Loads(const char* base) { return SaveLoads(base); }
int BaseWin_Save_Results(const char* base) { return SaveResults(base); }

int BaseWin_Open_Geometry(const char* base) {
    if (RefuseOpening(base, ".mg1")) return Failed(FileName(base, ".mg1"), "refused while a solution runs");
    return OpenGeometry(base);
}
int BaseWin_Open_EModul_Int(const char* base) {
    if (RefuseOpening(base, ".mg2")) return Failed(FileName(base, ".mg2"), "refused while a solution runs");
    return OpenEModulInt(base, nullptr);
}
int BaseWin_Open_GeometryPair(const char* base) {
    if (RefuseOpening(base, ".mg2")) return Failed(FileName(base, ".mg2"), "refused while a solution runs");
    return OpenGeometryPair(base);
}
int BaseWin_Open_Loads(const char* base) {
    if (RefuseOpening(base, ".mg3")) return Failed(FileName(base, ".mg3"), "refused while a solution runs");
    return OpenLoads(base);
}
int BaseWin_Open_Results(const char* base) {
    if (RefuseOpening(base, ".mg4")) return Failed(FileName(base, ".mg4"), "refused while a solution runs");
    return OpenResults(base);
}

const std::string& ProjectFileError() { return LastError(); }
void SetProjectFileError(const std::string& text) { LastError() = text; }

std::string PathFromWorkingDir(const std::string& path) {
    std::error_code ec;
    const std::filesystem::path p(path);
    if (!p.is_absolute()) return path;
    const std::filesystem::path cwd = std::filesystem::current_path(ec);
    if (ec) return path;
    const std::filesystem::path rel = p.lexically_normal().lexically_relative(cwd);
    // Outside the working directory the relative form would climb with "..": keep the
    // absolute one, which says where the file is.
    if (rel.empty() || *rel.begin() == "..") return path;
    return rel.string();
}

std::string ProjectBaseOf(const std::string& chosen) {
    std::string base = PathFromWorkingDir(chosen);
    static const char* const kSuffixes[] = {".mg1", ".mg2", ".mg3", ".mg4", ".vti", "_history.csv",
                                            "_homogenization.csv"};
    const size_t slash = base.rfind('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    for (const char* suffix : kSuffixes) {
        const size_t n = std::strlen(suffix);
        // A file called only ".mg1" keeps its name: an empty base is no project.
        if (base.size() - nameStart > n && base.compare(base.size() - n, n, suffix) == 0) {
            base.erase(base.size() - n);
            break;
        }
    }
    return base;
}
