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
// make(n, cells, same) is told when the result's variables are the
// record's own, in its order (same); it may then hand back null domain and
// sizes, and keep the record's.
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

// Every result cell from its a and b cells as the pair walk pairs them;
// with DivideBy (b a divisor table, divide_walk) *nan_seen is set when an a
// cell is NaN.
template <class Op>
void pair_spread(const PairShape &shape, const double *a, const double *b, double *out, Op op,
                 bool *nan_seen = nullptr) {
  constexpr bool watch = std::is_same_v<Op, DivideBy>;
  uint64_t nan = 0;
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

// The cells of a record's table paired with a second record's cells, where
// pos[k] is the position in a of b's variable k (domain_absent for none):
// the walk over a's variables and then b's others (in b's order), a's
// cells laid out as a's, b's as b's.  Sizes agree (checked).
inline PairShape union_shape(const PotentialParts &a, const PotentialParts &b, const size_t *pos, int32_t *b_stride_of_a) {
  const size_t na = a.n_domain, nb = b.n_domain;
  for (size_t j = 0; j < na; ++j) b_stride_of_a[j] = 0;
  int32_t stride = 1;
  for (size_t k = 0; k < nb; ++k) {
    if (pos[k] != domain_absent) b_stride_of_a[pos[k]] = stride;
    stride *= state_count_of(b.sizes[k]);
  }
  PairShape shape;
  int32_t sa = 1;
  for (size_t j = 0; j < na; ++j) {
    const int32_t e = state_count_of(a.sizes[j]);
    pair_dim(&shape, e, sa, b_stride_of_a[j]);
    sa *= e;
  }
  stride = 1;
  for (size_t k = 0; k < nb; ++k) {
    const int32_t e = state_count_of(b.sizes[k]);
    if (pos[k] == domain_absent) pair_dim(&shape, e, 0, stride);
    stride *= e;
  }
  return shape;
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
// then b's others in b's order.  make(n, cells, same) hands back the
// result's domain and sizes (n entries) and table.
template <class Make>
FactorStatus factor_multiply(const PotentialParts &a, const PotentialParts &b, Make make) {
  const size_t na = a.n_domain, nb = b.n_domain;
  Scratch scratch;
  detail::ListScratch ls;
  if (!detail::take_list_scratch(&scratch, na, nb, &ls)) return detail::status(FactorStatus::out_of_memory);
  size_t *pos = ls.pos, *sorting = ls.sorting;
  int32_t *b_stride_of_a = ls.stride;
  const DomainMatch m = match_union(a.domain, na, b.domain, nb, pos, sorting);
  if (m.status != DomainMatch::ok) return detail::status_of(m);
  FactorStatus st = detail::shared_sizes(a, b, pos);
  if (st.code != FactorStatus::ok) return st;
  int32_t cells = static_cast<int32_t>(a.n_table);
  size_t n = na;
  for (size_t k = 0; k < nb; ++k)
    if (pos[k] == domain_absent) {
      ++n;
      if (!mul_int32(&cells, detail::state_count_of(b.sizes[k]))) return detail::status(FactorStatus::too_many_cells);
    }
  const PairShape shape = detail::union_shape(a, b, pos, b_stride_of_a);
  const FactorOut out = make(n, static_cast<size_t>(cells), n == na);
  if (out.domain) {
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
  }
  scratch.release();
  detail::pair_spread(shape, a.table, b.table, out.table, Multiply{});
  return st;
}

// ---- quotient by a record in any order ------------------------------------------

// a divided by b, every variable of b being one of a's, with the zero rule:
// a cell whose divisor is zero or NaN keeps its value.  make() hands back
// the result's table, laid out as a's.
template <class Make>
FactorStatus factor_divide(const PotentialParts &a, const PotentialParts &b, Make make) {
  const size_t na = a.n_domain, nb = b.n_domain;
  Scratch scratch;
  detail::ListScratch ls;
  if (!detail::take_list_scratch(&scratch, na, nb, &ls)) return detail::status(FactorStatus::out_of_memory);
  size_t *pos = ls.pos, *sorting = ls.sorting;
  int32_t *b_stride_of_a = ls.stride;
  const DomainMatch m = match_domain(a.domain, na, b.domain, nb, pos, sorting);
  if (m.status != DomainMatch::ok) return detail::status_of(m);
  FactorStatus st = detail::shared_sizes(a, b, pos);
  if (st.code != FactorStatus::ok) return st;
  const PairShape shape = detail::union_shape(a, b, pos, b_stride_of_a);
  scratch.release();
  double *out = make();
  spread_with(Divide{}, [&](auto op, const double *d, bool *nan) {
    detail::pair_spread(shape, a.table, d, out, op, nan);
    return true;
  }, b.table, b.n_table, a.n_table);
  return st;
}

// ---- slice at observed states ------------------------------------------------

// r where each variable vars[i] takes state states[i] (1-based; whole and
// at least 1, checked): those variables leave the domain, the others keep
// r's order.  make(n, cells, same, stretch) as for the product, stretch
// being null or, where the result's cells are r's cells from there on one
// after another, where they start: make may then hand back a null table,
// having the cells already.
template <class Make>
FactorStatus factor_reduce(const PotentialParts &r, const double *vars, const double *states, size_t nv, Make make) {
  const size_t n = r.n_domain;
  Scratch scratch;
  detail::ListScratch ls;
  if (!detail::take_list_scratch(&scratch, n, nv, &ls)) return detail::status(FactorStatus::out_of_memory);
  size_t *pos = ls.pos, *sorting = ls.sorting;
  int32_t *stride = ls.stride;  // then 0 for the fixed variables
  const DomainMatch m = match_domain(r.domain, n, vars, nv, pos, sorting);
  if (m.status != DomainMatch::ok) return detail::status_of(m);
  for (size_t i = 0; i < nv; ++i)
    if (!(states[i] <= r.sizes[pos[i]])) return detail::status(FactorStatus::bad_state, i, pos[i]);
  int32_t s = 1;
  for (size_t j = 0; j < n; ++j) {
    stride[j] = s;
    s *= detail::state_count_of(r.sizes[j]);
  }
  int64_t offset = 0;
  for (size_t i = 0; i < nv; ++i) {
    offset += static_cast<int64_t>(states[i] - 1) * stride[pos[i]];
    stride[pos[i]] = 0;
  }
  PairShape shape;
  int32_t cells = 1;
  size_t kept = 0;
  for (size_t j = 0; j < n; ++j)
    if (stride[j]) {
      const int32_t e = detail::state_count_of(r.sizes[j]);
      pair_dim(&shape, e, stride[j], 0);
      cells *= e;
      ++kept;
    }
  // kept cells that lie one after another in r's table are offered to the
  // maker as they are: it may share them and hand back no table
  const bool stretch = shape.n == 1 && shape.stride_a[0] == 1;
  const FactorOut out = make(kept, static_cast<size_t>(cells), nv == 0, stretch ? r.table + offset : nullptr);
  if (out.domain)
    for (size_t j = 0, at = 0; j < n; ++j)
      if (stride[j]) {
        out.domain[at] = r.domain[j];
        out.sizes[at++] = r.sizes[j];
      }
  scratch.release();
  if (out.table) detail::pair_gather(shape, offset, r.table, out.table);
  return FactorStatus{};
}

// ---- reordering --------------------------------------------------------------

// r with its variables in the order of domain, which lists each of r's
// variables once.  make(n, cells, same) as for the product.
template <class Make>
FactorStatus factor_reorder(const PotentialParts &r, const double *domain, size_t nd, Make make) {
  const size_t n = r.n_domain;
  Scratch scratch;
  detail::ListScratch ls;
  if (!detail::take_list_scratch(&scratch, n, nd, &ls)) return detail::status(FactorStatus::out_of_memory);
  size_t *pos = ls.pos, *sorting = ls.sorting;
  int32_t *stride = ls.stride;
  const DomainMatch m = match_domain(r.domain, n, domain, nd, pos, sorting);
  if (m.status != DomainMatch::ok) return detail::status_of(m);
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
  for (size_t k = 0; k < nd; ++k) pair_dim(&shape, detail::state_count_of(r.sizes[pos[k]]), stride[pos[k]], 0);
  bool same = true;
  for (size_t k = 0; k < nd; ++k) same &= pos[k] == k;
  const FactorOut out = make(nd, r.n_table, same);
  if (out.domain)
    for (size_t k = 0; k < nd; ++k) {
      out.domain[k] = r.domain[pos[k]];
      out.sizes[k] = r.sizes[pos[k]];
    }
  scratch.release();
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

// r summed, maximised or log-sum-exp-ed over every variable but those of
// domain (each one of r's, once), onto a table over the kept variables in
// r's order.  The maximum starts from -Inf and keeps the Max rule; the
// log-sum-exp of a block is its maximum m plus log (sum (exp (x - m))),
// with m replaced by 0 where it is not finite, so a block of -Inf cells
// gives -Inf, one holding +Inf gives +Inf and one holding NaN gives NaN.
// make(n, cells, same) as for the product.
template <class Make>
FactorStatus factor_marginal(const PotentialParts &r, const double *domain, size_t nd, Marginal how, Make make) {
  const size_t n = r.n_domain;
  Scratch scratch;
  detail::ListScratch ls;
  if (!detail::take_list_scratch(&scratch, n, nd, &ls, 2)) return detail::status(FactorStatus::out_of_memory);
  size_t *pos = ls.pos, *sorting = ls.sorting;
  int32_t *ext = ls.stride, *kept_ext = ls.stride + n;
  const DomainMatch m = match_domain(r.domain, n, domain, nd, pos, sorting);
  if (m.status != DomainMatch::ok) return detail::status_of(m);
  for (size_t j = 0; j < n; ++j) {
    ext[j] = detail::state_count_of(r.sizes[j]);
    kept_ext[j] = 1;
  }
  int32_t cells = 1;
  for (size_t k = 0; k < nd; ++k) {
    kept_ext[pos[k]] = ext[pos[k]];
    cells *= ext[pos[k]];
  }
  // kept_ext[j] is 1 for dropped variables and for kept ones of one state:
  // mark the kept ones apart for the result's domain
  const OdometerShape shape = odometer_shape(ext, kept_ext, n);
  for (size_t k = 0; k < nd; ++k) kept_ext[pos[k]] = -1;
  const size_t m_cells = static_cast<size_t>(cells);
  const FactorOut out = make(nd, m_cells, nd == n);
  if (out.domain)
    for (size_t j = 0, at = 0; j < n; ++j)
      if (kept_ext[j] == -1) {
        out.domain[at] = r.domain[j];
        out.sizes[at++] = r.sizes[j];
      }
  scratch.release();
  // the sums of log-sum-exp, taken once the result is made, so that no
  // memory of ours is held while the host makes it (the gateway releases
  // the result when there is none)
  double *sums = nullptr;
  Scratch sum_scratch;
  if (how == Marginal::logsumexp) {
    sums = static_cast<double *>(sum_scratch.zeroed(m_cells * sizeof(double)));
    if (!sums) return detail::status(FactorStatus::out_of_memory);
  }
  double *t = out.table;
  const double start = how == Marginal::sum ? 0.0 : -HUGE_VAL;
  for (size_t i = 0; i < m_cells; ++i) t[i] = start;
  auto walk = [&](auto op) { return detail::marginal_fold(shape, r.table, t, op); };
  collapse_with(how != Marginal::sum, walk, t, m_cells, start, r.table, r.n_table);
  if (how == Marginal::logsumexp) {
    for (size_t i = 0; i < m_cells; ++i)
      if (!std::isfinite(t[i])) t[i] = t[i] == t[i] ? 0.0 : t[i];
    // t holds the shifts now: a non-finite maximum shifts by 0, so the
    // block's own cells decide (exp of -Inf cells is 0, of +Inf Inf)
    detail::exp_sums(shape, r.table, t, sums);
    for (size_t i = 0; i < m_cells; ++i) t[i] = t[i] + numeric::log(sums[i]);
  }
  return FactorStatus{};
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
