#include "model/mesh_parts.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <new>

#include "model/euler_rotate.h"
#include "model/imported_mesh.h"
#include "model/mesh_import.h"
#include "model/mesh_primitive.h"
#include "model/node_join.h"
#include "model/part_creation.h"
#include "model/report.h"

namespace quarzel {

namespace {

using Mesher = void (*)(const double*, const int*, PartMesh&);

Mesher primitive_mesher(int part_type) {
  switch (part_type) {
    case 0:
      return mesh_rect;
    case 1:
      return mesh_cylinder;
    case 2:
      return mesh_cylinder_to_rect;
    case 3:
      return mesh_hollow_rect;
    case 4:
      return mesh_hollow_cylinder;
    case 5:
      return mesh_trapezoid;
    case 6:
      return mesh_tripole;
    case 7:
      return mesh_sphere;
    case 8:
      return mesh_arch;
    case 9:
      return mesh_half_arch;
    case 10:
      return mesh_half_cylinder;
    case 11:
      return mesh_quarter_cylinder;
    case 14:
      return mesh_half_hollow_cylinder;
    case 15:
      return mesh_quarter_hollow_cylinder;
    default:
      return nullptr;
  }
}

// Estimated sizes reserve the arrays; they grow when a part produces more. Returns the
// estimated element count, which is about the node count of structured hexahedron meshes.
long long reserve_model_arrays() {
  long long nodes = 0, elements = 0;
  for (int i = 0; i < std::min(part_num, static_cast<int>(part.size())); ++i) {
    const PartInfo& p = part[i];
    if (is_placeholder_part_type(p.part_type)) continue;
    std::printf(" max_length=%.3e\n", part_max_length(p));
    std::printf("part_type:%d\n", p.part_type);
    // Each estimate is at most 1e15, so the saturated sums cannot overflow.
    nodes = std::min(nodes + estimated_nodes(p), 1LL << 50);
    elements = std::min(elements + estimated_elements(p), 1LL << 50);
  }
  std::printf("point_num_temp=%d\n", static_cast<int>(std::min<long long>(nodes, INT_MAX)));
  std::printf("element_num_temp=%d\n", static_cast<int>(std::min<long long>(elements, INT_MAX)));
  // A reservation is only a hint: cap it so that a wild estimate cannot exhaust memory.
  const long long cap = 1LL << 24;
  node_xyz.clear();
  ele_node.clear();
  p_ele_part_id.clear();
  node_xyz.reserve(3 * std::min(nodes, cap));
  ele_node.reserve(8 * std::min(elements, cap));
  p_ele_part_id.reserve(std::min(elements, cap));
  part_ele_end.assign(std::max(part_num, 0), 0);
  return std::min(elements, cap);
}

// The median main dimension of the meshed primitive parts (0 when there are none): the width
// of the grid that finds the parts near a part being joined.
double typical_part_size() {
  std::vector<double> sizes;
  for (int i = 0; i < std::min(part_num, static_cast<int>(part.size())); ++i) {
    const double s = part_max_length(part[i]);
    if (!is_placeholder_part_type(part[i].part_type) && s > 0.0) sizes.push_back(s);
  }
  if (sizes.empty()) return 0.0;
  std::nth_element(sizes.begin(), sizes.begin() + sizes.size() / 2, sizes.end());
  return sizes[sizes.size() / 2];
}

// Appends the part's elements (hexahedra, STL facets, or the elements of a part read from another
// program's file) and merges its nodes with the coincident model nodes found through index;
// returns how many of its nodes matched.
int join_matched_part(int i, const PartMesh& mesh, NodeIndex& index) {
  std::printf("element_type=%d\n", code_number(element_type));
  std::vector<NodeMatch> pairs;
  std::vector<int> number;
  find_node_matches(index, node_xyz.data(), mesh.node_xyz.data(), mesh.Nnode1, pairs);
  std::printf("match_node_num=%d\n", static_cast<int>(pairs.size()));
  const int matched = renumber_local_nodes(pairs, mesh.Nnode1, point_num, number);
  const int new_nodes = mesh.Nnode1 - matched;
  node_xyz.resize(3 * (static_cast<size_t>(point_num) + new_nodes));
  for (int q = 0; q < mesh.Nnode1; ++q) {
    if (number[q] <= point_num) continue;
    std::copy_n(&mesh.node_xyz[3 * q], 3, &node_xyz[3 * static_cast<size_t>(number[q] - 1)]);
  }
  if (new_nodes > 0)
    insert_node_group(index, point_num + 1, new_nodes,
                      &node_xyz[3 * static_cast<size_t>(point_num)]);
  // A matched model node takes the coordinates of the later part, written element by element.
  for (int e = 0; e < mesh.Nelem1; ++e) {
    for (int c = 0; c < mesh.npe; ++c) {
      const int q = mesh.ele_node[static_cast<size_t>(mesh.npe) * e + c] - 1;
      const int n = number[q];
      ele_node.push_back(n);
      if (n > point_num) continue;
      double* at = &node_xyz[3 * static_cast<size_t>(n - 1)];
      const double* to = &mesh.node_xyz[3 * q];
      move_node(index, n, at, to);
      std::copy_n(to, 3, at);
    }
    p_ele_part_id.push_back(i);
  }
  std::printf("  part:%d\n", i);
  point_num += new_nodes;
  element_num += mesh.Nelem1;
  return static_cast<int>(pairs.size());
}

// Appends a tetrahedral part without node matching.
void append_volume_part(int i, const PartMesh& mesh) {
  for (int e = 0; e < mesh.Nelem1; ++e) {
    for (int c = 0; c < mesh.npe; ++c)
      ele_node.push_back(mesh.ele_node[mesh.npe * e + c] + point_num);
    p_ele_part_id.push_back(i);
  }
  node_xyz.insert(node_xyz.end(), mesh.node_xyz.begin(), mesh.node_xyz.begin() + 3 * mesh.Nnode1);
  point_num += mesh.Nnode1;
  element_num += mesh.Nelem1;
}

// A model holds hexahedra or one kind of tetrahedra, never both.
bool fits_element_type(const PartInfo& p) {
  const bool volume = p.part_type == 13;
  if (volume && element_num > 0) {
    std::printf(
        "part %s: a volume mesh cannot be joined to the elements of the parts before it; "
        "the part is skipped\n",
        p.name);
    return false;
  }
  if (!volume && element_type != ElementType::hexa8 && !is_imported_part_type(p.part_type)) {
    report_warning(
        "part %s: a part of hexahedra cannot follow a volume mesh; the part is skipped\n", p.name);
    return false;
  }
  return true;
}

// In a model with parts read from other programs' files, a part whose element type differs
// from the parts before it is refused: the model holds one element type.
bool joins_element_type(const PartInfo& p, const PartMesh& mesh) {
  const ElementType type = mesh.npe == 8 ? ElementType::hexa8 : element_type_of_npe(mesh.npe);
  if (element_num == 0 || type == element_type || mesh.Nelem1 == 0) {
    if (element_num == 0 && mesh.Nelem1 > 0) element_type = type;
    return true;
  }
  report_error(
      "ERROR: %s: part %s: its %d %s cannot join the %d %s of the parts before it (a model "
      "holds one element type); the model is not loaded\n",
      model_file_name, p.name, mesh.Nelem1, element_kind_name(mesh.npe), element_num,
      element_kind_name(nodes_per_element()));
  return false;
}

}  // namespace

void place_part_points(const PartInfo& p, double* xyz, int count) {
  const double pi = 3.1415926535;
  const double angles[3] = {p.euler_ang[0] / 180.0 * pi, p.euler_ang[1] / 180.0 * pi,
                            p.euler_ang[2] / 180.0 * pi};
  std::printf("EULER_ANG=%.3e,%.3e,%.3e\n", angles[0], angles[1], angles[2]);
  double R[3][3];
  euler_matrix(angles, R);
  for (int n = 0; n < count; ++n) rotate_by(R, &xyz[3 * static_cast<size_t>(n)]);
  for (int n = 0; n < count; ++n) {
    for (int c = 0; c < 3; ++c) xyz[3 * static_cast<size_t>(n) + c] += p.origin[c];
  }
  std::printf("origin=%.3e,%.3e,%.3e\n", p.origin[0], p.origin[1], p.origin[2]);
}

bool mesh_part_local(int part_index, PartMesh& mesh) {
  const PartInfo& p = part[part_index];
  if (is_imported_part_type(p.part_type)) {
    const bool read = read_import_part(part_index);
    if (&mesh != &part_mesh) mesh = part_mesh;
    return read;
  }
  if (p.part_type == 12 || p.part_type == 13) {
    clear_part_mesh(part_mesh);
    const bool read = p.part_type == 12 ? read_stl(part_index) : read_vol(part_index);
    // The entries per element follow from the list the reader filled.
    if (read && part_mesh.Nelem1 > 0) {
      part_mesh.npe = static_cast<int>(part_mesh.ele_node.size() / part_mesh.Nelem1);
    }
    if (!read) clear_part_mesh(part_mesh, part_mesh.npe);
    if (&mesh != &part_mesh) mesh = part_mesh;
    return read;
  }
  const Mesher mesher = primitive_mesher(p.part_type);
  if (!mesher) {
    clear_part_mesh(mesh);
    return false;
  }
  name_meshed_part(model_file_name, p.name);
  mesher(p.size, p.div, mesh);
  if (p.part_type == 0) std::printf("RECT:Nelem1=%d, Nnode1=%d\n", mesh.Nelem1, mesh.Nnode1);
  return true;
}

namespace {

// Meshes part i and joins it to the model; a part joined by its coincident nodes adds their
// count to matched_nodes.
MeshOutcome mesh_and_join_part(int i, bool one_type, NodeIndex& index,
                               std::vector<int>& matched_nodes) {
  const PartInfo& p = part[i];
  try {
    const ElementType type_before = element_type;
    const bool meshed = mesh_part_local(i, part_mesh);
    if (is_imported_part_type(p.part_type) && !meshed) return MeshOutcome::kPartRefused;
    // A VOL reader sets the type itself; here it is checked against the parts before.
    if (one_type) element_type = type_before;
    if (one_type && !joins_element_type(p, part_mesh)) return MeshOutcome::kPartRefused;
    place_part_points(p, part_mesh.node_xyz.data(), part_mesh.Nnode1);
    if (p.part_type != 13 && (element_type == ElementType::hexa8 || one_type)) {
      matched_nodes.push_back(join_matched_part(i, part_mesh, index));
    } else {
      append_volume_part(i, part_mesh);
    }
  } catch (const std::bad_alloc&) {
    clear_part_mesh(part_mesh);
    part_mesh.node_xyz.shrink_to_fit();
    part_mesh.ele_node.shrink_to_fit();
    report_error(
        "ERROR: %s: part %s: not enough memory to build its mesh; the model is not "
        "loaded\n",
        model_file_name, p.name);
    return MeshOutcome::kOutOfMemory;
  }
  return MeshOutcome::kMeshed;
}

// True when a part is read from another program's file or a CAD file: the model is then held
// to one element type, and its tetrahedra are joined by their coincident nodes.
bool has_imported_part(int parts) {
  for (int i = 0; i < parts; ++i)
    if (is_imported_part_type(part[i].part_type)) return true;
  return false;
}

}  // namespace

MeshedParts mesh_all_parts() {
  MeshedParts meshed;
  element_type = ElementType::hexa8;
  element_num = 0;
  point_num = 0;
  const long long expected = reserve_model_arrays();
  NodeIndex index;
  clear_node_index(index, 1e-6);
  reserve_node_index(index, expected);
  set_group_cell(index, typical_part_size());
  std::printf("\n");
  const int parts = std::min(part_num, static_cast<int>(part.size()));
  const bool one_type = has_imported_part(parts);
  for (int i = 0; i < parts; ++i) {
    const PartInfo& p = part[i];
    if (!is_placeholder_part_type(p.part_type)) {
      std::printf("i_part=%d, material_id = %d\n", i + 1, p.material_id);
      if (one_type || fits_element_type(p)) {
        meshed.outcome = mesh_and_join_part(i, one_type, index, meshed.matched_nodes);
        if (meshed.outcome != MeshOutcome::kMeshed) return meshed;
        std::printf("part:%d, %d\n", i + 1, element_num);
      }
    }
    part_ele_end[i] = element_num;
  }
  node_xyz.resize(3 * static_cast<size_t>(point_num));
  return meshed;
}

bool every_part_meshed(const char* file_name) {
  bool ok = true;
  const int parts =
      std::min({part_num, static_cast<int>(part.size()), static_cast<int>(part_ele_end.size())});
  for (int i = 0; i < parts; ++i) {
    const PartInfo& p = part[i];
    const int elements = part_ele_end[i] - (i > 0 ? part_ele_end[i - 1] : 0);
    if (is_placeholder_part_type(p.part_type) || elements > 0) continue;
    const bool from_file =
        p.part_type == 12 || p.part_type == 13 || is_imported_part_type(p.part_type);
    if (from_file)
      report_error(
          "ERROR: %s: part %d (%s, type %s) gives no elements: its mesh holds none or cannot "
          "join the parts before it (see above); the model is not loaded\n",
          file_name, i + 1, p.name, p.part_type_name);
    else
      report_error(
          "ERROR: %s: part %d (%s, type %s) gives no elements: its type is unknown or its "
          "divisions %d %d %d %d %d %d give none; the model is not loaded\n",
          file_name, i + 1, p.name, p.part_type_name, p.div[0], p.div[1], p.div[2], p.div[3],
          p.div[4], p.div[5]);
    ok = false;
  }
  return ok;
}

}  // namespace quarzel
