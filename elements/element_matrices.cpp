// Unit-modulus element matrices of the materials. The rectangle's matrix is the exact
// stiffness of the bilinear element in plane stress, written out in closed form from
// ten distinct values; it depends on the edge ratio a/b only.
#include "elements/element_matrices.h"

#include <cstdio>

#include "core/numeric.h"
#include "core/solve_block.h"
#include "meso/materials.h"

int GetStiffnessMatrix(double nu, double E, double a, double b, double** out) {
    InitVector_double(64, out);
    double* K = *out;
    if (!K) return 0;
    const double s = 1.0 - nu * nu;
    const double ab = a * b;
    const double a2 = a * a, b2 = b * b;
    const double Kxx = E * (2.0 * b2 + (1.0 - nu) * a2) / (6.0 * ab * s);
    const double Kyy = E * (2.0 * a2 + (1.0 - nu) * b2) / (6.0 * ab * s);
    const double A = E / (8.0 * (1.0 - nu));
    const double H = E * (1.0 - 3.0 * nu) / (8.0 * s);
    const double D = -E * (4.0 * b2 - (1.0 - nu) * a2) / (12.0 * ab * s);
    const double G = -E * (2.0 * b2 + (1.0 - nu) * a2) / (12.0 * ab * s);
    const double J = E * (b2 - (1.0 - nu) * a2) / (6.0 * ab * s);
    const double N = E * (a2 - (1.0 - nu) * b2) / (6.0 * ab * s);
    const double O = -E * (2.0 * a2 + (1.0 - nu) * b2) / (12.0 * ab * s);
    const double P = -E * (4.0 * a2 - (1.0 - nu) * b2) / (12.0 * ab * s);
    const double rows[64] = {
        Kxx, A,   D,   -H,  G,   -A,  J,   H,    //
        A,   Kyy, H,   N,   -A,  O,   -H,  P,    //
        D,   H,   Kxx, -A,  J,   -H,  G,   A,    //
        -H,  N,   -A,  Kyy, H,   P,   A,   O,    //
        G,   -A,  J,   H,   Kxx, A,   D,   -H,   //
        -A,  O,   -H,  P,   A,   Kyy, H,   N,    //
        J,   -H,  G,   A,   D,   H,   Kxx, -A,   //
        H,   P,   A,   O,   -H,  N,   -A,  Kyy,  //
    };
    for (int k = 0; k < 64; ++k) K[k] = rows[k];
    return 1;
}

int BuildStiffnessMatrices() {
    SolveBlock* sb = GetSolveBlock();
    if (!sb || sb->NumLevels < 1 || !sb->Levels) {
        std::printf("Element matrices not built: there is no grid yet. Nothing was changed.\n");
        std::fflush(stdout);
        return 0;
    }
    if (sb->NumMaterials <= 0 || !sb->Materials) return 0;
    if (GetModelDim() == 3) {
        std::printf("Element matrices not built: brick element matrices of the solid model are not available yet. "
                    "Nothing was changed.\n");
        std::fflush(stdout);
        return 0;
    }
    const MGBlock& finest = sb->Levels[sb->NumLevels - 1];
    for (int m = 0; m < sb->NumMaterials; ++m) {
        MaterialBlock& mat = sb->Materials[m];
        FreeVector(mat.StiffMat);
        mat.StiffMat = nullptr;
        GetStiffnessMatrix(mat.Nu, 1.0, finest.la, finest.lb, &mat.StiffMat);
    }
    return 1;
}
