// Explicit-dynamics runs on block models: the analysis settings, velocity and wall records, and
// stepping a run one step at a time so that a test can look at its state between steps.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "analysis/explicit_run.h"
#include "analysis/explicit_state.h"
#include "common/scoped_work_dir.h"
#include "common/store_reset.h"
#include "model/analysis_info.h"
#include "model/explicit_tables.h"
#include "model/model_reader.h"
#include "model/model_store.h"
#include "model/settings.h"
#include "test_static_models.h"

namespace quarzel_test {

// Settings of a run on a model built from the start-up store (reset_store): no damping, gravity,
// plasticity, walls or contact unless a test adds them.
inline void explicit_settings(double dt, double end, int out_freq) {
  using namespace quarzel;
  d_time = dt;
  end_time = end;
  output_frequency = out_freq;
  gravity_axis = -1;
  N_THREADS = 2;
  ana_type = AnalysisType::explicit_dynamics;
  ti_current = 1;
}

// A box of nodes [lo, hi] on each axis given the velocity expression along dir (0..2).
inline quarzel::VelocityCondition box_velocity(int dir, const char* value,
                                               const std::array<double, 6>& box) {
  quarzel::VelocityCondition v{};
  v.dir = dir;
  v.target = 1;
  std::snprintf(v.value_expr, sizeof v.value_expr, "%s", value);
  std::copy(box.begin(), box.end(), v.area);
  return v;
}

// A rigid element "end" of the nodes with x <= x_end about the point centre, driven along x by
// the force expression: the only rigid element and force of the model.
inline void push_rigid_end(double x_end, const std::array<double, 3>& centre, const char* force) {
  using namespace quarzel;
  RigidElement re{};
  std::strcpy(re.name, "end");
  const double region[6] = {-1, x_end, -1, 1, -1, 1};
  std::copy(region, region + 6, re.region);
  std::copy(centre.begin(), centre.end(), re.point);
  rigid_element.assign(1, re);
  rigid_element_num = 1;
  RigidForce rf{};
  std::strcpy(rf.rigid_name, "end");
  rf.dir = 0;
  std::snprintf(rf.value_expr, sizeof rf.value_expr, "%s", force);
  rigid_force.assign(1, rf);
  rigid_force_num = 1;
}

inline void add_initial_velocity(const quarzel::VelocityCondition& v) {
  quarzel::initial_velocity.push_back(v);
  quarzel::initial_velocity_num = static_cast<int>(quarzel::initial_velocity.size());
}

inline void add_velocity_input(const quarzel::VelocityCondition& v) {
  quarzel::velocity_input.push_back(v);
  quarzel::velocity_input_num = static_cast<int>(quarzel::velocity_input.size());
}

// A plane wall normal to `axis` at `level` over [-big, big] on the other axes; the solid lies
// below the plane for side +1.
inline void add_plane_wall(int axis, double level, int side, double layer, double friction,
                           double damping, double penalty, const char* motion = "0") {
  quarzel::RigidWall w{};
  w.wall_type = 1;
  w.axis = axis;
  w.side = side;
  const double p[4] = {layer, friction, damping, penalty};
  std::copy(p, p + 4, w.param);
  for (int a = 0; a < 3; a++) {
    w.region[2 * a] = -1e3;
    w.region[2 * a + 1] = 1e3;
  }
  w.region[2 * axis] = w.region[2 * axis + 1] = level;
  for (int a = 0; a < 3; a++) std::snprintf(w.motion_expr[a], sizeof w.motion_expr[a], "0");
  std::snprintf(w.motion_expr[axis], sizeof w.motion_expr[axis], "%s", motion);
  quarzel::rigid_wall.push_back(w);
  quarzel::rigid_wall_num = static_cast<int>(quarzel::rigid_wall.size());
}

// Plasticity on for material 0 with shear modulus G and yield stress Sy.
inline void plastic_material(double G, double Sy) {
  quarzel::plastic_analysis = 1;
  quarzel::material[0].G = G;
  quarzel::material[0].Sy = Sy;
}

// A box force of total `value` (an expression) along dir on the nodes in box.
inline void add_box_force(int dir, const char* value, const std::array<double, 6>& box) {
  add_area_force(dir, 0.0, box);
  std::snprintf(quarzel::force.back().value_expr, sizeof quarzel::force.back().value_expr, "%s",
                value);
}

// The run's console, quiet.
struct QuietRun {
  QuietRun() { testing::internal::CaptureStdout(); }
  std::string log() {
    return done ? text : (done = true, text = testing::internal::GetCapturedStdout());
  }
  ~QuietRun() { log(); }
  bool done = false;
  std::string text;
};

// Nodes whose coordinate along axis equals value.
inline std::vector<int> nodes_on_plane(int axis, double value) {
  std::vector<int> nodes;
  for (int n = 0; n < quarzel::point_num; n++)
    if (std::fabs(quarzel::node_xyz[3 * n + axis] - value) < 1e-9) nodes.push_back(n);
  return nodes;
}

// Copies the bundled model data/<name>.txt and its .ana file into the working directory, loads
// both and sets up an explicit run on two threads; false when loading or the set-up fails.
inline bool set_up_bundled_explicit(const std::string& name) {
  using namespace quarzel;
  reset_store();
  for (const char* ext : {".txt", ".ana"})
    std::filesystem::copy_file(source_path("data/" + name + ext), name + ext);
  std::snprintf(model_file_name, sizeof model_file_name, "%s.txt", name.c_str());
  N_THREADS = 2;
  if (!load_model()) return false;
  load_analysis_info();
  ana_type = AnalysisType::explicit_dynamics;
  ti_current = 1;
  return explicit_setup();
}

}  // namespace quarzel_test
