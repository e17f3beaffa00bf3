// SPDX-License-Identifier: BSD-3-Clause
// Linear cell indices to subscripts and back, for a dense table whose first
// dimension varies fastest.  Indices and subscripts count from 1.  Plain
// kernels on raw arrays; every function here trusts its caller to have
// checked the sizes, indices and subscripts (indexing/entries.h).
#ifndef POTABLE_INDEXING_COORDS_H
#define POTABLE_INDEXING_COORDS_H

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace potable {

// How the subscripts are worked out.  All three give the same numbers for
// valid input; two-state and mixed tables are done with shifts and bit
// tests instead of multiplications and divisions.
enum class Arithmetic {
  general,    // some size is above 2
  mixed,      // sizes of 1 and 2 only, at least one of them 1
  two_state,  // every size is 2
};

// Picks the arithmetic from the sizes, fed one at a time (so a pass that
// checks them can pick it too): general once a size is above 2, else mixed
// once one is 1.
class ArithmeticScan {
 public:
  void see(double size) {
    big_ |= size > 2;
    one_ |= size == 1;
  }
  Arithmetic result() const { return big_ ? Arithmetic::general : one_ ? Arithmetic::mixed : Arithmetic::two_state; }

 private:
  bool big_ = false, one_ = false;
};

inline Arithmetic choose_arithmetic(const double *sizes, size_t n) {
  ArithmeticScan scan;
  for (size_t i = 0; i < n; ++i) scan.see(sizes[i]);
  return scan.result();
}

// x / d for 0 <= x < 2^31 and 1 <= d < 2^31 by one multiplication and one
// shift: with l = ceil(log2 d) and mul = floor(2^(31+l) / d) + 1 the
// quotient is exact over that range (Granlund and Montgomery), and mul
// stays below 2^32, so the product fits in 64 bits.
struct Divisor {
  uint32_t mul = 0;
  uint32_t shift = 0;
  uint32_t quot(uint32_t x) const { return static_cast<uint32_t>((uint64_t{x} * mul) >> shift); }
};

inline Divisor make_divisor(uint32_t d) {
  uint32_t l = 0;
  while (l < 31 && (uint32_t{1} << l) < d) ++l;
  Divisor v;
  v.mul = static_cast<uint32_t>((uint64_t{1} << (31 + l)) / d + 1);
  v.shift = 31 + l;
  return v;
}

// A cell count below 2^31 leaves room for at most 30 dimensions of two or
// more states; one-state dimensions always have subscript 1, so the plans
// below keep only the others and need no heap memory however many sizes
// there are.
constexpr size_t coords_max_moving = 30;

struct CoordsPlan {
  Arithmetic arith = Arithmetic::two_state;
  size_t n = 0;         // dimensions, the columns of a subscript matrix
  int32_t cells = 1;    // N, the product of the sizes
  size_t moving = 0;    // dimensions with two or more states
  struct Dim {
    size_t column;      // its position among the n sizes
    uint32_t size;
    uint32_t shift;     // mixed and two-state: log2 of its stride
    uint32_t stride;    // the product of the sizes before it
  } dim[coords_max_moving];
};

// sizes: n whole numbers >= 1 whose product fits in int32_t; arith right
// for them (general always is).
inline CoordsPlan coords_plan(const double *sizes, size_t n, Arithmetic arith) {
  CoordsPlan p;
  p.arith = arith;
  p.n = n;
  uint32_t stride = 1, shift = 0;
  for (size_t i = 0; i < n; ++i) {
    const uint32_t s = static_cast<uint32_t>(sizes[i]);
    if (s < 2) continue;
    CoordsPlan::Dim &d = p.dim[p.moving++];
    d.column = i;
    d.size = s;
    d.shift = shift;
    d.stride = stride;
    stride *= s;
    if (s == 2) ++shift;
  }
  p.cells = static_cast<int32_t>(stride);
  return p;
}

inline CoordsPlan coords_plan(const double *sizes, size_t n) {
  return coords_plan(sizes, n, choose_arithmetic(sizes, n));
}

// ---- checks ---------------------------------------------------------------

// Whether v is a whole number from 1 to hi (hi below 2^52): adding 2^52
// rounds to a whole number, so the sum and difference give v back exactly
// when v is one.
inline bool whole_in_range(double v, double hi) {
  return v >= 1.0 && v <= hi && (v + 0x1p52) - 0x1p52 == v;
}

namespace detail {
inline uint64_t bits(double d) {
  uint64_t b;
  std::memcpy(&b, &d, sizeof b);
  return b;
}
// One test instead of two, which the compiler vectorises: the product is 0
// only at 1 and 2 (NaN and infinities give NaN or infinity).
inline bool one_or_two(double v) { return (v - 1.0) * (v - 2.0) == 0.0; }
}  // namespace detail

// 0 where whole_in_range(v, hi), else not: the bits of a double that is +0
// exactly when v passes (else positive or NaN).  OR-ed over many values it
// is 0 exactly when all of them pass, and unlike a chain of tests, a loop
// of these becomes vector code.
inline uint64_t outside_bits(double v, double hi) {
  return detail::bits(std::fabs((v + 0x1p52) - 0x1p52 - v) + (((v >= 1.0) & (v <= hi)) ? 0.0 : 1.0));
}

// The position of the first of k values that is not a whole number from 1
// to hi, or k when all are.
inline size_t first_outside(const double *v, size_t k, double hi) {
  constexpr size_t block = 256;
  for (size_t j0 = 0; j0 < k; j0 += block) {
    const size_t b = std::min(block, k - j0);
    uint64_t bad = 0;
    for (size_t j = 0; j < b; ++j) bad |= outside_bits(v[j0 + j], hi);
    if (bad != 0)
      for (size_t j = 0; j < b; ++j)
        if (!whole_in_range(v[j0 + j], hi)) return j0 + j;
  }
  return k;
}

// ---- offset_to_coords -------------------------------------------------------

namespace detail {

// Indices are converted in blocks small enough to stay in the first-level
// cache, and each block is written column by column, so the result is
// filled in long sequential runs.
constexpr size_t coords_block = 512;

inline void fill_unit_columns(const CoordsPlan &p, size_t k, double *out) {
  size_t next = 0;  // the next column not yet known to move
  for (size_t m = 0; m <= p.moving; ++m) {
    const size_t end = m < p.moving ? p.dim[m].column : p.n;
    for (size_t i = next; i < end; ++i) std::fill(out + i * k, out + (i + 1) * k, 1.0);
    next = end + 1;
  }
}

}  // namespace detail

// The n subscripts of one valid index, without a plan: for a single index
// the plan would cost more than it saves.
inline void coords_one(const double *sizes, size_t n, Arithmetic a, double index, double *out) {
  uint32_t r = static_cast<uint32_t>(index) - 1;
  switch (a) {
    case Arithmetic::two_state:
      for (size_t i = 0; i < n; ++i) out[i] = static_cast<double>(((r >> i) & 1u) + 1u);
      return;
    case Arithmetic::mixed:
      for (size_t i = 0; i < n; ++i) {
        if (sizes[i] == 1) {
          out[i] = 1;
        } else {
          out[i] = static_cast<double>((r & 1u) + 1u);
          r >>= 1;
        }
      }
      return;
    case Arithmetic::general:
      for (size_t i = 0; i < n; ++i) {
        const uint32_t s = static_cast<uint32_t>(sizes[i]);
        if (s == 1) {
          out[i] = 1;
          continue;
        }
        out[i] = static_cast<double>(r % s + 1u);
        r /= s;
      }
      return;
  }
}

// The k x n subscript matrix (column-major) of k valid 1-based indices, each
// worked out from the index alone.
inline void coords_direct(const CoordsPlan &p, const double *index, size_t k, double *out) {
  using detail::coords_block;
  if (p.arith != Arithmetic::two_state) detail::fill_unit_columns(p, k, out);
  Divisor div[coords_max_moving];
  if (p.arith == Arithmetic::general)
    for (size_t m = 0; m < p.moving; ++m) div[m] = make_divisor(p.dim[m].size);
  uint32_t r[coords_block];
  for (size_t j0 = 0; j0 < k; j0 += coords_block) {
    const size_t b = std::min(coords_block, k - j0);
    for (size_t j = 0; j < b; ++j) r[j] = static_cast<uint32_t>(index[j0 + j]) - 1;
    switch (p.arith) {
      case Arithmetic::two_state:  // subscript i is 1 plus bit i
        for (size_t i = 0; i < p.n; ++i) {
          double *col = out + i * k + j0;
          for (size_t j = 0; j < b; ++j) col[j] = static_cast<double>(((r[j] >> i) & 1u) + 1u);
        }
        break;
      case Arithmetic::mixed:  // the two-state dimensions' bits, packed
        for (size_t m = 0; m < p.moving; ++m) {
          const uint32_t sh = p.dim[m].shift;
          double *col = out + p.dim[m].column * k + j0;
          for (size_t j = 0; j < b; ++j) col[j] = static_cast<double>(((r[j] >> sh) & 1u) + 1u);
        }
        break;
      case Arithmetic::general:  // r holds the index divided by the strides so far
        for (size_t m = 0; m < p.moving; ++m) {
          const Divisor dv = div[m];
          const uint32_t s = p.dim[m].size;
          double *col = out + p.dim[m].column * k + j0;
          for (size_t j = 0; j < b; ++j) {
            const uint32_t q = dv.quot(r[j]);
            col[j] = static_cast<double>(r[j] - q * s + 1u);
            r[j] = q;
          }
        }
        break;
    }
  }
}

// The subscript table: n columns of N entries, entry c of column i holding
// the 1-based subscript of cell c in dimension i.  Filled as runs of equal
// entries, one run per stride, with no division; right for any shape.
inline void subscript_table(const CoordsPlan &p, const double *sizes, int32_t *table) {
  const size_t cells = static_cast<size_t>(p.cells);
  size_t stride = 1;
  for (size_t i = 0; i < p.n; ++i) {
    int32_t *col = table + i * cells;
    const int32_t s = static_cast<int32_t>(sizes[i]);
    if (s == 1) {
      std::fill(col, col + cells, 1);
      continue;
    }
    int32_t v = 1;
    for (size_t c = 0; c < cells; c += stride) {
      std::fill(col + c, col + c + stride, v);
      v = v == s ? 1 : v + 1;
    }
    stride *= static_cast<size_t>(s);
  }
}

// The k x n subscript matrix looked up in the table.
inline void coords_lookup(const CoordsPlan &p, const int32_t *table, const double *index, size_t k, double *out) {
  using detail::coords_block;
  const size_t cells = static_cast<size_t>(p.cells);
  uint32_t r[coords_block];
  for (size_t j0 = 0; j0 < k; j0 += coords_block) {
    const size_t b = std::min(coords_block, k - j0);
    for (size_t j = 0; j < b; ++j) r[j] = static_cast<uint32_t>(index[j0 + j]) - 1;
    for (size_t i = 0; i < p.n; ++i) {
      const int32_t *col = table + i * cells;
      double *o = out + i * k + j0;
      for (size_t j = 0; j < b; ++j) o[j] = col[r[j]];
    }
  }
}

// Whether the table pays for itself.  Only against division: the bit tests
// of two-state and mixed tables cost no more than a lookup.  Building it
// writes N x n entries, so it needs several indices per cell, and lookups
// must hit the cache, which also keeps it far smaller than the result.
constexpr size_t coords_table_ratio = 4;
constexpr size_t coords_table_max_bytes = size_t{256} << 10;

inline bool coords_use_table(const CoordsPlan &p, size_t k) {
  const size_t cells = static_cast<size_t>(p.cells);
  return p.arith == Arithmetic::general && k / coords_table_ratio >= cells &&
         p.n <= coords_table_max_bytes / sizeof(int32_t) / cells;
}

// ---- coords_to_offset -------------------------------------------------------

// The 1-based linear index of each of m subscript rows, column i of the
// subscripts starting at subs + i * m, with the check of every subscript
// folded into the same pass (the subscripts are read once): false, with out
// partly written, when some subscript is not a whole number from 1 to its
// dimension's size.  Terms are whole numbers below 2^31, so the sums in
// double precision are exact in any order.
inline bool offsets(const CoordsPlan &p, const double *subs, size_t m, double *out) {
  // The sums build up in the result itself, one whole column after
  // another, the first column that moves starting them from 1.  Blocks of
  // rows, which keep the sums in a cache, ran 2-2.5x slower (10^6 and 4 x
  // 10^6 rows of four columns, blocks of 2^12 to 2^19 rows): each column is
  // best read in one run.
  double *__restrict acc = out;
  if (p.moving == 0) std::fill(acc, acc + m, 1.0);
  uint64_t bad = 0;
  size_t d = 0;  // the next dimension that moves
  for (size_t i = 0; i < p.n; ++i) {
    const double *u = subs + i * m;
    if (d == p.moving || p.dim[d].column != i) {  // one state: the subscript must be 1
      for (size_t j = 0; j < m; ++j) bad |= detail::bits(u[j] == 1.0 ? 0.0 : 1.0);
      continue;
    }
    const bool first = d == 0;
    const CoordsPlan::Dim &dim = p.dim[d++];
    const double hi = dim.size, t = dim.stride;
    switch (p.arith) {
      case Arithmetic::two_state: {  // bit i set where the subscript is 2
        const double bit = static_cast<double>(uint32_t{1} << dim.shift);
        for (size_t j = 0; j < m; ++j) {
          bad |= detail::bits(detail::one_or_two(u[j]) ? 0.0 : 1.0);
          acc[j] = (first ? 1.0 : acc[j]) + (u[j] == 2.0 ? bit : 0.0);
        }
        break;
      }
      case Arithmetic::mixed:  // the stride where the subscript is not 1
        for (size_t j = 0; j < m; ++j) {
          bad |= detail::bits(detail::one_or_two(u[j]) ? 0.0 : 1.0);
          acc[j] = (first ? 1.0 : acc[j]) + (u[j] == 1.0 ? 0.0 : t);
        }
        break;
      case Arithmetic::general: {
        // x = u - 1 is exact wherever u might pass; clamped to 0 .. hi-1
        // and rounded to a whole number, it stays x exactly when u is a
        // whole number from 1 to hi (NaN never stays).  Fewer operations
        // than outside_bits, on the term's own difference.
        const double last = hi - 1.0;
        for (size_t j = 0; j < m; ++j) {
          const double x = u[j] - 1.0;
          const double low = x < 0.0 ? 0.0 : x;
          const double in = low > last ? last : low;
          bad |= detail::bits((in + 0x1p52) - 0x1p52 == x ? 0.0 : 1.0);
          acc[j] = (first ? 1.0 : acc[j]) + x * t;
        }
        break;
      }
    }
  }
  return bad == 0;
}

// The 1-based linear index of one row of n subscripts u[0], u[step], ...,
// checked as it is read; 0 when a subscript is bad.  For a single row the
// plan would cost more than it saves.
inline double offset_one(const double *sizes, size_t n, Arithmetic a, const double *u, size_t step) {
  double index = 1, t = 1;
  uint64_t bad = 0;
  switch (a) {
    case Arithmetic::two_state:
      for (size_t i = 0; i < n; ++i, t += t) {
        const double v = u[i * step];
        bad |= detail::bits(detail::one_or_two(v) ? 0.0 : 1.0);
        index += v == 2.0 ? t : 0.0;
      }
      break;
    case Arithmetic::mixed:
      for (size_t i = 0; i < n; ++i) {
        const double v = u[i * step];
        bad |= outside_bits(v, sizes[i]);
        index += v == 1.0 ? 0.0 : t;
        t = sizes[i] == 2 ? t + t : t;
      }
      break;
    case Arithmetic::general:
      for (size_t i = 0; i < n; ++i) {
        const double v = u[i * step];
        bad |= outside_bits(v, sizes[i]);
        index += (v - 1.0) * t;
        t *= sizes[i];
      }
      break;
  }
  return bad ? 0 : index;
}

}  // namespace potable

#endif
