/*
 * Turns the visible elements of the model store into index lists of faces and outline edges.
 * build_mesh_faces collects one RawFace per face or sub-triangle, drops the shared ones on request
 * by comparing keys, groups the rest by part and derives the edges from the finished index list.
 * cached_mesh_faces keeps one result for each value of exterior_only in function statics and
 * rebuilds a slot when the hash of its inputs changes. The reference it returns points into that
 * slot, so a later call with the same flag can replace the contents.
 */
#include "viewer/mesh_faces.h"

#include <algorithm>
#include <array>

#include "model/element_traits.h"
#include "model/model_store.h"

namespace quarzel {

namespace {

// One face (or sub-triangle) of one element before grouping.
struct RawFace {
  // Drawing order. For triangles the fourth entry stays 0 and is not copied to the output.
  std::array<unsigned, 4> node;
  std::array<unsigned, 4> key;  // the face's corner nodes, sorted (shared faces compare equal)
  int part;
  // Position in the collected list. It breaks ties in the sorts, and brings back element order
  // after the sort by key.
  int order;
};

// A 10-node tetrahedron gives 16: 4 faces of 4 sub-triangles each.
int faces_per_element(const ModelStore& m) {
  return m.element_type == ElementType::hexa8 ? 6 : m.element_type == ElementType::tetra4 ? 4 : 16;
}

// Face f of element e: its nodes in drawing order and the corner nodes identifying it.
RawFace element_face(const ModelStore& m, int e, int f, int npe) {
  RawFace r{};
  const int* en = &m.ele_node[static_cast<size_t>(e) * npe];
  // The store numbers nodes from 1, the index list from 0. A stored 0 wraps to the largest
  // unsigned value, which node_numbers_valid then rejects.
  auto node = [&](int local) { return static_cast<unsigned>(en[local] - 1); };
  if (m.element_type == ElementType::hexa8) {
    for (int i = 0; i < 4; i++) r.node[i] = node(hex_face[f][i]);
    r.key = r.node;
  } else if (m.element_type == ElementType::tetra4) {
    for (int i = 0; i < 3; i++) r.node[i] = node(tet_face[f][i]);
    // The padding 0 is the same in every triangle key, so two keys are equal exactly when their
    // three corners are.
    r.key = {r.node[0], r.node[1], r.node[2], 0u};
  } else {
    // f = 6 is sub-triangle 2 of face 1. All four sub-triangles get the face's three corners as
    // key, so they are kept or dropped together.
    const int face = f / 4;
    for (int i = 0; i < 3; i++) r.node[i] = node(tet10_face_tri[face][f % 4][i]);
    for (int i = 0; i < 3; i++) r.key[i] = node(tet_face[face][i]);
    r.key[3] = 0u;
  }
  std::sort(r.key.begin(), r.key.end());
  r.part = m.p_ele_part_id[e];
  return r;
}

// The product is taken in 64 bits, since npe * element_num could overflow an int.
bool mesh_is_consistent(const ModelStore& m, int npe) {
  return m.element_num >= 0 &&
         static_cast<long long>(m.ele_node.size()) >= 1LL * npe * m.element_num &&
         static_cast<long long>(m.p_ele_part_id.size()) >= m.element_num;
}

bool node_numbers_valid(const ModelStore& m, const RawFace& r, int corners) {
  for (int i = 0; i < corners; i++)
    if (r.node[i] >= static_cast<unsigned>(m.point_num)) return false;
  return true;
}

// A hexahedron with repeated nodes (an imported surface triangle) has faces of fewer than three
// corners, which cover nothing, and faces that are one and the same, which count once.
bool degenerate_or_repeated(const ModelStore& m, const std::vector<RawFace>& faces,
                            size_t element_first, const RawFace& r) {
  if (m.element_type != ElementType::hexa8) return false;
  std::array<unsigned, 4> corners = r.key;  // sorted
  // Works on a copy, so r.key stays whole. Sorted corners {2, 5, 5, 5} leave two distinct nodes
  // and the face is dropped; {2, 5, 7, 7} leave three and it stays. The search below starts at
  // element_first, so a face shared with another element is not lost here.
  if (std::unique(corners.begin(), corners.end()) - corners.begin() < 3) return true;
  for (size_t i = element_first; i < faces.size(); i++)
    if (faces[i].key == r.key) return true;
  return false;
}

void drop_shared_faces(const ModelStore& m, std::vector<RawFace>& faces) {
  // Sorting by key puts the copies of a face next to each other, so one pass over the runs of
  // equal keys is enough.
  std::sort(faces.begin(), faces.end(), [&](const RawFace& a, const RawFace& b) {
    return a.key != b.key ? a.key < b.key : a.order < b.order;
  });
  std::vector<RawFace> kept;
  for (size_t i = 0; i < faces.size();) {
    size_t j = i + 1;
    while (j < faces.size() && faces[j].key == faces[i].key) j++;
    // A 10-node face contributes 4 sub-triangles with one key: shared means two elements.
    const size_t per_face = m.element_type == ElementType::tetra10 ? 4 : 1;
    // A run of one (4 for 10-node tetrahedra) belongs to a single element and is kept; a run of 2
    // (or 8) is an interior face and goes as a whole.
    if (j - i == per_face) kept.insert(kept.end(), faces.begin() + i, faces.begin() + j);
    i = j;
  }
  faces.swap(kept);
}

void collect_edges(MeshFaces& out) {
  std::vector<uint64_t> keys;
  keys.reserve(out.index.size());
  const int c = out.corners;
  for (size_t f = 0; f < out.face_part.size(); f++) {
    for (int i = 0; i < c; i++) {
      // The modulo joins the last corner back to the first.
      uint64_t a = out.index[f * c + i], b = out.index[f * c + (i + 1) % c];
      if (a == b) continue;  // the repeated corner of a triangle held as a quadrilateral
      if (a > b) std::swap(a, b);
      // The smaller node sits in the upper half, so 7-3 and 3-7 give the same key and the edge is
      // stored once.
      keys.push_back(a << 32 | b);
    }
  }
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  out.edges.resize(keys.size() * 2);
  for (size_t i = 0; i < keys.size(); i++) {
    out.edges[2 * i] = static_cast<unsigned>(keys[i] >> 32);
    out.edges[2 * i + 1] = static_cast<unsigned>(keys[i] & 0xffffffffu);
  }
}

// Hashes what the face lists depend on. Node coordinates are left out, so a mesh that only deforms
// keeps its lists. Each call walks the whole connectivity, even when the cache then turns out to
// be current.
uint64_t mesh_signature(const ModelStore& m, bool exterior_only) {
  uint64_t h = 1469598103934665603ull;
  auto mix = [&h](uint64_t v) { h = (h ^ v) * 1099511628211ull; };
  mix(exterior_only);
  mix(static_cast<uint64_t>(m.element_type));
  mix(static_cast<uint64_t>(m.element_num));
  mix(static_cast<uint64_t>(m.point_num));
  for (int v : m.ele_node) mix(static_cast<uint32_t>(v));
  for (int v : m.p_ele_part_id) mix(static_cast<uint32_t>(v));
  for (const PartInfo& p : m.part) mix(static_cast<uint64_t>(p.visible));
  return h;
}

}  // namespace

// An element that passes has a part number within m.part, which is why build_mesh_faces can index
// part_first by part without a check.
bool element_visible(const ModelStore& m, int e) {
  if (e < 0 || e >= static_cast<int>(m.p_ele_part_id.size())) return false;
  const int p = m.p_ele_part_id[e];
  return p >= 0 && p < static_cast<int>(m.part.size()) && m.part[p].visible == 1;
}

void build_mesh_faces(const ModelStore& m, bool exterior_only, MeshFaces& out) {
  out = MeshFaces{};
  out.corners = m.element_type == ElementType::hexa8 ? 4 : 3;
  const int npe = element_traits(m.element_type).nodes;
  // Sized before the consistency check, so that after an early return each part still reads as an
  // empty range.
  out.part_first.assign(m.part.size() + 1, 0);
  if (!mesh_is_consistent(m, npe)) return;
  std::vector<RawFace> faces;
  const int fpe = faces_per_element(m);
  for (int e = 0; e < m.element_num; e++) {
    if (!element_visible(m, e)) continue;
    const size_t element_first = faces.size();
    for (int f = 0; f < fpe; f++) {
      RawFace r = element_face(m, e, f, npe);
      if (!node_numbers_valid(m, r, out.corners)) continue;
      if (degenerate_or_repeated(m, faces, element_first, r)) continue;
      r.order = static_cast<int>(faces.size());
      faces.push_back(r);
    }
  }
  if (exterior_only) drop_shared_faces(m, faces);
  // After drop_shared_faces the list is in key order; this restores collection order within each
  // part.
  std::stable_sort(faces.begin(), faces.end(), [&](const RawFace& a, const RawFace& b) {
    return a.part != b.part ? a.part < b.part : a.order < b.order;
  });
  for (const RawFace& r : faces) {
    out.index.insert(out.index.end(), r.node.begin(), r.node.begin() + out.corners);
    out.face_part.push_back(r.part);
    // Counted one place ahead, so that the running sum below gives start positions: counts 3, 0, 2
    // become 0, 3, 3, 5.
    out.part_first[r.part + 1]++;
  }
  for (size_t p = 1; p < out.part_first.size(); p++) out.part_first[p] += out.part_first[p - 1];
  collect_edges(out);
}

const MeshFaces& cached_mesh_faces(const ModelStore& m, bool exterior_only) {
  static MeshFaces cache[2];
  static uint64_t signature[2] = {0, 0};
  static bool built[2] = {false, false};
  const int slot = exterior_only ? 1 : 0;
  const uint64_t s = mesh_signature(m, exterior_only);
  // The built flag is needed because the initial signature 0 is also a possible hash value.
  if (!built[slot] || signature[slot] != s) {
    build_mesh_faces(m, exterior_only, cache[slot]);
    signature[slot] = s;
    built[slot] = true;
  }
  return cache[slot];
}

}  // namespace quarzel
