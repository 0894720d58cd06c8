// The batched hexahedron update on a row of elements that fills one batch of eight and part of
// the next, with three materials, elements without a material and a collapsed element among
// them: every element gets its own answer, whatever its lane.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "analysis/plastic_update.h"
#include "fem/dmat.h"
#include "model/loop_threads.h"
#include "model/model_store.h"
#include "model/settings.h"
#include "test_static_models.h"

namespace {

using namespace quarzel;

constexpr int kElements = 11;
constexpr double kA = 0.1, kB = 0.2, kC = 0.3;  // element sides along x, y, z
constexpr double kUntouched = 7.0;

// Material of element e: none for every fourth, else one of three of E = 1e11, 2e11, 3e11.
int material_of(int e) {
  return e % 4 == 0 ? -1 : e % 3;
}

struct Row {
  ElementTopology topo;
  DmatTable Dmat;
  PlasticMaterials mats;
  std::vector<double> cur, du, gp, sig, eps, nsig, neps, prev, eps_p, forces;
};

// The row strained by eps = diag(e0, e1, e2) from zero stress, its last element collapsed onto
// its near face, updated on `threads` threads.
void update_row(Row& r, int threads) {
  quarzel_test::BlockModel m;
  m.nx = kElements;
  m.Lx = kA * kElements;
  m.Ly = kB;
  m.Lz = kC;
  quarzel_test::make_block_model(m);
  material.resize(3);
  for (int k = 0; k < 3; k++) {
    material[k] = material[0];
    material[k].E = 1e11 * (k + 1);
    material[k].nyu = 0.3;
  }
  material_num = 3;
  testing::internal::CaptureStdout();
  make_Dmat(r.Dmat);
  testing::internal::GetCapturedStdout();
  make_element_topology(r.topo, 8, 8);
  for (int e = 0; e < kElements; e++) r.topo.material_of[e] = material_of(e);
  r.mats.Dmat = &r.Dmat;
  r.mats.material_num = 3;
  r.mats.Sy = {1e12, 1e12, 1e12};  // far above the stresses: elastic
  r.mats.G = r.mats.H = {0, 0, 0};
  r.mats.plastic = 1;
  const double strain[3] = {1e-4, -2e-4, 3e-4};
  r.cur = node_xyz;
  r.du.assign(3 * static_cast<size_t>(point_num), 0.0);
  for (int n = 0; n < point_num; n++) {
    for (int a = 0; a < 3; a++) r.du[3 * n + a] = strain[a] * node_xyz[3 * n + a];
    if (std::fabs(node_xyz[3 * n] - kA * kElements) < 1e-12) r.cur[3 * n] = kA * (kElements - 1);
  }
  const size_t ips = 8 * static_cast<size_t>(kElements);
  r.gp.assign(6 * ips, 0.0);
  r.sig.assign(6 * ips, kUntouched);
  r.eps.assign(6 * ips, kUntouched);
  r.prev.assign(ips, 0.0);
  r.eps_p.assign(ips, 0.0);
  r.nsig.assign(6 * static_cast<size_t>(point_num), 0.0);
  r.neps.assign(6 * static_cast<size_t>(point_num), 0.0);
  r.forces.assign(24 * static_cast<size_t>(kElements), kUntouched);
  N_THREADS = threads;
  loop_grain = 1;
  const StressIncrements out{r.sig.data(), r.eps.data(), r.nsig.data(), r.neps.data()};
  update_stress_hex8(r.topo, r.mats, r.du.data(), r.cur.data(), r.gp.data(), r.prev.data(),
                     r.eps_p.data(), out, r.forces.data());
  loop_grain = 0;
}

TEST(Hexa8Batch, EveryElementGetsItsOwnAnswer) {
  Row r;
  update_row(r, 1);
  const double strain[3] = {1e-4, -2e-4, 3e-4};
  for (int e = 0; e < kElements; e++) {
    const double* f = &r.forces[24 * static_cast<size_t>(e)];
    const double* sig = &r.sig[48 * static_cast<size_t>(e)];
    const double* eps = &r.eps[48 * static_cast<size_t>(e)];
    const int m = material_of(e);
    if (m < 0) {  // no material: zero forces, the point values kept
      for (int k = 0; k < 24; k++) EXPECT_EQ(f[k], 0.0) << e;
      for (int k = 0; k < 48; k++) EXPECT_EQ(sig[k], kUntouched) << e;
      continue;
    }
    if (e == kElements - 1) {  // collapsed: not numbers, which stops a run
      for (int k = 0; k < 48; k++) EXPECT_TRUE(std::isnan(sig[k]) && std::isnan(eps[k])) << e;
      for (int k = 0; k < 24; k++) EXPECT_TRUE(std::isnan(f[k])) << e;
      continue;
    }
    // sigma = D eps with D of the element's own material, at every point.
    const double E = 1e11 * (m + 1), nu = 0.3;
    const double lambda = E * nu / ((1 + nu) * (1 - 2 * nu)), mu = E / (2 * (1 + nu));
    const double trace = strain[0] + strain[1] + strain[2];
    double s[3];
    for (int a = 0; a < 3; a++) s[a] = lambda * trace + 2 * mu * strain[a];
    for (int p = 0; p < 8; p++)
      for (int k = 0; k < 6; k++) {
        EXPECT_NEAR(eps[6 * p + k], k < 3 ? strain[k] : 0.0, 1e-16) << e << " " << p << " " << k;
        EXPECT_NEAR(sig[6 * p + k], k < 3 ? s[k] : 0.0, 1e-9 * std::fabs(s[0])) << e << " " << k;
      }
    // A uniform diagonal stress pulls each corner by sigma_aa times a quarter of the face normal
    // to a, outwards.
    const double face[3] = {kB * kC, kA * kC, kA * kB};
    const int* nodes = &ele_node[8 * static_cast<size_t>(e)];
    for (int i = 0; i < 8; i++)
      for (int a = 0; a < 3; a++) {
        const double x = node_xyz[3 * static_cast<size_t>(nodes[i] - 1) + a];
        const double centre = a == 0 ? kA * (e + 0.5) : (a == 1 ? kB / 2 : kC / 2);
        const double outwards = x > centre ? 1.0 : -1.0;
        EXPECT_NEAR(f[3 * i + a], outwards * s[a] * face[a] / 4, 1e-9 * std::fabs(s[0]) * kA * kA)
            << e << " " << i << " " << a;
      }
  }
}

// The same bits on several threads, where the batches go to threads in any order.
TEST(Hexa8Batch, SeveralThreadsGiveTheSameBits) {
  Row one, three;
  update_row(one, 1);
  update_row(three, 3);
  N_THREADS = 1;
  EXPECT_EQ(0, std::memcmp(one.sig.data(), three.sig.data(), one.sig.size() * sizeof(double)));
  EXPECT_EQ(0, std::memcmp(one.eps.data(), three.eps.data(), one.eps.size() * sizeof(double)));
  EXPECT_EQ(
      0, std::memcmp(one.forces.data(), three.forces.data(), one.forces.size() * sizeof(double)));
}

}  // namespace
