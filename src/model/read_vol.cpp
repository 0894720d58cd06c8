// Tetrahedral volume meshes in the text format of the Netgen mesh generator: a header, then
// sections "surfaceelements", "volumeelements", "edgesegmentsgi2" and "points", each a
// comment line of column names, the keyword, a count and one line per item. The reader
// walks the file by token positions and checks the keyword at the end of each header.
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "model/mesh_import.h"
#include "model/model_store.h"
#include "model/part_mesh.h"
#include "model/report.h"
#include "model/token_cursor.h"

namespace quarzel {

namespace {

struct VolWalk {
  TokenCursor in;
  std::string token;
  std::string error;  // the first problem found
};

bool fail(VolWalk& w, const char* format, ...) {
  // The first problem is kept, so a caller further up may call fail again without hiding the
  // cause.
  if (!w.error.empty()) return false;
  char text[512];
  va_list args;
  va_start(args, format);
  // Cuts a message that would pass 512 bytes; the callers also limit quoted tokens to 40
  // characters.
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  w.error = text;
  return false;
}

bool next(VolWalk& w, const char* where) {
  if (next_token(w.in, w.token)) return true;
  return fail(w, "the file ends in %s", where);
}

bool skip(VolWalk& w, long long n, const char* where) {
  if (skip_tokens(w.in, n)) return true;
  return fail(w, "the file ends in %s", where);
}

// Skips a section header of n tokens whose last one is the section keyword.
bool skip_header(VolWalk& w, int n, const char* keyword) {
  // n includes the keyword: for n = 10 nine tokens are passed unread and the tenth is compared, so
  // a header with one column more or less is refused here.
  if (!skip_tokens(w.in, n - 1) || !next_token(w.in, w.token))
    return fail(w, "the file ends before \"%s\"", keyword);
  if (w.token == keyword) return true;
  return fail(w, "\"%s\" expected, \"%.40s\" found", keyword, w.token.c_str());
}

// item counts from zero and is printed from one; what serves both as the name of the item and as
// the place where the file ended.
bool read_int(VolWalk& w, int& value, const char* what, int item) {
  if (!next(w, what)) return false;
  if (parse_int(w.token, value)) return true;
  return fail(w, "%s %d: \"%.40s\" is not an integer", what, item + 1, w.token.c_str());
}

bool read_count(VolWalk& w, int& count, const char* section) {
  // There is no item yet, so -1 makes a malformed count show up as item 0 in the message.
  if (!read_int(w, count, section, -1)) return false;
  // Zero passes here; a section that needs at least one item has to check that itself.
  if (count >= 0) return true;
  return fail(w, "negative %s count %d", section, count);
}

bool read_coordinate(VolWalk& w, double& value, int point) {
  if (!next(w, "the points")) return false;
  if (parse_double(w.token, value) && std::isfinite(value)) return true;
  return fail(w, "point %d: \"%.40s\" is not a finite number", point + 1, w.token.c_str());
}

// A surface element: surface number, boundary condition, inner and outer domain, the point
// count and the points.
bool read_surface_elements(VolWalk& w, VolFile& vol) {
  int count = 0;
  if (!read_count(w, count, "surface element")) return false;
  std::printf("  surface element sgi:%d\n", count);
  for (int s = 0; s < count; ++s) {
    int surface = 0, np = 0;
    // The surface number must be an integer but is not stored; the three columns after it are
    // skipped unparsed.
    if (!read_int(w, surface, "surface element", s) || !skip(w, 3, "the surface elements") ||
        !read_int(w, np, "surface element", s))
      return false;
    if (np < 1 || np > 10) return fail(w, "surface element %d has %d points", s + 1, np);
    // Taken before the nodes are appended, so it is the offset of this element's first node:
    // elements of 3 and 6 points start at 0 and 3, and the next one at 9.
    vol.surface_start.push_back(static_cast<int>(vol.surface_node.size()));
    vol.surface_np.push_back(np);
    for (int k = 0; k < np; ++k) {
      int node = 0;
      if (!read_int(w, node, "surface element", s)) return false;
      vol.surface_node.push_back(node);
    }
  }
  return true;
}

// A volume element: material number, point count (4 or 10, the same for all) and the points.
bool read_volume_elements(VolWalk& w, VolFile& vol) {
  if (!read_count(w, vol.Nelem, "volume element")) return false;
  std::printf("  Nelem:%d\n", vol.Nelem);
  // Refusing an empty section also means that npe has been set from a real element whenever this
  // function succeeds.
  if (vol.Nelem == 0) return fail(w, "the file holds no volume elements");
  for (int e = 0; e < vol.Nelem; ++e) {
    int np = 0;
    if (!skip(w, 1, "the volume elements") || !read_int(w, np, "volume element", e)) return false;
    if (np != 4 && np != 10)
      return fail(w, "volume element %d has %d nodes; only 4- and 10-node tetrahedra are read",
                  e + 1, np);
    // The first element fixes npe for the file and must do so before the comparison below; one npe
    // lets ele_node be indexed as npe * e without a table of starts.
    if (e == 0) vol.npe = np;
    if (np != vol.npe)
      return fail(w, "volume element %d has %d nodes, the first one %d", e + 1, np, vol.npe);
    for (int k = 0; k < np; ++k) {
      int node = 0;
      if (!read_int(w, node, "volume element", e)) return false;
      vol.ele_node.push_back(node);
    }
  }
  std::printf("  element_type:%d\n", vol.npe == 4 ? 1 : 2);
  return true;
}

// Edge segments: 12 columns each, not used.
bool skip_edge_segments(VolWalk& w) {
  int count = 0;
  // The long long factor keeps the product from overflowing int: 200,000,000 segments make
  // 2,400,000,000 tokens.
  return read_count(w, count, "edge segment") && skip(w, 12LL * count, "the edge segments");
}

bool read_points(VolWalk& w, VolFile& vol) {
  // A count of zero is accepted here, but check_node_numbers then fails, since at least one volume
  // element exists and no point number can be valid.
  if (!read_count(w, vol.Nnode, "point")) return false;
  std::printf("  Nnode:%d\n", vol.Nnode);
  for (int p = 0; p < vol.Nnode; ++p) {
    for (int c = 0; c < 3; ++c) {
      double x = 0.0;
      if (!read_coordinate(w, x, p)) return false;
      // Stored flat, so coordinate c of point p is at 3 * p + c.
      vol.node_xyz.push_back(x);
    }
  }
  return true;
}

// Point numbers in the file count from one. The check has to wait until the end because the
// points, and with them Nnode, come after the elements that refer to them.
bool check_node_numbers(VolWalk& w, const VolFile& vol) {
  for (std::size_t i = 0; i < vol.ele_node.size(); ++i) {
    // The element is recovered from the flat index for the message: with npe 4, index 9 gives 9 /
    // 4 + 1 = element 3.
    const int n = vol.ele_node[i];
    if (n < 1 || n > vol.Nnode)
      return fail(w, "volume element %d refers to point %d of %d",
                  static_cast<int>(i) / vol.npe + 1, n, vol.Nnode);
  }
  for (std::size_t s = 0; s < vol.surface_np.size(); ++s) {
    for (int k = 0; k < vol.surface_np[s]; ++k) {
      const int n = vol.surface_node[vol.surface_start[s] + k];
      if (n < 1 || n > vol.Nnode)
        return fail(w, "surface element %d refers to point %d of %d", static_cast<int>(s) + 1, n,
                    vol.Nnode);
    }
  }
  return true;
}

bool walk(VolWalk& w, VolFile& vol) {
  if (!next(w, "the header")) return false;
  if (w.token != "mesh3d") return fail(w, "\"mesh3d\" expected, \"%.40s\" found", w.token.c_str());
  if (!skip(w, 1, "the header") || !next(w, "the header")) return false;
  if (w.token != "3") return fail(w, "dimension %.40s; only 3 is read", w.token.c_str());
  // Each step begins at the token where the previous one stopped, so the order and the token
  // counts must match the file; && ends the walk at the first failure.
  return skip(w, 2, "the header") && skip_header(w, 10, "surfaceelements") &&
         read_surface_elements(w, vol) && skip_header(w, 8, "volumeelements") &&
         read_volume_elements(w, vol) && skip_header(w, 14, "edgesegmentsgi2") &&
         skip_edge_segments(w) && skip_header(w, 5, "points") && read_points(w, vol) &&
         check_node_numbers(w, vol);
}

}  // namespace

// vol is emptied at the start and again after a failed walk, so the caller gets either a complete,
// checked mesh or a default one.
bool read_vol_file(const char* path, VolFile& vol) {
  vol = VolFile{};
  VolWalk w;
  if (!load_text_file(path, w.in)) {
    report_error("FILE OPEN ERROR\n");
    return false;
  }
  std::printf("FILE OPEN !!\n");
  const bool ok = walk(w, vol);
  if (!ok) {
    report_error("  %s: %s; the volume mesh is not used\n", path, w.error.c_str());
    vol = VolFile{};
  }
  std::printf("FILE CLOSE !!\n");
  return ok;
}

// part_mesh is cleared before the checks and filled only after read_vol_file has succeeded; on a
// failure element_type keeps its earlier value.
bool read_vol(int part_index) {
  std::printf("VOL:");
  clear_part_mesh(part_mesh);
  if (part_index < 0 || part_index >= static_cast<int>(part.size())) {
    std::printf("\n  read_vol: there is no part %d\n", part_index);
    return false;
  }
  const PartInfo& p = part[part_index];
  VolFile vol;
  if (!read_vol_file(p.parent, vol)) return false;
  // Cleared a second time because the nodes per element are known only now that the file has been
  // read.
  clear_part_mesh(part_mesh, vol.npe);
  for (int n = 0; n < vol.Nnode; ++n) {
    const double* x = &vol.node_xyz[3 * n];
    add_local_node(part_mesh, x[0] * p.unit_scale, x[1] * p.unit_scale, x[2] * p.unit_scale);
  }
  // Ten entries are enough because read_volume_elements admits only 4 or 10 points.
  int local[10];
  for (int e = 0; e < vol.Nelem; ++e) {
    // The element's points start at npe * e, so with 10 points element index 2 starts at 20.
    reorder_vol_element(vol.npe, &vol.ele_node[vol.npe * e], local);
    add_local_element(part_mesh, local);
  }
  element_type = vol.npe == 4 ? ElementType::tetra4 : ElementType::tetra10;
  return true;
}

}  // namespace quarzel
