// The nonlinear static driver against independent references: the linear solution of the same
// mesh for a small load (the linear static analysis for the incompatible-mode hexahedra and the
// 10-node tetrahedra, the textbook element assembled here for the plain trilinear hexahedra),
// the elastica of a cantilever under a large end load, and the behaviour the log and the files
// must show.
#include <tnt_array1d.h>
#include <tnt_array2d.h>
#include <jama_lu.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/nonlinear_static.h"
#include "analysis/static_eigen.h"
#include "common/scoped_work_dir.h"
#include "fem/fem_fixtures.h"
#include "model/model_store.h"
#include "model/settings.h"
#include "test_static_models.h"

namespace {

using namespace quarzel;

struct NonlinearRun {
  bool ok;
  std::string log;
  std::vector<NonlinearStep> steps;
};

NonlinearRun run_nonlinear() {
  ana_type = AnalysisType::nonlinear_static;
  testing::internal::CaptureStdout();
  const NonlinearResult result = nonlinear_static();
  return {result.ok, testing::internal::GetCapturedStdout(), result.steps};
}

void nonlinear_settings(double conv = 1e-3, int go_on = 1, int hexa8 = 1) {
  quarzel_test::static_settings();
  NL_CONV = conv;
  NL_STATIC = go_on;
  NL_HEXA8 = hexa8;
  N_THREADS = 2;
}

// The elastica of a cantilever under an end load of fixed direction across its axis, from
// theta'' = -alpha cos theta on s in [0, 1] (theta(0) = 0, theta'(1) = 0, alpha = P L^2 / EI),
// shot on theta'(0) by bisection with fourth-order Runge-Kutta steps: the tip deflection across
// the axis and the shortening along it, both over L.
struct Elastica {
  double deflection, shortening;
};

Elastica elastica(double alpha) {
  const int n = 4000;
  const double h = 1.0 / n;
  // State theta, theta', x (along the axis), y (across).
  auto shoot = [&](double kappa0, double out[4]) {
    double y[4] = {0.0, kappa0, 0.0, 0.0};
    auto f = [&](const double* v, double* d) {
      d[0] = v[1];
      d[1] = -alpha * std::cos(v[0]);
      d[2] = std::cos(v[0]);
      d[3] = std::sin(v[0]);
    };
    for (int i = 0; i < n; i++) {
      double k1[4], k2[4], k3[4], k4[4], t[4];
      f(y, k1);
      for (int c = 0; c < 4; c++) t[c] = y[c] + 0.5 * h * k1[c];
      f(t, k2);
      for (int c = 0; c < 4; c++) t[c] = y[c] + 0.5 * h * k2[c];
      f(t, k3);
      for (int c = 0; c < 4; c++) t[c] = y[c] + h * k3[c];
      f(t, k4);
      for (int c = 0; c < 4; c++) y[c] += h / 6 * (k1[c] + 2 * k2[c] + 2 * k3[c] + k4[c]);
    }
    std::copy(y, y + 4, out);
  };
  double lo = 0.0, hi = alpha, end[4];
  for (int it = 0; it < 60; it++) {
    const double mid = 0.5 * (lo + hi);
    shoot(mid, end);
    (end[1] < 0.0 ? lo : hi) = mid;
  }
  shoot(0.5 * (lo + hi), end);
  return {end[3], 1.0 - end[2]};
}

// Cantilever along x (length L, square section h), clamped at x = 0, with an end load P in z
// given as point forces on the end-face nodes, weighted as a uniform traction on the face.
void cantilever(int nx, int nyz, double L, double h, double E, double P, int steps, int iters,
                int type = 0) {
  quarzel_test::BlockModel m;
  m.element_type = type;
  m.nx = nx;
  m.ny = m.nz = nyz;
  m.Lx = L;
  m.Ly = m.Lz = h;
  m.E = E;
  m.nu = 0.0;
  quarzel_test::make_block_model(m);
  quarzel_test::add_plane_support(0, 0.0);
  for (int j = 0; j <= nyz; j++)
    for (int k = 0; k <= nyz; k++) {
      const double wj = (j == 0 || j == nyz) ? 0.5 : 1.0;
      const double wk = (k == 0 || k == nyz) ? 0.5 : 1.0;
      const double x[3] = {L, h * j / nyz, h * k / nyz};
      quarzel_test::add_point_force(2, P * wj * wk / (nyz * nyz), x);
    }
  mode_num = steps;
  iteration = iters;
}

// Mean displacement of the end-face nodes in direction c after step s.
double tip(int s, int c, double L) {
  double sum = 0.0;
  int count = 0;
  for (int n = 0; n < point_num; n++)
    if (std::fabs(node_xyz[3 * n] - L) < 1e-9) {
      sum += mode_vec[static_cast<size_t>(s) * fn_free + 3 * n + c];
      count++;
    }
  return sum / count;
}

// Stiffness of the trilinear hexahedron (2 x 2 x 2 Gauss points) with the isotropic law, from
// the textbook definition: K = sum_p B^T D B |det J|.
TNT::Array2D<double> trilinear_stiffness(const double X[8][3], double E, double nu) {
  static const int natural[8][3] = {{-1, -1, 1}, {-1, -1, -1}, {-1, 1, -1}, {-1, 1, 1},
                                    {1, -1, 1},  {1, -1, -1},  {1, 1, -1},  {1, 1, 1}};
  TNT::Array2D<double> D(6, 6, 0.0), K(24, 24, 0.0);
  const double lambda = E * nu / ((1 + nu) * (1 - 2 * nu)), mu = E / (2 * (1 + nu));
  for (int i = 0; i < 3; i++) {
    for (int j = 0; j < 3; j++) D[i][j] = lambda;
    D[i][i] += 2 * mu;
    D[3 + i][3 + i] = mu;
  }
  const double g = 1 / std::sqrt(3.0);
  for (double xi : {-g, g})
    for (double eta : {-g, g})
      for (double zeta : {-g, g}) {
        const double q[3] = {xi, eta, zeta};
        double dN[3][8];
        TNT::Array2D<double> J(3, 3, 0.0);
        for (int i = 0; i < 8; i++) {
          const int* n = natural[i];
          const double f[3] = {1 + n[0] * q[0], 1 + n[1] * q[1], 1 + n[2] * q[2]};
          dN[0][i] = n[0] * f[1] * f[2] / 8;
          dN[1][i] = f[0] * n[1] * f[2] / 8;
          dN[2][i] = f[0] * f[1] * n[2] / 8;
          for (int a = 0; a < 3; a++)
            for (int b = 0; b < 3; b++) J[a][b] += dN[a][i] * X[i][b];
        }
        JAMA::LU<double> lu(J);
        TNT::Array2D<double> I(3, 3, 0.0);
        for (int a = 0; a < 3; a++) I[a][a] = 1;
        const TNT::Array2D<double> Jinv = lu.solve(I);
        TNT::Array2D<double> B(6, 24, 0.0);
        for (int i = 0; i < 8; i++) {
          double d[3] = {0, 0, 0};
          for (int a = 0; a < 3; a++)
            for (int b = 0; b < 3; b++) d[a] += Jinv[a][b] * dN[b][i];
          B[0][3 * i] = d[0];
          B[1][3 * i + 1] = d[1];
          B[2][3 * i + 2] = d[2];
          B[3][3 * i] = d[1];
          B[3][3 * i + 1] = d[0];
          B[4][3 * i + 1] = d[2];
          B[4][3 * i + 2] = d[1];
          B[5][3 * i] = d[2];
          B[5][3 * i + 2] = d[0];
        }
        const double w = std::fabs(lu.det());
        for (int r = 0; r < 24; r++)
          for (int c = 0; c < 24; c++) {
            double v = 0;
            for (int k = 0; k < 6; k++)
              for (int l = 0; l < 6; l++) v += B[k][r] * D[k][l] * B[l][c];
            K[r][c] += v * w;
          }
      }
  return K;
}

// Linear solution of the installed hexahedral model with the trilinear element: supported
// DOFs (the nodes at x = 0) removed, point loads of the force records.
std::vector<double> linear_trilinear_solution(double E, double nu) {
  const int n = 3 * point_num;
  TNT::Array2D<double> K(n, n, 0.0);
  for (int e = 0; e < element_num; e++) {
    double X[8][3];
    for (int i = 0; i < 8; i++)
      for (int a = 0; a < 3; a++) X[i][a] = node_xyz[3 * (ele_node[8 * e + i] - 1) + a];
    const TNT::Array2D<double> Ke = trilinear_stiffness(X, E, nu);
    for (int i = 0; i < 8; i++)
      for (int j = 0; j < 8; j++)
        for (int a = 0; a < 3; a++)
          for (int b = 0; b < 3; b++)
            K[3 * (ele_node[8 * e + i] - 1) + a][3 * (ele_node[8 * e + j] - 1) + b] +=
                Ke[3 * i + a][3 * j + b];
  }
  TNT::Array1D<double> F(n, 0.0);
  for (const ApplyForce& f : force)
    for (int p = 0; p < point_num; p++)
      if (std::fabs(node_xyz[3 * p] - f.point[0]) < 1e-9 &&
          std::fabs(node_xyz[3 * p + 1] - f.point[1]) < 1e-9 &&
          std::fabs(node_xyz[3 * p + 2] - f.point[2]) < 1e-9)
        F[3 * p + f.dir] = f.value;
  for (int p = 0; p < point_num; p++)
    if (node_xyz[3 * p] == 0.0)
      for (int a = 0; a < 3; a++) {
        const int r = 3 * p + a;
        for (int c = 0; c < n; c++) K[r][c] = K[c][r] = 0.0;
        K[r][r] = 1.0;
        F[r] = 0.0;
      }
  JAMA::LU<double> lu(K);
  const TNT::Array1D<double> u = lu.solve(F);
  return std::vector<double>(&u[0], &u[0] + n);
}

int count(const std::string& log, const std::string& what) {
  int n = 0;
  for (size_t at = log.find(what); at != std::string::npos; at = log.find(what, at + 1)) n++;
  return n;
}

// Node coordinates before the run, by node: the driver renumbers nodes, so the reference is
// matched by position.
std::vector<double> by_position(const std::vector<double>& xyz_before,
                                const std::vector<double>& u_before) {
  std::vector<double> u(3 * point_num, 0.0);
  for (int n = 0; n < point_num; n++)
    for (size_t m = 0; m < xyz_before.size() / 3; m++)
      if (xyz_before[3 * m] == node_xyz[3 * n] && xyz_before[3 * m + 1] == node_xyz[3 * n + 1] &&
          xyz_before[3 * m + 2] == node_xyz[3 * n + 2])
        for (int a = 0; a < 3; a++) u[3 * n + a] = u_before[3 * m + a];
  return u;
}

// The linear solution of the installed model by the linear static analysis (its own elements:
// the hexahedron with incompatible modes, the 10-node tetrahedron; not the nonlinear kernels).
std::vector<double> linear_static_solution() {
  std::strcpy(ORDERING_TYPE, "LMAX");
  ana_type = AnalysisType::linear_static;
  testing::internal::CaptureStdout();
  const bool ok = run_static_eigen();
  testing::internal::GetCapturedStdout();
  EXPECT_TRUE(ok);
  return std::vector<double>(mode_vec.begin(), mode_vec.begin() + fn_free);
}

// A load small enough to stay linear (tip deflection 1e-6 of the length): the first step is the
// linear solution of the same mesh, to the size of the geometric effect. The incompatible-mode
// hexahedra and the 10-node tetrahedra give the linear static analysis's answer, the plain
// trilinear hexahedra that of the textbook trilinear element assembled here, 10 % stiffer.
TEST(NonlinearStatic, SmallLoadGivesTheLinearSolution) {
  const double L = 4.0, h = 1.0, E = 1.0e7;
  const double P = 3 * E * (h * h * h * h / 12) / (L * L * L) * 1e-6 * L;
  const struct { int type, hexa8; } cases[] = {{0, 1}, {0, 0}, {2, 1}};
  for (const auto& c : cases) {
    quarzel_test::ScopedWorkDir dir;
    nonlinear_settings(1e-3, 1, c.hexa8);
    const int nx = c.type == 0 ? 8 : 4, nyz = c.type == 0 ? 2 : 1;
    cantilever(nx, nyz, L, h, E, P, 1, 5, c.type);
    const std::vector<double> reference =
        c.type == 0 && c.hexa8 == 0 ? linear_trilinear_solution(E, 0.0) : linear_static_solution();
    const std::vector<double> xyz = node_xyz;
    cantilever(nx, nyz, L, h, E, P, 1, 5, c.type);
    const NonlinearRun r = run_nonlinear();
    ASSERT_TRUE(r.ok) << r.log;
    const std::vector<double> expected = by_position(xyz, reference);
    double scale = 0.0;
    for (double v : expected) scale = std::max(scale, std::fabs(v));
    ASSERT_GT(scale, 0.0);
    for (int p = 0; p < fn_free; p++)
      EXPECT_NEAR(mode_vec[p], expected[p], 1e-5 * scale) << c.type << c.hexa8 << " DOF " << p;
  }
}

// The elastica of P L^2 / EI = 2 and 3 (one run, the load ramped over 12 steps, so steps 8 and
// 12 carry them) with 4 x 4 incompatible-mode hexahedra across a strip of L = 20 h: the tip
// deflection within 1 % and the shortening within 2 %. The strip's own shear adds 0.15 % to a
// slender beam's deflection.
TEST(NonlinearStatic, IncompatibleModesFollowTheElastica) {
  quarzel_test::ScopedWorkDir dir;
  nonlinear_settings();
  const double L = 20.0, h = 1.0, E = 1.0e7, EI = E * h * h * h * h / 12;
  cantilever(40, 4, L, h, E, 3 * EI / (L * L), 12, 20);
  const NonlinearRun r = run_nonlinear();
  ASSERT_TRUE(r.ok) << r.log.substr(r.log.size() - 2000);
  for (const auto& at : {std::make_pair(7, 2.0), std::make_pair(11, 3.0)}) {
    const Elastica exact = elastica(at.second);
    EXPECT_NEAR(tip(at.first, 2, L) / L, exact.deflection, 0.01 * exact.deflection) << at.second;
    EXPECT_NEAR(-tip(at.first, 0, L) / L, exact.shortening, 0.02 * exact.shortening) << at.second;
  }
}

// The closed-form elastica of P L^2 / EI = 1 (0.30172 L and 0.05643 L) from the shooting that
// the elastica tests use.
TEST(NonlinearStatic, ElasticaReferenceMatchesTheTabulatedValues) {
  const Elastica e = elastica(1.0);
  EXPECT_NEAR(e.deflection, 0.30172, 1e-5);
  EXPECT_NEAR(e.shortening, 0.05643, 1e-5);
}

// The plain trilinear element (NL_HEXA8 TRILINEAR) locks in bending, so a coarse mesh falls
// short of the elastica of P L^2 / EI = 1; halving the element length (and the load step) must
// bring both figures closer, the finer mesh to within 3 % of the deflection. The shortening goes
// with the square of the deflection, so its shortfall is twice that of the deflection.
TEST(NonlinearStatic, TrilinearCantileverApproachesTheElastica) {
  quarzel_test::ScopedWorkDir dir;
  nonlinear_settings(1e-3, 1, 0);
  const double L = 20.0, h = 1.0, E = 1.0e7, EI = E * h * h * h * h / 12;
  const double P = EI / (L * L);
  double error[2][2];
  const int meshes[2][2] = {{40, 10}, {80, 20}};
  for (int k = 0; k < 2; k++) {
    cantilever(meshes[k][0], 2, L, h, E, P, meshes[k][1], 20);
    const NonlinearRun r = run_nonlinear();
    ASSERT_TRUE(r.ok) << r.log.substr(r.log.size() - 2000);
    const int last = mode_num - 1;
    error[k][0] = std::fabs(tip(last, 2, L) / L - 0.30172);
    error[k][1] = std::fabs(-tip(last, 0, L) / L - 0.05643);
  }
  EXPECT_LT(error[1][0], error[0][0]);
  EXPECT_LT(error[1][1], error[0][1]);
  EXPECT_LT(error[1][0], 0.03 * 0.30172);
  EXPECT_LT(error[1][1] / 0.05643, 2 * error[1][0] / 0.30172 + 0.01);
}

// An elastic body under a load of fixed direction reaches the same equilibrium however the load
// is ramped, so one load step must give the tip of forty, for both hexahedra. The end shortening
// is a pure large-rotation effect (3/5 w^2 / L for the small-deflection shape), so it shows a
// strain measure that stretches a rotating fibre: measured on the end geometry of the
// increment, a fibre turned by dtheta gains a strain (1 - cos dtheta), and one step shortens the
// tip twice.
TEST(NonlinearStatic, OneLoadStepReachesTheEquilibriumOfMany) {
  quarzel_test::ScopedWorkDir dir;
  const double L = 20.0, h = 1.0, E = 1.0e7, EI = E * h * h * h * h / 12;
  const double P = 0.25 * EI / (L * L);
  for (int hexa8 : {1, 0}) {
    nonlinear_settings(1e-6, 1, hexa8);
    double deflection[2], shortening[2];
    const int steps[2] = {1, 40};
    for (int k = 0; k < 2; k++) {
      cantilever(40, 2, L, h, E, P, steps[k], 30);
      const NonlinearRun r = run_nonlinear();
      ASSERT_TRUE(r.ok) << r.log.substr(r.log.size() - 2000);
      deflection[k] = tip(mode_num - 1, 2, L);
      shortening[k] = -tip(mode_num - 1, 0, L);
    }
    EXPECT_NEAR(shortening[1], 0.6 * deflection[1] * deflection[1] / L, 0.01 * shortening[1]);
    EXPECT_NEAR(deflection[0], deflection[1], 2e-3 * deflection[1]) << hexa8;
    EXPECT_NEAR(shortening[0], shortening[1], 0.01 * shortening[1]) << hexa8;
  }
}

// E/F of the iterations of each load step of a run.
std::vector<std::vector<double>> ratios_by_step(const std::vector<NonlinearStep>& steps) {
  std::vector<std::vector<double>> ratios;
  for (const NonlinearStep& s : steps) {
    ratios.emplace_back();
    for (const NonlinearIteration& i : s.iterations) ratios.back().push_back(i.ratio);
  }
  return ratios;
}

// The incompatible-mode hexahedra take the exact derivative of their internal force as the
// tangent: near the solution (E/F below 1e-3, and above the rounding floor near 1e-10) every
// iteration takes E/F below 100 times its square. A linear contraction of 1/50 per iteration
// fails that below E/F = 2e-4, which the check must reach twice.
TEST(NonlinearStatic, NewtonConvergesQuadraticallyNearTheSolution) {
  quarzel_test::ScopedWorkDir dir;
  nonlinear_settings(1e-13);
  const double L = 20.0, h = 1.0, E = 1.0e7;
  cantilever(40, 2, L, h, E, 2 * E * h * h * h * h / 12 / (L * L), 8, 8);
  const NonlinearRun r = run_nonlinear();
  int checked = 0, deep = 0;
  for (const std::vector<double>& ratio : ratios_by_step(r.steps))
    for (size_t i = 0; i + 1 < ratio.size(); i++) {
      if (!(ratio[i] < 1e-3) || !(ratio[i + 1] > 1e-9)) continue;
      EXPECT_LT(ratio[i + 1], 100 * ratio[i] * ratio[i]) << i;
      checked++;
      if (ratio[i] < 2e-4) deep++;
    }
  EXPECT_GE(checked, 4);
  EXPECT_GE(deep, 2);
}

// With the plain trilinear element near the solution every iteration cuts E/F at least tenfold
// within a step. (Its initial-stress stiffness is the symmetric standard one, not the exact
// derivative of this internal force, so the contraction is fast but linear, about 1/50 per
// iteration on this beam; without the initial-stress part it is about 1/8.)
TEST(NonlinearStatic, TrilinearNewtonContractsFastNearTheSolution) {
  quarzel_test::ScopedWorkDir dir;
  nonlinear_settings(1e-11, 1, 0);
  const double L = 20.0, h = 1.0, E = 1.0e7;
  cantilever(40, 2, L, h, E, 2 * E * h * h * h * h / 12 / (L * L), 4, 8);
  const NonlinearRun r = run_nonlinear();
  int checked = 0;
  for (const std::vector<double>& ratio : ratios_by_step(r.steps))
    for (size_t i = 0; i + 1 < ratio.size(); i++) {
      if (!(ratio[i] < 1e-2) || ratio[i] < 1e-9) continue;
      EXPECT_LT(ratio[i + 1], 0.1 * ratio[i]) << i;
      checked++;
    }
  EXPECT_GE(checked, 12);
}

// The whole analysis gives the one-thread bits with 3 and 5 threads.
TEST(NonlinearStatic, ThreadCountDoesNotChangeABit) {
  quarzel_test::ScopedWorkDir dir;
  std::vector<double> u[3], s[3];
  const int threads[3] = {1, 3, 5};
  for (int k = 0; k < 3; k++) {
    nonlinear_settings();
    cantilever(10, 2, 5.0, 1.0, 1e7, 5e3, 2, 6);
    N_THREADS = threads[k];
    const NonlinearRun r = run_nonlinear();
    ASSERT_TRUE(r.ok);
    u[k] = mode_vec;
    s[k] = node_stress;
  }
  for (int k = 1; k < 3; k++) {
    EXPECT_EQ(u[k], u[0]) << threads[k];
    EXPECT_EQ(s[k], s[0]) << threads[k];
  }
}

// The files of a run: the result file and the displacement history of the model, one
// integ_stress line per integration-point component with one field per step, one Q.txt line per
// DOF with the steps and the external force.
TEST(NonlinearStatic, WritesItsFourFiles) {
  quarzel_test::ScopedWorkDir dir;
  nonlinear_settings();
  cantilever(4, 1, 4.0, 1.0, 1e7, 1e3, 3, 6);
  const NonlinearRun r = run_nonlinear();
  ASSERT_TRUE(r.ok);
  EXPECT_TRUE(std::filesystem::exists("log/result_block_model.txt"));
  EXPECT_TRUE(std::filesystem::exists("log/disp_block_model.txt"));
  auto lines = [](const char* path, std::vector<int>& fields) {
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
      std::istringstream words(line);
      std::string w;
      int n = 0;
      while (words >> w) n++;
      fields.push_back(n);
    }
  };
  std::vector<int> integ, q;
  lines("log/integ_stress.txt", integ);
  lines("log/Q.txt", q);
  EXPECT_EQ(integ.size(), static_cast<size_t>(element_num) * 8 * 6);
  EXPECT_EQ(q.size(), static_cast<size_t>(fn_free));
  for (int n : integ) ASSERT_EQ(n, 3);
  for (int n : q) ASSERT_EQ(n, 4);
  EXPECT_EQ(r.steps.size(), 3u);
}

// Point forces are ramped over the steps and get their value back afterwards; a box force
// takes its full expression value at every step.
TEST(NonlinearStatic, PointForcesAreRampedBoxForcesAreNot) {
  quarzel_test::ScopedWorkDir dir;
  nonlinear_settings();
  cantilever(4, 1, 4.0, 1.0, 1e7, 400.0, 4, 1);
  const auto load_norms = [](const NonlinearRun& r) {
    std::vector<double> F;
    for (const NonlinearStep& s : r.steps)
      for (const NonlinearIteration& i : s.iterations) F.push_back(i.F);
    return F;
  };
  const NonlinearRun ramped = run_nonlinear();
  std::vector<double> F = load_norms(ramped);
  ASSERT_EQ(F.size(), 4u);
  for (int s = 0; s < 4; s++) EXPECT_EQ(ramped.steps[s].load_factor, (s + 1) / 4.0) << s;
  for (int s = 0; s < 4; s++) EXPECT_NEAR(F[s], F[3] * (s + 1) / 4.0, 1e-9 * F[3]) << s;
  EXPECT_EQ(force[0].value, 100.0);

  cantilever(4, 1, 4.0, 1.0, 1e7, 0.0, 3, 1);
  force.clear();
  quarzel_test::add_area_force(2, 0.0, {4, 4, -1, 2, -1, 2});
  std::snprintf(force[0].value_expr, sizeof force[0].value_expr, "%s", "400+0*time");
  const NonlinearRun box = run_nonlinear();
  F = load_norms(box);
  ASSERT_EQ(F.size(), 3u);
  EXPECT_EQ(F[0], F[2]);
  EXPECT_NEAR(F[0], 400.0 / 4 * 2, 1e-9);  // four nodes of 100 each: |F| = 200
}

// Supported nodes keep their computed stresses (the clamp carries the largest bending stress)
// and zero displacement.
TEST(NonlinearStatic, SupportedNodesKeepTheirStresses) {
  quarzel_test::ScopedWorkDir dir;
  nonlinear_settings();
  cantilever(8, 2, 4.0, 1.0, 1e7, 1e3, 2, 6);
  ASSERT_TRUE(run_nonlinear().ok);
  double root_mises = 0.0, max_mises = 0.0;
  for (int n = 0; n < point_num; n++) {
    const double mises = node_stress[static_cast<size_t>(5) * fn_free + 3 * n];
    max_mises = std::max(max_mises, mises);
    if (node_xyz[3 * n] == 0.0) {
      root_mises = std::max(root_mises, mises);
      for (int a = 0; a < 3; a++) EXPECT_EQ(mode_vec[fn_free + 3 * n + a], 0.0);
    }
  }
  EXPECT_EQ(root_mises, max_mises);
  EXPECT_GT(root_mises, 0.0);
}

// A rigid element over the end face carrying the end load as a RigidForce moves the tip as the
// same load spread over the face nodes does, to the stiffening of a face held plane: the
// deflection within 2 % for a small load and for P L^2 / EI = 1, the shortening (second order
// in the deflection) within 3 %. The rigid path ramps the RigidForce; the face nodes
// move with the body, so they stay in one plane.
TEST(NonlinearStatic, RigidTipLoadMovesTheTipAsTheSpreadLoad) {
  quarzel_test::ScopedWorkDir dir;
  const double L = 20.0, h = 1.0, E = 1.0e7, EI = E * h * h * h * h / 12;
  for (double alpha : {1e-3, 1.0}) {
    const double P = alpha * EI / (L * L);
    nonlinear_settings();
    cantilever(40, 2, L, h, E, P, 8, 20);
    NonlinearRun spread = run_nonlinear();
    ASSERT_TRUE(spread.ok);
    const double w_spread = tip(7, 2, L), u_spread = tip(7, 0, L);

    cantilever(40, 2, L, h, E, P, 8, 20);
    RigidElement cap{};
    const double box[6] = {L - 0.01, L + 0.01, -0.01, h + 0.01, -0.01, h + 0.01};
    std::copy(box, box + 6, cap.region);
    cap.point[0] = L;
    cap.point[1] = cap.point[2] = h / 2;
    rigid_element.assign(1, cap);
    rigid_element_num = 1;
    RigidForce load{};
    load.dir = 2;
    load.value = P;
    rigid_force.assign(1, load);
    rigid_force_num = 1;
    const NonlinearRun rigid = run_nonlinear();
    ASSERT_TRUE(rigid.ok) << rigid.log.substr(0, 4000);
    EXPECT_NEAR(tip(7, 2, L), w_spread, 0.02 * std::fabs(w_spread)) << alpha;
    EXPECT_NEAR(tip(7, 0, L), u_spread, 0.03 * std::fabs(u_spread) + 1e-12) << alpha;
    EXPECT_NE(rigid.log.find("rigid_disp[2]:"), std::string::npos);
    EXPECT_EQ(rigid_force[0].value, P);
  }
}

struct FaultCase {
  const char* name;
  std::function<void()> prepare;
  bool ok;
  const char* log_has;
};

// Models the analysis cannot or need not solve: a failure with a message, never an exit.
TEST(NonlinearStatic, RefusesOrReportsWhatItCannotSolve) {
  const FaultCase cases[] = {
      {"4-node tetrahedra",
       [] {
         quarzel_test::BlockModel m;
         m.element_type = 1;
         quarzel_test::make_block_model(m);
         quarzel_test::add_plane_support(0, 0.0);
       },
       false, "10-node tetrahedra only"},
      {"factor larger than the free disk",
       [] {
         cantilever(4, 1, 4.0, 1.0, 1e7, 1e3, 2, 3);
         FREE_HD_SIZE = 1e-6;
       },
       false, "Warning:HD空き容量が足りません。"},
      {"no load",
       [] {
         cantilever(4, 1, 4.0, 1.0, 1e7, 0.0, 2, 3);
         force.clear();
         force_num = 0;
       },
       false, "the model carries no load"},
      {"a load that is not a number",
       [] {
         cantilever(4, 1, 4.0, 1.0, 1e7, 1e3, 2, 3);
         force[0].value = std::nan("");
       },
       false, "The analysis was abandoned: a node coordinate is not a finite number"},
      // Once a strip with E < 0 bent against its load, with success reported.
      {"negative modulus", [] { cantilever(4, 1, 4.0, 1.0, -1e7, 1e3, 2, 3); }, false,
       "Young's modulus E=-1.000000e+07 is not a positive number"},
      {"incompressible material",
       [] {
         cantilever(4, 1, 4.0, 1.0, 1e7, 1e3, 2, 3);
         material[0].nyu = 0.5;
       },
       false, "Poisson's ratio nyu=5.000000e-01 is not between -1 and 0.5"},
      {"an inverted element",
       [] {
         cantilever(4, 1, 4.0, 1.0, 1e7, 1e3, 2, 3);
         std::swap(ele_node[0], ele_node[1]);
       },
       false, "elements are inverted or folded"},
      {"unsupported model",
       [] {
         cantilever(4, 1, 4.0, 1.0, 1e7, 1e3, 2, 3);
         bc.clear();
         bc_num = 0;
       },
       false, "the stiffness matrix is singular"},
      {"point force beside every node",
       [] {
         cantilever(4, 1, 4.0, 1.0, 1e7, 1e3, 2, 3);
         const double x[3] = {4.0, 0.5, 0.3};
         quarzel_test::add_point_force(2, 1.0, x);
       },
       false, "force 5 () reaches no node: no node lies within 1e-7 of its point"},
  };
  for (const FaultCase& c : cases) {
    quarzel_test::ScopedWorkDir dir;
    nonlinear_settings();
    c.prepare();
    const NonlinearRun r = run_nonlinear();
    EXPECT_EQ(r.ok, c.ok) << c.name;
    EXPECT_NE(r.log.find(c.log_has), std::string::npos) << c.name << "\n" << r.log;
    EXPECT_EQ(fn, 3 * point_num) << c.name;
    for (double v : mode_vec) ASSERT_TRUE(std::isfinite(v)) << c.name;
  }
}

// Without a load the residual quotient is not a number and no step can converge: the run stops
// at its first iteration, before the factorisation, and says why.
TEST(NonlinearStatic, NoLoadStopsAtOnce) {
  quarzel_test::ScopedWorkDir dir;
  nonlinear_settings();
  cantilever(4, 1, 4.0, 1.0, 1e7, 0.0, 2, 3);
  force.clear();
  force_num = 0;
  const NonlinearRun r = run_nonlinear();
  EXPECT_FALSE(r.ok);
  ASSERT_EQ(r.steps.size(), 1u);
  EXPECT_TRUE(r.steps[0].iterations.empty());
  EXPECT_EQ(count(r.log, "########## Iteration:"), 1);
  EXPECT_EQ(count(r.log, "LU K_sparse"), 0);
  EXPECT_EQ(count(r.log, "the model carries no load"), 1);
  for (double v : mode_vec) EXPECT_EQ(v, 0.0);
}

// With "stop" a step that ends without convergence is stored and is the last one computed;
// with no iterations allowed nothing moves and the steps go on only with "go_on".
TEST(NonlinearStatic, StepsAfterAFailedStep) {
  quarzel_test::ScopedWorkDir dir;
  nonlinear_settings(1e-30, 0);
  cantilever(4, 1, 4.0, 1.0, 1e7, 1e4, 3, 2);
  NonlinearRun r = run_nonlinear();
  EXPECT_FALSE(r.ok);
  ASSERT_EQ(r.steps.size(), 1u);
  EXPECT_FALSE(r.steps[0].converged);
  double moved = 0.0;
  for (int p = 0; p < fn_free; p++) moved = std::max(moved, std::fabs(mode_vec[p]));
  EXPECT_GT(moved, 0.0);
  for (size_t p = fn_free; p < mode_vec.size(); p++) ASSERT_EQ(mode_vec[p], 0.0);
  for (size_t p = 5 * static_cast<size_t>(fn_free); p < node_stress.size(); p++)
    ASSERT_EQ(node_stress[p], 0.0);

  nonlinear_settings(1e-3, 1);
  cantilever(4, 1, 4.0, 1.0, 1e7, 1e4, 3, 0);
  r = run_nonlinear();
  ASSERT_EQ(r.steps.size(), 3u);
  for (const NonlinearStep& s : r.steps) EXPECT_TRUE(s.iterations.empty()) << s.step;
  for (double v : mode_vec) ASSERT_EQ(v, 0.0);
}

}  // namespace
