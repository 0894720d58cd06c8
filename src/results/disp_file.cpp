/*
 * Writes the model store's mesh, step vectors and, for the two history analyses, nodal stresses as
 * a text file of sections divided by "%" lines. Each write first checks the store's arrays against
 * its counts, then hands a callback to publish_log_file that writes the mesh before the steps. A
 * failed run goes the same way under another prefix, after the store's step count has been cut to
 * the steps worth keeping.
 */
#include "results/disp_file.h"

#include <cstdio>
#include <string>
#include <vector>

#include "model/model_store.h"
#include "model/report.h"
#include "results/result_text.h"

namespace quarzel {

namespace {

bool has_node_stress() {
  return ana_type == AnalysisType::nonlinear_static || ana_type == AnalysisType::explicit_dynamics;
}

// The writer reads every array up to the length its count gives.
bool store_is_writable() {
  // The products below are formed in 64 bits, since fn times the steps times 5 can pass the range
  // of an int.
  const long long f = fn, steps = mode_num;
  bool order_ok = mode_num >= 0 && mode_order.size() >= static_cast<std::size_t>(mode_num);
  for (int i = 0; order_ok && i < mode_num; ++i)
    order_ok = mode_order[i] >= 0 && mode_order[i] < mode_num;
  // With 4 nodes and 2 steps fn is 12, so mode_vec needs 24 values and node_stress, at 5 per
  // degree of freedom and step, 120.
  const bool sizes_ok =
      fn == 3 * point_num && node_xyz.size() >= static_cast<std::size_t>(f) &&
      ele_node.size() >= static_cast<std::size_t>(nodes_per_element()) * element_num &&
      static_cast<long long>(mode_vec.size()) >= f * steps &&
      (!has_node_stress() || static_cast<long long>(node_stress.size()) >= 5 * f * steps);
  if (order_ok && sizes_ok) return true;
  std::printf(
      "DISP FILE NOT WRITTEN: the results in memory do not match point_num=%d, "
      "element_num=%d, mode_num=%d, fn=%d\n",
      point_num, element_num, mode_num, fn);
  return false;
}

// The order of sections is the one read_steps expects, so a change here needs the same change
// there. ana_type comes before node_stress because the reader decides from it whether a stress
// table follows.
void write_steps(std::FILE* fp) {
  std::fprintf(fp, "%%\nmode_num\n%d\n", mode_num);
  std::printf("   mode_num\n");
  std::fprintf(fp, "%%\nmode_vec\n");
  write_mode_vec_table(fp);
  std::printf("   mode_vec\n");
  std::fprintf(fp, "%%\nana_type\n%d\n%%\n", code_number(ana_type));
  std::printf("   ana_type\n");
  if (has_node_stress()) {
    std::fprintf(fp, "node_stress\n");
    write_node_stress_table(fp);
    std::fprintf(fp, "%%\n");
    std::printf("   node_stress\n");
  }
  write_size_info(fp);
  std::printf("   size_info\n");
}

constexpr const char* kFailedPrefix = "log/failed_disp_";

bool write_history(const char* prefix, FileGroup* group) {
  if (!store_is_writable()) {
    // The group has to learn of the refusal here, as publish_log_file is not reached.
    if (group != nullptr) group->complete = false;
    return false;
  }
  return publish_log_file(
      prefix,
      [](std::FILE* fp) {
        write_mesh_sections(fp, false);
        write_steps(fp);
      },
      group);
}

}  // namespace

std::string disp_file_path(const char* model_path) {
  return log_file_path("log/disp_", model_path);
}

bool write_disp_file() {
  return write_history("log/disp_", nullptr);
}

bool write_disp_file_to_group(FileGroup& group) {
  return write_history("log/disp_", &group);
}

std::string failed_disp_file_path(const char* model_path) {
  return log_file_path(kFailedPrefix, model_path);
}

bool write_failed_run_history(int kept, const char* steps) {
  const std::string kept_file = failed_disp_file_path(model_file_name);
  const std::string history = disp_file_path(model_file_name);
  // Having nothing to keep counts as success, and mode_num is not touched.
  if (kept <= 0) {
    report_error("The run failed: no %s before the failure are kept; %s is left as it was\n", steps,
                 history.c_str());
    return true;
  }
  // This shortens the store itself, and mode_num keeps the new value after the call, even when the
  // write fails. The arrays may stay longer, but the first kept entries of mode_order must now all
  // be below kept or the write is refused.
  mode_num = kept;
  if (!write_history(kFailedPrefix, nullptr)) return false;
  std::printf(
      "The run failed: the %d %s before the failure are written to %s; %s is left as it was\n",
      kept, steps, kept_file.c_str(), history.c_str());
  return true;
}

}  // namespace quarzel
