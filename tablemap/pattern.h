// SPDX-License-Identifier: BSD-3-Clause
// Pattern-map kernels: the offsets of one block from its first cell, the
// same for every block.  The walk finds each block's first cell itself, as
// the lowest big cell that no earlier block reached, with a visited mask.
#ifndef POTABLE_TABLEMAP_PATTERN_H
#define POTABLE_TABLEMAP_PATTERN_H

#include "tables/blocks.h"

#include <cstddef>
#include <cstdint>

namespace potable {

// Mask bits: a cell reached by the walk (it cannot start a block), and a
// cell written by it (later visits read the result, not the big table).
constexpr unsigned char pattern_reached = 1, pattern_written = 2;

struct PatternStop {
  enum Kind { done, no_start, past_end } kind = done;
  size_t block = 0;    // the block that could not be placed
  size_t start = 0;    // past_end: its first cell
  size_t written = 0;  // done: cells written at least once
};

// Walks blocks s = 0 .. q-1 over a big table of n cells with the k offsets
// of map, all in 0 .. hi (the caller has checked they are not negative).
// mask holds n zero bytes.  Stops before touching a cell when a block finds
// no first cell (no_start) or would reach past cell n-1 (past_end).
template <class Visit>
PatternStop pattern_walk(const int32_t *map, size_t k, int32_t hi, size_t n, size_t q,
                         unsigned char *mask, Visit &visit) {
  PatternStop stop;
  size_t c = 0, written = 0;
  for (size_t s = 0; s < q; ++s) {
    while (c < n && mask[c]) ++c;  // the cursor never moves back
    if (c == n) {
      stop.kind = PatternStop::no_start;
      stop.block = s;
      return stop;
    }
    if (static_cast<size_t>(hi) >= n - c) {
      stop.kind = PatternStop::past_end;
      stop.block = s;
      stop.start = c;
      return stop;
    }
    // The first cell is taken even when the map has no offset 0.
    mask[c] |= pattern_reached;
    visit.begin(0, s);
    for (size_t i = 0; i < k; ++i) {
      const size_t p = c + static_cast<size_t>(map[i]);
      const bool fresh = !(mask[p] & pattern_written);
      written += fresh;
      mask[p] = pattern_reached | pattern_written;
      visit.cell(0, p, fresh);
    }
    visit.end(0, s);
    ++c;
  }
  stop.written = written;
  return stop;
}

// After a spreading walk into a new array: the cells it never wrote keep
// their big-table values.
inline void pattern_copy_unwritten(const double *big, const unsigned char *mask, size_t n, double *out) {
  for (size_t j = 0; j < n; ++j)
    if (!(mask[j] & pattern_written)) out[j] = big[j];
}

// The element-wise path (a one-element map): big cell j against small cell j.
template <class Op>
void pattern_each(const double *big, const double *small, size_t n, double *out, Op op) {
  for (size_t j = 0; j < n; ++j) out[j] = op(big[j], small[j]);
}

// The single-block path of the collapse: every big cell onto one value that
// starts from 0.
template <class Op>
double pattern_fold_all(const double *big, size_t n, Op op) {
  double acc = 0.0;
  for (size_t j = 0; j < n; ++j) acc = op(acc, big[j]);
  return acc;
}

}  // namespace potable

#endif
