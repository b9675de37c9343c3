// Holders of the solver record and the model dimension, the solver record's life
// cycle, and the create/free of what it owns: levels, preconditioner levels and the
// material table. Each holder keeps exactly one pointer in function-local storage.
#include "core/solve_block.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/numeric.h"

namespace {
// Splits one vector, stored component after component, into views that own nothing: with n = 15, y
// starts at base[15] and, in the solid model, z at base[30]. In the plane model z is null.
void SetViews3(double* base, int n, double** x, double** y, double** z, int dim) {
    *x = base;
    *y = base + n;
    *z = dim == 3 ? base + 2 * n : nullptr;
}
}  // namespace

void PutGetSolveBlock(int mode, SolveBlock** p) {
    static SolveBlock* held = nullptr;
    if (mode == kHolderStore) held = *p;
    else if (mode == kHolderFetch) *p = held;
}

int PutGetModelDim(int flag, int dim) {
    static int held = 0;
    if (flag == 0) held = dim;
    return held;
}

SolveBlock* GetSolveBlock() {
    SolveBlock* sb = nullptr;
    PutGetSolveBlock(kHolderFetch, &sb);
    return sb;
}

// The 123 is ignored, since a nonzero flag only fetches.
int GetModelDim() { return PutGetModelDim(1, 123); }

// Only three fields are reset, so a second call registers the same record with its levels and
// tables still in place.
int InitSolveBlock() {
    static SolveBlock block;  // zero-filled at load time, lives for the whole run
    block.MeshFlag = 0;
    block.PreCondFlag = 0;
    block.CycleLength = 0;
    SolveBlock* p = &block;
    PutGetSolveBlock(kHolderStore, &p);
    return 1;
}

namespace {
long g_gridStamp = 0;
}  // namespace

long GridStamp() { return g_gridStamp; }

void FreeSolveBlock(SolveBlock* p) {
    ++g_gridStamp;
    if (p->Levels) {
        for (int k = 0; k < p->NumLevels; ++k) FreeMGBlock2and3d(&p->Levels[k]);
        FreeMGData(p->Levels);
        p->Levels = nullptr;
    }
    // NumLevels must still hold the count both arrays were built with. The preconditioner records
    // keep pointers to arrays already released with the main levels, but their free function
    // passes on only the vectors they own.
    if (p->PreCondFlag == 1 && p->PreLevels) {
        for (int k = 0; k < p->NumLevels; ++k) FreeMGBlock2and3dPreCond(&p->PreLevels[k]);
        FreeMGData(p->PreLevels);
    }
    p->PreLevels = nullptr;
    p->PreCondFlag = 0;
}

void ReleaseSolveBlock(SolveBlock* p) {
    // FreeSolveBlock advances the stamp too, so one release may move it by two: compare stamps for
    // equality and do not count grids by their difference.
    ++g_gridStamp;
    if (p->Levels || p->PreLevels) FreeSolveBlock(p);
    // NumMaterials tells how many StiffMat arrays to free, so this has to come before the record
    // is reset.
    if (p->Materials) FreeMaterialBlock(p->NumMaterials, p->Materials);
    if (p->Cycle) FreeVector(p->Cycle);
    *p = SolveBlock{};
}

// At least one record is requested, because calloc with a count of zero may return null, which
// would look like a lack of memory.
int InitMGData(MGBlock** out, int count) {
    *out = static_cast<MGBlock*>(std::calloc(count > 0 ? count : 1, sizeof(MGBlock)));
    return *out != nullptr;
}

void FreeMGData(MGBlock* levels) { std::free(levels); }

int InitMGBlock2and3d(double lx, double ly, double lz, int nex, int ney, int nez, MGBlock* lv) {
    // Any stored dimension other than 3, including the initial 0, builds a plane level.
    return InitMGBlock2and3d(lx, ly, lz, nex, ney, nez, GetModelDim() == 3 ? 3 : 2, lv);
}

// The record is wiped before anything is allocated, so vectors it still owns must be freed
// beforehand or their pointers are lost.
int InitMGBlock2and3d(double lx, double ly, double lz, int nex, int ney, int nez, int dim, MGBlock* lv) {
    dim = dim == 3 ? 3 : 2;
    *lv = MGBlock{};
    lv->nex = nex;
    lv->ney = ney;
    lv->nez = dim == 3 ? nez : 0;
    lv->nnx = nex + 1;
    lv->nny = ney + 1;
    lv->nnz = dim == 3 ? nez + 1 : 1;
    // Plane example: 4 x 2 elements give 5 * 3 * 1 = 15 nodes and 2 * 15 = 30 degrees of freedom.
    lv->NumNodes = lv->nnx * lv->nny * lv->nnz;
    lv->NumDof = dim * lv->NumNodes;
    lv->la = lx / nex;
    lv->lb = ly / ney;
    lv->lc = dim == 3 ? lz / nez : HUGE_VAL;  // lz/0 in the plane model: never used

    const int n = lv->NumNodes;
    const int nd = lv->NumDof;
    // Fields indexed by element are sized by nodes as well: 15 entries for the 8 elements of the
    // example above.
    InitVector_double(n, &lv->EModul);
    InitVector_int(n, &lv->EModulInt);
    InitVector_double(nd, &lv->U);
    InitVector_double(nd, &lv->dU);
    InitVector_double(nd, &lv->R);
    InitVector_double(nd, &lv->P);
    InitVector_double(nd, &lv->Q);
    InitVector_double(nd, &lv->Z);
    InitVector_double(nd, &lv->BCValues);
    InitVector_int(nd, &lv->BCFlag);
    InitVector_double(n, &lv->EqStrain);
    InitVector_double(n, &lv->EqStrainNonLocal);
    InitVector_double((dim == 3 ? 8 : 4) * n, &lv->PostValues);
    InitVector_int(n, &lv->ColorIndex);
    InitVector_double(std::max(lv->nnx, lv->nny), &lv->LineBuf);

    SetViews3(lv->U, n, &lv->Ux, &lv->Uy, &lv->Uz, dim);
    SetViews3(lv->dU, n, &lv->dUx, &lv->dUy, &lv->dUz, dim);
    SetViews3(lv->R, n, &lv->Rx, &lv->Ry, &lv->Rz, dim);
    SetViews3(lv->P, n, &lv->Px, &lv->Py, &lv->Pz, dim);
    SetViews3(lv->Q, n, &lv->Qx, &lv->Qy, &lv->Qz, dim);
    SetViews3(lv->Z, n, &lv->Zx, &lv->Zy, &lv->Zz, dim);
    SetViews3(lv->BCValues, n, &lv->BCValuesX, &lv->BCValuesY, &lv->BCValuesZ, dim);
    // The flags are integers, so SetViews3, which takes doubles, cannot split them; the offsets
    // are the same.
    lv->BCFlagX = lv->BCFlag;
    lv->BCFlagY = lv->BCFlag + n;
    lv->BCFlagZ = dim == 3 ? lv->BCFlag + 2 * n : nullptr;
    double** corners[8] = {&lv->PostValue0, &lv->PostValue1, &lv->PostValue2, &lv->PostValue3,
                           &lv->PostValue4, &lv->PostValue5, &lv->PostValue6, &lv->PostValue7};
    // Corner c starts at c * n: with n = 15, PostValue3 begins at entry 45. In the plane model
    // PostValue4 to PostValue7 stay null from the wipe.
    for (int c = 0; c < (dim == 3 ? 8 : 4); ++c) *corners[c] = lv->PostValues + c * n;

    // The allocations are judged together here; on a 0 result, the vectors that were obtained stay
    // in the record.
    return lv->EModul && lv->EModulInt && lv->U && lv->dU && lv->R && lv->P && lv->Q && lv->Z &&
           lv->BCValues && lv->BCFlag && lv->EqStrain && lv->EqStrainNonLocal && lv->PostValues &&
           lv->ColorIndex && lv->LineBuf;
}

// Only the base pointers are released, since the views point inside the same blocks. The wipe
// afterwards leaves no view into released memory.
void FreeMGBlock2and3d(MGBlock* lv) {
    for (void* p : {static_cast<void*>(lv->EModul), static_cast<void*>(lv->EModulInt), static_cast<void*>(lv->U),
                    static_cast<void*>(lv->dU), static_cast<void*>(lv->R), static_cast<void*>(lv->P),
                    static_cast<void*>(lv->Q), static_cast<void*>(lv->Z), static_cast<void*>(lv->BCValues),
                    static_cast<void*>(lv->BCFlag), static_cast<void*>(lv->EqStrain),
                    static_cast<void*>(lv->EqStrainNonLocal), static_cast<void*>(lv->PostValues),
                    static_cast<void*>(lv->ColorIndex), static_cast<void*>(lv->LineBuf)})
        FreeVector(p);
    *lv = MGBlock{};
}

int InitMGBlock2and3dPreCond(MGBlock* lv, MGBlock* pre) {
    // Taken from the level itself, because the held model dimension may already have been set for
    // another mesh.
    const int dim = LevelDim(*lv);
    *pre = MGBlock{};
    pre->nnx = lv->nnx;
    pre->nny = lv->nny;
    pre->nnz = lv->nnz;
    pre->nex = lv->nex;
    pre->ney = lv->ney;
    pre->nez = lv->nez;
    pre->NumNodes = lv->NumNodes;
    pre->NumDof = lv->NumDof;
    pre->la = lv->la;
    pre->lb = lv->lb;
    pre->lc = lv->lc;
    const int n = pre->NumNodes, nd = pre->NumDof;
    // A preconditioner level runs cycles only: no search direction, product or
    // preconditioned residual of its own (P, Q, Z stay null).
    InitVector_double(nd, &pre->U);
    InitVector_double(nd, &pre->dU);
    InitVector_double(nd, &pre->R);
    InitVector_double(nd, &pre->BCValues);
    SetViews3(pre->U, n, &pre->Ux, &pre->Uy, &pre->Uz, dim);
    SetViews3(pre->dU, n, &pre->dUx, &pre->dUy, &pre->dUz, dim);
    SetViews3(pre->R, n, &pre->Rx, &pre->Ry, &pre->Rz, dim);
    SetViews3(pre->BCValues, n, &pre->BCValuesX, &pre->BCValuesY, &pre->BCValuesZ, dim);
    // Shared with the main level: material field, boundary flags, scratch line, colours.
    pre->EModul = lv->EModul;
    // These pointers are borrowed: they end with the main level, and replacing one of its arrays
    // leaves the copy here pointing at the old one.
    pre->EModulInt = lv->EModulInt;
    pre->BCFlag = lv->BCFlag;
    pre->BCFlagX = lv->BCFlagX;
    pre->BCFlagY = lv->BCFlagY;
    pre->BCFlagZ = lv->BCFlagZ;
    pre->LineBuf = lv->LineBuf;
    pre->ColorIndex = lv->ColorIndex;
    return pre->U && pre->dU && pre->R && pre->BCValues;
}

// The shared arrays are not in this list, because the main level releases them and they would
// otherwise be freed twice.
void FreeMGBlock2and3dPreCond(MGBlock* pre) {
    for (void* p : {static_cast<void*>(pre->U), static_cast<void*>(pre->dU), static_cast<void*>(pre->R),
                    static_cast<void*>(pre->P), static_cast<void*>(pre->Q), static_cast<void*>(pre->Z),
                    static_cast<void*>(pre->BCValues)})
        FreeVector(p);
    *pre = MGBlock{};
}

int InitMaterialBlock(int count, MaterialBlock** out) {
    const int n = count > 0 ? count : 1;
    MaterialBlock* t = static_cast<MaterialBlock*>(std::calloc(n, sizeof(MaterialBlock)));
    if (!t) {
        *out = nullptr;
        return 0;
    }
    // count <= 0: one zeroed entry without a matrix, so the pointer is valid and
    // FreeMaterialBlock(count, t) releases everything.
    for (int m = 0; m < count; ++m) {
        t[m].EModulMat = 0.0;
        t[m].Nu = 0.0;
        InitVector_double(2, &t[m].StiffMat);
        t[m].Visible = 1;
    }
    *out = t;
    return 1;
}

// Pass the count the table was created with, since matrices of entries beyond it would be lost
// with the array. For a count of 0 the loop does nothing and only the single entry is freed.
void FreeMaterialBlock(int count, MaterialBlock* table) {
    if (!table) return;
    for (int m = 0; m < count; ++m) FreeVector(table[m].StiffMat);
    std::free(table);
}
