// Full-map kernels: one small-cell offset per big cell.  The range check of
// the map is folded into the kernels' one pass: each chunk of the map is
// tested (branch-free, vectorisable) while it is in cache, then used, so a
// bad value is found before it is ever used as an offset.
#ifndef POTABLE_TABLEMAP_FULL_H
#define POTABLE_TABLEMAP_FULL_H

#include "tablemap/blocks.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace potable {

// Map elements tested at a time: small enough to stay in L1 for the use.
constexpr size_t full_chunk = 1024;

// Whether every v[i] lies in 0 .. m-1.  v | (m-1-v), in 32-bit wrapping
// arithmetic, has its top bit set exactly when v < 0 or v > m-1 (m is
// capped at 2^31, above which every non-negative int32 fits), so one OR
// over the chunk answers for all of it.
inline bool offsets_below(const int32_t *v, size_t n, size_t m) {
  const uint32_t last = static_cast<uint32_t>(std::min<size_t>(m, size_t{1} << 31)) - 1u;
  uint32_t acc = 0;
  for (size_t i = 0; i < n; ++i) {
    const uint32_t x = static_cast<uint32_t>(v[i]);
    acc |= x | (last - x);
  }
  return (acc >> 31) == 0;
}

// Position of the first v[i] outside 0 .. m-1, or n.
inline size_t first_offset_outside(const int32_t *v, size_t n, size_t m) {
  for (size_t i = 0; i < n; ++i)
    if (v[i] < 0 || static_cast<size_t>(v[i]) >= m) return i;
  return n;
}

// out[j] = op(big[j], small[map[j]]) for j < n, the small table holding m
// cells.  Returns n, or the position of the first map value outside
// 0 .. m-1; the cells before that chunk are then written and no cell was
// read through a bad value.  out may be big itself.
template <class Op>
size_t full_spread(const double *big, const double *small, size_t m, const int32_t *map, size_t n,
                   double *out, Op op) {
  for (size_t at = 0; at < n; at += full_chunk) {
    const size_t len = std::min(full_chunk, n - at);
    const int32_t *chunk = map + at;
    if (!offsets_below(chunk, len, m)) return at + first_offset_outside(chunk, len, m);
    const double *b = big + at;
    double *o = out + at;
    for (size_t j = 0; j < len; ++j) o[j] = op(b[j], small[chunk[j]]);
  }
  return n;
}

// out[map[j]] = op(out[map[j]], big[j]) for j < n in ascending j, into a
// result of m cells that holds the rule's starting value (the host's zeros).
// Returns n, or the position of the first map value outside 0 .. m-1 (out is
// then partly accumulated).  A run of equal map values accumulates in a
// register and is stored once: the same operations in the same order, without
// a store-to-load round trip per cell.
template <class Op>
size_t full_collapse(const double *big, const int32_t *map, size_t n, double *out, size_t m, Op op) {
  if (n == 0) return 0;
  if (map[0] < 0 || static_cast<size_t>(map[0]) >= m) return 0;
  int32_t s = map[0];
  double acc = out[s];
  for (size_t at = 0; at < n; at += full_chunk) {
    const size_t len = std::min(full_chunk, n - at);
    const int32_t *chunk = map + at;
    if (!offsets_below(chunk, len, m)) {
      out[s] = acc;
      return at + first_offset_outside(chunk, len, m);
    }
    const double *b = big + at;
    for (size_t j = 0; j < len; ++j) {
      const int32_t t = chunk[j];
      if (t != s) {
        out[s] = acc;
        s = t;
        acc = out[s];
      }
      acc = op(acc, b[j]);
    }
  }
  out[s] = acc;
  return n;
}

}  // namespace potable

#endif
