// SPDX-License-Identifier: BSD-3-Clause
// Split-map kernels: each block is base[s] + diff[d], the bases listed per
// small cell and the offsets once for all blocks.  No scratch memory.
#ifndef POTABLE_TABLEMAP_SPLIT_H
#define POTABLE_TABLEMAP_SPLIT_H

#include "tables/blocks.h"

#include <cstddef>
#include <cstdint>

namespace potable {

namespace detail {

// Groups of W consecutive blocks from block s on, advancing in lockstep,
// then the blocks left in groups of W / 2, and so on down to one; returns
// ns.
template <size_t W, bool Fresh, class Visit>
size_t split_groups(const int32_t *base, size_t s, size_t ns, const int32_t *diff, size_t nd, Visit &visit) {
  for (; s + W <= ns; s += W) {
    int64_t b[W];
    for (size_t g = 0; g < W; ++g) {
      visit.begin(g, s + g);
      b[g] = base[s + g];
    }
    for (size_t d = 0; d < nd; ++d) {
      const int64_t o = diff[d];
      for (size_t g = 0; g < W; ++g) visit.cell(g, static_cast<size_t>(b[g] + o), Fresh);
    }
    for (size_t g = 0; g < W; ++g) visit.end(g, s + g);
  }
  if constexpr (W > 1) return split_groups<W / 2, Fresh>(base, s, ns, diff, nd, visit);
  return s;
}

}  // namespace detail

// Blocks s = 0 .. ns-1, each over its offsets d = 0 .. nd-1 in storage
// order; every base[s] + diff[d] must be a cell of the table (checked by
// the caller).  With Lanes > 1 (a power of two), that many consecutive
// blocks advance in lockstep, and the blocks left over in groups of half as
// many, which keeps independent chains of operations in flight even when
// there are only a few blocks; each block still sees its own cells in its
// own order, so this suits any walk whose blocks do not write cells that
// other blocks read.  Fresh: the visits write a new array, each cell once.
template <size_t Lanes, bool Fresh, class Visit>
void split_walk(const int32_t *base, size_t ns, const int32_t *diff, size_t nd, Visit &visit) {
  static_assert(Lanes > 0 && (Lanes & (Lanes - 1)) == 0, "lanes: a power of two");
  detail::split_groups<Lanes, Fresh>(base, 0, ns, diff, nd, visit);
}

// Blocks that collapse together.
constexpr size_t split_lanes = 8;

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

}  // namespace potable

#endif
