// Internal nodal forces F = K u without assembly. Plane: node by node from the four
// surrounding elements (each output entry assigned once). Solid: element by element,
// E_e * K_e * u_e scattered to the eight corner nodes.
#include "post/internal_forces.h"

#include "core/parallel.h"
#include "elements/node_force2d.h"

int PostRestoringForce2(int nnx, int nny, double* EModul, int* EModulInt, MaterialBlock* Materials, double* Ux,
                        double* Uy, double* Fx, double* Fy) {
    double* __restrict fx = Fx;
    double* __restrict fy = Fy;
    const auto put = [=](const int n, const nodeforce::NodeSum& s) {
        fx[n] = s.Fx;
        fy[n] = s.Fy;
    };
    // Each node's force depends on u alone: rows go to the threads in any split.
    nodeforce::WithMaterials(Materials, EModulInt, [&](const auto& mat) {
        par::For(nny, 1 + (1L << 14) / nnx, [&](long i0, long i1) {
            nodeforce::ForRows<false>(nnx, nny, mat, EModul, Ux, Uy, put, static_cast<int>(i0), static_cast<int>(i1));
        });
    });
    return 1;
}

int PostRestoringForce3d(int nnx, int nny, int nnz, MaterialBlock* Materials, double* EModul, int* EModulInt,
                         double* Ux, double* Uy, double* Uz, double* Fx, double* Fy, double* Fz) {
    const int count = nnx * nny * nnz;
    for (int n = 0; n < count; ++n) {
        Fx[n] = 0.0;
        Fy[n] = 0.0;
        Fz[n] = 0.0;
    }
    const int nex = nnx - 1, ney = nny - 1, nez = nnz - 1;
    const int plane = nnx * nny;
    const double* __restrict ux = Ux;
    const double* __restrict uy = Uy;
    const double* __restrict uz = Uz;
    for (int k = 0; k < nez; ++k) {
        for (int j = 0; j < ney; ++j) {
            for (int i = 0; i < nex; ++i) {
                const int e = i + j * nex + k * nex * ney;
                const int n0 = i + j * nnx + k * plane;
                // Local nodes: bottom face counter-clockwise from (i, j, k), then the top face.
                const int node[8] = {n0,         n0 + 1,         n0 + 1 + nnx,         n0 + nnx,
                                     n0 + plane, n0 + 1 + plane, n0 + 1 + nnx + plane, n0 + nnx + plane};
                double u[24];
                for (int c = 0; c < 8; ++c) {
                    u[3 * c] = ux[node[c]];
                    u[3 * c + 1] = uy[node[c]];
                    u[3 * c + 2] = uz[node[c]];
                }
                const double* __restrict K = Materials[EModulInt[e]].StiffMat;
                const double E = EModul[e];
                for (int c = 0; c < 8; ++c) {
                    double f[3];
                    for (int d = 0; d < 3; ++d) {
                        const double* __restrict row = K + (3 * c + d) * 24;
                        double sum = 0.0;
                        for (int q = 0; q < 24; ++q) sum += row[q] * u[q];
                        f[d] = E * sum;
                    }
                    Fx[node[c]] += f[0];
                    Fy[node[c]] += f[1];
                    Fz[node[c]] += f[2];
                }
            }
        }
    }
    return 1;
}
