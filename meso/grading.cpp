// Fuller curve, the generators' own size law as a passing curve, the five sieves and
// the class-by-class drawing of sizes (see meso/grading.h).
#include "meso/grading.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// The plane generator's law: radius R from u by (Rmax^-1.5 + u (Rmin^-1.5 - Rmax^-1.5))^(-2/3),
// then the section AxisA = max(Rmin, R sqrt(1 - t^2)) at a uniform relative height t; the
// grain's area goes as AxisA^2. Midpoint sums over u and t.
double PlaneLawPassing(double rmin, double rmax, double d) {
    constexpr int kSteps = 600;
    const double a = std::pow(rmax, -1.5), b = std::pow(rmin, -1.5);
    double below = 0.0, all = 0.0;
    for (int i = 0; i < kSteps; ++i) {
        const double R = std::pow(a + (i + 0.5) / kSteps * (b - a), -2.0 / 3.0);
        for (int j = 0; j < kSteps; ++j) {
            const double t = (j + 0.5) / kSteps;
            const double A = std::max(rmin, R * std::sqrt(1.0 - t * t));
            all += A * A;
            if (2.0 * A < d) below += A * A;
        }
    }
    return all > 0.0 ? below / all : 0.0;
}

}  // namespace

double PassingFraction(const GradingCurve& g, double d) {
    if (!(g.dmax > g.dmin)) return d > g.dmax ? 1.0 : 0.0;
    if (d <= g.dmin) return 0.0;
    if (d >= g.dmax) return 1.0;
    if (!g.fuller && g.dim == 2) return PlaneLawPassing(g.dmin / 2.0, g.dmax / 2.0, d);
    const double q = g.fuller ? g.q : 0.5;
    return (std::pow(d, q) - std::pow(g.dmin, q)) / (std::pow(g.dmax, q) - std::pow(g.dmin, q));
}

void SieveSizes(const GradingCurve& g, double sieves[kSieveCount]) {
    for (int k = 0; k < kSieveCount; ++k)
        sieves[k] = g.dmin * std::pow(g.dmax / g.dmin, (k + 1.0) / (kSieveCount + 1.0));
}

void PassingOfGrains(const double* sizes, const long long* voxels, int n, const double sieves[kSieveCount],
                     double passing[kSieveCount]) {
    long double all = 0.0;
    long double below[kSieveCount] = {};
    for (int i = 0; i < n; ++i) {
        all += voxels[i];
        for (int k = 0; k < kSieveCount; ++k)
            if (sizes[i] < sieves[k]) below[k] += voxels[i];
    }
    for (int k = 0; k < kSieveCount; ++k) passing[k] = all > 0 ? static_cast<double>(below[k] / all) : 0.0;
}

void PrintSieveTable(const GradingCurve& g, const double sieves[kSieveCount], const double target[kSieveCount],
                     const double reached[kSieveCount]) {
    if (g.fuller)
        std::printf("Sieve curve (share of the grain %s passing; Fuller, exponent %g):\n", g.dim == 3 ? "volume" : "area",
                    g.q);
    else
        std::printf("Sieve curve (share of the grain %s passing; the generator's own size law):\n",
                    g.dim == 3 ? "volume" : "area");
    std::printf("      sieve   target  reached\n");
    for (int k = 0; k < kSieveCount; ++k)
        std::printf(" %10.4g  %6.1f %%  %6.1f %%\n", sieves[k], 100.0 * target[k], 100.0 * reached[k]);
    std::fflush(stdout);
}

FullerSizes::FullerSizes(const GradingCurve& g, double targetVoxels) : g_(g) {
    const double ratio = g.dmax > g.dmin ? g.dmax / g.dmin : 1.0;
    for (int c = 0; c <= kClasses; ++c) bounds_[c] = g.dmin * std::pow(ratio, static_cast<double>(c) / kClasses);
    bounds_[kClasses] = g.dmax;
    if (!g.fuller) return;
    for (int c = 0; c < kClasses; ++c) above_[c] = targetVoxels * (1.0 - PassingFraction(g, bounds_[c]));
    // All of it is drawn once the smallest class is done, whatever the rounding of P.
    above_[0] = targetVoxels;
}

bool FullerSizes::Next(int* cls) const {
    while (cls_ >= 0 && drawn_ >= above_[cls_]) --cls_;
    if (cls_ < 0) return false;
    *cls = cls_;
    return true;
}

double FullerSizes::Size(int cls, double u) const {
    const double d0 = bounds_[cls], d1 = bounds_[cls + 1];
    if (!(d1 > d0)) return d0;
    const double e = (g_.fuller ? g_.q : 0.5) - g_.dim;
    if (std::fabs(e) < 1e-12) return d0 * std::pow(d1 / d0, u);
    const double a = std::pow(d0, e), b = std::pow(d1, e);
    return std::clamp(std::pow(a + u * (b - a), 1.0 / e), d0, d1);
}

void FullerSizes::Add(long long voxels) { drawn_ += static_cast<double>(voxels); }
