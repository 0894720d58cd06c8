#include "analysis/plastic_update.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "analysis/hexa8_batch.h"
#include "analysis/nonlinear_kernels.h"
#include "fem/element_matrices.h"
#include "fem/stress_recovery.h"
#include "fem/tet_geometry.h"
#include "model/loop_threads.h"
#include "model/model_store.h"

namespace quarzel {

namespace {

// 10-node tetrahedron edge nodes 4..9 take the mean of these two points.
constexpr int kTetEdge[6][2] = {{0, 1}, {1, 2}, {0, 2}, {0, 3}, {1, 3}, {2, 3}};

// f_i += w (B_i^T s) for n shape functions.
void add_BT_stress(const double (*g)[3], int n, const double s[6], double w, double (*f)[3]) {
  for (int i = 0; i < n; i++) {
    f[i][0] += (g[i][0] * s[0] + g[i][1] * s[3] + g[i][2] * s[5]) * w;
    f[i][1] += (g[i][1] * s[1] + g[i][0] * s[3] + g[i][2] * s[4]) * w;
    f[i][2] += (g[i][2] * s[2] + g[i][1] * s[4] + g[i][0] * s[5]) * w;
  }
}

// The D matrix of the element in hand, reloaded only when an element of another material comes.
struct MaterialInHand {
  int m = -1;
  double D[6][6] = {};
  // False (nothing loaded) for a material index outside the table.
  bool load(const PlasticMaterials& mats, int id) {
    if (id < 0 || id >= mats.material_num) return false;
    if (id != m) {
      for (int i = 0; i < 6; i++)
        for (int j = 0; j < 6; j++) D[i][j] = (*mats.Dmat)[i][j][id];
      m = id;
    }
    return true;
  }
};

}  // namespace

// Elasto-plastic correction of one point, a radial return: where the elastic trial
// sigma + d_sig lies outside the von Mises surface (Sy > 0), its deviator is scaled back onto
// it, s = s_trial S' / sigma_eq(trial), and the mean stress is kept. The surface S is the yield
// stress Sy + H eps_p of linear isotropic hardening, or the sigma_eq before the step for a stress
// already outside (an initial state), which is then not raised. The return takes the plastic
// strain d_eps_p = (sigma_eq(trial) - S) / (3 G + H), G the elastic shear modulus, and lands on
// S' = S + H d_eps_p; eps_p grows by it. An increment that lowers sigma_eq (unloading) stays
// elastic. The tangent rate form (d_sig -= 3G/sigma_eq^2 s (s . d_eps)) instead drifts outwards
// by the square of every increment and, since sigma_eq then never falls, never unloads.
// gp_mises_prev keeps the sigma_eq found before the step.
void plastic_correction(const double sigma[6], double Sy, double H, double G, double* prev,
                        double* eps_p, double ds[6]) {
  const double before = mises_stress(sigma);
  *prev = before;
  if (!(Sy > 0.0)) return;
  double trial[6];
  for (int k = 0; k < 6; k++) trial[k] = sigma[k] + ds[k];
  const double q = mises_stress(trial);
  const double yield = H > 0.0 ? Sy + H * *eps_p : Sy;
  const double surface = std::max(yield, before);
  if (!(q > surface)) return;
  const double stiffness = 3.0 * G + H;
  const double d_eps_p = stiffness > 0.0 ? (q - surface) / stiffness : 0.0;
  const double returned = H > 0.0 ? surface + H * d_eps_p : surface;
  const double mean = (trial[0] + trial[1] + trial[2]) / 3.0;
  const double scale = returned / q;
  for (int k = 0; k < 6; k++) {
    const double hydro = k < 3 ? mean : 0.0;
    ds[k] = hydro + (trial[k] - hydro) * scale - sigma[k];
  }
  *eps_p += d_eps_p;
}

namespace {

// U = the increments of the element's n nodes, node-major.
void gather_increments(const ElementTopology& topo, int e, const double* du, double* U) {
  const int n = topo.npe;
  const int* nodes = topo.ele_node + static_cast<size_t>(e) * n;
  for (int i = 0; i < n; i++)
    for (int a = 0; a < 3; a++) U[3 * i + a] = du[3 * static_cast<size_t>(nodes[i] - 1) + a];
}

// node_sig / node_eps increments of every node: the mean over its elements of what each element
// gives it (value(slot, k, out)), summed in ascending element order.
template <class NodeValue>
void gather_nodal_means(const ElementTopology& topo, StressIncrements out, NodeValue value) {
  parallel_items(topo.point_num, kNodeGrain, [&](long long n) {
    double sig[6] = {}, eps[6] = {};
    const int first = topo.node_first[n], last = topo.node_first[n + 1];
    for (int s = first; s < last; s++) value(topo.node_slot[s], n, sig, eps);
    const int count = last - first;
    for (int k = 0; k < 6 && count > 0; k++) {
      out.node_sig[6 * static_cast<size_t>(n) + k] = sig[k] / count;
      out.node_eps[6 * static_cast<size_t>(n) + k] = eps[k] / count;
    }
  });
}

}  // namespace

// Q[3n + c] += the element blocks of node n, in ascending element order.
void gather_forces(const ElementTopology& topo, const double* scratch, double* Q) {
  parallel_items(topo.point_num, kNodeGrain, [&](long long n) {
    double f[3] = {};
    for (int s = topo.node_first[n]; s < topo.node_first[n + 1]; s++)
      for (int c = 0; c < 3; c++) f[c] += scratch[3 * static_cast<size_t>(topo.node_slot[s]) + c];
    for (int c = 0; c < 3; c++) Q[3 * n + c] += f[c];
  });
}

namespace {

void tet_corners(const ElementTopology& topo, int e, int corner[4]) {
  const int* nodes = topo.ele_node + static_cast<size_t>(e) * topo.npe;
  for (int i = 0; i < 4; i++) corner[i] = nodes[i] - 1;
}

// V, b, c, d of the corners and the constant gradients g_k = (b_k, c_k, d_k) / (6V).
void tet4_gradients(const double* xyz, const int corner[4], double* V, double b[4], double c[4],
                    double d[4], double g[4][3]) {
  tet_volume(V, corner, xyz);
  tet_coefficients(b, c, d, corner, xyz);
  for (int k = 0; k < 4; k++) {
    g[k][0] = b[k] / (6 * *V);
    g[k][1] = c[k] / (6 * *V);
    g[k][2] = d[k] / (6 * *V);
  }
}

}  // namespace

// The rotation correction J(s) of a stress s for the spin increments w = (xy, yz, zx).
void rotation_correction(const double s[6], const double w[3], double J[6]) {
  J[0] = 2 * (s[3] * w[0] - s[5] * w[2]);
  J[1] = 2 * (s[4] * w[1] - s[3] * w[0]);
  J[2] = 2 * (s[5] * w[2] - s[4] * w[1]);
  J[3] = s[5] * w[1] - s[4] * w[2] - (s[0] - s[1]) * w[0];
  J[4] = s[3] * w[2] - s[5] * w[0] - (s[1] - s[2]) * w[1];
  J[5] = s[4] * w[0] - s[3] * w[1] - (s[2] - s[0]) * w[2];
}

namespace {

// Spin increments w = (xy, yz, zx), w_xy = (du_x/dy - du_y/dx) / 2 and likewise, at a point
// with the shape-function gradients g of n nodes.
void point_spin(const double (*g)[3], int n, const double* U, double w[3]) {
  w[0] = w[1] = w[2] = 0.0;
  for (int i = 0; i < n; i++) {
    const double* u = U + 3 * i;
    w[0] += 0.5 * (g[i][1] * u[0] - g[i][0] * u[1]);
    w[1] += 0.5 * (g[i][2] * u[1] - g[i][1] * u[2]);
    w[2] += 0.5 * (g[i][0] * u[2] - g[i][2] * u[0]);
  }
}

}  // namespace

void make_element_topology(ElementTopology& topo, int npe, int npt) {
  topo.element_num = element_num;
  topo.point_num = point_num;
  topo.npe = npe;
  topo.npt = npt;
  topo.ele_node = ele_node.data();
  topo.material_of.assign(element_num, -1);
  for (int e = 0; e < element_num; e++) {
    const int p = p_ele_part_id[e];
    if (p >= 0 && p < static_cast<int>(part.size())) topo.material_of[e] = part[p].material_id;
  }
  topo.node_first.assign(point_num + 1, 0);
  const size_t slots = static_cast<size_t>(element_num) * npe;
  for (size_t s = 0; s < slots; s++) topo.node_first[ele_node[s]]++;
  for (int n = 0; n < point_num; n++) topo.node_first[n + 1] += topo.node_first[n];
  topo.node_slot.assign(slots, 0);
  std::vector<int> fill(topo.node_first.begin(), topo.node_first.end() - 1);
  for (size_t s = 0; s < slots; s++) topo.node_slot[fill[ele_node[s] - 1]++] = static_cast<int>(s);
}

namespace {

// Strain, stress and (with forces) the updated internal-force blocks at the npt points of the
// hexahedra or 10-node tetrahedra, on the shared element gradients.
void update_by_gradients(const ElementTopology& topo, const PlasticMaterials& mats,
                         const double* du, const double* xyz_cur, const double* gp_stress,
                         double* gp_mises_prev, double* gp_plastic_strain, StressIncrements out,
                         double* forces) {
  const int n = topo.npe, points = topo.npt;
  const int threads = loop_threads(topo.element_num, kElementGrain);
  parallel_chunks(
      topo.element_num, loop_chunk(topo.element_num, threads), threads,
      [&](long long lo, long long hi) {
        MaterialInHand mat;
        ElementGradients eg;
        for (int e = static_cast<int>(lo); e < hi; e++) {
          const int m = topo.material_of[e];
          double(*f)[3] =
              forces ? reinterpret_cast<double(*)[3]>(forces + 3 * n * static_cast<size_t>(e))
                     : nullptr;
          if (f) std::fill(&f[0][0], &f[0][0] + 3 * n, 0.0);
          if (!mat.load(mats, m)) continue;
          const size_t first = points * static_cast<size_t>(e);
          if (!element_gradients(e, xyz_cur, eg)) {
            // A collapsed element: its increments are not numbers, which stops the run.
            std::fill(out.gp_stress + 6 * first, out.gp_stress + 6 * (first + points), NAN);
            std::fill(out.gp_strain + 6 * first, out.gp_strain + 6 * (first + points), NAN);
            if (f) std::fill(&f[0][0], &f[0][0] + 3 * n, NAN);
            continue;
          }
          double U[30];
          gather_increments(topo, e, du, U);
          for (int p = 0; p < points; p++) {
            const size_t ip = first + p;
            double* de = out.gp_strain + 6 * ip;
            double* ds = out.gp_stress + 6 * ip;
            point_strain(eg.g[p], n, U, de);
            blockwise_stress(mat.D, de, ds);
            // The stress turns with the material by the spin of the increment.
            double w[3], J[6];
            point_spin(eg.g[p], n, U, w);
            rotation_correction(gp_stress + 6 * ip, w, J);
            for (int k = 0; k < 6; k++) ds[k] += J[k];
            if (mats.plastic == 1)
              plastic_correction(gp_stress + 6 * ip, mats.Sy[m], mats.H[m], mat.D[3][3],
                                 gp_mises_prev + ip, gp_plastic_strain + ip, ds);
            if (!f) continue;
            double updated[6];
            for (int k = 0; k < 6; k++) updated[k] = gp_stress[6 * ip + k] + ds[k];
            add_BT_stress(eg.g[p], n, updated, eg.w[p], f);
          }
        }
      });
}

}  // namespace

void update_stress_hex8(const ElementTopology& topo, const PlasticMaterials& mats, const double* du,
                        const double* xyz_cur, const double* gp_stress, double* gp_mises_prev,
                        double* gp_plastic_strain, StressIncrements out, double* forces) {
  update_hexa8_batches(topo, mats, du, xyz_cur, gp_stress, gp_mises_prev, gp_plastic_strain, out,
                       forces);
  gather_nodal_means(topo, out, [&](int slot, int, double* sig, double* eps) {
    const size_t ip = 8 * static_cast<size_t>(slot / 8) + hexa8_node_point[slot % 8];
    for (int k = 0; k < 6; k++) {
      sig[k] += out.gp_stress[6 * ip + k];
      eps[k] += out.gp_strain[6 * ip + k];
    }
  });
}

void update_stress_tet10(const ElementTopology& topo, const PlasticMaterials& mats,
                         const double* du, const double* xyz_cur, const double* gp_stress,
                         double* gp_mises_prev, double* gp_plastic_strain, StressIncrements out,
                         double* forces) {
  update_by_gradients(topo, mats, du, xyz_cur, gp_stress, gp_mises_prev, gp_plastic_strain, out,
                      forces);
  gather_nodal_means(topo, out, [&](int slot, int, double* sig, double* eps) {
    const size_t e = slot / 10;
    const int a = slot % 10;
    for (int k = 0; k < 6; k++) {
      if (a < 4) {
        sig[k] += out.gp_stress[6 * (4 * e + a) + k];
        eps[k] += out.gp_strain[6 * (4 * e + a) + k];
      } else {
        const size_t p = 4 * e + kTetEdge[a - 4][0], q = 4 * e + kTetEdge[a - 4][1];
        sig[k] += 0.5 * (out.gp_stress[6 * p + k] + out.gp_stress[6 * q + k]);
        eps[k] += 0.5 * (out.gp_strain[6 * p + k] + out.gp_strain[6 * q + k]);
      }
    }
  });
}

void update_stress_tet4(const ElementTopology& topo, const PlasticMaterials& mats, const double* du,
                        const double* xyz_cur, const double* gp_stress, const double* node_sig,
                        double* scratch, StressIncrements out) {
  const int threads = loop_threads(topo.element_num, kElementGrain);
  parallel_chunks(topo.element_num, loop_chunk(topo.element_num, threads), threads,
                  [&](long long lo, long long hi) {
                    MaterialInHand mat;
                    for (int e = static_cast<int>(lo); e < hi; e++) {
                      double* element =
                          scratch + 9 * static_cast<size_t>(e);  // d_sig_e, then the spin w
                      for (int k = 0; k < 9; k++) element[k] = 0.0;
                      if (!mat.load(mats, topo.material_of[e])) continue;
                      int corner[4];
                      tet_corners(topo, e, corner);
                      double V, b[4], c[4], d[4], g[4][3], U[12];
                      tet4_gradients(xyz_cur, corner, &V, b, c, d, g);
                      gather_increments(topo, e, du, U);
                      double* de = out.gp_strain + 6 * static_cast<size_t>(e);
                      point_strain(g, 4, U, de);
                      blockwise_stress(mat.D, de, element);
                      // The spin of the increment: the rotation of the material, by which the
                      // stress turns.
                      double* w = element + 6;
                      point_spin(g, 4, U, w);
                      double J[6];
                      rotation_correction(gp_stress + 6 * static_cast<size_t>(e), w, J);
                      for (int k = 0; k < 6; k++)
                        out.gp_stress[6 * static_cast<size_t>(e) + k] = element[k] + J[k];
                    }
                  });
  gather_nodal_means(topo, out, [&](int slot, int n, double* sig, double* eps) {
    const size_t e = slot / 4;
    const double* element = scratch + 9 * e;
    double J[6];
    rotation_correction(node_sig + 6 * static_cast<size_t>(n), element + 6, J);
    for (int k = 0; k < 6; k++) {
      sig[k] += element[k] + J[k];
      eps[k] += out.gp_strain[6 * e + k];
    }
  });
}

namespace {

// Internal force blocks of the hexahedra or 10-node tetrahedra (shared gradients, npt points).
void cal_QF_by_gradients(const ElementTopology& topo, const double* xyz_cur,
                         const double* gp_stress, double* scratch, double* Q) {
  const int n = topo.npe, points = topo.npt;
  const int threads = loop_threads(topo.element_num, kElementGrain);
  parallel_chunks(
      topo.element_num, loop_chunk(topo.element_num, threads), threads,
      [&](long long lo, long long hi) {
        ElementGradients eg;
        for (int e = static_cast<int>(lo); e < hi; e++) {
          double(*f)[3] = reinterpret_cast<double(*)[3]>(scratch + 3 * n * static_cast<size_t>(e));
          const bool usable = element_gradients(e, xyz_cur, eg);
          for (int i = 0; i < n; i++) f[i][0] = f[i][1] = f[i][2] = usable ? 0.0 : NAN;
          for (int p = 0; usable && p < points; p++)
            add_BT_stress(eg.g[p], n, gp_stress + 6 * (points * static_cast<size_t>(e) + p),
                          eg.w[p], f);
        }
      });
  gather_forces(topo, scratch, Q);
}

}  // namespace

void cal_QF_hex8(const ElementTopology& topo, const double* xyz_cur, const double* gp_stress,
                 double* scratch, double* Q) {
  cal_QF_by_gradients(topo, xyz_cur, gp_stress, scratch, Q);
}

void cal_QF_tet10(const ElementTopology& topo, const double* xyz_cur, const double* gp_stress,
                  double* scratch, double* Q) {
  cal_QF_by_gradients(topo, xyz_cur, gp_stress, scratch, Q);
}

void cal_QF_tet4(const ElementTopology& topo, const double* xyz_cur, const double* gp_stress,
                 double* scratch, double* Q) {
  parallel_items(topo.element_num, kElementGrain, [&](long long e) {
    int corner[4];
    tet_corners(topo, e, corner);
    double V, b[4], c[4], d[4], g[4][3];
    tet4_gradients(xyz_cur, corner, &V, b, c, d, g);
    double(*f)[3] = reinterpret_cast<double(*)[3]>(scratch + 12 * static_cast<size_t>(e));
    for (int i = 0; i < 4; i++) f[i][0] = f[i][1] = f[i][2] = 0.0;
    add_BT_stress(g, 4, gp_stress + 6 * static_cast<size_t>(e), V, f);
  });
  gather_forces(topo, scratch, Q);
}

}  // namespace quarzel
