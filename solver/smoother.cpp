// Gauss-Seidel sweep of the plane problem, node by node in memory order. Both
// components of a node are relaxed from the node's values before the update:
//   u_x <- u_x - omega (F_x - f_x) / D_x,   D_x = sum_e E_e K_e[0][0]  (likewise y),
// where F is the internal force gathered from the node's elements.
#include "solver/smoother.h"

#include "elements/node_force2d.h"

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
    // x and y come in as the node's present values and leave as its new ones (the
    // next node's left neighbour). omega / D is formed apart from the force so that
    // the division does not wait for the neighbour just relaxed.
    const auto relax = [=](const int n, const nodeforce::NodeSum& s, double& x, double& y) {
        // A free dof with no stiffness around it (all moduli 0) has nothing to solve
        // for: it keeps its value rather than becoming NaN.
        if (flagX[n] == 0 && s.Dx != 0.0) ux[n] = x -= (s.Fx - fx[n]) * (w / s.Dx);
        if (flagY[n] == 0 && s.Dy != 0.0) uy[n] = y -= (s.Fy - fy[n]) * (w / s.Dy);
    };
    nodeforce::ForEachNode<true>(nnx, nny, mat, EModul, Ux, Uy, relax);
    return 1;
}
