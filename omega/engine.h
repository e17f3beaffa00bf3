// SPDX-License-Identifier: BSD-3-Clause
// The element loop of the Lambert W modules: the evaluator at every element
// of an array, in storage order.
//
// An element's refinement is a chain of exponentials (or logarithms), each
// waiting on the one before, and a plain loop runs the chains one after
// another.  Here the elements go through the states of evaluators.h in
// rounds of block_size:
//   1. each element's first state, element by element in storage order, so
//      that the range warnings come out in that order;
//   2. the pieces the states wait for, each kind for all its elements at
//      once, in the lanes of a vector;
//   3. the refinements, in groups of vector lanes, each lane on its own
//      element with its own stopping test: when a lane's element stops, its
//      result is stored and the lane takes the next waiting element.
// Every lane runs exactly the steps of evaluators.h, with the exponential and
// logarithm of elementary.h and no fused multiply-add, so the results are
// those of the scalar evaluators bit for bit, at every width.
//
// The width is chosen when the loop starts: 8 lanes where the processor has
// AVX-512, 4 with AVX2, else the 2 lanes of SSE2 that every x86-64 has; a
// build for another processor evaluates one element after another.  No
// threads and no heap: the waiting elements sit in fixed buffers on the
// stack (some 30 kB).
#ifndef POTABLE_OMEGA_ENGINE_H
#define POTABLE_OMEGA_ENGINE_H

#include "omega/evaluators.h"
#include "omega/lanes.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

namespace potable {
namespace omega {

// Elements started per round.
constexpr size_t block_size = 64;

// ---- refinements in lanes --------------------------------------------------------

// An element of a round in a state (Start): w, arg, its position from the
// round's first element, and its negation.
struct Pending {
  double w, arg;
  uint32_t at;
  bool negate;
};

// V vectors of W lanes for one refinement.  One vector's step is a chain of
// dependent operations; V independent vectors let the processor overlap V
// chains.  The lanes live in memory, a vector per W doubles, so that a lane
// is loaded with plain stores.  aux is the absolute previous residual
// (Halley); live marks the lanes holding an element, fresh those whose first
// Newton-down step is still to come.
template <int W, int V>
struct LaneGroup {
  static constexpr uint32_t full = W * V == 32 ? 0xffffffffu : (1u << (W * V)) - 1;
  alignas(64) double w[W * V];
  alignas(64) double arg[W * V];
  alignas(64) double aux[W * V];
  size_t at[W * V];
  uint32_t negate, live, fresh;
};

template <Next L, int W, int V>
POTABLE_OMEGA_INLINE void load(LaneGroup<W, V> &g, int k, const Pending &p, size_t base) {
  g.w[k] = p.w;
  g.arg[k] = p.arg;
  g.aux[k] = L == Next::halley ? std::numeric_limits<double>::max() : 0.0;
  g.at[k] = base + p.at;
  const uint32_t bit = 1u << k;
  g.negate = p.negate ? g.negate | bit : g.negate & ~bit;
  g.live |= bit;
  if (L == Next::newton_down) g.fresh |= bit;
}

// An empty lane holds values on which the steps stay finite and cheap: a
// root (Halley: 0·e^0 = 0; Newton up: 1 + ln 1 - 1 = 0), or for Newton down
// a start that falls to the root of w - ln w = 3.
template <Next L, int W, int V>
POTABLE_OMEGA_INLINE void unload(LaneGroup<W, V> &g, int k) {
  g.w[k] = L == Next::halley ? 0.0 : L == Next::newton_up ? 1.0 : 2.0;
  g.arg[k] = L == Next::halley ? 0.0 : L == Next::newton_up ? -1.0 : 3.0;
  g.aux[k] = 0.0;
  g.live &= ~(1u << k);
  g.fresh &= ~(1u << k);
}

template <Next L, int W, int V>
POTABLE_OMEGA_INLINE void make_idle(LaneGroup<W, V> &g) {
  g.negate = g.live = g.fresh = 0;
  for (int k = 0; k < W * V; ++k) {
    unload<L>(g, k);
    g.at[k] = 0;
  }
}

// One step in one vector; returns the lanes whose element stopped, each
// holding its result in w.
template <Next L, class T>
POTABLE_OMEGA_INLINE unsigned step_lanes(T &w, T arg, T &aux, unsigned fresh) {
  if constexpr (L == Next::halley) {
    const T E = omega::exp(w);
    const T f = w * E - arg;
    const auto stop = halley_stops(f, aux);
    w = pick(stop, w, halley_step(w, E, f));
    aux = abs(f);  // a stopped lane is loaded afresh
    return mask_bits(stop);
  } else if constexpr (L == Next::newton_up) {
    // the test before each step of newton_up() is made here after it: the
    // test before the first step only fails for a NaN start, which never
    // takes a lane (evaluate_lanes)
    (void)aux;
    const T next = newton_up_step(w, arg);
    const auto stop = lnot(newton_up_goes_on(next, w));
    w = next;
    return mask_bits(stop);
  } else {
    const T next = newton_down_step(w, arg);
    const auto stop = lnot(newton_down_goes_on(next, w));
    w = next;
    return mask_bits(stop) & ~fresh;
  }
}

template <Next L, int W, int V>
POTABLE_OMEGA_INLINE uint32_t iterate(LaneGroup<W, V> &g) {
  typedef typename Lanes<W>::D T;
  constexpr unsigned vector_mask = (1u << W) - 1;
  uint32_t stopped = 0;
  for (int v = 0; v < V; ++v) {
    T w, arg, aux;
    std::memcpy(&w, g.w + v * W, sizeof w);
    std::memcpy(&arg, g.arg + v * W, sizeof arg);
    std::memcpy(&aux, g.aux + v * W, sizeof aux);
    stopped |= static_cast<uint32_t>(step_lanes<L>(w, arg, aux, g.fresh >> (v * W) & vector_mask)) << (v * W);
    std::memcpy(g.w + v * W, &w, sizeof w);
    std::memcpy(g.aux + v * W, &aux, sizeof aux);
  }
  g.fresh = 0;
  return stopped & g.live;
}

// Feeds the waiting elements q[0..n), positioned from base, to the lanes and
// steps until all are in a lane and a lane falls empty; with drain, until
// every lane is empty.
template <Next L, int W, int V>
POTABLE_OMEGA_INLINE void run(LaneGroup<W, V> &g, const Pending *q, size_t n, size_t base, double *out, bool drain) {
  size_t next = 0;
  for (int k = 0; k < W * V && next < n; ++k)
    if (!(g.live >> k & 1)) load<L>(g, k, q[next++], base);
  while (drain ? g.live != 0 : g.live == g.full) {
    uint32_t stopped = iterate<L>(g);
    while (stopped) {
      const int k = __builtin_ctz(stopped);
      stopped &= stopped - 1;
      const double r = g.w[k];
      out[g.at[k]] = (g.negate >> k & 1) ? -r : r;
      if (next < n)
        load<L>(g, k, q[next++], base);
      else
        unload<L>(g, k);
    }
  }
}

// ---- pieces in lanes ----------------------------------------------------------------

// out[k] = f(in[k]) for k < n, W lanes at a time; the lanes past n hold pad.
template <int W, class F>
POTABLE_OMEGA_INLINE void map_lanes(const double *in, double *out, size_t n, double pad, F f) {
  typedef typename Lanes<W>::D T;
  size_t k = 0;
  for (; k + W <= n; k += W) {
    T v;
    std::memcpy(&v, in + k, sizeof v);
    v = f(v);
    std::memcpy(out + k, &v, sizeof v);
  }
  if (k < n) {
    T v = splat<T>(pad);
    for (size_t j = 0; k + j < n; ++j) v[j] = in[k + j];
    v = f(v);
    for (size_t j = 0; k + j < n; ++j) out[k + j] = v[j];
  }
}

// One round's elements between their first state and their refinement, by
// state.
struct Round {
  static constexpr int states = static_cast<int>(Next::last) + 1;
  Pending in[states][block_size];
  size_t n[states];
  size_t base;  // the position of the round's first element

  Pending *of(Next next) { return in[static_cast<int>(next)]; }
  size_t &count(Next next) { return n[static_cast<int>(next)]; }
};

// Element at takes state s; no branch on the state.
POTABLE_OMEGA_INLINE void place(Round &round, size_t at, const Start &s) {
  const int k = static_cast<int>(s.next);
  round.in[k][round.n[k]++] = {s.w, s.arg, static_cast<uint32_t>(at - round.base), s.negate};
}

// The pieces of every waiting element, state by state in the order of the
// table of evaluators.h, each for all the state's elements at once; as
// advance() there, many elements at a time.
template <int W, class Warn>
POTABLE_OMEGA_INLINE void advance_round(Round &round, Warn &warn) {
  typedef typename Lanes<W>::D T;
  double arg[block_size], v1[block_size], v2[block_size];
  for_each_wait<Warn>([&](auto i) {
    constexpr Wait<Warn> w = wait_table<Warn>[i];
    constexpr Piece first = w.first, second = w.second;
    const Pending *q = round.of(w.state);
    const size_t n = round.count(w.state);
    for (size_t k = 0; k < n; ++k) arg[k] = q[k].arg;
    map_lanes<W>(arg, v1, n, w.pad, [](T v) { return piece<first>(v); });
    if constexpr (second != Piece::none)
      map_lanes<W>(v1, v2, n, w.second_pad, [](T v) { return piece<second>(v); });
    const double *v2_or_v1 = second != Piece::none ? v2 : v1;
    for (size_t k = 0; k < n; ++k) {
      const Start s = {0.0, q[k].arg, w.state, q[k].negate};
      place(round, round.base + q[k].at, follow(s, w.next(q[k].arg, v1[k], v2_or_v1[k], warn)));
    }
    round.count(w.state) = 0;
  });
}

template <Evaluator E, int W, int V, class Warn>
POTABLE_OMEGA_INLINE void evaluate_lanes(const double *x, double *out, size_t n, Warn &warn) {
  LaneGroup<W, V> halley_lanes, up_lanes, down_lanes;
  make_idle<Next::halley>(halley_lanes);
  make_idle<Next::newton_up>(up_lanes);
  make_idle<Next::newton_down>(down_lanes);
  Round round;
  for (size_t &c : round.n) c = 0;
  for (size_t base = 0; base < n; base += block_size) {
    const size_t m = n - base < block_size ? n - base : block_size;
    round.base = base;
    for (size_t i = 0; i < m; ++i) place(round, base + i, start<E>(x[base + i], warn));
    advance_round<W>(round, warn);
    // a Newton-up start that fails the test before the first step is the
    // result (only NaN does: the starts are at least 2)
    Pending *up = round.of(Next::newton_up);
    size_t kept = 0;
    for (size_t k = 0; k < round.count(Next::newton_up); ++k) {
      const Pending p = up[k];
      if (newton_up_goes_on(p.w, 0.0))
        up[kept++] = p;
      else
        place(round, base + p.at, follow({0.0, p.arg, Next::newton_up, p.negate}, done(p.w)));
    }
    round.count(Next::newton_up) = kept;
    const Pending *finished = round.of(Next::done);
    for (size_t k = 0; k < round.count(Next::done); ++k) out[base + finished[k].at] = finished[k].w;
    run<Next::halley>(halley_lanes, round.of(Next::halley), round.count(Next::halley), base, out, false);
    run<Next::newton_up>(up_lanes, round.of(Next::newton_up), round.count(Next::newton_up), base, out, false);
    run<Next::newton_down>(down_lanes, round.of(Next::newton_down), round.count(Next::newton_down), base, out,
                           false);
    for (size_t &c : round.n) c = 0;
  }
  run<Next::halley>(halley_lanes, nullptr, 0, 0, out, true);
  run<Next::newton_up>(up_lanes, nullptr, 0, 0, out, true);
  run<Next::newton_down>(down_lanes, nullptr, 0, 0, out, true);
}

// One element after another, each refined to its end: the scalar evaluators.
template <Evaluator E, class Warn>
void evaluate_each(const double *x, double *out, size_t n, Warn &warn) {
  for (size_t i = 0; i < n; ++i) out[i] = evaluate<E>(x[i], warn);
}

// The wide paths rely on GCC's flatten carrying each entry's instruction set
// into everything it inlines; clang builds (the fuzzing build) take the
// baseline two-lane path, which gives the same results.
#if defined(__x86_64__) && !defined(__clang__)
#define POTABLE_OMEGA_WIDE 1
#endif

// The two-lane path is SSE2's, the baseline of x86-64 and of the 32-bit
// x86 builds (-msse2).
#if defined(__x86_64__) || defined(__SSE2__)

// Everything the loops call is inlined into these three (flatten), and so is
// compiled for the instruction set each names; each is entered only where the
// processor has that set.
template <Evaluator E, class Warn>
__attribute__((flatten)) void evaluate_sse2(const double *x, double *out, size_t n, Warn &warn) {
  evaluate_lanes<E, 2, 4>(x, out, n, warn);
}

#if POTABLE_OMEGA_WIDE
template <Evaluator E, class Warn>
__attribute__((target("avx2"), flatten)) void evaluate_avx2(const double *x, double *out, size_t n, Warn &warn) {
  evaluate_lanes<E, 4, 8>(x, out, n, warn);
}

template <Evaluator E, class Warn>
__attribute__((target("avx512f"), flatten)) void evaluate_avx512(const double *x, double *out, size_t n,
                                                                 Warn &warn) {
  evaluate_lanes<E, 8, 2>(x, out, n, warn);
}
#endif

// The widest lane count the processor runs: 8, 4 or 2.
inline int widest_lanes() {
#if !POTABLE_OMEGA_WIDE
  return 2;
#endif
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx512f")) return 8;
  return __builtin_cpu_supports("avx2") ? 4 : 2;
}

#else

inline int widest_lanes() { return 1; }

#endif

// The evaluator at x[0..n) into out[0..n) (which may be x itself) with the
// given number of lanes: 1 (one element after another), 2, 4 or 8, at most
// widest_lanes().
template <Evaluator E, class Warn>
void evaluate_array(const double *x, double *out, size_t n, Warn &warn, int lanes) {
#if POTABLE_OMEGA_WIDE
  if (lanes == 8) return evaluate_avx512<E>(x, out, n, warn);
  if (lanes == 4) return evaluate_avx2<E>(x, out, n, warn);
#endif
#if defined(__x86_64__) || defined(__SSE2__)
  if (lanes == 2) return evaluate_sse2<E>(x, out, n, warn);
#endif
  evaluate_each<E>(x, out, n, warn);
}

template <Evaluator E, class Warn>
void evaluate_array(const double *x, double *out, size_t n, Warn &warn) {
  evaluate_array<E>(x, out, n, warn, widest_lanes());
}

}  // namespace omega
}  // namespace potable

#endif
