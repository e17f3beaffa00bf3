// SPDX-License-Identifier: BSD-3-Clause
// What offset_to_coords and coords_to_offset share: the check of the sizes
// (here whole numbers are required; nothing is truncated) and the messages
// of a bad index or subscript.
#ifndef POTABLE_INDEXING_COORDS_CHECKS_H
#define POTABLE_INDEXING_COORDS_CHECKS_H

#include "checks.h"
#include "indexing/entries.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace potable {

// n sizes, each a whole number of at least 1, with a product in the 32-bit
// range.
inline SizesShape check_dimension_sizes(const Gate &gate, const double *sizes, size_t n) {
  int32_t cells = 1;
  ArithmeticScan scan;
  for (size_t i = 0; i < n; ++i) {
    const double v = sizes[i];
    if (!(v >= 1.0) || std::isinf(v) || std::trunc(v) != v)
      gate.fail("badSize", "size %s of dimension %zu is not a whole number of at least 1", shown(v).text, i + 1);
    int32_t s;
    if (!trunc_int32(v, &s) || !mul_int32(&cells, s))
      gate.fail("tooManyCells", "the sizes give more than %d cells (the product passes it at dimension %zu)",
                int32_max, i + 1);
    scan.see(v);
  }
  return {cells, scan.result()};
}

}  // namespace potable

#endif
