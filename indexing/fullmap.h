// The full map of a big table onto a small table over a subset of its
// variables: for every big cell, the offset of the small cell it projects
// onto, found by the odometer walk.
#ifndef POTABLE_INDEXING_FULLMAP_H
#define POTABLE_INDEXING_FULLMAP_H

#include "tables/odometer.h"

#include <cstddef>
#include <cstdint>

namespace potable {

// Fills map[0 .. n-1] for a big table of n cells and a small table of m
// cells (m divides n) whose walk is shape.  map arrives zero-filled, as the
// host creates it, so the one-cell case has nothing to write.
inline void fill_fullmap(int32_t *map, size_t n, size_t m, const OdometerShape &shape) {
  if (m == 1) return;
  if (m == n) {  // every variable that moves the big cell is small
    for (size_t c = 0; c < n; ++c) map[c] = static_cast<int32_t>(c);
    return;
  }
  odometer_walk(shape, [map](int64_t c, int64_t r) { map[c] = static_cast<int32_t>(r); });
}

}  // namespace potable

#endif
