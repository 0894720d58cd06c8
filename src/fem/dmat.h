// Isotropic elasticity matrices, one 6 x 6 table per material (order x, y, z, xy, yz, zx with
// engineering shear strains).
#pragma once

#include <tnt_array3d.h>

namespace quarzel {

// D(i, j, m) of material m. Routines take it by const reference: copying a TNT array changes
// its (unsynchronised) reference count, which parallel element loops must not do.
using DmatTable = TNT::Array3D<double>;

// Builds Dmat as a 6 x 6 x material_num table and prints "Dmat".
void make_Dmat(DmatTable& Dmat);

// Material index of element e (the material of its part).
int element_material(int e);

}  // namespace quarzel
