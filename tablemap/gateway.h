// The gateways of the nine index-map modules, one per family and
// direction, each templated on the cell operation.  Every argument is
// checked before the result exists, except the full map's values, which
// are checked by the kernel's own pass (the result is dropped on a bad one)
// and the pattern walk's reach, which only the walk can find.
#ifndef POTABLE_TABLEMAP_GATEWAY_H
#define POTABLE_TABLEMAP_GATEWAY_H

#include "checks.h"
#include "tablemap/full.h"
#include "tablemap/pattern.h"
#include "tablemap/split.h"
#include "tablemap/tiling.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace potable {

enum { in_big = 0, in_small = 1, in_flag = 1, in_map = 2 };

namespace detail {

// Calls f with the marginalisation rule that the flag selects.
template <class F>
void with_rule(bool max, F f) {
  if (max)
    f(Max{});
  else
    f(Sum{});
}

// A new real double array shaped like a (zero-filled; every cell is written).
inline mxArray *shaped_like(const mxArray *a) {
  return mxCreateNumericArray(mxGetNumberOfDimensions(a), mxGetDimensions(a), mxDOUBLE_CLASS, mxREAL);
}

[[noreturn]] inline void bad_full_value(const Gate &gate, mxArray *out, const int32_t *map, size_t at,
                                        size_t cells, const char *of) {
  if (out) mxDestroyArray(out);
  if (map[at] < 0) gate.fail("mapRange", "map value %d at element %zu is negative", map[at], at + 1);
  gate.fail("mapRange", "map value %d at element %zu is beyond %s %zu cells", map[at], at + 1, of, cells);
}

struct SplitMap {
  const int32_t *base, *diff;
  size_t ns, nd;
};

inline SplitMap read_split(const Gate &gate, const mxArray *map) {
  SplitMap m;
  const mxArray *f = gate.field(map, "small", "the split map");
  m.base = gate.int32_data(f, "the split map's small field");
  m.ns = mxGetNumberOfElements(f);
  f = gate.field(map, "diff", "the split map");
  m.diff = gate.int32_data(f, "the split map's diff field");
  m.nd = mxGetNumberOfElements(f);
  return m;
}

// Every base + offset must name a cell of the n-cell big table.
inline void check_split_reach(const Gate &gate, const SplitMap &m, size_t n) {
  if (m.ns == 0 || m.nd == 0) return;
  const Extremes b = extremes(m.base, m.ns), d = extremes(m.diff, m.nd);
  const int64_t lo = int64_t{b.lo} + d.lo, hi = int64_t{b.hi} + d.hi;
  if (lo < 0)
    gate.fail("mapRange", "block %zu (base %d) plus offset %d (element %zu of diff) is %lld, below 0",
              b.at_lo + 1, b.lo, d.lo, d.at_lo + 1, static_cast<long long>(lo));
  if (hi >= 0 && static_cast<uint64_t>(hi) >= n)
    gate.fail("mapRange",
              "block %zu (base %d) plus offset %d (element %zu of diff) is %lld, beyond the big table's %zu cells",
              b.at_hi + 1, b.hi, d.hi, d.at_hi + 1, static_cast<long long>(hi), n);
}

inline void need_small(const Gate &gate, size_t have, size_t need, const char *walk) {
  if (have < need)
    gate.fail("smallLength", "the small table has %zu cells but %s pairs %zu with it", have, walk, need);
}

// Offsets of a pattern map: none negative, none beyond the big table.
inline int32_t check_pattern_offsets(const Gate &gate, const int32_t *map, size_t k, size_t n) {
  const Extremes e = extremes(map, k);
  if (e.lo < 0) gate.fail("mapRange", "pattern offset %d at element %zu is negative", e.lo, e.at_lo + 1);
  if (static_cast<size_t>(e.hi) >= n)
    gate.fail("mapRange", "pattern offset %d at element %zu is beyond the big table's %zu cells", e.hi,
              e.at_hi + 1, n);
  return e.hi;
}

// Runs the pattern walk with a visited mask of n bytes; on a failed walk
// releases everything and raises.
template <class Visit>
PatternStop run_pattern_walk(const Gate &gate, mxArray *out, const int32_t *map, size_t k, int32_t hi,
                             size_t n, size_t q, Visit &visit, unsigned char **mask_out) {
  unsigned char *mask = static_cast<unsigned char *>(std::calloc(n ? n : 1, 1));
  if (!mask) {
    mxDestroyArray(out);
    gate.fail("outOfMemory", "no memory for the visited mask of %zu cells", n);
  }
  const PatternStop stop = pattern_walk(map, k, hi, n, q, mask, visit);
  if (stop.kind != PatternStop::done) {
    std::free(mask);
    mxDestroyArray(out);
    if (stop.kind == PatternStop::no_start)
      gate.fail("walkRange",
                "the pattern walk finds no unvisited big cell to start block %zu of %zu: "
                "the blocks overlap or the map lacks offset 0",
                stop.block + 1, q);
    gate.fail("walkRange",
              "block %zu of the pattern walk starts at offset %zu, where the map's offset %d reaches %zu, "
              "beyond the big table's %zu cells",
              stop.block + 1, stop.start, hi, stop.start + static_cast<size_t>(hi), n);
  }
  *mask_out = mask;
  return stop;
}

}  // namespace detail

// ---- full maps -------------------------------------------------------------

template <class Op>
void spread_full_gateway(const char *module, mxArray *plhs[], int nrhs, const mxArray *prhs[], Op op) {
  const Gate gate(module);
  gate.need_inputs(nrhs, 3);
  const double *big = gate.real_double(prhs[in_big], "the big table");
  const double *small = gate.real_double(prhs[in_small], "the small table");
  const int32_t *map = gate.int32_data(prhs[in_map], "the full map");
  const size_t n = mxGetNumberOfElements(prhs[in_big]);
  const size_t m = mxGetNumberOfElements(prhs[in_small]);
  const size_t k = mxGetNumberOfElements(prhs[in_map]);

  if (k == 1) {  // one small cell for every big cell
    if (map[0] < 0 || static_cast<size_t>(map[0]) >= m)
      detail::bad_full_value(gate, nullptr, map, 0, m, "the small table's");
    mxArray *out = detail::shaped_like(prhs[in_big]);
    spread_one(big, n, small[map[0]], mxGetPr(out), op);
    plhs[0] = out;
    return;
  }
  if (k < n)
    gate.fail("mapLength", "the full map has %zu elements but the big table has %zu cells; "
              "expected one element per big cell, or a single element", k, n);
  mxArray *out = detail::shaped_like(prhs[in_big]);
  const size_t bad = full_spread(big, small, m, map, n, mxGetPr(out), op);
  if (bad != n) detail::bad_full_value(gate, out, map, bad, m, "the small table's");
  plhs[0] = out;
}

inline void collapse_full_gateway(const char *module, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
  const Gate gate(module);
  gate.need_inputs(nrhs, 3);
  const double *big = gate.real_double(prhs[in_big], "the big table");
  const bool max = gate.max_flag(prhs[in_flag], "the max flag");
  const int32_t *map = gate.int32_data(prhs[in_map], "the full map");
  const size_t n = mxGetNumberOfElements(prhs[in_big]);
  const size_t k = mxGetNumberOfElements(prhs[in_map]);
  // The result has one cell per map row, whatever values the map holds.
  const size_t rows = mxGetM(prhs[in_map]);
  if (k > n)
    gate.fail("mapLength", "the full map has %zu elements but the big table only %zu cells", k, n);

  mxArray *out = mxCreateDoubleMatrix(rows, 1, mxREAL);
  // Both rules start from the zeros of the new column.
  const size_t bad = max ? full_collapse(big, map, k, mxGetPr(out), rows, Max{})
                         : full_collapse(big, map, k, mxGetPr(out), rows, Sum{});
  if (bad != k) detail::bad_full_value(gate, out, map, bad, rows, "the map's rows, the result's");
  plhs[0] = out;
}

// ---- pattern maps ----------------------------------------------------------

template <class Op>
void spread_pattern_gateway(const char *module, mxArray *plhs[], int nrhs, const mxArray *prhs[], Op op) {
  const Gate gate(module);
  gate.need_inputs(nrhs, 3);
  const double *big = gate.real_double(prhs[in_big], "the big table");
  const double *small = gate.real_double(prhs[in_small], "the small table");
  const int32_t *map = gate.int32_data(prhs[in_map], "the pattern map");
  const size_t n = mxGetNumberOfElements(prhs[in_big]);
  const size_t m = mxGetNumberOfElements(prhs[in_small]);
  const size_t k = mxGetNumberOfElements(prhs[in_map]);
  if (k == 0) gate.fail("emptyMap", "the pattern map is empty; expected the offsets of one block");
  const size_t q = n / k;

  if (k == 1) {  // every block one cell: small cell j is big cell j
    detail::need_small(gate, m, n, "the one-element pattern map");
    mxArray *out = detail::shaped_like(prhs[in_big]);
    pattern_each(big, small, n, mxGetPr(out), op);
    plhs[0] = out;
    return;
  }
  if (q == 1) {  // one block: the whole table against small cell 0
    detail::need_small(gate, m, 1, "a single block");
    mxArray *out = detail::shaped_like(prhs[in_big]);
    spread_one(big, n, small[0], mxGetPr(out), op);
    plhs[0] = out;
    return;
  }
  if (q == 0) {  // no block fits: nothing changes
    plhs[0] = mxDuplicateArray(prhs[in_big]);
    return;
  }
  const int32_t hi = detail::check_pattern_offsets(gate, map, k, n);
  detail::need_small(gate, m, q, "the pattern walk");

  mxArray *out = detail::shaped_like(prhs[in_big]);
  double *o = mxGetPr(out);
  Tiling tiling;
  if (pattern_tiling(map, k, n, &tiling)) {  // the walk would find these blocks
    tiling_spread(tiling, big, small, o, op);
    plhs[0] = out;
    return;
  }
  SpreadBlock<Op> visit{big, small, o, op};
  unsigned char *mask;
  const PatternStop stop = detail::run_pattern_walk(gate, out, map, k, hi, n, q, visit, &mask);
  if (stop.written < n) pattern_copy_unwritten(big, mask, n, o);
  std::free(mask);
  plhs[0] = out;
}

inline void collapse_pattern_gateway(const char *module, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
  const Gate gate(module);
  gate.need_inputs(nrhs, 3);
  const double *big = gate.real_double(prhs[in_big], "the big table");
  const bool max = gate.max_flag(prhs[in_flag], "the max flag");
  const int32_t *map = gate.int32_data(prhs[in_map], "the pattern map");
  const size_t n = mxGetNumberOfElements(prhs[in_big]);
  const size_t k = mxGetNumberOfElements(prhs[in_map]);
  if (k == 0) gate.fail("emptyMap", "the pattern map is empty; expected the offsets of one block");
  const size_t q = n / k;

  if (k == 1) {  // every block one cell: the marginal is the table itself
    plhs[0] = mxDuplicateArray(prhs[in_big]);
    return;
  }
  if (q == 1) {
    mxArray *out = mxCreateDoubleMatrix(1, 1, mxREAL);
    detail::with_rule(max, [&](auto rule) { *mxGetPr(out) = pattern_fold_all(big, n, rule); });
    plhs[0] = out;
    return;
  }
  if (q == 0) {
    plhs[0] = mxCreateDoubleMatrix(0, 1, mxREAL);
    return;
  }
  const int32_t hi = detail::check_pattern_offsets(gate, map, k, n);

  // Both rules start from 0, as the new column does.
  mxArray *out = mxCreateDoubleMatrix(q, 1, mxREAL);
  double *o = mxGetPr(out);
  Tiling tiling;
  const bool tiles = pattern_tiling(map, k, n, &tiling);
  if (tiles && !tiling.contiguous_blocks()) {
    detail::with_rule(max, [&](auto rule) { tiling_collapse(tiling, big, o, rule); });
  } else if (tiles) {
    // Runs of neighbouring cells: several blocks at a time, from their starts.
    int32_t *bases = static_cast<int32_t *>(std::malloc(q * sizeof(int32_t)));
    if (!bases) {
      mxDestroyArray(out);
      gate.fail("outOfMemory", "no memory for the starts of %zu blocks", q);
    }
    tiling_bases(tiling, bases);
    detail::with_rule(max, [&](auto rule) {
      CollapseBlock<decltype(rule), split_lanes> visit{big, o, 0.0, rule};
      split_walk<split_lanes, true>(bases, q, map, k, visit);
    });
    std::free(bases);
  } else {
    unsigned char *mask = nullptr;
    detail::with_rule(max, [&](auto rule) {
      CollapseBlock<decltype(rule)> visit{big, o, 0.0, rule};
      detail::run_pattern_walk(gate, out, map, k, hi, n, q, visit, &mask);
    });
    std::free(mask);
  }
  plhs[0] = out;
}

// ---- split maps ------------------------------------------------------------

template <class Op>
void spread_split_gateway(const char *module, mxArray *plhs[], int nrhs, const mxArray *prhs[], Op op) {
  const Gate gate(module);
  gate.need_inputs(nrhs, 3);
  const double *big = gate.real_double(prhs[in_big], "the big table");
  const double *small = gate.real_double(prhs[in_small], "the small table");
  const detail::SplitMap map = detail::read_split(gate, prhs[in_map]);
  const size_t n = mxGetNumberOfElements(prhs[in_big]);
  const size_t m = mxGetNumberOfElements(prhs[in_small]);

  if (map.ns == 0 || map.nd == 0) {  // no block has a cell: nothing changes
    plhs[0] = mxDuplicateArray(prhs[in_big]);
    return;
  }
  detail::need_small(gate, m, map.ns, "the split map");
  // Blocks that cover every cell once can write a new array front to back;
  // any other layout is applied in place on a copy, visit after visit.
  Tiling tiling;
  if (split_tiling(map.base, map.ns, map.diff, map.nd, n, &tiling)) {
    mxArray *out = detail::shaped_like(prhs[in_big]);
    tiling_spread(tiling, big, small, mxGetPr(out), op);
    plhs[0] = out;
    return;
  }
  detail::check_split_reach(gate, map, n);
  mxArray *out = mxDuplicateArray(prhs[in_big]);
  double *o = mxGetPr(out);
  SpreadBlock<Op> visit{o, small, o, op};
  split_walk<1, false>(map.base, map.ns, map.diff, map.nd, visit);
  plhs[0] = out;
}

inline void collapse_split_gateway(const char *module, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
  const Gate gate(module);
  gate.need_inputs(nrhs, 3);
  const double *big = gate.real_double(prhs[in_big], "the big table");
  const bool max = gate.max_flag(prhs[in_flag], "the max flag");
  const detail::SplitMap map = detail::read_split(gate, prhs[in_map]);
  const size_t n = mxGetNumberOfElements(prhs[in_big]);
  Tiling tiling;
  const bool tiles = map.ns > 0 && map.nd > 0 && split_tiling(map.base, map.ns, map.diff, map.nd, n, &tiling);
  if (!tiles) detail::check_split_reach(gate, map, n);

  mxArray *out = mxCreateDoubleMatrix(map.ns, 1, mxREAL);
  double *o = mxGetPr(out);
  // The maximum starts just below zero here, unlike the other marginals.
  const double start = max ? -1e-20 : 0.0;
  detail::with_rule(max, [&](auto rule) {
    if (tiles && !tiling.contiguous_blocks()) {
      for (size_t s = 0; s < map.ns; ++s) o[s] = start;
      tiling_collapse(tiling, big, o, rule);
    } else {
      CollapseBlock<decltype(rule), split_lanes> visit{big, o, start, rule};
      split_walk<split_lanes, true>(map.base, map.ns, map.diff, map.nd, visit);
    }
  });
  plhs[0] = out;
}

}  // namespace potable

#endif
