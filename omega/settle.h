// SPDX-License-Identifier: BSD-3-Clause
// The slow path of the Lambert W kernels: the correctly rounded result of an
// element whose fast result may lie on the wrong side of a rounding midpoint.
//
// A kernel's last step leaves its result as two doubles r + t with a bound
// on their error (evaluators.h); where the midpoint next to r lies inside
// that bound, the element comes here.  One more Halley step from r + t, in
// double-double arithmetic with a residual exact to about 2^-102 (an
// exponential of that accuracy below), takes the value to
// about 2^-100 of itself, close to the branch point 2^-100 divided by the
// distance 1 + w; a double argument's W lies farther than that from every
// midpoint in every search made (tools/omega_hard.cpp), and the result is
// that value rounded once.
//
// One element at a time, plain doubles, no fused multiply-add: the same
// bits on every build and at every lane count.  Some 150 ns an element, for
// about one element in 10^4.
#ifndef POTABLE_OMEGA_SETTLE_H
#define POTABLE_OMEGA_SETTLE_H

#include "numeric/elementary.h"

#include <cmath>
#include <cstdint>

namespace potable {
namespace omega {

// the lanes and the elementary functions live a room below, shared with the
// record functions
using namespace numeric;
namespace settle {

struct DD {
  double hi, lo;
};

inline DD dd(double hi) { return {hi, 0.0}; }

inline DD renorm(double hi, double lo) {
  DD r;
  fast_two_sum(hi, lo, r.hi, r.lo);
  return r;
}

inline DD add(DD a, DD b) {
  double s, e, t, f;
  two_sum(a.hi, b.hi, s, e);
  two_sum(a.lo, b.lo, t, f);
  e = e + t;
  fast_two_sum(s, e, s, e);
  e = e + f;
  return renorm(s, e);
}

inline DD add(DD a, double b) {
  double s, e;
  two_sum(a.hi, b, s, e);
  return renorm(s, e + a.lo);
}

inline DD neg(DD a) { return {-a.hi, -a.lo}; }

inline DD mul(DD a, DD b) {
  double p, e;
  two_prod(a.hi, b.hi, p, e);
  return renorm(p, e + (a.hi * b.lo + a.lo * b.hi));
}

inline DD mul(DD a, double b) {
  double p, e;
  two_prod(a.hi, b, p, e);
  return renorm(p, e + a.lo * b);
}

inline DD div(DD a, double b) {
  const double q = a.hi / b;
  double p, e;
  two_prod(q, b, p, e);
  return renorm(q, (((a.hi - p) - e) + a.lo) / b);
}

// 2^k for -1022 <= k <= 1023, and a·2^k in two such factors (exact where
// the result is normal).
inline double pow2(int k) { return from_bits<double>(static_cast<uint64_t>(k + 1023) << 52); }

inline double scale(double a, int k) { return (a * pow2(k / 2)) * pow2(k - k / 2); }

inline DD scale(DD a, int k) { return {scale(a.hi, k), scale(a.lo, k)}; }

// e^s = (1 + M)·2^k·2^(j/16) for |s.hi| <= 800, as (1 + M)·2^k with the
// table's 2^(j/16) = th·(1 + tail) folded in: s - (16k + j)·ln2/16 to about
// 2^-120 (the first two parts' products exact), divided by 16, e^y - 1 from
// its Taylor series to y^9 (the next term below 2^-116; the terms from y^5
// on in double) and squared back four times as (e^y - 1)·(e^y + 1), which
// keeps M's relative accuracy where it is tiny.  Within about 2^-102.
struct Exp {
  DD M;
  int k;
};

constexpr DD sixth = {0x1.5555555555555p-3, 0x1.5555555555555p-57};
constexpr DD twenty_fourth = {0x1.5555555555555p-5, 0x1.5555555555555p-59};

inline Exp exp_acc(DD s) {
  using namespace elementary;
  const double kd = (s.hi * inv_ln2_16 + round_shift) - round_shift;
  DD r = add(dd(s.hi + kd * neg_ln2_16_hi), kd * neg_ln2_16_mid);
  r = add(r, s.lo + kd * neg_ln2_16_rest);
  const DD y = {r.hi * 0.0625, r.lo * 0.0625};
  const double y1 = y.hi;
  const double high = 1.0 / 120 + y1 * (1.0 / 720 + y1 * (1.0 / 5040 + y1 * (1.0 / 40320 + y1 * (1.0 / 362880))));
  DD t = add(twenty_fourth, dd(y1 * high));
  t = add(sixth, mul(y, t));
  t = add(mul(y, t), 0.5);
  t = add(mul(y, t), 1.0);
  DD M = mul(y, t);
  for (int i = 0; i < 4; ++i) M = mul(M, add(M, 2.0));
  // times 2^(j/16) = th·(1 + tail): 1 + M' = th·(1 + tail)·(1 + M), th in [1, 2)
  const int n = static_cast<int>(kd);
  const int j = n & 15;
  const double th = from_bits<double>(as_bits(exp_scale[j]) + (static_cast<uint64_t>(j) << 48));
  const double tail = exp_tail[j];
  const DD one_m = add(add(M, tail + tail * M.hi), 1.0);
  const DD full = mul(one_m, th);
  return {add(full, -1.0), (n - j) / 16};
}

// u·e^(σu + c) = X from u = U·2^-S, one Halley step: with e^(σu + c) =
// (1 + M)·2^k, the residual U·(1 + M) - X·2^(S-k) (where k = 0, the
// cancelling part (U - X) + U·M first) and g = 1 + σu.  S > 0 only where u
// is far below 2^-100, so that σu drops out beside c.
inline DD halley(DD U, int S, int sigma, double c, double X) {
  DD s = S != 0 ? dd(c) : (sigma > 0 ? U : neg(U));
  if (S == 0 && c != 0) s = add(s, c);
  const Exp e = exp_acc(s);
  const int shift = S - e.k;
  DD f;
  if (shift == 0) {
    f = add(add(U, -X), mul(U, e.M));
  } else {
    f = add(add(mul(U, e.M), U), -scale(X, shift));
  }
  const double m = 1.0 + e.M.hi;
  const double u = S != 0 ? 0.0 : U.hi;
  const double g = S != 0 ? 1.0 : (1.0 + sigma * u) + sigma * U.lo;
  const double h = 2.0 + sigma * u;
  return add(U, -(f.hi * g) / ((m * g) * g - (0.5 * sigma) * (h * f.hi)));
}

// W0(x) for 2^-54 <= |x| < 2^-14 from its Taylor series, x - x² + x³·(3/2 -
// 8/3x + 125/24x² - 54/5x³ + 16807/720x⁴), the next term below 2^-80 of
// x³, with x² and x³ exact: there x² can sit within a cube's width of half
// an ulp of x, closer than the residual above could tell.  x + c rounded
// once: of s + e2 + e3 (exact, from two error-free sums) s + e2 rounds,
// and the last word e3 only breaks an exact tie.
inline double taylor_settle(double x) {
  double p, pe, q, qe;
  two_prod(x, x, p, pe);
  two_prod(x, p, q, qe);
  qe = qe + x * pe;
  const double tail = x * (-8.0 / 3 + x * (125.0 / 24 + x * (-54.0 / 5 + x * (16807.0 / 720))));
  double k, ke;
  two_sum(1.5, tail, k, ke);
  const DD c = add(DD{-p, -pe}, mul(renorm(q, qe), DD{k, ke}));
  double s, e, e2, e3, r, f;
  two_sum(x, c.hi, s, e);
  two_sum(e, c.lo, e2, e3);
  two_sum(s, e2, r, f);
  if (f != 0 && e3 != 0 && (f > 0) == (e3 > 0)) {
    const double beyond = r + 2.0 * f;
    if (beyond - r == 2.0 * f) return beyond;  // r + f was a midpoint
  }
  return r;
}

// U·2^-S rounded once, also where the result is subnormal.
inline double round_scaled(DD U, int S) {
  const double whole = scale(U.hi + U.lo, -S);
  if (std::fabs(whole) >= 0x1p-1022) return whole;  // exact scaling of a rounded sum
  double r = U.hi * pow2(-S);
  double d, e;
  two_sum(U.hi - scale(r, S), U.lo, d, e);
  const double half = pow2(S - 1075);
  const double tiny = 0x1p-1074;
  if (d > half || (d == half && e > 0)) r = r + tiny;
  if (d < -half || (d == -half && e < 0)) r = r - tiny;
  return r;
}

}  // namespace settle
}  // namespace omega
}  // namespace potable

#endif
