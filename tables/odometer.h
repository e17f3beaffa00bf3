// SPDX-License-Identifier: BSD-3-Clause
// The odometer walk: every cell of a big table in storage order, paired with
// the cell of a small table over a subset of its dimensions, found by
// per-dimension counters and precomputed strides (no division per cell).
#ifndef POTABLE_ODOMETER_H
#define POTABLE_ODOMETER_H

#include <cstddef>
#include <cstdint>

namespace potable {

// With a cell count below 2^31 at most 31 dimensions have two or more
// states; one-state dimensions never move a counter and are dropped, so the
// walk needs no scratch memory.
constexpr int odometer_max_dims = 31;

struct OdometerShape {
  int n = 0;                              // dimensions kept, first fastest
  int32_t extent[odometer_max_dims];      // big extent, >= 2
  int32_t stride[odometer_max_dims];      // small-cell step, 0 where it does not move
};

// big_extent[i] >= 1 for each of the n big dimensions, and small_extent[i]
// the small table's extent along it (1 where the dimension is not in the
// small table, else equal to big_extent[i]).  The product of the big
// extents must fit in int32_t: the caller has checked it.
inline OdometerShape odometer_shape(const int32_t *big_extent, const int32_t *small_extent, size_t n) {
  OdometerShape s;
  int32_t small_stride = 1;
  for (size_t i = 0; i < n; ++i) {
    if (big_extent[i] >= 2) {
      s.extent[s.n] = big_extent[i];
      s.stride[s.n] = small_extent[i] >= 2 ? small_stride : 0;
      ++s.n;
    }
    small_stride *= small_extent[i];
  }
  return s;
}

// Calls visit(c, r) for big cells c = 0, 1, ... in storage order, r being
// the small cell of c.  The innermost dimension runs as a plain loop; the
// others advance once per run, carrying on wrap.
template <class Visit>
inline void odometer_walk(const OdometerShape &s, Visit &&visit) {
  if (s.n == 0) {  // a single cell
    visit(int64_t{0}, int64_t{0});
    return;
  }
  const int64_t run = s.extent[0], step = s.stride[0];
  int32_t counter[odometer_max_dims] = {};
  int64_t c = 0, r = 0;
  for (;;) {
    for (int64_t x = 0; x < run; ++x) visit(c + x, r + x * step);
    c += run;
    int i = 1;
    for (; i < s.n; ++i) {
      if (++counter[i] < s.extent[i]) {
        r += s.stride[i];
        break;
      }
      counter[i] = 0;
      r -= static_cast<int64_t>(s.extent[i] - 1) * s.stride[i];
    }
    if (i == s.n) return;  // every counter wrapped: the walk is done
  }
}

}  // namespace potable

#endif
