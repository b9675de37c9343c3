// Window stress run: random clicks, typed values, choices and window closes over every
// window of the real program, in-process, while meshing, generation, solves and file
// operations run (actions fire from a timer, so they also land inside a running solve,
// whose redraws serve the event loop). The program must not crash or hang, and every
// geometry pair it saved must read back. KESTRAVO_STRESS_ACTIONS (default 300) and
// KESTRAVO_STRESS_SEED set the run's length and sequence; scripts/stress.sh runs long ones.
#include <gtest/gtest.h>

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Input_.H>
#include <FL/Fl_Valuator.H>

#include <execinfo.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "app/actions.h"
#include "core/run_control.h"
#include "core/solve_block.h"
#include "core/win_records.h"
#include "glview/graphics_window.h"
#include "io/project_files.h"
#include "support/temp_dir.h"
#include "ui/file_chooser.h"
#include "ui/input_windows.h"
#include "ui/main_routine.h"
#include "ui/main_window.h"

namespace {

struct Stress {
    std::mt19937 rng;
    std::vector<Fl_Window*> windows;  // main window first
    Fl_Widget* stop = nullptr;
    std::vector<Fl_Widget*> keys;  // OK, Add, Generate, Save, Open...: the buttons that make things happen
    long actions = 0, target = 0;
    long solvesSeen = 0, stopsPressed = 0;

    int Pick(int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); }

    static void Collect(Fl_Widget* w, std::vector<Fl_Widget*>& out) {
        out.push_back(w);
        if (Fl_Group* g = w->as_group())
            for (int i = 0; i < g->children(); ++i) Collect(g->child(i), out);
    }

    double RandomValue(const Fl_Valuator* v) {
        const double lo = v->minimum(), hi = v->maximum();
        if (Pick(3) != 0 && std::isfinite(lo) && std::isfinite(hi) && lo != hi)
            return lo + (hi - lo) * (rng() % 1001) / 1000.0;
        const double values[] = {0, 1, 2, 3, 7.5, 0.25, 100, 400, 2000, -1, 1e-300, 1e308, NAN, INFINITY};
        return values[Pick(static_cast<int>(std::size(values)))];
    }

    std::string RandomText() {
        const char* texts[] = {"s1", "s2", "", "0", "7.5", "-1", "nan", "1e308", "no_folder/x", "  ",
                               "\v", "a_name_much_longer_than_twenty_five_characters_for_the_file_window"};
        return texts[Pick(static_cast<int>(std::size(texts)))];
    }

    // A model that solves, as a user sets one up: mesh, structure, supports and a
    // pressing displacement. Done at the start and now and then, so that many of the
    // random Solve presses start real solves. The structure takes the window's default
    // moduli and ratios: the random values left in the mesostructure window (a matrix of
    // 0.016 against grains of 200000, for one) give models no solver brings to 1e-10 in
    // any time the run has.
    static void SetUpModel() {
        AllWinStruct* all = GetAllWinStruct();
        *all->Geom = GeomWinStruct{100, 100, 100};
        all->Mesh->MinDof = 20000;
        PutGetModelDim(0, 2);
        if (!MeshWinAction()) return;
        const MesoWinStruct sound = DefaultMesoWinStruct();
        all->Meso->E_Matrix = sound.E_Matrix;
        all->Meso->E_Inclusion = sound.E_Inclusion;
        all->Meso->Mu_Matrix = sound.Mu_Matrix;
        all->Meso->Mu_Inclusion = sound.Mu_Inclusion;
        all->Meso->ITZThickness = 0;
        MesoWinGenerate();
        LoadWinDeleteAll(2);
        LoadWinAdd(2, OneLoad{0, 0, 1, 0.0, 0.0});   // edge 1: Uy = 0
        LoadWinAdd(2, OneLoad{0, 2, 1, -1.0, 0.0});  // edge 3: Uy = -1
        LoadWinAdd(2, OneLoad{1, 0, 0, 0.0, 0.0});   // corner 1: Ux = 0
        LoadWinOk(2);
        SolveWinStruct& sw = *all->Solve;
        sw.SolverMethod = 7;
        sw.PreCondType = 0;
        sw.Omega = 1.0;
        sw.Repititions = 1;
        sw.RelEuclidFlag = 1;
        sw.RelEuclidTol = 1e-10;
        SolveWinAction();
    }

    // One random action on a random widget of a random window.
    // Actions running: one that serves the event loop (a generation redrawing at its end,
    // a solve) lets the timer start the next inside it.
    int depth = 0;

    void Act() {
        ++actions;
        ++depth;
        struct Leave {
            int& d;
            ~Leave() { --d; }
        } leave{depth};
        // The set-up solve runs only from the outermost action. Started from an action
        // nested in another's event pass (a generation redrawing at its end), it received
        // no further action, so no Stop: a set-up solve ran on for minutes that way.
        if (actions % 150 == 1 && !SolverIsRunning() && depth == 1) SetUpModel();
        if (SolverIsRunning()) {
            ++solvesSeen;
            if (Pick(4) == 0) {  // the user presses Stop now and then
                ++stopsPressed;
                stop->do_callback();
                return;
            }
        }
        if (Pick(3) == 0) {  // one of the buttons that start meshes, generations, solves, saves, opens
            Fl_Widget* k = keys[Pick(static_cast<int>(keys.size()))];
            if (Fl_Button* b = dynamic_cast<Fl_Button*>(k); b && b->type() != 0 && Pick(2)) b->value(!b->value());
            k->do_callback();
            if (!windows[0]->shown()) windows[0]->show();
            return;
        }
        Fl_Window* win = windows[Pick(static_cast<int>(windows.size()))];
        const int kind = Pick(20);
        if (kind == 0 && win != windows[0]) {  // close an input window
            win->do_callback();
            return;
        }
        std::vector<Fl_Widget*> all;
        Collect(win, all);
        Fl_Widget* w = all[Pick(static_cast<int>(all.size()))];
        if (!w->active_r() || w == win) return;
        if (Fl_Valuator* v = dynamic_cast<Fl_Valuator*>(w)) {
            v->value(RandomValue(v));
        } else if (Fl_Input_* in = dynamic_cast<Fl_Input_*>(w)) {
            in->value(RandomText().c_str());
        } else if (Fl_Choice* c = dynamic_cast<Fl_Choice*>(w)) {
            if (c->size() > 1) c->value(Pick(c->size() - 1));
        } else if (Fl_Button* b = dynamic_cast<Fl_Button*>(w)) {
            if (b->type() == FL_TOGGLE_BUTTON || b->type() == FL_RADIO_BUTTON) b->value(!b->value());
        }
        w->do_callback();
        // The main window stays: closing it would end the program.
        if (!windows[0]->shown()) windows[0]->show();
    }

    static void Tick(void* self) {
        Stress* s = static_cast<Stress*>(self);
        if (s->actions >= s->target) {
            // Done: a solve still running is stopped, as a user ends the session.
            if (SolverIsRunning()) {
                s->stop->do_callback();
                Fl::repeat_timeout(0.01, Tick, self);
            }
            return;
        }
        // The next action is due before this one runs: a solve started now keeps
        // serving the timer from its redraws, so actions land inside it.
        Fl::repeat_timeout(0.0005, Tick, self);
        s->Act();
    }
};

Fl_Widget* FindLabel(Fl_Widget* root, const char* label) {
    std::vector<Fl_Widget*> all;
    Stress::Collect(root, all);
    for (Fl_Widget* w : all)
        if (w->label() && std::strcmp(w->label(), label) == 0) return w;
    return nullptr;
}

// The header lines of a project file, for the report of one that does not read back.
std::string ReadHead(const std::string& name) {
    std::string text;
    if (std::FILE* f = std::fopen(name.c_str(), "rb")) {
        char buf[200];
        const size_t n = std::fread(buf, 1, sizeof buf, f);
        text.assign(buf, n);
        std::fclose(f);
    }
    return name + ":\n" + text;
}

// Set while the random actions run. A library that ends the process from inside the run
// (exit() on a lost display connection, for instance) would otherwise leave only an exit
// status: the handler names the exit and where it was called from on standard error.
bool g_running = false;

void ReportExitDuringRun() {
    if (!g_running) return;
    static const char kLine[] = "stress: the process exits during the run; exit was called from:\n";
    if (::write(2, kLine, sizeof kLine - 1) < 0) return;
    void* frames[64];
    backtrace_symbols_fd(frames, backtrace(frames, 64), 2);
}

long EnvLong(const char* name, long fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::strtol(v, nullptr, 10) : fallback;
}

}  // namespace

TEST(WindowStress, RandomActionsNeverCrashHangOrWriteUnreadableFiles) {
    ScopedWorkDir dir("kestravo_stress");
    // The program talks a lot: its lines go to a file while the run lasts.
    std::fflush(stdout);
    const int savedStdout = ::dup(1);
    std::FILE* log = std::freopen("stress_stdout.txt", "w", stdout);
    ASSERT_NE(log, nullptr);
    MainRoutineSetup();

    Stress s;
    s.rng.seed(static_cast<unsigned>(EnvLong("KESTRAVO_STRESS_SEED", 1)));
    // The file choosers answer at once, as a user might: cancelled, the offered name,
    // or a project file of the run.
    SetFileChooser([](const FileChoice& c) -> std::string {
        static unsigned n = 0;
        switch (n++ % 3) {
        case 0: return "";
        case 1: return c.start;
        default: return "s1.mg2";
        }
    });
    s.target = EnvLong("KESTRAVO_STRESS_ACTIONS", 300);
    MyMainWindowUI* main = nullptr;
    PutGetMainWindow(1, &main);
    ASSERT_NE(main, nullptr);
    s.windows.push_back(main->MainWindow);
    {
        MyInputGeomWindowUI* g = nullptr; PutGetGeomInputWindow(1, &g); s.windows.push_back(g->InputGeomWindow);
        MyInputMeshWindowUI* m = nullptr; PutGetMeshInputWindow(1, &m); s.windows.push_back(m->InputMeshWindow);
        MyInputSolveWindowUI* v = nullptr; PutGetSolveInputWindow(1, &v); s.windows.push_back(v->InputSolveWindow);
        MyInputAboutWindowUI* a = nullptr; PutGetAboutInputWindow(1, &a); s.windows.push_back(a->InputAboutWindow);
        MyInputMesoWindowUI* o = nullptr; PutGetMesoInputWindow(1, &o); s.windows.push_back(o->InputMesoWindow);
        MyInputLoadWindowUI* l = nullptr; PutGetLoadInputWindow(1, &l);
        s.windows.push_back(l->LoadWindow);
        s.windows.push_back(l->LoadWindow3d);
        MyFileBaseWindowUI* f = nullptr; PutGetBaseFileWindow(1, &f); s.windows.push_back(f->FileBaseWindow);
        // Small grids keep each solve short; the random values change them anyway.
        m->MinDof->value(2000);
        m->MinDof->do_callback();
    }
    s.stop = FindLabel(main->MainWindow, "Stop");
    ASSERT_NE(s.stop, nullptr);
    for (Fl_Window* w : s.windows) {
        std::vector<Fl_Widget*> all;
        Stress::Collect(w, all);
        for (Fl_Widget* x : all) {
            const char* l = x->label();
            if (!l || w == x) continue;
            for (const char* key : {"OK", "Add", "Generate", "Save", "Open", "geometry", "Loads", "Results", "Mesh",
                                    "Solve", "Meso", "File", "Create", "Smooth"})
                if (std::strcmp(l, key) == 0) s.keys.push_back(x);
        }
    }
    ASSERT_FALSE(s.keys.empty());
    main->MainWindow->show();

    const auto t0 = std::chrono::steady_clock::now();
    Fl::add_timeout(0.0, Stress::Tick, &s);
    g_running = true;
    std::atexit(ReportExitDuringRun);
    while (s.actions < s.target) Fl::wait(0.01);
    g_running = false;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();

    // Every geometry pair the program saved reads back (reported once standard output
    // is the test's again).
    int pairs = 0;
    std::string unreadable;
    for (const auto& e : std::filesystem::directory_iterator(".")) {
        if (e.path().extension() != ".mg2") continue;
        const std::string base = e.path().stem().string();
        if (!std::filesystem::exists(base + ".mg1")) continue;
        if (BaseWin_Open_GeometryPair(base.c_str()) != 1)
            unreadable += ProjectFileError() + "\n" + ReadHead(base + ".mg2") + "\n" + ReadHead(base + ".mg1") + "\n";
        ++pairs;
    }
    std::fflush(stdout);
    ::dup2(savedStdout, 1);
    ::close(savedStdout);
    if (const char* keep = std::getenv("KESTRAVO_STRESS_LOG"))  // the program's lines, for a long run
        std::filesystem::copy_file("stress_stdout.txt", keep, std::filesystem::copy_options::overwrite_existing);
    EXPECT_EQ(unreadable, "");
    std::fprintf(stderr, "stress: %ld actions in %.1f s, %ld during solves, %ld Stop presses, %d saved pairs read back\n",
                 s.actions, seconds, s.solvesSeen, s.stopsPressed, pairs);
}
