// Assembly of a solid level's stiffness matrix and its direct solve, for tests.
#include "support/assembled3d.h"

#include <cmath>

#include "core/numeric.h"
#include "app/startup.h"
#include "core/solve_block.h"
#include "core/win_records.h"
#include "grid/grid.h"
#include "meso/materials.h"

namespace assembled3d {

// Does for solid levels what the plane helper does for flat ones: integrates eight-node brick
// matrices at 2x2x2 Gauss points, assembles them and solves the level's problem directly. Global
// dofs hold all x components, then all y, then all z. DirectSolve reads BCFlag and BCValues in
// that same order, taking a value as a displacement where the flag is 1 and as a force elsewhere.
// InstallSolidMaterials needs a level already placed in the SolveBlock, as SetUpSolidLevel does,
// because it reads the element edges from there.
Matrix24 GaussBrickMatrix(double nu, double E, double a, double b, double c) {
    // sigma = lambda tr(eps) I + 2 mu eps, engineering shears: D_shear = mu.
    const double lambda = E * nu / ((1.0 + nu) * (1.0 - 2.0 * nu));
    // For E = 1 and nu = 0.25 both lambda and mu are 0.4. The divisor of lambda vanishes at nu =
    // 0.5, so an incompressible material cannot be used.
    const double mu = E / (2.0 * (1.0 + nu));
    Eigen::Matrix<double, 6, 6> D = Eigen::Matrix<double, 6, 6>::Zero();
    D.topLeftCorner<3, 3>().setConstant(lambda);
    // Adds to the lambda already on the normal diagonal, giving lambda + 2 mu (1.2 for the values
    // 0.4 and 0.4), so it has to follow the setConstant call.
    for (int r = 0; r < 3; ++r) {
        D(r, r) += 2.0 * mu;
        D(r + 3, r + 3) = mu;
    }
    // Natural coordinates of the corners, in the local order.
    const double xi[8] = {-1, 1, 1, -1, -1, 1, 1, -1};
    const double eta[8] = {-1, -1, 1, 1, -1, -1, 1, 1};
    const double zeta[8] = {-1, -1, -1, -1, 1, 1, 1, 1};
    const double g = 1.0 / std::sqrt(3.0);
    // The reference cube has volume 8 and all Gauss weights are 1, so the eight points add up to
    // the brick's volume a * b * c.
    const double detJ = a * b * c / 8.0;
    Matrix24 K = Matrix24::Zero();
    for (double p : {-g, g})
        for (double q : {-g, g})
            for (double r : {-g, g}) {
                Eigen::Matrix<double, 6, 24> B = Eigen::Matrix<double, 6, 24>::Zero();
                for (int k = 0; k < 8; ++k) {
                    // Each derivative drops the factor of its own direction and keeps the other
                    // two; 2 / a converts from the reference edge of length 2 to the real one.
                    const double dx = 0.125 * xi[k] * (1 + eta[k] * q) * (1 + zeta[k] * r) * 2.0 / a;
                    const double dy = 0.125 * eta[k] * (1 + xi[k] * p) * (1 + zeta[k] * r) * 2.0 / b;
                    const double dz = 0.125 * zeta[k] * (1 + xi[k] * p) * (1 + eta[k] * q) * 2.0 / c;
                    B(0, 3 * k) = dx;
                    B(1, 3 * k + 1) = dy;
                    B(2, 3 * k + 2) = dz;
                    // Rows 3, 4 and 5 are the xy, yz and zx engineering shears, each the sum of
                    // two cross derivatives. All three share the modulus mu, so their order among
                    // themselves does not affect K.
                    B(3, 3 * k) = dy;
                    B(3, 3 * k + 1) = dx;
                    B(4, 3 * k + 1) = dz;
                    B(4, 3 * k + 2) = dy;
                    B(5, 3 * k) = dz;
                    B(5, 3 * k + 2) = dx;
                }
                K += B.transpose() * D * B * detJ;
            }
    return K;
}

void FillUnitMatrices(MaterialBlock* materials, int count, double a, double b, double c) {
    for (int m = 0; m < count; ++m) {
        FreeVector(materials[m].StiffMat);
        InitVector_double(576, &materials[m].StiffMat);
        // Computed for unit modulus, since the assembly multiplies by EModul per element.
        const Matrix24 K = GaussBrickMatrix(materials[m].Nu, 1.0, a, b, c);
        for (int r = 0; r < 24; ++r)
            for (int q = 0; q < 24; ++q) materials[m].StiffMat[r * 24 + q] = K(r, q);
    }
}

Eigen::SparseMatrix<double> AssembleStiffness(const MGBlock& lv, const MaterialBlock* materials) {
    const int nnx = lv.nnx, nny = lv.nny, nex = lv.nex, ney = lv.ney, nez = lv.nez;
    const int N = lv.NumNodes, plane = nnx * nny;
    std::vector<Eigen::Triplet<double>> t;
    t.reserve(static_cast<size_t>(576) * nex * ney * nez);
    for (int k = 0; k < nez; ++k)
        for (int j = 0; j < ney; ++j)
            for (int i = 0; i < nex; ++i) {
                // Numbering runs along x first, then y, then z. With nex = ney = 2 and nnx = nny =
                // 3, the element i = 1, j = 0, k = 1 has e = 5 and n0 = 10.
                const int e = i + j * nex + k * nex * ney;
                const Matrix24 K =
                    GaussBrickMatrix(materials[lv.EModulInt[e]].Nu, 1.0, lv.la, lv.lb, lv.lc) * lv.EModul[e];
                const int n0 = i + j * nnx + k * plane;
                // Bottom face counter-clockwise, then the top face in the same order, matching the
                // signs in xi, eta and zeta. For n0 = 10, nnx = 3 and plane = 9 this gives 10, 11,
                // 14, 13, 19, 20, 23, 22.
                const int nodes[8] = {n0,         n0 + 1,         n0 + 1 + nnx,         n0 + nnx,
                                      n0 + plane, n0 + 1 + plane, n0 + 1 + nnx + plane, n0 + nnx + plane};
                // Local dofs are interleaved per node, global ones are split by component: with N
                // = 27, node 10 owns dofs 10, 37 and 64.
                int dof[24];
                for (int m = 0; m < 8; ++m)
                    for (int d = 0; d < 3; ++d) dof[3 * m + d] = d * N + nodes[m];
                for (int r = 0; r < 24; ++r)
                    for (int c = 0; c < 24; ++c) t.emplace_back(dof[r], dof[c], K(r, c));
            }
    Eigen::SparseMatrix<double> A(3 * N, 3 * N);
    // Duplicate positions are summed, so contributions of bricks sharing a node accumulate here.
    A.setFromTriplets(t.begin(), t.end());
    return A;
}

Eigen::VectorXd Stack(const double* x, const double* y, const double* z, int n) {
    Eigen::VectorXd v(3 * n);
    for (int i = 0; i < n; ++i) {
        v(i) = x[i];
        v(n + i) = y[i];
        v(2 * n + i) = z[i];
    }
    return v;
}

void Unstack(const Eigen::VectorXd& v, double* x, double* y, double* z, int n) {
    for (int i = 0; i < n; ++i) {
        x[i] = v(i);
        y[i] = v(n + i);
        z[i] = v(2 * n + i);
    }
}

Eigen::VectorXi PrescribedMask(const MGBlock& lv) {
    Eigen::VectorXi m(lv.NumDof);
    // The flags already lie in one array in global dof order, so no stacking is needed as on a
    // plane level.
    for (int d = 0; d < lv.NumDof; ++d) m(d) = lv.BCFlag[d] == 1 ? 1 : 0;
    return m;
}

Eigen::VectorXd ExternalForce(const MGBlock& lv) {
    Eigen::VectorXd f(lv.NumDof);
    for (int d = 0; d < lv.NumDof; ++d) f(d) = lv.BCFlag[d] == 1 ? 0.0 : lv.BCValues[d];
    return f;
}

bool DirectSolve(const MGBlock& lv, const MaterialBlock* materials, Eigen::VectorXd* u) {
    // K has 3 * NumNodes rows while the vectors here have NumDof entries, so the two counts must
    // agree for the products below.
    const int nd = lv.NumDof;
    const Eigen::SparseMatrix<double> K = AssembleStiffness(lv, materials);
    // Position of each dof in the reduced system; -1 keeps prescribed dofs out of both the right
    // side and the matrix.
    std::vector<int> freeIndex(nd, -1);
    int nf = 0;
    Eigen::VectorXd up = Eigen::VectorXd::Zero(nd);
    for (int d = 0; d < nd; ++d) {
        if (lv.BCFlag[d] == 1)
            up(d) = lv.BCValues[d];
        else
            freeIndex[d] = nf++;
    }
    Eigen::VectorXd full = up;
    if (nf > 0) {
        // Since up is zero at free dofs, the free rows of this product hold only the load caused
        // by the prescribed displacements, which is moved to the right side below.
        const Eigen::VectorXd Kup = K * up;
        Eigen::VectorXd rhs(nf);
        for (int d = 0; d < nd; ++d)
            if (freeIndex[d] >= 0) rhs(freeIndex[d]) = lv.BCValues[d] - Kup(d);
        std::vector<Eigen::Triplet<double>> t;
        for (int c = 0; c < K.outerSize(); ++c)
            for (Eigen::SparseMatrix<double>::InnerIterator it(K, c); it; ++it)
                if (freeIndex[it.row()] >= 0 && freeIndex[it.col()] >= 0)
                    t.emplace_back(freeIndex[it.row()], freeIndex[it.col()], it.value());
        Eigen::SparseMatrix<double> Kff(nf, nf);
        Kff.setFromTriplets(t.begin(), t.end());
        Eigen::SimplicialLDLT<Eigen::SparseMatrix<double>> ldlt(Kff);
        if (ldlt.info() != Eigen::Success) return false;
        const Eigen::VectorXd piv = ldlt.vectorD().cwiseAbs();
        // A body that can still move rigidly leaves a pivot near zero relative to the largest one.
        // The negated form also returns false if either extreme is NaN.
        if (!(piv.minCoeff() > 1e-12 * piv.maxCoeff())) return false;
        const Eigen::VectorXd uf = ldlt.solve(rhs);
        // Checked before full is written, so a failed solve never reaches the caller's vector.
        if (ldlt.info() != Eigen::Success || !uf.allFinite()) return false;
        for (int d = 0; d < nd; ++d)
            if (freeIndex[d] >= 0) full(d) = uf(freeIndex[d]);
    }
    *u = full;
    return true;
}

// Builds a one-level solid model and returns a pointer into the array held by the SolveBlock. A
// later setup call releases the earlier model first, so the pointer should not be kept across it.
MGBlock* SetUpSolidLevel(int nex, int ney, int nez, double length, double height, double depth) {
    InitRecordsWithoutWindows();  // releases an earlier model first
    PutGetModelDim(0, 3);
    AllWinStruct* a = GetAllWinStruct();
    a->Geom->Length = length;
    a->Geom->Height = height;
    a->Geom->Depth = depth;
    SolveBlock* sb = GetSolveBlock();
    MGBlock* levels = nullptr;
    InitMGData(&levels, 1);
    InitMGBlock2and3d(length, height, depth, nex, ney, nez, &levels[0]);
    sb->Levels = levels;
    sb->NumLevels = 1;
    sb->MeshFlag = 1;
    return &levels[0];
}

void InstallSolidMaterials(const std::vector<std::pair<double, double>>& eNu) {
    SolveBlock* sb = GetSolveBlock();
    const int count = static_cast<int>(eNu.size());
    MaterialBlock* table = nullptr;
    InitMaterialBlock(count, &table);
    for (int m = 0; m < count; ++m) {
        table[m].EModulMat = eNu[m].first;
        table[m].Nu = eNu[m].second;
    }
    const MGBlock& f = sb->Levels[sb->NumLevels - 1];
    // Unlike the plane case, a brick matrix grows with its size: doubling all three edges doubles
    // every entry. These matrices therefore fit only elements with the edges of the level read
    // here.
    FillUnitMatrices(table, count, f.la, f.lb, f.lc);
    InstallMaterialTable(table, count);
}

}  // namespace assembled3d
