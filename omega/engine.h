// SPDX-License-Identifier: BSD-3-Clause
// The element loop of the Lambert W modules: the evaluator at every element
// of an array, in storage order.
//
// The elements go through evaluators.h in rounds of block_size:
//   1. each element's first state, in storage order: the kinds of a
//      vector's worth of common arguments from one set of comparisons, and
//      the special arguments one at a time, so that the range warnings come
//      out in storage order; the special arguments are done there;
//   2. each kind's kernel for all the round's elements of that kind at once,
//      in the lanes of a vector.
// A kernel is a fixed chain of operations with no test on its own values,
// built from the exponential and logarithm of elementary.h and no fused
// multiply-add, so every lane gets the bits of the scalar evaluator, at
// every width.
//
// The width is chosen when the loop starts: 8 lanes where the processor has
// AVX-512, 4 with AVX2, else the 2 lanes of SSE2 that every x86-64 has; a
// build for another processor evaluates one element after another.  No
// threads and no heap: a round's elements sit in fixed buffers on the stack
// (some 60 kB).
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
constexpr size_t block_size = 256;

// The value type of W lanes: a double for one.
template <int W>
struct LaneType {
  typedef typename Lanes<W>::D type;
};
template <>
struct LaneType<1> {
  typedef double type;
};

// The slow path at the elements listed in at[0..m).  Out of line and after
// the vector loop, so that the loop holds no call (across which every
// vector register would have to be saved).
template <Kind K>
__attribute__((noinline)) void settle_listed(const double *in, double *out, const uint16_t *at, size_t m) {
  for (size_t i = 0; i < m; ++i) out[at[i]] = settle_kind<K>(in[at[i]], out[at[i]]);
}

// The unsure lanes of U vectors of W lanes from element k: those whose
// result v[j] and other end of the rounding test other[j] differ (or are
// NaN), added to the list at[0..m).
template <int W, size_t U, class T>
POTABLE_OMEGA_INLINE void list_unsure(const T (&v)[U], const T (&other)[U], size_t k, size_t n, uint16_t *at,
                                      size_t &m) {
  unsigned flag[U];
  unsigned any = 0;
  for (size_t j = 0; j < U; ++j) {
    flag[j] = unsure(v[j], other[j]);
    any |= flag[j];
  }
  if (any != 0)
    for (size_t j = 0; j < U; ++j)
      for (unsigned b = 0; b < static_cast<unsigned>(W); ++b)
        if ((flag[j] >> b & 1) && k + j * W + b < n) at[m++] = static_cast<uint16_t>(k + j * W + b);
}

// out[k] = kernel<K>(in[k]) for k < n (n <= block_size), W lanes at a time;
// the lanes past n hold the kind's pad.  A kernel is one long chain of
// dependent operations, so four vectors (eight doubles on one lane) go
// through it side by side, step by step (kernels<K>), for the processor to
// overlap their chains.  The few elements whose rounding the kernel leaves
// unsure take the slow path, one at a time, once the vectors are done.
template <int W, Kind K>
POTABLE_OMEGA_INLINE void map_lanes(const double *in, double *out, size_t n) {
  typedef typename LaneType<W>::type T;
  constexpr size_t U = W == 1 ? 8 : 4;
  const double pad = kind_pad[static_cast<int>(K)];
  uint16_t listed[block_size];
  size_t m = 0;
  // On one lane the other ends are stored as the results are and compared
  // after the loop: compared inside it, they keep GCC from carrying the
  // unrolled chains two at a time in SSE2 registers (about 1.5x the
  // instructions).  The vector paths compare them in the loop, which costs
  // less than a second pass.
  double ends[W == 1 ? block_size : 1];
  size_t k = 0;
  for (; k + U * W <= n; k += U * W) {
    T v[U];
    T other[U];
    std::memcpy(v, in + k, sizeof v);
    kernels<K>(v, other);
    std::memcpy(out + k, v, sizeof v);
    if constexpr (W == 1) {
      std::memcpy(ends + k, other, sizeof other);
    } else {
      list_unsure<W>(v, other, k, n, listed, m);
    }
  }
  // the rest a vector at a time, the last one padded
  for (; k < n; k += W) {
    double lanes[W];
    for (size_t j = 0; j < W; ++j) lanes[j] = k + j < n ? in[k + j] : pad;
    T v[1];
    T other[1];
    std::memcpy(v, lanes, sizeof v);
    kernels<K>(v, other);
    std::memcpy(lanes, v, sizeof v);
    for (size_t j = 0; j < W && k + j < n; ++j) out[k + j] = lanes[j];
    if constexpr (W == 1) {
      ends[k] = other[0];
    } else {
      list_unsure<W>(v, other, k, n, listed, m);
    }
  }
  if constexpr (W == 1) {
    // without a branch: nearly every element is sure
    for (size_t j = 0; j < n; ++j) {
      listed[m] = static_cast<uint16_t>(j);
      m += unsure(out[j], ends[j]);
    }
  }
  if (m != 0) settle_listed<K>(in, out, listed, m);
}

// One round's elements by kind: their arguments and positions.
struct Round {
  double arg[kinds][block_size];
  uint16_t at[kinds][block_size];
  size_t n[kinds];
};

// Every kind from K to Last: its kernel at the round's elements of that
// kind.  A recursion of forced-inline functions rather than a loop over
// lambdas, which GCC may leave out of line, built for the baseline
// instruction set, where a vector argument would not pass intact.
template <int W, int K, int Last>
POTABLE_OMEGA_INLINE void run_kinds(const Round &round, double *result, double *out) {
  if constexpr (K <= Last) {
    const size_t c = round.n[K];
    if (c != 0) {
      map_lanes<W, static_cast<Kind>(K)>(round.arg[K], result, c);
      for (size_t j = 0; j < c; ++j) out[round.at[K][j]] = result[j];
    }
    run_kinds<W, K + 1, Last>(round, result, out);
  }
}

template <Evaluator E, int W, class Warn>
POTABLE_OMEGA_INLINE void evaluate_lanes(const double *x, double *out, size_t n, Warn &warn) {
  // the kinds are found two lanes at a time at least: comparisons give the
  // same kinds at any width
  constexpr size_t C = W < 2 ? 2 : W;
  typedef typename Lanes<C>::D C_T;
  Round round;
  double result[block_size];
  for (size_t base = 0; base < n; base += block_size) {
    const size_t m = n - base < block_size ? n - base : block_size;
    for (size_t &c : round.n) c = 0;
    auto add = [&](int k, double v, size_t i) {
      round.arg[k][round.n[k]] = v;
      round.at[k][round.n[k]++] = static_cast<uint16_t>(i);
    };
    for (size_t i = 0; i < m;) {
      // C arguments' kinds at once; a group with a special argument goes
      // one element at a time up to that argument, in storage order
      if (i + C <= m) {
        C_T v;
        std::memcpy(&v, x + base + i, sizeof v);
        const Kinds<C_T> k = kinds_of<E>(v);
        if (k.special == 0) {
          double kind[C], arg[C];
          std::memcpy(kind, &k.kind, sizeof kind);
          std::memcpy(arg, &v, sizeof arg);
          for (size_t j = 0; j < C; ++j) add(static_cast<int>(kind[j]), arg[j], i + j);
          i += C;
          continue;
        }
      }
      const Start s = start<E>(x[base + i], warn);
      add(static_cast<int>(s.kind), s.v, i);
      ++i;
    }
    const size_t finished = round.n[0];
    for (size_t j = 0; j < finished; ++j) out[base + round.at[0][j]] = round.arg[0][j];
    run_kinds<W, static_cast<int>(first_kind<E>), static_cast<int>(last_kind<E>)>(round, result, out + base);
  }
}

// One lane: the kernels on plain doubles, four elements side by side.
template <Evaluator E, class Warn>
void evaluate_each(const double *x, double *out, size_t n, Warn &warn) {
  evaluate_lanes<E, 1>(x, out, n, warn);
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
  evaluate_lanes<E, 2>(x, out, n, warn);
}

#if POTABLE_OMEGA_WIDE
template <Evaluator E, class Warn>
__attribute__((target("avx2"), flatten)) void evaluate_avx2(const double *x, double *out, size_t n, Warn &warn) {
  evaluate_lanes<E, 4>(x, out, n, warn);
}

template <Evaluator E, class Warn>
__attribute__((target("avx512f"), flatten)) void evaluate_avx512(const double *x, double *out, size_t n,
                                                                 Warn &warn) {
  evaluate_lanes<E, 8>(x, out, n, warn);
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
// given number of lanes: 1 (plain doubles), 2, 4 or 8, at most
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
