// Split-map kernels: each block is base[s] + diff[d], the bases listed per
// small cell and the offsets once for all blocks.  No scratch memory.
#ifndef POTABLE_TABLEMAP_SPLIT_H
#define POTABLE_TABLEMAP_SPLIT_H

#include "tablemap/blocks.h"

#include <cstddef>
#include <cstdint>

namespace potable {

// Blocks s = 0 .. ns-1 outside, offsets d = 0 .. nd-1 inside, in storage
// order; every base[s] + diff[d] must be a cell of the table (checked by
// the caller).  Fresh: the visits write a new array, each cell once.
template <bool Fresh, class Visit>
void split_walk(const int32_t *base, size_t ns, const int32_t *diff, size_t nd, Visit &visit) {
  for (size_t s = 0; s < ns; ++s) {
    visit.begin(s);
    const int64_t b = base[s];
    for (size_t d = 0; d < nd; ++d) visit.cell(static_cast<size_t>(b + diff[d]), Fresh);
    visit.end(s);
  }
}

// Smallest and largest element and where they first stand; n >= 1.
struct Extremes {
  int32_t lo, hi;
  size_t at_lo, at_hi;
};

inline Extremes extremes(const int32_t *v, size_t n) {
  Extremes e{v[0], v[0], 0, 0};
  for (size_t i = 1; i < n; ++i) {
    if (v[i] < e.lo) {
      e.lo = v[i];
      e.at_lo = i;
    }
    if (v[i] > e.hi) {
      e.hi = v[i];
      e.at_hi = i;
    }
  }
  return e;
}

namespace detail {

constexpr int max_digits = 32;

// When the ascending set x[0 .. n-1] is { sum a_k w_k : 0 <= a_k < r_k },
// each weight above every sum of the smaller ones, stores the weights and
// counts in ascending order and returns how many; else -1.  Greedy: the
// next weight is the first element beyond the span so far, and it lasts as
// long as whole shifted copies of the span follow.
inline int progression_digits(const int32_t *x, size_t n, int64_t *w, int64_t *r) {
  if (n == 0 || x[0] != 0) return -1;
  size_t span = 1;
  int g = 0;
  while (span < n) {
    if (g == max_digits) return -1;
    const int64_t step = x[span];
    if (step <= x[span - 1]) return -1;
    size_t count = 1;
    while ((count + 1) * span <= n) {
      const int32_t *copy = x + count * span;
      const int64_t shift = static_cast<int64_t>(count) * step;
      if (copy[0] != shift) break;
      for (size_t j = 1; j < span; ++j)
        if (copy[j] != shift + x[j]) return -1;
      ++count;
    }
    if (count == 1) return -1;
    w[g] = step;
    r[g] = static_cast<int64_t>(count);
    ++g;
    span *= count;
  }
  return span == n ? g : -1;
}

}  // namespace detail

// Whether the blocks are a partition of the n big cells: every cell is
// base[s] + diff[d] for exactly one pair.  Decided exactly, in one pass over
// each list, for the maps that list bases and offsets in ascending order (as
// built from two variable lists: a mixed-radix split of the cell number into
// the small variables' digits and the others'); false for anything else,
// which then takes the general path.
inline bool split_tiles(const int32_t *base, size_t ns, const int32_t *diff, size_t nd, size_t n) {
  int64_t wb[detail::max_digits], rb[detail::max_digits], wd[detail::max_digits], rd[detail::max_digits];
  const int gb = detail::progression_digits(base, ns, wb, rb);
  if (gb < 0) return false;
  const int gd = detail::progression_digits(diff, nd, wd, rd);
  if (gd < 0) return false;
  // Together the digits must count 0 .. n-1 in one mixed radix.
  int64_t weight = 1;
  int i = 0, j = 0;
  while (i < gb || j < gd) {
    const bool from_base = j == gd || (i < gb && wb[i] < wd[j]);
    const int64_t w = from_base ? wb[i] : wd[j], r = from_base ? rb[i++] : rd[j++];
    if (w != weight) return false;
    weight *= r;
    if (weight > static_cast<int64_t>(n)) return false;
  }
  return weight == static_cast<int64_t>(n);
}

}  // namespace potable

#endif
