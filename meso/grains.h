// What the plane and the solid aggregate generators share: the grain record, the
// scratch arrays that hold every grain's pixel or voxel list with their growth, the
// grain table sorted by decreasing area (or volume), the generators' own random number
// sequence and their refusal lines.
#pragma once

struct MesoWinStruct;
struct MGBlock;
struct SolveBlock;

// One grain's size, shape and orientation; the solid generator uses the last fields too.
struct AggBlock {
    double AxisA;        // semi-axis along the grain's own x direction, specimen length units
    double AxisB;        // semi-axis along the grain's own y direction
    double Angle;        // rotation in degrees, [0, 180)
    double SinAngle;     // sin(Angle), set when the grain is rasterised
    double CosAngle;     // cos(Angle), set when the grain is rasterised
    double Exponent;     // superellipse exponent of the outline
    double Exponent2;    // copy of Exponent
    double Compactness;  // input copy, 0..1
    double Smoothness;   // input copy, 0..1
    double Roughness;    // input copy, 0..1
    double RoughAmp;     // amplitude of the roughness wave
    double Deformed;     // input copy, 0..1
    double DeformAmp;    // amplitude of the deformation wave
    int RoughFlag;       // input copy: roughness wave on
    int DeformedFlag;    // input copy: deformation wave on
    double RoughPhase;   // phase of the roughness wave, [0, pi/2)
    double DeformPhase;  // phase of the deformation wave, [0, pi/2)
    int RoughFreq;       // roughness waves around the outline: 10, 12, 14, 16 or 18
    int DeformFreq;      // deformation waves: 2, 4 or 6
    double AxisC;        // third semi-axis (solid model only)
    double Rot[9];       // rotation matrix (solid model only)
};

// The generators' temporary arrays, released together by FreeMesoPixTmp (through
// MesoPixTmpScope) on success and failure alike. All int arrays, zero-filled, owned. The contour store and the
// per-grain arrays grow on demand (GrowMesoPixContour, GrowMesoPixGrains), so the
// contours of one generation always fit.
struct MesoPixTmp {
    int* ContourX;      // ContourCapacity: x offsets from the grain centre, grain after grain
    int* ContourStart;  // GrainCapacity: first contour entry of each grain
    int* ContourY;      // ContourCapacity: y offsets, parallel to ContourX
    int* ContourZ;      // ContourCapacity: z offsets (solid model only)
    int* GrainArea;     // GrainCapacity: pixel area of each grain
    int* FillBitmap;    // BitmapCapacity: scratch bitmap, one grain's bounding box at a time
    int* WorkField;     // WorkCapacity: working copy of the material field (element index)
    int* ContourCount;  // GrainCapacity: contour entries of each grain
    int* GrainTable;    // 4*n, column-major: start, count, fill flag, area (built for sorting)
    int* FillFlag;      // GrainCapacity: 1 interior filled after placing; 0 the entries are the grain
    int ContourCapacity;  // entries of ContourX, ContourY (and ContourZ)
    int GrainCapacity;    // entries of ContourStart, GrainArea, ContourCount, FillFlag
    int BitmapCapacity;   // entries of FillBitmap
    int WorkCapacity;     // entries of WorkField (npix)
};

// Allocates every array with npix entries (ContourZ only when withZ). Returns 1, or 0
// when the memory is not there (then nothing stays allocated).
int InitMesoPixTmp(int npix, int withZ, MesoPixTmp* tmp);
void FreeMesoPixTmp(MesoPixTmp tmp);
// Make room for `entries` contour entries / `grains` grains, keeping the content.
// Return 1, or 0 when the memory is not there (the arrays are then unchanged).
int GrowMesoPixContour(MesoPixTmp* tmp, long long entries);
int GrowMesoPixGrains(MesoPixTmp* tmp, long long grains);
int GrowMesoPixBitmap(MesoPixTmp* tmp, long long cells);
// The generators' refusal lines: no grid to generate on (for `action`), and no memory
// for the grains.
void SayNoGrid(const char* action);
void SayGrainsOutOfMemory();
// Before "No Solution": the fraction of the specimen the first `placed` grains of the
// sorted table (their areas/volumes in areas) had filled when the random placement
// jammed, and the dense placement as the way past it. Printed only: the refusal line a
// runner reports stays the generator's own.
void SayJammedAt(const int* areas, int placed, long long npix, double asked);
// True, with the refusal line, when a volume fraction cannot be placed (above 1, NaN).
bool FractionRefused(double fraction);

// The grain table of n grains (start, count, fill flag, area; column-major) sorted by
// decreasing area. Returns 1, or 0 when the memory is not there.
int BuildSortedGrainTable(MesoPixTmp* tmp, int n, long long npix);

// Next random number in [0, 1): the unseeded rand() sequence * 2^-31, drawn from a
// state of its own (see meso/grains.cpp).
double MesoRandom();

// Restarts that sequence from a seed, so a generation repeats in any process. Seed 1 is
// the sequence's unseeded start.
void SeedMesoRandom(unsigned seed);

// Draws grains into tmp until their area (volume) sum reaches target: for each grain g
// room for one more, drawOne(g) draws it and lists its entries at ContourStart[g]
// (false: no memory), and the next grain's list starts one entry beyond. Leaves *n
// grains of *sum cells; false when the memory ran out.
template <class DrawOne>
bool DrawGrainsUpTo(long long target, MesoPixTmp* tmp, int* n, long long* sum, DrawOne drawOne) {
    tmp->ContourStart[0] = 0;
    while (*sum < target) {
        const int g = *n;
        if (!GrowMesoPixGrains(tmp, static_cast<long long>(g) + 2)) return false;
        if (!drawOne(g)) return false;
        // Each grain's list reserves one entry beyond its own.
        tmp->ContourStart[g + 1] = tmp->ContourStart[g] + tmp->ContourCount[g] + 1;
        *sum += tmp->GrainArea[g];
        ++*n;
    }
    return true;
}

// A grain record with the mesostructure window's shape inputs copied in (Compactness,
// Smoothness, Roughness, Deformed and the two wave flags); the solid generator reads
// the first two only.
AggBlock GrainInputCopies(const MesoWinStruct& in);

// Owns a MesoPixTmp for one generation: every exit of the generator, a refusal, a
// failure or success, releases the arrays once.
class MesoPixTmpScope {
public:
    MesoPixTmpScope() = default;
    ~MesoPixTmpScope() {
        if (owns_) FreeMesoPixTmp(tmp_);
    }
    MesoPixTmpScope(const MesoPixTmpScope&) = delete;
    MesoPixTmpScope& operator=(const MesoPixTmpScope&) = delete;
    // InitMesoPixTmp into the held record; 0 when the memory is not there.
    int Init(int npix, int withZ) { return owns_ = InitMesoPixTmp(npix, withZ, &tmp_) != 0; }
    MesoPixTmp* operator->() { return &tmp_; }
    MesoPixTmp& operator*() { return tmp_; }

private:
    MesoPixTmp tmp_{};
    bool owns_ = false;
};

// The input checks the generators share; each prints its one refusal line (nothing is
// changed) and returns true when it refuses. GrainsTooBig: the largest grain, turned
// any way, must fit across x and y of the finest level f. GrainSizesRefused: a size
// of 0 gives grains without a single cell, which would never add up to the target.
// AddRangeRefused: grains added to a plane field may not take -1, the frame's value.
bool GrainsTooBig(const MGBlock& f, double maxSize);
bool GrainSizesRefused(const MesoWinStruct& in);
bool AddRangeRefused(const MesoWinStruct& in);

// The first steps of every generation once its inputs are accepted: the scratch
// arrays for npix cells (with the present field copied into the working field when
// grains are added), the target cell count trunc(VolFraction * npix) and the
// "GENERATING!" line. False, with the out-of-memory line, when the arrays are not there.
bool StartGeneration(const MesoWinStruct& in, const int* field, long long npix, int withZ, MesoPixTmpScope* tmp,
                     long long* target);

// The last steps of every generation, once the frame is back to matrix: the new
// material table installed in sb, and the moduli of the field from it. The plane's
// table has P + 2 entries: the old ones it has room for, the window's matrix as entry 0
// (unless grains are added) and its inclusion as P (contours) and P + 1 (interiors).
// The solid's has three, or as many as the largest number in work needs (an added
// structure keeps numbers of an earlier field), so that every voxel has an entry:
// entries 1 and 2 and every one the old table lacked are inclusion. False when the
// memory is not there (the old table is kept).
bool InstallGrainTable(SolveBlock* sb, const MesoWinStruct& in, bool solid, int P, const int* work,
                       long long npix);
// e[c] = the modulus of material mat[c], for every cell whose number has an entry.
void ModuliFromTable(const SolveBlock& sb, const int* mat, double* e, long long npix);

// True when some centre in 0..n-2 puts offset c strictly inside the frame (1..n-2) of a
// field n cells wide: a grain whose first entry fails this has no place at all.
inline bool FirstEntryCanFit(int c, int n) { return c <= n - 2 && c >= 3 - n; }
