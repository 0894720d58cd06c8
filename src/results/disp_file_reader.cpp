// Reading a displacement history back onto the loaded model. The file is parsed completely
// into a staging copy first; only a file of this model that follows the format to its last "%"
// replaces the store's mesh and results.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "model/explicit_tables.h"
#include "model/model_store.h"
#include "model/report.h"
#include "results/disp_file.h"
#include "results/result_text.h"

namespace quarzel {

namespace {

// Staging copy of one file. The values stay here until the last separator has been read, so a
// parse error at any point leaves the store alone.
struct DispData {
  MeshData mesh;
  int mode_num = 0;
  std::vector<double> mode_vec;
  int ana_type = 0;
  std::vector<double> node_stress;
  double size_info[6] = {0, 0, 0, 0, 0, 0};
};

// Line j of a table holds entry j of `columns` vectors of `lines` values each.
bool read_columns(ResultParser& r, std::vector<double>& v, long long lines, long long columns,
                  const char* what) {
  // The size is put to the parser before the resize, so a count it refuses never leads to an
  // allocation.
  if (!r.table_fits(lines * columns, what)) return false;
  v.resize(static_cast<std::size_t>(lines * columns));
  // The file runs across the columns while memory holds one vector after the other. With 12 lines
  // and 2 columns, the second value on the first line goes to v[12].
  for (long long j = 0; j < lines; ++j)
    for (long long i = 0; i < columns; ++i)
      if (!r.read_double(v[i * lines + j], what)) return false;
  return true;
}

bool read_steps(ResultParser& r, DispData& d) {
  // Three lines per node, one for each displacement component; the mesh must therefore have been
  // read before the steps.
  const long long lines = 3LL * d.mesh.point_num;
  if (!r.separator() || !r.expect("mode_num") || !r.read_count(d.mode_num, "mode_num", lines))
    return false;
  std::printf("mode_num:%d\n", d.mode_num);
  if (!r.separator() || !r.expect("mode_vec") ||
      !read_columns(r, d.mode_vec, lines, d.mode_num, "a mode_vec value"))
    return false;
  if (!r.separator() || !r.expect("ana_type") || !r.read_int(d.ana_type, "ana_type") ||
      !r.range(d.ana_type, 0, 3, "ana_type"))
    return false;
  std::printf("ana_type:%d\n", d.ana_type);
  if (!r.separator()) return false;
  if (is_history(static_cast<AnalysisType>(d.ana_type))) {
    // Each step has 5 stress vectors of the same length as its displacement vector, hence 5 times
    // mode_num columns.
    if (!r.expect("node_stress") ||
        !read_columns(r, d.node_stress, lines, 5LL * d.mode_num, "a node_stress value") ||
        !r.separator())
      return false;
  }
  if (!r.expect("size_info")) return false;
  for (int corner = 0; corner < 2; ++corner) {
    // The six values are two points of three coordinates: corner 0 fills entries 0 to 2, corner 1
    // entries 3 to 5.
    double* c = &d.size_info[3 * corner];
    for (int k = 0; k < 3; ++k)
      if (!r.read_double(c[k], "a size_info value")) return false;
    std::printf("%f,%f,%f\n", c[0], c[1], c[2]);
  }
  return r.separator();
}

// Runs only after the whole file has been accepted. The swaps hand over the large tables without
// copying and leave the store's former ones in d, which is discarded.
void commit(DispData& d) {
  commit_mesh(d.mesh);
  mode_num = d.mode_num;
  mode_order.resize(mode_num);
  // The file's columns are taken in the order they stand, so the display order starts as 0, 1, 2
  // and so on.
  for (int i = 0; i < mode_num; ++i) mode_order[i] = i;
  mode_vec.swap(d.mode_vec);
  ana_type = static_cast<AnalysisType>(d.ana_type);
  if (ana_type == AnalysisType::nonlinear_static || ana_type == AnalysisType::explicit_dynamics)
    node_stress.swap(d.node_stress);
  // A history has no frequencies; every per-step table keeps mode_num rows.
  n_freq.assign(mode_num, 0.0);
  commit_size_info(d.size_info);
}

// Uses the timing values already in the store, not any from the file. When they give no whole
// steps, end_time stays as it is and the read still counts as successful.
void rebuild_explicit_timing() {
  ExplicitTiming t;
  if (!explicit_timing(end_time, d_time, output_frequency, t)) {
    std::printf(
        "the explicit timing is not rebuilt: d_time=%e and output_frequency=%d of the "
        "analysis information do not give whole steps up to end_time=%e\n",
        d_time, output_frequency, end_time);
    return;
  }
  std::printf("time_num = %d\n", t.time_num);
  std::printf("out_time_num = %d\n", t.out_time_num);
  end_time = t.end_time;
}

}  // namespace

// For end = 1.0, dt = 0.3 and frequency = 2 there are 3 whole steps, so time_num is 4 with the
// start counted, out_time_num is floor(1.0 / 0.6) + 1 = 2 and end_time becomes 0.9. On failure t
// is not written.
bool explicit_timing(double end, double dt, int frequency, ExplicitTiming& t) {
  // The comparisons are negated so that a NaN, which fails every comparison, is refused too.
  if (!(dt > 0.0) || frequency <= 0 || !(end >= 0.0)) return false;
  const double steps = std::trunc(end / dt);
  const double frames = std::floor(end / (dt * frequency)) + 1;
  // Must come before the casts, since converting a double outside the range of int is undefined;
  // an infinite quotient also stops here.
  if (!(steps + 1 <= INT_MAX) || !(frames <= INT_MAX)) return false;
  t.time_num = static_cast<int>(steps) + 1;
  t.out_time_num = static_cast<int>(frames);
  t.end_time = steps * dt;
  return true;
}

bool read_disp_file() {
  assert_store_owner();
  std::printf("----------read_data-----------\n");
  ResultParser r;
  r.kind = "DISP FILE";
  if (!ask_result_path(r.file)) return false;
  if (!load_text_file(r.file.c_str(), r.cursor)) {
    report_error("FILE OPEN ERROR\n");
    return false;
  }
  std::printf("FILE OPEN !!\n");
  DispData d;
  if (!read_mesh_sections(r, d.mesh, true) || !read_steps(r, d)) return false;
  commit(d);
  std::printf("FILE CLOSE !!\n");
  // Has to follow the commit, which sets the ana_type tested here.
  if (ana_type == AnalysisType::explicit_dynamics) rebuild_explicit_timing();
  return true;
}

}  // namespace quarzel
