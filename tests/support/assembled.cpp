// Assembly of a plane level's stiffness matrix and its direct solve, for tests.
#include "support/assembled.h"

#include <cmath>
#include <vector>

#include "core/numeric.h"
#include "app/startup.h"
#include "core/solve_block.h"
#include "core/win_records.h"
#include "graphics/graphic_block.h"
#include "grid/grid.h"
#include "meso/materials.h"

namespace assembled {

// Integrates plane-stress element matrices at 2x2 Gauss points, sums them into a level's global
// matrix and solves the boundary-value problem directly, giving tests a reference result.
// DirectSolve drives the numerical path: it assembles K, splits the dofs into prescribed and free,
// and factors the free block. BCValuesX and BCValuesY have two meanings: a displacement where the
// flag is 1, a force elsewhere. SetUpPlaneModel must run before InstallPlaneMaterials, which takes
// the element size from the last level in the SolveBlock.
Eigen::Matrix<double, 8, 8> GaussElementMatrix(double nu, double E, double a, double b) {
    // Plane stress: sigma = D eps, eps = (exx, eyy, gxy).
    Eigen::Matrix3d D;
    // After scaling by E / (1 - nu^2) the shear entry becomes E / (2 (1 + nu)), the shear modulus.
    // The scaling divides by zero at nu = 1 or -1.
    D << 1.0, nu, 0.0, nu, 1.0, 0.0, 0.0, 0.0, (1.0 - nu) / 2.0;
    D *= E / (1.0 - nu * nu);
    const double xi[4] = {-1.0, 1.0, 1.0, -1.0};
    const double eta[4] = {-1.0, -1.0, 1.0, 1.0};
    const double g = 1.0 / std::sqrt(3.0);
    // The reference square has area 4 and the 2-point Gauss weights are 1, so the four points
    // together contribute exactly a * b and no weight factor appears in the sum.
    const double detJ = a * b / 4.0;
    Eigen::Matrix<double, 8, 8> K = Eigen::Matrix<double, 8, 8>::Zero();
    for (double gx : {-g, g}) {
        for (double gy : {-g, g}) {
            Eigen::Matrix<double, 3, 8> B = Eigen::Matrix<double, 3, 8>::Zero();
            for (int k = 0; k < 4; ++k) {
                // The trailing 2 / a is the chain-rule factor from xi in [-1, 1] to an edge of
                // length a. The four derivatives sum to zero, so a rigid translation produces no
                // strain.
                const double dNdx = 0.25 * xi[k] * (1.0 + eta[k] * gy) * 2.0 / a;
                const double dNdy = 0.25 * eta[k] * (1.0 + xi[k] * gx) * 2.0 / b;
                B(0, 2 * k) = dNdx;
                B(1, 2 * k + 1) = dNdy;
                B(2, 2 * k) = dNdy;
                B(2, 2 * k + 1) = dNdx;
            }
            K += B.transpose() * D * B * detJ;
        }
    }
    return K;
}

void FillUnitMatrices(MaterialBlock* materials, int count, double a, double b) {
    for (int m = 0; m < count; ++m) {
        FreeVector(materials[m].StiffMat);
        InitVector_double(64, &materials[m].StiffMat);
        // E is 1 here because AssembleStiffness applies the modulus per element through EModul; a
        // real modulus here would count twice wherever both are used.
        const Eigen::Matrix<double, 8, 8> K = GaussElementMatrix(materials[m].Nu, 1.0, a, b);
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < 8; ++c) materials[m].StiffMat[r * 8 + c] = K(r, c);
    }
}

Eigen::SparseMatrix<double> AssembleStiffness(const MGBlock& lv, const MaterialBlock* materials, int oneMaterial) {
    const int nnx = lv.nnx, nny = lv.nny, nex = nnx - 1, ney = nny - 1;
    const int N = nnx * nny;
    std::vector<Eigen::Triplet<double>> t;
    // Widening to size_t before multiplying keeps the product out of int range limits on large
    // grids.
    t.reserve(static_cast<size_t>(64) * nex * ney);
    for (int j = 0; j < ney; ++j) {
        for (int i = 0; i < nex; ++i) {
            // Elements run nex to a row but nodes nnx to a row. With nex = 3, nnx = 4 and i = j =
            // 1, e is 4, n0 is 5 and the nodes are 5, 6, 10, 9, counter-clockwise as the element
            // matrix expects.
            const int e = i + j * nex;
            const int mat = oneMaterial >= 0 ? oneMaterial : lv.EModulInt[e];
            const Eigen::Matrix<double, 8, 8> K = GaussElementMatrix(materials[mat].Nu, 1.0, lv.la, lv.lb) * lv.EModul[e];
            const int n0 = i + j * nnx;
            const int nodes[4] = {n0, n0 + 1, n0 + 1 + nnx, n0 + nnx};
            int dof[8];
            for (int k = 0; k < 4; ++k) {
                // Maps the interleaved local order x0 y0 x1 y1 to the split global order, where y
                // dofs start at N.
                dof[2 * k] = nodes[k];
                dof[2 * k + 1] = N + nodes[k];
            }
            for (int r = 0; r < 8; ++r)
                for (int c = 0; c < 8; ++c) t.emplace_back(dof[r], dof[c], K(r, c));
        }
    }
    Eigen::SparseMatrix<double> A(2 * N, 2 * N);
    // Entries with the same row and column are added together, which is what couples neighbouring
    // elements at shared nodes.
    A.setFromTriplets(t.begin(), t.end());
    return A;
}

Eigen::VectorXd Stack(const double* x, const double* y, int n) {
    Eigen::VectorXd v(2 * n);
    for (int i = 0; i < n; ++i) {
        v(i) = x[i];
        v(n + i) = y[i];
    }
    return v;
}

void Unstack(const Eigen::VectorXd& v, double* x, double* y, int n) {
    for (int i = 0; i < n; ++i) {
        x[i] = v(i);
        y[i] = v(n + i);
    }
}

Eigen::VectorXi PrescribedMask(const MGBlock& lv) {
    const int N = lv.nnx * lv.nny;
    Eigen::VectorXi m(2 * N);
    for (int i = 0; i < N; ++i) {
        // Only the value 1 means prescribed; any other flag leaves the dof free.
        m(i) = lv.BCFlagX[i] == 1 ? 1 : 0;
        m(N + i) = lv.BCFlagY[i] == 1 ? 1 : 0;
    }
    return m;
}

Eigen::VectorXd ExternalForce(const MGBlock& lv) {
    const int N = lv.nnx * lv.nny;
    const Eigen::VectorXi p = PrescribedMask(lv);
    Eigen::VectorXd f = Stack(lv.BCValuesX, lv.BCValuesY, N);
    for (int d = 0; d < 2 * N; ++d)
        if (p(d)) f(d) = 0.0;
    return f;
}

bool DirectSolve(const MGBlock& lv, const MaterialBlock* materials, Eigen::VectorXd* u, int oneMaterial) {
    const int N = lv.nnx * lv.nny;
    const Eigen::SparseMatrix<double> K = AssembleStiffness(lv, materials, oneMaterial);
    const Eigen::VectorXi p = PrescribedMask(lv);
    const Eigen::VectorXd bc = Stack(lv.BCValuesX, lv.BCValuesY, N);

    // Compact numbering of the free dofs, with -1 marking prescribed ones. A mask of 1, 0, 0, 1
    // gives -1, 0, 1, -1 and nf = 2.
    std::vector<int> freeIndex(2 * N, -1);
    int nf = 0;
    // Free entries must stay zero so that K * up yields just K_fp u_p in the free rows.
    Eigen::VectorXd up = Eigen::VectorXd::Zero(2 * N);
    for (int d = 0; d < 2 * N; ++d) {
        if (p(d))
            up(d) = bc(d);
        else
            freeIndex[d] = nf++;
    }
    // With every dof prescribed nf is 0, the solve is skipped and these values are already the
    // answer.
    Eigen::VectorXd full = up;
    if (nf > 0) {
        // rhs = f_f - K_fp u_p; K_ff from the free rows and columns.
        const Eigen::VectorXd Kup = K * up;
        Eigen::VectorXd rhs(nf);
        std::vector<Eigen::Triplet<double>> t;
        for (int d = 0; d < 2 * N; ++d)
            if (freeIndex[d] >= 0) rhs(freeIndex[d]) = bc(d) - Kup(d);
        for (int c = 0; c < K.outerSize(); ++c)
            for (Eigen::SparseMatrix<double>::InnerIterator it(K, c); it; ++it)
                if (freeIndex[it.row()] >= 0 && freeIndex[it.col()] >= 0)
                    t.emplace_back(freeIndex[it.row()], freeIndex[it.col()], it.value());
        Eigen::SparseMatrix<double> Kff(nf, nf);
        Kff.setFromTriplets(t.begin(), t.end());
        Kff.makeCompressed();
        // K_ff is symmetric positive definite when the supports remove every rigid
        // motion; a singular block shows as a vanishing pivot of its LDL^T factors.
        Eigen::SimplicialLDLT<Eigen::SparseMatrix<double>> ldlt;
        ldlt.compute(Kff);
        // This catches only an outright failed factorization; round-off can leave a tiny pivot
        // instead of a zero one, hence the ratio test below.
        if (ldlt.info() != Eigen::Success) return false;
        const Eigen::VectorXd piv = ldlt.vectorD().cwiseAbs();
        // The limit is relative, so it does not depend on the size of the modulus: with a largest
        // pivot of 1e6 the smallest must exceed 1e-6. Negating the comparison also rejects a NaN
        // extreme.
        if (!(piv.minCoeff() > 1e-12 * piv.maxCoeff())) return false;
        const Eigen::VectorXd uf = ldlt.solve(rhs);
        if (ldlt.info() != Eigen::Success || !uf.allFinite()) return false;
        for (int d = 0; d < 2 * N; ++d)
            if (freeIndex[d] >= 0) full(d) = uf(freeIndex[d]);
    }
    *u = full;
    return true;
}

void SetUpPlaneModel(int nex0, int ney0, int numLevels, double length, double height) {
    InitRecordsWithoutWindows();  // releases an earlier model first
    AllWinStruct* a = GetAllWinStruct();
    a->Geom->Length = length;
    a->Geom->Height = height;
    SolveBlock* sb = GetSolveBlock();
    MGBlock* levels = nullptr;
    InitMGData(&levels, numLevels);
    // Level 0 is the coarsest; nex0 = 4 gives 4, 8, 16 elements along the length. The zero depth
    // and zero element count in the third direction describe a plane grid.
    for (int k = 0; k < numLevels; ++k)
        InitMGBlock2and3d(length, height, 0.0, nex0 << k, ney0 << k, 0, &levels[k]);
    sb->Levels = levels;
    sb->NumLevels = numLevels;
    sb->MeshFlag = 1;
}

void InstallPlaneMaterials(const std::vector<std::pair<double, double>>& eNu) {
    SolveBlock* sb = GetSolveBlock();
    const int count = static_cast<int>(eNu.size());
    MaterialBlock* table = nullptr;
    InitMaterialBlock(count, &table);
    for (int m = 0; m < count; ++m) {
        table[m].EModulMat = eNu[m].first;
        table[m].Nu = eNu[m].second;
    }
    // The finest level is the last one. The plane matrix depends only on the ratio a / b, since B
    // scales with 1 / length and detJ with length squared, so doubling both element counts per
    // level leaves it unchanged.
    const MGBlock& f = sb->Levels[sb->NumLevels - 1];
    FillUnitMatrices(table, count, f.la, f.lb);
    InstallMaterialTable(table, count);
}

}  // namespace assembled
