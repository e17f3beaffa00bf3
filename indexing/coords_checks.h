// Argument checks shared by offset_to_coords and coords_to_offset.
#ifndef POTABLE_INDEXING_COORDS_CHECKS_H
#define POTABLE_INDEXING_COORDS_CHECKS_H

#include "checks.h"
#include "indexing/coords.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace potable {

// A value as a message shows it: "2.5", "NaN", "-Inf".
inline const char *show_value(double v, char *buf, size_t len) {
  if (std::isnan(v))
    std::snprintf(buf, len, "NaN");
  else if (std::isinf(v))
    std::snprintf(buf, len, v > 0 ? "Inf" : "-Inf");
  else
    std::snprintf(buf, len, "%.17g", v);
  return buf;
}

struct CheckedSizes {
  int32_t cells;      // their product
  Arithmetic arith;   // picked in the same pass
};

// n sizes, each a whole number of at least 1, with a product in the 32-bit
// range.
inline CheckedSizes check_sizes(const Gate &gate, const double *sizes, size_t n) {
  int32_t cells = 1;
  ArithmeticScan scan;
  for (size_t i = 0; i < n; ++i) {
    const double v = sizes[i];
    char b[32];
    if (!(v >= 1.0) || std::isinf(v) || std::trunc(v) != v)
      gate.fail("badSize", "size %s of dimension %zu is not a whole number of at least 1",
                show_value(v, b, sizeof b), i + 1);
    int32_t s;
    if (!trunc_int32(v, &s) || !mul_int32(&cells, s))
      gate.fail("tooManyCells", "the sizes give more than %d cells (the product passes it at dimension %zu)",
                int32_max, i + 1);
    scan.see(v);
  }
  return {cells, scan.result()};
}

// The k x n doubles of a result must be countable in bytes.
inline void check_result_size(const Gate &gate, size_t rows, size_t cols) {
  if (cols != 0 && rows > SIZE_MAX / sizeof(double) / cols)
    gate.fail("outOfMemory", "a %zu x %zu result is too large to create", rows, cols);
}

}  // namespace potable

#endif
