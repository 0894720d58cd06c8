// ASCII STL surfaces: "solid name", then per facet "facet normal nx ny nz", "outer loop",
// three "vertex x y z" lines, "endloop", "endfacet"; the file ends with "endsolid".
#include <cctype>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "model/mesh_import.h"
#include "model/model_store.h"
#include "model/part_mesh.h"
#include "model/report.h"
#include "model/token_cursor.h"

namespace quarzel {

namespace {

// One read's position, current token and first error, passed by reference through the helpers
// below, which return false as soon as the walk has to stop.
struct StlWalk {
  TokenCursor in;
  std::string token;
  std::string error;  // the first problem found
  int facet = 0;      // facets read so far
};

// Keywords are compared without regard to case; some exporters write them in capitals.
bool is_keyword(const std::string& token, const char* keyword) {
  // Only the token is lowered, so keyword must be given in lower case. The last test refuses a
  // longer token: for "facets" against "facet" i stops at 5 while the size is 6.
  std::size_t i = 0;
  for (; keyword[i] != '\0'; ++i)
    if (i >= token.size() || std::tolower(static_cast<unsigned char>(token[i])) != keyword[i])
      return false;
  return i == token.size();
}

bool fail(StlWalk& w, const std::string& what) {
  // A later problem does not overwrite the first, and the constant false lets callers return the
  // result directly.
  if (w.error.empty()) w.error = what;
  return false;
}

bool ends(StlWalk& w) {
  return fail(w, "the file ends in facet " + std::to_string(w.facet + 1) + " without \"endsolid\"");
}

bool next(StlWalk& w) {
  // Running out of tokens is an error here; walk reads its very first token with next_token
  // instead, so an empty file is reported as not being ASCII STL.
  return next_token(w.in, w.token) || ends(w);
}

bool expect(StlWalk& w, const char* keyword) {
  if (!next(w)) return false;
  if (is_keyword(w.token, keyword)) return true;
  return fail(w, "facet " + std::to_string(w.facet + 1) + ": \"" + keyword + "\" expected, \"" +
                     w.token.substr(0, 40) + "\" found");
}

bool read_vertex(StlWalk& w, std::vector<double>& xyz) {
  if (!expect(w, "vertex")) return false;
  for (int c = 0; c < 3; ++c) {
    double x = 0.0;
    if (!next(w)) return false;
    if (!parse_double(w.token, x) || !std::isfinite(x))
      return fail(w, "facet " + std::to_string(w.facet + 1) + ": vertex coordinate \"" +
                         w.token.substr(0, 40) + "\" is not a finite number");
    xyz.push_back(x);
  }
  return true;
}

// The token "facet" has been read.
bool read_facet(StlWalk& w, std::vector<double>& xyz) {
  if (!expect(w, "normal")) return false;
  // The normal is passed over without being parsed, so its values cannot refuse the facet.
  if (!skip_tokens(w.in, 3)) return ends(w);
  if (!expect(w, "outer") || !expect(w, "loop")) return false;
  for (int v = 0; v < 3; ++v)
    if (!read_vertex(w, xyz)) return false;
  if (!expect(w, "endloop") || !expect(w, "endfacet")) return false;
  // Counted only once the facet is closed, which is why messages from inside a facet print facet +
  // 1.
  ++w.facet;
  return true;
}

// The solid's name may be empty or several words: everything up to the first facet.
bool walk(StlWalk& w, std::vector<double>& xyz) {
  if (!next_token(w.in, w.token) || !is_keyword(w.token, "solid"))
    return fail(w, "not an ASCII STL file (it does not begin with \"solid\")");
  do {
    if (!next(w)) return false;
  } while (!is_keyword(w.token, "facet") && !is_keyword(w.token, "endsolid"));
  // Each pass starts with the token after the previous facet already read. "endsolid" straight
  // after the name gives a surface of no facets and still succeeds.
  while (!is_keyword(w.token, "endsolid")) {
    if (!is_keyword(w.token, "facet"))
      return fail(w, "\"facet\" or \"endsolid\" expected after facet " + std::to_string(w.facet) +
                         ", \"" + w.token.substr(0, 40) + "\" found");
    if (!read_facet(w, xyz) || !next(w)) return false;
  }
  return true;
}

}  // namespace

bool read_stl(int part_index) {
  std::printf("STL:");
  clear_part_mesh(part_mesh, 8);
  if (part_index < 0 || part_index >= static_cast<int>(part.size())) {
    std::printf("\n  read_stl: there is no part %d\n", part_index);
    return false;
  }
  const PartInfo& p = part[part_index];
  StlWalk w;
  if (!load_text_file(p.parent, w.in)) {
    report_error("FILE OPEN ERROR\n");
    return false;
  }
  std::printf("FILE OPEN !!\n");
  std::vector<double> xyz;
  const bool ok = walk(w, xyz);
  if (ok) {
    // Nine numbers per facet: vertex 1 of facet 2 starts at 9 * 2 + 3 * 1 = 21. Nodes are added
    // only after the whole walk succeeded.
    for (std::size_t f = 0; f < xyz.size() / 9; ++f) {
      int a = 0;
      for (int v = 0; v < 3; ++v) {
        const double* x = &xyz[9 * f + 3 * v];
        const int n = add_local_node(part_mesh, x[0] * p.unit_scale, x[1] * p.unit_scale,
                                     x[2] * p.unit_scale);
        if (v == 0) a = n;
      }
      // The other corners are taken as a + 1 and a + 2, so add_local_node must number successive
      // calls consecutively, even for coinciding points; the five remaining entries repeat a.
      const int element[8] = {a, a + 1, a + 2, a, a, a, a, a};
      add_local_element(part_mesh, element);
    }
  } else {
    report_error("  %s: %s; the surface is not used\n", p.parent, w.error.c_str());
  }
  std::printf("Nelem1=%d\n", part_mesh.Nelem1);
  std::printf("Nnode1=%d\n", part_mesh.Nnode1);
  std::printf("FILE CLOSE !!\n");
  return ok;
}

}  // namespace quarzel
