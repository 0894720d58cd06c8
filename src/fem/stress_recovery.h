// Nodal strains and stresses from the displacements in block 0 of mode_vec (static layout:
// 6 blocks of fn_free doubles; blocks 2..5 sigma, tau, eps, gamma; block 1 slot 0 von Mises).
#pragma once

#include "fem/dmat.h"

namespace quarzel {

// Adds each element's strain and stress at its nodes into blocks 2..5 of mode_vec.
void stress_strain_hexa8(const DmatTable& Dmat);
void stress_strain_tetra4(const DmatTable& Dmat);
void stress_strain_tetra10(const DmatTable& Dmat);

// The evaluation for element_type (0 hexa8, 1 tetra4, 2 tetra10).
void element_stress_strain(const DmatTable& Dmat);

// Divides blocks 2..5 of every node by the number of elements that contain it.
void mean_stress_strain(int nodes_per_element);

// Block 1 slot 0 of every node = von Mises stress from blocks 2 and 3.
void cal_mises_stress();

// Von Mises stress of one stress state (x, y, z, xy, yz, zx).
double mises_stress(const double s[6]);

}  // namespace quarzel
