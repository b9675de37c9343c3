// One full redraw of the plane view against the floor that the same GL sets for the
// same number of coloured quads drawn from one vertex array. Runs a real GL window
// (Xvfb with Mesa's llvmpipe in our runs): every timed call ends with glFinish.
//   bench_view [--sizes 257,513,1025] [--repeat N] [--solid N] [--solve N --seconds S]
// With --solve: the real main window, a plane model of N x N nodes (default structure,
// "Uy" 0 below, "Uy" -1 on top, "Ux" 0 at corner 1), "Stress Syy" shown, Frames 1, a
// Gauss-Seidel solve stopped after S seconds; prints the share of wall time spent
// drawing.
// Model: n x n nodes on a 100 x 100 specimen, the corner values a smooth field
// (sin x cos y), the default view settings with "Stress Syy" chosen; the display
// values are recomputed (PostFlag 1) in every redraw, as after a solver frame.
// Solid rows (--solid N, default 129, 0 for none): N^3 nodes on a 100^3 block, two
// materials (a random 40 % of the bricks stiffer), a smooth displacement field,
// "Stress Syy" turned to the iso view (RX 114, RZ -122): one redraw as after a solver
// frame (corner stresses recomputed, outer layers drawn), the same with the values
// kept, and with the stiffer material hidden (every shown brick, faces around the
// cavities).
#include <FL/Fl.H>
#include <FL/Fl_Gl_Window.H>
#include <GL/gl.h>

#include <chrono>
#include <random>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "app/actions.h"
#include "core/solve_block.h"
#include "core/win_records.h"
#include "glview/draw_structure.h"
#include "glview/graphics_window.h"
#include "graphics/graphic_block.h"
#include "grid/grid.h"
#include "loads/load_list.h"
#include "meso/generator.h"
#include "meso/materials.h"
#include "ui/input_windows.h"
#include "ui/main_routine.h"

namespace {

double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// n - 1 x n - 1 quads with one colour per vertex, drawn from one vertex array.
struct QuadFloor {
    std::vector<float> pos, col;
    explicit QuadFloor(int n) {
        const int ne = n - 1;
        pos.reserve(static_cast<size_t>(ne) * ne * 8);
        col.reserve(static_cast<size_t>(ne) * ne * 12);
        for (int i = 0; i < ne; ++i)
            for (int j = 0; j < ne; ++j) {
                const float x[4] = {float(i), float(i + 1), float(i + 1), float(i)};
                const float y[4] = {float(j), float(j), float(j + 1), float(j + 1)};
                for (int k = 0; k < 4; ++k) {
                    pos.push_back(x[k]);
                    pos.push_back(y[k]);
                    col.push_back(x[k] / ne);
                    col.push_back(y[k] / ne);
                    col.push_back(0.5f);
                }
            }
    }
    void Draw(int n, int w, int h) {
        glViewport(0, 0, w, h);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glOrtho(0, n, 0, n, -1, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_COLOR_ARRAY);
        glVertexPointer(2, GL_FLOAT, 0, pos.data());
        glColorPointer(3, GL_FLOAT, 0, col.data());
        glDrawArrays(GL_QUADS, 0, static_cast<GLsizei>(pos.size() / 2));
        glDisableClientState(GL_VERTEX_ARRAY);
        glDisableClientState(GL_COLOR_ARRAY);
    }
};

class BenchWindow : public Fl_Gl_Window {
public:
    BenchWindow(int w, int h) : Fl_Gl_Window(w, h, "bench_view") {}
    void draw() override {}
};

int SolveShare(int n, double seconds) {
    FILE* quiet = std::fopen("/dev/null", "w");
    FILE* saved = stdout;
    stdout = quiet;
    MainRoutineSetup();
    AllWinStruct* a = GetAllWinStruct();
    a->Mesh->MinDof = 2 * n * n;
    MeshWinAction();
    MesoWinGenerate();
    LoadWinAdd(2, OneLoad{0, 0, 1, 0.0, 0.0});
    LoadWinAdd(2, OneLoad{0, 2, 1, -1.0, 0.0});
    LoadWinAdd(2, OneLoad{1, 0, 0, 0.0, 0.0});
    LoadWinOk(2);
    for (int i = 0; i < 50; ++i) Fl::wait(0.01);
    ChangeGraphic_SelectObject("Stress Syy");
    GetGraphicBlock()->Frames = 1;
    MyInputSolveWindowUI* w = nullptr;
    PutGetSolveInputWindow(1, &w);
    w->SolverMethod->value(1);
    w->RelEuclidTol->value(1e-14);
    Fl::add_timeout(seconds, [](void*) { ChangeGraphic_RunFlag(kRunStop); });
    const double draw0 = GlDrawSeconds();
    const double t0 = Now();
    w->OkButton->do_callback();
    const double wall = Now() - t0;
    const double drawn = GlDrawSeconds() - draw0;
    stdout = saved;
    std::fclose(quiet);
    const MGBlock& f = GetSolveBlock()->Levels[GetSolveBlock()->NumLevels - 1];
    std::printf("solve %d x %d nodes, Frames 1: %d iterations, %.2f s wall, %.2f s drawing (%.0f %%)\n", f.nnx,
                f.nny, GetSolveBlock()->Iteration, wall, drawn, 100.0 * drawn / wall);
    return 0;
}

// Best wall time of repeat redraws of the view of W x H pixels; post: recompute the
// display values in each (PostFlag 1).
double BestRedraw(int repeat, int W, int H, bool post) {
    double best = 1e30;
    FILE* quiet = std::fopen("/dev/null", "w");
    for (int r = 0; r < repeat + 1; ++r) {
        std::fflush(stdout);
        FILE* saved = stdout;
        stdout = quiet;
        GetGraphicBlock()->PostFlag = post ? 1 : 0;
        const double t0 = Now();
        DrawFrame(W, H);
        glFinish();
        const double t1 = Now();
        stdout = saved;
        if (r > 0) best = std::min(best, t1 - t0);
    }
    std::fclose(quiet);
    return best;
}

void SolidRows(int n, int repeat, int W, int H) {
    SolveBlock* sb = GetSolveBlock();
    PutGetModelDim(0, 3);
    InitMGData(&sb->Levels, 1);
    InitMGBlock2and3d(100.0, 100.0, 100.0, n - 1, n - 1, n - 1, 3, &sb->Levels[0]);
    sb->NumLevels = 1;
    sb->MeshFlag = 1;
    MaterialBlock* m = nullptr;
    InitMaterialBlock(2, &m);
    m[0].EModulMat = 30000.0;
    m[0].Nu = 0.2;
    m[1].EModulMat = 70000.0;
    m[1].Nu = 0.25;
    InstallMaterialTable(m, 2);
    MGBlock* lv = &sb->Levels[0];
    std::mt19937 rng(1);
    const long elems = static_cast<long>(n - 1) * (n - 1) * (n - 1);
    for (long e = 0; e < elems; ++e) {
        const int mat = rng() % 10 < 4 ? 1 : 0;
        lv->EModulInt[e] = mat;
        lv->EModul[e] = m[mat].EModulMat;
    }
    for (int k = 0; k < n; ++k)
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                const long q = i + static_cast<long>(j) * n + static_cast<long>(k) * n * n;
                lv->Ux[q] = std::sin(0.05 * i) * std::cos(0.03 * k);
                lv->Uy[q] = std::cos(0.04 * j + 0.02 * i);
                lv->Uz[q] = 0.01 * k * std::sin(0.02 * j);
            }
    GraphicBlock* g = GetGraphicBlock();
    std::snprintf(g->SelectObject, sizeof g->SelectObject, "%s", "Stress Syy");
    g->ShowLevel = g->DetailLevel = 0;
    g->RotateAngleX = 114;
    g->RotateAngleZ = -122;
    const double withPost = BestRedraw(repeat, W, H, true);
    const double drawOnly = BestRedraw(repeat, W, H, false);
    m[1].Visible = 0;
    const double cavities = BestRedraw(repeat, W, H, false);
    std::printf("\n| solid nodes | redraw with Stress Syy recomputed ms | redraw ms | stiffer material hidden ms |\n"
                "|---|---|---|---|\n| %d^3 | %.1f | %.1f | %.1f |\n",
                n, 1e3 * withPost, 1e3 * drawOnly, 1e3 * cavities);
    std::fflush(stdout);
    g->RotateAngleX = g->RotateAngleZ = 0;
    ReleaseSolveBlock(sb);
    PutGetModelDim(0, 2);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<int> sizes = {257, 513, 1025};
    int repeat = 5;
    int solveN = 0;
    int solidN = 129;
    double solveSeconds = 10.0;
    for (int a = 1; a + 1 < argc; a += 2) {
        if (!std::strcmp(argv[a], "--sizes")) {
            sizes.clear();
            std::stringstream ss(argv[a + 1]);
            for (std::string t; std::getline(ss, t, ',');) sizes.push_back(std::atoi(t.c_str()));
        } else if (!std::strcmp(argv[a], "--repeat")) {
            repeat = std::atoi(argv[a + 1]);
        } else if (!std::strcmp(argv[a], "--solve")) {
            solveN = std::atoi(argv[a + 1]);
        } else if (!std::strcmp(argv[a], "--solid")) {
            solidN = std::atoi(argv[a + 1]);
        } else if (!std::strcmp(argv[a], "--seconds")) {
            solveSeconds = std::atof(argv[a + 1]);
        }
    }
    if (solveN > 0) return SolveShare(solveN, solveSeconds);
    const int W = 995, H = 545;  // the main window's view
    BenchWindow win(W, H);
    win.show();
    for (int i = 0; i < 50; ++i) Fl::wait(0.01);
    win.make_current();

    InitGraphicBlock();
    InitSolveBlock();
    PutGetModelDim(0, 2);
    std::printf("| nodes | quads | floor ms | redraw ms | ratio |\n|---|---|---|---|---|\n");
    for (int n : sizes) {
        if (n < 3) continue;
        SolveBlock* sb = GetSolveBlock();
        InitMGData(&sb->Levels, 1);
        InitMGBlock2and3d(100.0, 100.0, 0.0, n - 1, n - 1, 0, &sb->Levels[0]);
        sb->NumLevels = 1;
        sb->MeshFlag = 1;
        MaterialBlock* m = nullptr;
        InitMaterialBlock(1, &m);
        InstallMaterialTable(m, 1);
        MGBlock* lv = &sb->Levels[0];
        double* c[4] = {lv->PostValue0, lv->PostValue1, lv->PostValue2, lv->PostValue3};
        const int di[4] = {0, 1, 1, 0}, dj[4] = {0, 0, 1, 1};
        for (int j = 0; j < n - 1; ++j)
            for (int i = 0; i < n - 1; ++i)
                for (int k = 0; k < 4; ++k)
                    c[k][i + j * (n - 1)] = std::sin(0.01 * (i + di[k])) * std::cos(0.013 * (j + dj[k]));
        GraphicBlock* g = GetGraphicBlock();
        std::snprintf(g->SelectObject, sizeof g->SelectObject, "%s", "Stress Syy");
        g->ShowLevel = g->DetailLevel = 0;

        QuadFloor floor(n);
        double best[2] = {1e30, 1e30};
        FILE* quiet = std::fopen("/dev/null", "w");
        for (int r = 0; r < repeat + 1; ++r) {
            double t0 = Now();
            floor.Draw(n, W, H);
            glFinish();
            double t1 = Now();
            if (r > 0) best[0] = std::min(best[0], t1 - t0);
            // The renderer prints its value range every frame: keep it off the table.
            std::fflush(stdout);
            FILE* saved = stdout;
            stdout = quiet;
            g->PostFlag = 1;
            t0 = Now();
            DrawFrame(W, H);
            glFinish();
            t1 = Now();
            stdout = saved;
            if (r > 0) best[1] = std::min(best[1], t1 - t0);
        }
        std::fclose(quiet);
        std::printf("| %d | %d | %.1f | %.1f | %.2f |\n", n, (n - 1) * (n - 1), 1e3 * best[0], 1e3 * best[1],
                    best[1] / best[0]);
        std::fflush(stdout);
        ReleaseSolveBlock(sb);
    }
    if (solidN > 1) SolidRows(solidN, repeat, W, H);
    return 0;
}
