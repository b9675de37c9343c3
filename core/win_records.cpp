// The five static input records, their holder and their printed forms.
// Printed texts are the program's established console format, typos included,
// because users' scripts parse them.
#include "core/win_records.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "core/solve_block.h"

namespace {
// Static storage starts these records zeroed and the pointers in g_all null; the defaults below
// get in only when a caller copies them there.
GeomWinStruct g_geom;
MeshWinStruct g_mesh;
MesoWinStruct g_meso;
LoadWinStruct g_load;
SolveWinStruct g_solve;
AllWinStruct g_all;
}  // namespace

// Keeps the pointer, not a copy, so the stored record must outlive its use here. Any other mode
// changes neither side.
void PutGetAllWinStruct(int mode, AllWinStruct** p) {
    static AllWinStruct* held = nullptr;
    if (mode == kHolderStore) held = *p;
    else if (mode == kHolderFetch) *p = held;
}

AllWinStruct* GetAllWinStruct() {
    AllWinStruct* a = nullptr;
    PutGetAllWinStruct(kHolderFetch, &a);
    return a;
}

AllWinStruct* StaticAllWinStruct() { return &g_all; }

int InitAllWinStruct(AllWinStruct*) {
    // The argument is ignored: the record to fill is the one held, so it must be stored with
    // kHolderStore first, or this returns 0. Only pointers are set; the values in the five records
    // stay as they are.
    AllWinStruct* a = GetAllWinStruct();
    if (!a) return 0;
    a->Geom = &g_geom;
    a->Mesh = &g_mesh;
    a->Meso = &g_meso;
    a->Load = &g_load;
    a->Solve = &g_solve;
    return 1;
}

GeomWinStruct DefaultGeomWinStruct() { return GeomWinStruct{100.0, 100.0, 100.0}; }

MeshWinStruct DefaultMeshWinStruct() { return MeshWinStruct{20000}; }

MesoWinStruct DefaultMesoWinStruct() {
    // The empty braces zero what is not assigned below: RoughFlag, DeformedFlag, AddFlag and the
    // two material numbers.
    MesoWinStruct m{};
    m.E_Matrix = 100000;
    m.E_Inclusion = 200000;
    m.Mu_Matrix = 0.2;
    m.Mu_Inclusion = 0.2;
    m.MinSize = 8;
    m.MaxSize = 32;
    m.VolFraction = 0.4;
    m.FullerFlag = 1;
    m.FullerExponent = 0.5;
    m.Smoothness = 0.5;
    m.Compactness = 0.5;
    m.Roughness = 0.5;
    m.Deformed = 0.5;
    // Needs setting explicitly, because the zero from the initialiser differs from kNoSeed (-1)
    // and would count as a given seed.
    m.Seed = kNoSeed;
    m.Placement = kPlacementRandom;
    m.ITZThickness = 0;
    m.E_ITZ = 70000;
    m.Mu_ITZ = 0.2;
    return m;
}

SolveWinStruct DefaultSolveWinStruct() {
    // Zeroing leaves EuclidNormFlag and RelEnergyFlag off, so the relative Euclidean error is the
    // one norm watched by default, and PreCondType at kPreCondMGCycle.
    SolveWinStruct s{};
    s.SolverMethod = 0;
    s.Omega = 1;
    s.OptFactorFlag = 1;
    s.Repititions = 5;
    s.BSplineOrder = 2;
    s.NLRadius = 10;
    s.LimitStrain = 0.0001;
    s.DuctileStrain = 0.00017;
    s.LoadSteps = 20;
    s.RelEuclidFlag = 1;
    s.RelEnergyTol = 1e-6;
    s.EuclidNormTol = 1e-6;
    s.RelEuclidTol = 1e-6;
    s.CheckTime = 10000;
    return s;
}

int TruncToInt(double v) {
    // NaN fails both comparisons below and would reach the cast, which is undefined for it.
    if (std::isnan(v)) return 0;
    // The limits are tested before the cast because converting a double outside the int range is
    // undefined. So 3e9 gives 2147483647, while -2.7 passes both tests and gives -2.
    if (v >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    if (v <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

int StoredBSplineOrder(double v) {
    // Truncation comes before the lower bound: 3.9 gives 3, while 0.9 and NaN give 0 and are then
    // raised to 1. No upper bound is applied here.
    const int order = TruncToInt(v);
    return order < 1 ? 1 : order;
}

static const char* const kRule = "------------------------------\n";

void PrintGeomWinData(GeomWinStruct* g) {
    std::printf("\n%s", kRule);
    std::printf("Length  : %g\n", g->Length);
    std::printf("Heigth  : %g\n", g->Height);
    std::printf("Depth   : %g\n", g->Depth);
    // The dimension is not part of the record, so this line can change between two prints of the
    // same g.
    std::printf("ModelDim: %i\n", GetModelDim());
    std::printf("%s", kRule);
    // Flushing hands the block over at once even when stdout is a pipe or file, where it would
    // otherwise wait in the buffer.
    std::fflush(stdout);
}

void PrintMeshWinData(MeshWinStruct* m) {
    std::printf("\n%s", kRule);
    std::printf("Minimum degrees of freedom: %i\n", m->MinDof);
    std::printf("%s", kRule);
    std::fflush(stdout);
}

// Seed, Placement and the three interfacial zone fields are not printed.
void PrintMesoWinData(MesoWinStruct* m) {
    std::printf("\n%s", kRule);
    std::printf("E_Matrix:       %g\n", m->E_Matrix);
    std::printf("E_Inclusion:    %g\n", m->E_Inclusion);
    std::printf("Mu_Matrix:      %g\n", m->Mu_Matrix);
    std::printf("Mu_Inclusion:   %g\n", m->Mu_Inclusion);
    std::printf("MinSize:        %g\n", m->MinSize);
    std::printf("MaxSize:        %g\n", m->MaxSize);
    std::printf("VolFraction:    %g\n", m->VolFraction);
    std::printf("FullerFlag:     %i\n", m->FullerFlag);
    std::printf("FullerExponent: %g\n", m->FullerExponent);
    std::printf("Smoothness:     %g\n", m->Smoothness);
    std::printf("Compactness:    %g\n", m->Compactness);
    std::printf("Roughness:      %g\n", m->Roughness);
    std::printf("Deformed:       %g\n", m->Deformed);
    std::printf("RoughFlag:      %i\n", m->RoughFlag);
    std::printf("DeformedFlag:   %i\n", m->DeformedFlag);
    std::printf("AddFlag:        %i\n", m->AddFlag);
    std::printf("MatNumBegin:    %i\n", m->MatNumBegin);
    std::printf("MaterialNumEnd: %i\n", m->MaterialNumEnd);
    // Unlike the geometry and mesh blocks, this one has an empty line before its closing rule; a
    // parser of the output may depend on it.
    std::printf("\n%s", kRule);
    std::fflush(stdout);
}

void PrintSolveWinData(SolveWinStruct* s) {
    std::printf("\n%s", kRule);
    std::printf("SolverMethod:  (0=J, 1=GS, 2=BJ)  %i\n", s->SolverMethod);
    std::printf("Omega:                            %f\n", s->Omega);
    std::printf("OptFactorFlag:                    %i\n", s->OptFactorFlag);
    std::printf("BSplineFlag:                      %i\n", s->BSplineFlag);
    std::printf("B-Spline order:                   %i\n", s->BSplineOrder);
    std::printf("YMsmoothFlag:                     %i\n", s->YMsmoothFlag);
    std::printf("Repititions:                      %f\n", s->Repititions);
    std::printf("NLRadius:                         %f\n", s->NLRadius);
    // %f keeps six decimals, so the default 0.00017 of the next line prints as 0.000170 and
    // anything below 5e-7 in size shows as zero.
    std::printf("Limit Strain:                     %f\n", s->LimitStrain);
    std::printf("Ductile Strain:                   %f\n", s->DuctileStrain);
    std::printf("LoadSteps:                        %i\n", s->LoadSteps);
    std::printf("\n%s", kRule);
    std::fflush(stdout);
}
