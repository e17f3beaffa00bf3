// What the block walks of the pattern and split maps do with each block:
// spread its small cell over it, or collapse it onto its small cell.  The
// walks call begin(g, s), then cell(g, p, fresh) for each big cell p of
// block s in map order, then end(g, s); fresh says that no earlier visit
// wrote p.  g is the lane: a walk may keep several blocks going in lockstep,
// each in a lane of its own.
#ifndef POTABLE_BLOCKS_H
#define POTABLE_BLOCKS_H

#include "tables/cellops.h"

#include <cstddef>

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

// out[x] = op(out[x], big[x]) for x < n: one operation on each of n
// neighbouring result cells.  The result never overlaps the table, which
// lets the loop vectorise.
template <class Op>
void fold_each(const double *__restrict big, size_t n, double *__restrict out, Op op) {
  for (size_t x = 0; x < n; ++x) out[x] = op(out[x], big[x]);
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

}  // namespace potable

#endif
