// What the block walks of the pattern and split maps do with each block:
// spread its small cell over it, or collapse it onto its small cell.  The
// walks call begin(s), then cell(p, fresh) for each big cell p of block s
// in map order, then end(s); fresh says that no earlier visit wrote p.
#ifndef POTABLE_TABLEMAP_BLOCKS_H
#define POTABLE_TABLEMAP_BLOCKS_H

#include "potential/cellops.h"

#include <cstddef>

namespace potable {

// out[p] = op(current value of p, small[s]).  The current value is big[p]
// until p is first written, so out can be a new array (written once per
// cell, no copy of big beforehand) or a copy of big (every visit not fresh).
template <class Op>
struct SpreadBlock {
  const double *big;
  const double *small;
  double *out;
  Op op;
  double x = 0;

  void begin(size_t s) { x = small[s]; }
  void cell(size_t p, bool fresh) { out[p] = op(fresh ? big[p] : out[p], x); }
  void end(size_t) {}
};

// out[s] = the block's cells folded onto start in map order; the running
// value stays in a register for the whole block.
template <class Op>
struct CollapseBlock {
  const double *big;
  double *out;
  double start;
  Op op;
  double acc = 0;

  void begin(size_t) { acc = start; }
  void cell(size_t p, bool) { acc = op(acc, big[p]); }
  void end(size_t s) { out[s] = acc; }
};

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
