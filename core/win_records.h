// Input records: everything entered in the geometry, mesh, mesostructure, loads and
// solver windows, reached through one record of pointers held by PutGetAllWinStruct.
// Computation reads these records, never the widgets.
#pragma once

struct GeomWinStruct {
    double Length;  // specimen extent in x
    double Height;  // specimen extent in y
    double Depth;   // specimen extent in z (solid model)
};

struct MeshWinStruct {
    int MinDof;  // minimum degrees of freedom of the finest grid
};

struct MesoWinStruct {
    double E_Matrix;        // Young's modulus of the matrix
    double E_Inclusion;     // Young's modulus of the inclusions
    double Mu_Matrix;       // Poisson's ratio of the matrix
    double Mu_Inclusion;    // Poisson's ratio of the inclusions
    double MinSize;         // smallest aggregate size
    double MaxSize;         // largest aggregate size
    double VolFraction;     // aggregate area/volume fraction
    int FullerFlag;         // dense placement: sizes follow the Fuller curve (the random one ignores it)
    double FullerExponent;  // exponent of that curve, positive
    double Smoothness;      // grain shape, 0..1
    double Compactness;     // grain shape, 0..1
    double Roughness;       // grain shape, 0..1
    double Deformed;        // grain shape, 0..1
    int RoughFlag;          // roughness switched on
    int DeformedFlag;       // deformation switched on
    int AddFlag;            // add to the existing structure
    int MatNumBegin;        // first material number of an edited range
    int MaterialNumEnd;     // last material number of an edited range
    int Seed;               // restarts the grains' random sequence at each Generate; kNoSeed: go on with it
    int Placement;          // kPlacementRandom (the trial placement) or kPlacementDense
    int ITZThickness;       // interfacial zone around each grain, voxels (pixels); 0: none
    double E_ITZ;           // Young's modulus of the interfacial zone
    double Mu_ITZ;          // Poisson's ratio of the interfacial zone
};

// MesoWinStruct::Placement: grains at random trial centres until a trial fits (the
// default), or at a random centre among those where the grain fits (meso/dense_placement.h).
constexpr int kPlacementRandom = 0;
constexpr int kPlacementDense = 1;

// MesoWinStruct::Seed when no seed is given: a generation draws on from where the
// process's sequence stands, as every earlier run of the program did.
constexpr int kNoSeed = -1;

struct OneLoad {
    int PrimFlag;  // plane: 0 Edge, 1 Corner; solid: 0 Face, 1 Edge, 2 Corner
    int NumFlag;   // which edge/corner/face, 0-based
    int PhyFlag;   // plane: 0 Ux, 1 Uy, 2 Fx, 3 Fy; solid: 0 Ux, 1 Uy, 2 Uz, 3 Fx, 4 Fy, 5 Fz
    double BCVal;  // displacement or force
    double BCPot;  // exponent of the profile along the edge
};

constexpr int kMaxLoads = 200;  // capacity of each load list

struct LoadWinStruct {
    int num_loads;              // entries used in Loads
    OneLoad Loads[kMaxLoads];   // plane-model loads
    int num_loads3d;            // entries used in Loads3d
    OneLoad Loads3d[kMaxLoads]; // solid-model loads
};

struct SolveWinStruct {
    int SolverMethod;      // 0 CG, 1 GS, 2 PCG(off), 3 MG-Cycle, 4 MG-CS(off), 5 NL(off), 6 MG-V(off), 7 MGCG, ...
    double Omega;          // relaxation factor of the Gauss-Seidel sweeps
    int OptFactorFlag;     // printed only
    int BSplineFlag;       // always 0
    int YMsmoothFlag;      // always 0, printed only
    int MapCircleElemFlag; // always 0
    int MapCircleIntFlag;  // always 0
    double Repititions;    // base number of coarse-level sweeps
    int BSplineOrder;      // 1..10, printed only; below 1 stored as 1
    double NLRadius;       // radius of the non-local equivalent strain
    double LimitStrain;    // printed only
    double DuctileStrain;  // printed only
    int LoadSteps;         // printed only
    int EuclidNormFlag;    // watch the Euclidean norm
    int RelEnergyFlag;     // watch the relative energy error
    int RelEuclidFlag;     // watch the relative Euclidean error
    double RelEnergyTol;
    double EuclidNormTol;
    double RelEuclidTol;
    int PreCondType;       // 0 MG-Cycle, 1 MG-CS, 2 MG-V
    int ContinueFlag;      // keep the present displacements at the next solve
    int SSORFlag;          // always 0
    float CheckTime;       // time limit of the system check, seconds
};

// Codes of the solver window's "Solver" choice (SolveWinStruct::SolverMethod) and of its
// preconditioner choice (SolveWinStruct::PreCondType). Codes without a name here belong
// to inactive menu entries and start no solver.
enum SolverMethodCode { kSolverCG = 0, kSolverGS = 1, kSolverMGCycle = 3, kSolverMGCG = 7 };
enum PreCondCode { kPreCondMGCycle = 0, kPreCondMGCS = 1, kPreCondMGV = 2 };

struct AllWinStruct {
    GeomWinStruct* Geom;
    MeshWinStruct* Mesh;
    MesoWinStruct* Meso;
    LoadWinStruct* Load;
    SolveWinStruct* Solve;
};

void PutGetAllWinStruct(int mode, AllWinStruct** p);
// The held AllWinStruct (null before the holder is filled).
AllWinStruct* GetAllWinStruct();
// The static AllWinStruct that MainRoutine (and the batch runner and tests) register.
AllWinStruct* StaticAllWinStruct();
// Fills the five pointers of the held AllWinStruct with the five static records.
int InitAllWinStruct(AllWinStruct* unused = nullptr);

// The records as the windows' initial values leave them (what the store functions
// read from untouched windows); used by start-up without windows and by tests.
GeomWinStruct DefaultGeomWinStruct();
MeshWinStruct DefaultMeshWinStruct();
MesoWinStruct DefaultMesoWinStruct();
SolveWinStruct DefaultSolveWinStruct();

// Conversions the store functions apply to widget values.
int TruncToInt(double v);  // toward zero, clamped to the int range
int StoredBSplineOrder(double v);  // below 1 stored as 1

void PrintGeomWinData(GeomWinStruct* g);
void PrintMeshWinData(MeshWinStruct* m);
void PrintMesoWinData(MesoWinStruct* m);
void PrintSolveWinData(SolveWinStruct* s);
