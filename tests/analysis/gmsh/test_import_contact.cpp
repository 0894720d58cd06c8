// Element contact on parts of 10-node tetrahedra read from Gmsh meshes, decks and CAD files:
// their contact surface is the outside of the box they mesh, and two such blocks colliding in
// an explicit run push each other apart instead of passing through.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "analysis/contact_surface.h"
#include "analysis/explicit_run.h"
#include "analysis/explicit_state.h"
#include "common/gmsh_fixtures.h"
#include "common/scoped_work_dir.h"
#include "common/store_reset.h"
#include "model/analysis_info.h"
#include "model/model_reader_fixture.h"
#include "model/model_store.h"
#include "model/settings.h"

namespace {

using namespace quarzel;

// The box [0, L] x [0, W] x [0, H] (metres) meshed by the library into 10-node tetrahedra of
// size h, written as stem.step, stem.msh (format 4.1) and stem.inp. With `split` it is two
// volumes, "lower" and "upper", that share the face z = H / 2 (no STEP file then).
constexpr double kL = 0.02, kW = 0.03, kH = 0.04;

void make_box_files(const std::string& stem, double h, bool split) {
  quarzel_test::GmshFixture use;
  gmsh::model::add(stem);
  if (split) {
    gmsh::model::occ::addBox(0, 0, 0, kL, kW, kH / 2, 1);
    gmsh::model::occ::addBox(0, 0, kH / 2, kL, kW, kH / 2, 2);
    std::vector<std::pair<int, int>> out;
    std::vector<std::vector<std::pair<int, int>>> map;
    gmsh::model::occ::fragment({{3, 1}}, {{3, 2}}, out, map);
    gmsh::model::occ::synchronize();
    gmsh::model::setPhysicalName(3, gmsh::model::addPhysicalGroup(3, {map[0][0].second}), "lower");
    gmsh::model::setPhysicalName(3, gmsh::model::addPhysicalGroup(3, {map[1][0].second}), "upper");
  } else {
    gmsh::model::occ::addBox(0, 0, 0, kL, kW, kH);
    gmsh::model::occ::synchronize();
    gmsh::write(stem + ".step");
  }
  std::vector<std::pair<int, int>> points;
  gmsh::model::getEntities(points, 0);
  gmsh::model::mesh::setSize(points, h);
  gmsh::model::mesh::generate(3);
  gmsh::model::mesh::setOrder(2);
  quarzel_test::write_msh(stem + ".msh", 4.1, false);
  gmsh::write(stem + ".inp");
}

std::string model_text(const std::string& parts) {
  return "material_info\n  SOFT 1000 1e7 0.3\n%\npart_info\n" + parts +
         "%\nboundary_condition\n%\napply_force\n%\nEND\n";
}

void set_region(double x0, double x1, double y0, double y1, double z0, double z1) {
  ElementContact c{};
  std::strcpy(c.name, "all");
  std::strcpy(c.region_name, "area");
  c.region_kind = 1;
  const double r[6] = {x0, x1, y0, y1, z0, z1};
  std::copy_n(r, 6, c.region);
  c.param[0] = 1e6;
  c.param[2] = 0.01;
  element_contact_def = {c};
  element_contact_num = 1;
}

bool on_box_boundary(const double* x) {
  const double hi[3] = {kL, kW, kH};
  for (int a = 0; a < 3; a++)
    if (std::fabs(x[a]) < 1e-12 || std::fabs(x[a] - hi[a]) < 1e-12) return true;
  return false;
}

// (c - a) x (b - a) / 2: the area vector of a contact triangle, outward by its construction.
std::array<double, 3> area_vector(const ContactSurface& s, int t) {
  const double* a = &node_xyz[3 * static_cast<size_t>(s.tri_node[3 * t])];
  const double* b = &node_xyz[3 * static_cast<size_t>(s.tri_node[3 * t + 1])];
  const double* c = &node_xyz[3 * static_cast<size_t>(s.tri_node[3 * t + 2])];
  const double e1[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
  const double e2[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
  return {(e1[1] * e2[2] - e1[2] * e2[1]) / 2, (e1[2] * e2[0] - e1[0] * e2[2]) / 2,
          (e1[0] * e2[1] - e1[1] * e2[0]) / 2};
}

struct SurfaceCase {
  const char* label;
  bool split;
  const char* parts;
};

void PrintTo(const SurfaceCase& c, std::ostream* os) {
  *os << c.label;
}

class ImportedContactSurface : public testing::TestWithParam<SurfaceCase> {};

// The contact nodes are exactly the nodes on the box's faces, and the contact triangles tile
// those faces once, facing out: their areas add up to the box's surface 2 (LW + WH + HL) and
// their area vectors to zero (a closed surface). The face between two parts that share their
// nodes is inside and carries none.
TEST_P(ImportedContactSurface, IsTheOutsideOfTheMeshedBox) {
  quarzel_test::ScopedWorkDir dir;
  const SurfaceCase& c = GetParam();
  make_box_files("box", 0.01, c.split);
  quarzel_test::reset_store();
  const auto loaded = quarzel_test::load_model_text("box.txt", model_text(c.parts));
  ASSERT_TRUE(loaded.ok) << loaded.out;
  ASSERT_EQ(element_type, quarzel::ElementType::tetra10);
  set_region(-1, 1, -1, 1, -1, 1);
  ContactSurface s;
  testing::internal::CaptureStdout();
  const bool built = build_contact_surface(s);
  const std::string out = testing::internal::GetCapturedStdout();
  ASSERT_TRUE(built) << out;

  int boundary_nodes = 0;
  for (int n = 0; n < point_num; n++) boundary_nodes += on_box_boundary(&node_xyz[3 * n]);
  EXPECT_EQ(s.node_count(), boundary_nodes);
  for (int n : s.node) EXPECT_TRUE(on_box_boundary(&node_xyz[3 * (n - 1)])) << "node " << n;

  double area = 0.0;
  std::array<double, 3> sum{0, 0, 0};
  const double centre[3] = {kL / 2, kW / 2, kH / 2};
  for (int t = 0; t < s.tri_count(); t++) {
    const std::array<double, 3> v = area_vector(s, t);
    area += std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    double outward = 0.0;
    for (int a = 0; a < 3; a++) {
      sum[a] += v[a];
      outward += v[a] * (node_xyz[3 * static_cast<size_t>(s.tri_node[3 * t]) + a] - centre[a]);
    }
    EXPECT_GT(outward, 0.0) << "triangle " << t;
  }
  const double box_area = 2 * (kL * kW + kW * kH + kH * kL);
  EXPECT_NEAR(area / box_area, 1.0, 1e-12);
  for (int a = 0; a < 3; a++) EXPECT_NEAR(sum[a] / box_area, 0.0, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(
    Sources, ImportedContactSurface,
    testing::Values(SurfaceCase{"msh", false, "  box gray SOFT MSH box.msh m * 0 0 0 0 0 0\n"},
                    SurfaceCase{"inp", false, "  box gray SOFT INP box.inp m * 0 0 0 0 0 0\n"},
                    SurfaceCase{"cad", false,
                                "  box gray SOFT CAD box.step m 0.01 0 TET10 0 0 0 0 0 0\n"},
                    SurfaceCase{"two_parts", true,
                                "  lower gray SOFT MSH box.msh m lower 0 0 0 0 0 0\n"
                                "  upper red  SOFT MSH box.msh m upper 0 0 0 0 0 0\n"}),
    [](const testing::TestParamInfo<SurfaceCase>& test) { return test.param.label; });

// Two equal blocks of soft rubber-like material (density 1000, E = 1e7 Pa, dilatational waves
// at 116 m/s), free in space: block A (x from 0 to L) moves along x at 1 m/s towards block B,
// which rests 1 mm beyond it. No gravity, no damping but the contact's own (ratio 0.05).
constexpr double kGap = 1e-3, kSpeed = 1.0;

std::string collision_model() {
  char b_offset[32];
  std::snprintf(b_offset, sizeof b_offset, "%g", kL + kGap);
  return model_text("  a gray SOFT MSH box.msh m * 0 0 0 0 0 0\n  b red SOFT MSH box.msh m * " +
                    std::string(b_offset) + " 0 0 0 0 0\n");
}

// Penalty 1e5 N/m per node, damping ratio 0.05, depth limit 2 mm, no friction; the region holds
// A's front face and B's back face. Steps of 2 microseconds to 2.5 ms.
std::string collision_ana() {
  char text[640];
  std::snprintf(text, sizeof text,
                "blocks explicit\nd_time 2e-6\nend_time 2.5e-3\noutput_frequency 500\nC_alfa 0\n"
                "Gravity off\nPlastic off\nElement_contact on\n"
                "INITIAL_VELOCITY\n  push x area %g -1 %g -1 1 -1 1\n%%\n"
                "ELEMENT_CONTACT\n  face part area 1e5 0.05 2e-3 0 %g %g -1 1 -1 1\n%%\nEND\n",
                kSpeed, kL + kGap / 2, kL - 1e-3, kL + kGap + 1e-3);
  return text;
}

struct BodyState {
  double momentum[2] = {0, 0};  // along x, of A and of B
  double mass[2] = {0, 0};
  double kinetic = 0.0;
};

// Momentum and kinetic energy from the lumped masses and the node velocities of the run.
BodyState body_state() {
  const ExplicitState& s = explicit_state;
  BodyState b;
  std::vector<int> part_of(point_num, -1);
  for (int e = 0; e < element_num; e++)
    for (int k = 0; k < 10; k++) part_of[ele_node[10 * e + k] - 1] = p_ele_part_id[e];
  for (int n = 0; n < point_num; n++) {
    for (int a = 0; a < 3; a++)
      b.kinetic += 0.5 * s.m_full[3 * n + a] * s.v_full[3 * n + a] * s.v_full[3 * n + a];
    b.momentum[part_of[n]] += s.m_full[3 * n] * s.v_full[3 * n];
    b.mass[part_of[n]] += s.m_full[3 * n];
  }
  return b;
}

// The deepest that a contact node of one block has entered the other block's facing surface:
// along x, from the plane of the other's contact triangle whose outline, seen along x, holds
// the node (A's front face looks along +x, B's back face along -x).
double deepest_penetration() {
  const ContactSurface& s = explicit_state.contact;
  double deepest = -INFINITY;
  for (int i = 0; i < s.node_count(); i++) {
    const double* p = &node_cur[3 * static_cast<size_t>(s.node[i] - 1)];
    for (int t = 0; t < s.tri_count(); t++) {
      if (s.tri_part[t] == s.node_part[i]) continue;
      const double* v[3];
      for (int k = 0; k < 3; k++) v[k] = &node_cur[3 * static_cast<size_t>(s.tri_node[3 * t + k])];
      // Barycentric coordinates of (y, z) in the triangle's outline on the yz plane.
      const double det =
          (v[1][1] - v[0][1]) * (v[2][2] - v[0][2]) - (v[2][1] - v[0][1]) * (v[1][2] - v[0][2]);
      if (std::fabs(det) < 1e-14) continue;  // a face along x
      const double b1 =
          ((p[1] - v[0][1]) * (v[2][2] - v[0][2]) - (v[2][1] - v[0][1]) * (p[2] - v[0][2])) / det;
      const double b2 =
          ((v[1][1] - v[0][1]) * (p[2] - v[0][2]) - (p[1] - v[0][1]) * (v[1][2] - v[0][2])) / det;
      if (b1 < -1e-12 || b2 < -1e-12 || b1 + b2 > 1 + 1e-12) continue;
      const double x = (1 - b1 - b2) * v[0][0] + b1 * v[1][0] + b2 * v[2][0];
      deepest = std::max(deepest, s.node_part[i] == 0 ? p[0] - x : x - p[0]);
    }
  }
  return deepest;
}

struct CollisionRun {
  BodyState start, end;
  double deepest = -INFINITY;
  double drift = 0.0;  // largest change of the total momentum over the run
  int contact_nodes = 0;
};

CollisionRun run_collision() {
  CollisionRun r;
  quarzel_test::reset_store();
  std::ofstream("blocks.ana") << collision_ana();
  const auto loaded = quarzel_test::load_model_text("blocks.txt", collision_model());
  EXPECT_TRUE(loaded.ok) << loaded.out;
  testing::internal::CaptureStdout();
  load_analysis_info();
  N_THREADS = 2;
  ana_type = AnalysisType::explicit_dynamics;
  ti_current = 1;
  const bool ok = explicit_setup();
  int stop = 0;
  if (ok) {
    r.start = body_state();
    r.contact_nodes = explicit_state.contact.node_count();
    for (int n = 1; n < explicit_state.time_num && stop == 0; n++) {
      explicit_steps(n, n + 1, &stop);
      r.deepest = std::max(r.deepest, deepest_penetration());
      const BodyState b = body_state();
      r.drift = std::max(r.drift, std::fabs(b.momentum[0] + b.momentum[1] - r.start.momentum[0]));
    }
    r.end = body_state();
    explicit_finish();
  }
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(ok) << out.substr(0, 4000);
  EXPECT_EQ(stop, 0);
  return r;
}

TEST(ImportedContactDynamics, TetrahedralBlocksCollideWithoutPassingThrough) {
  quarzel_test::ScopedWorkDir dir;
  make_box_files("box", 0.01, false);
  const CollisionRun r = run_collision();
  ASSERT_GT(r.contact_nodes, 0);
  const double m = r.start.mass[0];
  EXPECT_NEAR(r.start.momentum[0], m * kSpeed, 1e-12 * m);
  EXPECT_NEAR(r.start.mass[1] / m, 1.0, 1e-12);
  // Newton's third law: the contact gives each force on a node back to the triangle it presses
  // on, so the momentum of the pair changes only by rounding.
  EXPECT_LT(r.drift, 1e-9 * m * kSpeed);
  // Two equal bars meeting at v press on each other with rho c v / 2 = 5e4 Pa (c = sqrt(E / rho)
  // = 100 m/s); a face node's share of it (1.2e-3 m2 over about 80 nodes) pushes its 1e5 N/m
  // spring in by about 7 micrometres. Allow 50 (uneven shares of corner and edge nodes, waves
  // across the face), 2.5 % of the depth limit; and the blocks must touch.
  EXPECT_GT(r.deepest, 0.0);
  EXPECT_LT(r.deepest, 50e-6);
  // The blocks part: B moves away faster than A follows, and has taken most of the momentum (two
  // equal elastic blocks exchange it); the kinetic energy left cannot exceed the energy at the
  // start, and the contact, nearly elastic, gives most of it back.
  const double va = r.end.momentum[0] / m, vb = r.end.momentum[1] / m;
  EXPECT_GT(vb, va);
  EXPECT_GT(vb, 0.5 * kSpeed);
  EXPECT_LT(r.end.kinetic, r.start.kinetic * (1 + 1e-9));
  EXPECT_GT(r.end.kinetic, 0.5 * r.start.kinetic);
}

}  // namespace
