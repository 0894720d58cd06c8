// Trilinear shape functions of the 8-node hexahedron in natural coordinates (xi, eta, zeta).
#pragma once

#include <tnt_array2d.h>

namespace quarzel {

// Natural coordinates of the eight local nodes.
extern const double hexa8_node_natural[8][3];

// N[i] at (xi, eta, zeta).
void hexa8_shape_values(const double r[3], double N[8]);

// dN[a][i] = dN_i / d(r_a), a = xi, eta, zeta.
void hexa8_natural_derivatives(const double r[3], double dN[3][8]);

// dN at the eight 2 x 2 x 2 Gauss points (+-1/sqrt 3), point 4a + 2b + c at (g_a, g_b, g_c);
// formed once.
using Hexa8GaussDerivatives = double[8][3][8];
const Hexa8GaussDerivatives& hexa8_gauss_derivatives();

// J[a][b] = sum_i dN[a][i] * x_i[b] for the element's node coordinates X (8 x 3); J keeps its
// storage when it is 3 x 3 already.
void hexa8_jacobian(const double dN[3][8], const double X[8][3], TNT::Array2D<double>& J);

// Signed 3 x 3 determinant by cofactor expansion.
double det3(const TNT::Array2D<double>& J);

}  // namespace quarzel
