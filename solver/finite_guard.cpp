// The last finite displacements of a solve (see finite_guard.h). One solve runs at a
// time, so the guard is one record of this file.
#include "solver/finite_guard.h"

#include <cmath>
#include <memory>
#include <new>

#include "core/parallel.h"
#include "core/report.h"
#include "core/solve_block.h"

namespace {

constexpr long kGrain = 1L << 14;

struct Guard {
    std::unique_ptr<double[]> kept;
    long size = 0;
    MGBlock* level = nullptr;
    int keptIteration = -1;  // -1: the state the solve started from
    bool tripped = false;
    bool solverChecks = false;  // the solver checks its steps: no copy at the control calls
    bool armed = false;         // ... until a risky step: then the displacements are checked
    int lastCall = -1;          // iteration of the last control call whose measures were finite
};

Guard& TheGuard() {
    static Guard g;
    return g;
}

void CopyDisplacements(double* dst, const double* src, long n) {
    par::For(n, kGrain, [=](long b, long e) {
        for (long i = b; i < e; ++i) dst[i] = src[i];
    });
}

}  // namespace

bool AllFinite(const double* v, long n) {
    // x - x is 0 for every finite x and NaN for NaN and both infinities; the sum of
    // those is 0 exactly when all are finite.
    const double s = par::Sum(n, [=](long b, long e) {
        double t = 0.0;
        for (long i = b; i < e; ++i) t += v[i] - v[i];
        return t;
    });
    return s == 0.0;
}

bool FiniteGuardReserve(long numDof) {
    Guard& g = TheGuard();
    g.level = nullptr;
    g.tripped = false;
    if (g.size != numDof || !g.kept) {
        g.kept.reset(new (std::nothrow) double[static_cast<size_t>(numDof > 0 ? numDof : 1)]);
        g.size = g.kept ? numDof : 0;
    }
    return g.kept != nullptr;
}

void FiniteGuardStart(MGBlock& finest) {
    Guard& g = TheGuard();
    if (!g.kept || g.size != finest.NumDof) return;
    g.level = &finest;
    g.keptIteration = -1;
    g.tripped = false;
    g.solverChecks = false;
    g.armed = false;
    g.lastCall = -1;
    CopyDisplacements(g.kept.get(), finest.U, g.size);
}

void FiniteGuardEnd() {
    Guard& g = TheGuard();
    g.level = nullptr;
    g.kept.reset();
    g.size = 0;
}

bool FiniteGuardActive() { return TheGuard().level != nullptr; }

bool FiniteGuardTripped() { return TheGuard().tripped; }

bool FiniteGuardCheck(int iteration) {
    Guard& g = TheGuard();
    if (!g.level || (g.solverChecks && !g.armed)) return false;
    if (AllFinite(g.level->U, g.size)) return false;
    return FiniteGuardStop(iteration, "a displacement became NaN or infinite");
}

void FiniteGuardKeep(int iteration) {
    Guard& g = TheGuard();
    if (!g.level) return;
    g.lastCall = iteration;
    if (g.solverChecks) return;
    CopyDisplacements(g.kept.get(), g.level->U, g.size);
    g.keptIteration = iteration;
}

void FiniteGuardSolverChecksSteps() {
    Guard& g = TheGuard();
    if (g.level) g.solverChecks = true;
}

void FiniteGuardBeforeRiskyStep(int lastIteration) {
    Guard& g = TheGuard();
    if (!g.level) return;
    CopyDisplacements(g.kept.get(), g.level->U, g.size);
    g.keptIteration = lastIteration;
    g.armed = true;
}

bool FiniteGuardStopBeforeStep(int iteration, const std::string& what) {
    Guard& g = TheGuard();
    if (g.level && g.solverChecks && AllFinite(g.level->U, g.size)) {
        g.level = nullptr;
        g.tripped = true;
        const std::string kept = g.lastCall >= 0
                                     ? " and the displacements of iteration " + std::to_string(g.lastCall) + " are kept"
                                     : " and the displacements the solve started from are kept";
        Say("the solution is no longer a finite number: " + what + " in iteration " + std::to_string(iteration) +
            "; the solve stopped" + kept + ".");
        return true;
    }
    return FiniteGuardStop(iteration, what);
}

bool FiniteGuardStop(int iteration, const std::string& what) {
    Guard& g = TheGuard();
    std::string kept;
    if (g.level) {
        kept = " and the displacements the solve started from are kept";
        CopyDisplacements(g.level->U, g.kept.get(), g.size);
        if (g.keptIteration >= 0) 
            kept = " and the displacements of iteration " + std::to_string(g.keptIteration) + " are kept";
        g.level = nullptr;
    }
    g.tripped = true;
    Say("the solution is no longer a finite number: " + what + " in iteration " + std::to_string(iteration) +
        "; the solve stopped" + kept + ".");
    return true;
}
