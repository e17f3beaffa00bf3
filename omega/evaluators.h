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
#include "platform.h"

#include <cmath>
#include <cstdint>
#include <limits>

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

// W-1 at 0 stands for the limit -inf; the Windows build gives -1e100 instead.
constexpr double value_at_zero = POTABLE_OMEGADOWN_AT_ZERO;

// ---- states ------------------------------------------------------------------

enum class Next : uint8_t {
  done,         // w is the result
  halley,       // refine w by Halley on w·e^w = arg
  newton_up,    // refine w by Newton on w + ln w + arg = 0
  newton_down,  // refine w by Newton on w - ln w - arg = 0
  // waiting for a piece of arg:
  up_series,    // omegaup, -1/e < arg < 0: up_series(arg)
  up_big,       // omegaup, arg > 1: ln arg and ln ln arg
  up_exp,       // omegaup_exparg, arg >= 37: e^-arg is the result
  up_mid,       // omegaup_exparg, -3 < arg < 37: omegaup at e^-arg
  up_log,       // omegaup_exparg, arg <= -3: ln(-arg)
  down_series,  // omegadown, -1/e < arg < -0.02: down_series(arg)
  down_log,     // omegadown, -0.02 <= arg < 0: ln(-arg) and ln(-ln(-arg))
  down_mid,     // omegadown_exparg, 1 < arg < 20: omegadown at -e^-arg
  down_newton,  // omegadown_exparg, 20 <= arg <= 6e17: ln arg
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
// special arguments follow.

template <class Warn>
Start omegaup_start(double x, Warn &warn) {
  if (x > branch_point && x != 0 && x != 1)  // -1/e < x < 0: series; 0 < x < 1: w = x; x > 1: logs
    return {x, x, x < 0 ? Next::up_series : x < 1 ? Next::halley : Next::up_big, false};
  if (x == 0) return done(0.0);
  if (x == 1) return done(omega_constant);
  return done(x == branch_point ? -1.0 : warn("omegaup", x));  // below -1/e, -inf, NaN
}

template <class Warn>
Start omegaup_exparg_start(double a, Warn &warn) {
  (void)warn;  // never out of range
  if (a == 0) return done(omega_constant);
  // a >= 37: e^-a; -3 < a < 37: omegaup at e^-a; a <= -3 and NaN: Newton
  return then(a >= up_exparg_exp ? Next::up_exp : a > up_exparg_newton ? Next::up_mid : Next::up_log, a);
}

template <class Warn>
Start omegadown_start(double x, Warn &warn) {
  if (x < 0 && x > branch_point)  // below -0.02: series; from -0.02 to 0: logs
    return then(x < down_series_end ? Next::down_series : Next::down_log, x);
  if (!(x < 0)) return done(x == 0 ? value_at_zero : warn("omegadown", x));  // also +inf, NaN
  return done(x == branch_point ? -1.0 : warn("omegadown", x));           // below -1/e, -inf
}

template <class Warn>
Start omegadown_exparg_start(double a, Warn &warn) {
  if (a > 1 && a <= down_exparg_identity) {  // below 20: the negated omegadown at -e^-a; then Newton
    const bool mid = a < down_exparg_newton;
    return {0.0, a, mid ? Next::down_mid : Next::down_newton, mid};
  }
  if (a > down_exparg_identity) return done(a);  // +inf included
  return done(a == 1 ? 1.0 : warn("omegadown_exparg", a));  // below 1, -inf, NaN
}

// ---- pieces, for a double or a vector of lanes --------------------------------

// -1/e < x < 0: the branch-point series of W0 in p = √(2(e·x + 1)) to p³.
template <class T>
POTABLE_OMEGA_INLINE T up_series(T x) {
  const T q = 2.0 * (e_constant * x + 1.0);
  const T p = omega::sqrt(q);
  return -1.0 + p - q / 3.0 + c11_72 * p * q;
}

// -1/e < x < -0.02: the series with p taken negative, to p⁴; its first
// bracket is -1 - q/3 written out in x.
template <class T>
POTABLE_OMEGA_INLINE T down_series(T x) {
  const T q = 2.0 * (e_constant * x + 1.0);
  const T p = omega::sqrt(q);
  return (minus_5_3 - two_e_3 * x) - p * (1.0 + (c11_72 + c43_540 * p) * q);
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

// The state after the piece that s waits for, one element at a time.  The
// partners' hand-overs never come back: omegaup at e^-a for -3 < a < 37 is
// below e^40, and omegadown at -e^-a for 1 < a < 20 is farther from 0 than
// e^-700; neither is out of range.
template <class Warn>
Start advance(const Start &s, Warn &warn) {
  const double a = s.arg;
  switch (s.next) {
    case Next::up_series:
      return follow(s, refine(Next::halley, up_series(a), a));
    case Next::up_big: {
      const double L = omega::log(a);
      return follow(s, up_big(a, L, omega::log(L)));
    }
    case Next::up_exp:
      return follow(s, done(omega::exp(-a)));
    case Next::up_mid:
      return follow(s, omegaup_start(omega::exp(-a), warn));
    case Next::up_log:
      return follow(s, up_newton(a, omega::log(-a)));
    case Next::down_series:
      return follow(s, refine(Next::halley, down_series(a), a));
    case Next::down_log: {
      const double L1 = omega::log(-a);
      return follow(s, down_log(a, L1, omega::log(-L1)));
    }
    case Next::down_mid:
      return follow(s, omegadown_start(-omega::exp(-a), warn));
    case Next::down_newton:
      return follow(s, down_newton(a, omega::log(a)));
    default:
      return s;
  }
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
  while (w - w_old > newton_tolerance) {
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
  } while (w_old - w > newton_tolerance);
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
