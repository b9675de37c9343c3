// Gauss-Seidel sweep of the plane problem, node by node in memory order. Both
// components of a node are relaxed from the node's values before the update:
//   u_x <- u_x - omega (F_x - f_x) / D_x,   D_x = sum_e E_e K_e[0][0]  (likewise y),
// where F is the internal force gathered from the node's elements.
#include "solver/smoother.h"

#include "solver/node_force2d.h"

int GetLocalDisplacements_GS_real3(int nnx, int nny, MaterialBlock* Materials, double* EModul, int* EModulInt,
                                   double* Ux, double* Uy, double omega, int* BCFlagX, int* BCFlagY,
                                   double* BCValuesX, double* BCValuesY) {
    const nodeforce::PerMaterial mat{Materials, EModulInt};
    const int* __restrict flagX = BCFlagX;
    const int* __restrict flagY = BCFlagY;
    const double* __restrict fx = BCValuesX;
    const double* __restrict fy = BCValuesY;
    const double w = omega;
    double* const ux = Ux;
    double* const uy = Uy;
    nodeforce::ForEachNode<true>(nnx, nny, mat, EModul, ux, uy, [=](const int n, const nodeforce::NodeSum& s) {
        // A free dof with no stiffness around it (all moduli 0) has nothing to solve
        // for: it keeps its value rather than becoming NaN.
        if (flagX[n] == 0 && s.Dx != 0.0) ux[n] -= w * (s.Fx - fx[n]) / s.Dx;
        if (flagY[n] == 0 && s.Dy != 0.0) uy[n] -= w * (s.Fy - fy[n]) / s.Dy;
    });
    return 1;
}
