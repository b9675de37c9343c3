// Unit-modulus element matrices of the materials. The rectangle's matrix is the exact
// stiffness of the bilinear element in plane stress, written out in closed form from
// ten distinct values; it depends on the edge ratio a/b only. The brick's matrix is
// integrated with the 2x2x2 Gauss-Legendre rule, exact for the trilinear element; it
// scales with the edge length at a fixed edge ratio.
#include "elements/element_matrices.h"

#include <cstdio>

#include "core/numeric.h"
#include "core/solve_block.h"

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

namespace {

// Unit-modulus matrix of one material for the finest element: rectangle or brick.
int BuildOne(MaterialBlock& mat, const MGBlock& finest) {
    FreeVector(mat.StiffMat);
    mat.StiffMat = nullptr;
    if (LevelDim(finest) == 3) return GetStiffnessMatrix3d(mat.Nu, finest.la, finest.lb, finest.lc, &mat.StiffMat);
    return GetStiffnessMatrix(mat.Nu, 1.0, finest.la, finest.lb, &mat.StiffMat);
}

}  // namespace

int BuildStiffnessMatricesFor(MaterialBlock* materials, int count, const MGBlock& finest) {
    for (int m = 0; m < count; ++m)
        if (!BuildOne(materials[m], finest)) return 0;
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
    const MGBlock& finest = sb->Levels[sb->NumLevels - 1];
    return BuildStiffnessMatricesFor(sb->Materials, sb->NumMaterials, finest);
}

void BuildMaterialMatrix3d(double nu, double* D) {
    const double f = (1.0 - nu) / ((1.0 + nu) * (1.0 - 2.0 * nu));
    const double off = f * nu / (1.0 - nu);
    const double shear = f * (1.0 - 2.0 * nu) / (2.0 * (1.0 - nu));
    for (int k = 0; k < 36; ++k) D[k] = 0.0;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) D[6 * r + c] = r == c ? f : off;
        D[6 * (r + 3) + r + 3] = shear;
    }
}

void GetBatXYZ3d(double la, double lb, double lc, double x, double y, double z, double* B) {
    // Which end of each edge local node k (0-based) sits at: 1 at la (lb, lc), 0 at 0.
    static const int atX[8] = {0, 1, 1, 0, 0, 1, 1, 0};
    static const int atY[8] = {0, 0, 1, 1, 0, 0, 1, 1};
    static const int atZ[8] = {0, 0, 0, 0, 1, 1, 1, 1};
    for (int k = 0; k < 144; ++k) B[k] = 0.0;
    for (int k = 0; k < 8; ++k) {
        // N_k = X(x) Y(y) Z(z), X = x/la at the far end and 1 - x/la at the near one.
        const double X = atX[k] ? x / la : 1.0 - x / la;
        const double Y = atY[k] ? y / lb : 1.0 - y / lb;
        const double Z = atZ[k] ? z / lc : 1.0 - z / lc;
        const double dX = (atX[k] ? 1.0 : -1.0) / la;
        const double dY = (atY[k] ? 1.0 : -1.0) / lb;
        const double dZ = (atZ[k] ? 1.0 : -1.0) / lc;
        const double Nx = dX * Y * Z, Ny = X * dY * Z, Nz = X * Y * dZ;
        double* cx = B + 6 * (3 * k);      // column of the node's x displacement
        double* cy = B + 6 * (3 * k + 1);  // y
        double* cz = B + 6 * (3 * k + 2);  // z
        cx[0] = Nx;  // exx
        cy[1] = Ny;  // eyy
        cz[2] = Nz;  // ezz
        cx[3] = Ny;  // gxy
        cy[3] = Nx;
        cy[4] = Nz;  // gyz
        cz[4] = Ny;
        cx[5] = Nz;  // gzx
        cz[5] = Nx;
    }
}

void GetBatNode3d(double la, double lb, double lc, int k, double* B) {
    static const double cx[8] = {0, 1, 1, 0, 0, 1, 1, 0};
    static const double cy[8] = {0, 0, 1, 1, 0, 0, 1, 1};
    static const double cz[8] = {0, 0, 0, 0, 1, 1, 1, 1};
    const int n = (k >= 1 && k <= 8) ? k - 1 : 6;  // node 7 for any other number
    GetBatXYZ3d(la, lb, lc, cx[n] * la, cy[n] * lb, cz[n] * lc, B);
}

int GetStiffnessMatrix3d(double nu, double la, double lb, double lc, double** out) {
    InitVector_double(576, out);
    double* K = *out;
    if (!K) return 0;
    // The two Gauss-Legendre points of [0, 1], (1 -+ 1/sqrt(3)) / 2, to full precision.
    static const double g[2] = {0.21132486540518711775, 0.78867513459481288225};
    double D[36], B[144], Bt[144], DB[144], BtDB[576];
    BuildMaterialMatrix3d(nu, D);
    for (int ix = 0; ix < 2; ++ix) {
        for (int iy = 0; iy < 2; ++iy) {
            for (int iz = 0; iz < 2; ++iz) {
                GetBatXYZ3d(la, lb, lc, g[ix] * la, g[iy] * lb, g[iz] * lc, B);
                TransposeMatrix(6, 24, B, Bt);
                MatrixMultMatrix(6, 6, 24, D, B, DB);  // D is symmetric: row or column order alike
                MatrixMultMatrix(24, 6, 24, Bt, DB, BtDB);
                AddMatrix(24, 24, K, BtDB);
            }
        }
    }
    // Weight la lb lc / 8 per point. The upper triangle is mirrored so that the matrix
    // is symmetric to the bit (the products above round each half on its own).
    MatrixMultScalar(24, 24, K, la * lb * lc / 8.0);
    for (int r = 0; r < 24; ++r)
        for (int c = 0; c < r; ++c) K[24 * r + c] = K[24 * c + r];
    return 1;
}
