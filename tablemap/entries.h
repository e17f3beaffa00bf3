// SPDX-License-Identifier: BSD-3-Clause
// The entries of the nine index-map kernels, one per family and direction:
// each checks the counts and map values it is handed, picks its path, owns
// its scratch, and reports a failure as a MapStatus.  No host types: the
// gateways, the tests and the benchmarks all call these.
//
// `make(fill)` is called once, after every check that needs no result has
// passed and before any scratch is taken, and returns the result's cells in
// the shape the caller chose, all 0 when fill is Fill::zeros (a failure
// reported after it leaves the caller to drop the result).  With
// Fill::written the entry writes every cell.  Spreads write all n cells of
// a result shaped like the big table; marginals one cell per block.
#ifndef POTABLE_TABLEMAP_ENTRIES_H
#define POTABLE_TABLEMAP_ENTRIES_H

#include "tablemap/full.h"
#include "tablemap/pattern.h"
#include "tablemap/split.h"
#include "tablemap/tiling.h"
#include "tables/fill.h"
#include "tables/scratch.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace potable {

struct MapStatus {
  enum Code {
    ok,
    full_length,       // spread: count k against n
    full_short,        // collapse: count k above n
    full_value,        // value at element `at`, outside 0 .. cells-1
    empty_pattern,
    pattern_offset,    // offset `value` at element `at`, below 0 or not below cells
    small_length,      // the small table has `count` cells, `walk` needs `need`
    walk_no_start,     // block `block` of `count`
    walk_past_end,     // block `block` starts at `start`, reach `value`
    split_reach,       // block `block` (base `value`) + offset `offset` (diff `at`) = `sum`
    walk_overlap,      // the walk's `count` blocks of `need` cells reach only `reached` cells
    out_of_memory,     // for `walk`, `count` `noun`s
  } code = ok;
  // On success, what the arguments left to a lenient rule, each worth a
  // warning: a full map longer than the big table (read up to its length),
  // cells that no block reaches (left as they are, or out of a marginal),
  // blocks that share cells (each visit counts), a single block standing
  // for the whole table, a full map whose values stop short of its last
  // row (the rows past them stay 0).
  enum Note : unsigned { long_map = 1, unreached = 2, overlap = 4, single_block = 8, empty_rows = 16 };
  unsigned notes = 0;
  size_t reached = 0;  // unreached by a pattern walk: the cells it reached; empty_rows: the rows filled
  const char *walk = nullptr, *noun = nullptr;
  size_t at = 0, block = 0, start = 0, count = 0, need = 0, cells = 0;
  int64_t value = 0, offset = 0, sum = 0;
};

namespace detail {

// A result that is a copy of the big table: where the blocks change
// nothing, or are single cells.
template <class Make>
double *unchanged(const double *big, size_t n, Make &make) {
  double *out = make(Fill::written);
  if (n) std::memcpy(out, big, n * sizeof(double));
  return out;
}

inline MapStatus map_status(MapStatus::Code code) {
  MapStatus s;
  s.code = code;
  return s;
}

inline MapStatus noted(unsigned notes) {
  MapStatus s;
  s.notes = notes;
  return s;
}

// The notes of a full collapse whose k map values reach up to top, of
// `rows` result rows: a map of a pair reaches every row, while a flattened
// one (one row per big cell) leaves all but the first few at 0.
inline MapStatus full_collapse_noted(unsigned notes, size_t k, int64_t top, size_t rows) {
  MapStatus s = noted(notes);
  if (k > 0 && static_cast<uint64_t>(top) + 1 < rows) {
    s.notes |= MapStatus::empty_rows;
    s.reached = static_cast<size_t>(top) + 1;
  }
  return s;
}

// A pattern map on the single-block path stands for one block of the whole
// table: n offsets from 0 to n-1 (looked at only at its ends).
inline bool whole_block(const int32_t *map, size_t k, size_t n) {
  return k == n && map[0] == 0 && static_cast<size_t>(map[k - 1]) == n - 1;
}

// After a pattern walk of q blocks of k offsets that wrote `written`
// distinct cells of n: blocks that share a cell have no sound marginal or
// product, so they fail; cells left out are a note.
inline MapStatus walk_coverage(size_t written, size_t q, size_t k, size_t n) {
  MapStatus s;
  if (written < static_cast<uint64_t>(q) * k) {
    s.code = MapStatus::walk_overlap;
    s.count = q;
    s.need = k;
    s.reached = written;
    s.cells = n;
  } else if (written < n) {
    s.notes = MapStatus::unreached;
    s.reached = written;
  }
  return s;
}

// Passes every visit on, counting the cells that an earlier visit reached.
template <class Visit>
struct CountingVisit {
  Visit &inner;
  unsigned char *mask;
  size_t again = 0;

  void begin(size_t g, size_t s) { inner.begin(g, s); }
  void cell(size_t g, size_t p, bool fresh) {
    again += mask[p];
    mask[p] = 1;
    inner.cell(g, p, fresh);
  }
  void end(size_t g, size_t s) { inner.end(g, s); }
};

// How the ns blocks of nd offsets of a split map that is not a recognised
// tiling, every cell within the table, meet its n cells.  The counts alone
// tell when they cannot be a partition; else sorted copies of the lists are
// one exactly when they tile (a tiling of 0 .. n-1 by translates is a
// mixed radix).  Where one list is short the other is nearly as long as
// the table, and rather than sort it the walk counts its cells in a mask:
// walk(mask) runs the walk, with a mask to count in or without (null).
// Without scratch memory there is no note.
template <class Walk>
unsigned split_cover(const int32_t *base, size_t ns, const int32_t *diff, size_t nd, size_t n, Walk walk) {
  const uint64_t visits = static_cast<uint64_t>(ns) * nd;
  if (visits < n) {
    walk(nullptr);
    return MapStatus::unreached;
  }
  if (visits > n) {
    walk(nullptr);
    return MapStatus::overlap;
  }
  Scratch scratch;
  constexpr size_t sort_min = 64;  // both lists at least this long: n log n would not pay
  if (ns >= sort_min && nd >= sort_min) {
    int32_t *b = static_cast<int32_t *>(scratch.get((ns + nd) * sizeof(int32_t)));
    walk(nullptr);
    if (!b) return 0;
    int32_t *d = b + ns;
    std::memcpy(b, base, ns * sizeof(int32_t));
    std::memcpy(d, diff, nd * sizeof(int32_t));
    std::sort(b, b + ns);
    std::sort(d, d + nd);
    Tiling t;
    return split_tiling(b, ns, d, nd, n, &t) ? 0u : unsigned{MapStatus::overlap};
  }
  unsigned char *mask = static_cast<unsigned char *>(scratch.zeroed(n));
  const size_t again = walk(mask);
  if (!mask) return 0;
  return again ? unsigned{MapStatus::overlap} : 0u;
}

inline MapStatus full_value(const int32_t *map, size_t at, size_t cells) {
  MapStatus s = map_status(MapStatus::full_value);
  s.at = at;
  s.value = map[at];
  s.cells = cells;
  return s;
}

inline bool small_short(size_t have, size_t need, const char *walk, MapStatus *s) {
  if (have >= need) return false;
  *s = map_status(MapStatus::small_length);
  s->count = have;
  s->need = need;
  s->walk = walk;
  return true;
}

// Offsets of a pattern map: none negative, none beyond the big table.
inline bool pattern_outside(const int32_t *map, size_t k, size_t n, int32_t *hi, MapStatus *s) {
  const Extremes e = extremes(map, k);
  *hi = e.hi;
  if (e.lo >= 0 && static_cast<size_t>(e.hi) < n) return false;
  *s = map_status(MapStatus::pattern_offset);
  s->at = e.lo < 0 ? e.at_lo : e.at_hi;
  s->value = e.lo < 0 ? e.lo : e.hi;
  s->cells = n;
  return true;
}

// Every base + offset must name a cell of the n-cell big table.
inline bool split_outside(const int32_t *base, size_t ns, const int32_t *diff, size_t nd, size_t n,
                          MapStatus *s) {
  if (ns == 0 || nd == 0) return false;
  const Extremes b = extremes(base, ns), d = extremes(diff, nd);
  const int64_t lo = int64_t{b.lo} + d.lo, hi = int64_t{b.hi} + d.hi;
  const bool low = lo < 0;
  if (!low && !(hi >= 0 && static_cast<uint64_t>(hi) >= n)) return false;
  *s = map_status(MapStatus::split_reach);
  s->block = low ? b.at_lo : b.at_hi;
  s->value = low ? b.lo : b.hi;
  s->offset = low ? d.lo : d.hi;
  s->at = low ? d.at_lo : d.at_hi;
  s->sum = low ? lo : hi;
  s->cells = n;
  return true;
}

// What a pattern walk with a visited mask leaves: its status, and when that
// is ok where it stopped and the mask (in scratch), which every path sets.
struct MaskWalk {
  MapStatus status;
  PatternStop stop;
  unsigned char *mask = nullptr;
};

// Runs the pattern walk with a visited mask of n bytes taken from scratch.
template <class Visit>
MaskWalk mask_walk(const int32_t *map, size_t k, int32_t hi, size_t n, size_t q, Visit &visit, Scratch *scratch) {
  MaskWalk w;
  w.mask = static_cast<unsigned char *>(scratch->zeroed(n));
  if (!w.mask) {
    w.status = map_status(MapStatus::out_of_memory);
    w.status.count = n;
    w.status.walk = "the visited mask of";
    w.status.noun = "cell";
    return w;
  }
  w.stop = pattern_walk(map, k, hi, n, q, w.mask, visit);
  if (w.stop.kind == PatternStop::done) return w;
  MapStatus &s = w.status;
  s = map_status(w.stop.kind == PatternStop::no_start ? MapStatus::walk_no_start : MapStatus::walk_past_end);
  s.block = w.stop.block;
  s.count = q;
  s.start = w.stop.start;
  s.value = hi;
  s.cells = n;
  return w;
}

}  // namespace detail

// ---- full maps -------------------------------------------------------------

// big (n cells) against small (m cells) through the k-element full map: one
// element per big cell, or a single element for all of them.
template <class Make, class Op>
MapStatus spread_full(const double *big, size_t n, const double *small, size_t m, const int32_t *map, size_t k,
                      Make make, Op op) {
  if (k == 1) {  // one small cell for every big cell
    if (map[0] < 0 || static_cast<size_t>(map[0]) >= m) return detail::full_value(map, 0, m);
    spread_one(big, n, small[map[0]], make(Fill::written), op);
    return MapStatus{};
  }
  if (k < n) {
    MapStatus s = detail::map_status(MapStatus::full_length);
    s.count = k;
    s.cells = n;
    return s;
  }
  // A longer map is read up to the table's length.
  const unsigned notes = k > n ? unsigned{MapStatus::long_map} : 0u;
  double *out = make(Fill::written);
  Tiling tiling;
  if (full_tiling(map, n, m, &tiling)) {  // the map of a pair: walked as its blocks
    spread_with(op, [&](auto o, const double *d, bool *nan) {
      tiling_spread(tiling, big, d, out, o, nan);
      return true;
    }, small, m, n);
    return detail::noted(notes);
  }
  const size_t bad = spread_with(op, [&](auto o, const double *d, bool *nan) {
    return full_spread(big, d, m, map, n, out, o, nan);
  }, small, m, n);
  if (bad != n) return detail::full_value(map, bad, m);
  return detail::noted(notes);
}

// The marginal of big onto `rows` cells through the k-element full map.
template <class Make>
MapStatus collapse_full(const double *big, size_t n, const int32_t *map, size_t k, size_t rows, Make make, bool max) {
  if (k > n) {
    MapStatus s = detail::map_status(MapStatus::full_short);
    s.count = k;
    s.cells = n;
    return s;
  }
  // The cells past the map's length are left out.
  const unsigned notes = k < n ? unsigned{MapStatus::unreached} : 0u;
  double *out = make(Fill::zeros);
  // Both rules start from the zeros of the new column.  The map of a pair
  // is matched with its tiling in a pass of its own and then walked as the
  // tiling, which costs less than reading it run by run beside the table.
  Tiling tiling;
  if (full_tiling_digits(map, k, rows, &tiling) && full_tiling_matches(map, tiling)) {
    collapse_with(max, [&](auto rule) {
      tiling_collapse(tiling, big, out, rule);
      return true;
    }, out, rows, 0.0, big, k);
    return detail::full_collapse_noted(notes, k, static_cast<int64_t>(tiling.small_cells()) - 1, rows);
  }
  size_t bad = k;
  int32_t top = -1;
  collapse_with(max, [&](auto rule) {
    bad = full_collapse(big, map, k, out, rows, rule, &top);
    return bad == k;
  }, out, rows, 0.0, big, k);
  if (bad != k) return detail::full_value(map, bad, rows);
  return detail::full_collapse_noted(notes, k, top, rows);
}

// ---- pattern maps ----------------------------------------------------------

// Blocks of a pattern map: n / k of them, none when the map is empty.
inline size_t pattern_blocks(size_t n, size_t k) { return k ? n / k : 0; }

template <class Make, class Op>
MapStatus spread_pattern(const double *big, size_t n, const double *small, size_t m, const int32_t *map, size_t k,
                         Make make, Op op) {
  if (k == 0) return detail::map_status(MapStatus::empty_pattern);
  const size_t q = n / k;
  MapStatus s;
  if (k == 1) {  // every block one cell: small cell j is big cell j
    if (detail::small_short(m, n, "the one-element pattern map", &s)) return s;
    pattern_each(big, small, n, make(Fill::written), op);
    return s;
  }
  if (q == 1) {  // one block: the whole table against small cell 0
    if (detail::small_short(m, 1, "a single block", &s)) return s;
    spread_one(big, n, small[0], make(Fill::written), op);
    if (m > 1 || !detail::whole_block(map, k, n)) s.notes = MapStatus::single_block;
    return s;
  }
  if (q == 0) {  // no block fits: nothing changes
    detail::unchanged(big, n, make);
    if (n) s.notes = MapStatus::unreached;
    return s;
  }
  // A map whose blocks tile the table has every offset in range: the range
  // is looked at only for the walk, a second pass over the map.
  Tiling tiling;
  const bool tiles = pattern_tiling(map, k, n, &tiling);
  int32_t hi = 0;
  if (!tiles && detail::pattern_outside(map, k, n, &hi, &s)) return s;
  if (detail::small_short(m, q, "the pattern walk", &s)) return s;

  // Every cell is written: by the walk, or after it from the big table.
  double *out = make(Fill::written);
  if (tiles) {  // the walk would find these blocks
    spread_with(op, [&](auto o, const double *d, bool *nan) {
      tiling_spread(tiling, big, d, out, o, nan);
      return true;
    }, small, q, n);
    return s;
  }
  SpreadBlock<Op> visit{big, small, out, op};
  Scratch scratch;
  const detail::MaskWalk w = detail::mask_walk(map, k, hi, n, q, visit, &scratch);
  if (w.status.code != MapStatus::ok) return w.status;
  if (w.stop.written < n) pattern_copy_unwritten(big, w.mask, n, out);
  return detail::walk_coverage(w.stop.written, q, k, n);
}

// The marginal over the pattern_blocks(n, k) blocks; with k = 1 that is the
// table itself.
template <class Make>
MapStatus collapse_pattern(const double *big, size_t n, const int32_t *map, size_t k, Make make, bool max) {
  if (k == 0) return detail::map_status(MapStatus::empty_pattern);
  const size_t q = n / k;
  MapStatus s;
  if (k == 1) {
    detail::unchanged(big, n, make);
    return s;
  }
  if (q == 1) {
    double *out = make(Fill::written);
    collapse_with(max, [&](auto rule) {
      *out = pattern_fold_all(big, n, rule);
      return true;
    }, out, 1, 0.0, big, n);
    if (!detail::whole_block(map, k, n)) s.notes = MapStatus::single_block;
    return s;
  }
  if (q == 0) {
    make(Fill::written);
    if (n) s.notes = MapStatus::unreached;
    return s;
  }
  Tiling tiling;
  const bool tiles = pattern_tiling(map, k, n, &tiling);  // then every offset is in range
  int32_t hi = 0;
  if (!tiles && detail::pattern_outside(map, k, n, &hi, &s)) return s;

  // Both rules start from 0, as the new column does.
  double *out = make(Fill::zeros);
  if (tiles) {
    collapse_with(max, [&](auto rule) {
      tiling_collapse(tiling, big, out, rule);
      return true;
    }, out, q, 0.0, big, n);
  } else {
    Scratch scratch;
    detail::MaskWalk w;
    if (max) {
      CollapseBlock<Max> visit{big, out, 0.0, Max{}};
      w = detail::mask_walk(map, k, hi, n, q, visit, &scratch);
    } else {
      CollapseBlock<Sum> visit{big, out, 0.0, Sum{}};
      w = detail::mask_walk(map, k, hi, n, q, visit, &scratch);
    }
    s = w.status.code == MapStatus::ok ? detail::walk_coverage(w.stop.written, q, k, n) : w.status;
  }
  return s;
}

// ---- split maps ------------------------------------------------------------

// Block s is base[s] + diff[0 .. nd-1], spread with small cell s.
template <class Make, class Op>
MapStatus spread_split(const double *big, size_t n, const double *small, size_t m, const int32_t *base, size_t ns,
                       const int32_t *diff, size_t nd, Make make, Op op) {
  MapStatus s;
  if (ns == 0 || nd == 0) {  // no block has a cell: nothing changes
    detail::unchanged(big, n, make);
    if (n) s.notes = MapStatus::unreached;
    return s;
  }
  if (detail::small_short(m, ns, "the split map", &s)) return s;
  // Blocks that cover every cell once are written front to back; any other
  // layout is applied in place on a copy of the big table in the result,
  // visit after visit (a copy costs less than finding the cells that no
  // block reaches).
  Tiling tiling;
  if (split_tiling(base, ns, diff, nd, n, &tiling)) {
    double *out = make(Fill::written);
    spread_with(op, [&](auto o, const double *d, bool *nan) {
      tiling_spread(tiling, big, d, out, o, nan);
      return true;
    }, small, ns, n);
    return s;
  }
  if (detail::split_outside(base, ns, diff, nd, n, &s)) return s;
  double *out = detail::unchanged(big, n, make);
  SpreadBlock<Op> visit{out, small, out, op};
  s.notes = detail::split_cover(base, ns, diff, nd, n, [&](unsigned char *mask) -> size_t {
    if (!mask) {
      split_walk<1, false>(base, ns, diff, nd, visit);
      return 0;
    }
    detail::CountingVisit<decltype(visit)> counting{visit, mask};
    split_walk<1, false>(base, ns, diff, nd, counting);
    return counting.again;
  });
  return s;
}

// The marginal onto ns cells, one per block.
template <class Make>
MapStatus collapse_split(const double *big, size_t n, const int32_t *base, size_t ns, const int32_t *diff, size_t nd,
                         Make make, bool max) {
  MapStatus s;
  Tiling tiling;
  const bool tiles = ns > 0 && nd > 0 && split_tiling(base, ns, diff, nd, n, &tiling);
  if (!tiles && detail::split_outside(base, ns, diff, nd, n, &s)) return s;
  // Every cell is written: the start values, or each block's once.
  double *out = make(Fill::written);
  // The maximum starts just below zero here, unlike the other marginals.
  const double start = max ? -1e-20 : 0.0;
  if (tiles) {
    for (size_t b = 0; b < ns; ++b) out[b] = start;
    collapse_with(max, [&](auto rule) {
      tiling_collapse(tiling, big, out, rule);
      return true;
    }, out, ns, start, big, n);
  } else if (ns == 0 || nd == 0) {
    for (size_t b = 0; b < ns; ++b) out[b] = start;
    if (n) s.notes = MapStatus::unreached;
  } else {
    // The blocks lie within the table, wherever the map puts them.
    collapse_with(max, [&](auto rule) {
      CollapseBlock<decltype(rule), split_lanes> visit{big, out, start, rule};
      s.notes = detail::split_cover(base, ns, diff, nd, n, [&](unsigned char *mask) -> size_t {
        if (!mask) {
          split_walk<split_lanes, true>(base, ns, diff, nd, visit);
          return 0;
        }
        detail::CountingVisit<decltype(visit)> counting{visit, mask};
        split_walk<split_lanes, true>(base, ns, diff, nd, counting);
        return counting.again;
      });
      return true;
    }, out, ns, start, big, n);
  }
  return s;
}

}  // namespace potable

#endif
