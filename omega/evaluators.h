// SPDX-License-Identifier: BSD-3-Clause
// The scalar evaluators of the two real branches of the Lambert W function,
// the inverse of w·e^w:
//   omegaup(x)          = W0(x),          x >= -1/e
//   omegaup_exparg(a)   = W0(e^-a),       every real a
//   omegadown(x)        = W-1(x),         -1/e <= x <= 0
//   omegadown_exparg(a) = -W-1(-e^-a),    a >= 1
// Each settles its special arguments, picks a start by region (handing the
// far ends to its partner) and refines the start: by Halley's method on
// w·e^w = x, or by Newton's method on the logarithm of that equation.
//
// An evaluator runs as a short chain of states (Start): its first state comes
// from comparisons of the argument alone; a state may then wait for a piece
// (a logarithm, an exponential, a series) that decides the next state; the
// last states refine a start or hold the result.  The scalar evaluators walk
// the chain one element at a time; the array loops of engine.h compute each
// piece for many elements at once and the refinements side by side, from the
// same states and with the same pieces, so their results agree bit for bit.
//
// No host types here: an argument outside the domain goes to the caller's
// warn(name, x), whose value (NaN) is the result.
#ifndef POTABLE_OMEGA_EVALUATORS_H
#define POTABLE_OMEGA_EVALUATORS_H

#include "omega/elementary.h"
#include "omega/lanes.h"
#include "omega/series_tables.h"
#include "platform.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <utility>

namespace potable {
namespace omega {

// ---- constants ---------------------------------------------------------------

constexpr double branch_point = -0.36787944117144233;  // -1/e
constexpr double e_constant = 2.718281828459045;
constexpr double two_e_3 = 1.8121878856393634;  // 2e/3
constexpr double minus_5_3 = -1.6666666666666667;
constexpr double c11_72 = 0.1527777777777778;
constexpr double c43_540 = 0.07962962962962963;
constexpr double omega_constant = 0.5671432904097838;  // W0(1)

constexpr double up_handover = 40;             // ln x above it: omegaup_exparg at -ln x
constexpr double up_exparg_exp = 37;           // a at or above it: W0(e^-a) is e^-a
constexpr double up_exparg_newton = -3;        // a at or below it: Newton's method
constexpr double down_series_end = -0.02;      // below it the branch-point series
constexpr double down_handover = -700;         // ln(-x) below it: omegadown_exparg at -ln(-x)
constexpr double down_exparg_newton = 20;      // a at or above it: Newton's method
constexpr double down_exparg_identity = 6e17;  // a above it: the result is a
constexpr double newton_tolerance = 1e-20;

// Near the branch point e·x + 1, and the residual of the refinement, cancel;
// there the result comes from the distance to the branch point, formed
// without cancellation, and a longer series (up_branch, down_branch,
// down_exparg_branch below).  Beyond these ends the refined short series
// is within 4 ulps already, and its results are kept.
constexpr double branch_end = -0.35;         // omegaup, omegadown: x below it
constexpr double exparg_branch_end = 1.0625;  // omegadown_exparg: a below it
// 1/e as the sum of two doubles
constexpr double inv_e_hi = 0x1.78b56362cef38p-2;
constexpr double inv_e_lo = -0x1.ca8a4270fadf5p-57;

// W-1 at 0 stands for the limit -inf; the Windows build gives -1e100 instead.
constexpr double value_at_zero = POTABLE_OMEGADOWN_AT_ZERO;

// ---- states ------------------------------------------------------------------

enum class Next : uint8_t {
  done,         // w is the result
  halley,       // refine w by Halley on w·e^w = arg
  newton_up,    // refine w by Newton on w + ln w + arg = 0
  newton_down,  // refine w by Newton on w - ln w - arg = 0
  // waiting for a piece of arg:
  up_series,    // omegaup, -0.35 <= arg < 0: up_series(arg)
  up_big,       // omegaup, arg > 1: ln arg and ln ln arg
  up_exp,       // omegaup_exparg, arg >= 37: e^-arg is the result
  up_mid,       // omegaup_exparg, -3 < arg < 37: omegaup at e^-arg
  up_log,       // omegaup_exparg, arg <= -3: ln(-arg)
  down_series,  // omegadown, -0.35 <= arg < -0.02: down_series(arg)
  down_log,     // omegadown, -0.02 <= arg < 0: ln(-arg) and ln(-ln(-arg))
  down_mid,     // omegadown_exparg, 1.0625 <= arg < 20: omegadown at -e^-arg
  down_newton,  // omegadown_exparg, 20 <= arg <= 6e17: ln arg
  // near the branch point, the result from a piece of arg:
  up_branch,           // omegaup, -1/e < arg < -0.35: up_branch(arg)
  down_branch,         // omegadown, -1/e < arg < -0.35: down_branch(arg)
  down_exparg_branch,  // omegadown_exparg, 1 < arg < 1.0625: down_exparg_branch(arg)
  last = down_exparg_branch,
};

// One element's state; negate: the value the chain ends with is negated.
struct Start {
  double w;
  double arg;
  Next next;
  bool negate;
};

inline Start done(double v) { return {v, 0.0, Next::done, false}; }
inline Start then(Next next, double arg) { return {0.0, arg, next, false}; }
inline Start refine(Next next, double w, double arg) { return {w, arg, next, false}; }

inline Start negated(Start s) {
  if (s.next == Next::done)
    s.w = -s.w;
  else
    s.negate = !s.negate;
  return s;
}

// The state t that follows s, carrying the negation of s.
inline Start follow(const Start &s, Start t) { return s.negate ? negated(t) : t; }

// ---- first states: comparisons only --------------------------------------------

// Each tests the common arguments first, with selects rather than branches,
// so that an array mixing regions costs few mispredicted branches; the
// branch-point paths, which take a narrow range, and the special arguments
// follow, so that they add no work to the others.

// omegaup(x) = W0(x):
//   x                        result, or start and refinement      states
//   below -1/e, -inf, NaN    warning, NaN
//   -1/e (the double)        -1
//   (-1/e, -0.35)            branch-point series to p^24 in the   up_branch
//                            distance to -1/e
//   [-0.35, 0)               branch-point series to p³, Halley    up_series, halley
//   0, -0                    +0
//   (0, 1)                   x, Halley                            halley
//   1                        the omega constant
//   (1, e^40]                |ln ln x|, Halley                    up_big, halley
//   above e^40, +inf         omegaup_exparg at -ln x: its Newton  up_big, newton_up
template <class Warn>
Start omegaup_start(double x, Warn &warn) {
  if (x >= branch_end && x != 0 && x != 1)  // -0.35 <= x < 0: series; 0 < x < 1: w = x; x > 1: logs
    return {x, x, x < 0 ? Next::up_series : x < 1 ? Next::halley : Next::up_big, false};
  if (x > branch_point && x < branch_end) return then(Next::up_branch, x);
  if (x == 0) return done(0.0);
  if (x == 1) return done(omega_constant);
  return done(x == branch_point ? -1.0 : warn("omegaup", x));  // below -1/e, -inf, NaN
}

// omegaup_exparg(a) = W0(e^-a):
//   a                        result, or start and refinement      states
//   [37, +inf]               e^-a                                 up_exp
//   (-3, 37) but 0           omegaup at e^-a                      up_mid, then omegaup's
//   0, -0                    the omega constant
//   [-3, -inf], NaN          -a - ln(-a), Newton on w + ln w + a  up_log, newton_up
template <class Warn>
Start omegaup_exparg_start(double a, Warn &warn) {
  (void)warn;  // never out of range
  if (a == 0) return done(omega_constant);
  // a >= 37: e^-a; -3 < a < 37: omegaup at e^-a; a <= -3 and NaN: Newton
  return then(a >= up_exparg_exp ? Next::up_exp : a > up_exparg_newton ? Next::up_mid : Next::up_log, a);
}

// omegadown(x) = W-1(x):
//   x                        result, or start and refinement      states
//   positive, +inf, NaN      warning, NaN
//   0, -0                    the value at zero
//   below -1/e, -inf         warning, NaN
//   -1/e (the double)        -1
//   (-1/e, -0.35)            branch-point series to p^24 in the   down_branch
//                            distance to -1/e
//   [-0.35, -0.02)           branch-point series to p⁴, Halley    down_series, halley
//   [-0.02, -e^-700]         ln(-x) + ln(-ln(-x)), Halley         down_log, halley
//   (-e^-700, 0)             -omegadown_exparg at -ln(-x): its    down_log, newton_down
//                            Newton
template <class Warn>
Start omegadown_start(double x, Warn &warn) {
  if (x < 0 && x >= branch_end)  // below -0.02: series; from -0.02 to 0: logs
    return then(x < down_series_end ? Next::down_series : Next::down_log, x);
  if (x > branch_point && x < branch_end) return then(Next::down_branch, x);
  if (!(x < 0)) return done(x == 0 ? value_at_zero : warn("omegadown", x));  // also +inf, NaN
  return done(x == branch_point ? -1.0 : warn("omegadown", x));           // below -1/e, -inf
}

// omegadown_exparg(a) = -W-1(-e^-a):
//   a                        result, or start and refinement      states
//   below 1, -inf, NaN       warning, NaN
//   1                        1
//   (1, 1.0625)              series to (2(a - 1))^8               down_exparg_branch
//   [1.0625, 20)             -omegadown at -e^-a                  down_mid, then omegadown's
//   [20, 6e17]               a + ln a, Newton on w - ln w - a     down_newton, newton_down
//   above 6e17, +inf         a
template <class Warn>
Start omegadown_exparg_start(double a, Warn &warn) {
  // below 20: the negated omegadown at -e^-a; then Newton
  if (a >= exparg_branch_end && a <= down_exparg_identity) {
    const bool mid = a < down_exparg_newton;
    return {0.0, a, mid ? Next::down_mid : Next::down_newton, mid};
  }
  if (a > 1 && a < exparg_branch_end) return then(Next::down_exparg_branch, a);
  if (a > down_exparg_identity) return done(a);  // +inf included
  return done(a == 1 ? 1.0 : warn("omegadown_exparg", a));  // below 1, -inf, NaN
}

// ---- pieces, for a double or a vector of lanes --------------------------------

// -0.35 <= x < 0: the branch-point series of W0 in p = √(2(e·x + 1)) to p³.
template <class T>
POTABLE_OMEGA_INLINE T up_series(T x) {
  const T q = 2.0 * (e_constant * x + 1.0);
  const T p = omega::sqrt(q);
  return -1.0 + p - q / 3.0 + c11_72 * p * q;
}

// -0.35 <= x < -0.02: the series with p taken negative, to p⁴; its first
// bracket is -1 - q/3 written out in x.
template <class T>
POTABLE_OMEGA_INLINE T down_series(T x) {
  const T q = 2.0 * (e_constant * x + 1.0);
  const T p = omega::sqrt(q);
  return (minus_5_3 - two_e_3 * x) - p * (1.0 + (c11_72 + c43_540 * p) * q);
}

// Σ c[k]·z^k for k < n, n even: Horner's rule in z² on the even and the odd
// coefficients side by side, which halves the chain of dependent steps.
template <class T>
POTABLE_OMEGA_INLINE T poly(const double *c, int n, T z) {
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
// near -1.  On the upper branch p is positive, on the lower negative.  No
// product needs to be exact: the cancellation is all in x + 1/e, and a
// product's rounding moves q by a part in 2^53 only.
template <class T>
POTABLE_OMEGA_INLINE T branch_q(T x) {
  return 2.0 * (e_constant * ((x + inv_e_hi) + inv_e_lo));
}

template <class T>
POTABLE_OMEGA_INLINE T up_branch(T x) {
  const T q = branch_q(x);
  const T p = omega::sqrt(q);
  return -1.0 + (q * poly(branch_even, 12, q) + p * poly(branch_odd, 12, q));
}

template <class T>
POTABLE_OMEGA_INLINE T down_branch(T x) {
  const T q = branch_q(x);
  const T p = omega::sqrt(q);
  return -1.0 + (q * poly(branch_even, 12, q) - p * poly(branch_odd, 12, q));
}

// omegadown_exparg just above 1: -W-1(-e^-a) = 1 + s with s = Σ b_k·u^k,
// u = √r, r = 2(a - 1), exact (series_tables.h).  Formed from a itself, not
// from -e^-a, whose rounding alone would cost many ulps here.
template <class T>
POTABLE_OMEGA_INLINE T down_exparg_branch(T a) {
  const T r = 2.0 * (a - 1.0);
  const T u = omega::sqrt(r);
  return 1.0 + (u * poly(exparg_odd, 8, r) + r * poly(exparg_even, 8, r));
}

// ---- states that follow a piece ------------------------------------------------

// omegaup_exparg for a <= -3, given ln(-a): Newton from -a - ln(-a).
inline Start up_newton(double a, double log_minus_a) { return refine(Next::newton_up, -a - log_minus_a, a); }

// omegadown_exparg for 20 <= a <= 6e17, given ln a: Newton from a + ln a.
inline Start down_newton(double a, double log_a) { return refine(Next::newton_down, a + log_a, a); }

// omegaup for x > 1, given L = ln x and M = ln L.  Above e^40 the argument
// goes to omegaup_exparg at -L, which takes its Newton branch there (-L < -3)
// with ln(-(-L)) = M.  Below, Halley from |ln ln x| (ln ln x < 0 for x < e).
inline Start up_big(double x, double L, double M) {
  const Start newton = up_newton(-L, M), halley = refine(Next::halley, std::fabs(M), x);
  return L > up_handover ? newton : halley;
}

// omegadown for -0.02 <= x < 0, given L1 = ln(-x) and M = ln(-L1).  Closer
// to 0 than e^-700 the argument goes to omegadown_exparg at -L1, which takes
// its Newton branch there (700 < -L1 < 746) with ln(-L1) = M, and the result
// is negated.  Otherwise Halley from ln(-x) + ln(-ln(-x)).
inline Start down_log(double x, double L1, double M) {
  const Start newton = negated(down_newton(-L1, M)), halley = refine(Next::halley, L1 + M, x);
  return L1 < down_handover ? newton : halley;
}

// ---- the waiting states, as one table ---------------------------------------------

// The pieces a waiting state computes: of its argument, and for two states a
// second piece of the first (a logarithm of a logarithm).
enum class Piece : uint8_t {
  none,         // no second piece
  exp_neg,      // e^-v
  neg_exp_neg,  // -e^-v
  log,          // ln v
  log_neg,      // ln(-v)
  up_branch,    // up_branch(v)
  up_series,    // up_series(v)
  down_branch,  // down_branch(v)
  down_series,  // down_series(v)
  down_exparg_branch,  // down_exparg_branch(v)
};

template <Piece P, class T>
POTABLE_OMEGA_INLINE T piece(T v) {
  if constexpr (P == Piece::exp_neg) return omega::exp(-v);
  if constexpr (P == Piece::neg_exp_neg) return -omega::exp(-v);
  if constexpr (P == Piece::log) return omega::log(v);
  if constexpr (P == Piece::log_neg) return omega::log(-v);
  if constexpr (P == Piece::up_branch) return up_branch(v);
  if constexpr (P == Piece::up_series) return up_series(v);
  if constexpr (P == Piece::down_branch) return down_branch(v);
  if constexpr (P == Piece::down_exparg_branch) return down_exparg_branch(v);
  if constexpr (P == Piece::down_series) return down_series(v);
  if constexpr (P == Piece::none) return v;
}

// A waiting state: its pieces, and the state that follows from its argument
// a and the pieces v1, v2 (v2 = v1 where there is no second piece).  The
// vector loops (engine.h) fill the lanes past the last waiting element with
// the pad: a value of the state's own range on which the piece stays on the
// quick path of exp and log and nothing overflows.
template <class Warn>
struct Wait {
  Next state;
  Piece first;
  double pad;
  Piece second;
  double second_pad;
  Start (*next)(double a, double v1, double v2, Warn &warn);
};

// Every waiting state, in the order in which the vector loops serve them:
// the two hand-overs to a partner first, since the partner's first state may
// wait in one of the later ones.  The hand-overs never come back: omegaup at
// e^-a for -3 < a < 37 is below e^40, and omegadown at -e^-a for
// 1.0625 <= a < 20 lies between -0.35 and -e^-700; neither is out of range.
template <class Warn>
constexpr Wait<Warn> wait_table[] = {
    // omegaup_exparg, -3 < a < 37: omegaup at e^-a.  Pad 0: e^0 = 1.
    {Next::up_mid, Piece::exp_neg, 0.0, Piece::none, 0.0,
     [](double, double v1, double, Warn &warn) { return omegaup_start(v1, warn); }},
    // omegadown_exparg, 1.0625 <= a < 20: omegadown at -e^-a (the negation
    // is the state's).  Pad 2, inside.
    {Next::down_mid, Piece::neg_exp_neg, 2.0, Piece::none, 0.0,
     [](double, double v1, double, Warn &warn) { return omegadown_start(v1, warn); }},
    // omegaup_exparg, a >= 37: e^-a is the result.  Pad 37, the range's end.
    {Next::up_exp, Piece::exp_neg, 37.0, Piece::none, 0.0,
     [](double, double v1, double, Warn &) { return done(v1); }},
    // omegaup_exparg, a <= -3: Newton from -a - ln(-a).  Pad -3, the range's end.
    {Next::up_log, Piece::log_neg, -3.0, Piece::none, 0.0,
     [](double a, double v1, double, Warn &) { return up_newton(a, v1); }},
    // omegadown_exparg, 20 <= a <= 6e17: Newton from a + ln a.  Pad 20, the
    // range's end.
    {Next::down_newton, Piece::log, 20.0, Piece::none, 0.0,
     [](double a, double v1, double, Warn &) { return down_newton(a, v1); }},
    // Near the branch point the series is the result.  Pads -0.36 and 1.03,
    // inside.
    {Next::up_branch, Piece::up_branch, -0.36, Piece::none, 0.0,
     [](double, double v1, double, Warn &) { return done(v1); }},
    {Next::down_branch, Piece::down_branch, -0.36, Piece::none, 0.0,
     [](double, double v1, double, Warn &) { return done(v1); }},
    {Next::down_exparg_branch, Piece::down_exparg_branch, 1.03, Piece::none, 0.0,
     [](double, double v1, double, Warn &) { return done(v1); }},
    // omegaup, -0.35 <= x < 0: Halley from the series.  Pad -0.1, inside.
    {Next::up_series, Piece::up_series, -0.1, Piece::none, 0.0,
     [](double x, double v1, double, Warn &) { return refine(Next::halley, v1, x); }},
    // omegadown, -0.35 <= x < -0.02: Halley from the series.  Pad -0.1, inside.
    {Next::down_series, Piece::down_series, -0.1, Piece::none, 0.0,
     [](double x, double v1, double, Warn &) { return refine(Next::halley, v1, x); }},
    // omegaup, x > 1: L = ln x, then ln L.  Pads 2 (x) and 1 (L, ln 1 = 0).
    {Next::up_big, Piece::log, 2.0, Piece::log, 1.0,
     [](double x, double v1, double v2, Warn &) { return up_big(x, v1, v2); }},
    // omegadown, -0.02 <= x < 0: L1 = ln(-x), then ln(-L1).  Pads -0.01 (x)
    // and -1 (L1, ln 1 = 0).
    {Next::down_log, Piece::log_neg, -0.01, Piece::log_neg, -1.0,
     [](double x, double v1, double v2, Warn &) { return down_log(x, v1, v2); }},
};

template <class Warn>
constexpr size_t wait_states = sizeof(wait_table<Warn>) / sizeof(wait_table<Warn>[0]);

// f(i) for every entry i of the table, in its order, i a compile-time
// constant, so that each entry's pieces are inlined where they are used.
template <class F, size_t... I>
POTABLE_OMEGA_INLINE void for_each_wait(F &&f, std::index_sequence<I...>) {
  (f(std::integral_constant<size_t, I>{}), ...);
}

template <class Warn, class F>
POTABLE_OMEGA_INLINE void for_each_wait(F &&f) {
  for_each_wait(f, std::make_index_sequence<wait_states<Warn>>{});
}

// The state after the piece that s waits for, one element at a time.
template <class Warn>
Start advance(const Start &s, Warn &warn) {
  Start t = s;
  for_each_wait<Warn>([&](auto i) {
    constexpr Wait<Warn> w = wait_table<Warn>[i];
    if (s.next != w.state) return;
    const double v1 = piece<w.first>(s.arg);
    t = follow(s, w.next(s.arg, v1, piece<w.second>(v1), warn));
  });
  return t;
}

// ---- steps of the refinements, for a double or a vector of lanes ----------------

// Halley's method on w·e^w = x, with E = e^w and the residual f = w·E - x:
// w - f / (E·(w + 1) - (w + 2)·f / (2w + 2)), with both sides of the outer
// quotient multiplied by w + 1, so that one division does.
template <class T>
POTABLE_OMEGA_INLINE T halley_step(T w, T E, T f) {
  const T u = w + 1.0;
  return w - (f * u) / ((E * u) * u - 0.5 * ((w + 2.0) * f));
}

// The refinement stops on a zero residual or one whose absolute value did
// not decrease strictly from prev_abs; a NaN residual counts as no decrease.
template <class T>
POTABLE_OMEGA_INLINE typename lane_traits<T>::M halley_stops(T f, T prev_abs) {
  return either(equal(f, splat<T>(0.0)), lnot(less(abs(f), prev_abs)));
}

// Newton on w + ln w + a = 0 goes on while the last step raised w by more
// than the tolerance (a signed test); before the first step w_old is 0, so
// that every finite start takes a step.
template <class T>
POTABLE_OMEGA_INLINE typename lane_traits<T>::M newton_up_goes_on(T w, T w_old) {
  return less(splat<T>(newton_tolerance), w - w_old);
}

// Newton on w - ln w - a = 0 goes on while the last step lowered w by more
// than the tolerance.
template <class T>
POTABLE_OMEGA_INLINE typename lane_traits<T>::M newton_down_goes_on(T w, T w_old) {
  return less(splat<T>(newton_tolerance), w_old - w);
}

// Newton on w + ln w + a = 0.  The quotient is formed before the product so
// that a below -1.3e154 does not overflow where the step's value does not.
template <class T>
POTABLE_OMEGA_INLINE T newton_up_step(T w, T a) {
  return w * (((1.0 - omega::log(w)) - a) / (1.0 + w));
}

// Newton on w - ln w - a = 0.
template <class T>
POTABLE_OMEGA_INLINE T newton_down_step(T w, T a) {
  return w * ((1.0 - omega::log(w)) - a) / (1.0 - w);
}

// ---- refinements of one element -------------------------------------------------

// Returns the iterate whose residual ended the loop.  No count limit: the
// absolute residual cannot decrease strictly for ever.
inline double halley(double w, double x) {
  double prev_abs = std::numeric_limits<double>::max();
  for (;;) {
    const double E = omega::exp(w);
    const double f = w * E - x;
    if (halley_stops(f, prev_abs)) return w;
    prev_abs = abs(f);
    w = halley_step(w, E, f);
  }
}

// The iterates rise to the root; stops at the first step that does not raise
// w by more than the tolerance (a signed test), tested before each step.
inline double newton_up(double w, double a) {
  double w_old = 0;
  while (newton_up_goes_on(w, w_old)) {
    w_old = w;
    w = newton_up_step(w, a);
  }
  return w;
}

// The first step carries the start past the root; from there the iterates
// fall, and the loop stops at the first step that does not lower w by more
// than the tolerance.
inline double newton_down(double w, double a) {
  w = newton_down_step(w, a);
  double w_old;
  do {
    w_old = w;
    w = newton_down_step(w, a);
  } while (newton_down_goes_on(w, w_old));
  return w;
}

// The value a refining state ends with.
inline double refined(const Start &s) {
  double w = s.w;
  if (s.next == Next::halley) w = halley(s.w, s.arg);
  if (s.next == Next::newton_up) w = newton_up(s.w, s.arg);
  if (s.next == Next::newton_down) w = newton_down(s.w, s.arg);
  return s.negate ? -w : w;
}

// ---- the four evaluators ----------------------------------------------------------

enum class Evaluator { up, up_exparg, down, down_exparg };

template <Evaluator E, class Warn>
Start start(double v, Warn &warn) {
  if constexpr (E == Evaluator::up) return omegaup_start(v, warn);
  if constexpr (E == Evaluator::up_exparg) return omegaup_exparg_start(v, warn);
  if constexpr (E == Evaluator::down) return omegadown_start(v, warn);
  if constexpr (E == Evaluator::down_exparg) return omegadown_exparg_start(v, warn);
}

inline bool waits(const Start &s) { return s.next > Next::newton_down; }

template <Evaluator E, class Warn>
double evaluate(double v, Warn &warn) {
  Start s = start<E>(v, warn);
  while (waits(s)) s = advance(s, warn);
  return refined(s);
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
