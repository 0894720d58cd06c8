// Parts meshed by other programs (Gmsh meshes, Abaqus/CalculiX decks) or meshed here from CAD
// files: the file is read in full and checked before any of it reaches the part's mesh.
#include <sys/stat.h>

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "model/file_extension.h"
#include "model/gmsh_mesh.h"
#include "model/imported_mesh.h"
#include "model/mesh_import.h"
#include "model/model_store.h"
#include "model/part_creation.h"
#include "model/part_mesh.h"
#include "model/read_inp.h"
#include "model/report.h"
#include "model/settings.h"

namespace quarzel {

namespace {

// The file's type must match the record's: the Gmsh library picks its reader by the file name
// and would run any other text as a script of its own.
bool extension_fits(int part_type, const std::string& ext) {
  if (part_type == kMshPartType) return ext == "msh";
  if (part_type == kInpPartType) return ext == "inp";
  return ext == "step" || ext == "stp" || ext == "igs" || ext == "iges" || ext == "brep";
}

const char* expected_files(int part_type) {
  if (part_type == kMshPartType) return "a Gmsh mesh file (.msh)";
  if (part_type == kInpPartType) return "an Abaqus or CalculiX input deck (.inp)";
  return "a CAD file (.step, .stp, .igs, .iges or .brep)";
}

// A regular file that can be read (a FIFO is not opened: it would wait for a writer); a .msh
// file must begin with its format section.
bool file_is_readable(int part_type, const char* path, std::string& problem) {
  struct stat st;
  if (stat(path, &st) != 0) {
    problem = "the file cannot be opened";
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    problem = "not a regular file";
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    problem = "the file cannot be opened";
    return false;
  }
  char head[12] = {};
  in.read(head, sizeof head - 1);
  if (part_type == kMshPartType && std::strncmp(head, "$MeshFormat", 11) != 0) {
    problem = "not a Gmsh mesh file (it does not begin with $MeshFormat)";
    return false;
  }
  return true;
}

// "TET4", "TET10" or "HEX8" (any case) of a CAD part; false for anything else.
bool cad_elements(const char* word, GmshRequest& r) {
  std::string w(word);
  for (char& c : w) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  r.order = w == "TET10" ? 2 : 1;
  r.hexahedra = w == "HEX8";
  return w == "TET4" || w == "TET10" || w == "HEX8";
}

struct PartReport {
  const PartInfo& p;
  bool error(const std::string& problem) const {
    report_error("ERROR: %s: part %s: %s: %s; the model is not loaded\n", model_file_name, p.name,
                 p.parent, problem.c_str());
    return false;
  }
  void warning(const std::string& problem) const {
    report_warning("WARNING: %s: part %s: %s: %s\n", model_file_name, p.name, p.parent,
                   problem.c_str());
  }
  void notice(const std::string& text) const {
    std::printf("  part %s: %s: %s\n", p.name, p.parent, text.c_str());
  }
};

// The group word of a mesh part: "*" takes every volume of the file.
std::string group_of(const PartInfo& p) {
  const std::string g = p.size_expr[2];
  return g == "*" ? "" : g;
}

bool read_with_gmsh(const PartInfo& p, const PartReport& report, ImportedMesh& mesh) {
  GmshRequest r;
  r.path = p.parent;
  if (p.part_type == kCadPartType) {
    r.mesh_cad = true;
    if (!cad_elements(p.size_expr[4], r))
      return report.error(std::string("element kind \"") + p.size_expr[4] +
                          "\" is not TET4, TET10 or HEX8");
    // Sizes are in model units, the library meshes in the file's.
    r.size = p.size[2] / p.unit_scale;
    r.min_size = p.size[3] / p.unit_scale;
    r.max_elements = MESH_ELEMENT_LIMIT;
    if (!(r.size > 0.0) || !(r.min_size >= 0.0) || r.min_size > r.size)
      return report.error("the element size " + std::string(p.size_expr[2]) +
                          " must be above 0 and not below the minimum size " + p.size_expr[3]);
  } else {
    r.group = group_of(p);
  }
  GmshMesh read;
  const bool ok = gmsh_read(r, read);
  for (const std::string& w : read.warnings) report.warning("Gmsh: " + w);
  if (!ok) return report.error(read.error);
  std::string problem;
  if (!mesh_from_gmsh(read, mesh, problem)) return report.error(problem);
  return true;
}

bool read_deck(const PartInfo& p, const PartReport& report, ImportedMesh& mesh) {
  std::vector<std::string> skipped;
  std::string problem;
  if (!read_inp_file(p.parent, group_of(p), mesh, skipped, problem)) return report.error(problem);
  for (const std::string& k : skipped) report.notice("keyword *" + k + " skipped");
  return true;
}

void fill_part_mesh(const PartInfo& p, const ImportedMesh& mesh) {
  clear_part_mesh(part_mesh, mesh.npe);
  const size_t nodes = mesh.node_id.size();
  part_mesh.node_xyz.resize(3 * nodes);
  for (size_t k = 0; k < 3 * nodes; ++k) part_mesh.node_xyz[k] = mesh.node_xyz[k] * p.unit_scale;
  part_mesh.Nnode1 = static_cast<int>(nodes);
  part_mesh.ele_node.resize(mesh.element_node.size());
  for (size_t k = 0; k < mesh.element_node.size(); ++k)
    part_mesh.ele_node[k] = mesh.element_node[k] + 1;
  part_mesh.Nelem1 = static_cast<int>(mesh.element_id.size());
}

}  // namespace

bool read_import_part(int part_index) {
  clear_part_mesh(part_mesh);
  const PartInfo& p = part[part_index];
  const PartReport report{p};
  std::printf("%s:\n", p.part_type_name);
  if (!extension_fits(p.part_type, lower_extension(p.parent)))
    return report.error(std::string("the file name does not end as ") +
                        expected_files(p.part_type));
  std::string problem;
  if (!file_is_readable(p.part_type, p.parent, problem)) return report.error(problem);
  ImportedMesh mesh;
  const bool read =
      p.part_type == kInpPartType ? read_deck(p, report, mesh) : read_with_gmsh(p, report, mesh);
  if (!read) return false;
  if (mesh.element_id.size() > static_cast<size_t>(INT_MAX / 10))
    return report.error("too many elements for the model");
  drop_unused_nodes(mesh);
  if (!mesh_is_usable(mesh, problem)) return report.error(problem);
  if (mesh.skipped_elements > 0)
    report.notice(std::to_string(mesh.skipped_elements) +
                  " elements of lower dimension (points, lines, surfaces) skipped");
  fill_part_mesh(p, mesh);
  std::printf("  %d %s, %d nodes\n", part_mesh.Nelem1, element_kind_name(mesh.npe),
              part_mesh.Nnode1);
  return true;
}

}  // namespace quarzel
