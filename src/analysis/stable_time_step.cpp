/*
 * Estimates the largest eigenvalue of the mass-scaled stiffness without assembling a matrix.
 * largest_eigenvalue calls the given product once per Lanczos step and grows a small tridiagonal
 * matrix, whose top eigenvalue is bisected by counting negative pivots. element_stiffness_product
 * has the form of such a product, working element by element through strain, stress and nodal
 * forces. penalty_eigenvalue_bound covers wall and contact springs, which that product does not
 * contain, and safe_time_step rounds a step the caller has derived.
 */
#include "analysis/stable_time_step.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "analysis/nonlinear_kernels.h"
#include "fem/tet_geometry.h"
#include "model/explicit_tables.h"
#include "model/loop_threads.h"

namespace quarzel {

namespace {

// Number of eigenvalues of the symmetric tridiagonal matrix (diagonal a, off-diagonal b) below
// x, from the signs of the pivots of T - x I (Sturm).
int eigenvalues_below(const std::vector<double>& a, const std::vector<double>& b, double x) {
  int count = 0;
  double d = 1.0;
  for (std::size_t i = 0; i < a.size(); i++) {
    const double off = i > 0 ? b[i - 1] * b[i - 1] : 0.0;
    d = a[i] - x - (i > 0 ? off / d : 0.0);
    // A zero pivot is nudged below zero so the next division is defined, which counts an
    // eigenvalue equal to x as below it. With a = {2, 2}, b = {1} and x = 2 the pivots become
    // -1e-300 and 1e300, so the count is 1; the eigenvalues are 1 and 3.
    if (d == 0.0) d = -1e-300;
    if (d < 0.0) count++;
  }
  return count;
}

// Largest eigenvalue of the tridiagonal matrix by bisection inside its Gershgorin interval.
double largest_tridiagonal_eigenvalue(const std::vector<double>& a, const std::vector<double>& b) {
  const std::size_t n = a.size();
  double lo = a[0], hi = a[0];
  for (std::size_t i = 0; i < n; i++) {
    const double r = (i > 0 ? std::fabs(b[i - 1]) : 0.0) + (i + 1 < n ? std::fabs(b[i]) : 0.0);
    lo = std::min(lo, a[i] - r);
    hi = std::max(hi, a[i] + r);
  }
  for (int it = 0; it < 200 && hi - lo > 1e-15 * std::max(std::fabs(hi), std::fabs(lo)); it++) {
    const double mid = 0.5 * (lo + hi);
    // If all n eigenvalues lie below mid, so does the largest, and hi may come down. The returned
    // hi thus stays on the upper side of the root, up to rounding.
    if (eigenvalues_below(a, b, mid) == static_cast<int>(n))
      hi = mid;
    else
      lo = mid;
  }
  return hi;
}

double dot(const std::vector<double>& u, const std::vector<double>& v) {
  double s = 0.0;
  for (std::size_t i = 0; i < u.size(); i++) s += u[i] * v[i];
  return s;
}

// Entries in [-1, 1] from a fixed linear congruential sequence: the same start on every run.
void fixed_start_vector(std::vector<double>& q) {
  std::uint64_t state = 88172645463325252ull;
  for (double& v : q) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    // The shift leaves 53 bits, as many as a double holds exactly, so the quotient lies in [0, 1)
    // before it is stretched to [-1, 1).
    v = static_cast<double>(state >> 11) / static_cast<double>(1ull << 53) * 2.0 - 1.0;
  }
  const double norm = std::sqrt(dot(q, q));
  for (double& v : q) v /= norm;
}

// f_i += w (B_i^T s) for n shape functions with gradients g.
void add_BT_stress(const double (*g)[3], int n, const double s[6], double w, double* f) {
  // The stress order is xx, yy, zz, xy, yz, zx: s[3] joins x and y, s[4] y and z, s[5] z and x.
  for (int i = 0; i < n; i++) {
    f[3 * i] += (g[i][0] * s[0] + g[i][1] * s[3] + g[i][2] * s[5]) * w;
    f[3 * i + 1] += (g[i][1] * s[1] + g[i][0] * s[3] + g[i][2] * s[4]) * w;
    f[3 * i + 2] += (g[i][2] * s[2] + g[i][1] * s[4] + g[i][0] * s[5]) * w;
  }
}

// f = K_e u of one element of npe nodes.
void element_product(const ElementTopology& topo, int e, const double D[6][6], const double* xyz,
                     const double* u, double* f) {
  const int n = topo.npe;
  std::fill(f, f + 3 * n, 0.0);
  double eps[6], sig[6];
  // The 4-node tetrahedron has constant gradients, so one strain evaluation weighted with the
  // volume V is the whole integral.
  if (n == 4) {
    int corner[4];
    for (int i = 0; i < 4; i++) corner[i] = topo.ele_node[4 * static_cast<std::size_t>(e) + i] - 1;
    double V, b[4], c[4], d[4], g[4][3];
    tet_volume(&V, corner, xyz);
    tet_coefficients(b, c, d, corner, xyz);
    for (int k = 0; k < 4; k++) {
      g[k][0] = b[k] / (6 * V);
      g[k][1] = c[k] / (6 * V);
      g[k][2] = d[k] / (6 * V);
    }
    point_strain(g, 4, u, eps);
    blockwise_stress(D, eps, sig);
    add_BT_stress(g, 4, sig, V, f);
    return;
  }
  ElementGradients eg;
  // f was zeroed above, so an element whose gradients cannot be formed adds nothing.
  if (!element_gradients(e, xyz, eg)) return;
  for (int p = 0; p < eg.points; p++) {
    point_strain(eg.g[p], n, u, eps);
    blockwise_stress(D, eps, sig);
    add_BT_stress(eg.g[p], n, sig, eg.w[p], f);
  }
}

}  // namespace

double largest_eigenvalue(const StiffnessProduct& K, const std::vector<int>& dofs,
                          const std::vector<double>& m_full, int max_steps, int* steps) {
  std::vector<int> active;
  std::vector<double> scale;  // m^-1/2
  for (int p : dofs)
    if (m_full[p] > 0.0) {
      active.push_back(p);
      scale.push_back(1.0 / std::sqrt(m_full[p]));
    }
  *steps = 0;
  const std::size_t n = active.size();
  if (n == 0) return 0.0;
  // x is written only at active DOFs, so the held and the massless ones stay at zero in each
  // product.
  std::vector<double> x(m_full.size(), 0.0), y(m_full.size(), 0.0);
  std::vector<double> q(n), q_prev(n, 0.0), w(n);
  fixed_start_vector(q);
  std::vector<double> alpha, beta, top;
  double beta_prev = 0.0;
  for (int j = 0; j < max_steps && static_cast<std::size_t>(j) < n; j++) {
    for (std::size_t i = 0; i < n; i++) x[active[i]] = scale[i] * q[i];
    K(x.data(), y.data());
    for (std::size_t i = 0; i < n; i++) w[i] = scale[i] * y[active[i]] - beta_prev * q_prev[i];
    const double a = dot(w, q);
    for (std::size_t i = 0; i < n; i++) w[i] -= a * q[i];
    alpha.push_back(a);
    // beta still has one entry fewer than alpha here, as the tridiagonal matrix of j + 1 rows
    // needs.
    top.push_back(largest_tridiagonal_eigenvalue(alpha, beta));
    *steps = j + 1;
    const double b = std::sqrt(dot(w, w));
    if (j >= 10 && std::fabs(top[j] - top[j - 10]) <= 1e-6 * std::fabs(top[j])) break;
    // The negated comparison also stops on a NaN, and it keeps the division by b below away from
    // zero.
    if (!(b > 1e-14 * std::fabs(top[j]))) break;  // an invariant subspace: T is exact
    beta.push_back(b);
    beta_prev = b;
    // The swap makes the current vector the previous one; what lands in q is stale and is
    // overwritten at once.
    q_prev.swap(q);
    for (std::size_t i = 0; i < n; i++) q[i] = w[i] / b;
  }
  // max_steps must be at least 1, or top has no entry to return.
  return top.back();
}

void element_stiffness_product(const ElementTopology& topo, const PlasticMaterials& mats,
                               const double* xyz, const double* x, double* y, double* scratch) {
  const int n = topo.npe;
  parallel_items(topo.element_num, kNodeGrain, [&](long long el) {
    const int e = static_cast<int>(el);
    // Each element writes only its own 3 n values of scratch, so the parallel loop needs no
    // locking; nodes are summed afterwards by gather_forces.
    double* f = scratch + 3 * n * static_cast<std::size_t>(e);
    const int m = topo.material_of[e];
    if (m < 0 || m >= mats.material_num) {
      // scratch still holds the previous product, so the slice has to be cleared even for an
      // element that adds nothing.
      std::fill(f, f + 3 * n, 0.0);
      return;
    }
    double D[6][6], u[30];
    for (int i = 0; i < 6; i++)
      for (int j = 0; j < 6; j++) D[i][j] = (*mats.Dmat)[i][j][m];
    const int* nodes = topo.ele_node + static_cast<std::size_t>(e) * n;
    for (int i = 0; i < n; i++)
      for (int a = 0; a < 3; a++) u[3 * i + a] = x[3 * static_cast<std::size_t>(nodes[i] - 1) + a];
    element_product(topo, e, D, xyz, u, f);
  });
  std::fill(y, y + 3 * static_cast<std::size_t>(topo.point_num), 0.0);
  gather_forces(topo, scratch, y);
}

double penalty_eigenvalue_bound(const std::vector<int>& dofs, const std::vector<double>& m_full,
                                const std::vector<int>& contact_nodes, double contact_k) {
  // Summing over the walls covers a node pressed by all of them at once: stiffnesses 2e6 and 1e6
  // with a smallest mass of 0.5 give 6e6.
  double walls = 0.0;
  for (int i = 0; i < rigid_wall_num; i++) walls += std::fabs(rigid_wall[i].param[3]);
  double bound = 0.0;
  if (walls > 0.0) {
    double m_min = INFINITY;
    for (int p : dofs)
      if (m_full[p] > 0.0) m_min = std::min(m_min, m_full[p]);
    // m_min stays infinite when no DOF in the list has mass, and the term is then left out.
    if (std::isfinite(m_min)) bound += walls / m_min;
  }
  if (!contact_nodes.empty() && contact_k != 0.0) {
    double m_min = INFINITY;
    for (int node : contact_nodes)
      for (int a = 0; a < 3; a++) {
        const double m = m_full[3 * static_cast<std::size_t>(node - 1) + a];
        if (m > 0.0) m_min = std::min(m_min, m);
      }
    if (std::isfinite(m_min)) bound += 2.0 * std::fabs(contact_k) / m_min;
  }
  return bound;
}

double safe_time_step(double stable_step) {
  const double target = 0.9 * stable_step;
  // Zero, negative, NaN and infinite steps go back unrounded, since the logarithm gives no usable
  // decade for them.
  if (!(target > 0.0) || !std::isfinite(target)) return target;
  // unit is the place of the second significant digit: a stable step of 1.4e-6 gives target
  // 1.26e-6 and unit 1e-7, and the floor of 12.6 leads to 1.2e-6.
  const double unit = std::pow(10.0, std::floor(std::log10(target)) - 1);
  return std::floor(target / unit) * unit;
}

}  // namespace quarzel
