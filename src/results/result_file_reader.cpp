// Reading a result file back into the model store. The file is parsed completely into a
// staging copy first; only a file that follows the format to its last "%" replaces the store.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "model/model_reader_rigid.h"
#include "model/model_store.h"
#include "model/report.h"
#include "model/text_field.h"
#include "model/token_cursor.h"
#include "results/result_file.h"
#include "results/result_text.h"

namespace quarzel {

namespace {

// Staging copy that the section readers fill and commit moves out, so one object serves one read
// only. The table sizes follow from the counts: with 2 nodes and 3 modes mode_vec holds 18 values,
// node_n_dir 6 and node_stress, when present, 90.
struct ResultData {
  MeshData mesh;
  int mode_num = 0;
  std::vector<double> n_freq;
  // Stored mode by mode, all 3 * point_num entries of mode 0 first, although a line of the file
  // holds one entry per mode.
  std::vector<double> mode_vec;
  bool has_node_stress = false;
  std::vector<double> node_stress;
  std::vector<PartInfo> part_o;
  std::vector<PartInfo> part;
  std::vector<BoundaryCondition> bc;
  std::vector<ApplyForce> force;
  std::vector<RigidElement> rigid_element;
  std::vector<RigidForce> rigid_force;
  std::vector<double> node_n_dir;
  std::vector<int> p_ele_part_id;
  // Kept as a plain integer until read_tail has checked it against 0..3; commit then makes the
  // typed value.
  int ana_type = 0;
  // The minimum corner is in 0..2 and the maximum corner in 3..5, the order commit_size_info
  // subtracts them in.
  double size_info[6] = {0, 0, 0, 0, 0, 0};
};

// Tokens per part in the room check of read_count: a count of 10 asks for room for 300 tokens,
// which takes at least 599 remaining bytes.
const long long kPartLineTokens = 30;

// The fields are taken strictly in file order. Once ok turns false no further field is read, and
// the parser has already reported the problem.
bool read_part_line(ResultParser& r, PartInfo& p) {
  bool ok =
      r.field(p.id, "part id") && r.field(p.name, "part name") && r.field(p.color, "part colour");
  for (int k = 0; ok && k < 3; ++k) ok = r.field(p.color_rgb[k], "part colour value");
  ok = ok && r.field(p.material, "part material") && r.field(p.material_id, "part material_id") &&
       r.field(p.part_type_name, "part type name") && r.field(p.part_type, "part type");
  for (int k = 0; ok && k < 6; ++k) ok = r.field(p.size[k], "part size");
  for (int k = 0; ok && k < 6; ++k) ok = r.field(p.div[k], "part division");
  for (int k = 0; ok && k < 3; ++k) ok = r.field(p.origin[k], "part origin");
  for (int k = 0; ok && k < 3; ++k) ok = r.field(p.euler_ang[k], "part Euler angle");
  // Read without the echo of field, because the last value of the line is printed with a line end
  // instead of a comma.
  ok = ok && r.read_int(p.visible, "part visible flag");
  if (ok) std::printf(" %d\n", p.visible);
  return ok;
}

// Consumes 12 tokens, the number read_definitions passes to read_table. A field added here changes
// that number too, otherwise the room check no longer matches the line.
bool read_bc_line(ResultParser& r, BoundaryCondition& b) {
  bool ok = r.field(b.id, "bc id") && r.field(b.name, "bc name") && r.field(b.plane, "bc plane") &&
            r.field(b.region, "bc region") && r.code_field(b.axis, 0, 3, "bc axis") &&
            r.code_field(b.kind, 0, 2, "bc kind");
  for (int k = 0; ok && k < 6; ++k) ok = r.field(b.value[k], "bc bound");
  if (ok) std::printf("\n");
  return ok;
}

// Consumes 17 tokens. point_count comes from the mesh section, so the mesh has to be parsed before
// any force.
bool read_force_line(ResultParser& r, ApplyForce& f, int point_count) {
  bool ok = r.field(f.id, "force id") && r.field(f.name, "force name") &&
            r.field(f.type_name, "force type name") && r.code_field(f.type, 0, 1, "force type") &&
            r.field(f.dir_name, "force direction name") && r.field(f.dir, "force direction") &&
            r.range(f.dir, 0, 2, "force direction") && r.field(f.value, "force magnitude");
  for (int k = 0; ok && k < 3; ++k) ok = r.field(f.point[k], "force point");
  for (int k = 0; ok && k < 6; ++k) ok = r.field(f.area[k], "force box");
  // Force nodes count from 0, while the element nodes in read_mesh_sections count from 1. With 8
  // nodes, 0..7 is accepted here and 8 is refused.
  ok = ok && r.field(f.node, "force node") && r.range(f.node, 0, point_count - 1, "force node");
  if (ok) std::printf("\n");
  return ok;
}

// Consumes 13 tokens: four descriptive fields, three point coordinates and six region values.
bool read_rigid_element_line(ResultParser& r, RigidElement& e) {
  bool ok = r.field(e.id, "rigid element id") && r.field(e.name, "rigid element name") &&
            r.field(e.region_name, "rigid element region name") &&
            r.field(e.round, "rigid element round flag");
  for (int k = 0; ok && k < 3; ++k) ok = r.field(e.point[k], "rigid element point");
  for (int k = 0; ok && k < 6; ++k) ok = r.field(e.region[k], "rigid element region");
  if (ok) std::printf("\n");
  return ok;
}

// Consumes 6 tokens. The direction may be 0..5 here, against 0..2 for an applied force.
bool read_rigid_force_line(ResultParser& r, RigidForce& f) {
  const bool ok = r.field(f.id, "rigid force id") && r.field(f.name, "rigid force name") &&
                  r.field(f.rigid_name, "rigid force element") &&
                  r.field(f.dir_name, "rigid force direction name") &&
                  r.field(f.dir, "rigid force direction") &&
                  r.range(f.dir, 0, 5, "rigid force direction") &&
                  r.field(f.value, "rigid force magnitude");
  if (ok) std::printf("\n");
  return ok;
}

// Reads the frequencies, the vectors and the optional stress table. On success the keyword after
// them is left in r.token, where read_part_table looks for it.
bool read_vectors(ResultParser& r, ResultData& d) {
  const long long lines = 3LL * d.mesh.point_num;
  if (!r.separator() || !r.expect("mode_num")) return false;
  std::printf("%s\n", "mode_num");
  // Each result set brings a frequency and one value per line of the vector table.
  if (!r.read_count(d.mode_num, "mode_num", lines + 1)) return false;
  std::printf("%d\n,", d.mode_num);
  if (!r.separator() || !r.expect("n_freq")) return false;
  std::printf("str=%s\n", "n_freq");
  // The check on mode_num covers both tables: mode_num * (lines + 1) tokens must fit in the rest
  // of the file, so neither resize can be driven by an absurd count.
  d.n_freq.resize(d.mode_num);
  for (int i = 0; i < d.mode_num; ++i) {
    if (!r.read_double(d.n_freq[i], "a frequency")) return false;
    std::printf("%d,%f\n", i, d.n_freq[i]);
  }
  if (!r.separator() || !r.expect("mode_vec")) return false;
  std::printf("str=%s\n", "mode_vec");
  d.mode_vec.resize(static_cast<std::size_t>(lines) * d.mode_num);
  for (long long j = 0; j < lines; ++j) {
    for (int i = 0; i < d.mode_num; ++i) {
      if (!r.read_double(d.mode_vec[i * lines + j], "a mode_vec value")) return false;
    }
  }
  if (!r.separator() || !r.next("node_stress or part_num_o")) return false;
  // Another keyword is no error at this point, since the stress table is optional; read_part_table
  // decides whether the token is the one it needs.
  if (r.token != "node_stress") return true;
  std::printf("str=%s\n", "node_stress");
  const long long columns = 5LL * d.mode_num;
  // The check on mode_num allowed only for the frequencies and mode_vec. This table is five times
  // as large as mode_vec and needs its own check before the resize.
  if (!r.table_fits(columns * lines, "node_stress")) return false;
  d.has_node_stress = true;
  d.node_stress.resize(static_cast<std::size_t>(columns * lines));
  for (long long j = 0; j < lines; ++j) {
    for (long long i = 0; i < columns; ++i) {
      if (!r.read_double(d.node_stress[i * lines + j], "a node_stress value")) return false;
    }
  }
  return r.separator() && r.next("part_num_o");
}

// The keyword is already in r.token.
bool read_part_table(ResultParser& r, const char* keyword, std::vector<PartInfo>& parts) {
  // The caller fetches the keyword, because after read_vectors it has already been consumed while
  // looking for the optional stress table.
  if (r.token != keyword)
    return r.fail(std::string("expected \"") + keyword + "\", found \"" + r.token + "\"");
  std::printf("%s\n", keyword);
  int count = 0;
  if (!r.read_count(count, keyword, kPartLineTokens)) return false;
  std::printf("%d\n", count);
  parts.assign(count, PartInfo{});
  // With a count of 0 the word part_info is absent and the closing "%" follows the count directly.
  if (count > 0 && !r.expect("part_info")) return false;
  for (PartInfo& p : parts) {
    if (!read_part_line(r, p)) return false;
  }
  return r.separator();
}

// Common shape of the bc and force tables: count word, count, info word, records, "%". Unlike
// read_part_table it fetches the count word itself. read_line gets only the record, so the
// caller's lambda brings the parser and anything else the line needs.
template <typename Record, typename LineReader>
bool read_table(ResultParser& r, const char* count_word, const char* info_word,
                long long tokens_each, const char* count_echo, std::vector<Record>& records,
                LineReader read_line) {
  if (!r.expect(count_word)) return false;
  std::printf("%s\n", count_word);
  int count = 0;
  if (!r.read_count(count, count_word, tokens_each)) return false;
  // count_echo is used as the printf format and must contain exactly one %d; the two callers
  // differ in what follows the number.
  std::printf(count_echo, count);
  records.assign(count, Record{});
  if (count > 0) {
    if (!r.expect(info_word)) return false;
    std::printf("%s\n", info_word);
  }
  for (Record& rec : records) {
    if (!read_line(rec)) return false;
  }
  return r.separator();
}

// Reads parts, boundary conditions, forces and the optional rigid sections. On success the first
// keyword after them is in r.token for read_tail.
bool read_definitions(ResultParser& r, ResultData& d) {
  if (!read_part_table(r, "part_num_o", d.part_o) || !r.next("part_num") ||
      !read_part_table(r, "part_num", d.part)) {
    return false;
  }
  if (!read_table(r, "bc_num", "bc_info", 12, "%d\n,", d.bc,
                  [&](BoundaryCondition& b) { return read_bc_line(r, b); }) ||
      !read_table(r, "force_num", "force_info", 17, "%d\n", d.force,
                  [&](ApplyForce& f) { return read_force_line(r, f, d.mesh.point_num); })) {
    return false;
  }
  // Three keywords can follow the forces: either rigid section or node_n_dir. The token is
  // therefore fetched without a test and compared below.
  if (!r.next("node_n_dir")) return false;
  std::printf("%s\n", r.token.c_str());
  int count = 0;
  if (r.token == "rigid_element_info") {
    // In the rigid sections the count follows the section keyword directly, without a separate
    // count word.
    if (!r.read_count(count, "the rigid element count", 13)) return false;
    std::printf("%d\n", count);
    d.rigid_element.assign(count, RigidElement{});
    for (RigidElement& e : d.rigid_element) {
      if (!read_rigid_element_line(r, e)) return false;
    }
    if (!r.separator() || !r.next("node_n_dir")) return false;
  }
  // Tested after the element section, so the order is fixed: a rigid_element_info that comes after
  // the rigid forces ends in read_tail as an unexpected keyword.
  if (r.token == "rigid_force_info") {
    if (!r.read_count(count, "the rigid force count", 6)) return false;
    std::printf("%d\n", count);
    d.rigid_force.assign(count, RigidForce{});
    for (RigidForce& f : d.rigid_force) {
      if (!read_rigid_force_line(r, f)) return false;
    }
    if (!r.separator() || !r.next("node_n_dir")) return false;
  }
  return true;
}

bool read_tail(ResultParser& r, ResultData& d) {
  if (r.token != "node_n_dir") return r.fail("expected \"node_n_dir\", found \"" + r.token + "\"");
  std::printf("%s\n", "node_n_dir");
  // No new room check is made, as point_num already passed one and as many coordinates were really
  // read from the file.
  d.node_n_dir.resize(3 * static_cast<std::size_t>(d.mesh.point_num));
  for (double& v : d.node_n_dir) {
    if (!r.read_double(v, "a node_n_dir value")) return false;
  }
  if (!r.separator() || !r.expect("p_ele_part_id")) return false;
  std::printf("%s\n", "p_ele_part_id");
  d.p_ele_part_id.resize(d.mesh.element_num);
  // Bounds the part index of each element: with 3 parts 0..2 is accepted, and without parts any
  // value from 0 up.
  const int parts = static_cast<int>(d.part.size());
  for (int& id : d.p_ele_part_id) {
    if (!r.read_int(id, "a p_ele_part_id value")) return false;
    // An element belongs to one of the parts when the file has parts.
    if (!r.range(id, 0, parts > 0 ? parts - 1 : INT_MAX, "p_ele_part_id")) return false;
  }
  if (!r.separator() || !r.expect("ana_type")) return false;
  std::printf("%s\n", "ana_type");
  if (!r.read_int(d.ana_type, "ana_type") || !r.range(d.ana_type, 0, 3, "ana_type")) return false;
  std::printf("%d\n", d.ana_type);
  if (!r.separator() || !r.expect("size_info")) return false;
  std::printf("%s\n", "size_info");
  for (int corner = 0; corner < 2; ++corner) {
    double* c = &d.size_info[3 * corner];
    for (int k = 0; k < 3; ++k) {
      if (!r.read_double(c[k], "a size_info value")) return false;
    }
    std::printf("%f,%f,%f\n,", c[0], c[1], c[2]);
  }
  return r.separator();
}

// Replaces the store after a complete parse. It tests no values itself and relies on the ranges
// the section readers enforced.
void commit(ResultData& d) {
  commit_mesh(d.mesh);
  mode_num = d.mode_num;
  n_freq.swap(d.n_freq);
  // write_mode_vec_table writes the vectors in mode_order sequence, so a file's columns are
  // already ordered. The identity order keeps them as they were read.
  mode_order.resize(mode_num);
  for (int i = 0; i < mode_num; ++i) mode_order[i] = i;
  mode_vec.swap(d.mode_vec);
  if (d.has_node_stress) node_stress.swap(d.node_stress);
  // The size has to be taken before the swap, because afterwards d.part_o holds the store's
  // previous records. The same goes for the tables below.
  part_num_o = static_cast<int>(d.part_o.size());
  part_o.swap(d.part_o);
  part_num = static_cast<int>(d.part.size());
  part.swap(d.part);
  bc_num = static_cast<int>(d.bc.size());
  bc.swap(d.bc);
  force_num = static_cast<int>(d.force.size());
  force.swap(d.force);
  // The writer leaves the rigid sections out when they are empty.
  rigid_element_num = static_cast<int>(d.rigid_element.size());
  rigid_element.swap(d.rigid_element);
  rigid_force_num = static_cast<int>(d.rigid_force.size());
  rigid_force.swap(d.rigid_force);
  node_n_dir.swap(d.node_n_dir);
  p_ele_part_id.swap(d.p_ele_part_id);
  // The cast relies on the 0..3 check in read_tail.
  ana_type = static_cast<AnalysisType>(d.ana_type);
  commit_size_info(d.size_info);
}

}  // namespace

// Parses into a local ResultData and touches the model arrays only in commit, so an early return
// just drops the partial copy.
bool read_result_file() {
  assert_store_owner();
  std::printf("----------read_data-----------\n");
  ResultParser r;
  if (!ask_result_path(r.file)) return false;
  if (!load_text_file(r.file.c_str(), r.cursor)) {
    report_error("FILE OPEN ERROR\n");
    return false;
  }
  std::printf("FILE OPEN !!\n");
  ResultData d;
  // The order is that of the file and also of the dependencies: the mesh gives the node count for
  // vectors and forces, and the part table gives the index limit for read_tail. The parser has
  // already reported a failure, so none is printed here.
  if (!read_mesh_sections(r, d.mesh) || !read_vectors(r, d) || !read_definitions(r, d) ||
      !read_tail(r, d))
    return false;
  commit(d);
  // Runs after commit, when the store already holds the new records.
  relink_rigid_combines(r.file);
  std::printf("FILE CLOSE !!\n");
  return true;
}

}  // namespace quarzel
