// Widgets to records (store, on OK) and records to widgets (recover, on opening).
// Integer fields read from numeric widgets are truncated toward zero (TruncToInt);
// the B-spline order never goes below 1.
#include "ui/win_store.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/solve_block.h"
#include "ui/input_windows.h"

// Carries values between the input windows' widgets and the plain records, one store function per
// window and a recover function for the geometry, mesh and meso windows. A null window or record
// makes the call return before anything is touched. Most values go across unchanged, while some
// whole-number fields are cut or parsed on the way in, so a reopened window shows the stored value
// and not the typed one. Two things live outside the records: the model dimension, held behind
// PutGetModelDim and GetModelDim, and the grid, which the meso window only reads for display.
void StoreGeomWinData(MyInputGeomWindowUI* w, GeomWinStruct* g) {
    if (!w || !g) return;
    g->Length = w->Length->value();
    g->Height = w->Height->value();
    g->Depth = w->Depth->value();
    PutGetModelDim(0, TruncToInt(w->DModel->value()));
}

void RecoverGeomWinData(MyInputGeomWindowUI* w, GeomWinStruct* g) {
    if (!w || !g) return;
    w->Length->value(g->Length);
    w->Height->value(g->Height);
    w->Depth->value(g->Depth);
    // The dimension does not come from g, so whichever geometry record is passed, the slider shows
    // the one value held for the program.
    w->DModel->value(GetModelDim());
}

void StoreMeshWinData(MyInputMeshWindowUI* w, MeshWinStruct* m) {
    if (!w || !m) return;
    // An entry of 1000.9 is kept as 1000, and that is what RecoverMeshWinData shows next time.
    m->MinDof = TruncToInt(w->MinDof->value());
}

void RecoverMeshWinData(MyInputMeshWindowUI* w, MeshWinStruct* m) {
    if (!w || !m) return;
    w->MinDof->value(m->MinDof);
}

namespace {
// The seed field: empty is no seed; a whole number from 0 to 2147483647 is one; anything
// else is kept as kNoSeed - 1, which Generate refuses with its line.
int SeedOfText(const char* text) {
    if (!text || !*text) return kNoSeed;
    char* end = nullptr;
    // strtol sets errno on overflow but never clears it, so a stale error from an earlier call
    // would otherwise reject a good number.
    errno = 0;
    const long v = std::strtol(text, &end, 10);
    // The whole text must be consumed: "12a" stops at the 'a' and is refused, as is "12 " with a
    // trailing blank, though leading blanks pass. Text with no digits leaves end at its start and
    // fails the same test. 99999999999 is caught by errno where long has 32 bits and by the upper
    // limit where it has 64.
    if (errno != 0 || *end != '\0' || v < 0 || v > 2147483647L) return kNoSeed - 1;
    return static_cast<int>(v);
}
}  // namespace

void StoreMesoWinData(MyInputMesoWindowUI* w, MesoWinStruct* m) {
    if (!w || !m) return;
    m->E_Matrix = w->EMatrix->value();
    m->E_Inclusion = w->EInclusion->value();
    m->Mu_Matrix = w->MuMatrix->value();
    m->Mu_Inclusion = w->MuInclusion->value();
    m->MinSize = w->MinSize->value();
    m->MaxSize = w->MaxSize->value();
    m->VolFraction = w->VolFraction->value();
    m->FullerFlag = w->Fuller->value();
    m->FullerExponent = w->FullerExponent->value();
    m->Smoothness = w->Smoothness->value();
    m->Compactness = w->Compactness->value();
    m->Roughness = w->Roughness->value();
    m->Deformed = w->Deformed->value();
    m->RoughFlag = w->RoughOn->value();
    m->DeformedFlag = w->DeformedOn->value();
    m->AddFlag = w->Add->value();
    m->MatNumBegin = TruncToInt(w->MatNumBegin->value());
    m->MaterialNumEnd = TruncToInt(w->MatNumEnd->value());
    // The seed is a text field so that empty can differ from 0, which is a valid seed.
    m->Seed = SeedOfText(w->Seed->value());
    m->Placement = w->Placement->value();
    m->ITZThickness = TruncToInt(w->ItzThickness->value());
    m->E_ITZ = w->EItz->value();
    m->Mu_ITZ = w->MuItz->value();
}

namespace {
// The plane model has no extent in z (its lc is infinite): its z read-outs show 0.
double FiniteOrZero(double v) { return std::isfinite(v) ? v : 0.0; }
}  // namespace

void RecoverMesoWinData(MyInputMesoWindowUI* w, MesoWinStruct* m) {
    if (!w || !m) return;
    w->EMatrix->value(m->E_Matrix);
    w->EInclusion->value(m->E_Inclusion);
    w->MuMatrix->value(m->Mu_Matrix);
    w->MuInclusion->value(m->Mu_Inclusion);
    w->MinSize->value(m->MinSize);
    w->MaxSize->value(m->MaxSize);
    w->VolFraction->value(m->VolFraction);
    // Flags are reduced to 0 or 1 here, so a nonzero flag in the record switches the button on.
    w->Fuller->value(m->FullerFlag != 0);
    w->FullerExponent->value(m->FullerExponent);
    w->Smoothness->value(m->Smoothness);
    w->Compactness->value(m->Compactness);
    w->Roughness->value(m->Roughness);
    w->Deformed->value(m->Deformed);
    w->RoughOn->value(m->RoughFlag != 0);
    w->DeformedOn->value(m->DeformedFlag != 0);
    w->Add->value(m->AddFlag != 0);
    w->MatNumBegin->value(m->MatNumBegin);
    w->MatNumEnd->value(m->MaterialNumEnd);
    // Any negative seed shows as an empty field, while 0 shows as "0". The temporary string lives
    // until the end of this statement, so its pointer is good only during the call.
    w->Seed->value(m->Seed >= 0 ? std::to_string(m->Seed).c_str() : "");
    // A placement other than kPlacementDense selects kPlacementRandom, so the widget gets one of
    // these two values whatever the record holds.
    w->Placement->value(m->Placement == kPlacementDense ? kPlacementDense : kPlacementRandom);
    w->ItzThickness->value(m->ITZThickness);
    w->EItz->value(m->E_ITZ);
    w->MuItz->value(m->Mu_ITZ);

    // Read-outs of the finest level; all zero while no grid hierarchy exists.
    double la = 0, lb = 0, lc = 0;
    int nex = 0, ney = 0, nez = 0;
    SolveBlock* sb = GetSolveBlock();
    if (HasGrid(sb)) {
        // Levels run from coarse to fine, so the last index is the finest. HasGrid must be asked
        // first, as sb is dereferenced here.
        const MGBlock& f = sb->Levels[sb->NumLevels - 1];
        la = f.la;
        lb = f.lb;
        // lc must be finite before the product below: with nez = 0 and an infinite lc, nez * lc
        // would be NaN and not 0.
        lc = f.nez > 0 ? FiniteOrZero(f.lc) : 0.0;
        nex = f.nex;
        ney = f.ney;
        nez = f.nez;
    }
    w->ElemSizeX->value(la);
    w->ElemSizeY->value(lb);
    w->ElemSizeZ->value(lc);
    // Specimen size is element count times element size: 40 elements of 0.5 give 20.
    w->SpecSizeX->value(nex * la);
    w->SpecSizeY->value(ney * lb);
    w->SpecSizeZ->value(nez * lc);
    w->ElemNumX->value(nex);
    w->ElemNumY->value(ney);
    w->ElemNumZ->value(nez);
    std::printf("la: %f  lb: %f\n", la, lb);
    // Flushed so that the line appears at once even when stdout is buffered, as it is when sent to
    // a file or pipe.
    std::fflush(stdout);
}

void StoreSolveWinData(MyInputSolveWindowUI* w, SolveWinStruct* s) {
    if (!w || !s) return;
    s->SolverMethod = w->SolverMethod->value();
    s->Omega = w->Omega->value();
    s->OptFactorFlag = w->OptFactor->value();
    s->BSplineFlag = w->BSpline->value();
    s->YMsmoothFlag = w->YMsmooth->value();
    s->MapCircleElemFlag = w->MapCircleElem->value();
    s->MapCircleIntFlag = w->MapCircleInt->value();
    s->Repititions = w->Repititions->value();
    // The raw widget value goes through StoredBSplineOrder and not plain TruncToInt, because this
    // field also has a lower bound.
    s->BSplineOrder = StoredBSplineOrder(w->BSplineOrder->value());
    s->NLRadius = w->NLRadius->value();
    s->LimitStrain = w->LimitStrain->value();
    s->DuctileStrain = w->DuctileStrain->value();
    s->LoadSteps = TruncToInt(w->LoadSteps->value());
    s->EuclidNormFlag = w->EuclidNorm->value();
    s->RelEnergyFlag = w->RelEnergy->value();
    s->RelEuclidFlag = w->RelEuclid->value();
    s->RelEnergyTol = w->RelEnergyTol->value();
    s->EuclidNormTol = w->EuclidNormTol->value();
    s->RelEuclidTol = w->RelEuclidTol->value();
    s->PreCondType = w->PreCondType->value();
    s->ContinueFlag = w->Continue->value();
    s->SSORFlag = w->SSOR->value();
    // Narrowed to float, so a decimal such as 0.1 is kept only to about seven digits.
    s->CheckTime = static_cast<float>(w->CheckTime->value());
}
