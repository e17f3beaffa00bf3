// SPDX-License-Identifier: BSD-3-Clause
// The odometer walk: every cell of a big table in storage order, paired with
// the cell of a small table over a subset of its dimensions, found by
// per-dimension counters and precomputed strides (no division per cell).
#ifndef POTABLE_ODOMETER_H
#define POTABLE_ODOMETER_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <type_traits>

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
// extents must fit in int32_t: the caller has checked it.  Neighbouring
// dimensions of the same kind merge into one (two small ones are then one
// small dimension of their product's extent, two others one other), which
// changes no pair the walk makes but lengthens its runs; so the innermost
// dimension's stride is 1 (a small dimension) or 0.
inline OdometerShape odometer_shape(const int32_t *big_extent, const int32_t *small_extent, size_t n) {
  OdometerShape s;
  int32_t small_stride = 1;
  for (size_t i = 0; i < n; ++i) {
    if (big_extent[i] >= 2) {
      const int32_t stride = small_extent[i] >= 2 ? small_stride : 0;
      if (s.n > 0 && (stride == 0) == (s.stride[s.n - 1] == 0)) {
        s.extent[s.n - 1] *= big_extent[i];  // a factor of the cell count, so it fits
      } else {
        s.extent[s.n] = big_extent[i];
        s.stride[s.n] = stride;
        ++s.n;
      }
    }
    small_stride *= small_extent[i];
  }
  return s;
}

// Dimensions from .. to-1 of s: the walk of the cells that those
// dimensions span (the lower ones fixed at 0), counted in its own cells.
inline OdometerShape odometer_dims(const OdometerShape &s, int from, int to) {
  OdometerShape d;
  for (int i = from; i < to; ++i) {
    d.extent[d.n] = s.extent[i];
    d.stride[d.n] = s.stride[i];
    ++d.n;
  }
  return d;
}

// One step of the walk's counters from dimension `first` on, carrying on
// wrap, with r the small cell's offset; false when every counter wrapped
// (the walk is done).
inline bool odometer_advance(const OdometerShape &s, int first, int32_t *counter, int64_t *r) {
  for (int i = first; i < s.n; ++i) {
    if (++counter[i] < s.extent[i]) {
      *r += s.stride[i];
      return true;
    }
    counter[i] = 0;
    *r -= static_cast<int64_t>(s.extent[i] - 1) * s.stride[i];
  }
  return false;
}

// Calls run(c, r, len, step) for the runs of the innermost dimension in
// storage order: big cells c .. c+len-1, paired with small cells r, r +
// step, ... (step 0 or 1).  The other dimensions advance once per run,
// carrying on wrap.  A run that returns bool stops the walk with false;
// the walk returns whether it went to the end.
template <class Run>
inline bool odometer_runs(const OdometerShape &s, Run &&run) {
  constexpr bool stops = std::is_same_v<decltype(run(int64_t{}, int64_t{}, int64_t{}, int64_t{})), bool>;
  auto go = [&run](int64_t c, int64_t r, int64_t len, int64_t step) {
    if constexpr (stops) {
      return run(c, r, len, step);
    } else {
      run(c, r, len, step);
      return true;
    }
  };
  if (s.n == 0) return go(int64_t{0}, int64_t{0}, int64_t{1}, int64_t{0});  // a single cell
  const int64_t len = s.extent[0], step = s.stride[0];
  int32_t counter[odometer_max_dims] = {};
  int64_t c = 0, r = 0;
  for (;;) {
    if (!go(c, r, len, step)) return false;
    c += len;
    if (!odometer_advance(s, 1, counter, &r)) return true;
  }
}

// The walk two dimensions at a time: calls block(c, r, a, sa, b, sb) for
// big cells c .. c + a*b - 1, cell c + i + a*j paired with small cell r +
// i*sa + j*sb (sa 0 or 1).  Dimensions of one kind are merged, so the two
// innermost alternate: a block holds a whole period of the first, which
// keeps short runs (a variable of two or three states) from paying the
// carry of every run.
template <class Block>
inline void odometer_blocks(const OdometerShape &s, Block &&block) {
  if (s.n < 2) {
    const int64_t a = s.n ? s.extent[0] : 1, sa = s.n ? s.stride[0] : 0;
    block(int64_t{0}, int64_t{0}, a, sa, int64_t{1}, int64_t{0});
    return;
  }
  const int64_t a = s.extent[0], sa = s.stride[0], b = s.extent[1], sb = s.stride[1], ab = a * b;
  int32_t counter[odometer_max_dims];  // only the walk's own (a small table's walk is a few)
  for (int i = 0; i < s.n; ++i) counter[i] = 0;
  int64_t c = 0, r = 0;
  for (;;) {
    block(c, r, a, sa, b, sb);
    c += ab;
    if (!odometer_advance(s, 2, counter, &r)) return;
  }
}

// Calls visit(c, r) for big cells c = 0, 1, ... in storage order, r being
// the small cell of c.
template <class Visit>
inline void odometer_walk(const OdometerShape &s, Visit &&visit) {
  odometer_runs(s, [&visit](int64_t c, int64_t r, int64_t len, int64_t step) {
    for (int64_t x = 0; x < len; ++x) visit(c + x, r + x * step);
  });
}

// Cells of the tile that odometer_tiles hands out: small enough to stay in
// the first-level cache beside the streams of a pass.
constexpr size_t odometer_tile = 2048;

// The walk's pairs a stretch at a time, for passes over a full map (one
// small cell per big cell): calls stretch(c, len, tile, r) for big cells c
// .. c+len-1 in storage order, big cell c + j being paired with small cell
// tile[j] + r.  The tile is the map of the lowest dimensions, as many as fit
// in it, made once; every stretch after the first is the same tile shifted
// by its first cell's small cell.  Lowest dimensions longer than a tile
// come in pieces of a tile of 0s or of 0, 1, 2, ...  A stretch that returns
// false stops the walk; returns whether it went to the end.
template <class Stretch>
inline bool odometer_tiles(const OdometerShape &s, Stretch &&stretch) {
  int low = 0;
  size_t t = 1;
  while (low < s.n && t * static_cast<size_t>(s.extent[low]) <= odometer_tile)
    t *= static_cast<size_t>(s.extent[low++]);
  int32_t tile[odometer_tile];
  if (low == 0) {
    const int32_t step = s.n > 0 ? s.stride[0] : 0;
    for (size_t j = 0; j < odometer_tile; ++j) tile[j] = step * static_cast<int32_t>(j);
    const int32_t *tp = tile;
    return odometer_runs(s, [&stretch, tp](int64_t c, int64_t r, int64_t len, int64_t st) {
      for (int64_t x = 0; x < len; x += static_cast<int64_t>(odometer_tile))
        if (!stretch(c + x, std::min(static_cast<int64_t>(odometer_tile), len - x), tp, r + x * st)) return false;
      return true;
    });
  }
  odometer_walk(odometer_dims(s, 0, low), [&tile](int64_t c, int64_t r) { tile[c] = static_cast<int32_t>(r); });
  const int32_t *tp = tile;
  const int64_t len = static_cast<int64_t>(t);
  const OdometerShape upper = odometer_dims(s, low, s.n);
  if (upper.n == 0) return stretch(int64_t{0}, len, tp, int64_t{0});
  // the upper walk's runs, one stretch per cell
  return odometer_runs(upper, [&stretch, tp, len](int64_t c, int64_t r, int64_t n, int64_t st) {
    for (int64_t x = 0; x < n; ++x)
      if (!stretch((c + x) * len, len, tp, r + x * st)) return false;
    return true;
  });
}

// ---- the walk with a stride for each of two operands ----------------------
// A product over the union of two domains, a quotient by a table in another
// variable order, a slice and a reordering are all one walk: the cells of a
// result in storage order, each paired with a cell of operand a and one of
// operand b, whose offsets follow from a stride per result dimension for
// each (0 where the operand does not vary along it).

struct PairShape {
  int n = 0;                          // dimensions kept, first fastest
  int32_t extent[odometer_max_dims];  // result extent, >= 2
  int32_t stride_a[odometer_max_dims];
  int32_t stride_b[odometer_max_dims];
};

// Appends a result dimension of extent e along which a moves by sa cells and
// b by sb.  One-state dimensions move nothing and are dropped; a dimension
// that continues the previous one in both operands (each stride the previous
// one times its extent) merges into it, which changes no pair the walk makes
// but lengthens its runs.  The product of the extents must fit in int32_t.
inline void pair_dim(PairShape *s, int32_t e, int32_t sa, int32_t sb) {
  if (e < 2) return;
  if (s->n > 0) {
    const int k = s->n - 1;
    const int64_t ext = s->extent[k];
    if (s->stride_a[k] * ext == sa && s->stride_b[k] * ext == sb) {
      s->extent[k] *= e;
      return;
    }
  }
  s->extent[s->n] = e;
  s->stride_a[s->n] = sa;
  s->stride_b[s->n] = sb;
  ++s->n;
}

// One step of the pair walk's counters from dimension `first` on, carrying
// on wrap, with ra and rb the operands' offsets; false when every counter
// wrapped (the walk is done).
inline bool pair_advance(const PairShape &s, int first, int32_t *counter, int64_t *ra, int64_t *rb) {
  for (int i = first; i < s.n; ++i) {
    if (++counter[i] < s.extent[i]) {
      *ra += s.stride_a[i];
      *rb += s.stride_b[i];
      return true;
    }
    counter[i] = 0;
    *ra -= static_cast<int64_t>(s.extent[i] - 1) * s.stride_a[i];
    *rb -= static_cast<int64_t>(s.extent[i] - 1) * s.stride_b[i];
  }
  return false;
}

// Calls run(c, ra, rb, len, sa, sb) for the runs of the innermost dimension
// in storage order: result cells c .. c+len-1, paired with cells ra, ra + sa,
// ... of a and rb, rb + sb, ... of b.  Both start at offsets a0 and b0 (a
// slice's fixed variables).  The other dimensions advance once per run.
template <class Run>
inline void pair_runs(const PairShape &s, int64_t a0, int64_t b0, Run &&run) {
  if (s.n == 0) {
    run(int64_t{0}, a0, b0, int64_t{1}, int64_t{0}, int64_t{0});  // a single cell
    return;
  }
  const int64_t len = s.extent[0], sa = s.stride_a[0], sb = s.stride_b[0];
  int32_t counter[odometer_max_dims] = {};
  int64_t c = 0, ra = a0, rb = b0;
  for (;;) {
    run(c, ra, rb, len, sa, sb);
    c += len;
    if (!pair_advance(s, 1, counter, &ra, &rb)) return;
  }
}

// Inner runs shorter than this (many small variables, or operands whose
// fastest variables differ) go a tile at a time: the lowest dimensions, up
// to pair_tile cells, are walked once into tables of offsets, and every
// tile after that is one loop over them.  (A product of 2^16 cells, 16
// variables of two states, by 32 cells over five of them: 75 us by runs of
// two, 29 us by tiles.)
constexpr int64_t pair_short_run = 8;
constexpr int64_t pair_tile = 1024;

// Dimensions from .. to-1 of s.
inline PairShape pair_dims(const PairShape &s, int from, int to) {
  PairShape d;
  for (int i = from; i < to; ++i) {
    d.extent[d.n] = s.extent[i];
    d.stride_a[d.n] = s.stride_a[i];
    d.stride_b[d.n] = s.stride_b[i];
    ++d.n;
  }
  return d;
}

// The pair walk a tile at a time where that lengthens its inner loop:
// the offsets of the lowest dimensions (up to pair_tile cells) go into ta
// and tb once, then tile(c, ra, rb, t, a_runs) is called for result cells
// c .. c+t-1, cell c + j paired with cells ra + ta[j] of a and rb + tb[j]
// of b (a_runs: ta[j] is j).  False (nothing done) where the lowest
// dimension alone fills a tile.
template <class Tile>
inline bool pair_tiles(const PairShape &shape, int32_t *ta, int32_t *tb, Tile &&tile) {
  int low = 0;
  int64_t t = 1;
  while (low < shape.n && t * shape.extent[low] <= pair_tile) t *= shape.extent[low++];
  if (low < 2) return false;
  bool a_runs = true;
  pair_runs(pair_dims(shape, 0, low), 0, 0, [&](int64_t c, int64_t ra, int64_t rb, int64_t len, int64_t sa, int64_t sb) {
    for (int64_t x = 0; x < len; ++x) {
      ta[c + x] = static_cast<int32_t>(ra + x * sa);
      tb[c + x] = static_cast<int32_t>(rb + x * sb);
      a_runs &= ta[c + x] == c + x;
    }
  });
  if (low == shape.n) {
    tile(int64_t{0}, int64_t{0}, int64_t{0}, t, a_runs);
    return true;
  }
  pair_runs(pair_dims(shape, low, shape.n), 0, 0,
            [&](int64_t c, int64_t ra, int64_t rb, int64_t len, int64_t sa, int64_t sb) {
              for (int64_t x = 0; x < len; ++x) tile((c + x) * t, ra + x * sa, rb + x * sb, t, a_runs);
            });
  return true;
}

// The same walk two dimensions at a time: calls block(c, ra, rb, a, sa, sb,
// b, ta, tb) for result cells c .. c + a*b - 1, cell c + i + a*j paired with
// cells ra + i*sa + j*ta of a and rb + i*sb + j*tb of b, so that a short
// innermost dimension does not pay the carry of every run.
template <class Block>
inline void pair_blocks(const PairShape &s, int64_t a0, int64_t b0, Block &&block) {
  if (s.n < 2) {
    const int64_t a = s.n ? s.extent[0] : 1, sa = s.n ? s.stride_a[0] : 0, sb = s.n ? s.stride_b[0] : 0;
    block(int64_t{0}, a0, b0, a, sa, sb, int64_t{1}, int64_t{0}, int64_t{0});
    return;
  }
  const int64_t a = s.extent[0], sa = s.stride_a[0], sb = s.stride_b[0];
  const int64_t b = s.extent[1], ta = s.stride_a[1], tb = s.stride_b[1], ab = a * b;
  int32_t counter[odometer_max_dims] = {};
  int64_t c = 0, ra = a0, rb = b0;
  for (;;) {
    block(c, ra, rb, a, sa, sb, b, ta, tb);
    c += ab;
    if (!pair_advance(s, 2, counter, &ra, &rb)) return;
  }
}

}  // namespace potable

#endif
