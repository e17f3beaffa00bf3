// SPDX-License-Identifier: BSD-3-Clause
// The exponential and the natural logarithm of the Lambert W evaluators and
// of the record functions' log-sum-exp, written once for a double and for
// vectors of doubles so that every lane of a vector loop gets exactly the
// bits the scalar evaluator gets, whatever the width the processor runs.
// Neither uses a fused multiply-add.  The double-double variants and the
// quick logarithm serve the Lambert W evaluators alone but share the
// reductions' constants and tables, so they stay here with them.
//
// exp: x = (16k + j)·ln2/16 + r, |r| <= ln2/32; e^x = 2^k · 2^(j/16) · e^r
// from a 16-entry table (two AVX-512 registers) and a polynomial.  Within
// about 0.52 ulp (0.75 where the result is subnormal).
// log: x = 2^k·(1 + f), ln(1 + f) from s = f/(2 + f) and a polynomial in s²;
// no table, so no loads per lane.  Within about 1 ulp.
#ifndef POTABLE_NUMERIC_ELEMENTARY_H
#define POTABLE_NUMERIC_ELEMENTARY_H

#include "numeric/elementary_tables.h"
#include "numeric/lanes.h"

#include <cstdint>
#include <limits>

namespace potable {
namespace numeric {

namespace elementary {

constexpr double inv_ln2_16 = 0x1.71547652b82fep+4;       // 16/ln2
constexpr double neg_ln2_16_hi = -0x1.62e42fefa0000p-5;  // -ln2/16 to 36 bits: n·this is exact
constexpr double neg_ln2_16_lo = -0x1.cf79abc9e3b3ap-44;
constexpr double round_shift = 0x1.8p52;  // adding it rounds to an integer in the low bits

// Arguments of exp inside +-exp_core_limit take the one-multiply scaling; the
// limit keeps scale·(e^r - 1) a normal double.
constexpr double exp_core_limit = 700.0;
constexpr double exp_overflow = 0x1.62e42fefa39efp9;   // ln of the largest double
constexpr double exp_underflow = -0x1.74910d52d3052p9;  // ln of half the smallest subnormal

constexpr double ln2_hi = 0x1.62e42fefa3800p-1;  // 42 bits: k·this is exact for every k
constexpr double ln2_lo = 0x1.ef35793c76730p-45;
constexpr uint64_t sqrt_half_bits = 0x3fe6a09e667f3bcdULL;  // √½

// e^r - 1 for |r| <= ln2/32 (Taylor to r^7), with the table's relative tail
// added.
template <class T>
POTABLE_NUMERIC_INLINE T exp_poly(T r, T tail) {
  const T r2 = r * r;
  const T low = 0.5 + r * (1.0 / 6);
  const T high = 1.0 / 24 + r * (1.0 / 120) + r2 * (1.0 / 720 + r * (1.0 / 5040));
  return tail + r + r2 * (low + r2 * high);
}

// e^x for |x| <= exp_core_limit: the result is a normal double.
template <class T>
POTABLE_NUMERIC_INLINE T exp_core(T x) {
  typedef typename lane_traits<T>::U U;
  const T z = x * inv_ln2_16;
  T kd = z + round_shift;
  const U ki = as_bits(kd);  // n = 16k + j in the low bits
  kd = kd - round_shift;
  const T r = (x + kd * neg_ln2_16_hi) + kd * neg_ln2_16_lo;
  const U j = ki & 15;
  const T tail = lookup16(exp_tail, j);
  const U sbits = as_bits(lookup16(exp_scale, j)) + (ki << 48);
  const T scale = from_bits<T>(sbits);
  return scale + scale * exp_poly(r, tail);
}

// e^x for every other double: NaN, overflow, gradual underflow.
inline double exp_rest(double x) {
  if (x != x) return x;
  if (x > exp_overflow) return std::numeric_limits<double>::infinity();
  if (x < exp_underflow) return 0.0;
  const double z = x * inv_ln2_16;
  double kd = z + round_shift;
  const uint64_t ki = as_bits(kd);
  kd = kd - round_shift;
  const double r = (x + kd * neg_ln2_16_hi) + kd * neg_ln2_16_lo;
  const uint64_t j = ki & 15;
  const double hi = from_bits<double>(as_bits(exp_scale[j]) + (j << 48));
  const double y = hi + hi * exp_poly(r, exp_tail[j]);
  // 2^k in two factors, each a normal double, so that only the last product rounds
  const int64_t n = as_signed<double>(ki - as_bits(round_shift));
  const int64_t k = (n - static_cast<int64_t>(j)) / 16;
  const int64_t k1 = k / 2, k2 = k - k1;
  const double s1 = from_bits<double>(static_cast<uint64_t>(k1 + 1023) << 52);
  const double s2 = from_bits<double>(static_cast<uint64_t>(k2 + 1023) << 52);
  return y * s1 * s2;
}

// ln x for a positive normal finite x (x·2^-52 when subnormal is set).
// x = 2^k·(1 + f) with 1 + f in [√½, √2); s = f/(2 + f) and
// ln(1 + f) = f - s·(f - z·P(z)) = f - hf + s·(hf + z·P(z)), hf = f²/2.
template <class T>
POTABLE_NUMERIC_INLINE T log_core(T x, bool subnormal = false) {
  typedef typename lane_traits<T>::U U;
  // adding 1 - √½ in the representation carries into the exponent exactly
  // when the significand is √2 or more
  const U ix = as_bits(x) + (0x3ff0000000000000ULL - sqrt_half_bits);
  const U kbits = as_bits(splat<T>(round_shift)) + (ix >> 52) - (subnormal ? 1023 + 52 : 1023);
  const T kd = from_bits<T>(kbits) - round_shift;
  const T f = from_bits<T>((ix & 0x000fffffffffffffULL) + sqrt_half_bits) - 1.0;
  const T hf = (0.5 * f) * f;
  const T s = f / (2.0 + f);
  const T z = s * s;
  const T w = z * z;
  const T t1 = w * (log_poly[1] + w * (log_poly[3] + w * log_poly[5]));
  const T t2 = z * (log_poly[0] + w * (log_poly[2] + w * (log_poly[4] + w * log_poly[6])));
  return kd * ln2_hi - ((hf - (s * (hf + (t2 + t1)) + kd * ln2_lo)) - f);
}

// ln x for every other double: zero, subnormals, negatives, infinity, NaN.
inline double log_rest(double x) {
  if (x != x) return x;
  if (x < 0) return std::numeric_limits<double>::quiet_NaN();
  if (x == 0) return -std::numeric_limits<double>::infinity();
  if (x > std::numeric_limits<double>::max()) return x;
  return log_core(x * 0x1p52, true);  // subnormal
}

// ---- error-free transformations (no fused multiply-add) ----------------------

// s + e = a + b exactly, s the rounded sum.
template <class T>
POTABLE_NUMERIC_INLINE void two_sum(T a, T b, T &s, T &e) {
  s = a + b;
  const T bb = s - a;
  e = (a - (s - bb)) + (b - bb);
}

// The same for |a| >= |b| (or a = 0).
template <class T>
POTABLE_NUMERIC_INLINE void fast_two_sum(T a, T b, T &s, T &e) {
  s = a + b;
  e = b - (s - a);
}

// p + e = a·b exactly (Dekker), for a finite product whose low part stays
// normal.  The split rounds a to its leading 26 bits in the representation
// (a carry out of the significand steps the exponent, as it should), so that
// hi and the exact a - hi have 26 bits each: two integer operations where
// Veltkamp's split takes a multiply and two subtractions.
template <class T>
POTABLE_NUMERIC_INLINE void split(T a, T &hi, T &lo) {
  hi = from_bits<T>((as_bits(a) + 0x4000000ULL) & ~0x7ffffffULL);
  lo = a - hi;
}

template <class T>
POTABLE_NUMERIC_INLINE void two_prod(T a, T b, T &p, T &e) {
  T ah, al, bh, bl;
  split(a, ah, al);
  split(b, bh, bl);
  p = a * b;
  e = ((ah * bh - p) + ah * bl + al * bh) + al * bl;
}

// p + e = a² exactly: two_prod with one split, its two cross products one
// (ah·al + al·ah, each partial sum exact, is the exact sum with 2ah·al).
template <class T>
POTABLE_NUMERIC_INLINE void two_square(T a, T &p, T &e) {
  T ah, al;
  split(a, ah, al);
  p = a * a;
  e = ((ah * ah - p) + (ah + ah) * al) + al * al;
}

// ---- e^z split into a significand and a power of two -------------------------

// 2^k1·2^k2 = 2^k for the k of e^z, each factor a normal double, and their
// inverses, so that 2^-k·X is exact for any finite X whose result is normal.
template <class T>
struct Scale {
  T up1, up2, down1, down2;
};

// ki is the representation of round_shift + n, n = 16k + j, a multiple of
// 32 plus n, so that k = n >> 4 and k1 = k >> 1 = n >> 5 are logical shifts
// of ki less a constant (SSE2 and AVX2 have no arithmetic shift of 64-bit
// lanes); only the low 12 bits of an exponent field matter before its shift
// into place.
template <class T>
POTABLE_NUMERIC_INLINE Scale<T> scale_of(typename lane_traits<T>::U ki) {
  typedef typename lane_traits<T>::U U;
  constexpr uint64_t shift_bits = 0x4338000000000000ULL;  // round_shift's representation
  constexpr uint64_t one = 1023ULL << 52, half_shift = (shift_bits >> 5) << 52;
  const U k1 = (ki >> 5) << 52;                 // n >> 5, less shift_bits >> 5, in place
  const U k2 = ((ki >> 4) - (ki >> 5)) << 52;   // k - k1, less the same
  return {from_bits<T>(k1 + (one - half_shift)), from_bits<T>(k2 + (one - half_shift)),
          from_bits<T>((one + half_shift) - k1), from_bits<T>((one + half_shift) - k2)};
}

// e^z = m·2^k for |z| <= 800, m in [0.97, 2.1): exp_core without its last
// product, so that neither overflow nor underflow can touch m.
template <class T>
struct Scaled {
  T m;
  Scale<T> scale;
};

template <class T>
POTABLE_NUMERIC_INLINE Scaled<T> exp_scaled(T z) {
  typedef typename lane_traits<T>::U U;
  T kd = z * inv_ln2_16 + round_shift;
  const U ki = as_bits(kd);
  kd = kd - round_shift;
  const T r = (z + kd * neg_ln2_16_hi) + kd * neg_ln2_16_lo;
  const U j = ki & 15;
  const T th = from_bits<T>(as_bits(lookup16(exp_scale, j)) + (j << 48));
  return {th + th * exp_poly(r, lookup16(exp_tail, j)), scale_of<T>(ki)};
}

// ln2/16 in three parts, the first two of 37 bits so that n·part is exact
// for |n| < 2^16.
constexpr double neg_ln2_16_mid = -0x1.cf79abc9e0000p-44;
constexpr double neg_ln2_16_rest = -0x1.d9cc01f97b57ap-83;
constexpr double round_27 = 0x1.8p25;  // adding it rounds |x| < 2^24 to a multiple of 2^-27

// e^(s + t) = (hi + lo)·2^k to about 2^-66, for |s| <= 800 and |t| tiny
// beside s: the reduced argument is kept as two doubles, its square exact,
// the table's tail carried along, and the last sum left unrounded in lo.
template <class T>
struct ExpDD {
  T hi, lo;
  Scale<T> scale;
};

template <class T>
POTABLE_NUMERIC_INLINE ExpDD<T> exp_dd(T s, T t) {
  typedef typename lane_traits<T>::U U;
  T kd = s * inv_ln2_16 + round_shift;
  const U ki = as_bits(kd);
  kd = kd - round_shift;
  const T r1 = s + kd * neg_ln2_16_hi;  // exact
  // r1 + kd·mid exactly: where |r1| < |kd·mid| < 2^-28 both are multiples
  // of 2^-80 (|s| > 2^-6 when kd is not 0), so their sum is a double, and
  // fast_two_sum finds it exact
  T rh, rl;
  fast_two_sum(r1, kd * neg_ln2_16_mid, rh, rl);
  rl = rl + (t + kd * neg_ln2_16_rest);
  T sq, sqe;
  two_square(rh, sq, sqe);
  // e^rh - 1 - rh - rh²/2 = rh³·q(rh), Taylor to rh^8, whose next term is
  // below 2^-68; in powers of rh² (Estrin), a short chain
  const T sq2 = sq * sq;
  const T q = ((1.0 / 6 + rh * (1.0 / 24)) + sq * (1.0 / 120 + rh * (1.0 / 720))) + sq2 * (1.0 / 5040 + rh * (1.0 / 40320));
  // e^(rh + rl) - 1 = uh + ul, the late terms (sqe, the cubic) summed last
  T uh, ul;
  fast_two_sum(rh, 0.5 * sq, uh, ul);
  ul = (ul + (rl + rl * rh)) + (0.5 * sqe + (sq * rh) * q);
  // 2^(j/16) = th·(1 + tail), th a multiple of 2^-25 below 2 (|tail| <=
  // 2^-26); uh = uhh + uhl, uhh a multiple of 2^-27 and |uhl| <= 2^-28:
  // th·uhh and th + th·uhh are exact (multiples of 2^-52 in [0.97, 2)), and
  // the rest, th·(uhl + tail·(1 + uh) + ul·(1 + tail)), below 2^-18 (ul holds
  // the cubic term), one product; ul, the latest, enters last
  const U j = ki & 15;
  const T th = from_bits<T>(as_bits(lookup16(exp_dd_scale, j)) + (j << 48));
  const T tail = lookup16(exp_dd_tail, j);
  const T uhh = (uh + round_27) - round_27;
  const T h0 = th + th * uhh;
  const T early = (uh - uhh) + (tail + tail * uh);
  // the cubic and later terms sit in the low part: renormalised, so that hi
  // alone is e^(s + t) to the last place
  T hi, lo;
  fast_two_sum(h0, th * (early + (ul + tail * ul)), hi, lo);
  return {hi, lo, scale_of<T>(ki)};
}

// A quicker ln x for the kernels' starts, within 2e-10 (and 1e-14·|ln x|),
// for a positive normal finite x: x = 2^k·m, m in [1, 2), c the centre of
// m's sixteenth (a table), r = (m - c)/c with m - c exact and |r| <= 1/32,
// and ln(1 + r) from its Taylor series to r^5.  No division.  Every start
// it serves is further from the root than that (tools/omega_starts.py).
template <class T>
POTABLE_NUMERIC_INLINE T log_quick_core(T x) {
  typedef typename lane_traits<T>::U U;
  const U ix = as_bits(x);
  const T kd = from_bits<T>(as_bits(splat<T>(round_shift)) + (ix >> 52) - 1023) - round_shift;
  const T m = from_bits<T>((ix & 0x000fffffffffffffULL) | 0x3ff0000000000000ULL);
  const U j = (ix >> 48) & 15;
  const T c = from_bits<T>(as_bits(splat<T>(1.0 + 1.0 / 32)) + (j << 48));  // 1 + (2j + 1)/32
  const T r = (m - c) * lookup16(log_inv_centre, j);
  const T r2 = r * r;
  const T series = r + r2 * ((-0.5 + r * (1.0 / 3)) + r2 * (-0.25 + r * 0.2));
  return (kd * ln2_hi + lookup16(log_centre, j)) + (series + kd * ln2_lo);
}

}  // namespace elementary

using elementary::exp_core;
using elementary::exp_dd;
using elementary::log_core;
using elementary::log_quick_core;
using elementary::exp_scaled;
using elementary::ExpDD;
using elementary::fast_two_sum;
using elementary::Scaled;
using elementary::two_prod;
using elementary::two_square;
using elementary::two_sum;

template <class T>
POTABLE_NUMERIC_INLINE T exp(T x) {
  using namespace elementary;
  T y = exp_core(x);
  const unsigned rest = mask_bits(lnot(less_equal(abs(x), splat<T>(exp_core_limit))));
  if (rest) {
    for (int k = 0; k < lane_traits<T>::width; ++k)
      if (rest >> k & 1) set_lane(y, k, exp_rest(lane(x, k)));
  }
  return y;
}

// y, a core's ln x, with the lanes whose x is not a normal positive double
// taken by log_rest.
template <class T>
POTABLE_NUMERIC_INLINE T log_with_rest(T x, T y) {
  using namespace elementary;
  const unsigned rest = mask_bits(either(lnot(less_equal(splat<T>(std::numeric_limits<double>::min()), x)),
                                         lnot(less_equal(x, splat<T>(std::numeric_limits<double>::max())))));
  if (rest) {
    for (int k = 0; k < lane_traits<T>::width; ++k)
      if (rest >> k & 1) set_lane(y, k, log_rest(lane(x, k)));
  }
  return y;
}

template <class T>
POTABLE_NUMERIC_INLINE T log(T x) {
  return log_with_rest(x, elementary::log_core(x));
}

// ln x for the starts: log_quick_core, and log_rest for the other doubles.
template <class T>
POTABLE_NUMERIC_INLINE T log_quick(T x) {
  return log_with_rest(x, elementary::log_quick_core(x));
}

}  // namespace numeric
}  // namespace potable

#endif
