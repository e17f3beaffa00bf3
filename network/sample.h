// SPDX-License-Identifier: BSD-3-Clause
// Forward sampling of a Bayesian network, host-free: complete cases drawn
// parents first, each from its CPT column.  The uniform of case r and
// variable v is the counter-based SplitMix64 output at r * n + v under a
// key made from the seed, so a case is the same whatever the number of
// cases asked for, and every draw the same bits on every target (integer
// arithmetic, one rounded product, cumulative sums added in one order).
#ifndef POTABLE_NETWORK_SAMPLE_H
#define POTABLE_NETWORK_SAMPLE_H

#include "host/heap.h"
#include "network/netdesc.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace potable {

struct SampleStatus {
  enum Code { ok, cycle, zero_column, out_of_memory } code;
  size_t var;  // the variable on a cycle, or whose drawn column sums to 0
  size_t col;  // that column, 0-based
};

// SplitMix64's output function.
inline uint64_t splitmix64_mix(uint64_t z) {
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

constexpr uint64_t splitmix64_gamma = 0x9E3779B97F4A7C15ull;

// The key of a seed, and the uniform in [0, 1) at a counter under it: the
// top 53 bits of the counter's SplitMix64 output.
inline uint64_t sample_key(uint64_t seed) { return splitmix64_mix(seed + splitmix64_gamma); }
inline double sample_uniform(uint64_t key, uint64_t counter) {
  return static_cast<double>(splitmix64_mix(key + (counter + 1) * splitmix64_gamma) >> 11) * 0x1p-53;
}

// Cases drawn together, variable by variable.
constexpr size_t sample_chunk = 4096;

namespace detail {

// The first state whose cumulative mass exceeds target; where rounding
// leaves target at the column's total, the last state with mass.
inline uint32_t draw_state(const double *c, uint32_t k, double target) {
  uint32_t s;
  if (k <= 16) {
    s = 0;
    while (s < k && !(target < c[s])) ++s;
  } else {
    uint32_t lo = 0, hi = k;  // the answer is in [lo, hi]
    while (lo < hi) {
      const uint32_t mid = lo + (hi - lo) / 2;
      if (target < c[mid])
        hi = mid;
      else
        lo = mid + 1;
    }
    s = lo;
  }
  if (s == k) {
    s = k - 1;
    while (s > 0 && c[s - 1] == c[k - 1]) --s;
  }
  return s;
}

}  // namespace detail

// n_cases complete cases of the Bayesian network net (its CPTs alone are
// read) into the cases-by-variables array that make(rows, cols) returns
// (column-major, 1-based states as doubles; null when it cannot), drawn
// from seed.  make is called before any memory is taken.
template <class Make>
SampleStatus sample_network(const NetDesc &net, size_t n_cases, uint64_t seed, Make make) {
  const size_t n = net.n;
  size_t cells = 0, entries = 0;
  for (size_t i = 0; i < n; ++i) {
    const size_t f = net.cpt[i];
    size_t t = 1;
    for (size_t j = net.dom_first[f]; j < net.dom_first[f + 1]; ++j) t *= net.sizes[net.dom[j]];
    cells += t;
    entries += net.dom_first[f + 1] - net.dom_first[f];
  }
  // The result first, while nothing is held: a host may end the call
  // when it cannot make it.  (A network refused below leaves it to the
  // caller to destroy.)
  double *x = make(n_cases, n);
  if (!x && n_cases && n) return {SampleStatus::out_of_memory, 0, 0};
  // cumulative columns, per variable its first cell and its parents'
  // strides, the order, and each case's column of the variable in hand
  const size_t bytes = cells * sizeof(double) + (n + 1 + entries) * sizeof(size_t) +
                       (3 * n + 1 + entries + sample_chunk) * sizeof(uint32_t);
  char *block = static_cast<char *>(heap_get(bytes ? bytes : 1));
  if (!block) return {SampleStatus::out_of_memory, 0, 0};
  double *cdf = reinterpret_cast<double *>(block);
  size_t *first = reinterpret_cast<size_t *>(cdf + cells);
  size_t *stride = first + n + 1;
  uint32_t *order = reinterpret_cast<uint32_t *>(stride + entries);
  uint32_t *pending = order + n;        // parents not yet placed
  uint32_t *child_first = pending + n;  // n + 1
  uint32_t *children = child_first + n + 1;
  uint32_t *col = children + entries;  // sample_chunk column indices

  // cumulative sums, column by column, and the parents' strides
  size_t at = 0, e = 0;
  for (size_t i = 0; i < n; ++i) {
    const size_t f = net.cpt[i];
    const uint32_t *dom = net.dom + net.dom_first[f];
    const size_t d = net.dom_first[f + 1] - net.dom_first[f];
    const uint32_t k = net.sizes[i];
    size_t s = 1;
    for (size_t j = 1; j < d; ++j) {
      stride[e + j - 1] = s;
      s *= net.sizes[dom[j]];
    }
    first[i] = at;
    const double *t = net.tables[f];
    for (size_t c = 0; c < s; ++c) {
      double acc = 0;
      for (uint32_t y = 0; y < k; ++y) {
        acc += t[c * k + y];
        cdf[at + c * k + y] = acc;
      }
    }
    at += s * k;
    pending[i] = static_cast<uint32_t>(d - 1);
    e += d - 1;
  }
  first[n] = at;

  // parents before children (Kahn's order; since each draw has its own
  // counter, any order that puts parents first draws the same cases)
  for (size_t i = 0; i <= n; ++i) child_first[i] = 0;
  for (size_t i = 0; i < n; ++i) {
    const size_t f = net.cpt[i];
    for (size_t j = net.dom_first[f] + 1; j < net.dom_first[f + 1]; ++j) ++child_first[net.dom[j] + 1];
  }
  for (size_t i = 0; i < n; ++i) child_first[i + 1] += child_first[i];
  for (size_t i = 0; i < n; ++i) {
    const size_t f = net.cpt[i];
    for (size_t j = net.dom_first[f] + 1; j < net.dom_first[f + 1]; ++j)
      children[child_first[net.dom[j]]++] = static_cast<uint32_t>(i);
  }
  for (size_t i = n; i > 0; --i) child_first[i] = child_first[i - 1];
  child_first[0] = 0;
  size_t placed = 0, head = 0;
  for (size_t i = 0; i < n; ++i)
    if (pending[i] == 0) order[placed++] = static_cast<uint32_t>(i);
  while (head < placed) {
    const uint32_t v = order[head++];
    for (uint32_t j = child_first[v]; j < child_first[v + 1]; ++j)
      if (--pending[children[j]] == 0) order[placed++] = children[j];
  }
  if (placed < n) {
    size_t v = 0;
    while (pending[v] == 0) ++v;
    heap_free(block);
    return {SampleStatus::cycle, v, 0};
  }

  const uint64_t key = sample_key(seed);
  // per variable, where its parents' strides start
  e = 0;
  for (size_t i = 0; i < n; ++i) {
    const size_t f = net.cpt[i];
    pending[i] = static_cast<uint32_t>(e);  // the cycle check is done: pending is free
    e += net.dom_first[f + 1] - net.dom_first[f] - 1;
  }
  // a chunk of cases at a time, every variable in turn: the column
  // indices stay in a small scratch and the chunk's states in cache
  for (size_t r0 = 0; r0 < n_cases; r0 += sample_chunk) {
    const size_t rn = n_cases - r0 < sample_chunk ? n_cases - r0 : sample_chunk;
    for (size_t o = 0; o < n; ++o) {
      const uint32_t v = order[o];
      const size_t f = net.cpt[v];
      const uint32_t *dom = net.dom + net.dom_first[f];
      const size_t np = net.dom_first[f + 1] - net.dom_first[f] - 1;
      const uint32_t k = net.sizes[v];
      const size_t *st = stride + pending[v];
      for (size_t r = 0; r < rn; ++r) col[r] = 0;
      for (size_t j = 0; j < np; ++j) {
        const double *xp = x + static_cast<size_t>(dom[1 + j]) * n_cases + r0;
        const uint32_t sj = static_cast<uint32_t>(st[j]);
        for (size_t r = 0; r < rn; ++r) col[r] += (static_cast<uint32_t>(xp[r]) - 1) * sj;
      }
      const double *cv = cdf + first[v];
      double *xv = x + static_cast<size_t>(v) * n_cases + r0;
      for (size_t r = 0; r < rn; ++r) {
        const double *c = cv + static_cast<size_t>(col[r]) * k;
        const double total = c[k - 1];
        if (!(total > 0)) {
          const size_t bad = col[r];
          heap_free(block);
          return {SampleStatus::zero_column, v, bad};
        }
        const double u = sample_uniform(key, static_cast<uint64_t>(r0 + r) * n + v);
        xv[r] = static_cast<double>(detail::draw_state(c, k, u * total) + 1);
      }
    }
  }
  heap_free(block);
  return {SampleStatus::ok, 0, 0};
}

}  // namespace potable

#endif
