// SPDX-License-Identifier: BSD-3-Clause
// Block maps that partition the big table.  The maps built from two
// variable lists split each cell number, in one mixed radix, into the small
// variables' digits (which block) and the others' (where in the block).  A
// split or pattern map of that kind is recognised exactly in one pass over
// its lists, and its blocks are then walked in storage order through the
// odometer walk, which pairs every big cell with its block (a collapse
// takes long runs of one block several at a time, each in that order).
#ifndef POTABLE_TABLEMAP_TILING_H
#define POTABLE_TABLEMAP_TILING_H

#include "tables/odometer.h"
#include "tables/blocks.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace potable {

struct Tiling {
  int digits = 0;  // lowest weight first
  int64_t weight[odometer_max_dims], count[odometer_max_dims];
  bool block[odometer_max_dims];  // the digit says which block, not where in it

  // Big cell c = sum of digit * weight; its block is the rank of its block
  // digits, block digits counting in the small table's order.
  OdometerShape shape() const {
    int32_t ext[odometer_max_dims], small_ext[odometer_max_dims];
    for (int i = 0; i < digits; ++i) {
      ext[i] = static_cast<int32_t>(count[i]);
      small_ext[i] = block[i] ? ext[i] : 1;
    }
    return odometer_shape(ext, small_ext, static_cast<size_t>(digits));
  }
  // The blocks: the product of the block digits' counts.
  size_t small_cells() const {
    size_t m = 1;
    for (int i = 0; i < digits; ++i)
      if (block[i]) m *= static_cast<size_t>(count[i]);
    return m;
  }
};

namespace detail {

constexpr int max_progression = 32;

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
    if (g == max_progression) return -1;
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
  return g;
}

inline bool add_digit(Tiling *t, int64_t *weight, int64_t count, bool block) {
  if (t->digits == odometer_max_dims) return false;
  t->weight[t->digits] = *weight;
  t->count[t->digits] = count;
  t->block[t->digits] = block;
  ++t->digits;
  *weight *= count;
  return true;
}

}  // namespace detail

// Whether base[s] + diff[d] names every cell of 0 .. n-1 exactly once, for
// lists in ascending order; false for anything else, which then takes the
// general path.  Exact: the sets are progressions whose digits together
// must count 0 .. n-1 in one mixed radix.
inline bool split_tiling(const int32_t *base, size_t ns, const int32_t *diff, size_t nd, size_t n, Tiling *t) {
  int64_t wb[detail::max_progression], rb[detail::max_progression];
  int64_t wd[detail::max_progression], rd[detail::max_progression];
  const int gb = detail::progression_digits(base, ns, wb, rb);
  if (gb < 0) return false;
  const int gd = detail::progression_digits(diff, nd, wd, rd);
  if (gd < 0) return false;
  t->digits = 0;
  int64_t weight = 1;
  int i = 0, j = 0;
  while (i < gb || j < gd) {
    const bool from_base = j == gd || (i < gb && wb[i] < wd[j]);
    const int64_t w = from_base ? wb[i] : wd[j], r = from_base ? rb[i++] : rd[j++];
    if (w != weight || !detail::add_digit(t, &weight, r, from_base)) return false;
    if (weight > static_cast<int64_t>(n)) return false;
  }
  return weight == static_cast<int64_t>(n);
}

// Whether the pattern map's blocks partition the n cells: the map is an
// ascending progression, and the block starts, which the walk would find one
// by one, are the progression of the remaining digits, in ascending order.
inline bool pattern_tiling(const int32_t *map, size_t k, size_t n, Tiling *t) {
  int64_t w[detail::max_progression], r[detail::max_progression];
  const int g = detail::progression_digits(map, k, w, r);
  if (g < 0) return false;
  t->digits = 0;
  int64_t weight = 1;
  for (int i = 0; i < g; ++i) {
    if (w[i] % weight) return false;
    if (w[i] > weight && !detail::add_digit(t, &weight, w[i] / weight, true)) return false;
    if (!detail::add_digit(t, &weight, r[i], false)) return false;
    if (weight > static_cast<int64_t>(n)) return false;
  }
  const int64_t all = static_cast<int64_t>(n);
  if (all % weight) return false;
  return all == weight || detail::add_digit(t, &weight, all / weight, true);
}

// Whether the full map of n cells is the map of a pair of variable lists
// whose small cells, all below m, partition the table: the map
// build_fullmap makes.  Its dimensions are read off a few of its cells
// (full_tiling_digits: neighbouring dimensions of one kind merged, so they
// alternate between small and not: a dimension lasts while the cells at
// multiples of its weight go on rising, or go on being 0), and then the
// whole map is compared with the map they make, a tile at a time, which is
// exact (full_tiling_matches).
inline bool full_tiling_digits(const int32_t *map, size_t n, size_t m, Tiling *t) {
  if (n < 2 || map[0] != 0) return false;
  const int64_t all = static_cast<int64_t>(n);
  t->digits = 0;
  int64_t weight = 1, small_weight = 1;
  bool small = map[1] != 0;
  while (weight < all) {
    int64_t e = 1;
    while (e * weight < all && int64_t{map[e * weight]} == (small ? e * small_weight : 0)) ++e;
    if (e < 2 || all % (e * weight) != 0) return false;
    if (small) small_weight *= e;
    if (!detail::add_digit(t, &weight, e, small)) return false;
    small = !small;
  }
  return small_weight <= static_cast<int64_t>(m);
}

// Whether the whole map is the one its digits (full_tiling_digits) make.
inline bool full_tiling_matches(const int32_t *map, const Tiling &t) {
  return odometer_tiles(t.shape(), [map](int64_t c, int64_t len, const int32_t *tile, int64_t r) {
    const int32_t *v = map + c;
    const int32_t base = static_cast<int32_t>(r);
    uint32_t off = 0;
    for (int64_t j = 0; j < len; ++j) off |= static_cast<uint32_t>(v[j] ^ (tile[j] + base));
    return off == 0;
  });
}

inline bool full_tiling(const int32_t *map, size_t n, size_t m, Tiling *t) {
  return full_tiling_digits(map, n, m, t) && full_tiling_matches(map, *t);
}

// Every cell against its block's small cell, in storage order: the result
// is written once, front to back.  With DivideBy (small a divisor table,
// divide_walk) *nan_seen is set when a big cell is NaN.
template <class Op>
void tiling_spread(const Tiling &t, const double *big, const double *small, double *out, Op op,
                   bool *nan_seen = nullptr) {
  odometer_spread(t.shape(), big, small, out, op, nan_seen);
}

// The tiling of t's digits from `low` up: the walk over the runs that its
// lower digits span.
inline Tiling digits_from(const Tiling &t, int low) {
  Tiling u;
  u.digits = t.digits > low ? t.digits - low : 0;
  for (int i = low; i < t.digits; ++i) {
    u.weight[i - low] = t.weight[i];
    u.count[i - low] = t.count[i];
    u.block[i - low] = t.block[i];
  }
  return u;
}

// Every cell onto its block's result cell, in storage order, which within a
// block is the order of its offsets.  out holds the rule's starting value.
// The walk runs over all digits but the lowest, and each step takes a run
// of count[0] neighbouring cells: where the lowest digit says which block,
// the run updates as many neighbouring result cells element by element (no
// chain of dependent operations forms), and runs that repeat onto the same
// cells fold as periods; else the run is one chain onto one result cell.
// The runs of one step of the next digit then belong to neighbouring
// blocks: long ones fold side by side, short ones one after another, and
// the processor overlaps their chains.
template <class Op>
void tiling_collapse(const Tiling &t, const double *big, double *out, Op op) {
  const Tiling upper = digits_from(t, 1);
  const int64_t run = t.digits > 0 ? t.count[0] : 1;
  if (t.digits >= 2 && t.block[0] && !t.block[1]) {
    // The runs repeat onto the same result cells: each step of a walk over
    // the digits above the second one folds count[1] periods.
    const Tiling above = digits_from(t, 2);
    const int64_t periods = t.count[1], span = run * periods;
    odometer_walk(above.shape(), [=](int64_t c, int64_t r) {
      fold_periods(big + c * span, static_cast<size_t>(run), static_cast<size_t>(periods), out + r * run, op);
    });
    return;
  }
  if (t.digits == 0 || t.block[0]) {
    odometer_walk(upper.shape(), [=](int64_t c, int64_t r) {
      fold_each(big + c * run, static_cast<size_t>(run), out + r * run, op);
    });
    return;
  }
  size_t cells = 1;
  for (int i = 0; i < t.digits; ++i) cells *= static_cast<size_t>(t.count[i]);
  if (t.digits >= 2 && t.block[1] && collapse_side_by_side(static_cast<size_t>(run), cells)) {
    // A walk over the digits above the second one: each step folds
    // count[1] runs onto as many neighbouring result cells (the second
    // digit is the lowest block digit, so its small stride is 1).
    const Tiling above = digits_from(t, 2);
    const int64_t runs = t.count[1], span = run * runs;
    odometer_walk(above.shape(), [=](int64_t c, int64_t r) {
      fold_runs(big + c * span, static_cast<size_t>(run), static_cast<size_t>(runs), out + r * runs, op);
    });
    return;
  }
  odometer_walk(upper.shape(), [=](int64_t c, int64_t r) {
    const double *b = big + c * run;
    double acc = out[r];
    for (int64_t x = 0; x < run; ++x) acc = op(acc, b[x]);
    out[r] = acc;
  });
}

}  // namespace potable

#endif
