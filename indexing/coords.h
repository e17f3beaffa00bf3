// Linear cell indices to subscripts and back, for a dense table whose first
// dimension varies fastest.  Indices and subscripts count from 1.  Plain
// kernels on raw arrays; every function here trusts its caller to have
// checked the sizes, indices and subscripts (indexing/coords_checks.h).
#ifndef POTABLE_INDEXING_COORDS_H
#define POTABLE_INDEXING_COORDS_H

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace potable {

// How the subscripts are worked out.  All three give the same numbers for
// valid input; two-state and mixed tables are done with shifts and bit
// tests instead of multiplications and divisions.
enum class Arithmetic {
  general,    // some size is above 2
  mixed,      // sizes of 1 and 2 only, at least one of them 1
  two_state,  // every size is 2
};

// Scans the sizes in order and stops at the first one above 2.
inline Arithmetic choose_arithmetic(const double *sizes, size_t n) {
  bool one = false;
  for (size_t i = 0; i < n; ++i) {
    if (sizes[i] > 2) return Arithmetic::general;
    if (sizes[i] == 1) one = true;
  }
  return one ? Arithmetic::mixed : Arithmetic::two_state;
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
    Divisor div;        // general: by size
  } dim[coords_max_moving];
};

// sizes: n whole numbers >= 1 whose product fits in int32_t.
inline CoordsPlan coords_plan(const double *sizes, size_t n) {
  CoordsPlan p;
  p.arith = choose_arithmetic(sizes, n);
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
    d.div = make_divisor(s);
    stride *= s;
    if (s == 2) ++shift;
  }
  p.cells = static_cast<int32_t>(stride);
  return p;
}

// ---- checks ---------------------------------------------------------------

// Whether v is a whole number from 1 to hi (hi below 2^52): adding 2^52
// rounds to a whole number, so the sum and difference give v back exactly
// when v is one.  Branch-free, so a pass over many values vectorises.
inline bool whole_in_range(double v, double hi) {
  return (v >= 1.0) & (v <= hi) & ((v + 0x1p52) - 0x1p52 == v);
}

// The position of the first of k values that is not a whole number from 1
// to hi, or k when all are.  Blocks are scanned without a branch per value.
inline size_t first_outside(const double *v, size_t k, double hi) {
  constexpr size_t block = 256;
  for (size_t j0 = 0; j0 < k; j0 += block) {
    const size_t b = std::min(block, k - j0);
    bool ok = true;
    for (size_t j = 0; j < b; ++j) ok &= whole_in_range(v[j0 + j], hi);
    if (!ok)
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

// The k x n subscript matrix (column-major) of k valid 1-based indices, each
// worked out from the index alone.
inline void coords_direct(const CoordsPlan &p, const double *index, size_t k, double *out) {
  using detail::coords_block;
  if (p.arith != Arithmetic::two_state) detail::fill_unit_columns(p, k, out);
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
          const Divisor dv = p.dim[m].div;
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
// entries, one run per stride, with no division.
inline void subscript_table(const CoordsPlan &p, const double *sizes, int32_t *table) {
  const size_t cells = static_cast<size_t>(p.cells);
  switch (p.arith) {
    case Arithmetic::two_state:
      for (size_t i = 0; i < p.n; ++i)
        for (size_t c = 0; c < cells; ++c) table[i * cells + c] = static_cast<int32_t>(((c >> i) & 1u) + 1u);
      return;
    case Arithmetic::mixed: {
      size_t stride = 1;
      for (size_t i = 0; i < p.n; ++i) {
        int32_t *col = table + i * cells;
        const uint32_t s = static_cast<uint32_t>(sizes[i]);
        if (s == 1) {
          std::fill(col, col + cells, 1);
          continue;
        }
        for (size_t c = 0; c < cells; c += stride) std::fill(col + c, col + c + stride, ((c / stride) & 1u) ? 2 : 1);
        stride <<= s - 1;
      }
      return;
    }
    case Arithmetic::general: {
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
      return;
    }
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

// Whether the table pays for itself: building it writes N x n entries where
// direct arithmetic costs about the same per subscript, so it needs many
// more indices than cells, and it must be small enough that lookups hit
// the cache.  Its size never exceeds a sixteenth of the result's.
constexpr size_t coords_table_ratio = 16;
constexpr size_t coords_table_max_bytes = size_t{256} << 10;

inline bool coords_use_table(const CoordsPlan &p, size_t k) {
  const size_t cells = static_cast<size_t>(p.cells);
  return p.n > 0 && k / coords_table_ratio >= cells &&
         cells * p.n <= coords_table_max_bytes / sizeof(int32_t);
}

// ---- coords_to_offset -------------------------------------------------------

// The 1-based linear index of each of m subscript rows; column i of the
// subscripts starts at subs + i * m.  Terms are whole numbers below 2^31,
// so the sums in double precision are exact in any order.
inline void offsets(const CoordsPlan &p, const double *subs, size_t m, double *out) {
  using detail::coords_block;
  double acc[coords_block];
  for (size_t j0 = 0; j0 < m; j0 += coords_block) {
    const size_t b = std::min(coords_block, m - j0);
    std::fill(acc, acc + b, 1.0);
    for (size_t d = 0; d < p.moving; ++d) {
      const CoordsPlan::Dim &dim = p.dim[d];
      const double *u = subs + dim.column * m + j0;
      switch (p.arith) {
        case Arithmetic::two_state: {  // (u - 1) shifted left by the column
          const uint32_t sh = dim.shift;
          for (size_t j = 0; j < b; ++j) acc[j] += static_cast<double>((static_cast<uint32_t>(u[j]) - 1u) << sh);
          break;
        }
        case Arithmetic::mixed: {  // the stride where the subscript is 2
          const double t = dim.stride;
          for (size_t j = 0; j < b; ++j) acc[j] += u[j] != 1.0 ? t : 0.0;
          break;
        }
        case Arithmetic::general: {
          const double t = dim.stride;
          for (size_t j = 0; j < b; ++j) acc[j] += (u[j] - 1.0) * t;
          break;
        }
      }
    }
    std::copy(acc, acc + b, out + j0);
  }
}

}  // namespace potable

#endif
