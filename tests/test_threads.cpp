// The hot loops on several threads give the same bits as on one: the pipelined
// Gauss-Seidel sweep, the operators, transfers, vector operations, measures and corner
// fields, run on a plane hierarchy of awkward sizes (517 x 261, 259 x 131 and 130 x 66
// nodes: rows that end inside a block, odd row counts, both the pipelined and the
// single-thread sweep) with two materials, random moduli and random prescribed dofs.
// The fixed-block sums are checked apart, at lengths around their block boundaries.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>
#include <atomic>
#include <chrono>
#include <thread>

#include "core/numeric.h"
#include "core/parallel.h"
#include "core/solve_block.h"
#include "elements/node_force3d.h"
#include "meso/materials.h"
#include "post/corner_fields.h"
#include "post/internal_forces.h"
#include "solver/level_ops.h"
#include "solver/measures.h"
#include "solver/residual.h"
#include "solver/transfer.h"
#include "solver/transfer3d.h"
#include "support/assembled.h"
#include "support/assembled3d.h"

namespace {

constexpr int kThreadCounts[] = {2, 3, 4, 7};

// Every loop long enough runs on the threads it is given (no choosing the faster way
// by timing), and the thread count is reset when a test ends, however it ends.
struct ThreadCountGuard {
    ThreadCountGuard() { par::SetAdaptive(false); }
    ~ThreadCountGuard() {
        par::SetThreads(0);
        par::SetAdaptive(true);
        par::ForgetStalls();
    }
};

// Loops that choose by timing, on a machine counted as free (earlier tests on an
// oversubscribed machine may have noted stalls); reset as ThreadCountGuard resets.
struct AdaptiveLoops : ThreadCountGuard {
    AdaptiveLoops() {
        par::SetAdaptive(true);
        par::ForgetStalls();
    }
};

std::vector<double> Bits(const double* v, int n) { return std::vector<double>(v, v + n); }

// Index of the first entry whose bits differ, -1 when none does.
long FirstDifference(const std::vector<double>& a, const std::vector<double>& b) {
    if (a.size() != b.size()) return 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::memcmp(&a[i], &b[i], sizeof(double)) != 0) return static_cast<long>(i);
    return -1;
}

class Threads : public testing::Test {
protected:
    void SetUp() override {
        // Coarsest 129 x 65 elements, three levels: finest 516 x 260 elements.
        assembled::SetUpPlaneModel(129, 65, 3, 2.0, 1.0);
        assembled::InstallPlaneMaterials({{10.0, 0.15}, {30.0, 0.35}});
        sb = GetSolveBlock();
        f = &sb->Levels[2];
    }

    // The same random state on every level before each run: materials, moduli,
    // displacements, flags, forces and the Krylov vectors.
    void Randomize() {
        std::mt19937 rng(20261215);
        std::uniform_real_distribution<double> unit(-1.0, 1.0);
        std::bernoulli_distribution fixed(0.05), second(0.4);
        for (int k = 0; k < sb->NumLevels; ++k) {
            MGBlock& lv = sb->Levels[k];
            for (int e = 0; e < lv.nex * lv.ney; ++e) {
                lv.EModulInt[e] = second(rng) ? 1 : 0;
                lv.EModul[e] = sb->Materials[lv.EModulInt[e]].EModulMat * (1.5 + unit(rng));
            }
            for (int d = 0; d < lv.NumDof; ++d) {
                lv.U[d] = unit(rng);
                lv.dU[d] = unit(rng);
                lv.R[d] = unit(rng);
                lv.BCFlag[d] = fixed(rng) ? 1 : 0;
                lv.BCValues[d] = 5.0 * unit(rng);
            }
        }
        for (int d = 0; d < f->NumDof; ++d) {
            f->P[d] = unit(rng);
            f->Q[d] = unit(rng);
            f->Z[d] = unit(rng);
        }
    }

    // Runs `run` from the same state on one thread and on several; what it returns must
    // be the same to the last bit.
    void ExpectSameBits(const std::string& name, const std::function<std::vector<double>()>& run) {
        SCOPED_TRACE(name);
        ThreadCountGuard guard;
        par::SetThreads(1);
        Randomize();
        const std::vector<double> one = run();
        ASSERT_FALSE(one.empty());
        for (int t : kThreadCounts) {
            SCOPED_TRACE(testing::Message() << t << " threads");
            par::SetThreads(t);
            Randomize();
            EXPECT_EQ(FirstDifference(one, run()), -1);
        }
    }

    SolveBlock* sb = nullptr;
    MGBlock* f = nullptr;
};

TEST_F(Threads, SweepsAreBitwiseThoseOfOneThread) {
    MGBlock* mid = &sb->Levels[1];
    MGBlock* coarse = &sb->Levels[0];
    const struct {
        const char* name;
        MGBlock* lv;
        int sweeps;
        double omega;
    } cases[] = {{"finest, pipelined", f, 3, 1.3},
                 {"middle, pipelined", mid, 2, 1.0},
                 {"coarsest, one thread", coarse, 2, 0.8}};
    // The backward sweep runs the same pipeline on the mirrored grid.
    for (const auto relax : {LevelRelax, LevelRelaxBackward}) {
        const char* way = relax == LevelRelax ? "forward, " : "backward, ";
        for (const auto& c : cases) {
            ExpectSameBits(std::string(way) + c.name, [&] {
                relax(*c.lv, sb->Materials, c.sweeps, c.omega);
                return Bits(c.lv->U, c.lv->NumDof);
            });
        }
        // A partner that lost its core: the threads stop at the first hand-over and the
        // caller finishes alone, from wherever each strip had come.
        for (int round = 0; round < 4; ++round) {
            par::SetHandBackSeconds(0.0);
            ExpectSameBits(std::string(way) + "finest, finished alone", [&] {
                relax(*f, sb->Materials, 2, 1.1);
                return Bits(f->U, f->NumDof);
            });
            par::SetHandBackSeconds(-1.0);
        }
        // The sweep really moved: a run that did nothing would pass the comparison above.
        Randomize();
        const std::vector<double> before = Bits(f->U, f->NumDof);
        relax(*f, sb->Materials, 1, 1.0);
        EXPECT_NE(FirstDifference(before, Bits(f->U, f->NumDof)), -1) << way;
    }
}

// The first sweep after a level was cleared leaves out the terms of the nodes still at
// rest; what it writes is the full sweep's to the last bit, with holes (elements of
// modulus 0), prescribed dofs, a second sweep after it, on every thread count and when
// the caller finishes alone. Whether a level is at rest goes by the bits: -0 is not.
TEST_F(Threads, ASweepFromRestIsBitwiseTheFullSweep) {
    ThreadCountGuard guard;
    MGBlock* mid = &sb->Levels[1];
    const auto cleared = [&](MGBlock* lv) {
        Randomize();
        for (int e = 0; e < lv->nex * lv->ney; e += 7) lv->EModul[e] = 0.0;
        LevelClearDisplacements(*lv);
        EXPECT_TRUE(LevelAtRest(*lv));
    };
    for (MGBlock* lv : {f, mid, &sb->Levels[0]}) {
        for (int sweeps : {1, 2}) {
            SCOPED_TRACE(testing::Message() << lv->nnx << " x " << lv->nny << " nodes, " << sweeps << " sweeps");
            par::SetThreads(1);
            cleared(lv);
            LevelRelax(*lv, sb->Materials, sweeps, 1.2);
            const std::vector<double> full = Bits(lv->U, lv->NumDof);
            EXPECT_FALSE(LevelAtRest(*lv));
            for (int t : {1, 2, 3, 7}) {
                SCOPED_TRACE(testing::Message() << t << " threads");
                par::SetThreads(t);
                cleared(lv);
                LevelRelaxFromRest(*lv, sb->Materials, sweeps, 1.2);
                EXPECT_EQ(FirstDifference(full, Bits(lv->U, lv->NumDof)), -1);
            }
            par::SetThreads(2);
            par::SetHandBackSeconds(0.0);
            cleared(lv);
            LevelRelaxFromRest(*lv, sb->Materials, sweeps, 1.2);
            par::SetHandBackSeconds(-1.0);
            EXPECT_EQ(FirstDifference(full, Bits(lv->U, lv->NumDof)), -1) << "finished alone";
        }
    }
    LevelClearDisplacements(*f);
    f->U[f->NumDof / 2] = -0.0;
    EXPECT_FALSE(LevelAtRest(*f));
}

TEST_F(Threads, OperatorsTransfersAndVectorsAreBitwiseThoseOfOneThread) {
    MGBlock* mid = &sb->Levels[1];
    MGBlock* coarse = &sb->Levels[0];
    const auto both = [](const MGBlock& lv, const double* x, const double* y) {
        std::vector<double> v(x, x + lv.NumNodes);
        v.insert(v.end(), y, y + lv.NumNodes);
        return v;
    };
    const struct {
        const char* name;
        std::function<std::vector<double>()> run;
    } cases[] = {
        {"residual", [&] {
             LevelResidual(*f, sb->Materials, f->R);
             return Bits(f->R, f->NumDof);
         }},
        {"product", [&] {
             LevelProduct(*f, sb->Materials, f->P, f->Q);
             return Bits(f->Q, f->NumDof);
         }},
        {"one-matrix residual and product", [&] {
             GetRestoringForce(f->nnx, f->nny, sb->Materials[0].StiffMat, f->EModul, f->Ux, f->Uy, f->Rx, f->Ry,
                               f->BCFlagX, f->BCFlagY, f->BCValuesX, f->BCValuesY);
             GetRestoringForceIncrement(f->nnx, f->nny, sb->Materials[0].StiffMat, f->EModul, f->Px, f->Py, f->Qx,
                                        f->Qy, f->BCFlagX, f->BCFlagY, nullptr, nullptr);
             std::vector<double> v = Bits(f->R, f->NumDof);
             v.insert(v.end(), f->Q, f->Q + f->NumDof);
             return v;
         }},
        {"internal forces", [&] {
             PostRestoringForce2(f->nnx, f->nny, f->EModul, f->EModulInt, sb->Materials, f->Ux, f->Uy, f->Qx, f->Qy);
             return Bits(f->Q, f->NumDof);
         }},
        {"restriction by 2", [&] {
             LevelRestrict(*f, *mid);
             return Bits(mid->BCValues, mid->NumDof);
         }},
        {"restriction by 4", [&] {
             TransForceOnCoarseMesh(f->nnx, f->nny, f->Rx, f->Ry, coarse->nnx, coarse->nny, coarse->BCValuesX,
                                    coarse->BCValuesY);
             return both(*coarse, coarse->BCValuesX, coarse->BCValuesY);
         }},
        {"interpolation by 2", [&] {
             LevelInterpolate(*mid, *f);
             return Bits(f->dU, f->NumDof);
         }},
        {"interpolation by 4", [&] {
             InterpolDispsOnFineMesh(coarse->nnx, coarse->nny, coarse->Ux, coarse->Uy, f->nnx, f->nny, f->dUx,
                                     f->dUy, f->LineBuf);
             return Bits(f->dU, f->NumDof);
         }},
        {"corrections and updates", [&] {
             LevelAddCorrection(*f);
             AddIncrement(f->nnx, f->nny, f->Ux, f->Uy, f->Px, f->Py, f->BCFlagX, f->BCFlagY, -0.7);
             LevelUpdate(*f, 0.3, f->U, f->R, f->P, f->Q);
             LevelNewDirection(*f, 1.7, f->P, f->Z);
             std::vector<double> v = Bits(f->U, f->NumDof);
             v.insert(v.end(), f->R, f->R + f->NumDof);
             v.insert(v.end(), f->P, f->P + f->NumDof);
             return v;
         }},
        {"dot products and measures", [&] {
             std::vector<double> v = {LevelDot(*f, f->R, f->P), LevelDot(*mid, mid->U, mid->R)};
             sb->ErrorTol[0] = sb->ErrorTol[1] = sb->ErrorTol[2] = 1e-6;
             ComputeEuclideanNorm();
             ComputeRelEuclideanError();
             ComputeRelEnergyError();
             v.insert(v.end(), sb->ErrorValue, sb->ErrorValue + 3);
             return v;
         }},
        {"stress corners, smoothed", [&] {
             PostStressMises(f->nnx, f->nny, f->la, f->lb, f->Ux, f->Uy, f->EModul, f->EModulInt, sb->Materials,
                             f->PostValue0, f->PostValue1, f->PostValue2, f->PostValue3);
             PostSmooth(f->nnx, f->nny, f->PostValue0, f->PostValue1, f->PostValue2, f->PostValue3);
             const int ne = f->nex * f->ney;
             std::vector<double> v = Bits(f->PostValue0, ne);
             for (const double* p : {f->PostValue1, f->PostValue2, f->PostValue3}) v.insert(v.end(), p, p + ne);
             return v;
         }},
        {"node and element corners", [&] {
             NodeMatrix2ElemNodes(f->nnx, f->nny, f->Uy, f->PostValue0, f->PostValue1, f->PostValue2,
                                  f->PostValue3);
             std::vector<double> v = Bits(f->PostValue2, f->nex * f->ney);
             ElemMatrixInt2ElemNodes(f->nnx, f->nny, f->EModulInt, f->PostValue0, f->PostValue1, f->PostValue2,
                                     f->PostValue3);
             v.insert(v.end(), f->PostValue3, f->PostValue3 + f->nex * f->ney);
             return v;
         }},
    };
    for (const auto& c : cases) ExpectSameBits(c.name, c.run);
}

// The solid sweeps, forward and backward, run their node planes as a pipeline; with the
// operators and the transfers they give the bits of one thread on a box of 41 x 34 x 30
// nodes (odd and even plane counts per thread, two materials, random prescribed dofs).
TEST(SolidThreads, SweepAndOperatorsAreBitwiseThoseOfOneThread) {
    ThreadCountGuard guard;
    MGBlock* lv = assembled3d::SetUpSolidLevel(40, 33, 29, 4.0, 3.3, 2.9);
    assembled3d::InstallSolidMaterials({{10.0, 0.15}, {30.0, 0.3}});
    SolveBlock* sb = GetSolveBlock();
    const auto randomize = [&] {
        std::mt19937 rng(7);
        std::uniform_real_distribution<double> unit(-1.0, 1.0);
        std::bernoulli_distribution fixed(0.05), second(0.4);
        for (int e = 0; e < lv->nex * lv->ney * lv->nez; ++e) {
            lv->EModulInt[e] = second(rng) ? 1 : 0;
            lv->EModul[e] = 1.5 + unit(rng);
        }
        for (int d = 0; d < lv->NumDof; ++d) {
            lv->U[d] = unit(rng);
            lv->BCFlag[d] = fixed(rng) ? 1 : 0;
            lv->BCValues[d] = unit(rng);
        }
    };
    const auto run = [&] {
        randomize();
        LevelRelax(*lv, sb->Materials, 2, 1.2);
        std::vector<double> v = Bits(lv->U, lv->NumDof);
        LevelRelaxBackward(*lv, sb->Materials, 2, 0.9);
        v.insert(v.end(), lv->U, lv->U + lv->NumDof);
        LevelResidual(*lv, sb->Materials, lv->R);
        v.insert(v.end(), lv->R, lv->R + lv->NumDof);
        // The transfers between 41 x 33 x 29 nodes and the level two steps coarser
        // (11 x 9 x 8 nodes), on values taken from the residual.
        const int cx = 11, cy = 9, cz = 8, cn = cx * cy * cz, fn = 41 * 33 * 29;
        std::vector<double> coarse(3 * cn), fine(3 * fn);
        for (int d = 0; d < 3 * fn; ++d) fine[d] = lv->R[d % lv->NumDof] + 1e-3 * d;
        TransForceOnCoarseMesh3d(41, 33, 29, fine.data(), fine.data() + fn, fine.data() + 2 * fn, cx, cy, cz,
                                 coarse.data(), coarse.data() + cn, coarse.data() + 2 * cn);
        v.insert(v.end(), coarse.begin(), coarse.end());
        InterpolDispsOnFineMesh3d(cx, cy, cz, coarse.data(), coarse.data() + cn, coarse.data() + 2 * cn, 41, 33,
                                  29, fine.data(), fine.data() + fn, fine.data() + 2 * fn);
        v.insert(v.end(), fine.begin(), fine.end());
        return v;
    };
    par::SetThreads(1);
    const std::vector<double> one = run();
    randomize();
    // The sweeps moved: the forward ones from the start, the backward ones from there.
    const std::vector<double> forward(one.begin(), one.begin() + lv->NumDof);
    const std::vector<double> backward(one.begin() + lv->NumDof, one.begin() + 2 * lv->NumDof);
    EXPECT_NE(FirstDifference(forward, Bits(lv->U, lv->NumDof)), -1);
    EXPECT_NE(FirstDifference(backward, forward), -1);
    for (int t : kThreadCounts) {
        par::SetThreads(t);
        EXPECT_EQ(FirstDifference(one, run()), -1) << t << " threads";
    }
}

// The solid sweep that follows a cleared level leaves out the nodes still at rest: the
// full sweep's bits, with holes, prescribed dofs, one Poisson's ratio or two (the two ways
// of forming the divisors), on every vector width this processor has and every thread
// count.
TEST(SolidThreads, ASweepFromRestIsBitwiseTheFullSweep) {
    ThreadCountGuard guard;
    MGBlock* lv = assembled3d::SetUpSolidLevel(40, 33, 29, 4.0, 3.3, 2.9);
    SolveBlock* sb = GetSolveBlock();
    const auto cleared = [&](const bool twoRatios) {
        std::mt19937 rng(11);
        std::uniform_real_distribution<double> unit(-1.0, 1.0);
        std::bernoulli_distribution fixed(0.05), second(0.4);
        for (int e = 0; e < lv->nex * lv->ney * lv->nez; ++e) {
            lv->EModulInt[e] = second(rng) ? 1 : 0;
            lv->EModul[e] = e % 7 == 0 ? 0.0 : 1.5 + unit(rng);
        }
        for (int d = 0; d < lv->NumDof; ++d) {
            lv->BCFlag[d] = fixed(rng) ? 1 : 0;
            lv->BCValues[d] = unit(rng);
        }
        assembled3d::InstallSolidMaterials({{10.0, 0.15}, {30.0, twoRatios ? 0.3 : 0.15}});
        LevelClearDisplacements(*lv);
        EXPECT_TRUE(LevelAtRest(*lv));
    };
    for (const bool twoRatios : {false, true})
        for (const int sweeps : {1, 2}) {
            SCOPED_TRACE(testing::Message() << (twoRatios ? "two ratios, " : "one ratio, ") << sweeps << " sweeps");
            par::SetThreads(1);
            cleared(twoRatios);
            LevelRelax(*lv, sb->Materials, sweeps, 1.2);
            const std::vector<double> full = Bits(lv->U, lv->NumDof);
            EXPECT_FALSE(LevelAtRest(*lv));
            for (const int width : {2, 4, 8}) {
                if (!nodeforce3d::SetKernelWidth(width)) continue;
                for (const int t : {1, 2, 3, 7}) {
                    par::SetThreads(t);
                    cleared(twoRatios);
                    LevelRelaxFromRest(*lv, sb->Materials, sweeps, 1.2);
                    EXPECT_EQ(FirstDifference(full, Bits(lv->U, lv->NumDof)), -1) << width << " wide, " << t
                                                                                  << " threads";
                }
            }
            nodeforce3d::SetKernelWidth(0);
        }
}

// Sums whose value depends on the order of the additions (large terms that cancel,
// small ones that get lost or not), at lengths on both sides of the block boundaries:
// the same bits on every thread count, and the value of the exact sum to round-off.
TEST(FixedBlockSums, SameBitsOnEveryThreadCountAndExactToRoundOff) {
    ThreadCountGuard guard;
    const long lengths[] = {1,
                            par::kMinBlock - 1,
                            par::kMinBlock,
                            par::kMinBlock + 1,
                            7 * par::kMinBlock + 13,
                            par::kMinBlock * par::kMaxBlocks,
                            par::kMinBlock * par::kMaxBlocks + 1,
                            3 * par::kMinBlock * par::kMaxBlocks + 5};
    for (long n : lengths) {
        SCOPED_TRACE(testing::Message() << "length " << n);
        std::mt19937 rng(static_cast<unsigned>(n));
        std::uniform_real_distribution<double> unit(-1.0, 1.0);
        std::vector<double> x(static_cast<std::size_t>(n));
        long double exact = 0.0L, magnitude = 0.0L;
        for (long i = 0; i < n; ++i) {
            x[i] = (i % 97 == 0 ? 1e12 : 1.0) * unit(rng);
            exact += x[i];
            magnitude += std::fabs(x[i]);
        }
        const double* data = x.data();
        const auto run = [&] {
            return par::Sums(n, [=](long b, long e) {
                std::array<double, 2> s{};
                for (long i = b; i < e; ++i) {
                    s[0] += data[i];
                    s[1] += data[i] * data[i];
                }
                return s;
            });
        };
        par::SetThreads(1);
        const std::array<double, 2> one = run();
        EXPECT_NEAR(one[0], static_cast<double>(exact), 1e-15 * static_cast<double>(magnitude) * 64);
        for (int t : kThreadCounts) {
            par::SetThreads(t);
            const std::array<double, 2> many = run();
            EXPECT_EQ(std::memcmp(one.data(), many.data(), sizeof one), 0) << t << " threads";
        }
    }
}

// Every entry of a parallel loop is visited once, whatever the grain and the count.
TEST(ParallelFor, VisitsEveryEntryOnce) {
    ThreadCountGuard guard;
    for (int t : {1, 2, 5}) {
        par::SetThreads(t);
        for (long n : {0L, 1L, 99L, 100000L}) {
            for (long grain : {1L, 7L, 1000L}) {
                std::vector<int> hits(static_cast<std::size_t>(n), 0);
                int* h = hits.data();
                par::For(n, grain, [=](long b, long e) {
                    for (long i = b; i < e; ++i) ++h[i];
                });
                long wrong = 0;
                for (int v : hits) wrong += v != 1;
                EXPECT_EQ(wrong, 0) << t << " threads, n " << n << ", grain " << grain;
            }
        }
    }
}

}  // namespace

namespace {

// A loop that chooses by timing takes the way that has been faster for lengths of its
// class, tries the other one every 16th call, and follows a change of the machine.
TEST(LoopSite, TakesTheFasterWayAndKeepsTryingTheOther) {
    const AdaptiveLoops adaptive;
    par::Site site;
    const long n = 1000;
    EXPECT_TRUE(site.Threaded(n));  // nothing known: several threads first
    site.Record(n, true, 3e-3);
    EXPECT_FALSE(site.Threaded(n));  // then one thread, once
    site.Record(n, false, 1e-3);
    int threaded = 0;
    for (int k = 0; k < 64; ++k) threaded += site.Threaded(n);
    EXPECT_EQ(threaded, 4);  // one thread was faster: several only every 16th call
    // Another length class knows nothing yet.
    EXPECT_TRUE(site.Threaded(100 * n));
    // The machine got free: several threads now measure faster and win.
    for (int k = 0; k < 4; ++k) site.Record(n, true, 1e-4);
    threaded = 0;
    for (int k = 0; k < 64; ++k) threaded += site.Threaded(n);
    EXPECT_EQ(threaded, 60);
    // Off: several threads whatever was measured.
    par::SetAdaptive(false);
    site.Record(n, true, 1.0);
    threaded = 0;
    for (int k = 0; k < 16; ++k) threaded += site.Threaded(n);
    EXPECT_EQ(threaded, 16);
}

}  // namespace

namespace {

// A run that met fresh pages times the system's first fill of them, not the loop: it
// is not recorded, so a loop over a new grid is not judged slower on several threads by
// its first, page-filling run. Runs on pages already present are recorded as before.
TEST(LoopSite, ARunThatMeetsFreshPagesIsNotTakenAsAMeasure) {
    const AdaptiveLoops adaptive;
    par::Site site;
    const long n = 1000;
    double* fresh = nullptr;
    const int count = 4 << 20;  // 32 MiB: mapped from the system, untouched
    ASSERT_EQ(1, InitVector_double(count, &fresh));
    int ways = 0;
    const auto touch = [&] {
        ++ways;
        for (int k = 0; k < count; k += 512) fresh[k] = 1.0;  // one write per 4 KiB page
    };
    volatile double sink = 0.0;
    const auto compute = [&] {
        ++ways;
        for (int k = 0; k < 1000; ++k) sink = sink + 1.0;
    };
    ASSERT_TRUE(site.Threaded(n));
    par::Timed(site, n, touch, touch);
    EXPECT_EQ(1, ways);
    EXPECT_TRUE(site.Threaded(n));  // still nothing known of several threads
    par::Timed(site, n, compute, compute);
    EXPECT_FALSE(site.Threaded(n));  // now it is: one thread is tried next
    FreeVector(fresh);
}

// A loop whose threaded way reports its calling thread's own pace learns one thread's
// cost from the threaded runs: it never runs on one thread merely to find out, nor to
// check again while several threads are faster; once several threads are slower than
// that pace, one thread takes over and several are tried every 16th call.
TEST(LoopSite, APacedLoopNeedsNoRunOnOneThreadToChoose) {
    const AdaptiveLoops adaptive;
    const long n = 1000;
    int serialRuns = 0;
    double wall = 0.0, share = 0.0;  // the threaded way's time, and its own share's (500 entries)
    const auto threaded = [&] {
        const double until = par::Seconds() + wall;
        while (par::Seconds() < until) {
        }
        par::NoteOwnPace(500, share);
    };
    const auto serial = [&] { ++serialRuns; };
    // Several threads far faster than one thread's pace (1 ms against 100 ms).
    par::Site fast;
    wall = 1e-3;
    share = 50e-3;
    for (int k = 0; k < 64; ++k) par::Timed(fast, n, threaded, serial);
    EXPECT_EQ(serialRuns, 0);
    // Several threads slower than one thread's pace (5 ms against 0.2 ms): one thread
    // takes over, several are tried every 16th call.
    par::Site slow;
    wall = 5e-3;
    share = 0.1e-3;
    par::Timed(slow, n, threaded, serial);
    par::ForgetStalls();  // the loss was also noted as a stall: not what this looks at
    int threadedRuns = 0;
    for (int k = 0; k < 64; ++k) threadedRuns += slow.Threaded(n);
    EXPECT_EQ(threadedRuns, 4);
    // Reports left by a loop that ran untimed are taken once and then gone.
    par::NoteOwnPace(1000, 1.0);
    long entries = 0;
    double seconds = 0.0;
    EXPECT_TRUE(par::TakeOwnPace(&entries, &seconds));
    EXPECT_EQ(entries, 1000);
    EXPECT_FALSE(par::TakeOwnPace(&entries, &seconds));
}

// A thread that waited a millisecond or more for its partner marks the machine busy:
// every loop then runs on one thread, even one where threads measured faster, until the
// busy while has passed; shorter waits are hand-overs and change nothing.
TEST(LoopSite, StaysOnOneThreadForAWhileAfterAStall) {
    const AdaptiveLoops adaptive;
    par::Site site;
    const long n = 1000;
    site.Record(n, true, 1e-4);
    site.Record(n, false, 1e-3);
    par::NoteWait(0.5 * par::kStallSeconds);
    EXPECT_FALSE(par::Busy());
    EXPECT_TRUE(site.Threaded(n));
    par::NoteWait(par::kStallSeconds);
    EXPECT_TRUE(par::Busy());
    int threaded = 0;
    for (int k = 0; k < 32; ++k) threaded += site.Threaded(n);
    EXPECT_EQ(threaded, 0);
    // Comparisons of thread counts keep their threads whatever the machine does.
    par::SetAdaptive(false);
    EXPECT_TRUE(site.Threaded(n));
    par::SetAdaptive(true);
    // The first while lasts 20 ms.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_FALSE(par::Busy());
    EXPECT_TRUE(site.Threaded(n));
    // A threaded run that lost a millisecond against one thread and took more than twice
    // its time is a stall too; one that lost less is not.
    par::ForgetStalls();
    site.Record(n, true, 1.8e-3);  // one thread: 1 ms
    EXPECT_FALSE(par::Busy());
    site.Record(n, true, 2.5e-3);
    EXPECT_TRUE(par::Busy());
}

// The team runs its body once on every thread it reports, with distinct indices, and a
// team asked for inside a team runs on the asking thread alone.
TEST(Team, EveryThreadOnceAndNoTeamInsideATeam) {
    ThreadCountGuard guard;
    for (int asked : {2, 3, 7}) {
        std::vector<std::atomic<int>> runs(static_cast<std::size_t>(asked));
        std::atomic<int> reported{0}, inner{0};
        par::Team(asked, [&](int t, int count) {
            reported.store(count);
            ++runs[static_cast<std::size_t>(t)];
            par::Team(asked, [&](int u, int c) { inner += (u == 0 && c == 1 && par::Threads() == 1); });
        });
        const int count = reported.load();
        ASSERT_GE(count, 1);
        ASSERT_LE(count, asked);
        for (int t = 0; t < asked; ++t) EXPECT_EQ(runs[static_cast<std::size_t>(t)].load(), t < count ? 1 : 0) << t;
        EXPECT_EQ(inner.load(), count);
    }
}

// A child forked after the team has run has none of the team's threads: it starts its
// own, and its loops finish (a benchmark forks its runs this way).
TEST(Team, AForkedChildRunsItsLoopsOnThreadsOfItsOwn) {
    ThreadCountGuard guard;
    par::SetThreads(2);
    std::atomic<int> ran{0};
    par::Team(2, [&](int, int) { ++ran; });
    ASSERT_GE(ran.load(), 1);
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        alarm(20);  // a child waiting for threads it does not have ends here, and fails
        std::vector<int> v(100000, 0);
        par::For(100000, 1000, [&](long b, long e) {
            for (long i = b; i < e; ++i) ++v[static_cast<std::size_t>(i)];
        });
        int count = 0;
        par::Team(2, [&](int, int c) { count = c; });
        long wrong = 0;
        for (int x : v) wrong += x != 1;
        _exit(wrong == 0 && count == 2 ? 0 : 1);
    }
    ASSERT_GT(pid, 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// Two threads of the program (a solve and a window) running loops at once: one gets the
// team, the other runs alone, and both loops visit every entry once.
TEST(Team, LoopsFromTwoThreadsAtOnce) {
    ThreadCountGuard guard;
    par::SetThreads(3);
    const long n = 200000;
    std::vector<int> a(n, 0), b(n, 0);
    const auto run = [n](std::vector<int>& v) {
        for (int round = 0; round < 50; ++round)
            par::For(n, 1000, [&](long i0, long i1) {
                for (long i = i0; i < i1; ++i) ++v[static_cast<std::size_t>(i)];
            });
    };
    std::thread other([&] { run(b); });
    run(a);
    other.join();
    long wrong = 0;
    for (long i = 0; i < n; ++i) wrong += (a[static_cast<std::size_t>(i)] != 50) + (b[static_cast<std::size_t>(i)] != 50);
    EXPECT_EQ(wrong, 0);
}

}  // namespace
