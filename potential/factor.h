// SPDX-License-Identifier: BSD-3-Clause
// The kernels and entries of the record-level functions that match
// variables by identifier alone: the product over the union of two domains,
// the quotient by a record in any variable order, the slice at observed
// states, the reordering, the marginal (sum, maximum, log-sum-exp), the
// normalisation and the most likely cell.  No host types.
//
// Every entry takes records whose sizes the gateway has checked (whole
// state counts, as many as the variables, their product the table's cells
// and within the 32-bit range); the entries match the domains (repeats,
// missing variables, sizes of shared variables) and report what fails in a
// FactorStatus.  A result is made through the callback only once nothing
// can fail, and every cell of it is written once (none where the host
// shares a slice's cells with the record's table).
#ifndef POTABLE_FACTOR_H
#define POTABLE_FACTOR_H

#include "numeric/elementary.h"
#include "potential/potential.h"
#include "tables/blocks.h"
#include "tables/cellops.h"
#include "tables/counts.h"
#include "tables/domain.h"
#include "tables/odometer.h"
#include "tables/scratch.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace potable {

struct FactorStatus {
  enum Code { ok, out_of_memory, repeated, missing, size_mismatch, too_many_cells, incomplete, bad_state } code = ok;
  // repeated: which list (0 the record's domain, 1 the second list: the
  // other record's domain, the vars or the domain argument) and its two
  // entries; missing, bad_state: the entry of the second list (first);
  // size_mismatch: that entry and its position in the record (second);
  // incomplete: the record's variable the second list lacks (first).
  int list = 0;
  size_t first = 0, second = 0;
};

// Where the result's variables and cells go: the gateway makes the arrays.
// make(n, cells, same, dims) is told the table's dimensions (TableDims,
// below) and when the result's variables are the record's own, in its
// order (same); it may then hand back null domain and sizes, and keep the
// record's.  The host may end the call in make: no entry holds heap
// scratch across it.
struct FactorOut {
  double *domain, *sizes, *table;
};

namespace detail {

inline FactorStatus status_of(const DomainMatch &m) {
  FactorStatus s;
  switch (m.status) {
    case DomainMatch::ok: break;
    case DomainMatch::missing:
      s.code = FactorStatus::missing;
      s.first = m.first;
      break;
    case DomainMatch::repeated_big:
    case DomainMatch::repeated_small:
      s.code = FactorStatus::repeated;
      s.list = m.status == DomainMatch::repeated_big ? 0 : 1;
      s.first = m.first;
      s.second = m.second;
      break;
  }
  return s;
}

inline FactorStatus status(FactorStatus::Code c, size_t first = 0, size_t second = 0) {
  FactorStatus s;
  s.code = c;
  s.first = first;
  s.second = second;
  return s;
}

inline int32_t state_count_of(double size) { return static_cast<int32_t>(size); }

// Scratch laid out in pieces, each aligned for size_t.
class Pieces {
 public:
  explicit Pieces(void *p) : p_(static_cast<unsigned char *>(p)) {}
  template <class T>
  T *take(size_t n) {
    T *r = reinterpret_cast<T *>(p_);
    p_ += bytes<T>(n);
    return r;
  }
  template <class T>
  static size_t bytes(size_t n) {
    return (n * sizeof(T) + sizeof(size_t) - 1) / sizeof(size_t) * sizeof(size_t);
  }

 private:
  unsigned char *p_;
};

// The scratch of a walk that matches a list of nl identifiers against a
// record's n: where each listed variable stands in the record (pos), room
// to sort long lists, and `per_var` integers (a stride, an extent) per
// record variable.
struct ListScratch {
  size_t *pos, *sorting;
  int32_t *stride;
};

inline bool take_list_scratch(Scratch *scratch, size_t n, size_t nl, ListScratch *ls, size_t per_var = 1) {
  const size_t sort = domain_scratch(n, nl);
  void *block = scratch->get(Pieces::bytes<size_t>(nl + sort) + Pieces::bytes<int32_t>(per_var * n));
  if (!block) return false;
  Pieces pieces(block);
  ls->pos = pieces.take<size_t>(nl);
  ls->sorting = sort ? pieces.take<size_t>(sort) : nullptr;
  ls->stride = pieces.take<int32_t>(per_var * n);
  return true;
}

// One run of a pair walk: out[x] = op(a[x sa], b[x sb]) for x < len; with
// Watch the NaN bits of the a cells OR-ed.  The usual strides get loops of
// their own, which vectorise.
template <bool Watch, class Op>
inline uint64_t pair_run(const double *__restrict a, int64_t sa, const double *__restrict b, int64_t sb, int64_t len,
                         double *__restrict out, Op op) {
  uint64_t seen = 0;
  if (sa == 1 && sb == 1) {
    for (int64_t x = 0; x < len; ++x) {
      if constexpr (Watch) seen |= nan_bits(a[x]);
      out[x] = op(a[x], b[x]);
    }
  } else if (sa == 1 && sb == 0) {
    const double f = b[0];
    for (int64_t x = 0; x < len; ++x) {
      if constexpr (Watch) seen |= nan_bits(a[x]);
      out[x] = op(a[x], f);
    }
  } else if (sa == 0 && sb == 1) {
    const double f = a[0];
    if constexpr (Watch) seen |= nan_bits(f);
    for (int64_t x = 0; x < len; ++x) out[x] = op(f, b[x]);
  } else {
    for (int64_t x = 0; x < len; ++x) {
      if constexpr (Watch) seen |= nan_bits(a[x * sa]);
      out[x] = op(a[x * sa], b[x * sb]);
    }
  }
  return seen;
}

// The pair walk by tiles (pair_tiles): false (nothing done) where the
// lowest dimension alone fills a tile.
template <bool Watch, class Op>
bool pair_tiled(const PairShape &shape, const double *a, const double *b, double *out, Op op, uint64_t *seen) {
  int32_t ta[pair_tile], tb[pair_tile];
  uint64_t nan = 0;
  const bool done = pair_tiles(shape, ta, tb, [&](int64_t c, int64_t ra, int64_t rb, int64_t t, bool a_runs) {
    const double *__restrict pa = a + ra;
    const double *__restrict pb = b + rb;
    double *__restrict o = out + c;
    if (a_runs) {
      for (int64_t j = 0; j < t; ++j) {
        if constexpr (Watch) nan |= nan_bits(pa[j]);
        o[j] = op(pa[j], pb[tb[j]]);
      }
    } else {
      for (int64_t j = 0; j < t; ++j) {
        if constexpr (Watch) nan |= nan_bits(pa[ta[j]]);
        o[j] = op(pa[ta[j]], pb[tb[j]]);
      }
    }
  });
  *seen |= nan;
  return done;
}

// Every result cell from its a and b cells as the pair walk pairs them;
// with DivideBy (b a divisor table, divide_walk) *nan_seen is set when an a
// cell is NaN.  Each cell is the same operation on the same two cells
// whichever way the walk goes.
template <class Op>
void pair_spread(const PairShape &shape, const double *a, const double *b, double *out, Op op,
                 bool *nan_seen = nullptr) {
  constexpr bool watch = std::is_same_v<Op, DivideBy>;
  uint64_t nan = 0;
  if (!(shape.n >= 2 && shape.extent[0] < pair_short_run && pair_tiled<watch>(shape, a, b, out, op, &nan)))
    pair_runs(shape, 0, 0, [&](int64_t c, int64_t ra, int64_t rb, int64_t len, int64_t sa, int64_t sb) {
      nan |= pair_run<watch>(a + ra, sa, b + rb, sb, len, out + c, op);
    });
  if (watch && nan_seen) *nan_seen |= nan != 0;
}

// A strided gather that takes a cache line (8 cells) for each cell asks
// for the line of the cell gather_prefetch_ahead on: from memory that was
// a fifth faster than the plain loop (2^20 cells, stride 32).  Contiguous
// runs of at most gather_short_run cells that lie gather_far_run cells
// and more apart ask for the run gather_runs_ahead on (a slice at B of 64^4
// cells: 0.58-0.62 of Octave's indexing from memory instead of 0.66-0.75).
constexpr int64_t line_cells = 8;
constexpr int64_t gather_prefetch_stride = line_cells;
constexpr int64_t gather_prefetch_ahead = 32;
constexpr int64_t gather_short_run = 512;
constexpr int64_t gather_far_run = 1024;
constexpr int64_t gather_runs_ahead = 2;

// The cells of src at the walk's a offsets, in the walk's order.
inline void pair_gather(const PairShape &shape, int64_t offset, const double *src, double *out) {
  // short contiguous runs far apart (a slice at a middle variable) each
  // start a stream of their own, too short for the processor to catch:
  // the run gather_runs_ahead runs on along the next dimension is asked
  // for, where the walk goes there
  const bool ask = shape.n >= 2 && shape.stride_a[0] == 1 && shape.extent[0] <= gather_short_run &&
                   shape.stride_a[1] >= gather_far_run;
  const int64_t next = ask ? shape.stride_a[1] * gather_runs_ahead : 0;
  pair_runs(shape, offset, 0, [&](int64_t c, int64_t ra, int64_t, int64_t len, int64_t sa, int64_t) {
    const double *s = src + ra;
    double *o = out + c;
    if (sa == 1) {
      if (ask && (c / len) % shape.extent[1] + gather_runs_ahead < shape.extent[1])
        for (int64_t x = 0; x < len; x += line_cells) __builtin_prefetch(s + next + x);
      std::memcpy(o, s, static_cast<size_t>(len) * sizeof(double));
    } else {
      int64_t x = 0;
      if (sa >= gather_prefetch_stride) {
        // a cache line for each cell, and a page every few of them, which
        // the processor's own prefetch does not cross: ask ahead
        for (; x + gather_prefetch_ahead < len; ++x) {
          __builtin_prefetch(s + (x + gather_prefetch_ahead) * sa);
          o[x] = s[x * sa];
        }
      }
      for (; x < len; ++x) o[x] = s[x * sa];
    }
  });
}

// Square tiles of a transposing gather: a tile's rows of the source and its
// columns of the result each fill a cache line.
constexpr int32_t transpose_tile = 8;

// The walk's cells of src (its a offsets, in the walk's order) where the
// result's fastest dimension is not the source's: the two dimensions that
// swap (the result's first, and dimension q, along which the source is
// contiguous) go a tile at a time through a buffer, so that each tile
// reads whole lines of the source and writes whole lines of the result.
// Power-of-two strides would otherwise have the strided side's lines meet
// in a few cache sets.  Only values move: the bits are those of the plain
// walk.
inline void transpose_gather(const PairShape &shape, int q, const double *src, double *out) {
  const int64_t e0 = shape.extent[0], eq = shape.extent[q], s0 = shape.stride_a[0];
  // the result's strides, and the other dimensions walked with the
  // source's offsets as a and the result's as b
  int64_t out_stride = 1, sq = 1;
  PairShape rest;
  for (int k = 0; k < shape.n; ++k) {
    if (k == q) sq = out_stride;
    if (k != 0 && k != q) pair_dim(&rest, shape.extent[k], shape.stride_a[k], static_cast<int32_t>(out_stride));
    out_stride *= shape.extent[k];
  }
  constexpr int64_t b = transpose_tile;
  pair_runs(rest, 0, 0, [&](int64_t, int64_t ra, int64_t ro, int64_t len, int64_t sa, int64_t so) {
    for (int64_t x = 0; x < len; ++x) {
      const double *s = src + ra + x * sa;
      double *o = out + ro + x * so;
      for (int64_t i0 = 0; i0 < e0; i0 += b) {
        const int64_t ni = std::min(b, e0 - i0);
        for (int64_t j0 = 0; j0 < eq; j0 += b) {
          const int64_t nj = std::min(b, eq - j0);
          const double *st = s + i0 * s0 + j0;
          double *ot = o + i0 + j0 * sq;
          if (ni == b && nj == b) {
            double tile[b * b];
            for (int64_t i = 0; i < b; ++i)
              for (int64_t j = 0; j < b; ++j) tile[j * b + i] = st[i * s0 + j];
            for (int64_t j = 0; j < b; ++j)
              for (int64_t i = 0; i < b; ++i) ot[j * sq + i] = tile[j * b + i];
          } else {
            for (int64_t j = 0; j < nj; ++j)
              for (int64_t i = 0; i < ni; ++i) ot[j * sq + i] = st[i * s0 + j];
          }
        }
      }
    }
  });
}

// A result table's dimensions, as reshape (T, [sizes 1]) gives them: its
// variables' state counts up to the last of more than one state, at least
// two.  Tables with more than table_dims_max dimensions that way (only
// possible with that many one-state variables before the last) are
// columns.
constexpr size_t table_dims_max = 64;

struct TableDims {
  size_t n = 2;
  int32_t d[table_dims_max] = {1, 1};
};

class TableDimsOf {
 public:
  void add(double size) {
    const int32_t e = state_count_of(size);
    if (count_ < table_dims_max) dims_.d[count_] = e;
    ++count_;
    if (e >= 2) {
      if (count_ > table_dims_max) long_ = true;
      last_ = count_;
    }
  }
  TableDims done(size_t cells) {
    if (long_) {
      dims_.n = 2;
      dims_.d[0] = static_cast<int32_t>(cells);
      dims_.d[1] = 1;
      return dims_;
    }
    dims_.n = std::max<size_t>(last_, 2);
    for (size_t j = last_; j < dims_.n; ++j) dims_.d[j] = 1;
    return dims_;
  }

 private:
  TableDims dims_;
  size_t count_ = 0, last_ = 0;
  bool long_ = false;
};

inline TableDims table_dims(const double *sizes, size_t n, size_t cells) {
  TableDimsOf d;
  for (size_t j = 0; j < n; ++j) d.add(sizes[j]);
  return d.done(cells);
}

// The entries of a record of more than one state (at most
// odometer_max_dims, as the cells fit in 32 bits) with a stride each.
struct Varying {
  int n = 0;
  size_t entry[odometer_max_dims];
  int32_t stride[odometer_max_dims];
};

// b's entries of more than one state, with their strides in b's table.
inline Varying varying_of(const PotentialParts &b) {
  Varying v;
  int32_t s = 1;
  for (size_t k = 0; k < b.n_domain; ++k) {
    const int32_t e = state_count_of(b.sizes[k]);
    if (e < 2) continue;
    v.entry[v.n] = k;
    v.stride[v.n++] = s;
    s *= e;
  }
  return v;
}

// The walk of a result over a's variables and then b's others (in b's
// order), where pos[k] is the position in a of b's variable k
// (domain_absent for none): a's cells laid out as a's, b's cells at the
// strides bv gives b's varying entries.  b_stride_of_a is scratch for a's
// variables.  Sizes agree (checked).
inline PairShape union_shape(const PotentialParts &a, const Varying &bv, const size_t *pos, int32_t *b_stride_of_a) {
  const size_t na = a.n_domain;
  for (size_t j = 0; j < na; ++j) b_stride_of_a[j] = 0;
  for (int i = 0; i < bv.n; ++i)
    if (pos[bv.entry[i]] != domain_absent) b_stride_of_a[pos[bv.entry[i]]] = bv.stride[i];
  PairShape shape;
  int32_t sa = 1;
  for (size_t j = 0; j < na; ++j) {
    const int32_t e = state_count_of(a.sizes[j]);
    pair_dim(&shape, e, sa, b_stride_of_a[j]);
    sa *= e;
  }
  return shape;
}

// b's variables that a lacks, appended to the walk in b's order (bv lists
// those in b's order, whatever order it gives the others).
inline void union_others(PairShape *shape, const PotentialParts &b, const Varying &bv, const size_t *pos) {
  for (int i = 0; i < bv.n; ++i)
    if (pos[bv.entry[i]] == domain_absent) pair_dim(shape, state_count_of(b.sizes[bv.entry[i]]), 0, bv.stride[i]);
}

// A second operand this many times smaller than the result, or more, whose
// variables the result holds in another order, is first laid out in the
// result's order: its cells then pair with the result's in runs as long as
// those of the sorted order, for a pass over the few cells it has.  (A
// product of 2^16 cells by one of 2^8 over its variables in reverse: 107
// us, 16 us sorted.)  Only values move, and each result cell is the same
// operation on the same two cells: the bits do not change.
constexpr size_t union_reorder_ratio = 4;
// A second operand as big as the result whose cells the walk would read
// this many cells apart along the result's fastest dimension goes through
// a tiled transpose into the result first.  (A quotient of 2^24 cells by a
// divisor over the same four variables in reverse: 205 ms read in place,
// 47 ms through the transpose, 21 ms in the same order; at 2^16, 128 us,
// 97 us and 67 us.)
constexpr int32_t union_transpose_stride = 2048;

// What a walk over the union needs: its shape with b's cells read where
// they are, and, where b is worth laying out in the result's order first,
// the gather that does it and the walk over the reordered cells.
struct UnionWalk {
  PairShape direct, gather, sorted;
  bool reorder = false;
  int transpose = 0;  // where the gather swaps b's fastest dimension, that dimension
};

inline UnionWalk union_walk(const PotentialParts &a, const PotentialParts &b, const size_t *pos,
                            int32_t *b_stride_of_a, size_t cells) {
  UnionWalk w;
  const Varying bv = varying_of(b);
  w.direct = union_shape(a, bv, pos, b_stride_of_a);
  union_others(&w.direct, b, bv, pos);
  // b's varying entries by where the result holds them: a's variables
  // first, then b's others in b's order
  const size_t na = a.n_domain;
  auto rank = [&](int i) { return pos[bv.entry[i]] != domain_absent ? pos[bv.entry[i]] : na + bv.entry[i]; };
  bool ordered = true;
  for (int i = 1; i < bv.n; ++i) ordered &= rank(i - 1) < rank(i);
  if (ordered) return w;
  int order[odometer_max_dims];
  for (int i = 0; i < bv.n; ++i) {
    int j = i;
    for (; j > 0 && rank(order[j - 1]) > rank(i); --j) order[j] = order[j - 1];
    order[j] = i;
  }
  Varying sorted;
  sorted.n = bv.n;
  int32_t s = 1;
  for (int t = 0; t < bv.n; ++t) {
    const int i = order[t];
    const int32_t e = state_count_of(b.sizes[bv.entry[i]]);
    pair_dim(&w.gather, e, bv.stride[i], 0);
    sorted.entry[t] = bv.entry[i];
    sorted.stride[t] = s;
    s *= e;
  }
  w.sorted = union_shape(a, sorted, pos, b_stride_of_a);
  union_others(&w.sorted, b, sorted, pos);
  // the gather goes by tiles where it swaps the fastest dimension with a
  // long one (factor_reorder's transpose); a b as big as the result is
  // laid out first only then, and where the walk would read it far apart
  // along the result's fastest dimension
  int q = 0;
  while (q < w.gather.n && w.gather.stride_a[q] != 1) ++q;
  const bool transposes =
      q > 0 && q < w.gather.n && w.gather.extent[0] >= transpose_tile && w.gather.extent[q] >= transpose_tile;
  const bool tiles = transposes && w.direct.n > 0 && w.direct.stride_b[0] >= union_transpose_stride;
  if (transposes) w.transpose = q;
  w.reorder = b.n_table * union_reorder_ratio <= cells || tiles;
  return w;
}

// Every result cell from a's and b's cells as the union walk pairs them:
// through b laid out in the result's order where that was chosen and
// memory is had for it, else from b where it is.  No host call: the
// scratch is released on return.
template <class Op>
void union_spread(const UnionWalk &w, const double *a, const PotentialParts &b, size_t cells, double *out, Op op) {
  if (w.reorder && b.n_table == cells) {
    // b holds every variable of the result: laid out in the result's order
    // its cells are the result's, so they go into the result itself (no
    // scratch of the result's size, whose fresh pages cost more than the
    // transpose), and each cell then takes its a cell in place
    if (w.transpose)
      transpose_gather(w.gather, w.transpose, b.table, out);
    else
      pair_gather(w.gather, 0, b.table, out);
    pair_runs(w.sorted, 0, 0, [&](int64_t c, int64_t ra, int64_t, int64_t len, int64_t sa, int64_t) {
      // b's offset is the result's own here
      double *o = out + c;
      const double *p = a + ra;
      if (sa == 1) {
        for (int64_t x = 0; x < len; ++x) o[x] = op(p[x], o[x]);
      } else {
        for (int64_t x = 0; x < len; ++x) o[x] = op(p[x * sa], o[x]);
      }
    });
    return;
  }
  Scratch scratch;
  double *laid = w.reorder ? static_cast<double *>(scratch.get(b.n_table * sizeof(double))) : nullptr;
  if (laid && w.transpose)
    transpose_gather(w.gather, w.transpose, b.table, laid);
  else if (laid)
    pair_gather(w.gather, 0, b.table, laid);
  const PairShape &shape = laid ? w.sorted : w.direct;
  const double *bt = laid ? laid : b.table;
  spread_with(op, [&](auto o, const double *d, bool *nan) {
    pair_spread(shape, a, d, out, o, nan);
    return true;
  }, bt, b.n_table, cells);
}

// Sizes of the variables that both lists hold agree.
inline FactorStatus shared_sizes(const PotentialParts &a, const PotentialParts &b, const size_t *pos) {
  for (size_t k = 0; k < b.n_domain; ++k)
    if (pos[k] != domain_absent && state_count_of(b.sizes[k]) != state_count_of(a.sizes[pos[k]]))
      return status(FactorStatus::size_mismatch, k, pos[k]);
  return FactorStatus{};
}

}  // namespace detail

// ---- product over the union --------------------------------------------------

// a times b over the union of their domains: a's variables in a's order,
// then b's others in b's order, each cell op (a cell, b cell): Multiply,
// or LogMultiply for tables of logarithms.  make(n, cells, same, dims)
// hands back the result's domain and sizes (n entries) and its table of
// the given dimensions.
template <class Make, class Op = Multiply>
FactorStatus factor_multiply(const PotentialParts &a, const PotentialParts &b, Make make, Op op = Op{}) {
  const size_t na = a.n_domain, nb = b.n_domain;
  Scratch scratch;
  detail::ListScratch ls;
  DomainMatch m;
  auto match = [&] {
    if (!detail::take_list_scratch(&scratch, na, nb, &ls)) return false;
    m = match_union(a.domain, na, b.domain, nb, ls.pos, ls.sorting);
    return true;
  };
  if (!match()) return detail::status(FactorStatus::out_of_memory);
  if (m.status != DomainMatch::ok) return detail::status_of(m);
  const size_t *pos = ls.pos;
  FactorStatus st = detail::shared_sizes(a, b, pos);
  if (st.code != FactorStatus::ok) return st;
  int32_t cells = static_cast<int32_t>(a.n_table);
  size_t n = na;
  detail::TableDimsOf dims;
  for (size_t j = 0; j < na; ++j) dims.add(a.sizes[j]);
  for (size_t k = 0; k < nb; ++k)
    if (pos[k] == domain_absent) {
      ++n;
      dims.add(b.sizes[k]);
      if (!mul_int32(&cells, detail::state_count_of(b.sizes[k]))) return detail::status(FactorStatus::too_many_cells);
    }
  const size_t m_cells = static_cast<size_t>(cells);
  const detail::UnionWalk walk = detail::union_walk(a, b, pos, ls.stride, m_cells);
  const bool held = scratch.on_heap();
  scratch.release();
  const FactorOut out = make(n, m_cells, n == na, dims.done(m_cells));
  if (out.domain) {
    if (held && !match()) return detail::status(FactorStatus::out_of_memory);
    pos = ls.pos;
    size_t at = 0;
    for (size_t j = 0; j < na; ++j, ++at) {
      out.domain[at] = a.domain[j];
      out.sizes[at] = a.sizes[j];
    }
    for (size_t k = 0; k < nb; ++k)
      if (pos[k] == domain_absent) {
        out.domain[at] = b.domain[k];
        out.sizes[at++] = b.sizes[k];
      }
    scratch.release();
  }
  detail::union_spread(walk, a.table, b, m_cells, out.table, op);
  return st;
}

// ---- quotient by a record in any order ------------------------------------------

// a divided by b, every variable of b being one of a's, with the zero rule:
// a cell whose divisor is zero or NaN keeps its value (op Divide; with
// LogDivide, for tables of logarithms, the difference, a divisor of -Inf
// or NaN leaving the cell).  make(n, cells, same, dims) hands back the
// result's table, laid out as a's (n is a's variables, same is true).
template <class Make, class Op = Divide>
FactorStatus factor_divide(const PotentialParts &a, const PotentialParts &b, Make make, Op op = Op{}) {
  const size_t na = a.n_domain, nb = b.n_domain;
  Scratch scratch;
  detail::ListScratch ls;
  if (!detail::take_list_scratch(&scratch, na, nb, &ls)) return detail::status(FactorStatus::out_of_memory);
  const DomainMatch m = match_domain(a.domain, na, b.domain, nb, ls.pos, ls.sorting);
  if (m.status != DomainMatch::ok) return detail::status_of(m);
  FactorStatus st = detail::shared_sizes(a, b, ls.pos);
  if (st.code != FactorStatus::ok) return st;
  const detail::UnionWalk walk = detail::union_walk(a, b, ls.pos, ls.stride, a.n_table);
  scratch.release();
  const FactorOut out = make(na, a.n_table, true, detail::table_dims(a.sizes, na, a.n_table));
  if (out.domain) {
    std::copy(a.domain, a.domain + na, out.domain);
    std::copy(a.sizes, a.sizes + na, out.sizes);
  }
  detail::union_spread(walk, a.table, b, a.n_table, out.table, op);
  return st;
}

// ---- slice at observed states ------------------------------------------------

// r where each variable vars[i] takes state states[i] (1-based; whole and
// at least 1, checked): those variables leave the domain, the others keep
// r's order.  With skip, variables that r lacks are passed over; else they
// fail.  make(n, cells, same, dims, stretch) as for the product, stretch
// being null or, where the result's cells are r's cells from there on one
// after another, where they start: make may then hand back a null table,
// having the cells already.
template <class Make>
FactorStatus factor_reduce(const PotentialParts &r, const double *vars, const double *states, size_t nv, bool skip,
                           Make make) {
  const size_t n = r.n_domain;
  Scratch scratch;
  detail::ListScratch ls;
  // stride[j]: r's stride, then 0 for the fixed variables
  DomainMatch m;
  auto match = [&] {
    if (!detail::take_list_scratch(&scratch, n, nv, &ls)) return false;
    m = skip ? match_union(r.domain, n, vars, nv, ls.pos, ls.sorting)
             : match_domain(r.domain, n, vars, nv, ls.pos, ls.sorting);
    return true;
  };
  if (!match()) return detail::status(FactorStatus::out_of_memory);
  if (m.status != DomainMatch::ok) return detail::status_of(m);
  auto fixed = [&](size_t i) { return ls.pos[i] != domain_absent; };
  size_t n_fixed = 0;
  for (size_t i = 0; i < nv; ++i)
    if (fixed(i)) {
      ++n_fixed;
      if (!(states[i] <= r.sizes[ls.pos[i]])) return detail::status(FactorStatus::bad_state, i, ls.pos[i]);
    }
  int32_t *stride = ls.stride;
  int32_t s = 1;
  for (size_t j = 0; j < n; ++j) {
    stride[j] = s;
    s *= detail::state_count_of(r.sizes[j]);
  }
  int64_t offset = 0;
  for (size_t i = 0; i < nv; ++i)
    if (fixed(i)) {
      offset += static_cast<int64_t>(states[i] - 1) * stride[ls.pos[i]];
      stride[ls.pos[i]] = 0;
    }
  PairShape shape;
  int32_t cells = 1;
  size_t kept = 0;
  detail::TableDimsOf dims;
  for (size_t j = 0; j < n; ++j)
    if (stride[j]) {
      const int32_t e = detail::state_count_of(r.sizes[j]);
      pair_dim(&shape, e, stride[j], 0);
      dims.add(r.sizes[j]);
      cells *= e;
      ++kept;
    }
  // kept cells that lie one after another in r's table are offered to the
  // maker as they are: it may share them and hand back no table
  const bool stretch = shape.n == 1 && shape.stride_a[0] == 1;
  const bool held = scratch.on_heap();
  scratch.release();
  const FactorOut out = make(kept, static_cast<size_t>(cells), n_fixed == 0, dims.done(static_cast<size_t>(cells)),
                             stretch ? r.table + offset : nullptr);
  if (out.domain) {
    if (held) {
      if (!match()) return detail::status(FactorStatus::out_of_memory);
      for (size_t j = 0; j < n; ++j) ls.stride[j] = 1;
      for (size_t i = 0; i < nv; ++i)
        if (fixed(i)) ls.stride[ls.pos[i]] = 0;
    }
    for (size_t j = 0, at = 0; j < n; ++j)
      if (ls.stride[j]) {
        out.domain[at] = r.domain[j];
        out.sizes[at++] = r.sizes[j];
      }
    scratch.release();
  }
  if (out.table) detail::pair_gather(shape, offset, r.table, out.table);
  return FactorStatus{};
}

// ---- reordering --------------------------------------------------------------

// r with its variables in the order of domain, which lists each of r's
// variables once.  make(n, cells, same, dims) as for the product.
template <class Make>
FactorStatus factor_reorder(const PotentialParts &r, const double *domain, size_t nd, Make make) {
  const size_t n = r.n_domain;
  Scratch scratch;
  detail::ListScratch ls;
  DomainMatch m;
  auto match = [&] {
    if (!detail::take_list_scratch(&scratch, n, nd, &ls)) return false;
    m = match_domain(r.domain, n, domain, nd, ls.pos, ls.sorting);
    return true;
  };
  if (!match()) return detail::status(FactorStatus::out_of_memory);
  if (m.status != DomainMatch::ok) return detail::status_of(m);
  const size_t *pos = ls.pos;
  int32_t *stride = ls.stride;
  if (nd < n) {
    // every entry is one of r's variables, once: some variable is left out
    for (size_t j = 0; j < n; ++j) stride[j] = 0;
    for (size_t k = 0; k < nd; ++k) stride[pos[k]] = 1;
    size_t j = 0;
    while (stride[j]) ++j;
    return detail::status(FactorStatus::incomplete, j);
  }
  int32_t s = 1;
  for (size_t j = 0; j < n; ++j) {
    stride[j] = s;
    s *= detail::state_count_of(r.sizes[j]);
  }
  PairShape shape;
  detail::TableDimsOf dims;
  bool same = true;
  for (size_t k = 0; k < nd; ++k) {
    pair_dim(&shape, detail::state_count_of(r.sizes[pos[k]]), stride[pos[k]], 0);
    dims.add(r.sizes[pos[k]]);
    same &= pos[k] == k;
  }
  const bool held = scratch.on_heap();
  scratch.release();
  const FactorOut out = make(nd, r.n_table, same, dims.done(r.n_table));
  if (out.domain) {
    if (held && !match()) return detail::status(FactorStatus::out_of_memory);
    for (size_t k = 0; k < nd; ++k) {
      out.domain[k] = r.domain[ls.pos[k]];
      out.sizes[k] = r.sizes[ls.pos[k]];
    }
    scratch.release();
  }
  // a swap of the fastest dimension long enough on both sides goes by tiles
  int q = 0;
  while (q < shape.n && shape.stride_a[q] != 1) ++q;
  if (q > 0 && q < shape.n && shape.extent[0] >= detail::transpose_tile && shape.extent[q] >= detail::transpose_tile)
    detail::transpose_gather(shape, q, r.table, out.table);
  else
    detail::pair_gather(shape, 0, r.table, out.table);
  return FactorStatus{};
}

// ---- marginal -------------------------------------------------------------------

enum class Marginal { sum, max, logsumexp };

namespace detail {

// Dropped fastest variables shorter than this fold a block at a time.
constexpr int32_t marginal_short_run = 32;
// From this length on, dropped fastest variables fold marginal_lanes
// blocks side by side.
constexpr int32_t marginal_lanes_run = 256;
constexpr int64_t marginal_lanes = 4;

// src folded onto out (which holds the start values) by op, the walk
// pairing each cell with its result cell.  The collapse onto the fastest
// variables folds whole periods at once.
template <class Op>
bool marginal_fold(const OdometerShape &s, const double *src, double *out, Op op) {
  if (s.n == 2 && s.stride[0] == 1 && s.stride[1] == 0) {
    fold_periods(src, static_cast<size_t>(s.extent[0]), static_cast<size_t>(s.extent[1]), out, op);
    return true;
  }
  if (s.n >= 2 && s.stride[0] == 0 && s.extent[0] >= marginal_lanes_run) {
    // Long dropped blocks fastest: each result cell is one chain of
    // dependent operations as long as its block, so neighbouring result
    // cells fold side by side, each still taking its cells in storage order.
    const int64_t block = s.extent[0];
    constexpr int64_t lanes = marginal_lanes;
    odometer_runs(odometer_dims(s, 1, s.n), [&](int64_t c, int64_t r, int64_t len, int64_t step) {
      const double *p = src + c * block;
      int64_t x = 0;
      for (; x + lanes <= len; x += lanes) {
        double acc[lanes];
        for (int64_t g = 0; g < lanes; ++g) acc[g] = out[r + (x + g) * step];
        const double *q = p + x * block;
        for (int64_t l = 0; l < block; ++l)
          for (int64_t g = 0; g < lanes; ++g) acc[g] = op(acc[g], q[g * block + l]);
        for (int64_t g = 0; g < lanes; ++g) out[r + (x + g) * step] = acc[g];
      }
      for (; x < len; ++x) {
        const double *q = p + x * block;
        double acc = out[r + x * step];
        for (int64_t l = 0; l < block; ++l) acc = op(acc, q[l]);
        out[r + x * step] = acc;
      }
    });
    return true;
  }
  if (s.n >= 2 && s.stride[0] == 0 && s.extent[0] < marginal_short_run) {
    // A short dropped variable fastest: a run of the next one (kept, as
    // merged neighbours alternate) folds each of its short blocks in turn,
    // which takes the walk's step once per run of those instead of once
    // per block.  Each result cell still takes its cells in storage order.
    const int64_t block = s.extent[0];
    odometer_runs(odometer_dims(s, 1, s.n), [&](int64_t c, int64_t r, int64_t len, int64_t step) {
      const double *p = src + c * block;
      for (int64_t x = 0; x < len; ++x, p += block) {
        double acc = out[r + x * step];
        for (int64_t l = 0; l < block; ++l) acc = op(acc, p[l]);
        out[r + x * step] = acc;
      }
    });
    return true;
  }
  odometer_runs(s, [&](int64_t c, int64_t r, int64_t len, int64_t step) {
    if (step) {
      fold_each(src + c, static_cast<size_t>(len), out + r, op);
    } else {
      double acc = out[r];
      for (int64_t x = 0; x < len; ++x) acc = op(acc, src[c + x]);
      out[r] = acc;
    }
  });
  return true;
}

// The sums of exp (cell - shift) of each block, shift being the result
// cell's entry of shift (the block's maximum where that is finite, else 0).
// The exponential and the logarithm are the toolbox's own (those of the
// Lambert W evaluators), so every target gets the same bits.
inline void exp_sums(const OdometerShape &s, const double *src, const double *shift, double *sum) {
  odometer_runs(s, [&](int64_t c, int64_t r, int64_t len, int64_t step) {
    if (step) {
      for (int64_t x = 0; x < len; ++x) sum[r + x] += numeric::exp(src[c + x] - shift[r + x]);
    } else {
      double acc = sum[r];
      const double m = shift[r];
      for (int64_t x = 0; x < len; ++x) acc += numeric::exp(src[c + x] - m);
      sum[r] = acc;
    }
  });
}

}  // namespace detail

namespace detail {

// The maximum (Max rule, from -Inf) or sum of each block of src that the
// walk folds onto a cell of t (m cells); with logsumexp, then its
// log-sum-exp: the maximum m plus log (sum (exp (x - m))), m replaced by 0
// where it is not finite.  false when there is no memory for the sums
// (taken here, after the host has made t).
inline bool marginal_cells(const OdometerShape &shape, const double *src, size_t n, Marginal how, double *t,
                           size_t m) {
  double *sums = nullptr;
  Scratch sum_scratch;
  if (how == Marginal::logsumexp) {
    sums = static_cast<double *>(sum_scratch.zeroed(m * sizeof(double)));
    if (!sums) return false;
  }
  const double start = how == Marginal::sum ? 0.0 : -HUGE_VAL;
  for (size_t i = 0; i < m; ++i) t[i] = start;
  auto walk = [&](auto op) { return marginal_fold(shape, src, t, op); };
  collapse_with(how != Marginal::sum, walk, t, m, start, src, n);
  if (how == Marginal::logsumexp) {
    for (size_t i = 0; i < m; ++i)
      if (!std::isfinite(t[i])) t[i] = t[i] == t[i] ? 0.0 : t[i];
    // t holds the shifts now: a non-finite maximum shifts by 0, so the
    // block's own cells decide (exp of -Inf cells is 0, of +Inf Inf)
    exp_sums(shape, src, t, sums);
    for (size_t i = 0; i < m; ++i) t[i] = t[i] + numeric::log(sums[i]);
  }
  return true;
}

}  // namespace detail

// r summed, maximised or log-sum-exp-ed over every variable but those of
// domain (each one of r's, once), onto a table over the kept variables in
// r's order.  The maximum starts from -Inf and keeps the Max rule; the
// log-sum-exp of a block is its maximum m plus log (sum (exp (x - m))),
// with m replaced by 0 where it is not finite, so a block of -Inf cells
// gives -Inf, one holding +Inf gives +Inf and one holding NaN gives NaN.
// make(n, cells, same, dims) as for the product.
template <class Make>
FactorStatus factor_marginal(const PotentialParts &r, const double *domain, size_t nd, Marginal how, Make make) {
  const size_t n = r.n_domain;
  Scratch scratch;
  detail::ListScratch ls;
  DomainMatch m;
  auto match = [&] {
    if (!detail::take_list_scratch(&scratch, n, nd, &ls, 2)) return false;
    m = match_domain(r.domain, n, domain, nd, ls.pos, ls.sorting);
    return true;
  };
  if (!match()) return detail::status(FactorStatus::out_of_memory);
  if (m.status != DomainMatch::ok) return detail::status_of(m);
  int32_t *ext = ls.stride, *kept_ext = ls.stride + n;
  for (size_t j = 0; j < n; ++j) {
    ext[j] = detail::state_count_of(r.sizes[j]);
    kept_ext[j] = 1;
  }
  for (size_t k = 0; k < nd; ++k) kept_ext[ls.pos[k]] = ext[ls.pos[k]];
  int32_t cells = 1;
  for (size_t k = 0; k < nd; ++k) cells *= ext[ls.pos[k]];
  const OdometerShape shape = odometer_shape(ext, kept_ext, n);
  const size_t m_cells = static_cast<size_t>(cells);
  // kept ones of one state are 1 too: the result's variables are marked
  // apart, -1
  detail::TableDimsOf dims;
  for (size_t k = 0; k < nd; ++k) kept_ext[ls.pos[k]] = -1;
  for (size_t j = 0; j < n; ++j)
    if (kept_ext[j] == -1) dims.add(r.sizes[j]);
  const bool held = scratch.on_heap();
  scratch.release();
  const FactorOut out = make(nd, m_cells, nd == n, dims.done(m_cells));
  if (out.domain) {
    if (held) {
      if (!match()) return detail::status(FactorStatus::out_of_memory);
      kept_ext = ls.stride + n;  // the block taken again
      for (size_t j = 0; j < n; ++j) kept_ext[j] = 1;
      for (size_t k = 0; k < nd; ++k) kept_ext[ls.pos[k]] = -1;
    }
    for (size_t j = 0, at = 0; j < n; ++j)
      if (kept_ext[j] == -1) {
        out.domain[at] = r.domain[j];
        out.sizes[at++] = r.sizes[j];
      }
    scratch.release();
  }
  if (!detail::marginal_cells(shape, r.table, r.n_table, how, out.table, m_cells))
    return detail::status(FactorStatus::out_of_memory);
  return FactorStatus{};
}

// The log-sum-exp of the n cells of t, as the marginal onto no variable
// takes it (so the same bits).
inline double table_logsumexp(const double *t, size_t n) {
  const int32_t ext = static_cast<int32_t>(n), kept = 1;
  const OdometerShape shape = odometer_shape(&ext, &kept, 1);
  // one result cell, in room for the widest fold of periods that the
  // marginal's code holds (which a single cell never takes); its sums
  // fit the stack
  double z[8] = {};
  detail::marginal_cells(shape, t, n, Marginal::logsumexp, z, 1);
  return z[0];
}

// out[i] = t[i] - z.
inline void table_subtract(const double *t, size_t n, double z, double *out) {
  for (size_t i = 0; i < n; ++i) out[i] = t[i] - z;
}

// ---- normalisation and the most likely cell ------------------------------------

// The sum of the n cells in storage order, from 0, as the marginal onto no
// variable adds them.
inline double table_sum(const double *t, size_t n) {
  double z = 0.0;
  for (size_t i = 0; i < n; ++i) z = t[i] + z;
  return z;
}

// out[i] = t[i] / z.
inline void table_divide(const double *t, size_t n, double z, double *out) {
  for (size_t i = 0; i < n; ++i) out[i] = t[i] / z;
}

namespace detail {

// Cells a block of the argmax scan takes: small enough to stay in the
// first-level cache for the second look at a block that holds a new best.
constexpr size_t argmax_block = 1024;
constexpr size_t argmax_lanes = 8;

// The largest of t[0 .. n-1] that is not NaN, -Inf when there is none:
// running maxima in lanes, as a compare chain per cell would wait on the
// one before it.  NaN never wins a comparison, so it is skipped.
inline double block_max(const double *t, size_t n) {
  double m[argmax_lanes];
  for (size_t g = 0; g < argmax_lanes; ++g) m[g] = -HUGE_VAL;
  size_t i = 0;
  for (; i + argmax_lanes <= n; i += argmax_lanes)
    for (size_t g = 0; g < argmax_lanes; ++g) m[g] = t[i + g] > m[g] ? t[i + g] : m[g];
  for (; i < n; ++i) m[0] = t[i] > m[0] ? t[i] : m[0];
  double v = m[0];
  for (size_t g = 1; g < argmax_lanes; ++g) v = m[g] > v ? m[g] : v;
  return v;
}

}  // namespace detail

// The first cell of the largest value in storage order, NaN cells skipped
// unless every cell is NaN (then cell 0), as Octave's max takes it.  A
// block at a time: only a block whose maximum beats the best so far is
// looked at again, for the first cell equal to its maximum; equal values
// (0 and -0 too) never beat the best, so the first of them is kept.
inline size_t table_argmax(const double *t, size_t n) {
  size_t i = 0;
  while (i < n && t[i] != t[i]) ++i;
  if (i == n) return 0;
  size_t best = i;
  double v = t[i];
  for (++i; i < n; i += detail::argmax_block) {
    const size_t len = std::min(detail::argmax_block, n - i);
    const double m = detail::block_max(t + i, len);
    if (m > v) {
      size_t j = i;
      while (!(t[j] == m)) ++j;
      v = m;
      best = j;
    }
  }
  return best;
}

// The 1-based states of cell c of a table over sizes (n variables).
inline void cell_states(size_t c, const double *sizes, size_t n, double *states) {
  for (size_t j = 0; j < n; ++j) {
    const size_t e = static_cast<size_t>(detail::state_count_of(sizes[j]));
    states[j] = static_cast<double>(c % e + 1);
    c /= e;
  }
}

}  // namespace potable

#endif
