// Band Cholesky of the coarsest level (Golub and Van Loan, Matrix Computations,
// Alg. 4.3.5): K_ff = L L^T with L of half-bandwidth b, n b^2 / 2 multiply-adds to
// factorise and 2 n b per solve. The factor is kept together with a copy of everything
// it was built from (dimension, sizes, moduli, material numbers, flags, element
// matrices); a call on a level whose inputs differ factorises anew, so a stale factor is
// never applied. A plane level is the solid one with a single layer of nodes and four
// corners per element: one code serves both.
#include "solver/coarse_solve.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/numeric.h"
#include "core/report.h"
#include "core/solve_block.h"

namespace {

constexpr int kMaxElementDofs = 24;
// A pivot at or below this fraction of its diagonal entry marks a singular matrix.
constexpr double kPivotTolerance = 1e-13;

struct CoarseFactor {
    // What the factor was built from.
    int dim = 0, nnx = 0, nny = 0, nnz = 0;
    std::vector<double> emodul;   // per element
    std::vector<int> material;    // per element
    std::vector<int> flags;       // NumDof
    std::vector<double> matrices; // StiffMat of every material in use, by material number
    bool built = false;           // false: nothing remembered
    bool ok = false;              // false: the level is relaxed instead (and was said so)
    // The factor.
    int n = 0;                    // unknowns
    int bw = 0;                   // half-bandwidth
    std::vector<int> dof;         // unknown -> level dof (x block, y block, (z block))
    std::vector<int> unknown;     // level dof -> unknown, -1 when kept at its value
    std::vector<double> band;     // row i, column j (i - bw <= j <= i) at i (bw + 1) + j - i + bw
    std::vector<double> rhs;      // scratch, n
};

// One factor per level size: a cycle that tries a finer coarse level first and falls back
// to a coarser one keeps both, and neither is factorised (nor refused aloud) again while
// its level stays the same. The levels of one hierarchy differ in size.
std::vector<CoarseFactor>& Factors() {
    static std::vector<CoarseFactor> factors;
    return factors;
}

CoarseFactor& FactorFor(const MGBlock& lv) {
    std::vector<CoarseFactor>& factors = Factors();
    for (CoarseFactor& f : factors)
        if (f.built && f.dim == LevelDim(lv) && f.nnx == lv.nnx && f.nny == lv.nny && f.nnz == lv.nnz) return f;
    // A level never seen: a fresh slot (a hierarchy has a few dozen levels at most; the
    // slots are given up together when they get that many).
    if (factors.size() >= 32) factors.clear();
    factors.emplace_back();
    return factors.back();
}

// How a refused level is named: by its nodes.
std::string LevelName(const MGBlock& lv) {
    std::string name = "Coarse level of " + std::to_string(lv.nnx) + " x " + std::to_string(lv.nny);
    if (LevelDim(lv) == 3) name += " x " + std::to_string(lv.nnz);
    return name + " nodes";
}

// Degrees of freedom of one element of the level: 8 (rectangle) or 24 (brick).
int ElementDofs(const MGBlock& lv) { return LevelDim(lv) == 3 ? 24 : 8; }
int MatrixSize(const MGBlock& lv) { return ElementDofs(lv) * ElementDofs(lv); }
int Elements(const MGBlock& lv) { return lv.nex * lv.ney * (LevelDim(lv) == 3 ? lv.nez : 1); }

// Calls visit(E, K, dofs) for every element, k outer, then j, then i. Local dof q is
// node q / dim of the element (counter-clockwise from the lower left, the lower layer
// first), direction q % dim, as the element matrices are laid out.
template <class F>
void ForEachElement(const MGBlock& lv, const MaterialBlock* mats, F&& visit) {
    static constexpr int dx[8] = {0, 1, 1, 0, 0, 1, 1, 0};
    static constexpr int dy[8] = {0, 0, 1, 1, 0, 0, 1, 1};
    static constexpr int dz[8] = {0, 0, 0, 0, 1, 1, 1, 1};
    const int dim = LevelDim(lv);
    const int nd = ElementDofs(lv);
    const int layers = dim == 3 ? lv.nez : 1;
    int dofs[kMaxElementDofs];
    for (int k = 0; k < layers; ++k)
        for (int j = 0; j < lv.ney; ++j)
            for (int i = 0; i < lv.nex; ++i) {
                const int e = i + j * lv.nex + k * lv.nex * lv.ney;
                for (int q = 0; q < nd; ++q) {
                    const int c = q / dim;
                    const int node = (i + dx[c]) + (j + dy[c]) * lv.nnx + (k + dz[c]) * lv.nnx * lv.nny;
                    dofs[q] = (q % dim) * lv.NumNodes + node;
                }
                visit(lv.EModul[e], mats[lv.EModulInt[e]].StiffMat, dofs);
            }
}

bool SameInputs(const CoarseFactor& f, const MGBlock& lv, const MaterialBlock* mats) {
    if (!f.built || f.dim != LevelDim(lv) || f.nnx != lv.nnx || f.nny != lv.nny || f.nnz != lv.nnz) return false;
    const int ne = Elements(lv);
    const int size = MatrixSize(lv);
    if (!std::equal(lv.EModul, lv.EModul + ne, f.emodul.begin())) return false;
    if (!std::equal(lv.EModulInt, lv.EModulInt + ne, f.material.begin())) return false;
    if (!std::equal(lv.BCFlag, lv.BCFlag + lv.NumDof, f.flags.begin())) return false;
    for (int e = 0; e < ne; ++e) {
        const int m = lv.EModulInt[e];
        const double* K = mats[m].StiffMat;
        if (!std::equal(K, K + size, f.matrices.begin() + static_cast<long>(m) * size)) return false;
    }
    return true;
}

void Remember(CoarseFactor& f, const MGBlock& lv, const MaterialBlock* mats) {
    const int ne = Elements(lv);
    const int size = MatrixSize(lv);
    f.dim = LevelDim(lv);
    f.nnx = lv.nnx;
    f.nny = lv.nny;
    f.nnz = lv.nnz;
    f.emodul.assign(lv.EModul, lv.EModul + ne);
    f.material.assign(lv.EModulInt, lv.EModulInt + ne);
    f.flags.assign(lv.BCFlag, lv.BCFlag + lv.NumDof);
    const int top = ne > 0 ? *std::max_element(f.material.begin(), f.material.end()) : -1;
    f.matrices.assign(static_cast<size_t>(top + 1) * size, 0.0);
    for (int e = 0; e < ne; ++e) {
        const int m = f.material[e];
        std::copy(mats[m].StiffMat, mats[m].StiffMat + size, f.matrices.begin() + static_cast<long>(m) * size);
    }
    f.built = true;
}

// Numbers the unknowns: free dofs with a positive diagonal, node by node (x, y(, z)), the
// nodes in the order that makes the band narrowest (shortest grid direction fastest).
// Returns the diagonal of K for the pivot test.
std::vector<double> NumberUnknowns(CoarseFactor& f, const MGBlock& lv, const MaterialBlock* mats) {
    std::vector<double> diag(static_cast<size_t>(lv.NumDof), 0.0);
    const int nd = ElementDofs(lv);
    ForEachElement(lv, mats, [&](double E, const double* K, const int* dofs) {
        for (int q = 0; q < nd; ++q) diag[dofs[q]] += E * K[q * nd + q];
    });
    const int count[3] = {lv.nnx, lv.nny, lv.nnz};
    const int stride[3] = {1, lv.nnx, lv.nnx * lv.nny};
    int axis[3] = {0, 1, 2};
    std::stable_sort(axis, axis + 3, [&](int a, int b) { return count[a] < count[b]; });
    f.unknown.assign(static_cast<size_t>(lv.NumDof), -1);
    f.dof.clear();
    for (int c = 0; c < count[axis[2]]; ++c)
        for (int b = 0; b < count[axis[1]]; ++b)
            for (int a = 0; a < count[axis[0]]; ++a) {
                const int node = a * stride[axis[0]] + b * stride[axis[1]] + c * stride[axis[2]];
                for (int d = 0; d < LevelDim(lv); ++d) {
                    const int g = d * lv.NumNodes + node;
                    if (lv.BCFlag[g] != 0 || !(diag[g] > 0.0)) continue;
                    f.unknown[g] = static_cast<int>(f.dof.size());
                    f.dof.push_back(g);
                }
            }
    f.n = static_cast<int>(f.dof.size());
    return diag;
}

// Assembles the lower band of K_ff and factorises it in place. Returns an empty string,
// or why the level cannot be factorised.
std::string Factorise(CoarseFactor& f, const MGBlock& lv, const MaterialBlock* mats) {
    const std::vector<double> diag = NumberUnknowns(f, lv, mats);
    const int n = f.n;
    const int nd = ElementDofs(lv);
    int bw = 0;
    ForEachElement(lv, mats, [&](double, const double*, const int* dofs) {
        int lo = n, hi = -1;
        for (int q = 0; q < nd; ++q) {
            const int u = f.unknown[dofs[q]];
            if (u < 0) continue;
            lo = std::min(lo, u);
            hi = std::max(hi, u);
        }
        if (hi >= 0) bw = std::max(bw, hi - lo);
    });
    f.bw = bw;
    const long long entries = static_cast<long long>(n) * (bw + 1);
    const double flops = 0.5 * n * static_cast<double>(bw) * bw;
    if (entries > kCoarseMaxBandEntries || flops > kCoarseMaxFactorFlops)
        return std::to_string(n) + " unknowns with a band of " + std::to_string(bw) +
               " are too many for the exact solve";
    const int w = bw + 1;
    f.band.assign(static_cast<size_t>(entries), 0.0);
    ForEachElement(lv, mats, [&](double E, const double* K, const int* dofs) {
        for (int a = 0; a < nd; ++a) {
            const int r = f.unknown[dofs[a]];
            if (r < 0) continue;
            for (int b = 0; b < nd; ++b) {
                const int c = f.unknown[dofs[b]];
                if (c < 0 || c > r) continue;
                f.band[static_cast<size_t>(r) * w + (c - r + bw)] += E * K[a * nd + b];
            }
        }
    });
    // L L^T, row by row: L(i, j) = (A(i, j) - sum_k L(i, k) L(j, k)) / L(j, j).
    double* L = f.band.data();
    for (int i = 0; i < n; ++i) {
        double* Li = L + static_cast<size_t>(i) * w - i + bw;  // Li[j] = L(i, j)
        const int j0 = std::max(0, i - bw);
        for (int j = j0; j <= i; ++j) {
            const double* Lj = L + static_cast<size_t>(j) * w - j + bw;
            const int k0 = std::max(j0, j - bw);
            // The row sums in four lanes (BlockDot), the solve's as well.
            const double s = Li[j] - BlockDot(Li, Lj, k0, j);
            if (j < i) {
                Li[j] = s / Lj[j];
            } else {
                if (!(s > kPivotTolerance * diag[f.dof[i]]))
                    return "its stiffness is singular (a part of it is held by nothing)";
                Li[i] = std::sqrt(s);
            }
        }
    }
    f.rhs.assign(static_cast<size_t>(n), 0.0);
    return std::string();
}

}  // namespace

void ResetCoarseSolve() { Factors().clear(); }

int CoarseExactLevel(const MGBlock* levels, const int L) {
    if (!levels || L < 2) return 0;
    const double budget = kCoarseFactorFlopsPerFinestDof * levels[L - 1].NumDof;
    for (int k = L - 2; k > 0; --k) {
        const MGBlock& lv = levels[k];
        const int dim = LevelDim(lv);
        int count[3] = {lv.nnx, lv.nny, dim == 3 ? lv.nnz : 1};
        std::sort(count, count + 3);
        // Unknowns node by node, the shortest direction fastest: an element reaches one
        // node row (plane) or one node plane and row (solid) ahead, and a node further.
        const double nodesAhead = dim == 3 ? static_cast<double>(count[0]) * count[1] + count[0] + 1 : count[1] + 1;
        const double n = static_cast<double>(lv.NumDof);
        const double bw = dim * nodesAhead + (dim - 1);
        if (0.5 * n * bw * bw <= budget && n * (bw + 1) <= static_cast<double>(kCoarseMaxBandEntries)) return k;
    }
    return 0;
}

int CoarseSolve(MGBlock& lv, const MaterialBlock* mats) {
    CoarseFactor& f = FactorFor(lv);
    if (!SameInputs(f, lv, mats)) {
        f = CoarseFactor();
        Remember(f, lv, mats);
        const std::string why = Factorise(f, lv, mats);
        f.ok = why.empty();
        if (!f.ok) {
            f.band = std::vector<double>();
            Say(LevelName(lv) + ": " + why + "; it is relaxed like the finer levels instead.");
        }
    }
    if (!f.ok) return 0;

    // b = f_f - K_fp u_p, with u_p every value kept (prescribed or unstiffened).
    const int n = f.n, bw = f.bw, w = bw + 1;
    double* const force[3] = {lv.BCValuesX, lv.BCValuesY, lv.BCValuesZ};
    double* const u[3] = {lv.Ux, lv.Uy, lv.Uz};
    const int nn = lv.NumNodes;
    auto at = [&](double* const v[3], int g) -> double& { return v[g / nn][g % nn]; };
    double* b = f.rhs.data();
    for (int i = 0; i < n; ++i) b[i] = at(force, f.dof[i]);
    const int nd = ElementDofs(lv);
    ForEachElement(lv, mats, [&](double E, const double* K, const int* dofs) {
        for (int q = 0; q < nd; ++q) {
            if (f.unknown[dofs[q]] >= 0) continue;
            const double up = at(u, dofs[q]);
            if (up == 0.0) continue;
            for (int a = 0; a < nd; ++a) {
                const int r = f.unknown[dofs[a]];
                if (r >= 0) b[r] -= E * K[a * nd + q] * up;
            }
        }
    });
    // L y = b, then L^T x = y.
    const double* L = f.band.data();
    for (int i = 0; i < n; ++i) {
        const double* Li = L + static_cast<size_t>(i) * w - i + bw;
        const int k0 = std::max(0, i - bw);
        b[i] = (b[i] - BlockDot(Li, b, k0, i)) / Li[i];
    }
    for (int i = n - 1; i >= 0; --i) {
        const double* Li = L + static_cast<size_t>(i) * w - i + bw;
        b[i] /= Li[i];
        for (int k = std::max(0, i - bw); k < i; ++k) b[k] -= Li[k] * b[i];
    }
    for (int i = 0; i < n; ++i) at(u, f.dof[i]) = b[i];
    return 1;
}
