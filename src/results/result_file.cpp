/*
 * Writes the complete result file from the model store: the mesh, the result sets, the part, load
 * and support definitions, and closing tables per node and element. All of it depends on a check
 * made beforehand, which compares every array with the count that will drive its loop, because the
 * writers themselves index without testing. The four section writers then run in a fixed order on
 * one open file and echo each section's name to the console as they go. A refused store leaves no
 * call to the file publisher and marks the group, if there is one, as incomplete.
 */
#include "results/result_file.h"

#include <cstdio>
#include <string>
#include <vector>

#include "model/model_store.h"
#include "model/report.h"
#include "results/result_text.h"

namespace quarzel {

namespace {

// One line of the size check: an array's name for the message, the values it holds and the values
// its count asks for. need is signed so that a negative count stays visible as such.
struct Need {
  const char* what;
  std::size_t have;
  long long need;
};

// The writer reads every array up to the length its count gives; a store whose arrays are
// shorter (or whose counts are negative) cannot be written.
bool store_is_writable() {
  const long long npe = nodes_per_element();
  const long long f = fn;
  // A negative mode_num is taken as 0 here, because the cast would turn it into a huge size. It is
  // caught later, by the n_freq line of the table.
  bool order_ok = mode_order.size() >= static_cast<std::size_t>(mode_num > 0 ? mode_num : 0);
  // Only the range of each entry is tested. The entries are used as indices into the result sets,
  // so one outside 0 to mode_num - 1 would read beyond the arrays.
  for (int i = 0; order_ok && i < mode_num; ++i)
    order_ok = mode_order[i] >= 0 && mode_order[i] < mode_num;
  if (!order_ok) {
    std::printf(
        "RESULT FILE NOT WRITTEN: mode_order does not hold a result set number below "
        "mode_num=%d for every result set\n",
        mode_num);
    return false;
  }
  // The array sizes below are partly counted in fn and partly in nodes, so the two have to agree
  // before the table means anything.
  if (fn != 3 * point_num) {
    report_error("RESULT FILE NOT WRITTEN: fn=%d is not 3 x point_num=%d\n", fn, point_num);
    return false;
  }
  // An array that gains a writer below needs a line here as well. With 4 nodes and 2 result sets
  // fn is 12, so mode_vec must hold 24 values and, in a nonlinear static analysis, node_stress
  // 120. For other analyses node_stress is entered as 0 of 0, since its table is not written.
  const Need needs[] = {
      {"node_xyz", node_xyz.size(), 3LL * point_num},
      {"ele_node", ele_node.size(), npe * element_num},
      {"n_freq", n_freq.size(), mode_num},
      {"mode_vec", mode_vec.size(), f * mode_num},
      {"node_stress", ana_type == AnalysisType::nonlinear_static ? node_stress.size() : 0,
       ana_type == AnalysisType::nonlinear_static ? 5 * f * mode_num : 0},
      {"part_o", part_o.size(), part_num_o},
      {"part", part.size(), part_num},
      {"bc", bc.size(), bc_num},
      {"force", force.size(), force_num},
      {"rigid_element", rigid_element.size(), rigid_element_num},
      {"rigid_force", rigid_force.size(), rigid_force_num},
      {"node_n_dir", node_n_dir.size(), 3LL * point_num},
      {"p_ele_part_id", p_ele_part_id.size(), element_num},
  };
  for (const Need& n : needs) {
    // An array longer than its count passes; just the counted part is written. The sign is tested
    // first, as any size would satisfy a negative need.
    if (n.need < 0 || static_cast<long long>(n.have) < n.need) {
      std::printf("RESULT FILE NOT WRITTEN: %s holds %zu values, its count needs %lld\n", n.what,
                  n.have, n.need);
      return false;
    }
  }
  return true;
}

// The line carries no field names, so a value is known by its place alone, and moving or adding
// one changes the file format. %e keeps seven significant digits: 0.123456789 becomes
// 1.234568e-01.
void write_part_line(std::FILE* fp, const PartInfo& p) {
  std::fprintf(fp,
               "%d  %s  %s  %e %e %e  %s  %d  %s  %d  %e %e %e %e %e %e  %d %d %d %d %d %d  %e %e "
               "%e  %e %e %e  %d\n",
               p.id, token_text(p.name).c_str(), token_text(p.color).c_str(), p.color_rgb[0],
               p.color_rgb[1], p.color_rgb[2], token_text(p.material).c_str(), p.material_id,
               token_text(p.part_type_name).c_str(), p.part_type, p.size[0], p.size[1], p.size[2],
               p.size[3], p.size[4], p.size[5], p.div[0], p.div[1], p.div[2], p.div[3], p.div[4],
               p.div[5], p.origin[0], p.origin[1], p.origin[2], p.euler_ang[0], p.euler_ang[1],
               p.euler_ang[2], p.visible);
}

void write_bc_line(std::FILE* fp, const BoundaryCondition& b) {
  std::fprintf(fp, "%d  %s  %s  %s  %d %d  %e %e %e %e %e %e\n", b.id, token_text(b.name).c_str(),
               token_text(b.plane).c_str(), token_text(b.region).c_str(), code_number(b.axis),
               code_number(b.kind), b.value[0], b.value[1], b.value[2], b.value[3], b.value[4],
               b.value[5]);
}

// The type and the direction each appear twice, as a name and as the number behind it, so both
// should be kept in step when a load is changed.
void write_force_line(std::FILE* fp, const ApplyForce& f) {
  std::fprintf(fp, "%d  %s  %s %d  %s %d  %e  %e %e %e  %e %e %e %e %e %e  %d\n", f.id,
               token_text(f.name).c_str(), token_text(f.type_name).c_str(), code_number(f.type),
               token_text(f.dir_name).c_str(), f.dir, f.value, f.point[0], f.point[1], f.point[2],
               f.area[0], f.area[1], f.area[2], f.area[3], f.area[4], f.area[5], f.node);
}

void write_rigid_element_line(std::FILE* fp, const RigidElement& e) {
  std::fprintf(fp, "%d  %s  %s %d  %e %e %e  %e %e %e %e %e %e\n", e.id, token_text(e.name).c_str(),
               token_text(e.region_name).c_str(), e.round, e.point[0], e.point[1], e.point[2],
               e.region[0], e.region[1], e.region[2], e.region[3], e.region[4], e.region[5]);
}

void write_rigid_force_line(std::FILE* fp, const RigidForce& f) {
  std::fprintf(fp, "%d  %s  %s  %s  %d  %e\n", f.id, token_text(f.name).c_str(),
               token_text(f.rigid_name).c_str(), token_text(f.dir_name).c_str(), f.dir, f.value);
}

// Columns in display order: column i is the result set mode_order[i].
void write_results(std::FILE* fp) {
  std::fprintf(fp, "%%\nmode_num\n%d\n", mode_num);
  std::printf("   mode_num\n");
  std::fprintf(fp, "%%\nn_freq\n");
  // With mode_order 2, 0, 1 the first line is n_freq[2]. The frequencies must follow the same
  // order as the vector columns, or a column would be paired with another set's frequency.
  for (int i = 0; i < mode_num; ++i) std::fprintf(fp, "%e\n", n_freq[mode_order[i]]);
  std::printf("   n_freq\n");
  std::fprintf(fp, "%%\nmode_vec\n");
  write_mode_vec_table(fp);
  std::printf("   mode_vec\n");
  // This "%" closes mode_vec for every analysis; the stress table, when present, adds one of its
  // own, so the definitions start after a separator either way.
  std::fprintf(fp, "%%\n");
  if (ana_type != AnalysisType::nonlinear_static) return;
  std::fprintf(fp, "node_stress\n");
  write_node_stress_table(fp);
  std::fprintf(fp, "%%\n");
  std::printf("   node_stress\n");
}

// Serves both part lists, which differ in keyword and echo text. The caller passes the count
// separately, and it may be smaller than the vector's size. For a count of 0 the "part_info"
// keyword is left out, but the count and the closing "%" are still written.
void write_parts(std::FILE* fp, const char* keyword, const std::vector<PartInfo>& parts, int count,
                 const char* echo_count, const char* echo_table) {
  std::fprintf(fp, "%s\n%d\n", keyword, count);
  std::printf("   %s\n", echo_count);
  if (count > 0) {
    std::fprintf(fp, "part_info\n");
    for (int i = 0; i < count; ++i) write_part_line(fp, parts[i]);
  }
  std::fprintf(fp, "%%\n");
  std::printf("   %s\n", echo_table);
}

void write_definitions(std::FILE* fp) {
  write_parts(fp, "part_num_o", part_o, part_num_o, "part_num_o", "PART_O");
  write_parts(fp, "part_num", part, part_num, "part_num", "PART");
  std::fprintf(fp, "bc_num\n%d\n", bc_num);
  std::printf("   bc_num\n");
  if (bc_num > 0) {
    std::fprintf(fp, "bc_info\n");
    for (int i = 0; i < bc_num; ++i) write_bc_line(fp, bc[i]);
  }
  std::fprintf(fp, "%%\n");
  std::printf("   B_COND\n");
  std::fprintf(fp, "force_num\n%d\n", force_num);
  std::printf("   force_num\n");
  if (force_num > 0) {
    std::fprintf(fp, "force_info\n");
    for (int i = 0; i < force_num; ++i) write_force_line(fp, force[i]);
  }
  std::fprintf(fp, "%%\n");
  std::printf("   A_FORCE\n");
  // Unlike the sections above, the two rigid blocks vanish entirely when empty, without even a
  // count. Their keyword also comes before the count, not after it.
  if (rigid_element_num > 0) {
    std::fprintf(fp, "rigid_element_info\n%d\n", rigid_element_num);
    for (int i = 0; i < rigid_element_num; ++i) write_rigid_element_line(fp, rigid_element[i]);
    std::fprintf(fp, "%%\n");
    std::printf("   R_ELEMENT\n");
  }
  if (rigid_force_num > 0) {
    std::fprintf(fp, "rigid_force_info\n%d\n", rigid_force_num);
    for (int i = 0; i < rigid_force_num; ++i) write_rigid_force_line(fp, rigid_force[i]);
    std::fprintf(fp, "%%\n");
    std::printf("   R_FORCE\n");
  }
}

// Starts directly with its keyword, because the definitions have already ended in a "%".
void write_tail(std::FILE* fp) {
  std::fprintf(fp, "node_n_dir\n");
  // One string is passed to each write_values call of both loops instead of a new one per line.
  std::string line;
  // Three values per node, so node n starts at entry 3n: node 2 is written from entries 6, 7 and
  // 8.
  for (int n = 0; n < point_num; ++n) write_values(fp, line, &node_n_dir[3 * n], 3, "  ");
  std::printf("   node_n_dir\n");
  std::fprintf(fp, "%%\np_ele_part_id\n");
  for (int e = 0; e < element_num; ++e) write_values(fp, line, &p_ele_part_id[e], 1, "");
  std::printf("   p_ele_part_id\n");
  std::fprintf(fp, "%%\nana_type\n%d\n", code_number(ana_type));
  std::printf("   ana_type\n");
  std::fprintf(fp, "%%\n");
  write_size_info(fp);
  std::printf("   size_info\n");
}

bool write_result(FileGroup* group) {
  if (!store_is_writable()) {
    // Tells the group that one of its files is missing, which the return value alone would not do.
    if (group != nullptr) group->complete = false;
    return false;
  }
  return publish_log_file(
      "log/result_",
      [](std::FILE* fp) {
        // Each writer relies on the separator left by the one before it, so the four calls cannot
        // be reordered on their own.
        write_mesh_sections(fp, true);
        write_results(fp);
        write_definitions(fp);
        write_tail(fp);
      },
      group);
}

}  // namespace

std::string result_file_path(const char* model_path) {
  return log_file_path("log/result_", model_path);
}

bool write_result_file() {
  return write_result(nullptr);
}

bool write_result_file_to_group(FileGroup& group) {
  return write_result(&group);
}

}  // namespace quarzel
