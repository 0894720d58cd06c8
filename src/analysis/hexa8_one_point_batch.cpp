/*
 * Advances a batch of one-point hexahedra by one explicit step, one element per vector lane, with
 * the arithmetic of the scalar hexa8_one_point_step. Geometry gives the displacement gradient,
 * which gives strain and spin, then the stress and centre force, then the hourglass force.
 * Conditions that differ between elements become masks, while plastic and viscous hold for the
 * whole batch. Q, q_e, R and eps_p are updated in place, but sigma is only read: its increment
 * goes out in dsig. The helpers are forced inline so that each clone compiles them for its own
 * instruction set.
 */
#include "analysis/hexa8_one_point_batch.h"

#include <cmath>

#include "analysis/hexa8_centre_volume.h"
#include "analysis/lane_vectors.h"

namespace quarzel {

namespace {

static_assert(kOnePointLanes == kLanes, "a batch fills the lane vectors");

// f_n += w sigma . b_n.
[[gnu::always_inline]] inline void add_centre_force(const Lanes b[8][3], const Lanes s[6], Lanes w,
                                                    Lanes f[8][3]) {
  for (int n = 0; n < 8; n++) {
    // Stress order is x, y, z, xy, yz, zx, so the x row of the tensor is entries 0, 3, 5.
    f[n][0] += w * (s[0] * b[n][0] + s[3] * b[n][1] + s[5] * b[n][2]);
    f[n][1] += w * (s[3] * b[n][0] + s[1] * b[n][1] + s[4] * b[n][2]);
    f[n][2] += w * (s[5] * b[n][0] + s[4] * b[n][1] + s[2] * b[n][2]);
  }
}

// f_n += sum_a gamma_a,n F_a = sum_a h_a,n F_a - M b_n / V, M = 8 sum_a F_a a_(4+a)^T.
[[gnu::always_inline]] inline void add_hourglass_force(Lanes V, const Lanes b[8][3],
                                                       const Lanes a[8][3], const Lanes F[12],
                                                       Lanes f[8][3]) {
  const Lanes scale = 8.0 / V;
  Lanes M[3][3];
  for (int A = 0; A < 3; A++)
    for (int B = 0; B < 3; B++)
      M[A][B] =
          scale * (F[A] * a[4][B] + F[3 + A] * a[5][B] + F[6 + A] * a[6][B] + F[9 + A] * a[7][B]);
  for (int i = 0; i < 4; i++)
    for (int A = 0; A < 3; A++) {
      // Nodes i and 4 + i differ only in the sign of xi: eta zeta is the same at both, and the
      // three patterns holding xi change sign. With eta = -1, zeta = 1, node i gets F[A] - F[3 +
      // A] - F[6 + A] + F[9 + A] before the M term.
      const Lanes even = kEta[i] * kZeta[i] * F[3 + A];
      const Lanes odd = kEta[i] * F[A] + kZeta[i] * F[6 + A] + kEta[i] * kZeta[i] * F[9 + A];
      f[i][A] += even - odd - (M[A][0] * b[i][0] + M[A][1] * b[i][1] + M[A][2] * b[i][2]);
      f[4 + i][A] +=
          even + odd - (M[A][0] * b[4 + i][0] + M[A][1] * b[4 + i][1] + M[A][2] * b[4 + i][2]);
    }
}

// out_a = R v_a (transpose: R^T v_a), R row-major in 9 lanes.
[[gnu::always_inline]] inline void turn(const Lanes R[9], const Lanes v[12], bool transpose,
                                        Lanes out[12]) {
  for (int m = 0; m < 4; m++)
    for (int i = 0; i < 3; i++) {
      Lanes s = splat(0.0);
      for (int j = 0; j < 3; j++) s += (transpose ? R[3 * j + i] : R[3 * i + j]) * v[3 * m + j];
      out[3 * m + i] = s;
    }
}

// The Cayley factor of the spin increment w applied to R (turn_frame of hexa8_one_point.cpp).
[[gnu::always_inline]] inline void turn_frame(const Lanes w[3], Lanes R[9]) {
  const Lanes o[3] = {-w[1], -w[2], -w[0]};
  const Lanes theta2 = o[0] * o[0] + o[1] * o[1] + o[2] * o[2];
  // The denominator is at least 1, and the factor stays a rotation for a spin of any size. For w =
  // (0.2, 0, 0), theta2 = 0.04 and the first row of Q is about (0.9802, 0.1980, 0), of unit
  // length.
  const Lanes c = 1.0 / (1.0 + 0.25 * theta2);
  const Lanes zero = splat(0.0);
  const Lanes W[3][3] = {{zero, w[0], -w[2]}, {-w[0], zero, w[1]}, {w[2], -w[1], zero}};
  Lanes Q[3][3];
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++)
      Q[i][j] =
          (i == j ? 1.0 : 0.0) + c * (W[i][j] + 0.5 * (o[i] * o[j] - (i == j ? theta2 : zero)));
  // The product needs all the old rows while R is being overwritten.
  Lanes old[9];
  for (int i = 0; i < 9; i++) old[i] = R[i];
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++)
      R[3 * i + j] = Q[i][0] * old[j] + Q[i][1] * old[3 + j] + Q[i][2] * old[6 + j];
}

}  // namespace

// Clones for AVX-512, AVX2 and the x86-64 baseline, chosen when the program is loaded.
__attribute__((target_clones("arch=x86-64-v4", "arch=x86-64-v3", "default"))) void
hexa8_one_point_batch_step(OnePointBatch& b, bool plastic, bool viscous, double kappa, double dt) {
  Lanes x[8][3], u[8][3];
  for (int n = 0; n < 8; n++)
    for (int A = 0; A < 3; A++) {
      x[n][A] = load(b.x[n][A]);
      u[n][A] = load(b.u[n][A]);
    }
  Lanes V, bn[8][3], a[8][3];
  // V keeps its sign and bn is dV/dx, not yet divided by V; rows 4 to 7 of a belong to the
  // hourglass patterns.
  centre_volume_gradient(x, V, bn, a);
  // L[A][B] = d u_A / d x_B.
  const Lanes inv = 1.0 / V;
  Lanes L[3][3];
  for (int A = 0; A < 3; A++)
    for (int B = 0; B < 3; B++) {
      Lanes v = splat(0.0);
      for (int n = 0; n < 8; n++) v += u[n][A] * bn[n][B];
      L[A][B] = v * inv;
    }
  const Lanes deps[6] = {L[0][0],           L[1][1],           L[2][2],
                         L[0][1] + L[1][0], L[1][2] + L[2][1], L[2][0] + L[0][2]};
  const Lanes w[3] = {0.5 * (L[0][1] - L[1][0]), 0.5 * (L[1][2] - L[2][1]),
                      0.5 * (L[2][0] - L[0][2])};
  Lanes s[6], ds[6];
  for (int k = 0; k < 6; k++) s[k] = load(b.sigma[k]);
  const OnePointLaneMaterial& m = *b.material;
  // Normal strains couple through a 3 x 3 block and each shear has one modulus, so a D that
  // couples normal and shear strains does not fit here.
  for (int r = 0; r < 3; r++)
    ds[r] = load(m.D[r][0]) * deps[0] + load(m.D[r][1]) * deps[1] + load(m.D[r][2]) * deps[2];
  for (int r = 3; r < 6; r++) ds[r] = load(m.shear[r - 3]) * deps[r];
  // Turns the old stress with the spin. The three normal terms cancel in sum, leaving the pressure
  // alone; they go in before the return so that yielding is judged on the turned stress.
  ds[0] += 2 * (s[3] * w[0] - s[5] * w[2]);
  ds[1] += 2 * (s[4] * w[1] - s[3] * w[0]);
  ds[2] += 2 * (s[5] * w[2] - s[4] * w[1]);
  ds[3] += s[5] * w[1] - s[4] * w[2] - (s[0] - s[1]) * w[0];
  ds[4] += s[3] * w[2] - s[5] * w[0] - (s[1] - s[2]) * w[1];
  ds[5] += s[4] * w[0] - s[3] * w[1] - (s[2] - s[0]) * w[2];
  const Lanes Sy = load(m.Sy), H = load(m.H);
  Lanes eps_p = load(b.eps_p);
  if (plastic) {
    Lanes before;
    // Comes before the hourglass cap, which hardens with the eps_p updated here.
    radial_return(s, Sy, H, load(m.G), before, eps_p, ds);
    store(before, b.before);
    store(eps_p, b.eps_p);
  }
  const Lanes Vabs = abs_of(V);
  Lanes updated[6], stress_work = splat(0.0);
  for (int k = 0; k < 6; k++) {
    updated[k] = s[k] + ds[k];
    stress_work += (s[k] + 0.5 * ds[k]) * deps[k];
  }
  store(Vabs * stress_work, b.stress_work);
  for (int k = 0; k < 6; k++) {
    store(ds[k], b.dsig[k]);
    store(deps[k], b.deps[k]);
  }
  Lanes f[8][3];
  for (int n = 0; n < 8; n++)
    for (int A = 0; A < 3; A++) f[n][A] = splat(0.0);
  // |V| times bn / V leaves only the sign of V as the weight.
  add_centre_force(bn, updated, select(V > 0.0, splat(1.0), splat(-1.0)), f);
  // q_a = 8 (coefficient 4 + a of u - L a_(4+a)).
  Lanes au[8][3], q[12];
  gather_coordinates(u, au);
  for (int j = 0; j < 4; j++)
    for (int A = 0; A < 3; A++)
      q[3 * j + A] = 8.0 * (au[4 + j][A] - L[A][0] * a[4 + j][0] - L[A][1] * a[4 + j][1] -
                            L[A][2] * a[4 + j][2]);
  Lanes F[12];
  if (viscous) {
    Lanes c;
    const Lanes area = Vabs * Vabs;
    // The cube root of V squared is V^(2/3), taken lane by lane: V = 8 gives 64, then 4.
    for (int l = 0; l < kLanes; l++) c[l] = std::cbrt(area[l]);
    c = kappa * load(m.rho_c) * c / 4.0;
    Lanes dissipated = splat(0.0);
    for (int k = 0; k < 12; k++) {
      F[k] = c * q[k] / dt;
      dissipated += F[k] * q[k];
    }
    store(dissipated, b.hourglass_work);
  } else {
    Lanes R[9], Q[12], qe[12];
    for (int k = 0; k < 9; k++) R[k] = load(b.R[k]);
    // R is turned first, so q is expressed in the frame at the end of the step.
    turn_frame(w, R);
    for (int k = 0; k < 9; k++) store(R[k], b.R[k]);
    Lanes q_local[12], dQ[12], before[12], energy2 = splat(0.0);
    turn(R, q, true, q_local);
    for (int i = 0; i < 12; i++) {
      Lanes v = splat(0.0);
      // (1, 2) and (2, 1) both map to entry 13, so the packed triangle serves as the full matrix.
      for (int j = 0; j < 12; j++) v += load(b.C[kHourglassIndex.entry[i][j]]) * q_local[j];
      dQ[i] = v;
    }
    for (int k = 0; k < 12; k++) {
      before[k] = load(b.Q[k]);
      Q[k] = before[k] + kappa * dQ[k];
      qe[k] = load(b.q_e[k]) + q_local[k];
      energy2 += Q[k] * qe[k];
    }
    if (plastic) {
      const Lanes amplitude2 = 3.0 * load(m.E) * energy2 / Vabs;
      const Lanes yield = select(H > 0.0, Sy + H * eps_p, Sy);
      const Mask caps = (Sy > 0.0) & (energy2 > 0.0) & (amplitude2 > yield * yield);
      // Computed in every lane, even where energy2 is zero or negative; the mask discards those
      // values.
      const Lanes scale = yield / sqrt_of(amplitude2);
      for (int k = 0; k < 12; k++) {
        // Scaling both factors scales the energy by the square: amplitude 300 against yield 240
        // gives scale 0.8, energy times 0.64 and amplitude 240.
        Q[k] = select(caps, Q[k] * scale, Q[k]);
        qe[k] = select(caps, qe[k] * scale, qe[k]);
      }
    }
    Lanes hourglass_work = splat(0.0);
    for (int k = 0; k < 12; k++) {
      hourglass_work += 0.5 * (before[k] + Q[k]) * q_local[k];
      store(Q[k], b.Q[k]);
      store(qe[k], b.q_e[k]);
    }
    store(hourglass_work, b.hourglass_work);
    // Back to global axes, in which the viscous F already stands, so both forms share the call
    // below.
    turn(R, Q, false, F);
  }
  add_hourglass_force(V, bn, a, F, f);
  for (int n = 0; n < 8; n++)
    for (int A = 0; A < 3; A++) store(f[n][A], b.f[n][A]);
}

}  // namespace quarzel
