// SPDX-License-Identifier: BSD-3-Clause
// Sizes as 32-bit state and cell counts, the one rule for every table.
#ifndef POTABLE_COUNTS_H
#define POTABLE_COUNTS_H

#include <cstdint>

namespace potable {

constexpr int32_t int32_max = 2147483647;

// Truncates v toward zero into *out when the result is a 32-bit signed
// integer; false for NaN, infinities and values out of range, where a cast
// would be undefined.
inline bool trunc_int32(double v, int32_t *out) {
  if (!(v > -2147483649.0 && v < 2147483648.0)) return false;
  *out = static_cast<int32_t>(v);
  return true;
}

// The state count of a size truncated toward zero, as the table modules
// take their sizes (*out is set when ok).
enum class Count { ok, below_one, beyond_32_bits };
inline Count state_count(double v, int32_t *out) {
  if (v >= 2147483648.0) return Count::beyond_32_bits;
  if (!trunc_int32(v, out) || *out < 1) return Count::below_one;
  return Count::ok;
}

// *acc *= v in 32-bit signed arithmetic; false on overflow.
inline bool mul_int32(int32_t *acc, int32_t v) {
  int32_t r;
  if (__builtin_mul_overflow(*acc, v, &r)) return false;
  *acc = r;
  return true;
}

}  // namespace potable

#endif
