#include "analysis/explicit_history.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "analysis/analysis_state.h"
#include "analysis/explicit_state.h"
#include "analysis/nonlinear_kernels.h"
#include "analysis/ordered_sums.h"
#include "analysis/wall_forces.h"
#include "fem/tet_geometry.h"
#include "model/explicit_tables.h"
#include "model/model_store.h"
#include "model/run_results.h"
#include "results/history_summary.h"

namespace quarzel {

namespace {

// At most about this many rows a run. A row (the strain energy of every point above all) costs
// about 6 % of a step of an 8-point hexahedral model and the works summed at every step about
// 1 %, so rows come at most every third step, which keeps the history at about 3 % of the step
// time, well within 5 % (bench_explicit_history_cost).
constexpr int kMostRows = 2000, kLeastInterval = 3;

// Letters, digits and '_' of a record name; others become '_'.
std::string column_word(const char* name) {
  std::string word = name;
  for (char& c : word)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return word.empty() ? "unnamed" : word;
}

// The wall's prefix "wall_NAME", made unique with the wall's number when the name repeats.
std::string wall_prefix(int i) {
  const std::string word = column_word(rigid_wall[i].name);
  for (int j = 0; j < rigid_wall_num; j++)
    if (j != i && column_word(rigid_wall[j].name) == word)
      return "wall_" + word + "_" + std::to_string(i + 1);
  return "wall_" + word;
}

// With one-point hexahedra a last column holds the work of their hourglass forces (the energy
// stored in the hourglass patterns and that the plastic hold and the viscous form dissipate).
void add_columns(HistoryTable& t, bool one_point) {
  t.add_column(history_column::time, "s");
  for (int i = 0; i < rigid_wall_num; i++) {
    const std::string w = wall_prefix(i);
    t.add_column(w + "_travel", "m");
    for (const char* part : {"_fx", "_fy", "_fz", "_normal", "_friction"})
      t.add_column(w + part, "N");
  }
  if (element_contact == 1) {
    t.add_column("contact_normal", "N");
    t.add_column("contact_friction", "N");
  }
  for (const char* energy :
       {history_column::kinetic, history_column::strain, history_column::plastic,
        history_column::damping, history_column::wall_work, history_column::contact_work,
        history_column::load_work, history_column::prescribed_work, history_column::external,
        history_column::internal})
    t.add_column(energy, "J");
  t.add_column(history_column::energy_error, "-");
  if (one_point) t.add_column(history_column::hourglass, "J");
}

// The default chart (the first wall's force against its travel, or the energies) and the
// energies against time.
void add_charts(HistoryTable& t, bool one_point) {
  HistoryChart energies{"Energies", 0, {}};
  for (const char* name : {history_column::kinetic, history_column::strain, history_column::plastic,
                           history_column::external})
    energies.y.push_back(t.find(name));
  if (one_point) energies.y.push_back(t.find(history_column::hourglass));
  if (C_alfa != 0.0) energies.y.push_back(t.find(history_column::damping));
  if (rigid_wall_num > 0) {
    const std::string w = wall_prefix(0);
    t.charts.push_back(
        {"Wall force against travel", t.find(w + "_travel"), {t.find(w + "_normal")}});
  }
  t.charts.push_back(energies);
}

// Volumes of the integration points on the undeformed mesh: |det J| w of the hexahedron and the
// 10-node tetrahedron, V of the 4-node tetrahedron.
void set_point_volumes(ExplicitHistory& h, const ExplicitState& s) {
  h.point_volume.assign(static_cast<size_t>(element_num) * s.npt, 0.0);
  parallel_items(element_num, kElementGrain, [&](long long e) {
    double* w = &h.point_volume[static_cast<size_t>(e) * s.npt];
    if (element_type == ElementType::tetra4) {
      int corner[4];
      for (int i = 0; i < 4; i++) corner[i] = ele_node[4 * static_cast<size_t>(e) + i] - 1;
      tet_volume(w, corner, node_xyz.data());
      return;
    }
    ElementGradients eg;
    if (!element_gradients(static_cast<int>(e), node_xyz.data(), eg)) return;
    // The one-point hexahedron's centre holds the whole element.
    if (s.one_point)
      for (int p = 0; p < eg.points; p++) w[0] += eg.w[p];
    else
      for (int p = 0; p < s.npt; p++) w[p] = eg.w[p];
  });
}

// Per material the strain energy density sigma . C sigma / 2 of the blockwise D the stress
// update uses, C its inverse, as a (s0^2 + s1^2 + s2^2) + b (s0 + s1 + s2)^2 + c (s3^2 + s4^2 +
// s5^2): with the normal block of C holding p on its diagonal and q off it (an isotropic D),
// a = (p - q) / 2, b = q / 2, and c = 1 / (2 G).
void set_compliances(ExplicitHistory& h, const ExplicitState& s) {
  const int count = s.mats.material_num;
  h.compliance.assign(3 * static_cast<size_t>(std::max(count, 0)), 0.0);
  for (int m = 0; m < count; m++) {
    const double d = s.Dmat[0][0][m], e = s.Dmat[0][1][m], G = s.Dmat[3][3][m];
    // The inverse of [[d, e, e], [e, d, e], [e, e, d]]: p = (d + e) / det', q = -e / det', with
    // det' = (d - e)(d + 2e).
    const double det = (d - e) * (d + 2.0 * e);
    double* c = &h.compliance[3 * static_cast<size_t>(m)];
    if (det != 0.0) {
      const double p = (d + e) / det, q = -e / det;
      c[0] = 0.5 * (p - q);
      c[1] = 0.5 * q;
    }
    c[2] = G != 0.0 ? 0.5 / G : 0.0;
  }
}

// 1/2 m v^2 of the velocities in s.v.
double kinetic_energy(const ExplicitState& s) {
  const auto sum = ordered_sums<1>(static_cast<long long>(s.m.size()), [&](long long i, auto& acc) {
    acc[0] += s.m[i] * s.v[i] * s.v[i];
  });
  return 0.5 * sum[0];
}

// Elastic strain energy sum sigma . C sigma / 2 dV and plastic work sum (Sy eps_p + H eps_p^2 / 2)
// dV over the integration points (the work of the yield stress along the plastic strain), of the
// current state.
void state_energies(const ExplicitHistory& h, const ExplicitState& s, double& strain,
                    double& plastic) {
  const int points = s.npt;
  const double* stress = analysis_fields.gp_stress.data();
  const double* eps_p = s.gp_plastic_strain.data();
  const double* volume = h.point_volume.data();
  const bool plastic_on = s.mats.plastic == 1;
  const auto sum = ordered_sums<2>(
      element_num,
      [&](long long e, auto& acc) {
        const int m = s.topo.material_of[e];
        if (m < 0 || m >= s.mats.material_num) return;
        const double* c = &h.compliance[3 * static_cast<size_t>(m)];
        const size_t first = static_cast<size_t>(e) * points;
        double elastic = 0.0, ep_volume = 0.0, ep2_volume = 0.0;
        for (int p = 0; p < points; p++) {
          const double* g = stress + 6 * (first + p);
          const double mean3 = g[0] + g[1] + g[2];
          const double normal = g[0] * g[0] + g[1] * g[1] + g[2] * g[2];
          const double shear = g[3] * g[3] + g[4] * g[4] + g[5] * g[5];
          elastic += (c[0] * normal + c[1] * mean3 * mean3 + c[2] * shear) * volume[first + p];
          if (!plastic_on) continue;
          const double ep = eps_p[first + p];
          ep_volume += ep * volume[first + p];
          ep2_volume += ep * ep * volume[first + p];
        }
        acc[0] += elastic;
        if (plastic_on) acc[1] += s.mats.Sy[m] * ep_volume + 0.5 * s.mats.H[m] * ep2_volume;
      },
      kNodeGrain);
  strain = sum[0];
  plastic = sum[1];
}

// Whether step n gives a row: every interval-th step, every output frame and the last step.
bool row_at(const ExplicitState& s, int n) {
  return n % s.history.interval == 0 || n % output_frequency == 0 || n == s.time_num - 1;
}

// The wall totals of the step's forces and the element-contact totals into the row.
void add_force_totals(ExplicitState& s, double*& out) {
  for (const WallTotal& t : s.history.walls) {
    *out++ = t.travel;
    for (double f : t.force) *out++ = f;
    *out++ = t.normal;
    *out++ = t.friction;
  }
  if (element_contact != 1) return;
  double normal = 0.0, friction = 0.0;
  const ContactWork& w = s.contact_work;
  for (size_t i = 0; i < w.hit.size(); i++) {
    if (w.hit[i] < 0) continue;
    const double* f = &w.node_force[3 * i];
    const double* n = &w.geometry.normal[3 * static_cast<size_t>(w.hit[i])];
    const double fn = f[0] * n[0] + f[1] * n[1] + f[2] * n[2];
    const double t[3] = {f[0] - fn * n[0], f[1] - fn * n[1], f[2] - fn * n[2]};
    normal += std::fabs(fn);
    friction += std::sqrt(t[0] * t[0] + t[1] * t[1] + t[2] * t[2]);
  }
  *out++ = normal;
  *out++ = friction;
}

// The energies into the rest of the row, and the row into the table. The works and the kinetic
// energy of the steps so far reach the middle of the last step's displacement increment; half of
// the last step's share carries them on to its end, where the state energies are.
void finish_row(ExplicitState& s, double* out) {
  ExplicitHistory& h = s.history;
  double strain = 0.0, plastic = 0.0;
  state_energies(h, s, strain, plastic);
  const ExplicitWork& w = h.work;
  const ExplicitWork& l = h.last;
  auto at_end = [](double sum, double share) { return sum + 0.5 * share; };
  const double kinetic = at_end(w.kinetic, l.kinetic), damping = at_end(w.damping, l.damping);
  const double wall = at_end(w.wall, l.wall), contact = at_end(w.contact, l.contact);
  const double loads = at_end(w.external - w.wall - w.contact, l.external - l.wall - l.contact);
  const double prescribed = at_end(w.prescribed, l.prescribed);
  const double external = w.kinetic0 + at_end(w.external, l.external) + prescribed;
  const double internal = at_end(w.internal, l.internal);
  const double hourglass = s.one_point ? s.hexa8_one_point_state.hourglass_energy : 0.0;
  const double scale = std::max({kinetic, strain, external});
  const double error =
      scale > 0.0 ? std::fabs(kinetic + strain + plastic + damping + hourglass - external) / scale
                  : 0.0;
  for (double value : {kinetic, strain, plastic, damping, wall, contact, loads, prescribed,
                       external, internal, error})
    *out++ = value;
  if (s.one_point) *out++ = hourglass;
  h.table.add_row(h.row.data());
}

// sum_p force[p] v[p] over the full DOFs.
double power(const std::vector<double>& force, const std::vector<double>& v) {
  return ordered_sums<1>(static_cast<long long>(force.size()),
                         [&](long long p, auto& acc) { acc[0] += force[p] * v[p]; })[0];
}

// Half a step's wall and contact work on the velocities of one end of the step.
void add_contact_power(ExplicitState& s) {
  const double half = 0.5 * d_time;
  if (rigid_wall_num > 0) s.history.last.wall += half * power(s.wall_full, s.v_full);
  if (element_contact == 1) s.history.last.contact += half * power(s.contact_full, s.v_full);
}

}  // namespace

void start_history(ExplicitState& s) {
  ExplicitHistory& h = s.history;
  h.interval = std::max(kLeastInterval, (s.time_num - 1 + kMostRows - 1) / kMostRows);
  add_columns(h.table, s.one_point);
  add_charts(h.table, s.one_point);
  set_point_volumes(h, s);
  set_compliances(h, s);
  h.work.kinetic0 = h.work.kinetic = kinetic_energy(s);
  h.row.assign(h.table.column_count(), 0.0);
  std::vector<double> forces(3 * static_cast<size_t>(point_num), 0.0);
  wall_forces(forces.data(), node_cur.data(), s.v_full.data(), s.m_full.data(), s.k_full.data(),
              &h.walls);
  double* out = h.row.data();
  *out++ = 0.0;
  add_force_totals(s, out);
  finish_row(s, out);
}

void history_before_forces(ExplicitState& s, int n) {
  ExplicitHistory& h = s.history;
  h.row_due = h.on && row_at(s, n);
}

void history_before_motion(ExplicitState& s) {
  ExplicitHistory& h = s.history;
  if (!h.on) return;
  h.last.wall = h.last.contact = 0.0;
  if (h.row_due) {
    h.row[0] = time;
    double* out = h.row.data() + 1;
    add_force_totals(s, out);
  }
  add_contact_power(s);
}

void add_history_work(ExplicitState& s) {
  ExplicitHistory& h = s.history;
  if (!h.on) return;
  const double dt = d_time;
  const bool prescribed = velocity_input_num > 0 && s.v_free.size() == s.v.size();
  const auto sum = ordered_sums<5>(static_cast<long long>(s.v.size()), [&](long long i, auto& acc) {
    const double mean = 0.5 * (s.v[i] + s.v_new[i]);
    const double d = dt * mean;
    acc[0] += s.F[i] * d;
    acc[1] += s.Q[i] * d;
    acc[2] += s.c[i] * mean * d;
    acc[4] += s.m[i] * s.v_new[i] * s.v_new[i];
    if (!prescribed) return;
    // The force that holds the prescribed velocity against the one the step gave (v_free).
    acc[3] += (s.m[i] / dt + s.c[i] / 2) * (s.v_new[i] - s.v_free[i]) * d;
  });
  h.last.external = sum[0];
  h.last.internal = sum[1];
  h.last.damping = sum[2];
  h.last.prescribed = sum[3];
  h.last.kinetic = 0.5 * sum[4] - h.work.kinetic;
  h.work.external += sum[0];
  h.work.internal += sum[1];
  h.work.damping += sum[2];
  h.work.prescribed += sum[3];
  h.work.kinetic = 0.5 * sum[4];
}

void history_after_motion(ExplicitState& s) {
  ExplicitHistory& h = s.history;
  if (!h.on) return;
  add_contact_power(s);
  h.work.wall += h.last.wall;
  h.work.contact += h.last.contact;
}

void history_after_update(ExplicitState& s) {
  ExplicitHistory& h = s.history;
  if (!h.on || !h.row_due) return;
  finish_row(s, h.row.data() + 1 + 6 * rigid_wall_num + (element_contact == 1 ? 2 : 0));
}

void finish_history(ExplicitState& s) {
  run_history = std::move(s.history.table);
  s.history = ExplicitHistory();
  print_history_summary(run_history);
}

}  // namespace quarzel
