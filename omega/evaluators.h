// SPDX-License-Identifier: BSD-3-Clause
// The scalar evaluators of the two real branches of the Lambert W function,
// the inverse of w·e^w:
//   omegaup(x)          = W0(x),          x >= -1/e
//   omegaup_exparg(a)   = W0(e^-a),       every real a
//   omegadown(x)        = W-1(x),         -1/e <= x <= 0
//   omegadown_exparg(a) = -W-1(-e^-a),    a >= 1
//
// An evaluator settles its special arguments and its out-of-range ones from
// comparisons alone (first states, below), and gives every other argument a
// kind: the region whose kernel computes its result.  A kernel is a fixed
// chain of operations: a start close to the root (a series, a Padé
// approximant, a polynomial fit in ln x, the asymptotic expansion in ln and
// ln ln, a Taylor series), none or one Halley step in double, and a last
// Halley step whose residual is formed with error-free transformations and
// a double-double exponential; a few regions compute their result
// directly.  The step counts are those that the start's error bound over
// the region needs (tools/omega_starts.py measures them), not a tolerance
// loop, so a kernel runs as well in vector lanes as on one double, with the
// same bits.
//
// Every result is the correctly rounded W.  A kernel ends in a rounding
// test: with a bound on its value's error before the last rounding (per
// kind, kind_beta, measured by tools/omega_hard.cpp), it checks that both
// ends of the error interval round to the same double.  Where they do not
// (about one element in 10^3 near the branch point, fewer elsewhere), the
// element goes to the slow path of settle.h, a further step on a residual
// exact to about 2^-102.
//
// Every kernel solves one equation, u·e^(σu + c) = X: σ = 1, c = 0, X = x
// for omegaup and omegadown; σ = 1, c = a, X = 1 for omegaup_exparg (W0(e^-a)
// without rounding e^-a); σ = -1, c = a, X = 1 for omegadown_exparg.  e^(σu
// + c) is taken as m·2^k and the residual as u·m - X·2^-k, so nothing
// overflows or underflows, down to the subnormals and up to the largest
// double.  Where an ulp of u is 2^-32 or more (|a| beyond 2^20) the
// logarithmic form u ± ln u = -a takes over.
//
// What a caller sees besides the last bits stays: the domains, the range
// warnings in storage order, NaN and infinity, -1 at the double nearest -1/e,
// the value at zero; the partner's regions (omegaup above e^40 is
// omegaup_exparg's, omegadown_exparg below 20 omegadown's) are kernels of
// the evaluator itself, each solving its own equation to the last place.
//
// No host types here: an argument outside the domain goes to the caller's
// warn(name, x), whose value (NaN) is the result.
#ifndef POTABLE_OMEGA_EVALUATORS_H
#define POTABLE_OMEGA_EVALUATORS_H

#include "numeric/elementary.h"
#include "numeric/lanes.h"
#include "omega/series_tables.h"
#include "omega/settle.h"
#include "platform.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <utility>

namespace potable {
namespace omega {

// the lanes and the elementary functions live a room below, shared with the
// record functions
using namespace numeric;

// ---- constants ---------------------------------------------------------------

constexpr double branch_point = -0.36787944117144233;  // -1/e
constexpr double e_constant = 2.718281828459045;
constexpr double omega_constant = 0.5671432904097838;  // W0(1)
constexpr double down_exparg_identity = 6e17;  // a above it: the result is a

// Region ends of the kernels.
constexpr double branch_end = -0.35;          // x below it: the branch-point series
constexpr double series_start_end = -0.2;     // up to it the series is the start
constexpr double pade_close = 0.5;            // up to it the Padé start, within 1e-8
// W0 from 0.5 to 1e17: polynomial fits to W0(e^t) in t = ln x (omegaup) or
// t = -a (omegaup_exparg) on four ranges of t, each within 5e-8
// (series_tables.h); beyond them the asymptotic start, within 1e-8 there.
constexpr double w0_exp_ends[4] = {3, 1000, 1e6, 1e17};
// the doubles nearest ln 3, ln 1000, ln 1e6 and ln 1e17
constexpr double ln_w0_exp_ends[4] = {1.0986122886681098, 6.9077552789821368, 13.815510557964274,
                                       39.14394658089878};
// W-1 where its start is within 3e-4 of the root: one Halley step less.
constexpr double down_asymptotic_close = -0.02;  // from it the asymptotic start is within 2e-4
constexpr double exparg_pade_close = 0.69314718055994531;      // ln 2: e^-a up to 0.5
constexpr double down_exparg_close = 3.912023005428146;          // ln 50: -e^-a from -0.02
// Where the W-1 asymptotic start is within 1e-7 of the root (from -1e-6),
// the last step alone: its cubic error is below 1e-18.
constexpr double down_asymptotic_closer = -1e-6;
constexpr double ln_1e6 = ln_w0_exp_ends[2];
constexpr double taylor_end = 0x1p-14;        // |x| below it: W0's Taylor series
constexpr double exparg_taylor = 10;          // omegaup_exparg: from it, the series at e^-a
constexpr double exparg_zero = 745.2;         // above it, W0(e^-a) rounds to 0
constexpr double exparg_far = -0x1p60;        // below it, W0(e^-a) = -a - ln(-a) to the last place
// |a| beyond it: the logarithmic form of the equation.  Where an ulp of w is
// 2^-32 or more, e^w would change by a factor with every ulp, and Newton's
// step on w·e^w would be far from linear; on w ± ln w its error is
// quadratic in 1/w instead, and ln w in double is exact enough.
constexpr double exparg_log_form = 0x1p20;
constexpr double exparg_branch_end = 1.0625;  // omegadown_exparg: below it the series
constexpr double down_exparg_series = 1.6094379124341003;  // ln 5: below it -e^-a < -0.2
// Near -1/e the series in the distance, with the distance and its square
// root as double-doubles, is the result, and Newton's step would divide its
// residual's error by 1 + w, which tends to 0; from 4e-5 above -1/e (|p|
// above 0.0147; up to there the series to p^9 leaves a tail below 2^-56.7
// of q, close_series) on the series is refined.
constexpr double polish_from = -0.36783944117144233;
// omegadown_exparg: likewise the series in a - 1, up to 2^-13 above 1.
constexpr double exparg_close_end = 1 + 0x1p-13;
// 2e as a double-double
constexpr double two_e_hi = 0x1.5bf0a8b145769p+2;
constexpr double two_e_lo = 0x1.4d57ee2b1013ap-52;
// 2e as two 13-bit parts of two_e_hi and the rest, two_e_hi's last 27 bits
// and two_e_lo rounded to a double (off 2e by under 2^-78)
constexpr double two_e_c1 = 0x1.5bfp+2;
constexpr double two_e_c2 = 0x1.51p-15;
constexpr double two_e_c3 = 0x1.8a2bb4a9aafdcp-25;
// 1/e as the sum of two doubles
constexpr double inv_e_hi = 0x1.78b56362cef38p-2;
constexpr double inv_e_lo = -0x1.ca8a4270fadf5p-57;

// W-1 at 0 stands for the limit -inf; the Windows build gives -1e100 instead.
constexpr double value_at_zero = POTABLE_OMEGADOWN_AT_ZERO;

// ---- kinds ---------------------------------------------------------------------

enum class Kind : uint8_t {
  done,        // the value is the result
  up_close,    // omegaup, (-1/e, -1/e + 4e-5): the series in the distance to -1/e
  up_near,     // omegaup, [-1/e + 4e-5, -0.35): that series as the start
  up_series,   // omegaup, [-0.35, -0.2): that series as the start
  up_pade,     // omegaup, [-0.2, 0.5]: the Padé start
  up_fit0,     // omegaup, (0.5, 3]: the fit in ln x on [ln 0.5, ln 3]
  up_fit1,     // omegaup, (3, 1000): the fit on [ln 3, ln 1000]
  up_fit2,     // omegaup, [1000, 1e6): the fit on [ln 1000, ln 1e6]
  up_fit3,     // omegaup, [1e6, 1e17): the fit on [ln 1e6, ln 1e17]
  up_log,      // omegaup, from 1e17: the asymptotic start in ln x, ln ln x
  up_taylor,   // omegaup, |x| < 2^-14: W0's Taylor series
  ux_log,      // omegaup_exparg, [-2^20, -ln 1e17): the asymptotic start in -a
  ux_fit3,     // omegaup_exparg, [-ln 1e17, -ln 1e6): the fit in -a on [ln 1e6, ln 1e17]
  ux_fit2,     // omegaup_exparg, [-ln 1e6, -ln 1000)
  ux_fit1,     // omegaup_exparg, [-ln 1000, -ln 3)
  ux_fit0,     // omegaup_exparg, [-ln 3, ln 2)
  ux_pade,     // omegaup_exparg, [ln 2, 10): the Padé start at e^-a
  ux_taylor,   // omegaup_exparg, [10, 745.2]: the Taylor series at e^-a
  ux_huge,     // omegaup_exparg, [-2^60, -2^20): the asymptotic start, Newton on w + ln w + a
  ux_far,      // omegaup_exparg, below -2^60: -a - ln(-a)
  down_close,  // omegadown, (-1/e, -1/e + 4e-5): the series in the distance to -1/e
  down_near,   // omegadown, [-1/e + 4e-5, -0.35): that series as the start
  down_series, // omegadown, [-0.35, -0.2): that series as the start
  down_big,    // omegadown, [-0.2, -0.02): the asymptotic start in ln(-x)
  down_log,    // omegadown, [-0.02, -1e-6): that start, one Halley step
  down_log0,   // omegadown, [-1e-6, 0): that start, the last step alone
  dx_close,    // omegadown_exparg, (1, 1 + 2^-13): the series in a - 1
  dx_near,     // omegadown_exparg, [1 + 2^-13, 1.0625): that series as the start
  dx_series,   // omegadown_exparg, [1.0625, ln 5): the branch series at -e^-a
  dx_big,      // omegadown_exparg, [ln 5, ln 50): the asymptotic start in a
  dx_log,      // omegadown_exparg, [ln 50, ln 1e6): that start, one Halley step
  dx_log0,     // omegadown_exparg, [ln 1e6, 2^20]: that start, the last step alone
  dx_huge,     // omegadown_exparg, (2^20, 6e17]: that start, Newton on w - ln w - a
  last = dx_huge,
};

constexpr int kinds = static_cast<int>(Kind::last) + 1;

// One element's first state: its kind, and the argument (or, done, the result).
struct Start {
  double v;
  Kind kind;
};

inline Start done(double v) { return {v, Kind::done}; }

// ---- first states: comparisons only --------------------------------------------

// Each evaluator's common arguments get their kind from comparisons with the
// ends of the kinds' ranges, counted without a branch, for a double or the
// lanes of a vector: an array mixing regions costs no mispredicted branch,
// and a vector of arguments takes no more compares than one.  The lanes
// whose argument is special (out of range, a NaN, an infinity, a value
// given exactly) are flagged, and their first state comes from the scalar
// tests below, in storage order, so that the warnings keep that order.
template <class T>
struct Kinds {
  T kind;            // a Kind, as a double
  unsigned special;  // a bit per lane
};

// step where m holds, else 0: an and with step's bits where the mask is a
// vector of all-ones lanes
template <class T>
POTABLE_NUMERIC_INLINE T one_if(typename lane_traits<T>::M m, double step = 1) {
  typedef typename lane_traits<T>::M M;
  if constexpr (is_scalar<T>) {
    return m ? step : 0.0;
  } else if constexpr (std::is_same<M, typename lane_traits<T>::I>::value) {
    return from_bits<T>((typename lane_traits<T>::U)m & as_bits(splat<T>(step)));
  } else {
    return pick(m, splat<T>(step), splat<T>(0.0));
  }
}

template <class T>
POTABLE_NUMERIC_INLINE T kind_of(Kind k) {
  return splat<T>(static_cast<double>(static_cast<int>(k)));
}

constexpr double kind_step(Kind to, Kind from) { return static_cast<int>(to) - static_cast<int>(from); }

// omegaup: x in (-1/e, the largest double], not 0 or 1; the Taylor range
// lies inside up_pade's.
template <class T>
POTABLE_NUMERIC_INLINE Kinds<T> omegaup_kinds(T x) {
  const T zero = splat<T>(0.0);
  const T low = (one_if<T>(less_equal(splat<T>(polish_from), x)) + one_if<T>(less_equal(splat<T>(branch_end), x))) +
                (one_if<T>(less_equal(splat<T>(series_start_end), x)) + one_if<T>(less(splat<T>(pade_close), x)));
  const T high = (one_if<T>(less(splat<T>(w0_exp_ends[0]), x)) + one_if<T>(less_equal(splat<T>(w0_exp_ends[1]), x))) +
                 (one_if<T>(less_equal(splat<T>(w0_exp_ends[2]), x)) + one_if<T>(less_equal(splat<T>(w0_exp_ends[3]), x))) +
                 one_if<T>(less(abs(x), splat<T>(taylor_end)), kind_step(Kind::up_taylor, Kind::up_pade));
  const auto out = either(lnot(less(splat<T>(branch_point), x)), lnot(less_equal(x, splat<T>(std::numeric_limits<double>::max()))));
  return {(kind_of<T>(Kind::up_close) + low) + high, mask_bits(either(out, either(equal(x, zero), equal(x, splat<T>(1.0)))))};
}

// omegaup_exparg: a in [-2^60, 745.2], not 0; ux_huge's range lies below ux_log's.
template <class T>
POTABLE_NUMERIC_INLINE Kinds<T> omegaup_exparg_kinds(T a) {
  const T low = (one_if<T>(less_equal(splat<T>(-ln_w0_exp_ends[3]), a)) + one_if<T>(less_equal(splat<T>(-ln_w0_exp_ends[2]), a))) +
                (one_if<T>(less_equal(splat<T>(-ln_w0_exp_ends[1]), a)) + one_if<T>(less_equal(splat<T>(-ln_w0_exp_ends[0]), a)));
  const T high = (one_if<T>(less_equal(splat<T>(exparg_pade_close), a)) + one_if<T>(less_equal(splat<T>(exparg_taylor), a))) +
                 one_if<T>(less(a, splat<T>(-exparg_log_form)), kind_step(Kind::ux_huge, Kind::ux_log));
  const auto out = either(lnot(less_equal(splat<T>(exparg_far), a)), lnot(less_equal(a, splat<T>(exparg_zero))));
  return {(kind_of<T>(Kind::ux_log) + low) + high, mask_bits(either(out, equal(a, splat<T>(0.0))))};
}

// omegadown: x in (-1/e, 0).
template <class T>
POTABLE_NUMERIC_INLINE Kinds<T> omegadown_kinds(T x) {
  const T low = (one_if<T>(less_equal(splat<T>(polish_from), x)) + one_if<T>(less_equal(splat<T>(branch_end), x))) +
                one_if<T>(less_equal(splat<T>(series_start_end), x));
  const T high = one_if<T>(less_equal(splat<T>(down_asymptotic_close), x)) +
                 one_if<T>(less_equal(splat<T>(down_asymptotic_closer), x));
  const auto out = either(lnot(less(splat<T>(branch_point), x)), lnot(less(x, splat<T>(0.0))));
  return {(kind_of<T>(Kind::down_close) + low) + high, mask_bits(out)};
}

// omegadown_exparg: a in (1, 6e17].
template <class T>
POTABLE_NUMERIC_INLINE Kinds<T> omegadown_exparg_kinds(T a) {
  const T low = (one_if<T>(less_equal(splat<T>(exparg_branch_end), a)) + one_if<T>(less_equal(splat<T>(down_exparg_series), a))) +
                (one_if<T>(less_equal(splat<T>(down_exparg_close), a)) + one_if<T>(less_equal(splat<T>(exparg_close_end), a)));
  const T high = one_if<T>(less_equal(splat<T>(ln_1e6), a)) + one_if<T>(less(splat<T>(exparg_log_form), a));
  const auto out = either(lnot(less(splat<T>(1.0), a)), lnot(less_equal(a, splat<T>(down_exparg_identity))));
  return {(kind_of<T>(Kind::dx_close) + low) + high, mask_bits(out)};
}

inline Start common(double v, const Kinds<double> &k) { return {v, static_cast<Kind>(static_cast<int>(k.kind))}; }

// The first states of one argument.
// omegaup(x) = W0(x):
//   below -1/e, -inf, NaN    warning, NaN
//   -1/e (the double)        -1
//   0, -0                    +0
//   1                        the omega constant
//   +inf                     NaN
//   every other x            its kind
template <class Warn>
Start omegaup_start(double x, Warn &warn) {
  const Kinds<double> k = omegaup_kinds(x);
  if (!k.special) return common(x, k);
  if (x == 0) return done(0.0);
  if (x == 1) return done(omega_constant);
  if (x > 1) return done(std::numeric_limits<double>::quiet_NaN());  // +inf, no warning
  return done(x == branch_point ? -1.0 : warn("omegaup", x));  // below -1/e, -inf, NaN
}

// omegaup_exparg(a) = W0(e^-a):
//   0, -0                    the omega constant
//   above 745.2, +inf        0
//   below -2^60, -inf        -a - ln(-a) (NaN at -inf)
//   NaN                      NaN
//   every other a            its kind
template <class Warn>
Start omegaup_exparg_start(double a, Warn &warn) {
  (void)warn;  // never out of range
  const Kinds<double> k = omegaup_exparg_kinds(a);
  if (!k.special) return common(a, k);
  if (a == 0) return done(omega_constant);
  if (a > exparg_zero) return done(0.0);
  if (a < exparg_far) return {a, Kind::ux_far};  // -inf: inf - inf is NaN
  return done(a);                                 // NaN
}

// omegadown(x) = W-1(x):
//   positive, +inf, NaN      warning, NaN
//   0, -0                    the value at zero
//   below -1/e, -inf         warning, NaN
//   -1/e (the double)        -1
//   every other x            its kind
template <class Warn>
Start omegadown_start(double x, Warn &warn) {
  const Kinds<double> k = omegadown_kinds(x);
  if (!k.special) return common(x, k);
  if (!(x < 0)) return done(x == 0 ? value_at_zero : warn("omegadown", x));  // also +inf, NaN
  return done(x == branch_point ? -1.0 : warn("omegadown", x));           // below -1/e, -inf
}

// omegadown_exparg(a) = -W-1(-e^-a):
//   below 1, -inf, NaN       warning, NaN
//   1                        1
//   above 6e17, +inf         a
//   every other a            its kind
template <class Warn>
Start omegadown_exparg_start(double a, Warn &warn) {
  const Kinds<double> k = omegadown_exparg_kinds(a);
  if (!k.special) return common(a, k);
  if (a > down_exparg_identity) return done(a);  // +inf included
  return done(a == 1 ? 1.0 : warn("omegadown_exparg", a));  // below 1, -inf, NaN
}

// ---- series and starts, for a double or a vector of lanes ------------------------

// Σ c[k]·z^k for k < n, n even: Horner's rule in z² on the even and the odd
// coefficients side by side, which halves the chain of dependent steps.
template <class T>
POTABLE_NUMERIC_INLINE T poly(const double *c, int n, T z) {
  const T z2 = z * z;
  T even = splat<T>(c[n - 2]), odd = splat<T>(c[n - 1]);
  for (int k = n - 4; k >= 0; k -= 2) {
    even = c[k] + z2 * even;
    odd = c[k + 1] + z2 * odd;
  }
  return even + z * odd;
}

// Near the branch point, W(x) = -1 + t with t = Σ mu_k·p^k, p = ±√q,
// q = 2(e·x + 1) (series_tables.h).  q is formed as 2e·(x + 1/e): x + inv_e_hi
// is exact, as x lies within a factor 2 of -1/e, so the distance has a
// single rounding, and q and p are exact to a few parts in 2^53.  The series
// is summed before the -1 is added, so the result rounds once where it is
// near -1.  On the upper branch p is positive, on the lower negative.
template <class T>
POTABLE_NUMERIC_INLINE T branch_q(T x) {
  return 2.0 * (e_constant * ((x + inv_e_hi) + inv_e_lo));
}

// The series to p^(2N): to p^12 up to -0.35, where it is a start and the
// last step follows (the tail is below 1e-9); to p^8 within 1e-9 of -1/e
// (p below 7.4e-5), where it is the result and its tail below 2^-120.
template <int N, int Sign, class T>
POTABLE_NUMERIC_INLINE T branch_sum(T x) {
  const T q = branch_q(x);
  const T p = omega::sqrt(q);
  return Sign > 0 ? q * poly(branch_even, N, q) + p * poly(branch_odd, N, q)
                  : q * poly(branch_even, N, q) - p * poly(branch_odd, N, q);
}

template <int N, class T>
POTABLE_NUMERIC_INLINE T up_branch(T x) {
  return -1.0 + branch_sum<N, 1>(x);
}

template <int N, class T>
POTABLE_NUMERIC_INLINE T down_branch(T x) {
  return -1.0 + branch_sum<N, -1>(x);
}

// Both branches on [-0.35, -0.2]: polynomials in t = (|p| - c)·k, t within
// [-1, 1] (series_tables.h), within 1e-10 where the series to p^24 leaves
// 1e-5, so that the last step alone follows.
template <class T>
POTABLE_NUMERIC_INLINE T branch_fit_t(T x) {
  return (omega::sqrt(branch_q(x)) - fit_centre) * fit_scale;
}

template <class T>
POTABLE_NUMERIC_INLINE T up_fit(T x) {
  return poly(fit_up, 10, branch_fit_t(x));
}

template <class T>
POTABLE_NUMERIC_INLINE T down_fit(T x) {
  return poly(fit_down, 14, branch_fit_t(x));
}

// omegadown_exparg just above 1: -W-1(-e^-a) = 1 + s with s = Σ b_k·u^k,
// u = √r, r = 2(a - 1), exact (series_tables.h).  Formed from a itself, not
// from -e^-a, whose rounding alone would cost many ulps here.
template <class T>
POTABLE_NUMERIC_INLINE T down_exparg_branch(T a) {
  const T r = 2.0 * (a - 1.0);
  const T u = omega::sqrt(r);
  return 1.0 + (u * poly(exparg_odd, 8, r) + r * poly(exparg_even, 8, r));
}

// W0(e^t) for t within the I-th fit's range [ln 0.5, ln 3], [ln 3, ln 1000],
// [ln 1000, ln 1e6] or [ln 1e6, ln 1e17] (series_tables.h).
template <int I, class T>
POTABLE_NUMERIC_INLINE T w0_exp_fit(T t) {
  const T s = (t - w0_exp_centre[I]) * w0_exp_scale[I];
  if constexpr (I == 0) {
    return poly(w0_exp_fit0, 8, s);
  } else if constexpr (I == 1) {
    return poly(w0_exp_fit1, 10, s);
  } else if constexpr (I == 2) {
    return poly(w0_exp_fit2, 8, s);
  } else {
    static_assert(I == 3, "four fits");
    return poly(w0_exp_fit3, 10, s);
  }
}

// W0's [6/6] Padé approximant at 0 (series_tables.h).
template <class T>
POTABLE_NUMERIC_INLINE T pade(T x) {
  const T num = pade_num[0] + x * (pade_num[1] + x * (pade_num[2] + x * (pade_num[3] + x * (pade_num[4] + x * pade_num[5]))));
  const T den = pade_den[0] + x * (pade_den[1] + x * (pade_den[2] + x * (pade_den[3] + x * (pade_den[4] + x * (pade_den[5] + x * pade_den[6])))));
  return x * num / den;
}

// The asymptotic expansion of W in L1 = ln x and L2 = ln(±L1), to 1/L1^4
// (de Bruijn): W0 for large x, and W-1 with L1 = ln(-x), L2 = ln(-L1).
template <class T>
POTABLE_NUMERIC_INLINE T asymptotic(T L1, T L2) {
  const T r = 1.0 / L1;
  const T c2 = (0.5 * L2) * (L2 - 2.0);
  const T c3 = (L2 * (1.0 / 6)) * (6.0 + L2 * (-9.0 + 2.0 * L2));
  const T c4 = (L2 * (1.0 / 12)) * (-12.0 + L2 * (36.0 + L2 * (-22.0 + 3.0 * L2)));
  return (L1 - L2) + r * (L2 + r * (c2 + r * (c3 + r * c4)));
}

// ---- refinement of u·e^(σu + c) = X ----------------------------------------------

// One Halley step in double: with e^(σu + c) = m·2^k and the scaled residual
// f = u·m - X·2^-k, u - f·g / (m·g² - σ/2·(2 + σu)·f), g = 1 + σu.
template <int S, class T>
POTABLE_NUMERIC_INLINE T halley_step(T u, T c, T X) {
  const Scaled<T> e = exp_scaled(S > 0 ? u + c : c - u);
  const T f = u * e.m - (X * e.scale.down1) * e.scale.down2;
  const T g = S > 0 ? 1.0 + u : 1.0 - u;
  const T h = S > 0 ? 2.0 + u : 2.0 - u;
  return u - (f * g) / ((e.m * g) * g - (0.5 * S) * (h * f));
}

// The rounding test: the value y - d is known within |B|, and every value
// of [y - d - |B|, y - d + |B|] rounds to the same double when its ends do
// (rounding is monotonic); then that double is y - (d - B) as well.  B may
// have either sign (the ends are the same pair), which spares the kernels
// an absolute value.  The
// other end goes to `other`: where the two differ (or are NaN, unsure), the
// element takes the slow path.  They are compared only once the kernel is
// done (unsure): a comparison inside the chains keeps GCC from carrying the
// one-lane loop's unrolled chains two at a time in SSE2 registers.
// lo, for tools/omega_hard.cpp only, gets fl(y - d) and its exact error.
template <class T>
POTABLE_NUMERIC_INLINE T rounded(T y, T d, T B, T &other, T *lo) {
  other = y - (d + B);
  if (lo) fast_two_sum(y, -d, lo[0], lo[1]);
  return y - (d - B);
}

// The lanes of a kernel's result r that its rounding test leaves unsure.
template <class T>
POTABLE_NUMERIC_INLINE unsigned unsure(T r, T other) {
  return mask_bits(differ(r, other));
}

// The kinds near the branch point, where 1 + σw tends to 0.
template <Kind K>
constexpr bool near_branch = K == Kind::up_near || K == Kind::up_series || K == Kind::down_near ||
                             K == Kind::down_series || K == Kind::dx_near || K == Kind::dx_series;

// The last step: Halley's again, with the residual exact to about 2^-66 of
// X.  σu + c is split exactly (two_sum), e^(σu + c) taken as a
// double-double, u·m_hi exactly (two_prod), and u·m_hi - X·2^-k cancels
// exactly (Sterbenz) as u is already close to the root.  The correction δ
// is a fraction of an ulp or a few.  Where c is 0 (Shifted false), σu + c
// is u itself, as two_sum would find.
//
// The error of u - δ is that of the residual carried through the step,
// |X·2^-k|·|g/D| (about |u/g|), and the step's own cubic error, far below;
// beta (kind_beta) times |u/g| near the branch point, times |u| elsewhere,
// bounds it (tools/omega_hard.cpp measures it); B is formed without the
// absolute value (rounded).
template <int S, int Shift, bool Near, class T>
POTABLE_NUMERIC_INLINE T polish(T u, T c, T X, double beta, T &other, T *lo) {
  T s = u, z = splat<T>(0.0);
  if constexpr (Shift != 0) two_sum(S > 0 ? u : -u, c, s, z);
  const ExpDD<T> e = exp_dd(s, Shift == 2 ? splat<T>(0.0) : z);
  const T Xs = (X * e.scale.down1) * e.scale.down2;
  T ph, pl;
  two_prod(u, e.hi, ph, pl);
  const T f = Shift == 2 ? ((ph - Xs) + pl) + (u * e.lo + ph * z) : ((ph - Xs) + pl) + u * e.lo;
  const T g = S > 0 ? 1.0 + u : 1.0 - u;
  const T h = S > 0 ? 2.0 + u : 2.0 - u;
  const T D = (e.hi * g) * g - (0.5 * S) * (h * f);
  if constexpr (Near) {
    // |X·2^-k·g/D| is |u/g| within far less than 2^-9: D is e^(σu + c)·g²
    // and X·2^-k is u·e^(σu + c), both within |g·Δu| or |Δu/g| (Δu, u's
    // error, below 1e-7, |g| above 0.014), relatively.  The margin covers
    // that and the quotient's rounding (2^-50 of an ulp of u), so the test
    // flags every element that the bound from the step's own quotient would;
    // and the bound comes from u and g, off the chain through D.
    return rounded(u, (f * g) / D, (beta * (1 + 0x1p-8)) * (u / g), other, lo);
  } else {
    return rounded(u, (f * g) / D, beta * u, other, lo);
  }
}

// N Halley steps in double and the last one on the exact residual.
// Halley's error is cubic: from a start within 2% of the root (every start
// below is) one step leaves it within about 1e-6 and the last within
// 1e-19; from a start within 1e-7 (the branch series and fits, the Padé
// start up to 0.5, the fits in ln x up to 1e17, the asymptotic starts
// beyond 1e17 and -1e-6) the last step alone does.
template <int S, int Shifted, bool Near, int N, class T>
POTABLE_NUMERIC_INLINE T refine(T u, T c, T X, double beta, T &other, T *lo) {
  for (int k = 0; k < N; ++k) u = halley_step<S>(u, c, X);
  return polish<S, Shifted, Near>(u, c, X, beta, other, lo);
}

// ---- the kernels ----------------------------------------------------------------

// Most kinds refine a start: the equation u·e^(σu + c) = X, the start u, and
// the number of Halley steps in double before the last one.
template <class T>
struct Equation {
  T u, c, X;
};

template <Kind K>
constexpr bool refined = !(K == Kind::done || K == Kind::up_close || K == Kind::down_close || K == Kind::dx_close || K == Kind::up_taylor || K == Kind::ux_taylor || K == Kind::ux_huge ||
                           K == Kind::ux_far || K == Kind::dx_huge);

template <Kind K>
constexpr int sigma = K >= Kind::dx_close ? -1 : 1;

// The exponential-argument kinds solve u·e^(σu + a) = 1, the others u·e^u = x.
template <Kind K>
constexpr bool shifted = (K >= Kind::ux_log && K <= Kind::ux_far) || K >= Kind::dx_close;

// How polish takes e^(σu + c) (Shift): 0, of u alone (c is 0); 1, split
// into s + z by two_sum, exp_dd at s + z; 2, exp_dd at s alone, u·e^s·z
// added to the residual as ph·z (|z| below 2^-52 of |s|).  exp_dd's error
// grows with a low part (tools/omega_bounds.py), and ux_pade, whose
// argument is never split exactly, would send one element in 250 to the
// slow path; the other kinds that split save the two operations instead.
template <Kind K>
constexpr int shift_mode = !shifted<K> ? 0 : K == Kind::ux_pade ? 2 : 1;

// The fit a kind takes its start from, or -1.
template <Kind K>
constexpr int fit_index = K == Kind::up_fit0 || K == Kind::ux_fit0   ? 0
                          : K == Kind::up_fit1 || K == Kind::ux_fit1 ? 1
                          : K == Kind::up_fit2 || K == Kind::ux_fit2 ? 2
                          : K == Kind::up_fit3 || K == Kind::ux_fit3 ? 3
                                                                     : -1;

template <Kind K>
constexpr int halley_steps = K == Kind::up_near || K == Kind::down_near || K == Kind::dx_near ||
                                     K == Kind::up_series || K == Kind::down_series || K == Kind::dx_series ||
                                     K == Kind::up_pade || K == Kind::ux_pade || K == Kind::down_log0 ||
                                     K == Kind::dx_log0 || fit_index<K> >= 0 || K == Kind::up_log || K == Kind::ux_log
                                 ? 0
                                 : 1;

// The starts take the quick logarithm of elementary.h: within 2e-10, far
// inside what a start needs (a fit in t = ln x moves by less than that).
template <Kind K, class T>
POTABLE_NUMERIC_INLINE Equation<T> equation(T v) {
  const T zero = splat<T>(0.0), one = splat<T>(1.0);
  if constexpr (K == Kind::up_near) {
    return {up_branch<6>(v), zero, v};
  } else if constexpr (K == Kind::up_series) {
    return {up_fit(v), zero, v};
  } else if constexpr (K == Kind::up_pade) {
    return {pade(v), zero, v};
  } else if constexpr (K >= Kind::up_fit0 && K <= Kind::up_fit3) {
    return {w0_exp_fit<fit_index<K>>(log_quick_core(v)), zero, v};
  } else if constexpr (K == Kind::up_log) {
    const T L1 = log_quick_core(v);
    return {asymptotic(L1, log_quick_core(L1)), zero, v};
  } else if constexpr (K == Kind::ux_pade) {
    return {pade(exp_core(-v)), v, one};
  } else if constexpr (K >= Kind::ux_fit3 && K <= Kind::ux_fit0) {
    return {w0_exp_fit<fit_index<K>>(-v), v, one};
  } else if constexpr (K == Kind::ux_log) {
    return {asymptotic(-v, log_quick_core(-v)), v, one};
  } else if constexpr (K == Kind::down_near) {
    return {down_branch<6>(v), zero, v};
  } else if constexpr (K == Kind::down_series) {
    return {down_fit(v), zero, v};
  } else if constexpr (K == Kind::down_big || K == Kind::down_log || K == Kind::down_log0) {
    const T L1 = omega::log_quick(-v);
    return {asymptotic(L1, log_quick_core(-L1)), zero, v};
  } else if constexpr (K == Kind::dx_near) {
    return {down_exparg_branch(v), v, one};
  } else if constexpr (K == Kind::dx_series) {
    return {-down_fit(-exp_core(-v)), v, one};
  } else {  // dx_big, dx_log, dx_log0
    return {-asymptotic(-v, log_quick_core(v)), v, one};
  }
}

// The bound on the error of each kind's result before its last rounding
// (polish, direct), relative to |u/g| for the refined kinds near the branch
// point, to |u| for the other refined kinds, and to the quantity each direct
// kind names.  tools/omega_bounds.py proves each one from the starts' errors
// and the roundings of the last step; each is some 1.2 times its proven
// bound, no more: an element goes to the slow path (some 180 ns, ten times
// a kernel or more) with a chance in proportion to beta.  tools/omega_hard.cpp
// measures the largest error over each kind's range, about a bit below.
constexpr double kind_beta[kinds] = {
    0, // done
    0x1.6p-52, // up_close: of q = p²
    0x1.2p-67, // up_near
    0x1.2p-67, // up_series
    0x1.8p-67, // up_pade
    0x1.cp-68, // up_fit0
    0x1.2p-68, // up_fit1
    0x1.8p-70, // up_fit2
    0x1.8p-70, // up_fit3
    0x1.4p-72, // up_log
    0x1.ap-51, // up_taylor: of x²
    0x1.4p-72, // ux_log
    0x1.8p-70, // ux_fit3
    0x1.8p-70, // ux_fit2
    0x1.2p-68, // ux_fit1
    0x1.2p-65, // ux_fit0
    0x1.2p-67, // ux_pade
    0x1p-64, // ux_taylor: of the result
    0x1.6p-50, // ux_huge: of ln w
    0, // ux_far: exact
    0x1.6p-52, // down_close: of q = p²
    0x1.2p-67, // down_near
    0x1.2p-67, // down_series
    0x1.2p-67, // down_big
    0x1p-69, // down_log
    0x1.cp-65, // down_log0
    0x1p-51, // dx_close: of r = 2(a - 1)
    0x1.2p-67, // dx_near
    0x1.2p-67, // dx_series
    0x1.2p-67, // dx_big
    0x1p-69, // dx_log
    0x1.ap-64, // dx_log0
    0x1.6p-50, // dx_huge: of ln w
};

// W0(e^-a) rounds to a subnormal above it: the slow path rounds those.
constexpr double exparg_subnormal = 708.3;
// Above it the slow path works on W0(e^-a)·2^600, whose low word stays
// normal.
constexpr double exparg_scaled = 600;

// base + (±p·O(q) + q·E(q)), O and E the first NO odd and NE even
// coefficients, for q = qh + ql and p = √q both as double-doubles: base ±
// ph is split exactly, and the rest, a few ulps of q beside 1, rounds once
// (its error some 2^-52 of q).  The terms summed: near -1/e to p^9, whose
// tail is below 2^-56.7 of q (4e-5 from -1/e, less below); above 1 to u^8,
// whose tail is below 2^-64 of r; both a few % of kind_beta at most
// (tools/omega_bounds.py counts them in).
constexpr int branch_close_odd = 5, branch_close_even = 4;
constexpr int exparg_close_odd = 4, exparg_close_even = 4;

template <class T>
POTABLE_NUMERIC_INLINE T horner(const double *c, int n, T z) {
  T acc = splat<T>(c[n - 1]);
  for (int k = n - 2; k >= 0; --k) acc = c[k] + z * acc;
  return acc;
}

// q = 2e·(x + 1/e) carries an error of about 2^-106 whatever its size
// (the products with the constants' low words), which √q divides by 2p:
// within 1e-12 of -1/e that outgrows beta·q, so the bound of the kinds
// that form q adds it as a floor.
constexpr double close_floor = 0x1p-80;

template <int Sign, int NO, int NE, int N, class T>
POTABLE_NUMERIC_INLINE T close_series(T qh, T ql, const double (&odd)[N], const double (&even)[N], T base, double beta,
                                    double floor, T &other, T *lo) {
  static_assert(NO <= N && NE <= N, "the tables' terms");
  const T ph = omega::sqrt(qh);
  T sh, sl;
  two_prod(ph, ph, sh, sl);
  const T pl = (((qh - sh) - sl) + ql) / (2.0 * ph);
  const T odd_rest = qh * horner(odd + 1, NO - 1, qh);  // O(q) - 1
  const T rest = qh * horner(even, NE, qh) + (Sign > 0 ? pl + ph * odd_rest : -(pl + ph * odd_rest));
  T yh, yl;
  two_sum(base, Sign > 0 ? ph : -ph, yh, yl);
  return rounded(yh, -(yl + rest), beta * qh + floor, other, lo);
}

// The kinds that compute their result directly, with the other end of the
// rounding test (the result itself where there is none).
template <Kind K, class T>
POTABLE_NUMERIC_INLINE T direct(T v, T &other, T *lo) {
  constexpr double beta = kind_beta[static_cast<int>(K)];
  if constexpr (K == Kind::up_close || K == Kind::down_close) {
    // q = 2e·(x + 1/e) as qh + ql: x + inv_e_hi is exact, a multiple of
    // 2^-54 below 2^-14, so of at most 40 bits, and its products with the
    // 13-bit parts of 2e are exact
    const T dh = v + inv_e_hi;
    T qh, ql, sh, sl;
    fast_two_sum(two_e_c1 * dh, two_e_c2 * dh, sh, sl);
    fast_two_sum(sh, sl + (two_e_c3 * dh + two_e_hi * inv_e_lo), qh, ql);
    return close_series<K == Kind::up_close ? 1 : -1, branch_close_odd, branch_close_even>(qh, ql, branch_odd, branch_even, splat<T>(-1.0), beta, close_floor, other, lo);
  } else if constexpr (K == Kind::dx_close) {
    // r = 2(a - 1), exact
    return close_series<1, exparg_close_odd, exparg_close_even>(2.0 * (v - 1.0), splat<T>(0.0), exparg_odd, exparg_even, splat<T>(1.0), beta, 0.0, other, lo);
  } else if constexpr (K == Kind::up_taylor) {
    // W0(x) for |x| < 2^-14: x - x² + 3/2x³ - 8/3x⁴ + 125/24x⁵; the next
    // terms, from 54/5x⁶, are below 11x⁶, below 2^-52.5 of x², and beta
    // covers them beside the correction's rounding.  Below 2^-54 the whole
    // correction is below a quarter of an ulp of x, and x is the result:
    // there y is 0, and so are the correction and the bound (clear of the
    // subnormals, slow on many processors), and both ends are x.
    const auto visible = less_equal(splat<T>(0x1p-54), abs(v));
    const T y = pick(visible, v, splat<T>(0.0));
    const T corr = y * (y * (-1.0 + y * (1.5 + y * (-8.0 / 3 + y * (125.0 / 24)))));
    return rounded(v, -corr, (beta * y) * y, other, lo);
  } else if constexpr (K == Kind::ux_taylor) {
    // e^-a = (hi + lo)·2^k; W0 = e^-a·(1 - x + 3/2x² - 8/3x³ + 125/24x⁴),
    // x = e^-a, whose next terms are below 11x⁵, 2^-68.7 for a >= 10, under
    // 4 % of kind_beta (two more terms would cost every element and buy no
    // sure one); the test on the significand, the scaling exact where the
    // result is normal
    const ExpDD<T> e = exp_dd(-v, splat<T>(0.0));
    const T x = (e.hi * e.scale.up1) * e.scale.up2;
    const T corr = x * (1.0 - x * (1.5 - x * (8.0 / 3 - x * (125.0 / 24))));
    T m_other;
    const T m = rounded(e.hi, e.hi * corr - e.lo, beta * e.hi, m_other, lo);
    // negative, and so unsure, wherever the result is subnormal: a select
    // would keep GCC from pairing the one-lane loop's chains
    m_other = copy_sign(m_other, exparg_subnormal - v);
    other = (m_other * e.scale.up1) * e.scale.up2;
    if (lo) {
      lo[0] = (lo[0] * e.scale.up1) * e.scale.up2;
      lo[1] = (lo[1] * e.scale.up1) * e.scale.up2;
    }
    return (m * e.scale.up1) * e.scale.up2;
  } else if constexpr (K == Kind::ux_huge || K == Kind::dx_huge) {
    // w ± ln w + a = 0: w ± a is exact (Sterbenz), and the start is within
    // 1e-20 of the root, so one Newton step.  Its derivative 1 ± 1/w is
    // taken as 1: the correction is a few ulps of w at most, so that costs
    // it a few ulps over w, below 2^-50 beside the bound's 2^-45, and spares
    // a division
    const T u = K == Kind::ux_huge ? asymptotic(-v, log_core(-v)) : -asymptotic(-v, log_core(v));
    const T L = log_core(u);
    const T d = K == Kind::ux_huge ? (u + v) + L : (u - v) - L;
    return rounded(u, d, beta * L, other, lo);  // L = ln u, above 13
  } else if constexpr (K == Kind::ux_far) {
    // ln(-a)/(-a) and the later terms are below 2^-54 of an ulp of -a, and
    // ln(-a) below a quarter of one: the result is -a
    const T A = -v;
    const T r = A - omega::log(A);
    if (lo) {
      lo[0] = r;
      lo[1] = splat<T>(0.0);
    }
    other = r;
    return r;
  } else {
    other = v;
    return v;
  }
}

// The result of kind K at v and the other end of its rounding test.
template <Kind K, class T>
POTABLE_NUMERIC_INLINE T kernel_ends(T v, T &other, T *lo = nullptr) {
  if constexpr (refined<K>) {
    const Equation<T> e = equation<K>(v);
    return refine<sigma<K>, shift_mode<K>, near_branch<K>, halley_steps<K>>(e.u, e.c, e.X, kind_beta[static_cast<int>(K)],
                                                                         other, lo);
  } else {
    return direct<K>(v, other, lo);
  }
}

// The result of kind K at v, and its rounding test's flag.
template <Kind K, class T>
POTABLE_NUMERIC_INLINE T kernel_rt(T v, unsigned &flag, T *lo = nullptr) {
  T other;
  const T r = kernel_ends<K>(v, other, lo);
  flag = unsure(r, other);
  return r;
}

// The slow path of kind K at v (settle.h): one more Halley step from the
// kernel's result r, on a residual exact to about 2^-102, rounded once.
// From r, within an ulp, Halley's cubic error is far below that (also near
// the branch point, where it grows as 1/(1 + w)²).
template <Kind K>
double settle_kind(double v, double r) {
  using namespace settle;
  if constexpr (K == Kind::up_taylor) {
    (void)r;
    return taylor_settle(v);
  } else if constexpr (!shifted<K>) {
    const DD U = halley(dd(r), 0, 1, 0.0, v);
    return U.hi + U.lo;
  } else {
    if (K == Kind::ux_taylor && v > exparg_scaled) {
      // W0(e^-a)·2^600 from e^-a·2^600, the factor 1 - e^-a far below the
      // last place of the double-double
      const Exp e = exp_acc(dd(-v));
      const DD U = halley(scale(add(e.M, 1.0), e.k + 600), 600, 1, v, 1.0);
      return round_scaled(U, 600);
    }
    const DD U = halley(dd(r), 0, sigma<K>, v, 1.0);
    return U.hi + U.lo;
  }
}

// The result of kind K at v.
template <Kind K, class T>
POTABLE_NUMERIC_INLINE T kernel(T v) {
  unsigned flag;
  T r = kernel_rt<K>(v, flag);
  for (int k = 0; flag != 0; ++k, flag >>= 1)
    if (flag & 1) set_lane(r, k, settle_kind<K>(lane(v, k), lane(r, k)));
  return r;
}

// kernel_ends<K> at U values side by side, step by step: each step of one
// value is a chain short enough that the processor's window holds the same
// step of the others and overlaps them.  The same operations on every value
// as kernel_ends<K>, so the same bits; other[j] gets the other end of v[j]'s
// rounding test.
template <Kind K, size_t U, class T>
POTABLE_NUMERIC_INLINE void kernels(T (&v)[U], T (&other)[U]) {
  constexpr double beta = kind_beta[static_cast<int>(K)];
  if constexpr (refined<K>) {
    Equation<T> e[U];
    T u[U];
    if constexpr (lane_traits<T>::width <= 2) {
      // on plain doubles and SSE2's pairs the loops are unrolled, so that
      // the code itself interleaves the chains: a loop whose body is one
      // chain leaves the processor about two of them in flight
#pragma GCC unroll 8
      for (size_t j = 0; j < U; ++j) e[j] = equation<K>(v[j]);
#pragma GCC unroll 8
      for (size_t j = 0; j < U; ++j) u[j] = e[j].u;
      for (int s = 0; s < halley_steps<K>; ++s)
#pragma GCC unroll 8
        for (size_t j = 0; j < U; ++j) u[j] = halley_step<sigma<K>>(u[j], e[j].c, e[j].X);
#pragma GCC unroll 8
      for (size_t j = 0; j < U; ++j) v[j] = polish<sigma<K>, shift_mode<K>, near_branch<K>>(u[j], e[j].c, e[j].X, beta, other[j], static_cast<T *>(nullptr));
    } else {
      // wider vectors give the processor enough in flight; loops keep the
      // wide paths' code, and their build time, small
      for (size_t j = 0; j < U; ++j) e[j] = equation<K>(v[j]);
      for (size_t j = 0; j < U; ++j) u[j] = e[j].u;
      for (int s = 0; s < halley_steps<K>; ++s)
        for (size_t j = 0; j < U; ++j) u[j] = halley_step<sigma<K>>(u[j], e[j].c, e[j].X);
      for (size_t j = 0; j < U; ++j) v[j] = polish<sigma<K>, shift_mode<K>, near_branch<K>>(u[j], e[j].c, e[j].X, beta, other[j], static_cast<T *>(nullptr));
    }
  } else {
    for (size_t j = 0; j < U; ++j) v[j] = direct<K>(v[j], other[j], static_cast<T *>(nullptr));
  }
}

// A value of each kind's own range, for the lanes past the last element of a
// kind in the vector loops (engine.h): the kernel stays finite on it.
constexpr double kind_pad[kinds] = {
    0.0,    // done
    -0.3678794411,  // up_close
    -0.36,  // up_near
    -0.3,   // up_series
    0.1,    // up_pade
    1.0,    // up_fit0
    10.0,   // up_fit1
    1e5,    // up_fit2
    1e10,   // up_fit3
    1e20,   // up_log
    1e-5,   // up_taylor
    -100.0, // ux_log
    -20.0,  // ux_fit3
    -10.0,  // ux_fit2
    -5.0,   // ux_fit1
    0.1,    // ux_fit0
    1.0,    // ux_pade
    20.0,   // ux_taylor
    -1e7,   // ux_huge
    -1e30,  // ux_far
    -0.3678794411,  // down_close
    -0.36,  // down_near
    -0.3,   // down_series
    -0.1,   // down_big
    -0.01,  // down_log
    -1e-10, // down_log0
    1.0001, // dx_close
    1.03,   // dx_near
    1.3,    // dx_series
    3.0,    // dx_big
    10.0,   // dx_log
    30.0,   // dx_log0
    1e7,    // dx_huge
};

enum class Evaluator { up, up_exparg, down, down_exparg };

// The kinds each evaluator gives its arguments.
template <Evaluator E>
constexpr Kind first_kind = E == Evaluator::up          ? Kind::up_close
                            : E == Evaluator::up_exparg ? Kind::ux_log
                            : E == Evaluator::down      ? Kind::down_close
                                                        : Kind::dx_close;
template <Evaluator E>
constexpr Kind last_kind = E == Evaluator::up          ? Kind::up_taylor
                           : E == Evaluator::up_exparg ? Kind::ux_far
                           : E == Evaluator::down      ? Kind::down_log0
                                                       : Kind::dx_huge;

// f(k) for every kind k but done, k a compile-time constant, so that each
// kernel is inlined where it is used.
template <class F, size_t... I>
POTABLE_NUMERIC_INLINE void for_each_kind(F &&f, std::index_sequence<I...>) {
  (f(std::integral_constant<Kind, static_cast<Kind>(I + 1)>{}), ...);
}

template <class F>
POTABLE_NUMERIC_INLINE void for_each_kind(F &&f) {
  for_each_kind(f, std::make_index_sequence<kinds - 1>{});
}

// ---- the four evaluators ----------------------------------------------------------

template <Evaluator E, class T>
POTABLE_NUMERIC_INLINE Kinds<T> kinds_of(T v) {
  if constexpr (E == Evaluator::up) return omegaup_kinds(v);
  if constexpr (E == Evaluator::up_exparg) return omegaup_exparg_kinds(v);
  if constexpr (E == Evaluator::down) return omegadown_kinds(v);
  if constexpr (E == Evaluator::down_exparg) return omegadown_exparg_kinds(v);
}

template <Evaluator E, class Warn>
Start start(double v, Warn &warn) {
  if constexpr (E == Evaluator::up) return omegaup_start(v, warn);
  if constexpr (E == Evaluator::up_exparg) return omegaup_exparg_start(v, warn);
  if constexpr (E == Evaluator::down) return omegadown_start(v, warn);
  if constexpr (E == Evaluator::down_exparg) return omegadown_exparg_start(v, warn);
}

// The result of a first state, one element.
inline double finish(const Start &s) {
  double r = s.v;
  for_each_kind([&](auto k) {
    if (s.kind == k.value) r = kernel<k.value>(s.v);
  });
  return r;
}

template <Evaluator E, class Warn>
double evaluate(double v, Warn &warn) {
  return finish(start<E>(v, warn));
}

template <class Warn>
double omegaup(double x, Warn &warn) { return evaluate<Evaluator::up>(x, warn); }
template <class Warn>
double omegaup_exparg(double a, Warn &warn) { return evaluate<Evaluator::up_exparg>(a, warn); }
template <class Warn>
double omegadown(double x, Warn &warn) { return evaluate<Evaluator::down>(x, warn); }
template <class Warn>
double omegadown_exparg(double a, Warn &warn) { return evaluate<Evaluator::down_exparg>(a, warn); }

}  // namespace omega
}  // namespace potable

#endif
