// The per-step element updates of explicit dynamics on single elements whose answer is known:
// rigid motions, the von Mises surface, hydrostatic states, unloading, rotation of the stress.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "analysis/plastic_update.h"
#include "fem/dmat.h"
#include "fem/stress_recovery.h"
#include "model/model_store.h"
#include "model/settings.h"
#include "test_static_models.h"

namespace {

using namespace quarzel;

// One element of the given type on a unit cube (six tetrahedra for the tetrahedral types), its
// topology, materials and zeroed outputs.
struct OneBlock {
  ElementTopology topo;
  DmatTable Dmat;
  PlasticMaterials mats;
  std::vector<double> sig, eps, nsig, neps, prev, eps_p, scratch, du;
  int npt;
  explicit OneBlock(int type, double G = 8e10, double Sy = 2e8, int plastic = 1,
                    quarzel_test::BlockModel m = quarzel_test::BlockModel(), double H = 0.0) {
    m.element_type = type;
    m.E = 2.08e11;
    m.nu = 0.3;
    quarzel_test::make_block_model(m);
    material[0].G = G;
    material[0].Sy = Sy;
    N_THREADS = 1;
    testing::internal::CaptureStdout();
    make_Dmat(Dmat);
    testing::internal::GetCapturedStdout();
    npt = type == 0 ? 8 : (type == 1 ? 1 : 4);
    make_element_topology(topo, nodes_per_element(), npt);
    mats.Dmat = &Dmat;
    mats.material_num = 1;
    mats.G = {G};
    mats.Sy = {Sy};
    mats.H = {H};
    mats.plastic = plastic;
    const size_t ips = static_cast<size_t>(element_num) * npt;
    sig.assign(6 * ips, 0.0);
    eps.assign(6 * ips, 0.0);
    prev.assign(ips, 0.0);
    eps_p.assign(ips, 0.0);
    nsig.assign(6 * static_cast<size_t>(point_num), 0.0);
    neps.assign(6 * static_cast<size_t>(point_num), 0.0);
    scratch.assign(12 * static_cast<size_t>(element_num), 0.0);
    du.assign(3 * static_cast<size_t>(point_num), 0.0);
  }
  // du = grad_u . x for a constant displacement gradient (row a: d u_a / d x_b).
  void linear_increment(const double grad[3][3]) {
    for (int n = 0; n < point_num; n++)
      for (int a = 0; a < 3; a++) {
        du[3 * n + a] = 0.0;
        for (int b = 0; b < 3; b++) du[3 * n + a] += grad[a][b] * node_xyz[3 * n + b];
      }
  }
  // Updates with every point holding the stress `state` before the step.
  void update(const double state[6], std::vector<double>& gp_stress) {
    gp_stress.assign(6 * static_cast<size_t>(element_num) * npt, 0.0);
    std::vector<double> node_state(6 * static_cast<size_t>(point_num), 0.0);
    for (size_t i = 0; i < gp_stress.size(); i++) gp_stress[i] = state[i % 6];
    for (size_t i = 0; i < node_state.size(); i++) node_state[i] = state[i % 6];
    const StressIncrements out{sig.data(), eps.data(), nsig.data(), neps.data()};
    if (element_type == ElementType::hexa8)
      update_stress_hex8(topo, mats, du.data(), node_xyz.data(), gp_stress.data(), prev.data(),
                         eps_p.data(), out, nullptr);
    if (element_type == ElementType::tetra4)
      update_stress_tet4(topo, mats, du.data(), node_xyz.data(), gp_stress.data(),
                         node_state.data(), scratch.data(), out);
    if (element_type == ElementType::tetra10)
      update_stress_tet10(topo, mats, du.data(), node_xyz.data(), gp_stress.data(), prev.data(),
                          eps_p.data(), out, nullptr);
  }
  double D(int i, int j) const { return Dmat[i][j][0]; }
};

class EveryType : public ::testing::TestWithParam<int> {};

// A translation of every node strains nothing, whatever the stress.
TEST_P(EveryType, TranslationGivesNoIncrement) {
  OneBlock b(GetParam());
  const double shift[3] = {1e-3, -2e-3, 5e-4};
  for (int n = 0; n < point_num; n++)
    for (int a = 0; a < 3; a++) b.du[3 * n + a] = shift[a];
  std::vector<double> gp;
  const double state[6] = {3e8, 1e8, -2e8, 5e7, 0, 0};
  b.update(state, gp);
  for (double v : b.eps) EXPECT_NEAR(v, 0.0, 1e-15);
  for (double v : b.sig) EXPECT_NEAR(v, 0.0, 1e-3);
  for (double v : b.nsig) EXPECT_NEAR(v, 0.0, 1e-3);
}

// Below the yield stress, or with plasticity off, a uniform strain gives D eps everywhere, at
// the points and at the nodes.
TEST_P(EveryType, ElasticIncrementIsDTimesStrain) {
  OneBlock b(GetParam());
  const double grad[3][3] = {{1e-5, 2e-6, 0}, {0, -3e-6, 0}, {1e-6, 0, 4e-6}};
  b.linear_increment(grad);
  std::vector<double> gp;
  const double state[6] = {1e7, 0, 0, 0, 0, 0};
  b.update(state, gp);
  const double e[6] = {1e-5, -3e-6, 4e-6, 2e-6, 0, 1e-6};
  double s[6];
  for (int r = 0; r < 3; r++) s[r] = b.D(r, 0) * e[0] + b.D(r, 1) * e[1] + b.D(r, 2) * e[2];
  for (int r = 3; r < 6; r++) s[r] = b.D(r, r) * e[r];
  for (size_t i = 0; i < b.eps.size(); i++) EXPECT_NEAR(b.eps[i], e[i % 6], 1e-16);
  // Every type also turns the state by the spin of the increment (a few 1e-6 of it).
  const double tol = 2e-6 * 1e7;
  for (size_t i = 0; i < b.sig.size(); i++)
    EXPECT_NEAR(b.sig[i], s[i % 6], tol + 1e-9 * std::fabs(s[i % 6]));
  for (size_t i = 0; i < b.nsig.size(); i++)
    EXPECT_NEAR(b.nsig[i], s[i % 6], tol + 1e-9 * std::fabs(s[i % 6]));
}

INSTANTIATE_TEST_SUITE_P(ElementTypes, EveryType, ::testing::Values(0, 1, 2));

class PlasticTypes : public ::testing::TestWithParam<int> {};

// On the yield surface under a large hydrostatic tension and loading further, the stress stays
// on the surface: the flow follows the deviator. Taken along the full stress vector, the
// correction would let this state climb tens of percent above Sy in one step.
TEST_P(PlasticTypes, StressOnTheSurfaceStaysThereUnderPressure) {
  const double Sy = 2e8, P = 1e9;
  OneBlock b(GetParam(), 8e10, Sy);
  const double grad[3][3] = {{1e-4, 0, 0}, {0, 0, 0}, {0, 0, 0}};
  b.linear_increment(grad);
  std::vector<double> gp;
  const double state[6] = {P + Sy, P, P, 0, 0, 0};  // sigma_eq = Sy
  b.update(state, gp);
  for (size_t ip = 0; ip < b.prev.size(); ip++) {
    double after[6];
    for (int k = 0; k < 6; k++) after[k] = gp[6 * ip + k] + b.sig[6 * ip + k];
    EXPECT_NEAR(mises_stress(after), Sy, 1e-3 * Sy) << ip;
    EXPECT_NEAR(b.prev[ip], Sy, 1e-6 * Sy);
  }
}

// Hydrostatic stress has sigma_eq = 0 < Sy: the increment is elastic whatever the pressure.
// With Sy = 0 (no extra information) the undefined 3G / sigma_eq^2 is never formed.
TEST_P(PlasticTypes, HydrostaticStressStaysElastic) {
  for (double Sy : {2e8, 0.0}) {
    OneBlock b(GetParam(), 8e10, Sy);
    const double grad[3][3] = {{1e-5, 0, 0}, {0, 0, 0}, {0, 0, 0}};
    b.linear_increment(grad);
    std::vector<double> gp;
    const double state[6] = {-5e9, -5e9, -5e9, 0, 0, 0};
    b.update(state, gp);
    for (size_t ip = 0; ip < b.prev.size(); ip++) {
      EXPECT_NEAR(b.sig[6 * ip], b.D(0, 0) * 1e-5, 1e-6 * b.D(0, 0) * 1e-5) << Sy;
      EXPECT_NEAR(b.sig[6 * ip + 1], b.D(1, 0) * 1e-5, 1e-6 * b.D(0, 0) * 1e-5) << Sy;
      EXPECT_EQ(b.prev[ip], 0.0);
    }
  }
}

// Exactly at Sy and loading further, the correction applies; an increment that unloads the
// point from the surface is elastic, and the value before the step is kept.
TEST_P(PlasticTypes, CorrectsAtSyAndUnloadsElastically) {
  const double Sy = 2e8;
  OneBlock b(GetParam(), 8e10, Sy);
  const double grad[3][3] = {{1e-5, 0, 0}, {0, 0, 0}, {0, 0, 0}};
  b.linear_increment(grad);
  std::vector<double> gp;
  const double at_yield[6] = {Sy, 0, 0, 0, 0, 0};
  b.update(at_yield, gp);
  // Flow at constant sigma_eq under a confined stretch leaves only the bulk response K eps.
  const double elastic_xx = b.D(0, 0) * 1e-5;
  const double bulk_xx = (b.D(0, 0) + 2 * b.D(0, 1)) / 3 * 1e-5;
  for (size_t ip = 0; ip < b.prev.size(); ip++) EXPECT_NEAR(b.sig[6 * ip], bulk_xx, 1e-9 * bulk_xx);
  const double back[3][3] = {{-1e-5, 0, 0}, {0, 0, 0}, {0, 0, 0}};
  b.linear_increment(back);
  b.update(at_yield, gp);
  for (size_t ip = 0; ip < b.prev.size(); ip++) {
    EXPECT_NEAR(b.sig[6 * ip], -elastic_xx, 1e-9 * elastic_xx);
    EXPECT_NEAR(b.prev[ip], Sy, 1e-9 * Sy);
  }
}

// Stretched to Sy and then sheared in many small steps (perfect plasticity, a path that turns
// the stress on the surface), sigma_eq stays at Sy; taking the shear back first unloads
// elastically. Closed form: on the surface sigma_eq = Sy; an unloading increment is D d_eps.
// A rate form tangent to the surface drifts outwards by the square of every increment (here
// 0.24 % of Sy a step) and, with sigma_eq never falling, never unloads.
TEST_P(PlasticTypes, TurningPathStaysOnTheSurfaceAndUnloadsElastically) {
  const double Sy = 2e8, G = 8e10, dg = 1e-4;
  OneBlock b(GetParam(), G, Sy);
  std::vector<double> gp;
  double state[6] = {Sy, 0, 0, 0, 0, 0};
  auto step = [&](double gamma) {
    const double grad[3][3] = {{0, gamma / 2, 0}, {gamma / 2, 0, 0}, {0, 0, 0}};  // no spin
    b.linear_increment(grad);
    b.update(state, gp);
    for (size_t ip = 1; ip < b.prev.size(); ip++)
      for (int k = 0; k < 6; k++) ASSERT_NEAR(b.sig[6 * ip + k], b.sig[k], 1e-6 * Sy);
    for (int k = 0; k < 6; k++) state[k] += b.sig[k];
  };
  for (int n = 0; n < 50; n++) {
    step(dg);
    ASSERT_NEAR(mises_stress(state), Sy, 1e-9 * Sy) << n;
  }
  EXPECT_GT(state[3], 0.9 * Sy / std::sqrt(3.0));  // the stress has turned mostly into shear
  const double before = state[3];
  step(-dg);
  EXPECT_NEAR(state[3] - before, -b.D(3, 3) * dg, 1e-9 * b.D(3, 3) * dg);
  EXPECT_LT(mises_stress(state), Sy);
}

// Plasticity off: purely elastic and the previous values stay zero.
TEST_P(PlasticTypes, PlasticityOffIsElastic) {
  OneBlock b(GetParam(), 8e10, 2e8, 0);
  const double grad[3][3] = {{1e-5, 0, 0}, {0, 0, 0}, {0, 0, 0}};
  b.linear_increment(grad);
  std::vector<double> gp;
  const double state[6] = {5e8, 0, 0, 0, 0, 0};
  b.update(state, gp);
  for (size_t ip = 0; ip < b.prev.size(); ip++) {
    EXPECT_NEAR(b.sig[6 * ip], b.D(0, 0) * 1e-5, 1e-6 * b.D(0, 0) * 1e-5);
    EXPECT_EQ(b.prev[ip], 0.0);
  }
}

// A point pulled in uniaxial stress to five times the yield strain in 100 steps (each step's
// lateral strain found by a secant search so that the lateral stresses vanish): closed form of
// linear isotropic hardening, sigma = Sy + E H / (E + H) (eps - Sy / E) beyond yield, sigma =
// Sy + H eps_p and eps_p = eps - sigma / E. Cases: perfect plasticity, H = E / 100, H = E / 10,
// and a MATERIAL_EXTRA_INFO G unlike the elastic shear modulus, which the return must not use.
TEST_P(PlasticTypes, UniaxialPullFollowsLinearHardening) {
  const double E = 2.08e11, Sy = 2e8;
  struct Case {
    double H, G;
  };
  for (const Case c :
       {Case{0.0, 8e10}, Case{E / 100, 8e10}, Case{E / 10, 8e10}, Case{E / 100, 1e10}}) {
    OneBlock b(GetParam(), c.G, Sy, 1, quarzel_test::BlockModel(), c.H);
    double state[6] = {}, eps = 0.0;
    std::vector<double> gp;
    const double d_eps = 5 * Sy / E / 100;
    for (int n = 0; n < 100; n++) {
      const std::vector<double> prev = b.prev, eps_p = b.eps_p;
      // Lateral stress after the step for a lateral strain increment l.
      auto lateral = [&](double l) {
        b.prev = prev;
        b.eps_p = eps_p;
        const double grad[3][3] = {{d_eps, 0, 0}, {0, l, 0}, {0, 0, l}};
        b.linear_increment(grad);
        b.update(state, gp);
        return state[1] + b.sig[1];
      };
      double l0 = -0.3 * d_eps, l1 = -0.5 * d_eps, f0 = lateral(l0), f1 = lateral(l1);
      for (int it = 0; it < 30 && std::fabs(f1) > 1e-7 * Sy && f1 != f0; it++) {
        const double l2 = l1 - f1 * (l1 - l0) / (f1 - f0);
        l0 = l1, f0 = f1, l1 = l2, f1 = lateral(l1);
      }
      ASSERT_LT(std::fabs(f1), 1e-6 * Sy) << n;
      for (int k = 0; k < 6; k++) state[k] += b.sig[k];
      eps += d_eps;
    }
    const double expected = Sy + E * c.H / (E + c.H) * (eps - Sy / E);
    EXPECT_NEAR(state[0], expected, 1e-6 * expected) << c.H;
    for (size_t ip = 0; ip < b.eps_p.size(); ip++) {
      EXPECT_NEAR(b.eps_p[ip], eps - state[0] / E, 1e-6 * eps) << c.H;
      EXPECT_NEAR(state[0], Sy + c.H * b.eps_p[ip], 1e-6 * Sy) << c.H;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(HexaAndTetra10, PlasticTypes, ::testing::Values(0, 2));

// A block under a uniaxial stress sigma0 along x turned rigidly by 30 degrees about z in 300
// steps carries R sigma R^T: the shear sigma0 sin 30 cos 30 and the difference of the normal
// stresses sigma0 cos 60, at the points and at the nodes. (The stretch that the end-geometry
// strain of every rotation step adds is the same along x and y, so it leaves both untouched.)
// Kept in global components instead, the stress would not turn at all.
TEST_P(EveryType, RigidlyTurnedStressTurnsWithTheBlock) {
  OneBlock b(GetParam(), 8e10, 2e8, 0);
  const double sigma0 = 1e8, angle = M_PI / 6;
  const int steps = 300;
  const double c = std::cos(angle / steps), s = std::sin(angle / steps);
  double state[6] = {sigma0, 0, 0, 0, 0, 0};
  std::vector<double> gp;
  for (int k = 0; k < steps; k++) {
    std::vector<double> turned = node_xyz;
    for (int n = 0; n < point_num; n++) {
      const double x = node_xyz[3 * n], y = node_xyz[3 * n + 1];
      turned[3 * n] = c * x - s * y;
      turned[3 * n + 1] = s * x + c * y;
    }
    for (size_t i = 0; i < turned.size(); i++) b.du[i] = turned[i] - node_xyz[i];
    node_xyz = turned;
    b.update(state, gp);
    for (int j = 0; j < 6; j++) state[j] += b.sig[j];
  }
  const double shear = sigma0 * std::sin(angle) * std::cos(angle),
               split = sigma0 * std::cos(2 * angle);
  EXPECT_NEAR(state[3], shear, 2e-3 * sigma0);
  EXPECT_NEAR(state[0] - state[1], split, 2e-3 * sigma0);
  // The last step's increments at every point and node are those of a turning stress.
  for (size_t i = 0; i < b.sig.size(); i += 6) EXPECT_NEAR(b.sig[i + 3], b.sig[3], 1e-6 * sigma0);
  for (size_t i = 0; i < b.nsig.size(); i += 6)
    EXPECT_NEAR(b.nsig[i + 3], b.sig[3], 1e-3 * std::fabs(b.sig[3]));
}

// A small rigid rotation theta about an axis turns a uniaxial stress sigma0 with the material:
// the shear of the plane it turns in becomes theta sigma0 (R sigma R^T to first order), at the
// point and at the nodes. Cases: about z turning x towards y, about x turning y towards z,
// about y turning z towards x.
TEST(Tetra4Update, RigidRotationTurnsTheStressByTheSameAngle) {
  struct Case {
    int from, to, shear;
  };
  for (const Case c : {Case{0, 1, 3}, Case{1, 2, 4}, Case{2, 0, 5}}) {
    OneBlock b(1);
    const double theta = 1e-4, s0 = 1e8;
    double grad[3][3] = {};
    grad[c.from][c.to] = -theta;
    grad[c.to][c.from] = theta;
    b.linear_increment(grad);
    std::vector<double> gp;
    double state[6] = {};
    state[c.from] = s0;
    b.update(state, gp);
    for (int e = 0; e < element_num; e++) {
      EXPECT_NEAR(b.sig[6 * e + c.shear], theta * s0, 1e-6 * theta * s0) << c.shear;
      EXPECT_NEAR(b.sig[6 * e + c.from], 0.0, 1e-6 * theta * s0) << c.shear;
    }
    for (int n = 0; n < point_num; n++)
      EXPECT_NEAR(b.nsig[6 * n + c.shear], theta * s0, 1e-6 * theta * s0) << c.shear;
  }
}

// The internal force the hexahedron and 10-node tetrahedron updates leave for the next step is
// the one cal_QF_* finds on the updated stress, to the bit.
TEST(PlasticUpdate, ForcesOfTheUpdateMatchTheInternalForce) {
  for (int type : {0, 2}) {
    quarzel_test::BlockModel m;
    m.nx = 2;
    m.distort = [](double* x) { x[0] += 0.1 * x[1] * x[2]; };
    OneBlock b(type, 8e10, 2e8, 1, m);
    const double grad[3][3] = {{1e-3, 2e-4, 0}, {0, -3e-4, 1e-4}, {0, 0, 5e-4}};
    b.linear_increment(grad);
    const int npe = nodes_per_element();
    std::vector<double> gp(6 * static_cast<size_t>(b.npt) * element_num, 0.0);
    for (size_t i = 0; i < gp.size(); i++) gp[i] = (i % 6 == 0) ? 2.1e8 : 1e7 * (i % 5);
    std::vector<double> forces(3 * npe * static_cast<size_t>(element_num)), scratch(forces.size());
    const StressIncrements out{b.sig.data(), b.eps.data(), b.nsig.data(), b.neps.data()};
    if (type == 0)
      update_stress_hex8(b.topo, b.mats, b.du.data(), node_xyz.data(), gp.data(), b.prev.data(),
                         b.eps_p.data(), out, forces.data());
    else
      update_stress_tet10(b.topo, b.mats, b.du.data(), node_xyz.data(), gp.data(), b.prev.data(),
                          b.eps_p.data(), out, forces.data());
    for (size_t i = 0; i < gp.size(); i++) gp[i] += b.sig[i];
    std::vector<double> Q1(fn, 0.0), Q2(fn, 0.0);
    gather_forces(b.topo, forces.data(), Q1.data());
    if (type == 0) cal_QF_hex8(b.topo, node_xyz.data(), gp.data(), scratch.data(), Q2.data());
    if (type == 2) cal_QF_tet10(b.topo, node_xyz.data(), gp.data(), scratch.data(), Q2.data());
    EXPECT_EQ(0, std::memcmp(Q1.data(), Q2.data(), Q1.size() * sizeof(double))) << type;
    double largest = 0.0;
    for (double q : Q1) largest = std::max(largest, std::fabs(q));
    EXPECT_GT(largest, 0.0) << type;
  }
}

// An element whose part names no material carries no stress: nothing is read out of the table.
TEST(PlasticUpdate, ElementWithoutMaterialContributesNothing) {
  OneBlock b(0);
  b.topo.material_of[0] = 5;
  const double grad[3][3] = {{1e-5, 0, 0}, {0, 0, 0}, {0, 0, 0}};
  b.linear_increment(grad);
  std::vector<double> gp;
  const double state[6] = {1e8, 0, 0, 0, 0, 0};
  b.update(state, gp);
  for (double v : b.sig) EXPECT_EQ(v, 0.0);
  for (double v : b.nsig) EXPECT_EQ(v, 0.0);
}

}  // namespace
