// The command-line runner. Every command maps onto the function a window button
// calls, so a script reproduces a session line for line. Fields are set through a
// table of the records' fields with the same conversions the windows apply.
#include "app/actions.h"
#include "app/batch_script.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "core/run_control.h"
#include "core/solve_block.h"
#include "app/startup.h"
#include "core/ui_hooks.h"
#include "core/win_records.h"
#include "graphics/graphic_block.h"
#include "grid/grid.h"
#include "io/project_files.h"
#include "loads/load_list.h"
#include "meso/generator.h"
#include "meso/image.h"
#include "meso/materials.h"
#include "solver/driver.h"
#include "solver/multigrid.h"

namespace {

struct ScriptError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

long g_stopAfter = 0;  // "stop after N": 0 = no bound

double ParseNumber(const std::string& s) {
    if (s.empty()) throw ScriptError("missing value");
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(s.c_str(), &end);
    if (end == s.c_str() || *end != '\0' || errno == ERANGE || !std::isfinite(v))
        throw ScriptError("not a number: '" + s + "'");
    return v;
}

long ParseCount(const std::string& s) {
    const double v = ParseNumber(s);
    if (v != std::floor(v) || v < 0 || v > 2e9) throw ScriptError("not a whole number >= 0: '" + s + "'");
    return static_cast<long>(v);
}

using Setter = std::function<void(double)>;

std::map<std::string, Setter> FieldTable() {
    AllWinStruct* a = GetAllWinStruct();
    GeomWinStruct* g = a->Geom;
    MeshWinStruct* m = a->Mesh;
    MesoWinStruct* me = a->Meso;
    SolveWinStruct* s = a->Solve;
    auto dbl = [](double* p) { return Setter([p](double v) { *p = v; }); };
    auto itg = [](int* p) { return Setter([p](double v) { *p = TruncToInt(v); }); };
    auto flag = [](int* p) {
        return Setter([p](double v) {
            if (v != 0 && v != 1) throw ScriptError("a switch is 0 or 1");
            *p = static_cast<int>(v);
        });
    };
    std::map<std::string, Setter> t = {
        {"Geom.Length", dbl(&g->Length)},
        {"Geom.Height", dbl(&g->Height)},
        {"Geom.Depth", dbl(&g->Depth)},
        {"Mesh.MinDof", itg(&m->MinDof)},
        {"Meso.E_Matrix", dbl(&me->E_Matrix)},
        {"Meso.E_Inclusion", dbl(&me->E_Inclusion)},
        {"Meso.Mu_Matrix", dbl(&me->Mu_Matrix)},
        {"Meso.Mu_Inclusion", dbl(&me->Mu_Inclusion)},
        {"Meso.MinSize", dbl(&me->MinSize)},
        {"Meso.MaxSize", dbl(&me->MaxSize)},
        {"Meso.VolFraction", dbl(&me->VolFraction)},
        {"Meso.FullerFlag", flag(&me->FullerFlag)},
        {"Meso.FullerExponent", dbl(&me->FullerExponent)},
        {"Meso.Smoothness", dbl(&me->Smoothness)},
        {"Meso.Compactness", dbl(&me->Compactness)},
        {"Meso.Roughness", dbl(&me->Roughness)},
        {"Meso.Deformed", dbl(&me->Deformed)},
        {"Meso.RoughFlag", flag(&me->RoughFlag)},
        {"Meso.DeformedFlag", flag(&me->DeformedFlag)},
        {"Meso.AddFlag", flag(&me->AddFlag)},
        {"Meso.MatNumBegin", itg(&me->MatNumBegin)},
        {"Meso.MaterialNumEnd", itg(&me->MaterialNumEnd)},
        {"Solve.SolverMethod", Setter([s](double v) {
             const int code = TruncToInt(v);
             if (code != 0 && code != 1 && code != 3 && code != 7)
                 throw ScriptError("SolverMethod is 0 (CG), 1 (Gauss-Seidel), 3 (MG - Cycle) or 7 (MGCG)");
             s->SolverMethod = code;
         })},
        {"Solve.Omega", dbl(&s->Omega)},
        {"Solve.OptFactorFlag", flag(&s->OptFactorFlag)},
        {"Solve.Repititions", dbl(&s->Repititions)},
        {"Solve.EuclidNormFlag", flag(&s->EuclidNormFlag)},
        {"Solve.RelEnergyFlag", flag(&s->RelEnergyFlag)},
        {"Solve.RelEuclidFlag", flag(&s->RelEuclidFlag)},
        {"Solve.RelEnergyTol", dbl(&s->RelEnergyTol)},
        {"Solve.EuclidNormTol", dbl(&s->EuclidNormTol)},
        {"Solve.RelEuclidTol", dbl(&s->RelEuclidTol)},
        {"Solve.PreCondType", Setter([s](double v) {
             const int t = TruncToInt(v);
             if (t < 0 || t > 2) throw ScriptError("PreCondType is 0 (MG - Cycle), 1 (MG - CS) or 2 (MG - V)");
             s->PreCondType = t;
         })},
        {"Solve.ContinueFlag", flag(&s->ContinueFlag)},
        {"Graphic.Frames", Setter([](double v) { GetGraphicBlock()->Frames = TruncToInt(v); })},
        {"Graphic.SmoothNum", Setter([](double v) { GetGraphicBlock()->SmoothNum = TruncToInt(v); })},
        {"Smooth", Setter([](double v) { GetCycleSettings().Smooth = v; })},
    };
    return t;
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
    FileWinAction(save ? 1 : 0, geometry, loads, results, w[1].c_str());
}

void MaterialCommand(const std::vector<std::string>& w) {
    if (w.size() != 4) throw ScriptError("material FIRST LAST E=value|nu=value|visible|invisible");
    const long first = ParseCount(w[1]), last = ParseCount(w[2]);
    const std::string& what = w[3];
    if (what.rfind("E=", 0) == 0) MesoWin_TransferEMaterial(first, last, ParseNumber(what.substr(2)));
    else if (what.rfind("nu=", 0) == 0) MesoWin_TransferMuMaterial(first, last, ParseNumber(what.substr(3)));
    else if (what == "visible") MesoWin_TransferVisibleMaterial(first, last, 1);
    else if (what == "invisible") MesoWin_TransferVisibleMaterial(first, last, 0);
    else throw ScriptError("unknown material edit '" + what + "' (E=value|nu=value|visible|invisible)");
}

void LoadCommand(const std::vector<std::string>& w) {
    if (w.size() != 5 && w.size() != 6) throw ScriptError("load Edge|Corner N Ux|Uy|Fx|Fy VALUE [EXPONENT]");
    OneLoad l{};
    l.PrimFlag = IndexOf({"Edge", "Corner"}, w[1], "boundary part");
    const long n = ParseCount(w[2]);
    if (n < 1 || n > 4) throw ScriptError("edge or corner number is 1 to 4");
    l.NumFlag = static_cast<int>(n - 1);
    l.PhyFlag = IndexOf({"Ux", "Uy", "Fx", "Fy"}, w[3], "quantity");
    l.BCVal = ParseNumber(w[4]);
    l.BCPot = w.size() == 6 ? ParseNumber(w[5]) : 0.0;
    LoadWinAdd(2, l);
}

void SolveCommand() {
    const SolveWinStruct* s = GetAllWinStruct()->Solve;
    if (g_stopAfter == 0 && !s->EuclidNormFlag && !s->RelEuclidFlag && !s->RelEnergyFlag)
        throw ScriptError("this solve would never end: switch on a measure or give 'stop after N' first");
    PrintSolveWinData(GetAllWinStruct()->Solve);
    SolveWinAction();
}

void Execute(const std::string& line, std::map<std::string, Setter>& fields) {
    // Assignment "Name = value".
    const size_t eq = line.find('=');
    if (eq != std::string::npos && line.rfind("material", 0) != 0) {
        std::string name = line.substr(0, eq), value = line.substr(eq + 1);
        auto trim = [](std::string& x) {
            x.erase(0, x.find_first_not_of(" \t"));
            x.erase(x.find_last_not_of(" \t") + 1);
        };
        trim(name);
        trim(value);
        if (name == "Cycle") {
            GetCycleSettings().CycleType = IndexOf({"V", "F", "W", "MyCycle"}, value, "cycle type");
            return;
        }
        auto it = fields.find(name);
        if (it == fields.end()) throw ScriptError("unknown field '" + name + "'");
        it->second(ParseNumber(value));
        return;
    }
    std::istringstream ss(line);
    std::vector<std::string> w;
    for (std::string x; ss >> x;) w.push_back(x);
    const std::string& c = w[0];
    auto expect = [&](size_t n) {
        if (w.size() != n) throw ScriptError("'" + c + "' takes " + std::to_string(n - 1) + " argument(s)");
    };
    if (c == "mesh") {
        expect(1);
        PrintMeshWinData(GetAllWinStruct()->Mesh);
        MeshWinAction();
    } else if (c == "generate") {
        expect(1);
        PrintMesoWinData(GetAllWinStruct()->Meso);
        MesoWinGenerate();
    } else if (c == "load") {
        LoadCommand(w);
    } else if (c == "loads" && w.size() == 2 && w[1] == "ok") {
        LoadWinOk(2);
    } else if (c == "loads" && w.size() == 2 && w[1] == "clear") {
        LoadWinDeleteAll(2);
    } else if (c == "solve") {
        expect(1);
        SolveCommand();
    } else if (c == "stop" && w.size() == 3 && w[1] == "after") {
        g_stopAfter = ParseCount(w[2]);
    } else if (c == "save" || c == "open") {
        FileCommand(c == "save", w);
    } else if (c == "read" && w.size() == 2 && w[1] == "image") {
        MainWinReadImage();
    } else if (c == "smooth") {
        expect(2);
        GetGraphicBlock()->SmoothNum = static_cast<int>(ParseCount(w[1]));
        MainWinSmooth();
    } else if (c == "material") {
        MaterialCommand(w);
    } else if (c == "create" && w.size() == 2 && w[1] == "cycle") {
        SolveWinCreateCycle(GetCycleSettings().CycleType, GetCycleSettings().Smooth);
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
    // served at the next redraw, as a real button press would be.
    GetUiHooks().redraw = [] {
        if (g_stopAfter > 0 && ControlCallCount() >= g_stopAfter) GetGraphicBlock()->RunFlag = kRunStop;
    };
}

int RunBatchScript(std::istream& in, const std::string& name) {
    auto fields = FieldTable();
    std::string line;
    for (int lineNo = 1; std::getline(in, line); ++lineNo) {
        const size_t hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        line.erase(0, line.find_first_not_of(" \t\r"));
        line.erase(line.find_last_not_of(" \t\r") + 1);
        if (line.empty()) continue;
        try {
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
