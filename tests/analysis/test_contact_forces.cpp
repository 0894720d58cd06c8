#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "analysis/contact_forces.h"
#include "model/loop_threads.h"
#include "model/settings.h"

namespace {

using namespace quarzel;

// A flat surface in the plane z = 0, normal +z, from triangles given by their vertices, and
// contact nodes below or above it. Every node has mass 1 and diagonal stiffness 1 per DOF.
struct Flat {
  std::vector<double> x;  // coordinates, 3 per node
  ContactSurface s;
  int add_node(double a, double b, double c, int part = 0, bool contact = false) {
    x.insert(x.end(), {a, b, c});
    const int n = static_cast<int>(x.size() / 3) - 1;
    if (contact) {
      s.node.push_back(n + 1);
      s.node_part.push_back(part);
    }
    return n;
  }
  // Vertices a, b, c with (c - a) x (b - a) along +z.
  void add_triangle(int a, int b, int c, int part = 1) {
    s.tri_node.insert(s.tri_node.end(), {a, b, c});
    s.tri.insert(s.tri.end(), {0, 0});
    s.tri_part.push_back(part);
  }
  std::vector<double> run(const std::vector<double>& v, ContactWork& work) {
    const size_t n = x.size();
    std::vector<double> ones(n, 1.0), f(n, 0.0);
    contact_forces(s, x.data(), v.data(), ones.data(), ones.data(), f.data(), work);
    return f;
  }
  std::vector<double> run(ContactWork& work) {
    return run(std::vector<double>(x.size(), 0.0), work);
  }
};

ContactParams penalty(double k = 1000.0, double d_max = 0.5) {
  ContactParams p;
  p.k = k;
  p.d_max = d_max;
  return p;
}

// The rectangle (0,0)-(w,h) split along its diagonal, like a hexahedron face: triangles
// 0 = (0, 3, 2) and 1 = (0, 2, 1) of corners 0 (0,0), 1 (w,0), 2 (w,h), 3 (0,h).
Flat rectangle(double w, double h) {
  Flat f;
  f.add_node(0, 0, 0);
  f.add_node(w, 0, 0);
  f.add_node(w, h, 0);
  f.add_node(0, h, 0);
  f.add_triangle(0, 3, 2);
  f.add_triangle(0, 2, 1);
  return f;
}

Flat unit_square() {
  return rectangle(1.0, 1.0);
}

TEST(ContactForces, NodeBelowTheSurfaceIsPushedOutAndTheVerticesTakeTheReaction) {
  Flat f = unit_square();
  f.s.param = penalty(1000.0);
  const int p = f.add_node(0.2, 0.7, -0.01, 0, true);
  ContactWork work;
  const std::vector<double> force = f.run(work);
  EXPECT_NEAR(force[3 * p + 2], 1000.0 * 0.01, 1e-9);  // k |d| along the normal
  EXPECT_EQ(work.hit[0], 0);
  double sum[3] = {0, 0, 0};
  for (size_t i = 0; i < force.size(); i++) sum[i % 3] += force[i];
  for (double s : sum) EXPECT_NEAR(s, 0.0, 1e-12);  // the contact is internal to the model
  // The reaction acts where the node projects, (0.2, 0.7) = a + 0.2 (c - a) + 0.5 (b - a) on
  // triangle 0 = (corner 0, corner 3, corner 2): shares 0.3, 0.5 and 0.2, so the contact puts
  // no moment on the model.
  EXPECT_NEAR(force[3 * 0 + 2], -3.0, 1e-9);
  EXPECT_NEAR(force[3 * 3 + 2], -5.0, 1e-9);
  EXPECT_NEAR(force[3 * 2 + 2], -2.0, 1e-9);
  EXPECT_NEAR(force[3 * 1 + 2], 0.0, 1e-12);  // not a vertex of triangle 0
  double moment[3] = {0, 0, 0};
  for (size_t n = 0; n < force.size() / 3; n++) {
    const double* r = &f.x[3 * n];
    const double* F = &force[3 * n];
    moment[0] += r[1] * F[2] - r[2] * F[1];
    moment[1] += r[2] * F[0] - r[0] * F[2];
    moment[2] += r[0] * F[1] - r[1] * F[0];
  }
  for (double m : moment) EXPECT_NEAR(m, 0.0, 1e-12);
}

// Where the node sits against the surface and what it touches.
struct Placement {
  const char* what;
  double x, y, z;
  int expected_triangle;  // -1: no contact
};

class ContactPlacement : public testing::TestWithParam<Placement> {};

TEST_P(ContactPlacement, TouchesTheExpectedTriangle) {
  const Placement& c = GetParam();
  Flat f = unit_square();
  f.s.param = penalty(1000.0, 0.1);
  f.add_node(c.x, c.y, c.z, 0, true);
  ContactWork work;
  f.run(work);
  EXPECT_EQ(work.hit[0], c.expected_triangle) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ContactPlacement,
    testing::Values(
        Placement{"inside triangle 1", 0.7, 0.2, -0.01, 1},
        Placement{"on the shared diagonal: the first triangle in list order", 0.5, 0.5, -0.01, 0},
        Placement{"on the outer edge y = 0", 0.5, 0.0, -0.01, 1},
        Placement{"at vertex 2, shared by both", 1.0, 1.0, -0.01, 0},
        Placement{"at vertex 1, triangle 1 only", 1.0, 0.0, -0.01, 1},
        Placement{"past the edge x = 1 by less than its depth", 1.0 + 1e-6, 0.5, -0.01, 1},
        Placement{"past the edge x = 1 by five times its depth", 1.05, 0.5, -0.01, -1},
        Placement{"above the surface", 0.3, 0.6, 0.01, -1},
        Placement{"exactly on the surface", 0.3, 0.6, 0.0, -1},
        Placement{"deeper than the limit", 0.3, 0.6, -0.1001, -1},
        Placement{"within the limit", 0.3, 0.6, -0.0999, 0},
        Placement{"shallower than 1e-10", 0.3, 0.6, -0.5e-10, -1}));

TEST(ContactForces, ScopePartKeepsANodeOffItsOwnPartAndScopeAllDoesNot) {
  for (int scope : {0, 1}) {
    Flat f = unit_square();
    f.s.param = penalty();
    f.s.param.scope = scope;
    f.add_node(0.2, 0.7, -0.01, /*part=*/1, true);  // the triangles' part
    f.add_node(0.7, 0.2, -0.01, /*part=*/2, true);
    ContactWork work;
    f.run(work);
    EXPECT_EQ(work.hit[0], scope == 1 ? -1 : 0) << "scope " << scope;
    EXPECT_EQ(work.hit[1], 1) << "scope " << scope;
  }
}

TEST(ContactForces, AVertexOfATriangleNeverTouchesIt) {
  // Vertex 1 of the square is pulled below triangle 0's plane inside its outline, so only the
  // vertex rule keeps it off triangle 1, whose vertex it is.
  Flat f = unit_square();
  f.s.param = penalty();
  f.s.node = {2};  // node 1 (1-based 2) is a contact node and a vertex of triangle 1
  f.s.node_part = {0};
  f.x[3 * 1 + 2] = -0.01;
  ContactWork work;
  f.run(work);
  EXPECT_EQ(work.hit[0], -1);
}

// The filter sphere reaches every vertex: on a 1 x 2 face the triangle (0, 2, 3) has vertex 2
// farther from its centroid than its first vertex, and a node under that corner still touches.
TEST(ContactForces, NodeUnderTheFarCornerOfAStretchedTriangleTouchesIt) {
  Flat f = rectangle(2.0, 1.0);
  f.s.param = penalty(1000.0, 0.1);
  f.add_node(1.9, 0.98, -0.001, 0, true);  // |p - g|^2 = 1.92 > |a - g|^2 = 0.99
  ContactWork work;
  f.run(work);
  EXPECT_EQ(work.hit[0], 0);
}

// A node right under a vertex that six equilateral triangles share, deeper than 3 % of their
// size: every triangle's first-vertex sphere misses it, the sphere grown by d_max does not.
TEST(ContactForces, NodeUnderAVertexOfEquilateralTrianglesTouchesOneOfThem) {
  Flat f;
  const int centre = f.add_node(0, 0, 0);
  for (int k = 0; k < 6; k++) f.add_node(std::cos(k * M_PI / 3), std::sin(k * M_PI / 3), 0);
  for (int k = 0; k < 6; k++) f.add_triangle(centre, 1 + (k + 1) % 6, 1 + k);
  f.s.param = penalty(1000.0, 0.3);
  f.add_node(0, 0, -0.2, 0, true);
  ContactWork work;
  f.run(work);
  EXPECT_EQ(work.hit[0], 0);
}

// Closed form of one contact: normal k|d|, damping -2 zeta sqrt(m k_d) v_n, and friction mu k|d|
// against the sliding direction whatever the approach speed, all on the node; the vertices
// take their shares of it.
TEST(ContactForces, DampingAndFrictionActOnTheNodeOnceAsCoulombFriction) {
  Flat f = unit_square();
  f.s.param = penalty(1000.0, 0.1);
  f.s.param.zeta = 0.2;
  f.s.param.mu = 0.3;
  const int p = f.add_node(0.2, 0.7, -0.01, 0, true);
  std::vector<double> v(f.x.size(), 0.0);
  v[3 * p + 0] = 3.0;   // sliding along x
  v[3 * p + 2] = -4.0;  // approaching: |dv| = 5
  ContactWork work;
  const std::vector<double> force = f.run(v, work);
  const double N = 1000.0 * 0.01;
  EXPECT_NEAR(force[3 * p + 0], -0.3 * N, 1e-12);
  EXPECT_NEAR(force[3 * p + 1], 0.0, 1e-12);
  EXPECT_NEAR(force[3 * p + 2], N - 2.0 * 0.2 * 1.0 * -4.0, 1e-12);
  EXPECT_NEAR(force[0], 0.3 * 0.3 * N, 1e-12);  // vertex a's share 0.3
}

// The velocity of the triangle is taken where the node touches it: under a triangle that turns
// about the node's projection point, a node moving along x slides along x only.
TEST(ContactForces, TheTriangleMovesUnderTheNodeAtItsContactPoint) {
  Flat f = unit_square();
  f.s.param = penalty(1000.0, 0.1);
  f.s.param.mu = 0.3;
  const int p = f.add_node(0.2, 0.7, -0.01, 0, true);
  std::vector<double> v(f.x.size(), 0.0);
  // Triangle 0's corners spin about z through (0.2, 0.7): v = w x (x - (0.2, 0.7)), w = 1.
  for (int n : {0, 2, 3}) {
    v[3 * n + 0] = -(f.x[3 * n + 1] - 0.7);
    v[3 * n + 1] = f.x[3 * n + 0] - 0.2;
  }
  v[3 * p + 0] = 0.5;
  ContactWork work;
  const std::vector<double> force = f.run(v, work);
  EXPECT_NEAR(force[3 * p + 0], -0.3 * 1000.0 * 0.01, 1e-9);
  EXPECT_NEAR(force[3 * p + 1], 0.0, 1e-9);
}

// Two triangles folded into a valley: a node pressed in under the valley line projects past the
// edge of each, and the pass that reaches past the edges by the depth still catches it.
TEST(ContactForces, NodeUnderAValleyOfTheSurfaceIsCaught) {
  Flat f;
  f.add_node(0, 0, 0);
  f.add_node(1, 0, 0.2);
  f.add_node(0, 1, 0);
  f.add_node(-1, 0, 0.2);
  f.add_triangle(0, 2, 1);  // x > 0 half, rising
  f.add_triangle(0, 3, 2);  // x < 0 half, rising
  f.s.param = penalty(1000.0, 0.1);
  f.add_node(0.0, 0.5, -0.02, 0, true);  // right under the valley line x = 0
  ContactWork work;
  f.run(work);
  EXPECT_EQ(work.hit[0], 0);
}

// ---- the indexed search against a plain test of every node against every triangle ----

// Two rough sheets of triangles facing each other and overlapping in depth: most nodes of each
// touch the other, many of them on edges and at vertices of a square grid.
struct TwoSheets {
  std::vector<double> x, v, mass, kdiag;
  ContactSurface s;
};

TwoSheets two_sheets(int n, unsigned seed) {
  TwoSheets t;
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> jitter(-0.15, 0.15), depth(-0.05, 0.3), speed(-1, 1);
  const double h = 1.0;
  for (int sheet = 0; sheet < 2; sheet++) {
    const int first = static_cast<int>(t.x.size() / 3);
    for (int j = 0; j <= n; j++)
      for (int i = 0; i <= n; i++) {
        // Half of the lower sheet's nodes sit exactly on the grid, under the upper sheet's
        // vertices.
        const bool exact = sheet == 0 && (i + j) % 2 == 0;
        const double dx = exact ? 0.0 : jitter(rng), dy = exact ? 0.0 : jitter(rng);
        t.x.insert(t.x.end(), {i * h + dx, j * h + dy, sheet == 0 ? depth(rng) : 0.0});
        t.s.node.push_back(static_cast<int>(t.x.size() / 3));
        t.s.node_part.push_back(sheet);
      }
    auto id = [&](int i, int j) { return first + j * (n + 1) + i; };
    for (int j = 0; j < n; j++)
      for (int i = 0; i < n; i++) {
        const int a = id(i, j), b = id(i + 1, j), c = id(i + 1, j + 1), d = id(i, j + 1);
        // Lower sheet faces +z up into the upper one, which faces -z down.
        if (sheet == 0) {
          t.s.tri_node.insert(t.s.tri_node.end(), {a, d, c, a, c, b});
        } else {
          t.s.tri_node.insert(t.s.tri_node.end(), {a, c, d, a, b, c});
        }
        t.s.tri_part.insert(t.s.tri_part.end(), {sheet, sheet});
        t.s.tri.insert(t.s.tri.end(), {0, 0, 0, 0});
      }
  }
  for (size_t k = 0; k < t.x.size(); k++) {
    t.v.push_back(speed(rng));
    t.mass.push_back(1.0 + 0.5 * speed(rng));
    t.kdiag.push_back(1e3 * (1.5 + speed(rng)));
  }
  t.s.param = {1, 1e4, 0.1, 0.25, 0.3};
  return t;
}

// Every contact node against every triangle in list order, as plainly as it can be written;
// the first triangle passing every test takes the node (reaching past the edges only when no
// triangle passes within them). Fills hit and adds the forces.
void brute_force_contact(const TwoSheets& t, std::vector<int>& hit, std::vector<double>& force) {
  const ContactSurface& s = t.s;
  const ContactParams& c = s.param;
  const double* x = t.x.data();
  const int T = s.tri_count();
  std::vector<double> g(3 * T), nrm(3 * T), reach(T), size(T);
  for (int k = 0; k < T; k++) {
    const double* A = &x[3 * s.tri_node[3 * k]];
    const double* B = &x[3 * s.tri_node[3 * k + 1]];
    const double* C = &x[3 * s.tri_node[3 * k + 2]];
    double* G = &g[3 * k];
    for (int a = 0; a < 3; a++) G[a] = (A[a] + B[a] + C[a]) / 3.0;
    double r2 = 0.0;
    for (const double* P : {A, B, C}) {
      const double d0 = P[0] - G[0], d1 = P[1] - G[1], d2 = P[2] - G[2];
      r2 = std::max(r2, d0 * d0 + d1 * d1 + d2 * d2);
    }
    reach[k] = 1.001 * r2 + c.d_max * c.d_max;
    size[k] = std::sqrt(r2);
    const double e1[3] = {C[0] - A[0], C[1] - A[1], C[2] - A[2]};
    const double e2[3] = {B[0] - A[0], B[1] - A[1], B[2] - A[2]};
    const double cr[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                          e1[0] * e2[1] - e1[1] * e2[0]};
    const double len = std::sqrt(cr[0] * cr[0] + cr[1] * cr[1] + cr[2] * cr[2]);
    for (int a = 0; a < 3; a++) nrm[3 * k + a] = len > 0.0 ? cr[a] / len : 0.0;
  }
  hit.assign(s.node_count(), -1);
  std::vector<double> fp(3 * s.node_count(), 0.0), share(3 * s.node_count(), 0.0);
  for (int i = 0; i < s.node_count(); i++) {
    const int p = s.node[i] - 1;
    const double* P = &x[3 * p];
    // First within 1e-10 of the triangles, then reaching past their edges by depth / rho.
    for (int round = 0; round < 2 && hit[i] < 0; round++) {
      for (int k = 0; k < T && hit[i] < 0; k++) {
        const int* v = &s.tri_node[3 * k];
        if ((c.scope == 1 && s.tri_part[k] == s.node_part[i]) || p == v[0] || p == v[1] ||
            p == v[2])
          continue;
        const double* G = &g[3 * k];
        const double q0 = P[0] - G[0], q1 = P[1] - G[1], q2 = P[2] - G[2];
        if (!(q0 * q0 + q1 * q1 + q2 * q2 < reach[k])) continue;
        const double* A = &x[3 * v[0]];
        const double* B = &x[3 * v[1]];
        const double* C = &x[3 * v[2]];
        const double* n = &nrm[3 * k];
        const double pa[3] = {P[0] - A[0], P[1] - A[1], P[2] - A[2]};
        const double d = pa[0] * n[0] + pa[1] * n[1] + pa[2] * n[2];
        if (!(-c.d_max < d && d < -1e-10)) continue;
        const double e[3] = {pa[0] - d * n[0], pa[1] - d * n[1], pa[2] - d * n[2]};
        const double e1[3] = {C[0] - A[0], C[1] - A[1], C[2] - A[2]};
        const double e2[3] = {B[0] - A[0], B[1] - A[1], B[2] - A[2]};
        const double a11 = e1[0] * e1[0] + e1[1] * e1[1] + e1[2] * e1[2];
        const double a12 = e1[0] * e2[0] + e1[1] * e2[1] + e1[2] * e2[2];
        const double a22 = e2[0] * e2[0] + e2[1] * e2[1] + e2[2] * e2[2];
        const double r1 = e1[0] * e[0] + e1[1] * e[1] + e1[2] * e[2];
        const double r2 = e2[0] * e[0] + e2[1] * e[1] + e2[2] * e[2];
        const double det = a11 * a22 - a12 * a12;
        const double u = (r1 * a22 - r2 * a12) / det, w = (a11 * r2 - a12 * r1) / det;
        const double slack = round == 0 ? 1e-10 : std::max(1e-10, std::fabs(d) / size[k]);
        const double hi = round == 0 ? 1.0000000001 : 1.0 + slack;
        if (!(u >= -slack && w >= -slack && u <= hi && w <= hi && u + w <= hi)) continue;
        hit[i] = k;
        const double wt[3] = {1.0 - u - w, w, u};
        for (int a = 0; a < 3; a++) share[3 * i + a] = wt[a];
        double dv[3] = {t.v[3 * p], t.v[3 * p + 1], t.v[3 * p + 2]};
        for (int q = 0; q < 3; q++)
          for (int a = 0; a < 3; a++) dv[a] -= wt[q] * t.v[3 * v[q] + a];
        const double dvn = dv[0] * n[0] + dv[1] * n[1] + dv[2] * n[2];
        const double m = (t.mass[3 * p] + t.mass[3 * p + 1] + t.mass[3 * p + 2]) / 3.0;
        const double damping = -2.0 * c.zeta * std::sqrt(m * t.kdiag[3 * p]) * dvn;
        const double normal = c.k * std::fabs(d);
        const double vt[3] = {dv[0] - dvn * n[0], dv[1] - dvn * n[1], dv[2] - dvn * n[2]};
        const double slip = std::sqrt(vt[0] * vt[0] + vt[1] * vt[1] + vt[2] * vt[2]);
        for (int a = 0; a < 3; a++) {
          const double friction = slip > 0.0 ? -c.mu * normal * vt[a] / slip : 0.0;
          fp[3 * i + a] = friction + damping * n[a] + normal * n[a];
        }
      }
    }
  }
  for (int i = 0; i < s.node_count(); i++) {
    if (hit[i] < 0) continue;
    for (int a = 0; a < 3; a++) force[3 * (s.node[i] - 1) + a] += fp[3 * i + a];
    for (int q = 0; q < 3; q++)
      for (int a = 0; a < 3; a++)
        force[3 * s.tri_node[3 * hit[i] + q] + a] -= share[3 * i + q] * fp[3 * i + a];
  }
}

std::vector<double> indexed_contact(const TwoSheets& t, ContactWork& work) {
  std::vector<double> force(t.x.size(), 0.0);
  contact_forces(t.s, t.x.data(), t.v.data(), t.mass.data(), t.kdiag.data(), force.data(), work);
  return force;
}

TEST(ContactSearch, GridGivesTheForcesOfTestingEveryTriangleBitForBit) {
  for (unsigned seed : {1u, 2u, 3u}) {
    TwoSheets t = two_sheets(24, seed);
    std::vector<int> hit;
    std::vector<double> expected(t.x.size(), 0.0);
    brute_force_contact(t, hit, expected);
    ContactWork work;
    const std::vector<double> force = indexed_contact(t, work);
    int contacts = 0;
    for (int h : hit) contacts += h >= 0;
    ASSERT_GT(contacts, t.s.node_count() / 3) << "the fixture must have many contacts";
    EXPECT_EQ(work.hit, hit) << "seed " << seed;
    ASSERT_EQ(force.size(), expected.size());
    for (size_t k = 0; k < force.size(); k++) ASSERT_EQ(force[k], expected[k]) << "entry " << k;
  }
}

// A triangle whose sphere covers many grid cells goes to the list every node visits; the
// result is still that of testing every triangle.
TEST(ContactSearch, ALargeTriangleAmongSmallOnesIsStillFoundInListOrder) {
  TwoSheets t = two_sheets(16, 7);
  const int far = static_cast<int>(t.x.size() / 3);
  t.x.insert(t.x.end(),
             {-40, -40, 0.01, 60, -40, 0.01, -40, 60, 0.01});  // facing -z, over everything
  t.s.tri_node.insert(t.s.tri_node.begin(), {far, far + 1, far + 2});
  t.s.tri_part.insert(t.s.tri_part.begin(), 2);
  t.s.tri.insert(t.s.tri.begin(), {0, 0});
  t.v.resize(t.x.size(), 0.0);
  t.mass.resize(t.x.size(), 1.0);
  t.kdiag.resize(t.x.size(), 1.0);
  std::vector<int> hit;
  std::vector<double> expected(t.x.size(), 0.0);
  brute_force_contact(t, hit, expected);
  ContactWork work;
  const std::vector<double> force = indexed_contact(t, work);
  EXPECT_FALSE(work.grid.wide.empty());
  EXPECT_EQ(work.hit, hit);
  for (size_t k = 0; k < force.size(); k++) ASSERT_EQ(force[k], expected[k]) << "entry " << k;
}

TEST(ContactSearch, OneAndSeveralThreadsGiveTheSameForcesBitForBit) {
  const int saved = N_THREADS, saved_grain = loop_grain;
  loop_grain = 16;  // several threads on this small surface
  TwoSheets t = two_sheets(30, 11);
  std::vector<double> reference;
  for (int threads : {1, 2, 5}) {
    N_THREADS = threads;
    ContactWork work;
    const std::vector<double> force = indexed_contact(t, work);
    if (reference.empty()) reference = force;
    for (size_t k = 0; k < force.size(); k++)
      ASSERT_EQ(force[k], reference[k]) << threads << " threads";
  }
  N_THREADS = saved;
  loop_grain = saved_grain;
}

TEST(ContactSearch, NonFiniteCoordinatesTouchNothing) {
  TwoSheets t = two_sheets(6, 5);
  t.x[3 * 5] = NAN;  // a node of the lower sheet, vertex of some triangles
  t.x[3 * 60 + 1] = INFINITY;
  std::vector<int> hit;
  std::vector<double> expected(t.x.size(), 0.0);
  brute_force_contact(t, hit, expected);
  ContactWork work;
  indexed_contact(t, work);
  EXPECT_EQ(work.hit, hit);
  EXPECT_EQ(work.hit[5], -1);
}

}  // namespace
