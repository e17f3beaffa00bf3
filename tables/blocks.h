// SPDX-License-Identifier: BSD-3-Clause
// What the block walks of the pattern and split maps do with each block:
// spread its small cell over it, or collapse it onto its small cell.  The
// walks call begin(g, s), then cell(g, p, fresh) for each big cell p of
// block s in map order, then end(g, s); fresh says that no earlier visit
// wrote p.  g is the lane: a walk may keep several blocks going in lockstep,
// each in a lane of its own.
#ifndef POTABLE_BLOCKS_H
#define POTABLE_BLOCKS_H

#include "tables/cellops.h"
#include "tables/odometer.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <type_traits>

namespace potable {

// out[p] = op(current value of p, small[s]).  The current value is big[p]
// until p is first written, so out can be a new array (written once per
// cell, no copy of big beforehand) or a copy of big (every visit not fresh).
template <class Op, size_t Lanes = 1>
struct SpreadBlock {
  const double *big;
  const double *small;
  double *out;
  Op op;
  double x[Lanes] = {};

  void begin(size_t g, size_t s) { x[g] = small[s]; }
  void cell(size_t g, size_t p, bool fresh) { out[p] = op(fresh ? big[p] : out[p], x[g]); }
  void end(size_t, size_t) {}
};

// out[s] = the block's cells folded onto start in map order; the running
// values stay in registers for the whole block.
template <class Op, size_t Lanes = 1>
struct CollapseBlock {
  const double *big;
  double *out;
  double start;
  Op op;
  double acc[Lanes] = {};

  void begin(size_t g, size_t) { acc[g] = start; }
  void cell(size_t g, size_t p, bool) { acc[g] = op(acc[g], big[p]); }
  void end(size_t g, size_t s) { out[s] = acc[g]; }
};

// A run of cells that folds onto one result cell is one chain of dependent
// operations, which stalls on its own latency once the run is longer than
// the processor can look ahead (a few dozen cells): from collapse_side_run
// on the walks fold several runs side by side (fold_runs), each still in
// storage order; below it they take runs one at a time and let the
// processor overlap neighbouring chains itself.  A table beyond
// collapse_near_cells comes from memory, where one pass in storage order
// reads faster than interleaved streams of short runs: there side by side
// starts at collapse_far_run (at 2^24 cells, runs of 64 side by side took
// a fifth longer than one at a time).
constexpr size_t collapse_side_run = 32;
constexpr size_t collapse_far_run = 128;
constexpr size_t collapse_near_cells = size_t{1} << 22;

// Whether runs of `run` cells of a table of `cells` cells fold side by side.
inline bool collapse_side_by_side(size_t run, size_t cells) {
  return run >= (cells <= collapse_near_cells ? collapse_side_run : collapse_far_run);
}

namespace detail {

// Cells of a cache line, and how far ahead of its reads, in cells, a fold
// side by side asks for each of its runs' lines.
constexpr size_t fold_line_cells = 8;
constexpr size_t fold_prefetch_ahead = 1024;

// A hint to load the line of p + cells (which need not be in the table: a
// prefetch never faults, and the address is formed as an integer).
inline void prefetch_ahead(const double *p, size_t cells) {
  __builtin_prefetch(reinterpret_cast<const void *>(reinterpret_cast<uintptr_t>(p) + cells * sizeof(double)));
}

// K runs of len cells each, one after another from big on, run g folding
// onto out[at(g)] (K distinct result cells): K chains side by side, each
// taking its run in storage order.  Interleaved streams of short runs defeat
// the processor's own prefetching of a table that is not in cache (they
// read it at half the speed of one pass without the hints).
template <size_t K, class At, class Op>
void fold_runs_by(const double *big, size_t len, double *out, At at, Op op) {
  double acc[K];
  for (size_t g = 0; g < K; ++g) acc[g] = out[at(g)];
  size_t x = 0;
  for (; x + fold_line_cells <= len; x += fold_line_cells) {
    for (size_t g = 0; g < K; ++g) prefetch_ahead(big + g * len + x, fold_prefetch_ahead);
    for (size_t y = x; y < x + fold_line_cells; ++y)
      for (size_t g = 0; g < K; ++g) acc[g] = op(acc[g], big[g * len + y]);
  }
  for (; x < len; ++x)
    for (size_t g = 0; g < K; ++g) acc[g] = op(acc[g], big[g * len + x]);
  for (size_t g = 0; g < K; ++g) out[at(g)] = acc[g];
}

}  // namespace detail

// runs runs of len cells each, one after another from big on, run i onto
// out[i]: eight chains side by side, the runs left over four, two and one
// at a time.
template <class Op>
void fold_runs(const double *big, size_t len, size_t runs, double *out, Op op) {
  const auto same = [](size_t g) { return g; };
  size_t i = 0;
  for (; i + 8 <= runs; i += 8) detail::fold_runs_by<8>(big + i * len, len, out + i, same, op);
  if (i + 4 <= runs) {
    detail::fold_runs_by<4>(big + i * len, len, out + i, same, op);
    i += 4;
  }
  if (i + 2 <= runs) {
    detail::fold_runs_by<2>(big + i * len, len, out + i, same, op);
    i += 2;
  }
  if (i < runs) detail::fold_runs_by<1>(big + i * len, len, out + i, same, op);
}

// out[x] = op(out[x], big[x]) for x < n: one operation on each of n
// neighbouring result cells.  The result never overlaps the table, which
// lets the loop vectorise.
template <class Op>
void fold_each(const double *__restrict big, size_t n, double *__restrict out, Op op) {
  for (size_t x = 0; x < n; ++x) out[x] = op(out[x], big[x]);
}

namespace detail {

template <size_t R, class Op>
void fold_periods_of(const double *big, size_t p, double *out, Op op) {
  double acc[R];
  for (size_t x = 0; x < R; ++x) acc[x] = out[x];
  for (size_t k = 0; k < p; ++k, big += R)
    for (size_t x = 0; x < R; ++x) acc[x] = op(acc[x], big[x]);
  for (size_t x = 0; x < R; ++x) out[x] = acc[x];
}

// K periods of r cells at once, each result cell taking them in order.
template <size_t K, class Op>
void fold_periods_by(const double *big, size_t r, double *__restrict out, Op op) {
  for (size_t x = 0; x < r; ++x) {
    double acc = out[x];
    for (size_t k = 0; k < K; ++k) acc = op(acc, big[k * r + x]);
    out[x] = acc;
  }
}

}  // namespace detail

// Periods at least this long fold several at a time.
constexpr size_t fold_wide_period = 2048;

// p periods of r cells each onto the same r result cells, cell x of each
// period onto out[x], periods in order: a collapse onto the big table's
// fastest variables.  Short periods keep the r running values in registers
// (r chains side by side); longer ones update out element by element, and
// from fold_wide_period on eight periods at a time, so that the result
// cells, too many to stay in the first-level cache beside the table's
// stream, are read and written once per eight periods.
template <class Op>
void fold_periods(const double *big, size_t r, size_t p, double *out, Op op) {
  switch (r) {
    case 1: return detail::fold_periods_of<1>(big, p, out, op);
    case 2: return detail::fold_periods_of<2>(big, p, out, op);
    case 3: return detail::fold_periods_of<3>(big, p, out, op);
    case 4: return detail::fold_periods_of<4>(big, p, out, op);
    case 5: return detail::fold_periods_of<5>(big, p, out, op);
    case 6: return detail::fold_periods_of<6>(big, p, out, op);
    case 7: return detail::fold_periods_of<7>(big, p, out, op);
    case 8: return detail::fold_periods_of<8>(big, p, out, op);
    default:
      break;
  }
  size_t k = 0;
  if (r >= fold_wide_period)
    for (; k + 8 <= p; k += 8) detail::fold_periods_by<8>(big + k * r, r, out, op);
  for (; k < p; ++k) fold_each(big + k * r, r, out, op);
}

// out[j] = op(big[j], f) for every cell: one small cell for the whole table.
template <class Op>
void spread_one(const double *big, size_t n, double f, double *out, Op op) {
  for (size_t j = 0; j < n; ++j) out[j] = op(big[j], f);
}

// The one divisor is tested once: a zero divisor divides by 1.
inline void spread_one(const double *big, size_t n, double f, double *out, Divide) {
  const double d = divides(f) ? f : 1.0;
  for (size_t j = 0; j < n; ++j) out[j] = big[j] / d;
}

// ---- quotients through a divisor table -----------------------------------

// Divides by an entry of a divisor table, to which the zero rule was
// applied when the table was made.
struct DivideBy {
  double operator()(double big, double d) const { return big / d; }
};

// The divisor of each of m small cells, or 1 where the zero rule leaves the
// big cells alone; true when some divisor was replaced.
inline bool make_divisors(const double *small, size_t m, double *d) {
  bool replaced = false;
  for (size_t i = 0; i < m; ++i) {
    const bool used = divides(small[i]);
    d[i] = used ? small[i] : 1.0;
    replaced |= !used;
  }
  return replaced;
}

// Not 0 exactly when v is NaN: the bits of 1.0 or of 0.0.  OR-ed over a
// loop this becomes vector code, where a test OR-ed into a bool does not.
inline uint64_t nan_bits(double v) {
  const double d = v != v ? 1.0 : 0.0;
  uint64_t b;
  std::memcpy(&b, &d, sizeof b);
  return b;
}

// Whether any of v[0 .. n-1] is NaN.
inline bool any_nan(const double *v, size_t n) {
  uint64_t any = 0;
  for (size_t i = 0; i < n; ++i) any |= nan_bits(v[i]);
  return any != 0;
}

// Small tables with at most this many cells get a divisor table on the
// stack; bigger ones from the heap when the big table has at least
// divisor_table_ratio cells for each, so that the table costs little next
// to the walk.
constexpr size_t divisor_stack_cells = 512;
constexpr size_t divisor_table_ratio = 4;

// A quotient walk without a test per cell.  walk(op, divisors, nan_seen)
// divides every big cell by its small cell's entry of divisors with op, and
// with op DivideBy sets *nan_seen when a dividend it read was NaN.  It runs
// with DivideBy over a divisor table of the m small cells, which is exact
// because x / 1 is x bit for bit for every x but a signalling NaN (the
// division quiets it); so when the table replaced a divisor and the walk
// met a NaN dividend, it runs again with Divide over the small table
// itself, as it also does when no table is had.  Returns what the last
// walk returned.
template <class Walk>
auto divide_walk(Walk walk, const double *small, size_t m, size_t n) {
  double local[divisor_stack_cells];
  double *table = local;
  if (m > divisor_stack_cells)
    table = m <= n / divisor_table_ratio ? static_cast<double *>(std::malloc(m * sizeof(double))) : nullptr;
  bool nan_seen = false;
  // no small cell, no divisor to read: the table would stay unwritten
  if (!table || m == 0) return walk(Divide{}, small, &nan_seen);
  const bool replaced = make_divisors(small, m, table);
  auto done = walk(DivideBy{}, static_cast<const double *>(table), &nan_seen);
  if (table != local) std::free(table);
  if (replaced && nan_seen) return walk(Divide{}, small, &nan_seen);
  return done;
}

namespace detail {

// One run of a spread: out[x] = op(big[x], small[x]) (step 1) or op(big[x],
// small[0]) (step 0) for x < len; with Watch, the NaN bits of the big cells
// OR-ed.  Parameters that overlap nothing, so the loops need no test of
// overlap: short runs cost little more than long ones.
template <bool Watch, class Op>
inline uint64_t spread_run(const double *__restrict big, const double *__restrict small, int64_t step, int64_t len,
                           double *__restrict out, Op op) {
  uint64_t seen = 0;
  if (step) {
    for (int64_t x = 0; x < len; ++x) {
      if constexpr (Watch) seen |= nan_bits(big[x]);
      out[x] = op(big[x], small[x]);
    }
  } else {
    const double f = small[0];
    for (int64_t x = 0; x < len; ++x) {
      if constexpr (Watch) seen |= nan_bits(big[x]);
      out[x] = op(big[x], f);
    }
  }
  return seen;
}

}  // namespace detail

// Every big cell against its small cell as the odometer walk pairs them, in
// storage order: the result, a new table that overlaps neither input, is
// written once, front to back, a run of the walk at a time.  With DivideBy
// (small a divisor table, divide_walk) *nan_seen is set when a big cell is
// NaN.
template <class Op>
void odometer_spread(const OdometerShape &shape, const double *big, const double *small, double *out, Op op,
                     bool *nan_seen = nullptr) {
  constexpr bool watch = std::is_same_v<Op, DivideBy>;
  uint64_t nan = 0;
  odometer_runs(shape, [&](int64_t c, int64_t r, int64_t len, int64_t step) {
    nan |= detail::spread_run<watch>(big + c, small + r, step, len, out + c, op);
  });
  if (watch && nan_seen) *nan_seen |= nan != 0;
}

// The spread's walk(op, small, nan_seen) with its rule: a quotient through
// divide_walk, anything else as it is.
template <class Op, class Walk>
auto spread_with(Op op, Walk walk, const double *small, size_t m, size_t n) {
  if constexpr (std::is_same_v<Op, Divide>) {
    return divide_walk(walk, small, m, n);
  } else {
    bool nan = false;
    return walk(op, small, &nan);
  }
}

// Whether the results of a collapse by MaxFast are those of Max: they can
// differ only in the sign of a zero result, and only when some cell read
// is -0 (no start value is).  big and n cover every cell the walk read.
inline bool max_results_stand(const double *out, size_t m, const double *big, size_t n) {
  bool zero = false;
  for (size_t s = 0; s < m; ++s) zero |= out[s] == 0.0;
  if (!zero) return true;
  uint64_t negative_zero = 0;
  for (size_t j = 0; j < n; ++j) {
    uint64_t b;
    std::memcpy(&b, big + j, sizeof b);
    negative_zero |= b == (uint64_t{1} << 63);
  }
  return !negative_zero;
}

// The maximum of a collapse: walk(op) folds the table into the m cells of
// out, which hold start beforehand, and returns whether it completed.  The
// fast test runs first; the exact rule runs again from start only when the
// fast results might differ from it.
template <class Walk>
bool collapse_max(Walk walk, double *out, size_t m, double start, const double *big, size_t n) {
  if (!walk(MaxFast{})) return false;
  if (max_results_stand(out, m, big, n)) return true;
  std::fill(out, out + m, start);
  return walk(Max{});
}

// The collapse's walk(rule) with the rule the flag selects: the maximum
// through collapse_max, the sum as it is.
template <class Walk>
bool collapse_with(bool max, Walk walk, double *out, size_t m, double start, const double *big, size_t n) {
  if (max) return collapse_max(walk, out, m, start, big, n);
  return walk(Sum{});
}

}  // namespace potable

#endif
