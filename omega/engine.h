// SPDX-License-Identifier: BSD-3-Clause
// The element loop of the Lambert W modules: the evaluator at every element
// of an array, in storage order.
//
// The elements go through evaluators.h in scans of scan_size:
//   1. the kinds of a vector's worth of arguments at a time, from one set of
//      comparisons; the special arguments one at a time, in storage order,
//      so that the range warnings come out in that order; they are done
//      there;
//   2. each kind's kernel, in the lanes of a vector, at that kind's waiting
//      elements once there are drain_at of them (and at the rest at the
//      end), so that its vector loop runs full steps; a scan whose elements
//      are all of one kind goes through its kernel directly.
// A kernel is a fixed chain of operations with no test on its own values,
// built from the exponential and logarithm of elementary.h and no fused
// multiply-add, so every lane gets the bits of the scalar evaluator, at
// every width.
//
// The width is chosen when the loop starts: 8 lanes where the processor has
// AVX-512, 4 with AVX2, else the 2 lanes of SSE2 that every x86-64 has; a
// build for another processor evaluates one element after another.  No
// threads and no heap: the waiting elements sit in fixed buffers on the
// stack (some 40 to 70 kB, by the evaluator's count of kinds).
#ifndef POTABLE_OMEGA_ENGINE_H
#define POTABLE_OMEGA_ENGINE_H

#include "omega/evaluators.h"
#include "numeric/lanes.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

namespace potable {
namespace omega {

// the lanes and the elementary functions live a room below, shared with the
// record functions
using namespace numeric;

// Arguments whose kinds are found per scan, and the count of a kind's
// waiting elements from which its kernel runs; a kind waits for at most
// pending_size.
constexpr size_t scan_size = 128;
constexpr size_t drain_at = 256;
constexpr size_t pending_size = drain_at + scan_size;
constexpr size_t chunk_size = size_t{1} << 31;

// The elements a kernel's vector loop takes per step: U vectors of W lanes.
template <int W>
constexpr size_t unroll = W == 1 ? 8 : 4;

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
POTABLE_NUMERIC_INLINE void list_unsure(const T (&v)[U], const T (&other)[U], size_t k, size_t n, uint16_t *at,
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

// The kinds whose results are exact to the last place need no rounding test.
template <Kind K>
constexpr bool tested = K != Kind::ux_far;

// out[k] = kernel<K>(in[k]) for k < n (n <= pending_size), W lanes at a time;
// the lanes past n hold the kind's pad.  A kernel is one long chain of
// dependent operations, so four vectors (eight doubles on one lane) go
// through it side by side, step by step (kernels<K>), for the processor to
// overlap their chains.  The few elements whose rounding the kernel leaves
// unsure take the slow path, one at a time, once the vectors are done.
template <int W, Kind K>
POTABLE_NUMERIC_INLINE void map_lanes(const double *in, double *out, size_t n) {
  typedef typename LaneType<W>::type T;
  constexpr size_t U = unroll<W>;
  const double pad = kind_pad[static_cast<int>(K)];
  uint16_t listed[pending_size];
  size_t m = 0;
  // On one lane the other ends are stored as the results are and compared
  // after the loop: compared inside it, they keep GCC from carrying the
  // unrolled chains two at a time in SSE2 registers (about 1.5x the
  // instructions).  The vector paths compare them in the loop, which costs
  // less than a second pass.
  double ends[W == 1 ? pending_size : 1];
  size_t k = 0;
  for (; k + U * W <= n; k += U * W) {
    T v[U];
    T other[U];
    std::memcpy(v, in + k, sizeof v);
    kernels<K>(v, other);
    std::memcpy(out + k, v, sizeof v);
    if constexpr (!tested<K>) {
    } else if constexpr (W == 1) {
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
    if constexpr (!tested<K>) {
    } else if constexpr (W == 1) {
      ends[k] = other[0];
    } else {
      list_unsure<W>(v, other, k, n, listed, m);
    }
  }
  if constexpr (W == 1 && tested<K>) {
    // without a branch: nearly every element is sure
    for (size_t j = 0; j < n; ++j) {
      listed[m] = static_cast<uint16_t>(j);
      m += unsure(out[j], ends[j]);
    }
  }
  if (m != 0) settle_listed<K>(in, out, listed, m);
}

// The elements waiting for their kind's kernel: arguments and positions,
// per kind of the evaluator.
template <Evaluator E>
struct Pending {
  static constexpr int first = static_cast<int>(first_kind<E>);
  static constexpr int slots = static_cast<int>(last_kind<E>) - first + 1;
  static constexpr int slot(int k) { return k - first; }
  double arg[slots][pending_size];
  uint32_t at[slots][pending_size];  // within a chunk (chunk_size)
  size_t n[slots];
};

// Every kind from K to Last: its kernel at its waiting elements once there
// are drain_at of them, as many as fill the vector loop's steps (the rest
// waits, so that a kernel runs its loop's tail, a vector at a time, only at
// the end), or all of them at the end; and where a scan's elements x[0..m)
// are all of kind `whole`, its kernel maps them to out_scan directly, with
// no gathering and scattering, while that kind's waiting elements wait on.
// One call of each kernel, so that each is inlined once.  A recursion of forced-inline
// functions rather than a loop over lambdas, which GCC may leave out of
// line, built for the baseline instruction set, where a vector argument
// would not pass intact.
template <int W, int K, int Last, class P>
POTABLE_NUMERIC_INLINE void run_kinds(P &p, int whole, const double *x, size_t m, double *out_scan, bool end,
                                    double *result, double *out) {
  if constexpr (K <= Last) {
    constexpr int S = P::slot(K);
    constexpr size_t G = unroll<W> * W;
    const bool all = whole == K;
    const size_t have = p.n[S];
    const size_t c = all ? m : end ? have : have >= drain_at ? have / G * G : 0;
    if (c != 0) {
      map_lanes<W, static_cast<Kind>(K)>(all ? x : p.arg[S], all ? out_scan : result, c);
      if (!all) {
        for (size_t j = 0; j < c; ++j) out[p.at[S][j]] = result[j];
        for (size_t j = c; j < have; ++j) {
          p.arg[S][j - c] = p.arg[S][j];
          p.at[S][j - c] = p.at[S][j];
        }
        p.n[S] = have - c;
      }
    }
    run_kinds<W, K + 1, Last>(p, whole, x, m, out_scan, end, result, out);
  }
}

template <Evaluator E, int W, class Warn>
POTABLE_NUMERIC_INLINE void evaluate_lanes(const double *x_all, double *out_all, size_t n_all, Warn &warn) {
  // the kinds are found two lanes at a time at least: comparisons give the
  // same kinds at any width
  constexpr size_t C = W < 2 ? 2 : W;
  typedef typename Lanes<C>::D C_T;
  typedef Pending<E> P;
  P p;
  for (size_t &c : p.n) c = 0;
  double result[pending_size];
  double kind[scan_size];
  unsigned special[scan_size / C];
  // in chunks whose positions fit 32 bits, each ending with all its
  // waiting elements done
  for (size_t chunk = 0; chunk < n_all; chunk += chunk_size) {
    const double *x = x_all + chunk;
    double *out = out_all + chunk;
    const size_t n = n_all - chunk < chunk_size ? n_all - chunk : chunk_size;
    for (size_t base = 0; base < n; base += scan_size) {
      const size_t m = n - base < scan_size ? n - base : scan_size;
      // the kinds of the scan's full groups of C
      const size_t groups = m / C;
      unsigned any_special = 0, same = groups * C == m;
      for (size_t g = 0; g < groups; ++g) {
        C_T v;
        std::memcpy(&v, x + base + g * C, sizeof v);
        const Kinds<C_T> k = kinds_of<E>(v);
        std::memcpy(kind + g * C, &k.kind, sizeof k.kind);
        special[g] = k.special;
        any_special |= k.special;
        same &= mask_bits(equal(k.kind, splat<C_T>(kind[0]))) == (1u << C) - 1;
      }
      // all one kind: straight through, while that kind's waiting elements
      // wait on (save at the end, where they all run, and in place, where the
      // slow path would find its arguments overwritten)
      const bool end = base + m == n;
      int whole = -1;
      // (on one lane the gathered copy runs faster: the kernels' loop then
      // reads and writes buffers that cannot overlap)
      if (W > 1 && same && any_special == 0 && !end && x != out) {
        whole = static_cast<int>(kind[0]);
      } else {
        auto add = [&](int k, double v, size_t i) {
          const int sl = P::slot(k);
          p.arg[sl][p.n[sl]] = v;
          p.at[sl][p.n[sl]++] = static_cast<uint32_t>(i);
        };
        for (size_t g = 0; g * C < m; ++g) {
          // a group with a special argument, and the last if it is short, one
          // element at a time, so that the warnings come out in storage order
          const size_t i = base + g * C;
          if (g < groups && special[g] == 0) {
            for (size_t j = 0; j < C; ++j) add(static_cast<int>(kind[g * C + j]), x[i + j], i + j);
            continue;
          }
          for (size_t j = i; j < i + C && j < n; ++j) {
            const Start s = start<E>(x[j], warn);
            if (s.kind == Kind::done)
              out[j] = s.v;
            else
              add(static_cast<int>(s.kind), s.v, j);
          }
        }
      }
      run_kinds<W, static_cast<int>(first_kind<E>), static_cast<int>(last_kind<E>)>(
          p, whole, x + base, m, out + base, end, result, out);
    }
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
