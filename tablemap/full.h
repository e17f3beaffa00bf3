// SPDX-License-Identifier: BSD-3-Clause
// Full-map kernels: one small-cell offset per big cell.  The range check of
// the map is folded into the kernels' one pass, so a bad value is found
// before it is ever used as an offset: the spreads test each chunk of the
// map (branch-free, vectorisable) while it is in cache, then use it; the
// collapse reads the map as runs and tests each run's values once.
#ifndef POTABLE_TABLEMAP_FULL_H
#define POTABLE_TABLEMAP_FULL_H

#include "tables/blocks.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <type_traits>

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
// read through a bad value.  out may be big itself.  With DivideBy (small
// a divisor table, divide_walk) *nan_seen is set when a big cell is NaN.
template <class Op>
size_t full_spread(const double *big, const double *small, size_t m, const int32_t *map, size_t n,
                   double *out, Op op, bool *nan_seen = nullptr) {
  bool nan = false;
  for (size_t at = 0; at < n; at += full_chunk) {
    const size_t len = std::min(full_chunk, n - at);
    const int32_t *chunk = map + at;
    if (!offsets_below(chunk, len, m)) return at + first_offset_outside(chunk, len, m);
    const double *b = big + at;
    double *o = out + at;
    if constexpr (std::is_same_v<Op, DivideBy>) nan |= any_nan(b, len);  // while the chunk is in cache
    for (size_t j = 0; j < len; ++j) o[j] = op(b[j], small[chunk[j]]);
  }
  if (nan_seen) *nan_seen |= nan;
  return n;
}

// Length of the run of value t that starts at map[0], at most n.  Eight
// at a time while it lasts, so the test vectorises.
inline size_t run_length(const int32_t *map, size_t n, int32_t t) {
  size_t i = 1;
  for (; i + 8 <= n; i += 8) {
    uint32_t off = 0;
    for (size_t x = 0; x < 8; ++x) off |= static_cast<uint32_t>(map[i + x] ^ t);
    if (off) break;
  }
  while (i < n && map[i] == t) ++i;
  return i;
}

// Pieces of exactly len >= 2 cells of one value each, from map[0] on, each
// value in 0 .. m-1, at most max of them within n cells: stores their values
// in vals and returns how many.  A longer run counts as several pieces,
// which changes nothing, as pieces fold one after another.
inline size_t equal_runs(const int32_t *map, size_t n, size_t len, size_t m, int32_t *vals, size_t max) {
  size_t r = 0;
  for (; r < max && (r + 1) * len <= n; ++r) {
    const int32_t *run = map + r * len;
    const int32_t v = run[0];
    if (v < 0 || static_cast<size_t>(v) >= m) break;
    uint32_t off = 0;
    for (size_t x = 1; x < len; ++x) off |= static_cast<uint32_t>(run[x] ^ v);
    if (off) break;
    vals[r] = v;
  }
  return r;
}

// Rising runs longer than this are not looked at as periods: the result
// cells they feed would not stay in cache.
constexpr size_t full_max_period = size_t{1} << 14;

// Whole periods of the rising run t, t + 1, ..., t + r - 1 (2 <= r <=
// full_max_period, every value below t + room) from map[0] on, at most n
// cells: returns their count and sets *period to r; 0 when the map does not
// start with two of them, *period then telling how far the rising run was
// looked at.  The run and then stretches of periods are tested a stretch at
// a time (the periods against themselves shifted by r), which vectorises.
inline size_t rising_periods(const int32_t *map, size_t n, size_t room, size_t *period) {
  constexpr size_t stretch = 2048;
  const uint32_t t = static_cast<uint32_t>(map[0]);
  // Positions are subtracted in 32-bit wrapping arithmetic, exact as no run
  // passes 2^31 - 1.
  const size_t limit = std::min({n, room, full_max_period + 1, static_cast<size_t>(INT32_MAX) - t + 1});
  size_t r = 1;
  while (r + 64 <= limit) {
    uint32_t off = 0;
    for (size_t i = r; i < r + 64; ++i) off |= (static_cast<uint32_t>(map[i]) - static_cast<uint32_t>(i)) ^ t;
    if (off) break;
    r += 64;
  }
  while (r < limit && static_cast<uint32_t>(map[r]) - static_cast<uint32_t>(r) == t) ++r;
  *period = r;
  if (r < 2 || r > full_max_period || 2 * r > n || static_cast<uint32_t>(map[r]) != t) return 0;
  size_t p = 1;
  while ((p + 1) * r <= n) {
    const size_t q = std::min(n / r, p + std::max<size_t>(1, stretch / r));
    uint32_t off = 0;
    for (size_t i = p * r; i < q * r; ++i) off |= static_cast<uint32_t>(map[i] ^ map[i - r]);
    if (!off) {
      p = q;
      continue;
    }
    while ((p + 1) * r <= n && std::equal(map + p * r, map + (p + 1) * r, map)) ++p;
    break;
  }
  return p;
}

// The rising run map[0] = t, t + 1, t + 2, ... (at most n cells, and only
// values below t + room): one operation on each of its neighbouring result
// cells from out_t = out + t on.  Returns its length.  Where the run goes on
// for a whole stretch (its last cell says so), the stretch is tested and
// folded in two vectorised loops, so that reading the map and reading the
// table overlap; the run's end is found cell by cell.  The test subtracts
// the position in 32-bit wrapping arithmetic, exact as no run passes
// 2^31 - 1.
template <class Op>
size_t fold_rising(const double *big, const int32_t *map, size_t n, size_t room, double *out_t, Op op) {
  constexpr size_t stretch = 64;
  const int32_t t = map[0];
  const size_t limit = std::min({n, room, static_cast<size_t>(INT32_MAX) - static_cast<size_t>(t) + 1});
  const uint32_t first = static_cast<uint32_t>(t);
  auto rises = [=](size_t i) { return static_cast<uint32_t>(map[i]) - static_cast<uint32_t>(i) == first; };
  size_t x = 0;
  while (x + stretch <= limit && rises(x + stretch - 1)) {
    uint32_t off = 0;
    for (size_t i = x; i < x + stretch; ++i) off |= (static_cast<uint32_t>(map[i]) - static_cast<uint32_t>(i)) ^ first;
    if (off) break;
    fold_each(big + x, stretch, out_t + x, op);
    x += stretch;
  }
  const size_t from = x;
  while (x < limit && rises(x)) ++x;
  fold_each(big + from, x - from, out_t + from, op);
  return x;
}

// Long runs fold this many at a time.
constexpr size_t full_lanes = 8;

// out[map[j]] = op(out[map[j]], big[j]) for j < n in ascending j, into a
// result of m cells that holds the rule's starting value (the host's zeros).
// Returns n, or the position of the first map value outside 0 .. m-1 (out is
// then partly accumulated).  The map is read as runs, each checked once:
// rising runs (the small table's first variable varies fastest) update
// neighbouring cells element by element, runs of one value fold in a
// register (long runs several at a time).  The operations on each
// result cell, and their order, are those of the plain loop.  When it
// returns n, *top (if given) holds the largest map value, -1 for no map.
template <class Op>
size_t full_collapse(const double *big, const int32_t *map, size_t n, double *out, size_t m, Op op,
                     int32_t *top = nullptr) {
  constexpr size_t stretch = 64;
  int64_t hi = -1;  // the largest value of the pieces read, each piece's once
  size_t j = 0;
  size_t rising_seen = 0;  // up to here the map is known not to start periods
  while (j < n) {
    const int32_t t = map[j];
    if (t < 0 || static_cast<size_t>(t) >= m) return j;
    // A rising run repeated: the small table over the big table's fastest
    // variables.  Its result cells stay in cache for all the periods.
    if (j >= rising_seen) {
      size_t r;
      if (const size_t p = rising_periods(map + j, n - j, m - static_cast<size_t>(t), &r)) {
        fold_periods(big + j, r, p, out + t, op);
        hi = std::max(hi, int64_t{t} + static_cast<int64_t>(r) - 1);
        j += p * r;
        continue;
      }
      rising_seen = j + r;
    }
    // The next stretch one rising run (its last cell says it may be): the
    // commonest piece of a map whose first variable is small.
    if (j + stretch <= n && stretch <= m - static_cast<size_t>(t) &&
        static_cast<int64_t>(map[j + stretch - 1]) == int64_t{t} + static_cast<int64_t>(stretch - 1)) {
      const int32_t *piece = map + j;
      uint32_t off = 0;
      for (size_t i = 0; i < stretch; ++i)
        off |= (static_cast<uint32_t>(piece[i]) - static_cast<uint32_t>(i)) ^ static_cast<uint32_t>(t);
      if (!off) {
        fold_each(big + j, stretch, out + t, op);
        hi = std::max(hi, int64_t{t} + static_cast<int64_t>(stretch) - 1);
        j += stretch;
        continue;
      }
    }
    const size_t len = run_length(map + j, n - j, t);
    if (len == 1) {  // values past m-1 are left for the next round to report
      const size_t rise = fold_rising(big + j, map + j, n - j, m - static_cast<size_t>(t), out + t, op);
      hi = std::max(hi, int64_t{t} + static_cast<int64_t>(rise) - 1);
      j += rise;
      continue;
    }
    if (!collapse_side_by_side(len, n)) {
      // Short runs: a stretch of them is checked first, then folded one
      // after another in a tight loop, so that the processor overlaps the
      // runs' chains.
      constexpr size_t piece = 2048;
      int32_t vals[piece / 2];
      const size_t runs = equal_runs(map + j, n - j, len, m, vals, piece / len);
      const double *b = big + j;
      for (size_t r = 0; r < runs; ++r, b += len) {
        double acc = out[vals[r]];
        for (size_t x = 0; x < len; ++x) acc = op(acc, b[x]);
        out[vals[r]] = acc;
        hi = std::max(hi, int64_t{vals[r]});
      }
      j += runs * len;
      continue;
    }
    int32_t ts[full_lanes] = {t};
    size_t k = 1;
    {
      // The next runs of the same length, values distinct and in range.
      for (size_t at = j + len; k < full_lanes && at + len <= n; at += len, ++k) {
        const int32_t u = map[at];
        bool usable = u >= 0 && static_cast<size_t>(u) < m && run_length(map + at, len, u) == len;
        for (size_t g = 0; g < k && usable; ++g) usable = ts[g] != u;
        if (!usable) break;
        ts[k] = u;
      }
    }
    // each run onto its own result cell, the chains side by side
    const auto cell = [&ts](size_t g) { return static_cast<size_t>(ts[g]); };
    if (k == full_lanes) {
      detail::fold_runs_by<full_lanes>(big + j, len, out, cell, op);
    } else if (k >= 4) {
      k = 4;
      detail::fold_runs_by<4>(big + j, len, out, cell, op);
    } else if (k >= 2) {
      k = 2;
      detail::fold_runs_by<2>(big + j, len, out, cell, op);
    } else {
      detail::fold_runs_by<1>(big + j, len, out, cell, op);
    }
    for (size_t g = 0; g < k; ++g) hi = std::max(hi, int64_t{ts[g]});
    j += k * len;
  }
  if (top) *top = static_cast<int32_t>(hi);
  return n;
}

}  // namespace potable

#endif
