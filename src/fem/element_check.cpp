#include "fem/element_check.h"

#include <tnt_array2d.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "fem/dmat.h"
#include "fem/hexa8_shape.h"
#include "fem/tet_geometry.h"
#include "model/model_store.h"
#include "model/report.h"

namespace quarzel {

namespace {

// Poisson's ratios this close below 0.5 make the volumetric stiffness dominate by 1/(1 - 2 nu):
// low-order elements lock.
constexpr double kNearlyIncompressible = 1e-6;

// What is wrong with a material's elasticity, or "" when it is positive definite. (A mass that is
// not positive is the eigen solvers' to report; the static analysis does not use it.)
std::string material_problems(const Material& m) {
  std::string problems;
  auto add = [&](const std::string& p) { problems += (problems.empty() ? "" : "; ") + p; };
  char text[160];
  if (!(std::isfinite(m.E) && m.E > 0.0)) {
    std::snprintf(text, sizeof text, "Young's modulus E=%e is not a positive number", m.E);
    add(text);
  }
  if (!(m.nyu > -1.0 && m.nyu < 0.5)) {
    std::snprintf(text, sizeof text, "Poisson's ratio nyu=%e is not between -1 and 0.5", m.nyu);
    add(text);
  }
  return problems;
}

struct Use {
  int count = 0;
  int first = 0;  // 1-based element number
};

bool check_materials() {
  std::map<int, Use> used;
  for (int e = 0; e < element_num; e++) {
    Use& u = used[element_material(e)];
    if (u.count++ == 0) u.first = e + 1;
  }
  bool ok = true;
  for (const auto& [m, use] : used) {
    if (m >= static_cast<int>(material.size())) continue;  // no table: the default one is used
    const Material& mat = material[m];
    const std::string problems = material_problems(mat);
    if (!problems.empty()) {
      report_error("Error: material %d (%s): %s; %d elements use it (the first is element %d)\n",
                   m + 1, mat.name, problems.c_str(), use.count, use.first);
      ok = false;
    } else if (mat.nyu > 0.5 - kNearlyIncompressible) {
      report_warning(
          "Warning: material %d (%s): Poisson's ratio nyu=%.9f is within 1e-6 of 0.5; the "
          "material is nearly incompressible and the elements will lock\n",
          m + 1, mat.name, mat.nyu);
    }
  }
  return ok;
}

// Orientation of element e: +1 or -1 when det J has that sign at every Gauss point of the
// hexahedron (the corner volume of a tetrahedron), 0 when it is zero, not finite or changes
// sign inside (a folded element).
int element_orientation(int e, int npe) {
  if (npe != 8) {
    const double V = element_tet_geometry(e, npe).V;
    return std::isfinite(V) && V != 0.0 ? (V > 0.0 ? 1 : -1) : 0;
  }
  double X[8][3];
  for (int i = 0; i < 8; i++)
    for (int a = 0; a < 3; a++) X[i][a] = node_xyz[3 * (ele_node[8 * e + i] - 1) + a];
  const double g = 1.0 / std::sqrt(3.0);
  int sign = 0;
  TNT::Array2D<double> J;
  for (int p = 0; p < 8; p++) {
    const double r[3] = {p & 1 ? g : -g, p & 2 ? g : -g, p & 4 ? g : -g};
    double dN[3][8];
    hexa8_natural_derivatives(r, dN);
    hexa8_jacobian(dN, X, J);
    const double detJ = det3(J);
    const int s = std::isfinite(detJ) && detJ != 0.0 ? (detJ > 0.0 ? 1 : -1) : 0;
    if (s == 0 || (sign != 0 && s != sign)) return 0;
    sign = s;
  }
  return sign;
}

// A mesher gives every element of a part one orientation (a mirrored part has them all
// reversed, which the elements allow); an element against the part's majority is inverted.
bool check_elements() {
  const int npe = nodes_per_element();
  struct PartElements {
    int positive = 0, negative = 0;
    std::vector<int> orientation;  // per element of the part, with its element number
    std::vector<int> element;
  };
  std::map<int, PartElements> parts;
  for (int e = 0; e < element_num; e++) {
    PartElements& p = parts[e < static_cast<int>(p_ele_part_id.size()) ? p_ele_part_id[e] : -1];
    const int o = element_orientation(e, npe);
    p.positive += o > 0;
    p.negative += o < 0;
    p.orientation.push_back(o);
    p.element.push_back(e + 1);
  }
  bool ok = true;
  for (const auto& [id, p] : parts) {
    const int majority = p.positive >= p.negative ? 1 : -1;
    int bad = 0, first = 0;
    for (std::size_t k = 0; k < p.orientation.size(); k++)
      if (p.orientation[k] != majority && bad++ == 0) first = p.element[k];
    if (bad == 0) continue;
    const bool named = id >= 0 && id < static_cast<int>(part.size());
    report_error(
        "Error: part %d (%s): %d elements are inverted or folded (the first is element %d); "
        "check its sizes and divisions\n",
        id + 1, named ? part[id].name : "no part", bad, first);
    ok = false;
  }
  return ok;
}

}  // namespace

bool materials_and_elements_valid() {
  const bool materials_ok = check_materials();
  const bool elements_ok = check_elements();
  if (materials_ok && elements_ok) return true;
  report_error("The analysis is not started: the model has invalid materials or elements\n");
  return false;
}

}  // namespace quarzel
