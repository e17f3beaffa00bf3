// SPDX-License-Identifier: BSD-3-Clause
// The entries of offset_to_coords and coords_to_offset: each checks the
// indices or subscripts it is handed, picks its path, owns its scratch and
// reports a bad value as a CoordsStatus.  No host types: the gateways, the
// tests and the benchmarks all call these.  The sizes arrive checked
// (whole numbers of at least 1, product below 2^31), with their product and
// arithmetic.
#ifndef POTABLE_INDEXING_ENTRIES_H
#define POTABLE_INDEXING_ENTRIES_H

#include "indexing/coords.h"
#include "tables/scratch.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace potable {

struct CoordsStatus {
  enum Code { ok, bad_index, bad_subscript, too_large } code = ok;
  double value = 0;        // the bad index or subscript
  size_t at = 0;           // its element (indices) or row (subscripts)
  size_t column = 0;       // bad_subscript: its column
  bool whole = false;      // whether it is a whole number (then out of range)
};

struct SizesShape {
  int32_t cells;      // the product of the sizes
  Arithmetic arith;   // picked in the pass that checked them
};

namespace detail {

// Whether a bad value is whole (then it is out of range), for its message.
inline bool is_whole(double v) { return v == v && std::trunc(v) == v; }

// The subscripts through a table of every cell's; false, with nothing
// written, without memory for it (the table only speeds things up).  A
// function of its own, so that its scratch is not on the stack of the
// direct path.
#if defined(__GNUC__)
__attribute__((noinline))
#endif
inline bool coords_by_table(const CoordsPlan &plan, const double *sizes, const double *index, size_t k,
                            double *subs) {
  Scratch scratch;
  int32_t *table = static_cast<int32_t *>(scratch.get(static_cast<size_t>(plan.cells) * plan.n * sizeof(int32_t)));
  if (!table) return false;
  subscript_table(plan, sizes, table);
  coords_lookup(plan, table, index, k, subs);
  return true;
}

}  // namespace detail

// The k x n subscripts of k indices into a table with n sizes: make(k, n)
// is called once every index has passed and returns the result's cells.
template <class Make>
CoordsStatus offsets_to_coords(const double *sizes, size_t n, SizesShape shape, const double *index, size_t k,
                               Make make) {
  CoordsStatus st;
  const int32_t cells = shape.cells;
  const size_t bad = k == 1 ? (whole_in_range(index[0], cells) ? 1 : 0) : first_outside(index, k, cells);
  if (bad < k) {
    st.code = CoordsStatus::bad_index;
    st.value = index[bad];
    st.at = bad;
    st.whole = detail::is_whole(st.value);
    return st;
  }
  // The k x n doubles of the result must be countable in bytes.
  if (n != 0 && k > SIZE_MAX / sizeof(double) / n) {
    st.code = CoordsStatus::too_large;
    return st;
  }
  double *subs = make(k, n);
  if (k == 1) {
    coords_one(sizes, n, shape.arith, index[0], subs);
    return st;
  }
  const CoordsPlan plan = coords_plan(sizes, n, shape.arith);
  if (!(coords_use_table(plan, k) && detail::coords_by_table(plan, sizes, index, k, subs)))
    coords_direct(plan, index, k, subs);
  return st;
}

// The linear index of each of m rows of subscripts (column i at subs + i *
// m, n >= 0 columns read) into *make(m), called once.  With no sizes every
// row names the table's one cell.  A bad subscript is found after the pass
// that reads them all (the caller then drops the result): the first in
// storage order.
template <class Make>
CoordsStatus coords_to_offsets(const double *sizes, size_t n, SizesShape shape, const double *subs, size_t m,
                               Make make) {
  CoordsStatus st;
  if (n == 0) {
    *make(1) = 1;
    return st;
  }
  if (m == 1) {
    const double index = offset_one(sizes, n, shape.arith, subs, 1);
    if (index != 0) {
      *make(1) = index;
      return st;
    }
  } else {
    const CoordsPlan plan = coords_plan(sizes, n, shape.arith);
    if (offsets(plan, subs, m, make(m))) return st;
  }
  st.code = CoordsStatus::bad_subscript;
  for (size_t i = 0; i < n; ++i) {
    const double *col = subs + i * m;
    const size_t bad = first_outside(col, m, sizes[i]);
    if (bad < m) {
      st.value = col[bad];
      st.at = bad;
      st.column = i;
      st.whole = detail::is_whole(st.value);
      return st;
    }
  }
  st.at = m;  // no subscript to name: cannot happen for a pass that failed
  return st;
}

}  // namespace potable

#endif
