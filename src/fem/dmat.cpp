#include "fem/dmat.h"

#include <algorithm>
#include <cstdio>

#include "model/model_store.h"
#include "model/report.h"

namespace quarzel {

void make_Dmat(DmatTable& Dmat) {
  // At least one (zero) table so that a model without materials indexes valid storage.
  const int count = std::max(material_num, 1);
  Dmat = DmatTable(6, 6, count, 0.0);
  const int defined = std::min<int>(material_num, static_cast<int>(material.size()));
  for (int m = 0; m < defined; m++) {
    const double E = material[m].E;
    const double nu = material[m].nyu;
    if (!(E > 0.0) || !(nu > -1.0 && nu < 0.5))
      report_warning(
          "Warning: material %d (%s): E=%e, nyu=%e give no positive definite elasticity "
          "matrix\n",
          m + 1, material[m].name, E, nu);
    const double d11 = E * (1.0 - nu) / ((1.0 + nu) * (1.0 - 2.0 * nu));
    const double d12 = d11 * nu / (1.0 - nu);
    const double d44 = d11 * (1.0 - 2.0 * nu) / (2.0 * (1.0 - nu));
    for (int i = 0; i < 3; i++) {
      for (int j = 0; j < 3; j++) Dmat[i][j][m] = i == j ? d11 : d12;
      Dmat[3 + i][3 + i][m] = d44;
    }
  }
  printf("Dmat\n");
}

int element_material(int e) {
  const int p = p_ele_part_id[e];
  if (p < 0 || p >= static_cast<int>(part.size())) return 0;
  const int m = part[p].material_id;
  // The model reader reports unknown materials; fall back to the first table here.
  return (m >= 0 && m < std::max(material_num, 1)) ? m : 0;
}

}  // namespace quarzel
