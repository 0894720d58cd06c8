/*
 * Turns the volume elements read by the Gmsh library into a mesh of one element type in the
 * model's node order, and judges whether it can be used. mesh_from_gmsh replaces node tags by
 * 0-based indices, found through an IdIndex. drop_unused_nodes compacts the node arrays, and
 * mesh_is_usable tests coordinates and Jacobians. Both index the nodes by element_node without a
 * range check, so its entries must be valid before either is called.
 */
#include "model/imported_mesh.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "model/element_jacobian.h"
#include "model/id_index.h"

namespace quarzel {

// Only the last two differ: model node 8, between corners 1 and 3, is the library's 9, and model
// node 9, between 2 and 3, is its 8.
const int kGmshTetra10Order[10] = {0, 1, 2, 3, 4, 5, 6, 7, 9, 8};

// Any count other than 4 and 10 is taken as a hexahedron, so npe must already have been checked.
ElementType element_type_of_npe(int npe) {
  return npe == 4 ? ElementType::tetra4 : (npe == 10 ? ElementType::tetra10 : ElementType::hexa8);
}

const char* element_kind_name(int npe) {
  return npe == 4 ? "4-node tetrahedra" : (npe == 10 ? "10-node tetrahedra" : "8-node hexahedra");
}

namespace {

// The library's numbers of the types the model has elements for.
constexpr int kGmshTetra4 = 4;
constexpr int kGmshTetra10 = 11;
constexpr int kGmshHexa8 = 5;

// Returns 0 for a type the model has no element for, which mesh_from_gmsh turns into an error.
int npe_of_gmsh_type(int type) {
  switch (type) {
    case kGmshTetra4:
      return 4;
    case kGmshTetra10:
      return 10;
    case kGmshHexa8:
      return 8;
    default:
      return 0;
  }
}

std::string scientific(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3e", v);
  return text;
}

// The cube of the element's largest coordinate extent: a Jacobian determinant below 1e-12 of
// it is taken as zero (a flat element whose volume is rounding).
double extent_cubed(int npe, const double* X) {
  double extent = 0.0;
  for (int c = 0; c < 3; ++c) {
    double lo = X[c], hi = X[c];
    for (int k = 1; k < npe; ++k) {
      lo = std::min(lo, X[3 * k + c]);
      hi = std::max(hi, X[3 * k + c]);
    }
    extent = std::max(extent, hi - lo);
  }
  return extent * extent * extent;
}

// Two blocks give text such as "120 Tetrahedron 4, 30 Hexahedron 8".
std::string block_counts(const std::vector<GmshBlock>& blocks) {
  std::string text;
  for (const GmshBlock& b : blocks)
    text += (text.empty() ? "" : ", ") + std::to_string(b.element_tag.size()) + " " + b.name;
  return text;
}

}  // namespace

bool mesh_from_gmsh(const GmshMesh& in, ImportedMesh& out, std::string& error) {
  out = ImportedMesh{};
  if (in.volume.empty()) {
    error = "the file holds no volume elements";
    return false;
  }
  if (in.volume.size() > 1) {
    error = "the volumes hold elements of " + std::to_string(in.volume.size()) + " types (" +
            block_counts(in.volume) + "); a model holds one element type";
    return false;
  }
  const GmshBlock& b = in.volume[0];
  out.npe = npe_of_gmsh_type(b.type);
  if (out.npe == 0) {
    error = "the file holds " + block_counts(in.volume) +
            " elements; the model has 4- and 10-node tetrahedra and 8-node hexahedra only";
    return false;
  }
  out.skipped_elements = in.skipped_elements;
  out.node_id.assign(in.node_tag.begin(), in.node_tag.end());
  out.node_xyz = in.node_xyz;
  IdIndex index;
  std::size_t repeat = 0;
  // A repeated tag would leave open which coordinates an element means, so it ends the conversion.
  if (!index.build(in.node_tag, repeat)) {
    error = "node " + std::to_string(in.node_tag[repeat]) + " is defined twice";
    return false;
  }
  const std::size_t count = b.element_tag.size();
  out.element_id.assign(b.element_tag.begin(), b.element_tag.end());
  out.element_node.resize(count * out.npe);
  for (std::size_t e = 0; e < count; ++e) {
    for (int k = 0; k < out.npe; ++k) {
      const int from = out.npe == 10 ? kGmshTetra10Order[k] : k;
      // In a 10-node mesh, local node 8 of element 2 is read from node_tag[29] and stored in
      // element_node[28].
      const std::size_t tag = b.node_tag[e * b.nodes + from];
      const int n = index.find(static_cast<long long>(tag));
      if (n < 0) {
        error = "element " + std::to_string(b.element_tag[e]) + " refers to node " +
                std::to_string(tag) + ", which the file does not have";
        return false;
      }
      out.element_node[e * out.npe + k] = n;
    }
  }
  return true;
}

void drop_unused_nodes(ImportedMesh& mesh) {
  const std::size_t nodes = mesh.node_id.size();
  std::vector<int> renumber(nodes, -1);
  // The first pass only marks used nodes with 0; the loop below replaces the marks by new indices.
  // With nodes 0, 2 and 3 of four in use, renumber ends as 0, -1, 1, 2.
  for (int n : mesh.element_node) renumber[n] = 0;
  int next = 0;
  for (std::size_t n = 0; n < nodes; ++n) {
    if (renumber[n] < 0) continue;
    renumber[n] = next;
    // next never exceeds n, so moving entries down in place overwrites none still to be read.
    mesh.node_id[next] = mesh.node_id[n];
    for (int c = 0; c < 3; ++c) mesh.node_xyz[3 * next + c] = mesh.node_xyz[3 * n + c];
    ++next;
  }
  mesh.node_id.resize(next);
  mesh.node_xyz.resize(3 * static_cast<std::size_t>(next));
  for (int& n : mesh.element_node) n = renumber[n];
}

bool mesh_is_usable(const ImportedMesh& mesh, std::string& error) {
  const std::size_t nodes = mesh.node_id.size();
  for (std::size_t n = 0; n < nodes; ++n) {
    for (int c = 0; c < 3; ++c) {
      if (std::isfinite(mesh.node_xyz[3 * n + c])) continue;
      error = "node " + std::to_string(mesh.node_id[n]) + " has a coordinate that is not a " +
              "finite number";
      return false;
    }
  }
  const int npe = mesh.npe;
  const std::size_t elements = mesh.element_id.size();
  long long bad = 0;
  for (std::size_t e = 0; e < elements; ++e) {
    // Sized for the largest element, 10 nodes of 3 coordinates.
    double X[30], det[10];
    for (int k = 0; k < npe; ++k)
      for (int c = 0; c < 3; ++c)
        X[3 * k + c] = mesh.node_xyz[3 * mesh.element_node[e * npe + k] + c];
    node_jacobians(npe, X, det);
    int worst = 0;
    for (int k = 1; k < npe; ++k)
      if (det[k] < det[worst]) worst = k;
    // The limit scales with the element, so the file's length unit does not matter: an extent of
    // 0.1 gives 1e-15.
    const double zero = 1e-12 * extent_cubed(npe, X);
    if (det[worst] > zero) continue;
    // Only the first bad element is described, while bad goes on counting for the total added at
    // the end.
    if (bad++ == 0) {
      error = "element " + std::to_string(mesh.element_id[e]) + " is " +
              (det[worst] < -zero ? "inverted" : "degenerate (zero volume)") + " at its node " +
              std::to_string(mesh.node_id[mesh.element_node[e * npe + worst]]) +
              " (Jacobian determinant " + scientific(det[worst]) + ")";
    }
  }
  if (bad > 1) error += "; " + std::to_string(bad) + " elements are inverted or degenerate";
  return bad == 0;
}

}  // namespace quarzel
