// Gauss-Seidel sweep of the plane problem, node by node in memory order. Both
// components of a node are relaxed from the node's values before the update:
//   u_x <- u_x - omega (F_x - f_x) / D_x,   D_x = sum_e E_e K_e[0][0]  (likewise y),
// where F is the internal force gathered from the node's elements.
//
// On several threads the grid is cut into strips of columns, one a thread, and every
// strip runs down the rows one row behind the strip to its left. Node (j, i) reads nodes
// j-1..j+1 of rows i-1..i+1; the only reads across a seam are those of the two columns
// beside it, so a strip starts row i once the strip on its left has finished row i (the
// new values to its left), and the left strip relaxes its last node of row i once the
// right strip has relaxed its first node of row i-1 (which reads the old value there).
// Every node then sees what it sees in the single-thread order, and the result is the
// same to the last bit. A thread keeps to its own columns, so the displacements move
// between cores only along the seams.
#include "solver/smoother.h"

#include <algorithm>
#include <atomic>
#include <memory>

#include "core/parallel.h"
#include "elements/node_force2d.h"

namespace {

// Grids with fewer nodes are swept on one thread: the hand-over would cost more.
constexpr long kPipelineNodes = 1L << 15;
// Narrowest strip worth a thread: a strip row must outweigh the two hand-overs a row.
constexpr int kStripNodes = 64;

// Set in every progress counter when the threads stop and one finishes alone; the counts
// stay below it.
constexpr int kStopBit = 1 << 30;

// How many nodes of its strip a thread has relaxed, rows in order; a cache line of its own.
struct alignas(64) StripProgress {
    std::atomic<int> done{0};
};

// The sweep in memory order (kBackward false) or against it. The pipeline below is
// written in the order's own coordinates: row i and columns [a, b) of the order are
// grid row nny-1-i and columns nnx-b..nnx-a-1, visited right to left, in a backward
// sweep. The mirror of the grid has the same neighbourhoods, so the hand-overs hold as
// they are.
// kFromRest: the forward sweep over displacements all at +0 (see InteriorRow).
template <bool kBackward, bool kFromRest, class Mat, class Op>
void Sweep(const int nnx, const int nny, const Mat& mat, const double* E, const double* ux, const double* uy,
           const Op& relax) {
    static_assert(!(kBackward && kFromRest), "a sweep from rest runs in memory order");
    const auto piece = [&](const int i, const int a, const int b) {
        if constexpr (kBackward)
            nodeforce::RowPieceBack<true>(nnx, nny, mat, E, ux, uy, relax, nny - 1 - i, nnx - b, nnx - a);
        else
            nodeforce::RowPiece<true, kFromRest>(nnx, nny, mat, E, ux, uy, relax, i, a, b);
    };
    const auto whole = [&] {
        for (int i = 0; i < nny; ++i) piece(i, 0, nnx);
    };
    const int threads = std::min({par::Threads(), nnx / kStripNodes, nny / 2});
    if (threads <= 1 || static_cast<long>(nnx) * nny < kPipelineNodes || static_cast<long>(nnx) * nny >= kStopBit) {
        whole();
        return;
    }
    // The pipeline needs every thread on a core at once; on a busy machine one thread
    // may be faster, and the site keeps track (the result is the same either way).
    static par::Site site;
    par::Timed(
        site, static_cast<long>(nnx) * nny,
        [&] {
            const std::unique_ptr<StripProgress[]> progress(new StripProgress[threads]);
            par::Sleeps sleeps;
            std::atomic<bool> alone{false};
            const double handBack = par::HandBackSeconds();
            const double start = par::Seconds();
            int teamSize = 1;
            const auto column = [nnx](const int k, const int strips) {
                return static_cast<int>(static_cast<long>(nnx) * k / strips);
            };
            par::Team(threads, [&](const int s, const int strips) {
                if (s == 0) teamSize = strips;
                double slept = 0.0;
                const int j0 = column(s, strips), j1 = column(s + 1, strips), width = j1 - j0;
                const int leftWidth = s > 0 ? j0 - column(s - 1, strips) : 0;
                const int rightWidth = s + 1 < strips ? column(s + 2, strips) - j1 : 0;
                std::atomic<int>& mine = progress[s].done;
                // A thread that has slept a stall's length and a quarter of the sweep so far
                // waits for a partner that keeps losing its core: the others stop at the
                // end of their piece and this thread's caller finishes alone (below). A
                // single stall on a machine busy now and then does not stop the sweep.
                const auto wait = [&](const std::atomic<int>& other, const int need) {
                    const double t = par::WaitUntilAtLeast(other, need, &alone);
                    slept += t;
                    const bool handOver =
                        slept >= handBack && (handBack <= 0.0 || slept >= 0.25 * (par::Seconds() - start));
                    // The stop bit changes every counter, so a thread asleep on one wakes.
                    if (handOver && !alone.exchange(true))
                        for (int k = 0; k < strips; ++k) {
                            progress[k].done.fetch_or(kStopBit);
                            progress[k].done.notify_all();
                        }
                    return !alone.load(std::memory_order_acquire);
                };
                double own = 0.0;  // the calling thread's time on its rows, waits left out
                int rowsDone = 0;
                for (int i = 0; i < nny; ++i) {
                    if (s > 0 && !wait(progress[s - 1].done, (i + 1) * leftWidth)) break;
                    const double began = s == 0 ? par::Seconds() : 0.0;
                    const int base = i * width;
                    if (width > 1) {
                        piece(i, j0, j0 + 1);
                        par::Announce(mine, base + 1);
                        piece(i, j0 + 1, j1 - 1);
                        par::Announce(mine, base + width - 1);
                    }
                    if (s == 0) own += par::Seconds() - began;
                    if (rightWidth > 0 && i > 0 && !wait(progress[s + 1].done, (i - 1) * rightWidth + 1)) break;
                    const double last = s == 0 ? par::Seconds() : 0.0;
                    piece(i, j1 - 1, j1);
                    par::Announce(mine, base + width);
                    if (s == 0) own += par::Seconds() - last, ++rowsDone;
                }
                sleeps.Add(slept);
                // Its pace stands in for a sweep on one thread (see par::Site).
                if (s == 0) par::NoteOwnPace(static_cast<long>(rowsDone) * width, own);
            });
            sleeps.Judge(par::Seconds() - start, teamSize);
            if (!alone.load()) return;
            // The nodes not yet relaxed, in memory order: those relaxed are closed under
            // what the order needs before them, so this gives the single-thread bits.
            for (int i = 0; i < nny; ++i)
                for (int s = 0; s < teamSize; ++s) {
                    const int j0 = column(s, teamSize), j1 = column(s + 1, teamSize), width = j1 - j0;
                    const int done = progress[s].done.load(std::memory_order_acquire) & (kStopBit - 1);
                    if (done >= (i + 1) * width) continue;
                    const int from = j0 + std::max(0, done - i * width);
                    piece(i, from, j1);
                }
        },
        whole);
}

}  // namespace

namespace {

template <bool kBackward, bool kFromRest = false>
int PlaneSweep(int nnx, int nny, MaterialBlock* Materials, double* EModul, int* EModulInt, double* Ux, double* Uy,
               double omega, int* BCFlagX, int* BCFlagY, double* BCValuesX, double* BCValuesY) {
    const int* __restrict flagX = BCFlagX;
    const int* __restrict flagY = BCFlagY;
    const double* __restrict fx = BCValuesX;
    const double* __restrict fy = BCValuesY;
    const double w = omega;
    double* const ux = Ux;
    double* const uy = Uy;
    // x and y come in as the node's present values and leave as its new ones (the
    // next node's neighbour). omega / D is formed apart from the force so that the
    // division does not wait for the neighbour just relaxed.
    const auto relax = [=](const int n, const nodeforce::NodeSum& s, double& x, double& y) {
        // A free dof with no stiffness around it (all moduli 0) has nothing to solve
        // for: it keeps its value rather than becoming NaN.
        if (flagX[n] == 0 && s.Dx != 0.0) ux[n] = x -= (s.Fx - fx[n]) * (w / s.Dx);
        if (flagY[n] == 0 && s.Dy != 0.0) uy[n] = y -= (s.Fy - fy[n]) * (w / s.Dy);
    };
    nodeforce::WithMaterials(Materials, EModulInt, [&](const auto& mat) {
        Sweep<kBackward, kFromRest>(nnx, nny, mat, EModul, Ux, Uy, relax);
    });
    return 1;
}

}  // namespace

int GetLocalDisplacements_GS_real3(int nnx, int nny, MaterialBlock* Materials, double* EModul, int* EModulInt,
                                   double* Ux, double* Uy, double omega, int* BCFlagX, int* BCFlagY,
                                   double* BCValuesX, double* BCValuesY) {
    return PlaneSweep<false>(nnx, nny, Materials, EModul, EModulInt, Ux, Uy, omega, BCFlagX, BCFlagY, BCValuesX,
                             BCValuesY);
}

int GetLocalDisplacements_GS_backward(int nnx, int nny, MaterialBlock* Materials, double* EModul, int* EModulInt,
                                      double* Ux, double* Uy, double omega, int* BCFlagX, int* BCFlagY,
                                      double* BCValuesX, double* BCValuesY) {
    return PlaneSweep<true>(nnx, nny, Materials, EModul, EModulInt, Ux, Uy, omega, BCFlagX, BCFlagY, BCValuesX,
                            BCValuesY);
}

int GetLocalDisplacements_GS_from_rest(int nnx, int nny, MaterialBlock* Materials, double* EModul, int* EModulInt,
                                       double* Ux, double* Uy, double omega, int* BCFlagX, int* BCFlagY,
                                       double* BCValuesX, double* BCValuesY) {
    return PlaneSweep<false, true>(nnx, nny, Materials, EModul, EModulInt, Ux, Uy, omega, BCFlagX, BCFlagY,
                                   BCValuesX, BCValuesY);
}
