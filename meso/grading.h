// Grain size gradings of the dense generation. A grain's size d is the length of its
// longest axis (twice AxisA), the measure MinSize and MaxSize give. The Fuller curve gives
// the share of the grain area (plane) or volume (solid) in grains smaller than d:
//   P(d) = (d^q - dmin^q) / (dmax^q - dmin^q).
// Without it the generators' own size law is the target; in the solid that law is the
// Fuller curve of exponent 0.5 (radius density ~ R^-3.5, volume ~ R^3), in the plane it
// is integrated numerically (sections of such spheres). The printed table compares the
// target with the placed grains at five sieves spaced evenly in log between the sizes.
#pragma once

constexpr int kSieveCount = 5;

struct GradingCurve {
    double dmin;  // smallest grain size, specimen length units
    double dmax;  // largest grain size
    int fuller;   // 1: the Fuller curve of exponent q; 0: the generators' own law
    double q;     // Fuller exponent, positive
    int dim;      // 2: shares of area, 3: shares of volume
};

// Share of the grain area/volume in grains smaller than d (0 below dmin, 1 above dmax).
double PassingFraction(const GradingCurve& g, double d);

// The five sieves: dmin * (dmax/dmin)^(k/6), k = 1..5.
void SieveSizes(const GradingCurve& g, double sieves[kSieveCount]);

// Passing shares of n grains of the given sizes and voxel counts at the five sieves.
void PassingOfGrains(const double* sizes, const long long* voxels, int n, const double sieves[kSieveCount],
                     double passing[kSieveCount]);

// "Sieve curve ..." and one line per sieve: size, target and reached share in percent.
void PrintSieveTable(const GradingCurve& g, const double sieves[kSieveCount], const double target[kSieveCount],
                     const double reached[kSieveCount]);

// Sizes drawn class by class down the Fuller curve: the range is cut into classes evenly
// spaced in log (the five sieves among their bounds); class after class, from the
// largest, grains are drawn until the area/volume drawn so far reaches the curve's share
// above the class's lower bound, so that every sieve is off by at most one grain. Within
// a class the size density is d^(q-1-dim): the curve's share per size, divided by the
// grain's own area/volume.
class FullerSizes {
public:
    // Nothing is drawn from it unless g.fuller.
    FullerSizes(const GradingCurve& g, double targetVoxels);
    // False once the whole target is drawn; otherwise the class of the next grain.
    bool Next(int* cls) const;
    // The size of a grain of class cls from a random number u in [0, 1) (without the
    // Fuller curve, by the density of the solid law's exponent 0.5).
    double Size(int cls, double u) const;
    // Books a grain of class cls with its voxel count.
    void Add(long long voxels);

private:
    static constexpr int kClasses = 24;
    GradingCurve g_;
    double bounds_[kClasses + 1];
    double above_[kClasses] = {};  // voxels to be drawn in classes >= c when class c is done
    double drawn_ = 0.0;
    mutable int cls_ = kClasses - 1;
};
