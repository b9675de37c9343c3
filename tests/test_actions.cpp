// The actions keep the view in step with the model: every change of the model's data
// leaves the drawn values stale and redraws, and a solve ends with a drawing of its
// last state. The view is a fake behind the redraw hook that does what the renderer
// does with stale values: recompute them, then draw.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "app/actions.h"
#include "app/batch_script.h"
#include "core/report.h"
#include "core/run_control.h"
#include "core/solve_block.h"
#include "core/ui_hooks.h"
#include "graphics/graphic_block.h"
#include "post/corner_fields.h"
#include "support/capture.h"
#include "support/temp_dir.h"

namespace {

class Actions : public ::testing::Test {
protected:
    void SetUp() override {
        BatchSetup();
        GetUiHooks().redraw = [this] {
            ++redraws;
            GraphicBlock* g = GetGraphicBlock();
            if (g->PostFlag == 1) {
                ++staleRedraws;
                PostMainLoop();
                g->PostFlag = 0;
            }
        };
    }
    void TearDown() override { GetUiHooks().redraw = nullptr; }
    void Run(const std::string& script) {
        redraws = staleRedraws = 0;
        int rc = -1;
        const std::string out = CaptureStdout([&] {
            std::istringstream in(script);
            rc = RunBatchScript(in, "model.kes");
        });
        ASSERT_EQ(rc, 0) << script << out;
    }
    const MGBlock& Finest() const { return GetSolveBlock()->Levels[GetSolveBlock()->NumLevels - 1]; }

    ScopedWorkDir workDir{"kestravo_actions"};
    int redraws = 0, staleRedraws = 0;
};

const char* const kLoads =
    "load Edge 1 Uy 0\nload Edge 3 Uy -1\nload Corner 1 Ux 0\nloads ok\n"
    "Solve.SolverMethod = 0\nSolve.RelEuclidTol = 1e-10\nGraphic.Frames = 1\n";

TEST_F(Actions, EveryModelChangeRedrawsWithStaleValues) {
    Run("Geom.Length = 100\nGeom.Height = 100\nMesh.MinDof = 2000\nMeso.VolFraction = 0.3\nview Material Type\n");
    const char* const steps[] = {
        "mesh\n",
        "generate\n",
        "smooth 1\n",
        "material 0 0 E=25000\n",
        "material 0 0 nu=0.15\n",
        "material 1 1 invisible\n",
        "save run geometry\n",  // saving changes nothing: no redraw needed, but open must
        "open run geometry\n",
    };
    for (const char* step : steps) {
        SCOPED_TRACE(step);
        Run(step);
        if (std::string(step).rfind("save", 0) == 0) continue;
        EXPECT_GE(staleRedraws, 1);
        EXPECT_EQ(GetGraphicBlock()->PostFlag, 0) << "the fake view recomputed the values";
    }
}

TEST_F(Actions, ASolveEndsWithADrawingOfItsLastState) {
    Run("Geom.Length = 100\nGeom.Height = 100\nMesh.MinDof = 2000\nMeso.VolFraction = 0.3\nmesh\ngenerate\nview Stress Syy\n" + std::string(kLoads));
    Run("solve\n");
    // One drawing per control call (Frames 1), and one more after the last iteration.
    EXPECT_EQ(redraws, ControlCallCount() + 1);
    EXPECT_GE(staleRedraws, 1);
    EXPECT_FALSE(SolverIsRunning());
}

// Opened results replace what the view shows: the values drawn after opening are those
// of the file, not the field computed before.
TEST_F(Actions, OpenedResultsAreWhatTheViewShowsNext) {
    Run("Geom.Length = 100\nGeom.Height = 100\nMesh.MinDof = 2000\nMeso.VolFraction = 0.3\nmesh\ngenerate\n" + std::string(kLoads) +
        "solve\nsave unit results\nloads clear\n"
        "load Edge 1 Uy 0\nload Edge 3 Uy -2\nload Corner 1 Ux 0\nloads ok\nview Stress Syy\nsolve\n");
    const MGBlock& f = Finest();
    const long n = static_cast<long>(f.nnx - 1) * (f.nny - 1);
    const std::vector<double> twice(f.PostValue0, f.PostValue0 + n);
    double biggest = 0;
    for (double v : twice) biggest = std::max(biggest, std::fabs(v));
    ASSERT_GT(biggest, 0.0);

    Run("open unit results\n");
    EXPECT_GE(staleRedraws, 1);
    // The model is linear: the opened run's stresses are half of those shown before.
    for (long e = 0; e < n; ++e) ASSERT_NEAR(f.PostValue0[e], 0.5 * twice[e], 1e-6 * biggest) << e;
}

}  // namespace

// Values the windows hand over that cannot be part of a model are refused by the
// action with one line, and the model stays as it was.
TEST_F(Actions, WindowValuesOutsideTheirMeaningAreRefused) {
    Run("Geom.Length = 100\nGeom.Height = 100\nMesh.MinDof = 2000\nmesh\n");
    AllWinStruct* all = GetAllWinStruct();
    const MGBlock* levels = GetSolveBlock()->Levels;
    struct Case { const char* name; std::function<int()> act; const char* line; };
    const Case cases[] = {
        {"load value nan", [] { return LoadWinAdd(2, OneLoad{0, 0, 1, std::nan(""), 0}); }, "Add refused: the value"},
        {"load value 1e31", [] { return LoadWinAdd(3, OneLoad{0, 0, 1, 1e31, 0}); }, "Add refused: the value"},
        {"exponent inf", [] { return LoadWinAdd(2, OneLoad{0, 0, 1, 1, INFINITY}); }, "Add refused: the exponent"},
        {"inclusion modulus 1e308", [all] {
             all->Meso->E_Inclusion = 1e308;
             return MesoWinGenerate();
         }, "Generate refused: the moduli must lie from 0 to 1e+30"},
        {"seed out of range", [all] {
             all->Meso->E_Inclusion = 1e4;
             all->Meso->Seed = kNoSeed - 1;
             const int done = MesoWinGenerate();
             all->Meso->Seed = kNoSeed;
             return done;
         }, "Generate refused: the seed must be a whole number"},
        {"grain size 1e-200", [all] {
             all->Meso->E_Inclusion = 1e4;
             all->Meso->MinSize = 1e-200;
             const int done = MesoWinGenerate();
             all->Meso->MinSize = 8;
             return done;
         }, "Generate refused: the aggregate sizes must be at least 1e-100"},
        {"smoothing passes 2147483647", [] {
             GetGraphicBlock()->SmoothNum = 2147483647;
             const int done = MainWinSmooth();
             GetGraphicBlock()->SmoothNum = 0;
             return done;
         }, "Smooth refused: 2147483647 passes asked for, at most 100000"},
        {"length 1e31", [all] {
             all->Meso->E_Inclusion = 1e4;
             all->Geom->Length = 1e31;
             return MeshWinAction();
         }, "Mesh refused: the specimen's lengths must lie from 1e-30 to 1e+30"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearSaid();
        EXPECT_EQ(c.act(), 0);
        EXPECT_EQ(LastSaid().rfind(c.line, 0), 0u) << LastSaid();
    }
    EXPECT_EQ(all->Load->num_loads, 0);
    EXPECT_EQ(all->Load->num_loads3d, 0);
    EXPECT_EQ(GetSolveBlock()->Levels, levels);  // no new mesh
    EXPECT_EQ(GetSolveBlock()->NumMaterials, 0);  // no generation
}
