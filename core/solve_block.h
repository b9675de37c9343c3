// Numerical state of the program: one grid level (MGBlock), the phase timing
// (TimeBlock) and the one global solver record (SolveBlock) that owns every
// level, the preconditioner levels, the material table and the cycle table.
// Grid numbering: node (i,j,k) -> i + j*nnx + k*nnx*nny, x fastest; degree-of-freedom
// vectors hold all x components, then all y, then (solid model) all z.
#pragma once

// One entry of the material table; the material number is the index, 0 is the matrix.
struct MaterialBlock {
    double EModulMat;  // Young's modulus of the material
    double Nu;         // Poisson's ratio of the material
    double* StiffMat;  // element matrix for Young's modulus 1 (8x8 in 2D, 24x24 in 3D, row by row);
                       // owned; a fresh entry holds two zeroed doubles. Allocated with
                       // InitVector_double and released with FreeVector: whoever rebuilds it
                       // frees the present array first.
    int Visible;       // 1: elements of this material are drawn; 0: hidden
};

struct MGBlock {
    int nnx;       // nodes in x (nex + 1)
    int nny;       // nodes in y (ney + 1)
    int nnz;       // nodes in z: 1 in the plane model, nez + 1 in the solid model
    int nex;       // elements in x
    int ney;       // elements in y
    int nez;       // elements in z: 0 in the plane model
    int NumNodes;  // nnx*nny*nnz
    int NumDof;    // model dimension * NumNodes
    double la;     // element length in x
    double lb;     // element length in y
    double lc;     // element length in z; +infinity in the plane model (never used there)
    double* EModul;    // NumNodes (element index); Young's modulus per element; owned
    int* EModulInt;    // NumNodes (element index); material number per element; owned
    double* U;         // NumDof: displacements; owned
    double *Ux, *Uy, *Uz;     // views into U
    double* dU;        // NumDof: correction / preconditioner output; owned
    double *dUx, *dUy, *dUz;  // views into dU
    double* R;         // NumDof: residual; owned
    double *Rx, *Ry, *Rz;     // views into R
    double* P;         // NumDof: CG search direction; owned; null on a preconditioner level
    double *Px, *Py, *Pz;     // views into P
    double* Q;         // NumDof: stiffness times a vector; owned; null on a preconditioner level
    double *Qx, *Qy, *Qz;     // views into Q
    double* Z;         // NumDof: preconditioned residual; owned; null on a preconditioner level
    double *Zx, *Zy, *Zz;     // views into Z
    double* EqStrain;  // NumNodes (element index): equivalent strain at the element centre; owned
    double* PostValues;  // 4*NumNodes (2D) or 8*NumNodes (3D): value at every element corner; owned
    double *PostValue0, *PostValue1, *PostValue2, *PostValue3;  // views: corner k at offset k*NumNodes
    double *PostValue4, *PostValue5, *PostValue6, *PostValue7;  // views, solid model only
    double* EqStrainNonLocal;  // NumNodes (element index): averaged equivalent strain; owned
    int* BCFlag;       // NumDof: 1 prescribed displacement, 0 free; owned (shared on a preconditioner level)
    int *BCFlagX, *BCFlagY, *BCFlagZ;             // views into BCFlag
    double* BCValues;  // NumDof: prescribed displacement (flag 1) or external nodal force (flag 0); owned
    double *BCValuesX, *BCValuesY, *BCValuesZ;    // views into BCValues
    double* LineBuf;   // max(nnx, nny): scratch line for the grid transfers; owned
    int NumColorIndex; // number of region numbers handed out in ColorIndex
    int* ColorIndex;   // NumNodes (element index): connected-region number; owned
};

// Dimension of a level: a plane level has no elements in z.
inline int LevelDim(const MGBlock& lv) { return lv.nez == 0 ? 2 : 3; }

// Phase timing, seconds of processor time. PhaseTime: [0] reset time, [1] last phase
// change, [2] sum over all phases, [3] elapsed since reset, [4..13] time in phase 4..13.
struct TimeBlock {
    int PhaseFlag;        // code of the running phase; 0 right after a reset
    float PhaseTime[14];
};

struct SolveBlock {
    int NumLevels;        // number of entries of Levels
    int MeshFlag;         // 1 once a grid hierarchy exists
    MGBlock* Levels;      // NumLevels records, coarsest first, finest last; owned
    MGBlock* PreLevels;   // NumLevels preconditioner records; owned when PreCondFlag is 1
    int PreCondFlag;      // 1 when PreLevels exists
    int PreCondType;      // preconditioner of the solver window, copied by the driver
    int Iteration;        // current iteration, written by every solver before MyControl
    int NumMaterials;     // entries of Materials; 0 = no table yet
    MaterialBlock* Materials;  // material table indexed by material number; owned
    TimeBlock Time;       // solver timing
    int EuclidNormFlag;   // 1: run control evaluates the Euclidean norm of the residual
    int RelEuclidFlag;    // 1: run control evaluates the relative Euclidean error
    int RelEnergyFlag;    // 1: run control evaluates the relative energy error
    double ErrorValue[3]; // last value of: Euclidean norm, relative Euclidean, relative energy
    double ErrorTol[3];   // tolerances in the same order; converged when tol > value
    int CycleLength;      // integers in Cycle (two per step)
    int* Cycle;           // multigrid cycle table of (level, sweeps) pairs; owned
};

// True when sb holds a grid hierarchy (a mesh, a read image or a read geometry file):
// MeshFlag set and at least one level. The one test every action and reader makes
// before it touches a level.
inline bool HasGrid(const SolveBlock* sb) { return sb && sb->MeshFlag == 1 && sb->Levels && sb->NumLevels >= 1; }

// Holder protocol used by every PutGet function: mode 0 stores *p, mode 1 fetches
// into *p, any other mode does nothing.
enum HolderMode { kHolderStore = 0, kHolderFetch = 1 };

void PutGetSolveBlock(int mode, SolveBlock** p);
// flag 0 stores dim and returns it; any other flag returns the stored dimension.
int PutGetModelDim(int flag, int dim);

// Convenience for callers: the held SolveBlock (null before InitSolveBlock).
SolveBlock* GetSolveBlock();
// Convenience: the model dimension (PutGetModelDim(1, 123)).
int GetModelDim();

int InitSolveBlock();
// Releases every level's vectors (and the preconditioner levels' when PreCondFlag is 1)
// together with the arrays of level records; clears PreCondFlag, Levels and PreLevels.
// NumLevels and MeshFlag stay: the caller installs a new hierarchy at once.
void FreeSolveBlock(SolveBlock* p);
// Releases everything the record owns (levels, preconditioner levels, material table,
// cycle table) and returns it to its start state: no grid, no table.
void ReleaseSolveBlock(SolveBlock* p);
// Advanced by every release of the grid hierarchy (FreeSolveBlock, ReleaseSolveBlock), so
// whatever was noted against one grid can tell whether that grid is still the one in memory.
long GridStamp();

// Level records. Array of count level records (not cleared); release with FreeMGData.
int InitMGData(MGBlock** out, int count);
void FreeMGData(MGBlock* levels);
// One level of nex x ney (x nez) elements over lx x ly (x lz), every vector zero-filled.
// dim 2 builds a plane level (nez stored as 0, lc infinite); dim 3 a solid one.
// Returns 0 when memory ran out (what was allocated is released by FreeMGBlock2and3d).
int InitMGBlock2and3d(double lx, double ly, double lz, int nex, int ney, int nez, int dim, MGBlock* level);
// The same in the dimension the next mesh uses (PutGetModelDim).
int InitMGBlock2and3d(double lx, double ly, double lz, int nex, int ney, int nez, MGBlock* level);
void FreeMGBlock2and3d(MGBlock* level);
// A preconditioner level beside level: own vectors, material field, boundary flags,
// scratch line and colours shared with it. Its dimension is the level's.
int InitMGBlock2and3dPreCond(MGBlock* level, MGBlock* preLevel);
void FreeMGBlock2and3dPreCond(MGBlock* preLevel);

// Material table. Allocates count entries into *out: EModulMat 0, Nu 0, a zeroed
// two-double StiffMat, Visible 1 (count <= 0 gives one all-zero entry, so the pointer
// is always valid). Returns 1, or 0 when the memory is not there (then *out is null).
int InitMaterialBlock(int count, MaterialBlock** out);
// Frees StiffMat of entries 0..count-1, then the array. A null array is ignored.
void FreeMaterialBlock(int count, MaterialBlock* table);
