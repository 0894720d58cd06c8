/*
 * Computes strain increments, stress increments and nodal forces for a batch of hexahedra, with
 * one element in each vector lane. At each Gauss point the gradients give strain and spin, these
 * give a trial stress increment, the optional radial return corrects it, and the resulting stress
 * is integrated into the force. No lane ever branches: a bad Jacobian only clears that lane's bit
 * in a mask gathered over the eight points, and the arithmetic runs on.
 */
#include "analysis/hexa8_batch.h"

#include <cfloat>
#include <cmath>
#include <cstring>

#include "analysis/lane_vectors.h"
#include "fem/cofactors3.h"
#include "fem/hexa8_shape.h"

namespace quarzel {

namespace {

static_assert(kHexaLanes == kLanes, "a batch fills the lane vectors");

// g[i][a] = dN_i/dx_a = (J^-1)[a][k] dN[k][i] and w = |det J| at one point; usable &= a finite,
// non-zero det J.
[[gnu::always_inline]] inline void point_gradients(const double (*dN)[8], const Lanes X[8][3],
                                                   Lanes g[8][3], Lanes& w, Mask& usable) {
  // Row a is the local direction and column b the coordinate: J[a][b] = dx_b/dr_a.
  Lanes J[3][3];
  for (int a = 0; a < 3; a++)
    for (int b = 0; b < 3; b++) {
      Lanes v = splat(0.0);
      for (int i = 0; i < 8; i++) v += dN[a][i] * X[i][b];
      J[a][b] = v;
    }
  Lanes C[3][3];
  const Lanes det = cofactors3(J, C);
  // A NaN passes the first test, since NaN != 0 is true, but fails the second, as does an
  // infinity. The &= keeps a lane unusable once any point has failed.
  usable &= (det != 0.0) & (abs_of(det) <= DBL_MAX);
  Lanes inv[3][3];
  // The inverse is the transposed cofactor matrix over det, hence the swapped indices. A zero det
  // divides here as well; its lane is already masked out.
  for (int a = 0; a < 3; a++)
    for (int b = 0; b < 3; b++) inv[b][a] = C[a][b] / det;
  for (int i = 0; i < 8; i++)
    for (int a = 0; a < 3; a++)
      g[i][a] = inv[a][0] * dN[0][i] + inv[a][1] * dN[1][i] + inv[a][2] * dN[2][i];
  // The 2 x 2 x 2 Gauss weights are all 1, so the determinant alone is the integration weight.
  w = abs_of(det);
}

// d_eps = B U (engineering shear) and the spin increments w = (xy, yz, zx) of U.
[[gnu::always_inline]] inline void strain_and_spin(const Lanes g[8][3], const Lanes U[8][3],
                                                   Lanes e[6], Lanes spin[3]) {
  for (int k = 0; k < 6; k++) e[k] = splat(0.0);
  for (int k = 0; k < 3; k++) spin[k] = splat(0.0);
  for (int i = 0; i < 8; i++) {
    const Lanes* u = U[i];
    e[0] += g[i][0] * u[0];
    e[1] += g[i][1] * u[1];
    e[2] += g[i][2] * u[2];
    e[3] += g[i][1] * u[0] + g[i][0] * u[1];
    e[4] += g[i][2] * u[1] + g[i][1] * u[2];
    e[5] += g[i][2] * u[0] + g[i][0] * u[2];
  }
  for (int i = 0; i < 8; i++) {
    const Lanes* u = U[i];
    // A small rotation u = (-t y, t x, 0) gives spin[0] = 0.5 (-t - t) = -t, while its shear e[3]
    // = -t + t is zero.
    spin[0] += 0.5 * (g[i][1] * u[0] - g[i][0] * u[1]);
    spin[1] += 0.5 * (g[i][2] * u[1] - g[i][1] * u[2]);
    spin[2] += 0.5 * (g[i][0] * u[2] - g[i][2] * u[0]);
  }
}

// d_sig = D d_eps blockwise, plus the rotation correction J(s) of the stress s by the spin w.
[[gnu::always_inline]] inline void stress_increment(const Lanes D[3][3], const Lanes G[3],
                                                    const Lanes e[6], const Lanes s[6],
                                                    const Lanes w[3], Lanes ds[6]) {
  for (int r = 0; r < 3; r++) ds[r] = D[r][0] * e[0] + D[r][1] * e[1] + D[r][2] * e[2];
  for (int r = 3; r < 6; r++) ds[r] = G[r - 3] * e[r];
  // These terms read the stress before the step, not ds. The three normal corrections sum to zero,
  // so the rotation leaves the mean stress alone. With s[0] = 100 as the only stress and w[0] =
  // -0.01, ds[3] gains 1.
  ds[0] += 2.0 * (s[3] * w[0] - s[5] * w[2]);
  ds[1] += 2.0 * (s[4] * w[1] - s[3] * w[0]);
  ds[2] += 2.0 * (s[5] * w[2] - s[4] * w[1]);
  ds[3] += s[5] * w[1] - s[4] * w[2] - (s[0] - s[1]) * w[0];
  ds[4] += s[3] * w[2] - s[5] * w[0] - (s[1] - s[2]) * w[1];
  ds[5] += s[4] * w[0] - s[3] * w[1] - (s[2] - s[0]) * w[2];
}

// f_i += (B_i^T t) w for the stress t.
[[gnu::always_inline]] inline void add_force(const Lanes g[8][3], const Lanes t[6], Lanes w,
                                             Lanes f[8][3]) {
  for (int i = 0; i < 8; i++) {
    f[i][0] += (g[i][0] * t[0] + g[i][1] * t[3] + g[i][2] * t[5]) * w;
    f[i][1] += (g[i][1] * t[1] + g[i][0] * t[3] + g[i][2] * t[4]) * w;
    f[i][2] += (g[i][2] * t[2] + g[i][1] * t[4] + g[i][0] * t[5]) * w;
  }
}

}  // namespace

// Clones for AVX-512, AVX2 and the x86-64 baseline, chosen when the program is loaded.
__attribute__((target_clones("arch=x86-64-v4", "arch=x86-64-v3", "default"))) void
hexa8_batch_update(Hexa8Batch& b, bool plastic) {
  Lanes X[8][3], U[8][3], D[3][3], G[3], f[8][3];
  for (int i = 0; i < 8; i++)
    for (int a = 0; a < 3; a++) {
      X[i][a] = load(b.X[i][a]);
      U[i][a] = load(b.U[i][a]);
      f[i][a] = splat(0.0);
    }
  for (int r = 0; r < 3; r++) {
    for (int c = 0; c < 3; c++) D[r][c] = load(b.D[r][c]);
    G[r] = load(b.G[r]);
  }
  const Lanes Sy = load(b.Sy), H = load(b.H);
  // Zero minus one sets every bit of a lane, the neutral start for the &= at each point.
  Mask usable = Mask{} - 1;
  const Hexa8GaussDerivatives& dN = hexa8_gauss_derivatives();
  for (int p = 0; p < 8; p++) {
    Lanes g[8][3], w, s[6], e[6], spin[3], ds[6];
    point_gradients(dN[p], X, g, w, usable);
    for (int k = 0; k < 6; k++) s[k] = load(b.sigma[p][k]);
    strain_and_spin(g, U, e, spin);
    stress_increment(D, G, e, s, spin, ds);
    // ds must already hold the trial increment, because the return starts from s + ds and corrects
    // ds in place; the stores and the force below then see the corrected value.
    if (plastic) {
      Lanes before, eps_p = load(b.eps_p[p]);
      radial_return(s, Sy, H, G[0], before, eps_p, ds);
      store(before, b.before[p]);
      store(eps_p, b.eps_p[p]);
    }
    Lanes t[6];
    for (int k = 0; k < 6; k++) {
      store(e[k], b.de[p][k]);
      store(ds[k], b.ds[p][k]);
      t[k] = s[k] + ds[k];
    }
    // Adds to f, which was zeroed once before the loop, so f ends as the sum over the eight
    // points.
    add_force(g, t, w, f);
  }
  for (int i = 0; i < 8; i++)
    for (int a = 0; a < 3; a++) store(f[i][a], b.f[i][a]);
  for (int l = 0; l < kHexaLanes; l++) b.usable[l] = usable[l] != 0;
}

}  // namespace quarzel
