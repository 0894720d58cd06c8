/*
 * Turns the model store into VTK grids, a collection naming them and, when the run recorded rows,
 * a history table. Both entry points check the mesh before its arrays are indexed; write_grids
 * then builds the mesh arrays once and reuses them for each result set. A grid is written in two
 * parts: XML text whose elements carry offsets, then the raw blocks in the order the offsets were
 * given out. The collection follows the grids it names, so a failed grid leaves no new collection.
 */
#include "results/vtk_export.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "model/model_store.h"
#include "model/report.h"
#include "model/run_results.h"
#include "model/safe_file.h"
#include "results/history_file.h"
#include "results/stored_results.h"

namespace quarzel {

namespace {

// Blocks are copied from memory byte for byte while the file header declares LittleEndian, so a
// big-endian build would write wrong numbers.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the appended data are written as stored");

// VTK cell types; our local node orders are VTK's for all three solids (hexahedron: face 0-3
// turning anticlockwise seen from face 4-7; tetrahedron: 0-1-2 anticlockwise seen from 3;
// quadratic tetrahedron: midpoints of edges 01, 12, 20, 03, 13, 23). An STL facet is held as a
// hexahedron whose nodes 3 to 7 repeat node 0: it is written as the triangle it is.
constexpr std::uint8_t kVtkTriangle = 5, kVtkHexahedron = 12, kVtkTetra = 10,
                       kVtkQuadraticTetra = 24;

// Reads eight node numbers, so it suits hexa8 elements only; mesh_arrays tests the element type
// first for that reason.
bool is_facet(const int* nodes) {
  for (int k = 3; k < 8; k++)
    if (nodes[k] != nodes[0]) return false;
  return true;
}

size_t block_size() {
  return 3 * static_cast<size_t>(point_num);
}

std::string xml_escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// One array of the appended block: its XML attributes and its raw bytes.
struct Array {
  std::string name;
  const char* type;  // "Float64", "Int64", "Int32", "UInt8"
  int components;
  std::vector<char> bytes;
};

// The type text is not checked against T: the caller must keep them in step. An empty vector gives
// an empty block, without a memcpy from a pointer that may be null.
template <class T>
Array make_array(const std::string& name, const char* type, int components,
                 const std::vector<T>& v) {
  Array a{name, type, components, std::vector<char>(v.size() * sizeof(T))};
  if (!v.empty()) std::memcpy(a.bytes.data(), v.data(), a.bytes.size());
  return a;
}

// Components of `count` nodes gathered from result blocks: slot s of node n comes from
// block[s / 3][3 n + s % 3] (3 slots per block).
Array node_field(const std::string& name, std::vector<const double*> blocks, int components) {
  // With 6 components, slot 4 of node 2 is blocks[1][7]: 4 / 3 picks the second block and 3 * 2 +
  // 4 % 3 the value. blocks needs one pointer per three components.
  std::vector<double> v(static_cast<size_t>(point_num) * components);
  for (size_t n = 0; n < static_cast<size_t>(point_num); n++)
    for (int s = 0; s < components; s++) v[n * components + s] = blocks[s / 3][3 * n + s % 3];
  return make_array(name, "Float64", components, v);
}

Array scalar_field(const std::string& name, const double* block) {
  std::vector<double> v(point_num);
  for (size_t n = 0; n < static_cast<size_t>(point_num); n++) v[n] = block[3 * n];
  return make_array(name, "Float64", 1, v);
}

// The arrays every grid shares: points and cells, part and material per cell.
struct Mesh {
  Array points, connectivity, offsets, types, part, material;
};

Mesh mesh_arrays() {
  const int npe = nodes_per_element();
  const std::uint8_t solid = element_type == ElementType::tetra4    ? kVtkTetra
                             : element_type == ElementType::tetra10 ? kVtkQuadraticTetra
                                                                    : kVtkHexahedron;
  std::vector<std::int64_t> conn, offsets(element_num);
  std::vector<std::uint8_t> types(element_num, solid);
  conn.reserve(static_cast<size_t>(element_num) * npe);
  for (int e = 0; e < element_num; e++) {
    const int* nodes = &ele_node[static_cast<size_t>(e) * npe];
    // A facet contributes three nodes instead of eight, so cells differ in length and offsets must
    // record where each one ends: a hexahedron followed by a facet gives 8 and 11.
    const int count = element_type == ElementType::hexa8 && is_facet(nodes) ? 3 : npe;
    if (count == 3) types[e] = kVtkTriangle;
    for (int k = 0; k < count; k++) conn.push_back(nodes[k] - 1);
    offsets[e] = static_cast<std::int64_t>(conn.size());
  }
  std::vector<std::int32_t> part_of(element_num), material_of(element_num);
  for (int e = 0; e < element_num; e++) {
    const int p = p_ele_part_id[e];
    part_of[e] = p;
    // A part number outside the part table yields material -1 rather than a read past its end.
    material_of[e] = p >= 0 && p < static_cast<int>(part.size()) ? part[p].material_id : -1;
  }
  const std::vector<double> xyz(node_xyz.begin(), node_xyz.begin() + block_size());
  return {
      make_array("Points", "Float64", 3, xyz),    make_array("connectivity", "Int64", 1, conn),
      make_array("offsets", "Int64", 1, offsets), make_array("types", "UInt8", 1, types),
      make_array("part", "Int32", 1, part_of),    make_array("material", "Int32", 1, material_of)};
}

// A result set: the point arrays and the one field value of the grid.
struct ResultSet {
  std::vector<Array> point_data;
  std::string field_name;  // empty: none
  double field_value = 0.0;
  double timestep = 0.0;
};

// Hands out offsets first and writes the data later. element keeps the address of its array, so
// the array must stay alive and unmoved until write_blocks, which must follow the last element
// call.
class AppendedWriter {
 public:
  // The data-array element with the offset of its block; the blocks follow in the same order.
  std::string element(const Array& a, const char* extra = "") {
    char head[256];
    std::snprintf(
        head, sizeof head,
        "<DataArray type=\"%s\" Name=\"%s\" NumberOfComponents=\"%d\" format=\"appended\" "
        "offset=\"%llu\"%s/>\n",
        a.type, xml_escaped(a.name).c_str(), a.components, static_cast<unsigned long long>(offset_),
        extra);
    // Each block is preceded by its 8-byte length: after a first array of 24 bytes at offset 0,
    // the next one starts at 32.
    offset_ += sizeof(std::uint64_t) + a.bytes.size();
    order_.push_back(&a);
    return head;
  }
  void write_blocks(std::FILE* out) const {
    std::fputs("<AppendedData encoding=\"raw\">\n_", out);
    for (const Array* a : order_) {
      const std::uint64_t size = a->bytes.size();
      std::fwrite(&size, sizeof size, 1, out);
      std::fwrite(a->bytes.data(), 1, a->bytes.size(), out);
    }
    std::fputs("\n</AppendedData>\n</VTKFile>\n", out);
  }

 private:
  std::uint64_t offset_ = 0;
  std::vector<const Array*> order_;
};

bool write_vtu(const std::string& path, const Mesh& mesh, const ResultSet& set) {
  AppendedWriter appended;
  std::string xml =
      "<?xml version=\"1.0\"?>\n<VTKFile type=\"UnstructuredGrid\" version=\"1.0\" "
      "byte_order=\"LittleEndian\" header_type=\"UInt64\">\n<UnstructuredGrid>\n";
  // Declared outside the if because appended keeps its address until the blocks are written.
  Array field;
  if (!set.field_name.empty()) {
    field = make_array(set.field_name, "Float64", 1, std::vector<double>{set.field_value});
    xml += "<FieldData>\n" + appended.element(field, " NumberOfTuples=\"1\"") + "</FieldData>\n";
  }
  xml += "<Piece NumberOfPoints=\"" + std::to_string(point_num) + "\" NumberOfCells=\"" +
         std::to_string(element_num) + "\">\n<PointData>\n";
  for (const Array& a : set.point_data) xml += appended.element(a);
  // C++ leaves the order of the calls within one such sum open. The result stays consistent, since
  // a call takes its offset and its place in the block order together.
  xml +=
      "</PointData>\n<CellData>\n" + appended.element(mesh.part) + appended.element(mesh.material);
  xml += "</CellData>\n<Points>\n" + appended.element(mesh.points) + "</Points>\n<Cells>\n" +
         appended.element(mesh.connectivity) + appended.element(mesh.offsets) +
         appended.element(mesh.types) + "</Cells>\n</Piece>\n</UnstructuredGrid>\n";
  return write_file_safely(path, [&](std::FILE* out) {
    std::fwrite(xml.data(), 1, xml.size(), out);
    appended.write_blocks(out);
  });
}

// Stress, strain and von Mises from the five blocks of a set.
void add_stress_fields(ResultSet& set, const double* five_blocks) {
  const size_t b = block_size();
  set.point_data.push_back(scalar_field("von_mises", five_blocks));
  set.point_data.push_back(node_field("stress", {five_blocks + b, five_blocks + 2 * b}, 6));
  set.point_data.push_back(node_field("strain", {five_blocks + 3 * b, five_blocks + 4 * b}, 6));
}

// The grids of the stored sets. Eigen timesteps rise strictly, so that two modes of one
// frequency stay two steps of the collection (the field keeps the exact value).
bool result_sets(std::vector<ResultSet>& sets) {
  std::vector<StoredResult> stored;
  if (!stored_results(stored)) return false;
  double previous = -HUGE_VAL;
  for (const StoredResult& r : stored) {
    ResultSet s;
    s.point_data.push_back(node_field("displacement", {r.displacement}, 3));
    if (r.stress_blocks) add_stress_fields(s, r.stress_blocks);
    // Reactions of another length, such as an empty array, are left out instead of being read past
    // their end.
    if (r.reactions && r.reactions->node_force.size() == block_size())
      s.point_data.push_back(node_field("reaction", {r.reactions->node_force.data()}, 3));
    if (r.plastic_strain)
      s.point_data.push_back(
          make_array("plastic_strain", "Float64", 1,
                     std::vector<double>(r.plastic_strain, r.plastic_strain + point_num)));
    if (r.value_name) {
      s.field_name = r.value_name;
      s.field_value = r.value;
      s.timestep = r.value;
    }
    // previous starts at minus infinity, so the first mode keeps its own value. Of two modes at
    // 12.5 the second gets the next double above 12.5, and a third the one after that.
    if (std::string(r.kind) == "mode")
      s.timestep = std::max(r.value, std::nextafter(previous, HUGE_VAL));
    previous = s.timestep;
    sets.push_back(std::move(s));
  }
  return true;
}

// runs/beam.v2.inp gives beam.v2; a leading dot starts no extension, so .inp stays .inp; an empty
// name or one ending in a slash gives model.
std::string model_stem() {
  std::string name = model_file_name;
  const size_t slash = name.find_last_of("/\\");
  if (slash != std::string::npos) name = name.substr(slash + 1);
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name = name.substr(0, dot);
  return name.empty() ? "model" : name;
}

// mesh_arrays indexes without bounds checks and relies on this having returned true. Node numbers
// must lie in 1 to point_num, since a stray one would make a cell refer to a point the grid lacks.
bool mesh_is_consistent() {
  const size_t npe = nodes_per_element();
  if (point_num <= 0 || element_num <= 0 || node_xyz.size() < block_size() ||
      ele_node.size() < npe * element_num ||
      p_ele_part_id.size() < static_cast<size_t>(element_num))
    return false;
  for (size_t k = 0; k < npe * element_num; k++)
    if (ele_node[k] < 1 || ele_node[k] > point_num) return false;
  return true;
}

bool write_collection(const std::string& path, const std::vector<VtkFrame>& frames) {
  return write_file_safely(path, [&](std::FILE* out) {
    std::fputs(
        "<?xml version=\"1.0\"?>\n<VTKFile type=\"Collection\" version=\"0.1\" "
        "byte_order=\"LittleEndian\">\n<Collection>\n",
        out);
    // 17 significant digits bring a double back exactly; with fewer, timesteps one nextafter step
    // apart could print alike.
    for (const VtkFrame& f : frames)
      std::fprintf(out, "<DataSet timestep=\"%.17g\" part=\"0\" file=\"%s\"/>\n", f.timestep,
                   xml_escaped(f.file).c_str());
    std::fputs("</Collection>\n</VTKFile>\n", out);
  });
}

// Writes one grid per set and the collection naming them.
bool write_grids(const std::string& dir, const std::vector<ResultSet>& sets,
                 std::vector<VtkFrame>* frames_out) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (!std::filesystem::is_directory(dir)) {
    report_error("ERROR: VTK export: the folder %s cannot be created\n", dir.c_str());
    return false;
  }
  const Mesh mesh = mesh_arrays();
  const std::string stem = model_stem();
  std::vector<VtkFrame> frames;
  for (size_t k = 0; k < sets.size(); k++) {
    // The collection stores bare file names, relative to its own folder, so the export folder can
    // be moved as a whole.
    const std::string file = stem + "_" + std::to_string(k) + ".vtu";
    if (!write_vtu(dir + "/" + file, mesh, sets[k])) return false;
    frames.push_back({file, sets[k].timestep});
  }
  if (!write_collection(dir + "/" + stem + ".pvd", frames)) return false;
  if (run_history.row_count() > 0 &&
      !write_history_file(dir + "/history_" + stem + ".csv", run_history))
    return false;
  std::printf("VTK export: %zu grid(s) and %s/%s.pvd written\n", frames.size(), dir.c_str(),
              stem.c_str());
  // Set on success only; after false the caller's list is unchanged.
  if (frames_out) *frames_out = frames;
  return true;
}

bool report_no_mesh() {
  report_error(
      "ERROR: VTK export: the model store holds no complete mesh (point_num=%d, "
      "element_num=%d); nothing is written\n",
      point_num, element_num);
  return false;
}

}  // namespace

// The result sets are gathered before any file is touched, so mismatched arrays leave an existing
// export as it was.
bool write_vtk_results(const std::string& dir, std::vector<VtkFrame>* frames_out) {
  if (!mesh_is_consistent()) return report_no_mesh();
  std::vector<ResultSet> sets;
  if (!result_sets(sets)) {
    report_error(
        "ERROR: VTK export: the result arrays do not match mode_num=%d for ana_type=%d; "
        "nothing is written\n",
        mode_num, code_number(ana_type));
    return false;
  }
  return write_grids(dir, sets, frames_out);
}

// One default ResultSet makes one grid: no point arrays, no field data because field_name is
// empty, and timestep 0. The result arrays are not looked at, but write_grids still adds the
// history table if run_history has rows.
bool write_vtk_mesh(const std::string& dir, std::vector<VtkFrame>* frames_out) {
  if (!mesh_is_consistent()) return report_no_mesh();
  return write_grids(dir, {ResultSet{}}, frames_out);
}

}  // namespace quarzel
