// The command-line runner. Every command maps onto the function a window button
// calls, so a script reproduces a session line for line. Fields are set through a
// table of the records' fields; a value outside a field's meaning, and an action that
// is refused or fails, ends the run like a bad line.
#include "app/batch_script.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <stdexcept>
#include <vector>

#include "app/actions.h"
#include "app/export_actions.h"
#include "app/homogenize.h"
#include "app/startup.h"
#include "app/view_actions.h"
#include "core/report.h"
#include "core/run_control.h"
#include "core/solve_block.h"
#include "core/ui_hooks.h"
#include "core/value_limits.h"
#include "core/win_records.h"
#include "graphics/graphic_block.h"
#include "io/project_files.h"
#include "post/display_fields.h"
#include "solver/driver.h"
#include "solver/multigrid.h"

namespace {

struct ScriptError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

long g_stopAfter = 0;  // "stop after N": 0 = no bound

// Every character isspace knows (space, tab, line feed, vertical tab, form feed,
// carriage return) separates words and makes up blank lines.
bool IsBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

void TrimSpace(std::string& x) {
    size_t b = 0, e = x.size();
    while (b < e && IsBlank(x[b])) ++b;
    while (e > b && IsBlank(x[e - 1])) --e;
    x = x.substr(b, e - b);
}

std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> w;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && IsBlank(line[i])) ++i;
        const size_t b = i;
        while (i < line.size() && !IsBlank(line[i])) ++i;
        if (i > b) w.push_back(line.substr(b, i - b));
    }
    return w;
}

double ParseNumber(const std::string& s) {
    if (s.empty()) throw ScriptError("missing value");
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(s.c_str(), &end);
    if (end == s.c_str() || *end != '\0' || std::isnan(v)) throw ScriptError("not a number: '" + s + "'");
    // strtod says ERANGE both for a value beyond the largest double and for one so close
    // to 0 that it keeps no full precision: they are numbers, out of what is computed with.
    if (errno == ERANGE || !std::isfinite(v)) {
        if (std::isfinite(v) && std::fabs(v) < 1.0)
            throw ScriptError("too close to 0 to compute with (give 0, or a magnitude above 1e-300): '" + s + "'");
        throw ScriptError("too large to compute with: '" + s + "'");
    }
    return v;
}

// A whole number in lo..hi; 7.5 is not one (an integer field never truncates a value).
long ParseWhole(const std::string& s, long lo, long hi, const std::string& what) {
    const double v = ParseNumber(s);
    if (v != std::floor(v)) throw ScriptError(what + " must be a whole number: '" + s + "'");
    if (v < static_cast<double>(lo) || v > static_cast<double>(hi)) {
        // A field without a meaningful upper end names the end the value is beyond.
        const bool open = hi >= 2000000000;
        const std::string range = !open ? "from " + std::to_string(lo) + " to " + std::to_string(hi)
                                  : v < static_cast<double>(lo) ? "at least " + std::to_string(lo)
                                                                : "at most " + std::to_string(hi);
        throw ScriptError(what + " must be " + range + ": '" + s + "'");
    }
    return static_cast<long>(v);
}

long ParseCount(const std::string& s, const std::string& what) { return ParseWhole(s, 0, 2000000000, what); }

// A count of passes that nothing can interrupt: more than cap cannot be meant.
long ParseCappedCount(const std::string& s, const std::string& what, long cap) {
    const long v = ParseCount(s, what);
    if (v > cap) throw ScriptError(what + " must be at most " + std::to_string(cap) + ": '" + s + "'");
    return v;
}

// One field of the input records: how a script value is checked and stored.
struct Field {
    std::function<void(const std::string& text, const std::string& name)> set;
};

// A real number; lower and upper bounds are exclusive unless marked inclusive.
struct Range {
    double lo, hi;
    bool loIn, hiIn;
    std::string meaning;
};

double CheckedReal(const std::string& text, const std::string& name, const Range& r) {
    const double v = ParseNumber(text);
    const bool aboveLo = r.loIn ? v >= r.lo : v > r.lo;
    const bool belowHi = r.hiIn ? v <= r.hi : v < r.hi;
    if (!aboveLo || !belowHi) throw ScriptError(name + " must be " + r.meaning + ": '" + text + "'");
    return v;
}

const Range kPositive{0, HUGE_VAL, false, false, "positive"};
// Moduli also stay where the element matrices and forces are finite (lengths are
// checked by the mesh they make, as in the windows).
const Range kModulus{0, kMaxModulus, false, true, "a positive modulus of at most 1e+30"};
const Range kPoisson{-1, 0.5, false, false, "above -1 and below 0.5"};
const Range kUnit{0, 1, true, true, "from 0 to 1"};
const Range kOmega{0, 2, false, false, "above 0 and below 2"};

// The model dimension a script sets, like the geometry window's slider and its OK:
// the next mesh and the loads commands follow it, the View choice switches.
void SetModelDim(const std::string& t, const std::string& n) {
    const int dim = static_cast<int>(ParseWhole(t, 2, 3, n));
    PutGetModelDim(0, dim);
    ShowViewMenu(dim);
}

void Require(int ok, const std::string& otherwise);

std::map<std::string, Field> FieldTable() {
    AllWinStruct* a = GetAllWinStruct();
    GeomWinStruct* g = a->Geom;
    MeshWinStruct* m = a->Mesh;
    MesoWinStruct* me = a->Meso;
    SolveWinStruct* s = a->Solve;
    auto real = [](double* p, Range r) {
        return Field{[p, r](const std::string& t, const std::string& n) { *p = CheckedReal(t, n, r); }};
    };
    auto whole = [](int* p, long lo, long hi) {
        return Field{[p, lo, hi](const std::string& t, const std::string& n) {
            *p = static_cast<int>(ParseWhole(t, lo, hi, n));
        }};
    };
    auto flag = [](int* p) {
        return Field{[p](const std::string& t, const std::string& n) {
            const double v = ParseNumber(t);
            if (v != 0 && v != 1) throw ScriptError(n + " is a switch: 0 or 1, not '" + t + "'");
            *p = static_cast<int>(v);
        }};
    };
    constexpr long kNoLimit = 2000000000;
    std::map<std::string, Field> t = {
        {"Geom.Length", real(&g->Length, kPositive)},
        {"Geom.Height", real(&g->Height, kPositive)},
        {"Geom.Depth", real(&g->Depth, kPositive)},
        {"Geom.Dim", Field{SetModelDim}},
        {"Mesh.MinDof", whole(&m->MinDof, 1, kNoLimit)},
        {"Meso.E_Matrix", real(&me->E_Matrix, kModulus)},
        {"Meso.E_Inclusion", real(&me->E_Inclusion, kModulus)},
        {"Meso.Mu_Matrix", real(&me->Mu_Matrix, kPoisson)},
        {"Meso.Mu_Inclusion", real(&me->Mu_Inclusion, kPoisson)},
        {"Meso.MinSize", real(&me->MinSize, kPositive)},
        {"Meso.MaxSize", real(&me->MaxSize, kPositive)},
        {"Meso.VolFraction", real(&me->VolFraction, kUnit)},
        {"Meso.FullerFlag", flag(&me->FullerFlag)},
        {"Meso.FullerExponent", real(&me->FullerExponent, kPositive)},
        {"Meso.Smoothness", real(&me->Smoothness, kUnit)},
        {"Meso.Compactness", real(&me->Compactness, kUnit)},
        {"Meso.Roughness", real(&me->Roughness, kUnit)},
        {"Meso.Deformed", real(&me->Deformed, kUnit)},
        {"Meso.RoughFlag", flag(&me->RoughFlag)},
        {"Meso.DeformedFlag", flag(&me->DeformedFlag)},
        {"Meso.AddFlag", flag(&me->AddFlag)},
        {"Meso.MatNumBegin", whole(&me->MatNumBegin, 0, kNoLimit)},
        {"Meso.MaterialNumEnd", whole(&me->MaterialNumEnd, 0, kNoLimit)},
        {"Meso.Seed", whole(&me->Seed, kNoSeed, 2147483647L)},
        {"Meso.Placement", Field{[me](const std::string& t, const std::string& n) {
             if (t == "random") me->Placement = kPlacementRandom;
             else if (t == "dense") me->Placement = kPlacementDense;
             else throw ScriptError(n + " is random or dense, not '" + t + "'");
         }}},
        {"Meso.ITZThickness", whole(&me->ITZThickness, 0, 10000)},
        {"Meso.E_ITZ", real(&me->E_ITZ, kModulus)},
        {"Meso.Mu_ITZ", real(&me->Mu_ITZ, kPoisson)},
        {"Solve.SolverMethod", Field{[s](const std::string& t, const std::string& n) {
             const long code = ParseWhole(t, 0, 10, n);
             if (code != kSolverCG && code != kSolverGS && code != kSolverMGCycle && code != kSolverMGCG)
                 throw ScriptError("SolverMethod is 0 (CG), 1 (Gauss-Seidel), 3 (MG - Cycle) or 7 (MGCG)");
             s->SolverMethod = static_cast<int>(code);
         }}},
        {"Solve.Omega", real(&s->Omega, kOmega)},
        {"Solve.OptFactorFlag", flag(&s->OptFactorFlag)},
        {"Solve.Repititions", Field{[s](const std::string& t, const std::string& n) {
             s->Repititions = static_cast<double>(ParseWhole(t, 1, kMaxSweeps, n));
         }}},
        {"Solve.EuclidNormFlag", flag(&s->EuclidNormFlag)},
        {"Solve.RelEnergyFlag", flag(&s->RelEnergyFlag)},
        {"Solve.RelEuclidFlag", flag(&s->RelEuclidFlag)},
        {"Solve.RelEnergyTol", real(&s->RelEnergyTol, kPositive)},
        {"Solve.EuclidNormTol", real(&s->EuclidNormTol, kPositive)},
        {"Solve.RelEuclidTol", real(&s->RelEuclidTol, kPositive)},
        {"Solve.PreCondType", Field{[s](const std::string& t, const std::string& n) {
             const long v = ParseWhole(t, kPreCondMGCycle, kPreCondMGV, n);
             if (v != kPreCondMGCycle && v != kPreCondMGCS && v != kPreCondMGV)
                 throw ScriptError("PreCondType is 0 (MG - Cycle), 1 (MG - CS) or 2 (MG - V)");
             s->PreCondType = static_cast<int>(v);
         }}},
        {"Solve.ContinueFlag", flag(&s->ContinueFlag)},
        {"Graphic.Frames", Field{[](const std::string& t, const std::string& n) {
             GetGraphicBlock()->Frames = static_cast<int>(ParseCount(t, n));
         }}},
        {"Graphic.SmoothNum", Field{[](const std::string& t, const std::string& n) {
             GetGraphicBlock()->SmoothNum = static_cast<int>(ParseCappedCount(t, n, kMaxSweeps));
         }}},
        {"Graphic.Section", Field{[](const std::string& t, const std::string& n) {
             const int axis = t == "x" ? kSectionX : t == "y" ? kSectionY : t == "z" ? kSectionZ : kSectionOff;
             if (axis == kSectionOff && t != "off") throw ScriptError(n + " is x, y, z or off, not '" + t + "'");
             Require(SetSection(axis), "the section was not set");
         }}},
        {"Graphic.SectionAt", Field{[](const std::string& t, const std::string&) {
             Require(SetSectionAt(ParseNumber(t)), "the section was not moved");
         }}},
        {"Smooth", Field{[](const std::string& t, const std::string& n) {
             GetCycleSettings().Smooth = static_cast<double>(ParseWhole(t, 1, kMaxSweeps, n));
         }}},
    };
    // The view settings, checked by the view's own table.
    for (const std::string& setting : GraphicFieldNames()) {
        t["Graphic." + setting] = Field{[setting](const std::string& text, const std::string&) {
            std::string why;
            if (!SetGraphicField(setting, ParseNumber(text), &why)) throw ScriptError(why + ": '" + text + "'");
        }};
    }
    return t;
}

// An action that did not take effect ends the run like a bad line: the reason is the
// line the action printed (Say keeps it), or what the caller knows.
void Require(int ok, const std::string& otherwise) {
    if (ok) return;
    const std::string& said = LastSaid();
    throw ScriptError(said.empty() ? otherwise : said);
}

int IndexOf(const std::vector<std::string>& names, const std::string& word, const char* what) {
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == word) return static_cast<int>(i);
    std::string all;
    for (const auto& n : names) all += (all.empty() ? "" : "|") + n;
    throw ScriptError(std::string("unknown ") + what + " '" + word + "' (" + all + ")");
}

// "save/open BASE [geometry] [loads] [results]"
void FileCommand(bool save, const std::vector<std::string>& w) {
    if (w.size() < 2) throw ScriptError("missing base name");
    int geometry = 0, loads = 0, results = 0;
    for (size_t i = 2; i < w.size(); ++i) {
        if (w[i] == "geometry") geometry = 1;
        else if (w[i] == "loads") loads = 1;
        else if (w[i] == "results") results = 1;
        else throw ScriptError("unknown file part '" + w[i] + "' (geometry|loads|results)");
    }
    if (!geometry && !loads && !results) throw ScriptError("name the parts: geometry, loads and/or results");
    if (FileWinAction(save ? kFileWinSave : kFileWinOpen, geometry, loads, results, w[1].c_str()) != 0)
        throw ScriptError(ProjectFileError());
}

void MaterialCommand(const std::vector<std::string>& w) {
    if (w.size() != 4) throw ScriptError("material FIRST LAST E=value|nu=value|visible|invisible");
    const long first = ParseCount(w[1], "the first material number");
    const long last = ParseCount(w[2], "the last material number");
    if (first > last) throw ScriptError("the first material number is above the last");
    const int lo = static_cast<int>(first), hi = static_cast<int>(last);
    const std::string& what = w[3];
    int ok = 0;
    if (what.rfind("E=", 0) == 0) ok = MesoWin_TransferEMaterial(lo, hi, CheckedReal(what.substr(2), "E", kModulus));
    else if (what.rfind("nu=", 0) == 0) ok = MesoWin_TransferMuMaterial(lo, hi, CheckedReal(what.substr(3), "nu", kPoisson));
    else if (what == "visible") ok = MesoWin_TransferVisibleMaterial(lo, hi, 1);
    else if (what == "invisible") ok = MesoWin_TransferVisibleMaterial(lo, hi, 0);
    else throw ScriptError("unknown material edit '" + what + "' (E=value|nu=value|visible|invisible)");
    Require(ok, "the material edit was not applied");
}

const Range kExponent{0, kMaxMagnitude, true, true, "a number from 0 to 1e+30"};

double LoadValue(const std::string& text) {
    return CheckedReal(text, "the load value", Range{-kMaxMagnitude, kMaxMagnitude, true, true,
                                                     "a number from -1e+30 to 1e+30"});
}

// "load Edge|Corner N Ux|Uy|Fx|Fy VALUE [EXPONENT]" on a plane model, "load Face N
// Ux|Uy|Uz|Fx|Fy|Fz VALUE" on a solid one: the list of the model dimension in force,
// the one the loads window shows. Parts the model does not apply are refused here, so
// a script never carries a load that has no effect.
void LoadCommand(const std::vector<std::string>& w) {
    const bool solid = GetModelDim() == 3;
    OneLoad l{};
    if (w.size() >= 2 && w[1] == "Face") {
        if (!solid) throw ScriptError("faces are loaded in a solid model only; set Geom.Dim = 3 first");
        if (w.size() != 5) throw ScriptError("load Face N Ux|Uy|Uz|Fx|Fy|Fz VALUE");
        l.PrimFlag = 0;
        const long n = ParseWhole(w[2], 1, 6, "the face number");
        l.NumFlag = static_cast<int>(n - 1);
        l.PhyFlag = IndexOf({"Ux", "Uy", "Uz", "Fx", "Fy", "Fz"}, w[3], "quantity");
        l.BCVal = LoadValue(w[4]);
        Require(LoadWinAdd(3, l), "the load was not added");
        return;
    }
    if (solid && w.size() >= 2 && (w[1] == "Edge" || w[1] == "Corner"))
        throw ScriptError("a solid model takes loads on its faces only: load Face N Ux|Uy|Uz|Fx|Fy|Fz VALUE");
    if (w.size() != 5 && w.size() != 6) throw ScriptError("load Edge|Corner N Ux|Uy|Fx|Fy VALUE [EXPONENT]");
    l.PrimFlag = IndexOf({"Edge", "Corner"}, w[1], "boundary part");
    const long n = ParseWhole(w[2], 0, 2000000000, "the edge or corner number");
    if (n < 1 || n > 4) throw ScriptError("edge or corner number is 1 to 4");
    l.NumFlag = static_cast<int>(n - 1);
    l.PhyFlag = IndexOf({"Ux", "Uy", "Fx", "Fy"}, w[3], "quantity");
    l.BCVal = LoadValue(w[4]);
    l.BCPot = w.size() == 6 ? CheckedReal(w[5], "the exponent", kExponent) : 0.0;
    Require(LoadWinAdd(2, l), "the load was not added");
}

void SolveCommand() {
    const SolveWinStruct* s = GetAllWinStruct()->Solve;
    if (g_stopAfter == 0 && !s->EuclidNormFlag && !s->RelEuclidFlag && !s->RelEnergyFlag)
        throw ScriptError("this solve would never end: switch on a measure or give 'stop after N' first");
    PrintSolveWinData(GetAllWinStruct()->Solve);
    const int ran = SolveWinAction();
    if (ran == kSolveNotFinite) throw ScriptError("the solve failed: its solution is no longer a finite number");
    Require(ran, "the solve was not started");
}

void Execute(const std::string& line, std::map<std::string, Field>& fields) {
    // Assignment "Name = value".
    const size_t eq = line.find('=');
    if (eq != std::string::npos && line.rfind("material", 0) != 0) {
        std::string name = line.substr(0, eq), value = line.substr(eq + 1);
        TrimSpace(name);
        TrimSpace(value);
        if (name == "Cycle") {
            GetCycleSettings().CycleType = IndexOf({"V", "F", "W", "MyCycle"}, value, "cycle type");
            return;
        }
        auto it = fields.find(name);
        if (it == fields.end()) throw ScriptError("unknown field '" + name + "'");
        it->second.set(value, name);
        return;
    }
    const std::vector<std::string> w = Words(line);
    if (w.empty()) return;  // the caller drops blank lines; nothing to do for one anyway
    const std::string& c = w[0];
    auto expect = [&](size_t n) {
        if (w.size() != n) throw ScriptError("'" + c + "' takes " + std::to_string(n - 1) + " argument(s)");
    };
    if (c == "mesh") {
        expect(1);
        PrintMeshWinData(GetAllWinStruct()->Mesh);
        Require(MeshWinAction(), "no mesh was built");
    } else if (c == "generate") {
        expect(1);
        PrintMesoWinData(GetAllWinStruct()->Meso);
        Require(MesoWinGenerate(), "no structure was generated");
    } else if (c == "load") {
        LoadCommand(w);
    } else if (c == "loads" && w.size() == 2 && w[1] == "ok") {
        Require(LoadWinOk(GetModelDim() == 3 ? 3 : 2), "the load list was not confirmed");
    } else if (c == "loads" && w.size() == 2 && w[1] == "clear") {
        Require(LoadWinDeleteAll(GetModelDim() == 3 ? 3 : 2), "the load list was not cleared");
    } else if (c == "solve") {
        expect(1);
        SolveCommand();
    } else if (c == "homogenize") {
        expect(2);
        Require(HomogenizeAction(w[1]), "the homogenization did not finish");
    } else if (c == "series") {
        expect(4);
        const long count = ParseWhole(w[1], 1, 2000000000, "the number of specimens");
        const long seed = ParseWhole(w[2], 0, 2147483647L, "the first seed");
        Require(SeriesAction(count, seed, w[3]), "the series did not finish");
    } else if (c == "stop" && w.size() == 3 && w[1] == "after") {
        g_stopAfter = ParseCount(w[2], "the number of control calls");
    } else if (c == "save" && w.size() == 3 && w[1] == "history" && w[2] != "geometry" && w[2] != "loads" &&
               w[2] != "results") {
        Require(SaveHistoryAction(w[2]), "no history was written");
    } else if (c == "export" && w.size() == 3 && w[1] == "vti") {
        Require(ExportVtiAction(w[2]), "no VTK file was written");
    } else if (c == "export") {
        throw ScriptError("'export' takes: export vti BASE");
    } else if (c == "save" || c == "open") {
        FileCommand(c == "save", w);
    } else if (c == "read" && (w.size() == 2 || w.size() == 3) && w[1] == "image") {
        const std::string name = w.size() == 3 ? w[2] : "bmpname.bmp";
        Require(MainWinReadImage(name.c_str()), name + ": the image was not read");
    } else if (c == "smooth") {
        expect(2);
        // Passes are not interrupted by Stop: a count that cannot be meant is refused.
        GetGraphicBlock()->SmoothNum = static_cast<int>(ParseCappedCount(w[1], "the number of passes", kMaxSweeps));
        Require(MainWinSmooth(), "the structure was not smoothed");
    } else if (c == "material") {
        MaterialCommand(w);
    } else if (c == "view") {
        // The name is the rest of the line, inner spaces included ("Stress Syy").
        size_t at = c.size();
        while (at < line.size() && IsBlank(line[at])) ++at;
        if (at == line.size()) at = std::string::npos;
        if (w.size() < 2 || at == std::string::npos) throw ScriptError("'view' takes the name of a View menu entry");
        Require(ViewSelect(line.substr(at)), "the view was not changed");
    } else if (c == "data" && (w.size() == 2 || (w.size() == 3 && w[2] == "png")) && w[1] == "image") {
        Require(DataImage(w.size() == 3 ? kPicturePng : kPictureBmp), "no data image was written");
    } else if (c == "screenshot") {
        const bool png = w.size() % 2 == 0 && w.back() == "png";
        const size_t n = png ? w.size() - 1 : w.size();
        if (n != 1 && n != 3) throw ScriptError("'screenshot' takes no size or a width and a height");
        int width = kDefaultShotWidth, height = kDefaultShotHeight;
        if (n == 3) {
            width = static_cast<int>(ParseWhole(w[1], 1, kMaxShotSide, "the screenshot width"));
            height = static_cast<int>(ParseWhole(w[2], 1, kMaxShotSide, "the screenshot height"));
        }
        Require(Screenshot(width, height, png ? kPicturePng : kPictureBmp), "no screenshot was written");
    } else if (c == "create" && w.size() == 2 && w[1] == "cycle") {
        Require(CreateCycleAction(GetCycleSettings().CycleType, GetCycleSettings().Smooth), "no cycle was created");
    } else {
        throw ScriptError("unknown command '" + line + "'");
    }
}

}  // namespace

void BatchSetup() {
    InitRecordsWithoutWindows();
    // Without a window the solver record holds what an untouched solver window stores.
    *GetAllWinStruct()->Solve = DefaultSolveWinStruct();
    // A "stop after N" acts like Stop pressed at the N-th control call: the press is
    // served where a real button press would be, at every control call (whatever
    // Frames says) and inside long relaxations.
    auto pressStop = [] {
        if (g_stopAfter > 0 && ControlCallCount() >= g_stopAfter) GetGraphicBlock()->RunFlag = kRunStop;
    };
    GetUiHooks().redraw = pressStop;
    GetUiHooks().serveEvents = pressStop;
}

int RunBatchScript(std::istream& in, const std::string& name) {
    auto fields = FieldTable();
    std::string line;
    for (int lineNo = 1; std::getline(in, line); ++lineNo) {
        const size_t hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        TrimSpace(line);
        if (line.empty()) continue;
        try {
            ClearSaid();
            Execute(line, fields);
        } catch (const ScriptError& e) {
            std::fflush(stdout);
            std::fprintf(stderr, "%s:%d: %s\n", name.c_str(), lineNo, e.what());
            return 1;
        }
    }
    std::fflush(stdout);
    return 0;
}
