/*
 * Turns a mesh or CAD file into the text of a small model, loads that text as the current model
 * and writes it to disk. The file's extension gives its kind, and the kind settles the default
 * unit and the form of the part record. import_model runs the steps in order: it checks the input,
 * finds a CAD element size if none was given, loads, takes the counts from the loaded mesh and
 * writes last. The global model_store is copied before the load and put back when the load or the
 * write fails.
 */
#include "app/import_model.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <string>

#include "model/analysis_info.h"
#include "model/element_jacobian.h"
#include "model/file_extension.h"
#include "model/gmsh_mesh.h"
#include "model/imported_mesh.h"
#include "model/model_reader.h"
#include "model/model_store.h"
#include "model/report.h"
#include "model/safe_file.h"
#include "model/startup_defaults.h"
#include "model/text_field.h"
#include "model/token_cursor.h"

namespace quarzel {

namespace {

enum class FileKind { kMsh, kInp, kStepIges, kBrep, kUnknown };

// Goes by the name alone; the content is not looked at here.
FileKind kind_of(const std::string& path) {
  const std::string ext = lower_extension(path);
  if (ext == "msh") return FileKind::kMsh;
  if (ext == "inp") return FileKind::kInp;
  if (ext == "step" || ext == "stp" || ext == "igs" || ext == "iges") return FileKind::kStepIges;
  if (ext == "brep") return FileKind::kBrep;
  return FileKind::kUnknown;
}

bool is_cad(FileKind k) {
  return k == FileKind::kStepIges || k == FileKind::kBrep;
}

// The CAD kernel gives STEP and IGES geometry in millimetres whatever unit the file declares.
std::string unit_of(const ImportOptions& o, FileKind k) {
  if (!o.unit.empty()) return o.unit;
  return k == FileKind::kStepIges ? "mm" : "m";
}

// The factor of a unit word, as a part record takes it: m, mm or a positive number.
double unit_factor(const std::string& unit) {
  // The result 0 marks a word that is no unit, since a valid factor is above 0; import_model tests
  // for it. A plain number is its own factor, so "0.0254" gives 0.0254.
  if (unit == "m" || unit == "M") return 1.0;
  if (unit == "mm" || unit == "MM") return 0.001;
  double v = 0.0;
  return parse_double(unit, v) && std::isfinite(v) && v > 0.0 ? v : 0.0;
}

// The part's name: the file's stem, with every character but letters, digits, "_", "-" and
// "." turned into "_".
std::string part_name(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  std::string stem = path.substr(slash == std::string::npos ? 0 : slash + 1);
  const size_t dot = stem.rfind('.');
  // A dot in first place starts no extension: ".step" stays whole, while "a.b.step" becomes "a.b".
  if (dot != std::string::npos && dot > 0) stem.resize(dot);
  for (char& c : stem)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-' && c != '.') c = '_';
  if (stem.empty()) stem = "part";
  return stem.substr(0, 60);
}

// A path the model file can hold as one token of its part record.
bool fits_a_record(const std::string& path) {
  // The path must be shorter than the field so that its terminating zero fits too.
  if (path.empty() || path[0] == '%' || path.size() >= sizeof(PartInfo::parent)) return false;
  for (char c : path)
    if (std::isspace(static_cast<unsigned char>(c))) return false;
  return true;
}

std::string number_text(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", v);
  return text;
}

// The record's middle depends on the kind: box.step with size 0.0025 and no other option gives
// "box gray STEEL CAD box.step mm 0.0025 0 TET10 0 0 0 0 0 0". The material name has to match the
// one model_text defines.
std::string part_record(const ImportOptions& o, FileKind k, const std::string& unit, double size) {
  std::string record = part_name(o.file) + " gray STEEL ";
  if (k == FileKind::kMsh) record += "MSH " + o.file + " " + unit + " *";
  if (k == FileKind::kInp) record += "INP " + o.file + " " + unit + " *";
  if (is_cad(k)) {
    // Hexahedra win over the order; an order of 0 falls to TET10 just as 2 does.
    const char* elements = o.hexahedra ? "HEX8" : (o.order == 1 ? "TET4" : "TET10");
    record += "CAD " + o.file + " " + unit + " " + number_text(size) + " " +
              number_text(o.min_size) + " " + elements;
  }
  return record + " 0 0 0 0 0 0";
}

// Steel, as the bundled models' first material, and the part.
std::string model_text(const std::string& record) {
  return "material_info\n  STEEL 7800 2.06e11 0.3\n%\npart_info\n  " + record +
         "\n%\nboundary_condition\n%\napply_force\n%\nEND\n";
}

// Stands after END in the written file and is not part of the text that is loaded; it can be made
// only once loading has given the counts.
std::string note(const ImportOptions& o, const ImportSummary& s) {
  char counts[256];
  std::snprintf(counts, sizeof counts, "%d %s, %d nodes, mesh volume %.6e", s.elements,
                element_kind_name(s.npe), s.nodes, s.volume);
  return "\nMade by quarzel --import " + o.file + ": " + counts +
         ".\n"
         "To analyse the part, fill in (see docs/model-file.md):\n"
         "- boundary_condition: its supports, e.g. \"base xy inf -1 1 -1 1 0 0\" holds every node\n"
         "  on the plane z = 0 within -1 <= x, y <= 1;\n"
         "- apply_force: its loads, e.g. \"pull area z 1e4 -1 1 -1 1 0.1 0.1\" shares 1e4 N along\n"
         "  z among the nodes on z = 0.1;\n"
         "- material_info: its material (name, density, Young's modulus, Poisson's ratio) if it\n"
         "  is not steel;\n"
         "then run it, e.g. quarzel --batch static " +
         s.model + "\n";
}

// Returns false so that a caller can report and leave in one statement.
bool refuse(const ImportOptions& o, const std::string& problem) {
  report_error("ERROR: import: %s: %s; no model is written\n", o.file.c_str(), problem.c_str());
  return false;
}

}  // namespace

bool is_import_file(const std::string& path) {
  return kind_of(path) != FileKind::kUnknown;
}

bool is_cad_file(const std::string& path) {
  return is_cad(kind_of(path));
}

std::string import_model_path(const ImportOptions& options) {
  if (!options.output.empty()) return options.output;
  const std::string& f = options.file;
  const size_t slash = f.find_last_of('/');
  const size_t dot = f.rfind('.');
  // A dot counts only in the last path component, and after a slash not as its first character:
  // "dir/box.step" gives "dir/box.txt", "a.b/part" gives "a.b/part.txt" and "dir/.step" gives
  // "dir/.step.txt".
  const bool has_extension =
      dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
  return (has_extension ? f.substr(0, dot) : f) + ".txt";
}

double default_cad_size(const ImportOptions& options) {
  const FileKind k = kind_of(options.file);
  const double scale = unit_factor(unit_of(options, k));
  GmshRequest r;
  r.path = options.file;
  r.mesh_cad = true;
  r.extent_only = true;
  GmshMesh m;
  if (!gmsh_read(r, m)) {
    refuse(options, m.error);
    return 0.0;
  }
  // The first three values are one corner of the box and the last three the opposite one, in the
  // file's unit. A box of 30 x 40 x 0 mm has a diagonal of 50, so the size is 50 * 0.001 / 20 =
  // 0.0025.
  const double* b = m.extent;
  const double diagonal = std::sqrt((b[3] - b[0]) * (b[3] - b[0]) + (b[4] - b[1]) * (b[4] - b[1]) +
                                    (b[5] - b[2]) * (b[5] - b[2]));
  return diagonal * scale / 20.0;
}

bool import_model(const ImportOptions& o, ImportSummary& summary) {
  // Cleared first so that no earlier result shows through; after a failure the summary may still
  // hold the path or the counts.
  summary = ImportSummary{};
  summary.model = import_model_path(o);
  const FileKind kind = kind_of(o.file);
  if (kind == FileKind::kUnknown)
    return refuse(o,
                  "unknown format (a .msh, .inp, .step, .stp, .igs, .iges or .brep file is "
                  "imported)");
  if (!fits_a_record(o.file))
    return refuse(o, "the path must be one word without blanks, shorter than " +
                         std::to_string(sizeof(PartInfo::parent)) + " characters");
  const std::string unit = unit_of(o, kind);
  if (unit_factor(unit) == 0.0)
    return refuse(o, "the unit \"" + unit + "\" is not m, mm or a positive number");
  double size = o.size;
  if (is_cad(kind) && size <= 0.0) {
    size = default_cad_size(o);
    // A file that could not be read has been reported by default_cad_size already.
    if (size <= 0.0) return false;
    std::printf("import: %s: element size %s (a twentieth of the bounding box diagonal)\n",
                o.file.c_str(), number_text(size).c_str());
  }
  const std::string text = model_text(part_record(o, kind, unit, size));
  // Copied before anything below changes the current model; both failure paths move it back.
  ModelStore before = model_store;
  set_load_start_state();
  copy_text(model_file_name, summary.model.c_str(), "model file name");
  if (!load_model_from_text(text)) {
    model_store = std::move(before);
    return refuse(o, "the part cannot be made");
  }
  load_analysis_info();
  summary.elements = element_num;
  summary.nodes = point_num;
  summary.npe = nodes_per_element();
  summary.volume = mesh_volume(summary.npe, node_xyz.data(), ele_node.data(), element_num);
  const std::string whole = text + note(o, summary);
  // Written last, when the load has shown that the text makes a part, so a refused part leaves no
  // new file behind.
  if (!write_file_safely(summary.model, [&](std::FILE* f) { std::fputs(whole.c_str(), f); })) {
    model_store = std::move(before);
    return refuse(o, "the model " + summary.model + " cannot be written");
  }
  std::printf("import: %s: %d %s, %d nodes, mesh volume %.6e\n", o.file.c_str(), summary.elements,
              element_kind_name(summary.npe), summary.nodes, summary.volume);
  std::printf("import: model written to %s\n", summary.model.c_str());
  return true;
}

}  // namespace quarzel
