// Lane vectors of the batched element updates: kLanes doubles, one per element of a batch, with
// the operations the updates need, and the radial return of a point on them. Every lane does the
// operations of the one-element code in the same order, so a batch gives the bits of its
// elements one by one. Included only by the batch files, which are compiled with
// -fno-math-errno (square roots in the vector units) and -Wno-psabi (the vectors never cross a
// file).
#pragma once

#include <cmath>
#include <cstring>

namespace quarzel {

constexpr int kLanes = 8;

// kLanes doubles, one per element of a batch: the compiler's vector type, which each clone of
// a batch update maps onto its own vector registers.
using Lanes = double __attribute__((vector_size(8 * kLanes)));
using Mask = long long __attribute__((vector_size(8 * kLanes)));

[[gnu::always_inline]] inline Lanes load(const double (&x)[kLanes]) {
  Lanes v;
  std::memcpy(&v, x, sizeof v);
  return v;
}

[[gnu::always_inline]] inline void store(Lanes v, double (&x)[kLanes]) {
  std::memcpy(x, &v, sizeof v);
}

[[gnu::always_inline]] inline Lanes splat(double x) {
  return Lanes{} + x;
}

[[gnu::always_inline]] inline Lanes select(Mask m, Lanes yes, Lanes no) {
  return reinterpret_cast<Lanes>((m & reinterpret_cast<Mask>(yes)) |
                                 (~m & reinterpret_cast<Mask>(no)));
}

[[gnu::always_inline]] inline Lanes abs_of(Lanes x) {
  return reinterpret_cast<Lanes>(reinterpret_cast<Mask>(x) & 0x7fffffffffffffffLL);
}

[[gnu::always_inline]] inline Lanes sqrt_of(Lanes x) {
  Lanes r;
  for (int l = 0; l < kLanes; l++) r[l] = std::sqrt(x[l]);
  return r;
}

// std::max(a, b): b where a < b, else a.
[[gnu::always_inline]] inline Lanes max_of(Lanes a, Lanes b) {
  return select(a < b, b, a);
}

// von Mises stress sqrt(((sx - sy)^2 + (sy - sz)^2 + (sz - sx)^2 + 6 (txy^2 + tyz^2 + tzx^2)) / 2).
[[gnu::always_inline]] inline Lanes mises_of(const Lanes s[6]) {
  const Lanes dxy = s[0] - s[1], dyz = s[1] - s[2], dzx = s[2] - s[0];
  return sqrt_of(
      0.5 * (dxy * dxy + dyz * dyz + dzx * dzx + 6.0 * (s[3] * s[3] + s[4] * s[4] + s[5] * s[5])));
}

// Radial return: where the trial s + d_sig lies outside S = max(Sy + H eps_p, sigma_eq(s))
// (Sy > 0), its deviator is scaled onto S + H d_eps_p and the mean stress kept; eps_p gains
// d_eps_p = (sigma_eq(trial) - S) / (3 G + H). before = sigma_eq(s).
[[gnu::always_inline]] inline void radial_return(const Lanes s[6], Lanes Sy, Lanes H, Lanes G,
                                                 Lanes& before, Lanes& eps_p, Lanes ds[6]) {
  before = mises_of(s);
  Lanes trial[6];
  for (int k = 0; k < 6; k++) trial[k] = s[k] + ds[k];
  const Lanes q = mises_of(trial);
  const Mask hardens = H > 0.0;
  const Lanes yield = select(hardens, Sy + H * eps_p, Sy);
  const Lanes surface = max_of(yield, before);
  const Mask returns = (Sy > 0.0) & (q > surface);
  const Lanes stiffness = 3.0 * G + H;
  const Lanes d_eps_p = select(stiffness > 0.0, (q - surface) / stiffness, splat(0.0));
  const Lanes returned = select(hardens, surface + H * d_eps_p, surface);
  const Lanes mean = (trial[0] + trial[1] + trial[2]) / 3.0;
  const Lanes scale = returned / q;
  for (int k = 0; k < 6; k++) {
    const Lanes hydro = k < 3 ? mean : splat(0.0);
    ds[k] = select(returns, hydro + (trial[k] - hydro) * scale - s[k], ds[k]);
  }
  eps_p = select(returns, eps_p + d_eps_p, eps_p);
}

}  // namespace quarzel
