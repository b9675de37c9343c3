// Gauss-Seidel sweep of the plane problem, node by node in memory order. Both
// components of a node are relaxed from the node's values before the update:
//   u_x <- u_x - omega (F_x - f_x) / D_x,   D_x = sum_e E_e K_e[0][0]  (likewise y),
// where F is the internal force gathered from the node's elements.
//
// On several threads the rows are dealt round-robin and run as a pipeline: a row
// relaxes a block of nodes once the row below has relaxed one node past the block's
// end. Node (j, i) reads nodes j-1..j+1 of rows i-1 and i+1, so it then sees the new
// values below and the old ones above exactly as in the single-thread order, and the
// result is the same to the last bit.
#include "solver/smoother.h"

#include <algorithm>
#include <atomic>
#include <memory>

#include "core/parallel.h"
#include "elements/node_force2d.h"

namespace {

// Nodes per block of a row: a row waits for the row below once per block, so a block
// must outweigh a hand-over between cores; four or more blocks a row keep the start of
// the pipeline short.
inline int BlockOf(int nnx) { return std::max(64, std::min(512, nnx / 4)); }
// Grids with fewer nodes are swept on one thread: the hand-over would cost more.
constexpr long kPipelineNodes = 1L << 15;

// How far a row has come, on a cache line of its own.
struct alignas(64) RowProgress {
    std::atomic<int> done{0};
};

template <class Mat, class Op>
void Sweep(const int nnx, const int nny, const Mat& mat, const double* E, const double* ux, const double* uy,
           const Op& relax) {
    const int threads = std::min(par::Threads(), nny / 2);
    const int block = BlockOf(nnx);
    if (threads <= 1 || static_cast<long>(nnx) * nny < kPipelineNodes || nnx < 2 * block) {
        nodeforce::ForEachNode<true>(nnx, nny, mat, E, ux, uy, relax);
        return;
    }
    // The pipeline needs every thread on a core at once; on a busy machine one thread
    // may be faster, and the site keeps track (the result is the same either way).
    static par::Site site;
    par::Timed(
        site, static_cast<long>(nnx) * nny,
        [&] {
            const std::unique_ptr<RowProgress[]> progress(new RowProgress[nny]);
            par::Team(threads, [&](const int t, const int count) {
                for (int i = t; i < nny; i += count) {
                    for (int j0 = 0; j0 < nnx; j0 += block) {
                        const int j1 = std::min(nnx, j0 + block);
                        if (i > 0) par::WaitUntilAtLeast(progress[i - 1].done, std::min(nnx, j1 + 1));
                        nodeforce::RowPiece<true>(nnx, nny, mat, E, ux, uy, relax, i, j0, j1);
                        par::Announce(progress[i].done, j1);
                    }
                }
            });
        },
        [&] { nodeforce::ForEachNode<true>(nnx, nny, mat, E, ux, uy, relax); });
}

}  // namespace

int GetLocalDisplacements_GS_real3(int nnx, int nny, MaterialBlock* Materials, double* EModul, int* EModulInt,
                                   double* Ux, double* Uy, double omega, int* BCFlagX, int* BCFlagY,
                                   double* BCValuesX, double* BCValuesY) {
    const nodeforce::PerMaterial mat{Materials, EModulInt};
    const int* __restrict flagX = BCFlagX;
    const int* __restrict flagY = BCFlagY;
    const double* __restrict fx = BCValuesX;
    const double* __restrict fy = BCValuesY;
    const double w = omega;
    double* const ux = Ux;
    double* const uy = Uy;
    // x and y come in as the node's present values and leave as its new ones (the
    // next node's left neighbour). omega / D is formed apart from the force so that
    // the division does not wait for the neighbour just relaxed.
    const auto relax = [=](const int n, const nodeforce::NodeSum& s, double& x, double& y) {
        // A free dof with no stiffness around it (all moduli 0) has nothing to solve
        // for: it keeps its value rather than becoming NaN.
        if (flagX[n] == 0 && s.Dx != 0.0) ux[n] = x -= (s.Fx - fx[n]) * (w / s.Dx);
        if (flagY[n] == 0 && s.Dy != 0.0) uy[n] = y -= (s.Fy - fy[n]) * (w / s.Dy);
    };
    Sweep(nnx, nny, mat, EModul, Ux, Uy, relax);
    return 1;
}
