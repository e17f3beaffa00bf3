// The pattern and split maps of a big table onto a small table over a subset
// of its variables, from the same extents as the full map: the offsets of
// the block of small cell 0, and the first big cell of every block.
#ifndef POTABLE_INDEXING_BLOCKMAPS_H
#define POTABLE_INDEXING_BLOCKMAPS_H

#include "tables/odometer.h"

#include <cstddef>
#include <cstdint>

namespace potable {

// Writes, ascending, the numbers of the big cells whose coordinate is 0 on
// every dimension that keep(i) rejects, counting the kept dimensions first
// fastest: the list of one dimension is repeated once per further state of
// the next, each copy shifted by that dimension's big stride, so each entry
// costs one addition.  big_ext holds the nb big extents (product below
// 2^31); out has room for the product of the kept extents.  One-state
// dimensions may be left out: they move no cell.
template <class Keep>
inline size_t kept_offsets(const int32_t *big_ext, size_t nb, Keep keep, int32_t *out) {
  size_t len = 1;
  int32_t stride = 1;
  out[0] = 0;
  for (size_t i = 0; i < nb; ++i) {
    const int32_t e = big_ext[i];
    if (keep(i)) {
      for (int32_t x = 1; x < e; ++x) {
        int32_t *copy = out + static_cast<size_t>(x) * len;
        const int32_t shift = x * stride;
        for (size_t j = 0; j < len; ++j) copy[j] = out[j] + shift;
      }
      len *= static_cast<size_t>(e);
    }
    stride *= e;  // a factor of the cell count, so it fits
  }
  return len;
}

// The pattern map: the n/m big cells of small cell 0's block, from the walk
// of the pair (dimensions whose small stride is 0 are not small).
inline size_t fill_patternmap(int32_t *map, const OdometerShape &shape) {
  return kept_offsets(shape.extent, static_cast<size_t>(shape.n),
                      [&shape](size_t i) { return shape.stride[i] == 0; }, map);
}

// The split map's bases: the first big cell of each of the m blocks, in
// small-cell order (the small table laid out in the big table's order).
inline size_t fill_splitbases(int32_t *bases, const OdometerShape &shape) {
  return kept_offsets(shape.extent, static_cast<size_t>(shape.n),
                      [&shape](size_t i) { return shape.stride[i] != 0; }, bases);
}

}  // namespace potable

#endif
