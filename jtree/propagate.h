// SPDX-License-Identifier: BSD-3-Clause
// Propagation over a compiled junction tree, host-free: the prior tables
// read in place (a clique's copied by the first operation that writes it),
// the evidence of each clique's observed variables entered in one pass, a
// collect pass towards the roots and (for the sum) a distribute pass back,
// each walking a big table in cache-sized slices so that its messages cost
// about one trip through memory, every message scaled by its own total (or
// maximum) with the logarithm of the scale added to ln P(e), so that
// nothing underflows however much evidence there is.  The sum gives every
// variable's posterior from its home clique; the maximum gives the most
// probable explanation by a trace back from the roots.
#ifndef POTABLE_JTREE_PROPAGATE_H
#define POTABLE_JTREE_PROPAGATE_H

#include "host/kept.h"
#include "host/memory.h"
#include "jtree/plan.h"
#include "tables/blocks.h"
#include "tables/cellops.h"
#include "tables/odometer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace potable {
namespace jtree {

enum class Mode { sum, max };

// The evidence of `cases` cases.  states: cases x n, column-major (one row
// per case), 0 or NaN for unobserved, else a checked 1-based state; null for
// none.  likelihood: n pointers (null where none) to non-negative vectors
// over each variable's states, for a single case.
struct Evidence {
  size_t cases = 1;
  const double *states = nullptr;
  const double *const *likelihood = nullptr;
};

// Where the results go: post[v] (cases x sizes[v], column-major) and lnpe
// (cases) for the sum; mpe (cases x n) and lnpe for the maximum.
struct PropagateOut {
  double **post = nullptr;  // n pointers, filled by the maker
  double *lnpe = nullptr;
  double *mpe = nullptr;
};

struct PropagateStatus {
  enum Code { ok, impossible, out_of_memory } code = ok;
  size_t impossible_cases = 0;  // cases of probability 0 (their rows are NaN)
  size_t first_impossible = 0;  // the first of them, 0-based
};

namespace detail {

// The walk of clique k's table paired with the cells of a table over a
// subset of its variables (in_small[j] for the clique's j-th variable).
// With dims, the walk of a slice: the clique's first dims variables only.
inline OdometerShape sub_shape(const Plan &p, int32_t k, const bool *in_small, int32_t *ext, int32_t *sub,
                               int32_t dims = -1) {
  const int32_t d = dims >= 0 ? dims : p.start[k + 1] - p.start[k];
  for (int32_t j = 0; j < d; ++j) {
    ext[j] = p.sizes[p.vars[p.start[k] + j]];
    sub[j] = in_small[j] ? ext[j] : 1;
  }
  return odometer_shape(ext, sub, static_cast<size_t>(d));
}

// A clique's table is walked a slice at a time where several passes go
// over it, so that all but the first of them find the slice in the cache:
// a slice spans the first `inner` variables (at least one), over at most
// slice_cells cells where they allow (a propagation may ask for fewer),
// and the rest are fixed.
constexpr int64_t slice_cells = 65536;  // 512 KiB, half a second-level cache
// A separator of more than this many slices' cells (8 MiB) is far bigger
// than the caches a propagation's passes share.
constexpr int64_t far_separator_slices = 16;
struct Slices {
  int32_t inner = 0;
  int64_t cells = 1, count = 1;
};
inline Slices slices_of(const Plan &p, int32_t k, int64_t limit) {
  Slices sl;
  const int32_t d = p.start[k + 1] - p.start[k];
  while (sl.inner < d) {
    const int32_t e = p.sizes[p.vars[p.start[k] + sl.inner]];
    if (sl.inner > 0 && sl.cells * e > limit) break;
    sl.cells *= e;
    ++sl.inner;
  }
  for (int32_t j = sl.inner; j < d; ++j) sl.count *= p.sizes[p.vars[p.start[k] + j]];
  return sl;
}
// Where slice s of clique k starts in the table over the variables of k
// flagged in in_small.
inline int64_t slice_offset(const Plan &p, int32_t k, const bool *in_small, int32_t inner, int64_t s) {
  int64_t at = 0, stride = 1;
  const int32_t d = p.start[k + 1] - p.start[k];
  for (int32_t j = 0; j < d; ++j) {
    const int32_t e = p.sizes[p.vars[p.start[k] + j]];
    if (j >= inner) {
      if (in_small[j]) at += (s % e) * stride;
      s /= e;
    }
    if (in_small[j]) stride *= e;
  }
  return at;
}

// acc folded with the n cells of src: a long run in four chains side by
// side (one chain waits on its own latency, a cell per four cycles), joined
// at the end, always in the same order.
template <class Op>
inline double fold_run(const double *src, int64_t n, double acc, Op op) {
  if (n < 32) {
    for (int64_t i = 0; i < n; ++i) acc = op(acc, src[i]);
    return acc;
  }
  double a0 = acc, a1 = src[0], a2 = src[1], a3 = src[2];
  a0 = op(a0, src[3]);
  int64_t i = 4;
  for (; i + 4 <= n; i += 4) {
    a0 = op(a0, src[i]);
    a1 = op(a1, src[i + 1]);
    a2 = op(a2, src[i + 2]);
    a3 = op(a3, src[i + 3]);
  }
  for (; i < n; ++i) a0 = op(a0, src[i]);
  return op(op(a0, a1), op(a2, a3));
}

// A whole table or separator folded: fold_run in a function of its own,
// whose four chains keep their registers (inlined into a pass, one of them
// went through the stack at every step, at half the speed).
template <class Op>
__attribute__((noinline)) double fold_all(const double *src, int64_t n, double acc, Op op) {
  return fold_run(src, n, acc, op);
}

// out (zeroed or at its start) takes every cell of t folded onto its cell,
// a block of the walk at a time: a period of sa = 1 cells onto as many
// result cells, or runs of a cells each onto one.
template <class Op>
inline void fold_onto(const OdometerShape &s, const double *t, double *out, Op op) {
  odometer_blocks(s, [t, out, op](int64_t c, int64_t r, int64_t a, int64_t sa, int64_t b, int64_t sb) {
    const double *__restrict src = t + c;
    if (sa && sb == 0) {
      // b periods of a cells onto the same a cells, in registers where a is short
      fold_periods(src, static_cast<size_t>(a), static_cast<size_t>(b), out + r, op);
    } else if (sa) {
      double *__restrict dst = out + r;
      for (int64_t j = 0; j < b; ++j, src += a, dst += sb)
        for (int64_t i = 0; i < a; ++i) dst[i] = op(dst[i], src[i]);
    } else if (a == 2) {
      for (int64_t j = 0; j < b; ++j) out[r + j * sb] = op(op(out[r + j * sb], src[2 * j]), src[2 * j + 1]);
    } else if (a == 3) {
      for (int64_t j = 0; j < b; ++j)
        out[r + j * sb] = op(op(op(out[r + j * sb], src[3 * j]), src[3 * j + 1]), src[3 * j + 2]);
    } else if (a == 4) {
      for (int64_t j = 0; j < b; ++j)
        out[r + j * sb] = op(op(op(op(out[r + j * sb], src[4 * j]), src[4 * j + 1]), src[4 * j + 2]), src[4 * j + 3]);
    } else {
      for (int64_t j = 0; j < b; ++j, src += a) {
        out[r + j * sb] = fold_run(src, a, out[r + j * sb], op);
      }
    }
  });
}

// A block of b runs of A cells (A a constant, so that short runs of a
// variable of two to four states are unrolled): with sa, every run times
// the same A cells of m; else run j times the one cell m[j * sb].
template <int A>
inline void multiply_runs(const double *from, double *to, const double *m, bool sa, int64_t b, int64_t sb) {
  if (sa) {
    double f[A];
    for (int i = 0; i < A; ++i) f[i] = m[i];
    for (int64_t j = 0; j < b; ++j, from += A, to += A)
      for (int i = 0; i < A; ++i) to[i] = from[i] * f[i];
  } else {
    for (int64_t j = 0; j < b; ++j, from += A, to += A) {
      const double f = m[j * sb];
      for (int i = 0; i < A; ++i) to[i] = from[i] * f;
    }
  }
}

// dst's every cell is src's times its cell of m (dst may be src).
inline void multiply_by(const OdometerShape &s, const double *src, double *dst, const double *m) {
  odometer_blocks(s, [src, dst, m](int64_t c, int64_t r, int64_t a, int64_t sa, int64_t b, int64_t sb) {
    const double *from = src + c;
    double *to = dst + c;
    switch (a) {
      case 2: return multiply_runs<2>(from, to, m + r, sa != 0, b, sb);
      case 3: return multiply_runs<3>(from, to, m + r, sa != 0, b, sb);
      case 4: return multiply_runs<4>(from, to, m + r, sa != 0, b, sb);
      default: break;
    }
    if (sa) {
      for (int64_t j = 0; j < b; ++j, from += a, to += a) {
        const double *f = m + r + j * sb;
        for (int64_t i = 0; i < a; ++i) to[i] = from[i] * f[i];
      }
    } else {
      for (int64_t j = 0; j < b; ++j, from += a, to += a) {
        const double f = m[r + j * sb];
        for (int64_t i = 0; i < a; ++i) to[i] = from[i] * f;
      }
    }
  });
}

// One pass for a product and its fold: every cell of a slice times its
// cell of m (a message over one separator), written to `to` where that is
// not null, and folded onto its cell of acc (a marginal over another).  A
// block of b runs of a cells, run j at from + j*a, its cells of m at m +
// j*ta (+ i where SA) and of acc at acc + j*tb (+ i where sb).  from may be
// to; m and acc are neither.
template <int A, bool SA, bool To, class Op>
inline void product_periods(const double *from, double *to, const double *__restrict m, double *__restrict acc,
                            int64_t b, int64_t ta, Op op) {
  // every run onto the same A cells: the running values in registers
  double r[A];
  for (int i = 0; i < A; ++i) r[i] = acc[i];
  for (int64_t j = 0; j < b; ++j, from += A, m += ta) {
    for (int i = 0; i < A; ++i) {
      const double v = from[i] * m[SA ? i : 0];
      if (To) to[i] = v;
      r[i] = op(r[i], v);
    }
    if (To) to += A;
  }
  for (int i = 0; i < A; ++i) acc[i] = r[i];
}
template <bool SA, bool To, class Op>
inline void product_block(const double *from, double *to, const double *__restrict m, double *__restrict acc,
                          int64_t a, int64_t sb, int64_t b, int64_t ta, int64_t tb, Op op) {
  if (sb && tb == 0 && a <= 4) {
    switch (a) {
      case 1: return product_periods<1, SA, To>(from, to, m, acc, b, ta, op);
      case 2: return product_periods<2, SA, To>(from, to, m, acc, b, ta, op);
      case 3: return product_periods<3, SA, To>(from, to, m, acc, b, ta, op);
      default: return product_periods<4, SA, To>(from, to, m, acc, b, ta, op);
    }
  }
  if (sb) {
    for (int64_t j = 0; j < b; ++j, from += a) {
      const double *__restrict f = m + j * ta;
      double *__restrict out = acc + j * tb;
      double *dst = To ? to + j * a : nullptr;
      for (int64_t i = 0; i < a; ++i) {
        const double v = from[i] * f[SA ? i : 0];
        if (To) dst[i] = v;
        out[i] = op(out[i], v);
      }
    }
    return;
  }
  // each run onto one cell: a long one in four chains side by side (one
  // chain waits on its own latency), joined in a fixed order
  for (int64_t j = 0; j < b; ++j, from += a) {
    const double *__restrict f = m + j * ta;
    double *dst = To ? to + j * a : nullptr;
    double r0 = acc[j * tb];
    int64_t i = 0;
    if (a >= 32) {
      double r1, r2, r3;
      double v0 = from[0] * f[0], v1 = from[1] * f[SA ? 1 : 0], v2 = from[2] * f[SA ? 2 : 0],
             v3 = from[3] * f[SA ? 3 : 0];
      if (To) dst[0] = v0, dst[1] = v1, dst[2] = v2, dst[3] = v3;
      r0 = op(r0, v0), r1 = v1, r2 = v2, r3 = v3;
      for (i = 4; i + 4 <= a; i += 4) {
        v0 = from[i] * f[SA ? i : 0], v1 = from[i + 1] * f[SA ? i + 1 : 0];
        v2 = from[i + 2] * f[SA ? i + 2 : 0], v3 = from[i + 3] * f[SA ? i + 3 : 0];
        if (To) dst[i] = v0, dst[i + 1] = v1, dst[i + 2] = v2, dst[i + 3] = v3;
        r0 = op(r0, v0), r1 = op(r1, v1), r2 = op(r2, v2), r3 = op(r3, v3);
      }
      r0 = op(op(r0, r1), op(r2, r3));
    }
    for (; i < a; ++i) {
      const double v = from[i] * f[SA ? i : 0];
      if (To) dst[i] = v;
      r0 = op(r0, v);
    }
    acc[j * tb] = r0;
  }
}
template <class Op>
inline void multiply_fold(const PairShape &s, int64_t m0, int64_t acc0, const double *from, double *to,
                          const double *m, double *acc, Op op) {
  pair_blocks(s, m0, acc0, [=](int64_t c, int64_t ra, int64_t rb, int64_t a, int64_t sa, int64_t sb, int64_t b,
                               int64_t ta, int64_t tb) {
    double *dst = to ? to + c : nullptr;
    if (sa) {
      if (to) return product_block<true, true>(from + c, dst, m + ra, acc + rb, a, sb, b, ta, tb, op);
      return product_block<true, false>(from + c, dst, m + ra, acc + rb, a, sb, b, ta, tb, op);
    }
    if (to) return product_block<false, true>(from + c, dst, m + ra, acc + rb, a, sb, b, ta, tb, op);
    return product_block<false, false>(from + c, dst, m + ra, acc + rb, a, sb, b, ta, tb, op);
  });
}

// Two children's messages multiplied in, or a product folded onto two
// children's separators, in one pass (a clique's passes are one per child
// otherwise): the walk pairs each cell with its cells of both.  A product
// is taken in the order of the passes it replaces, (cell * a) * b; each
// separator cell takes its cells in storage order.
template <bool SA, bool SB>
inline void product_two_block(const double *from, double *to, const double *__restrict ma,
                              const double *__restrict mb, int64_t a, int64_t b, int64_t ta, int64_t tb) {
  for (int64_t j = 0; j < b; ++j, from += a, to += a) {
    const double *__restrict x = ma + j * ta;
    const double *__restrict y = mb + j * tb;
    for (int64_t i = 0; i < a; ++i) to[i] = from[i] * x[SA ? i : 0] * y[SB ? i : 0];
  }
}
inline void multiply_two(const PairShape &s, int64_t a0, int64_t b0, const double *from, double *to,
                         const double *ma, const double *mb) {
  pair_blocks(s, a0, b0, [=](int64_t c, int64_t ra, int64_t rb, int64_t a, int64_t sa, int64_t sb, int64_t b,
                             int64_t ta, int64_t tb) {
    if (sa && sb) return product_two_block<true, true>(from + c, to + c, ma + ra, mb + rb, a, b, ta, tb);
    if (sa) return product_two_block<true, false>(from + c, to + c, ma + ra, mb + rb, a, b, ta, tb);
    if (sb) return product_two_block<false, true>(from + c, to + c, ma + ra, mb + rb, a, b, ta, tb);
    product_two_block<false, false>(from + c, to + c, ma + ra, mb + rb, a, b, ta, tb);
  });
}

template <bool SA, bool SB>
inline void fold_two_block(const double *from, double *__restrict pa, double *__restrict pb, int64_t a, int64_t b,
                           int64_t ta, int64_t tb) {
  for (int64_t j = 0; j < b; ++j, from += a) {
    double *__restrict x = pa + j * ta;
    double *__restrict y = pb + j * tb;
    if (SA && SB) {
      for (int64_t i = 0; i < a; ++i) x[i] += from[i], y[i] += from[i];
    } else if (SA) {
      for (int64_t i = 0; i < a; ++i) x[i] += from[i];
      y[0] = fold_run(from, a, y[0], Sum{});
    } else if (SB) {
      for (int64_t i = 0; i < a; ++i) y[i] += from[i];
      x[0] = fold_run(from, a, x[0], Sum{});
    } else {
      x[0] = fold_run(from, a, x[0], Sum{});
      y[0] = fold_run(from, a, y[0], Sum{});
    }
  }
}
inline void fold_onto_two(const PairShape &s, int64_t a0, int64_t b0, const double *from, double *acc_a,
                          double *acc_b) {
  pair_blocks(s, a0, b0, [=](int64_t c, int64_t ra, int64_t rb, int64_t a, int64_t sa, int64_t sb, int64_t b,
                             int64_t ta, int64_t tb) {
    if (sa && sb) return fold_two_block<true, true>(from + c, acc_a + ra, acc_b + rb, a, b, ta, tb);
    if (sa) return fold_two_block<true, false>(from + c, acc_a + ra, acc_b + rb, a, b, ta, tb);
    if (sb) return fold_two_block<false, true>(from + c, acc_a + ra, acc_b + rb, a, b, ta, tb);
    fold_two_block<false, false>(from + c, acc_a + ra, acc_b + rb, a, b, ta, tb);
  });
}

// The walk of (a slice of) clique k's table paired with its separators
// with cliques x (a) and y (b), each laid out in k's order; in_x and in_y
// flag k's variables in each, dims as for sub_shape.
inline PairShape pair_shape(const Plan &p, int32_t k, const bool *in_x, const bool *in_y, int32_t dims = -1) {
  const int32_t d = dims >= 0 ? dims : p.start[k + 1] - p.start[k];
  PairShape s;
  int32_t sx = 1, sy = 1;
  for (int32_t j = 0; j < d; ++j) {
    const int32_t e = p.sizes[p.vars[p.start[k] + j]];
    pair_dim(&s, e, in_x[j] ? sx : 0, in_y[j] ? sy : 0);
    if (in_x[j]) sx *= e;
    if (in_y[j]) sy *= e;
  }
  return s;
}

// Which of clique k's variables are in clique q (in[j] for k's j-th), and
// their cells; mark is n flags, all false before and after.
inline int32_t mark_shared(const Plan &p, int32_t k, int32_t q, bool *in, bool *mark) {
  for (int32_t b = p.start[q]; b < p.start[q + 1]; ++b) mark[p.vars[b]] = true;
  int32_t count = 1;
  for (int32_t a = p.start[k]; a < p.start[k + 1]; ++a) {
    in[a - p.start[k]] = mark[p.vars[a]];
    if (mark[p.vars[a]]) count *= p.sizes[p.vars[a]];
  }
  for (int32_t b = p.start[q]; b < p.start[q + 1]; ++b) mark[p.vars[b]] = false;
  return count;
}

// Whether cliques a and b list the variables they share in the same order
// (their separator's table is then laid out alike for both); list is n
// ints of scratch.
inline bool same_order(const Plan &p, int32_t a, int32_t b, bool *mark, int32_t *list) {
  int32_t m = 0;
  for (int32_t j = p.start[b]; j < p.start[b + 1]; ++j) mark[p.vars[j]] = true;
  for (int32_t j = p.start[a]; j < p.start[a + 1]; ++j)
    if (mark[p.vars[j]] && p.sizes[p.vars[j]] > 1) list[m++] = p.vars[j];
  for (int32_t j = p.start[b]; j < p.start[b + 1]; ++j) mark[p.vars[j]] = false;
  for (int32_t j = p.start[a]; j < p.start[a + 1]; ++j) mark[p.vars[j]] = true;
  bool same = true;
  int32_t i = 0;
  for (int32_t j = p.start[b]; j < p.start[b + 1]; ++j)
    if (mark[p.vars[j]] && p.sizes[p.vars[j]] > 1) same = same && list[i++] == p.vars[j];
  for (int32_t j = p.start[a]; j < p.start[a + 1]; ++j) mark[p.vars[j]] = false;
  return same;
}

// A separator's table laid out in clique b's order of its variables, made
// from one in clique a's: dst[i] = cell(j) where cell j of the table in a's
// order is cell i in b's; stride is n ints of scratch.
template <class Cell>
inline void reorder_separator(const Plan &p, int32_t a, int32_t b, double *dst, bool *mark, int32_t *stride,
                              Cell cell) {
  for (int32_t j = p.start[b]; j < p.start[b + 1]; ++j) mark[p.vars[j]] = true;
  int32_t s = 1;
  for (int32_t j = p.start[a]; j < p.start[a + 1]; ++j) {
    const int32_t v = p.vars[j];
    if (!mark[v]) continue;
    stride[v] = s;
    s *= p.sizes[v];
  }
  for (int32_t j = p.start[b]; j < p.start[b + 1]; ++j) mark[p.vars[j]] = false;
  for (int32_t j = p.start[a]; j < p.start[a + 1]; ++j) mark[p.vars[j]] = true;
  PairShape shape;
  int32_t d = 1;
  for (int32_t j = p.start[b]; j < p.start[b + 1]; ++j) {
    const int32_t v = p.vars[j];
    if (!mark[v]) continue;
    pair_dim(&shape, p.sizes[v], d, stride[v]);
    d *= p.sizes[v];
  }
  for (int32_t j = p.start[a]; j < p.start[a + 1]; ++j) mark[p.vars[j]] = false;
  // dst is written in order; where its runs are short and it spans a few
  // tiles, the source's offsets a tile at a time
  int32_t ta[pair_tile], tb[pair_tile];
  const int32_t *tile = tb;
  if (d >= 2 * pair_tile && shape.n >= 2 && shape.extent[0] < pair_short_run &&
      pair_tiles(shape, ta, tb, [dst, &cell, tile](int64_t c, int64_t, int64_t rb, int64_t t, bool) {
        for (int64_t j = 0; j < t; ++j) dst[c + j] = cell(rb + tile[j]);
      }))
    return;
  pair_runs(shape, 0, 0, [dst, &cell](int64_t c, int64_t, int64_t rb, int64_t len, int64_t, int64_t sb) {
    for (int64_t x = 0; x < len; ++x) dst[c + x] = cell(rb + x * sb);
  });
}

// Position of variable v in clique k, and its stride there.
inline int32_t position_of(const Plan &p, int32_t k, int32_t v, int64_t *stride) {
  int64_t s = 1;
  for (int32_t j = p.start[k]; j < p.start[k + 1]; ++j) {
    if (p.vars[j] == v) {
      *stride = s;
      return j - p.start[k];
    }
    s *= p.sizes[p.vars[j]];
  }
  return -1;
}

// Multiplies the cells of table t (clique k) where v is in state x by
// f(x): a zero for each state but the observed one, or a likelihood.
template <class F>
inline void weigh_states(const Plan &p, int32_t k, int32_t v, int64_t cells, double *t, F f) {
  int64_t stride = 1;
  position_of(p, k, v, &stride);
  const int32_t e = p.sizes[v];
  const int64_t block = stride * e;
  for (int64_t b = 0; b < cells; b += block)
    for (int32_t x = 0; x < e; ++x) {
      const double w = f(x);
      if (w == 1.0) continue;
      double *run = t + b + x * stride;
      for (int64_t i = 0; i < stride; ++i) run[i] *= w;
    }
}

}  // namespace detail

namespace detail {
// The block Workspace keeps: one per module (each includes this in one
// source), at namespace scope, so that no guarded static brings in the C++
// runtime's thread machinery.
static KeptBlock kept_work;
// What the walks and offsets in kept_work were made for: a copy of that
// tree's plan, with the slice and the sizes they gave.
static KeptBlock kept_layout;
}  // namespace detail

// The memory a propagation holds, and its parts.
struct Workspace {
  void *block = nullptr;
  int64_t *offset = nullptr;     // c + 1 cell offsets of the clique tables
  int64_t *sep_offset = nullptr; // c + 1 offsets of the separators (by child)
  double *work = nullptr;        // the clique tables
  double *raw = nullptr;         // each separator's collect message, scaled by its scale (child's order)
  double *moved = nullptr;       // the same in the parent's order, where that differs
  double *fresh_sep = nullptr;   // each separator's marginal of the parent, in distribute
  double *scale = nullptr;       // c: each collect message's scale
  double *post = nullptr;        // every variable's posterior
  double *joint = nullptr;       // a clique's marginal over its home variables
  double *weights = nullptr;     // a clique's evidence, over its observed variables
  double *slab = nullptr;        // a slice of a calibrated table not copied from the prior
  int64_t *post_offset = nullptr;  // n + 1
  int32_t *child_start = nullptr, *children = nullptr;  // c + 1, c: each clique's children
  bool *in = nullptr;            // n flags
  bool *fresh = nullptr;         // c flags: the table is still the prior's
  bool *mark = nullptr;          // n flags, all false between uses
  bool *same = nullptr;          // c flags: the clique lists its separator's variables in its parent's order
  int32_t *vstride = nullptr;    // n: a separator's strides by variable, while it is reordered
  // The walks of the tables against their separators, made with the
  // workspace (and kept for the next call on the same tree): every case of a
  // batch, both passes and every slice of a table walk an edge the same way
  // (a slice's walk differs only in where it starts), and on small cliques
  // making a walk costs as much as walking it.  By child k: the walks of a
  // slice of k's table against its parent's separator (up) and of a slice
  // of the parent's table against it (down).
  OdometerShape *up = nullptr, *down = nullptr;  // c + 1 each
  // By clique k with a parent and children: the walks of a slice of k's
  // table against its last child's separator and its parent's (collect: the
  // last message multiplied in and the fold onto the parent's in one pass),
  // and against its parent's and its first child's (distribute).
  PairShape *fold_up = nullptr, *fold_down = nullptr;  // c + 1 each
  // By child c with a next sibling (in its parent's list): the walk of a
  // slice of the parent's table against c's separator and the sibling's.
  PairShape *twin = nullptr;  // c + 1
  bool *in2 = nullptr;           // n flags
  const double *prior = nullptr;
  int32_t cliques = 0;
  int64_t slice = detail::slice_cells;  // cells of a slice, at most
  int32_t *ext = nullptr, *sub = nullptr, *state = nullptr;  // n each

  // Evidence over more cells than this is entered a variable at a time;
  // weight_cells is that bound, or less where no clique's home variables
  // come to as many cells.
  static constexpr int64_t max_weight_cells = 4096;
  int64_t weight_cells = max_weight_cells;
  int64_t joint_cells = 0, slab_cells = 0;
  double **post_of = nullptr;  // n pointers, for the results' columns

  // The sizes a tree's work block is laid out by.
  struct Layout {
    int64_t slice, sep_total, post_cells, joint_cells, weight_cells, slab_cells;
    void *block;
    int32_t n, c, vars;
  };

  // Whether kept_work holds the walks and offsets of this very tree (the
  // last call's, in a loop of calls): then *l is what they were made by.
  static bool remembered(const Plan &p, int64_t slice, Layout *l) {
    bool fresh = false;
    KeptBlock &k = detail::kept_layout;
    if (!k.held()) return false;
    const auto *at = static_cast<const unsigned char *>(k.get(sizeof(Layout), &fresh));
    std::memcpy(l, at, sizeof(Layout));
    if (l->slice != slice || l->n != p.n || l->c != p.c || l->vars != p.start[p.c]) return false;
    const int32_t *plan = reinterpret_cast<const int32_t *>(at + sizeof(Layout));
    const size_t n = static_cast<size_t>(p.n), c = static_cast<size_t>(p.c), nv = static_cast<size_t>(p.start[p.c]);
    return std::memcmp(plan, p.sizes, n * 4) == 0 && std::memcmp(plan + n, p.start, (c + 1) * 4) == 0 &&
           std::memcmp(plan + n + c + 1, p.vars, nv * 4) == 0 && std::memcmp(plan + n + c + 1 + nv, p.parent, c * 4) == 0 &&
           std::memcmp(plan + n + 2 * c + 1 + nv, p.home, n * 4) == 0;
  }
  static void remember(const Plan &p, const Layout &l) {
    const size_t n = static_cast<size_t>(p.n), c = static_cast<size_t>(p.c), nv = static_cast<size_t>(p.start[p.c]);
    bool fresh = false;
    KeptBlock &k = detail::kept_layout;
    auto *at = static_cast<unsigned char *>(k.get(sizeof(Layout) + (2 * n + 2 * c + 1 + nv) * 4, &fresh));
    if (!at) return;
    std::memcpy(at, &l, sizeof(Layout));
    int32_t *plan = reinterpret_cast<int32_t *>(at + sizeof(Layout));
    std::memcpy(plan, p.sizes, n * 4);
    std::memcpy(plan + n, p.start, (c + 1) * 4);
    std::memcpy(plan + n + c + 1, p.vars, nv * 4);
    std::memcpy(plan + n + c + 1 + nv, p.parent, c * 4);
    std::memcpy(plan + n + 2 * c + 1 + nv, p.home, n * 4);
    k.done();
  }
  static void forget() { detail::kept_layout.release(); }

  // The sizes of tree p's work block.
  static Layout measure(const Plan &p, int64_t slice) {
    Layout l{};
    l.slice = slice;
    l.n = p.n;
    l.c = p.c;
    l.vars = p.start[p.c];
    int64_t &sep_total = l.sep_total, &post_cells = l.post_cells, &joint_cells = l.joint_cells,
            &weight_cells = l.weight_cells, &slab_cells = l.slab_cells;
    joint_cells = 0;
    weight_cells = 1;
    for (int32_t k = 0; k < p.c; ++k) {
      const int64_t jc = home_joint_cells(p, k);
      if (jc > joint_cells) joint_cells = jc;
      int64_t homes = 1;
      for (int32_t j = p.start[k]; j < p.start[k + 1] && homes <= max_weight_cells; ++j)
        if (p.home[p.vars[j]] == k) homes *= p.sizes[p.vars[j]];
      weight_cells = std::max(weight_cells, std::min(homes, max_weight_cells));
    }
    slab_cells = 0;
    for (int32_t k = 0; k < p.c; ++k) slab_cells = std::max(slab_cells, detail::slices_of(p, k, slice).cells);
    for (int32_t v = 0; v < p.n; ++v) post_cells += p.sizes[v];
    // each separator's cells, before there are flags to mark with: its
    // variables of two or more states, at most 31 a clique, pairwise
    for (int32_t k = 0; k < p.c; ++k) {
      const int32_t q = p.parent[k];
      if (q < 0) continue;
      int64_t s = 1;
      for (int32_t a = p.start[k]; a < p.start[k + 1]; ++a) {
        const int32_t v = p.vars[a];
        if (p.sizes[v] < 2) continue;
        for (int32_t b = p.start[q]; b < p.start[q + 1]; ++b)
          if (p.vars[b] == v) s *= p.sizes[v];
      }
      sep_total += s;
    }
    return l;
  }

  bool make(const Plan &p) {
    Layout l;
    bool known = remembered(p, slice, &l);
    if (!known) l = measure(p, slice);
    const int64_t sep_total = l.sep_total, post_cells = l.post_cells;
    joint_cells = l.joint_cells;
    weight_cells = l.weight_cells;
    slab_cells = l.slab_cells;
    const size_t c1 = static_cast<size_t>(p.c + 1), n = static_cast<size_t>(p.n);
    const size_t small = c1 * 2 * sizeof(int64_t) + n * 21 + 2 * static_cast<size_t>(p.c) +
                         (c1 + n + 1) * sizeof(int64_t) + (2 * c1) * sizeof(int32_t) + n * sizeof(double *) +
                         2 * c1 * sizeof(OdometerShape) + 3 * c1 * sizeof(PairShape) + n + 8;
    // in doubles first: a tree compiled in a 64-bit process may not fit a
    // 32-bit one's size arithmetic
    const int64_t doubles = p.total + 3 * sep_total + post_cells + joint_cells + weight_cells + slab_cells;
    const double need = static_cast<double>(small) + 8.0 * static_cast<double>(doubles) + 64;
    if (need > static_cast<double>(SIZE_MAX) / 2) return false;
    const size_t bytes = small + static_cast<size_t>(doubles) * sizeof(double) + 64;
    // a small network's tables fit the frame: a heap block would cost more
    // than its propagation
    void *at = local_;
    known = known && bytes > sizeof local_;
    if (bytes > sizeof local_) {
      bool fresh = false;
      block = work_memory().get(bytes, &fresh);
      if (!block) {
        forget();
        return false;
      }
      if (fresh) ask_huge_pages(block, bytes);
      at = block;
      // the walks and offsets are there still where the block is the one
      // they were made in
      known = known && !fresh && block == l.block;
    }
    post_of = static_cast<double **>(at);
    up = reinterpret_cast<OdometerShape *>(post_of + p.n + (p.n & 1));
    down = up + c1;
    fold_up = reinterpret_cast<PairShape *>(down + c1);
    fold_down = fold_up + c1;
    twin = fold_down + c1;
    // (walks are int32s: the int64s after them start on the next 8 bytes)
    offset = reinterpret_cast<int64_t *>((reinterpret_cast<uintptr_t>(twin + c1) + 7) & ~uintptr_t{7});
    sep_offset = offset + p.c + 1;
    work = reinterpret_cast<double *>(sep_offset + p.c + 1);
    raw = work + p.total;
    moved = raw + sep_total;
    fresh_sep = moved + sep_total;
    post = fresh_sep + sep_total;
    joint = post + post_cells;
    weights = joint + joint_cells;
    slab = weights + weight_cells;
    scale = slab + slab_cells;
    post_offset = reinterpret_cast<int64_t *>(scale + c1);
    child_start = reinterpret_cast<int32_t *>(post_offset + n + 1);
    children = child_start + c1;
    ext = children + c1;
    sub = ext + p.n;
    state = sub + p.n;
    vstride = state + p.n;
    in = reinterpret_cast<bool *>(vstride + p.n);
    fresh = in + p.n;
    mark = fresh + p.c;
    same = mark + p.n;
    in2 = same + p.c;
    std::memset(mark, 0, n);
    cliques = p.c;
    if (known) return true;
    // (while the walks are made, they are no longer the remembered tree's)
    if (block) forget();
    offset[0] = sep_offset[0] = 0;
    for (int32_t k = 0; k < p.c; ++k) {
      offset[k + 1] = offset[k] + clique_cells(p, k);
      int64_t s = 0;
      same[k] = true;
      const int32_t q = p.parent[k];
      if (q >= 0) {
        s = detail::mark_shared(p, k, q, in, mark);  // in: k's variables in the separator
        up[k] = detail::sub_shape(p, k, in, ext, sub, detail::slices_of(p, k, slice).inner);
        same[k] = detail::same_order(p, k, q, mark, sub);
        detail::mark_shared(p, q, k, in, mark);
        down[k] = detail::sub_shape(p, q, in, ext, sub, detail::slices_of(p, q, slice).inner);
      }
      sep_offset[k + 1] = sep_offset[k] + s;
    }
    // each clique's children, as lists
    for (int32_t k = 0; k <= p.c; ++k) child_start[k] = 0;
    for (int32_t k = 0; k < p.c; ++k)
      if (p.parent[k] >= 0) ++child_start[p.parent[k] + 1];
    for (int32_t k = 0; k < p.c; ++k) child_start[k + 1] += child_start[k];
    for (int32_t k = 0; k < p.c; ++k) ext[k] = child_start[k];  // running counts (c <= n)
    for (int32_t k = 0; k < p.c; ++k)
      if (p.parent[k] >= 0) children[ext[p.parent[k]]++] = k;
    for (int32_t k = 0; k < p.c; ++k) {
      const int32_t q = p.parent[k];
      if (q < 0 || child_start[k + 1] == child_start[k]) continue;
      const int32_t inner = detail::slices_of(p, k, slice).inner;
      detail::mark_shared(p, k, q, in2, mark);
      detail::mark_shared(p, k, children[child_start[k + 1] - 1], in, mark);
      fold_up[k] = detail::pair_shape(p, k, in, in2, inner);
      detail::mark_shared(p, k, children[child_start[k]], in, mark);
      fold_down[k] = detail::pair_shape(p, k, in2, in, inner);
    }
    for (int32_t k = 0; k < p.c; ++k) {
      const int32_t inner = detail::slices_of(p, k, slice).inner;
      for (int32_t g = child_start[k]; g + 1 < child_start[k + 1]; ++g) {
        detail::mark_shared(p, k, children[g], in, mark);
        detail::mark_shared(p, k, children[g + 1], in2, mark);
        twin[children[g]] = detail::pair_shape(p, k, in, in2, inner);
      }
    }
    post_offset[0] = 0;
    for (int32_t v = 0; v < p.n; ++v) post_offset[v + 1] = post_offset[v] + p.sizes[v];
    if (block) {
      l.block = block;
      remember(p, l);
    }
    return true;
  }
  // The cells of clique k's marginal over the variables it is home to,
  // where the posteriors are folded from that marginal (two or more of them,
  // over at most half the clique's cells), else 0.
  static int64_t home_joint_cells(const Plan &p, int32_t k) {
    int64_t jc = 1, cells = 1;
    int32_t homes = 0;
    for (int32_t j = p.start[k]; j < p.start[k + 1]; ++j) {
      const int32_t v = p.vars[j];
      cells *= p.sizes[v];
      if (p.home[v] == k) {
        jc *= p.sizes[v];
        ++homes;
      }
    }
    return homes > 1 && 2 * jc <= cells ? jc : 0;
  }
  // A case starts from the prior tables, read in place: a clique's table is
  // copied only when something is first written to it, and then by the
  // operation that writes it.
  void start_case(const double *p) {
    prior = p;
    std::memset(fresh, 1, static_cast<size_t>(cliques));
  }
  const double *table(int32_t k) const { return (fresh[k] ? prior : work) + offset[k]; }
  // Clique k's collect message in its parent's order.
  const double *message(int32_t k) const { return (same[k] ? raw : moved) + sep_offset[k]; }
  double *own(int32_t k) {
    if (fresh[k]) {
      std::memcpy(work + offset[k], prior + offset[k], static_cast<size_t>(offset[k + 1] - offset[k]) * sizeof(double));
      fresh[k] = false;
    }
    return work + offset[k];
  }
  ~Workspace() {
    if (block) work_memory().done();
  }
  // A bigger network's work tables, kept from one call to the next.
  static KeptBlock &work_memory();

 private:
  alignas(64) unsigned char local_[16384];
};

inline KeptBlock &Workspace::work_memory() { return detail::kept_work; }

namespace detail {

// The kept walk of a slice of clique k's table against its separator with
// clique other, and where slice s starts in the separator.
inline const OdometerShape &edge_walk(const Plan &p, Workspace &w, int32_t k, int32_t other,
                                      const OdometerShape &kept, const Slices &sl, int64_t s, int64_t *at) {
  *at = 0;
  if (sl.count > 1) {
    mark_shared(p, k, other, w.in, w.mark);
    *at = slice_offset(p, k, w.in, sl.inner, s);
  }
  return kept;
}

// The kept walk of a slice of clique k's table against its separators with
// cliques x and y, and where slice s starts in each.
inline const PairShape &edge_pair(const Plan &p, Workspace &w, int32_t k, int32_t x, int32_t y,
                                  const PairShape &kept, const Slices &sl, int64_t s, int64_t *at_x, int64_t *at_y) {
  *at_x = *at_y = 0;
  if (sl.count > 1) {
    mark_shared(p, k, x, w.in, w.mark);
    mark_shared(p, k, y, w.in2, w.mark);
    *at_x = slice_offset(p, k, w.in, sl.inner, s);
    *at_y = slice_offset(p, k, w.in2, sl.inner, s);
  }
  return kept;
}

// The order a table's slices are walked in: storage order, but where the
// table has a separator far bigger than the caches.  A slice pairs with a
// stretch of each separator; where the slices that pair with the same
// stretch follow one another, that stretch is read from memory once, not
// once per slice (on munin1 the root's slices against two separators of 45
// MB each went to memory fourteen times over).  So there the outer
// variables go fastest in order of the far separators' cells they are in,
// those in none first.  (Elsewhere storage order is faster: barley, andes
// and mildew took 7-17 % longer in the other.)  next() steps to the next
// slice, s.
struct SliceOrder {
  int n = 0;
  int64_t s = 0;
  int64_t extent[odometer_max_dims], stride[odometer_max_dims];
  int32_t counter[odometer_max_dims];
  void next() {
    for (int i = 0; i < n; ++i) {
      if (++counter[i] < extent[i]) {
        s += stride[i];
        return;
      }
      counter[i] = 0;
      s -= (extent[i] - 1) * stride[i];
    }
  }
};
inline SliceOrder slice_order(const Plan &p, Workspace &w, int32_t k, const Slices &sl) {
  SliceOrder o;
  if (sl.count == 1) return o;
  const int32_t d = p.start[k + 1] - p.start[k];
  double key[odometer_max_dims];
  // the cells of the separators each outer variable is in
  auto weigh = [&](int32_t other, int64_t cells) {
    if (cells <= far_separator_slices * w.slice) return;
    mark_shared(p, k, other, w.in, w.mark);
    int i = 0;
    for (int32_t j = sl.inner; j < d; ++j)
      if (p.sizes[p.vars[p.start[k] + j]] > 1) key[i++] += w.in[j] ? static_cast<double>(cells) : 0.0;
  };
  int64_t stride = 1;
  for (int32_t j = sl.inner; j < d; ++j) {
    const int32_t e = p.sizes[p.vars[p.start[k] + j]];
    if (e < 2) continue;
    o.extent[o.n] = e;
    o.stride[o.n] = stride;
    o.counter[o.n] = 0;
    key[o.n] = 0;
    ++o.n;
    stride *= e;
  }
  if (p.parent[k] >= 0) weigh(p.parent[k], w.sep_offset[k + 1] - w.sep_offset[k]);
  for (int32_t g = w.child_start[k]; g < w.child_start[k + 1]; ++g) {
    const int32_t c = w.children[g];
    weigh(c, w.sep_offset[c + 1] - w.sep_offset[c]);
  }
  // a stable sort of the few outer variables by key
  for (int i = 1; i < o.n; ++i)
    for (int j = i; j > 0 && key[j - 1] > key[j]; --j) {
      std::swap(key[j - 1], key[j]);
      std::swap(o.extent[j - 1], o.extent[j]);
      std::swap(o.stride[j - 1], o.stride[j]);
    }
  return o;
}

// The weight case i's evidence gives state x of variable v: 0 or 1 for
// hard evidence, times the likelihood; false when v has none.
inline bool has_evidence(const Evidence &ev, size_t i, int32_t v) {
  if (ev.likelihood && ev.likelihood[v]) return true;
  if (!ev.states) return false;
  const double s = ev.states[i + ev.cases * static_cast<size_t>(v)];
  return s == s && s != 0.0;
}
inline double evidence_weight(const Evidence &ev, size_t i, int32_t v, int32_t x) {
  double w = 1.0;
  if (ev.states) {
    const double s = ev.states[i + ev.cases * static_cast<size_t>(v)];
    if (s == s && s != 0.0 && static_cast<int32_t>(s) - 1 != x) w = 0.0;
  }
  if (ev.likelihood && ev.likelihood[v]) w *= ev.likelihood[v][x];
  return w;
}

// Enters case i's evidence into the work tables: each clique's observed
// variables at once, as one table of weights over them multiplied in on
// the copy from the prior; a variable at a time where that table would be
// too big.
inline void enter_evidence(const Plan &p, const Evidence &ev, size_t i, Workspace &w) {
  if (!ev.states && !ev.likelihood) return;
  for (int32_t h = 0; h < p.c; ++h) {
    const int32_t d = p.start[h + 1] - p.start[h];
    const int32_t *vars = p.vars + p.start[h];
    int64_t m = 1;
    int32_t observed = 0;
    for (int32_t j = 0; j < d; ++j) {
      w.in[j] = p.home[vars[j]] == h && has_evidence(ev, i, vars[j]);
      if (w.in[j]) {
        m *= p.sizes[vars[j]];
        ++observed;
      }
      if (m > w.weight_cells) break;
    }
    if (observed == 0) continue;
    if (m > w.weight_cells) {
      const int64_t cells = w.offset[h + 1] - w.offset[h];
      for (int32_t j = 0; j < d; ++j) {
        const int32_t v = vars[j];
        if (p.home[v] == h && has_evidence(ev, i, v))
          weigh_states(p, h, v, cells, w.own(h), [&ev, i, v](int32_t x) { return evidence_weight(ev, i, v, x); });
      }
      continue;
    }
    // the weights over the observed variables, the first fastest
    double *wt = w.weights;
    wt[0] = 1.0;
    m = 1;
    for (int32_t j = 0; j < d; ++j) {
      if (!w.in[j]) continue;
      const int32_t v = vars[j], e = p.sizes[v];
      for (int32_t x = e - 1; x >= 0; --x) {
        const double f = evidence_weight(ev, i, v, x);
        for (int64_t c = m - 1; c >= 0; --c) wt[c + m * x] = wt[c] * f;
      }
      m *= e;
    }
    multiply_by(sub_shape(p, h, w.in, w.ext, w.sub), w.table(h), w.work + w.offset[h], wt);
    w.fresh[h] = false;
  }
}

// Whether clique k is home to some variable.
inline bool is_home(const Plan &p, int32_t k) {
  for (int32_t j = p.start[k]; j < p.start[k + 1]; ++j)
    if (p.home[p.vars[j]] == k) return true;
  return false;
}

// Whether clique k's collect product need not be written in a sum whose
// calibrated tables are not kept: a clique with a parent and one child,
// home to no variable.  Its distribute reads the prior again and folds its
// product with the parent's message onto the child's separator, which
// times the child's message there is the marginal the product would give:
// a pass that reads its table instead of one that reads and writes it.
inline bool product_unwritten(const Plan &p, const Workspace &w, int32_t k) {
  return p.parent[k] >= 0 && w.child_start[k + 1] - w.child_start[k] == 1 && !is_home(p, k);
}

// The collect pass: every clique takes its children's messages and sends
// its own to its parent, scaled by its total (its maximum for Op Max); each
// root's total ends it.  A clique's table is read from the prior where it
// is still fresh, and walked a slice at a time: each slice times every
// child's message, then folded onto the message to the parent.  With
// sum_only (a sum whose calibrated tables are not kept) the products of the
// cliques product_unwritten names are not written.  Returns ln
// of the product of the scales, or NaN when some message or root is all
// zeros.
// (The passes stay functions of their own: inlined into a gateway's one
// big function, their loops were compiled with half the speed.)
template <class Op>
__attribute__((noinline)) double collect(const Plan &p, Workspace &w, Op op, bool sum_only = false) {
  double ln = 0;
  for (int32_t k = p.c - 1; k >= 0; --k) {
    const int32_t q = p.parent[k];
    double *raw = w.raw + w.sep_offset[k];
    const int64_t m = w.sep_offset[k + 1] - w.sep_offset[k];
    if (q >= 0) std::fill(raw, raw + m, 0.0);
    const Slices sl = slices_of(p, k, w.slice);
    const bool unwritten = sum_only && product_unwritten(p, w, k);
    const bool takes = w.child_start[k + 1] > w.child_start[k] && !unwritten;
    const double *t = w.table(k);
    double *own = w.work + w.offset[k];
    double z = 0;
    SliceOrder order = slice_order(p, w, k, sl);
    for (int64_t i = 0; i < sl.count; ++i, order.next()) {
      const int64_t s = order.s;
      const double *from = t + s * sl.cells;
      double *to = own + s * sl.cells;
      int64_t at = 0;
      const int32_t last = w.child_start[k + 1] - 1;
      for (int32_t g = w.child_start[k]; g <= last;) {
        const int32_t c = w.children[g];
        if (g == last && q >= 0) {
          // the last message multiplied in and the fold onto the
          // parent's separator in one pass
          int64_t at_c = 0;
          const PairShape &walk = edge_pair(p, w, k, c, q, w.fold_up[k], sl, s, &at_c, &at);
          multiply_fold(walk, at_c, at, from, unwritten ? nullptr : to, w.message(c), raw, op);
          from = nullptr;
          break;
        }
        if (g + 1 < last || (g + 1 == last && q < 0)) {
          // two messages in one pass
          const int32_t c2 = w.children[g + 1];
          int64_t at_c = 0;
          const PairShape &walk = edge_pair(p, w, k, c, c2, w.twin[c], sl, s, &at_c, &at);
          multiply_two(walk, at_c, at, from, to, w.message(c), w.message(c2));
          from = to;
          g += 2;
          continue;
        }
        const OdometerShape &walk = edge_walk(p, w, k, c, w.down[c], sl, s, &at);
        multiply_by(walk, from, to, w.message(c) + at);
        from = to;
        ++g;
      }
      if (q < 0) {
        z = fold_all(from, sl.cells, z, op);
      } else if (from) {
        const OdometerShape &walk = edge_walk(p, w, k, q, w.up[k], sl, s, &at);
        fold_onto(walk, from, raw + at, op);
      }
    }
    if (takes) w.fresh[k] = false;
    if (q >= 0) {
      z = fold_all(raw, m, z, op);
      if (!(z > 0)) return std::nan("");
      w.scale[k] = z;
      // scaled by a multiply (a division costs several), in the parent's
      // order where that differs (the child's is not read again)
      const double inv = 1.0 / z;
      if (w.same[k])
        for (int64_t x = 0; x < m; ++x) raw[x] *= inv;
      else
        reorder_separator(p, k, q, w.moved + w.sep_offset[k], w.mark, w.vstride,
                          [raw, inv](int64_t j) { return raw[j] * inv; });
    } else if (!(z > 0)) {
      return std::nan("");
    }
    ln += std::log(z);
  }
  return ln;
}

// Slice s of clique h's calibrated table (from) folded onto the
// posteriors of the variables h is home to: onto h's marginal over them
// where that is small (home_joint_cells; jc of its cells), else onto each
// posterior.
inline void fold_homes(const Plan &p, Workspace &w, int32_t h, int64_t jc, const Slices &sl, int64_t s,
                       const double *from) {
  const int32_t d = p.start[h + 1] - p.start[h];
  const int32_t *vars = p.vars + p.start[h];
  if (jc > 0) {
    for (int32_t j = 0; j < d; ++j) w.in[j] = p.home[vars[j]] == h;
    fold_onto(sub_shape(p, h, w.in, w.ext, w.sub, sl.inner), from, w.joint + slice_offset(p, h, w.in, sl.inner, s),
              Sum{});
    return;
  }
  for (int32_t j = 0; j < d; ++j) {
    const int32_t v = vars[j];
    if (p.home[v] != h) continue;
    for (int32_t l = 0; l < d; ++l) w.in[l] = l == j;
    fold_onto(sub_shape(p, h, w.in, w.ext, w.sub, sl.inner), from,
              w.post + w.post_offset[v] + slice_offset(p, h, w.in, sl.inner, s), Sum{});
  }
}

// Clique h's marginal over its home variables, every slice folded in,
// folded onto each of their posteriors.
inline void spread_joint(const Plan &p, Workspace &w, int32_t h) {
  const int32_t d = p.start[h + 1] - p.start[h];
  const int32_t *vars = p.vars + p.start[h];
  int32_t jext[odometer_max_dims], jsub[odometer_max_dims];
  int32_t homes = 0;
  for (int32_t j = 0; j < d; ++j)
    if (p.home[vars[j]] == h) jext[homes++] = p.sizes[vars[j]];
  int32_t g = 0;
  for (int32_t j = 0; j < d; ++j) {
    if (p.home[vars[j]] != h) continue;
    for (int32_t l = 0; l < homes; ++l) jsub[l] = l == g ? jext[l] : 1;
    fold_onto(odometer_shape(jext, jsub, static_cast<size_t>(homes)), w.joint, w.post + w.post_offset[vars[j]], Sum{});
    ++g;
  }
}

// The distribute pass of the sum: each child times its parent's marginal
// over their separator, scaled to total 1, over its own collect message.
// A clique's table is walked a slice at a time: each slice times its
// parent's message, then folded onto the marginal of each child's
// separator.  With keep every product is the clique's table from then on
// (the calibrated tables a joint posterior reads).  Without, each slice is
// also folded onto the posteriors of the variables the clique is home to
// (into w.post, scaled to total 1), and a table still read from the prior
// is not copied: its products go to a slice-sized buffer in the cache.
__attribute__((noinline)) inline void distribute(const Plan &p, Workspace &w, bool keep) {
  if (!keep) std::fill(w.post, w.post + w.post_offset[p.n], 0.0);
  for (int32_t k = 0; k < p.c; ++k) {
    const int32_t q = p.parent[k];
    double *ratio = w.fresh_sep + w.sep_offset[k];  // in the parent's order
    if (q >= 0) {
      const double *msg = w.message(k);
      const int64_t m = w.sep_offset[k + 1] - w.sep_offset[k];
      const double z = fold_all(ratio, m, 0.0, Sum{});
      // the collect message was scaled by scale[k]; a separator cell whose
      // message is 0 has only zero cells beneath it in the child, which any
      // factor leaves as they are
      const double div = z * w.scale[k];
      // (in the parent's order, one loop of vector divisions, with selects
      // rather than a branch; then moved)
      for (int64_t x = 0; x < m; ++x) {
        const double g = msg[x], r = ratio[x] / (g > 0 ? div * g : 1.0);
        ratio[x] = g > 0 ? r : 0.0;
      }
      if (!w.same[k]) {
        // into k's order, over the collect message, which is done with
        const double *r = ratio;
        reorder_separator(p, q, k, w.raw + w.sep_offset[k], w.mark, w.vstride, [r](int64_t j) { return r[j]; });
        ratio = w.raw + w.sep_offset[k];
      }
    }
    for (int32_t g = w.child_start[k]; g < w.child_start[k + 1]; ++g) {
      const int32_t c = w.children[g];
      std::fill(w.fresh_sep + w.sep_offset[c], w.fresh_sep + w.sep_offset[c + 1], 0.0);
    }
    const bool home = !keep && is_home(p, k);
    const int64_t jc = home ? Workspace::home_joint_cells(p, k) : 0;
    if (jc > 0) std::fill(w.joint, w.joint + jc, 0.0);
    const Slices sl = slices_of(p, k, w.slice);
    const bool copy = keep || !w.fresh[k];
    const double *t = w.table(k);
    double *own = w.work + w.offset[k];
    const int32_t first = w.child_start[k], end = w.child_start[k + 1];
    // the product needs writing where something reads it after the fold
    // onto the first child's separator
    const bool fused = q >= 0 && end > first, written = keep || home || end - first > 1;
    const bool unwritten = !keep && product_unwritten(p, w, k);
    SliceOrder order = slice_order(p, w, k, sl);
    for (int64_t i = 0; i < sl.count; ++i, order.next()) {
      const int64_t s = order.s;
      const double *from = t + s * sl.cells;
      int64_t at = 0;
      double *to = copy ? own + s * sl.cells : w.slab;
      if (fused) {
        // the parent's message multiplied in and the fold onto the first
        // child's separator in one pass
        const int32_t c = w.children[first];
        int64_t at_q = 0;
        const PairShape &walk = edge_pair(p, w, k, q, c, w.fold_down[k], sl, s, &at_q, &at);
        multiply_fold(walk, at_q, at, from, written ? to : nullptr, ratio, w.fresh_sep + w.sep_offset[c], Sum{});
        from = to;
      } else if (q >= 0) {
        const OdometerShape &walk = edge_walk(p, w, k, q, w.up[k], sl, s, &at);
        multiply_by(walk, from, to, ratio + at);
        from = to;
      }
      for (int32_t g = fused ? first + 1 : first; g < end;) {
        const int32_t c = w.children[g];
        if (g + 1 < end) {
          // two separators in one pass
          const int32_t c2 = w.children[g + 1];
          int64_t at_c = 0;
          const PairShape &walk = edge_pair(p, w, k, c, c2, w.twin[c], sl, s, &at_c, &at);
          fold_onto_two(walk, at_c, at, from, w.fresh_sep + w.sep_offset[c], w.fresh_sep + w.sep_offset[c2]);
          g += 2;
          continue;
        }
        const OdometerShape &walk = edge_walk(p, w, k, c, w.down[c], sl, s, &at);
        fold_onto(walk, from, w.fresh_sep + w.sep_offset[c] + at, Sum{});
        ++g;
      }
      if (home) fold_homes(p, w, k, jc, sl, s, from);
    }
    if (jc > 0) spread_joint(p, w, k);
    if (unwritten) {
      // the fold of a table without the child's message: times it now
      const int32_t c = w.children[first];
      double *f = w.fresh_sep + w.sep_offset[c];
      const double *mc = w.message(c);
      for (int64_t x = 0, m = w.sep_offset[c + 1] - w.sep_offset[c]; x < m; ++x) f[x] *= mc[x];
    }
    if (copy && q >= 0 && (written || !fused)) w.fresh[k] = false;
  }
  if (keep) return;
  for (int32_t v = 0; v < p.n; ++v) {
    double *out = w.post + w.post_offset[v];
    const int32_t e = p.sizes[v];
    double z = 0;
    for (int32_t x = 0; x < e; ++x) z += out[x];
    for (int32_t x = 0; x < e; ++x) out[x] /= z;
  }
}

// The most probable explanation after a max collect: from each root, the
// first largest cell in storage order; then, clique after clique, the
// first largest cell among those agreeing with the states already chosen.
__attribute__((noinline)) inline void trace_back(const Plan &p, Workspace &w) {
  for (int32_t v = 0; v < p.n; ++v) w.state[v] = -1;
  for (int32_t k = 0; k < p.c; ++k) {
    const double *t = w.table(k);
    const int32_t d = p.start[k + 1] - p.start[k];
    const int32_t *vars = p.vars + p.start[k];
    // the fixed variables' offset, and the free ones' extents and strides
    int64_t base = 0, stride = 1;
    int32_t nf = 0;
    int32_t *fe = w.ext, *fs = w.sub;  // free extent, free stride (cells)
    for (int32_t j = 0; j < d; ++j) {
      const int32_t v = vars[j];
      if (w.state[v] >= 0) {
        base += w.state[v] * stride;
      } else if (p.sizes[v] > 1) {  // so at most 31 free ones, as cells < 2^31
        if (nf > 0 && static_cast<int64_t>(fs[nf - 1]) * fe[nf - 1] == stride) {
          fe[nf - 1] *= p.sizes[v];  // continues the last one: one longer run
        } else {
          fe[nf] = p.sizes[v];
          fs[nf] = static_cast<int32_t>(stride);
          ++nf;
        }
      }
      stride *= p.sizes[v];
    }
    // every combination of the free variables, the first fastest: a run
    // of the first at a time
    int32_t counter[odometer_max_dims] = {};
    double top = -1;
    int64_t at = base, best_at = base;
    const int64_t e0 = nf ? fe[0] : 1, s0 = nf ? fs[0] : 0;
    for (;;) {
      const double *run = t + at;
      for (int64_t x = 0; x < e0; ++x)
        if (run[x * s0] > top) {
          top = run[x * s0];
          best_at = at + x * s0;
        }
      int32_t i = 1;
      for (; i < nf; ++i) {
        if (++counter[i] < fe[i]) {
          at += fs[i];
          break;
        }
        at -= static_cast<int64_t>(fe[i] - 1) * fs[i];
        counter[i] = 0;
      }
      if (i >= nf) break;
    }
    // decode the chosen cell
    int64_t rest = best_at;
    for (int32_t j = 0; j < d; ++j) {
      const int32_t v = vars[j];
      const int32_t x = static_cast<int32_t>(rest % p.sizes[v]);
      rest /= p.sizes[v];
      if (w.state[v] < 0) w.state[v] = x;
    }
  }
}

}  // namespace detail

// Propagates every case of ev over the checked plan p and its prior
// tables; make(out) fills out's pointers (post: n of them) once the
// workspace is had.  A case whose evidence has probability 0 gets NaN
// results and is counted.
template <class Make>
PropagateStatus propagate(const Plan &p, const double *prior, const Evidence &ev, Mode mode, Make &&make,
                          int64_t slice = detail::slice_cells) {
  PropagateStatus st;
  Workspace w;
  w.slice = slice > 0 ? slice : 1;
  if (!w.make(p)) {
    st.code = PropagateStatus::out_of_memory;
    return st;
  }
  PropagateOut out;
  out.post = w.post_of;
  if (!make(&out)) {
    st.code = PropagateStatus::out_of_memory;
    return st;
  }
  const size_t k = ev.cases;
  const double nan = std::nan("");
  for (size_t i = 0; i < k; ++i) {
    w.start_case(prior);
    detail::enter_evidence(p, ev, i, w);
    // every cell is finite and >= 0 (the compile and the evidence check
    // it), where the fast maximum differs from Max at most in a zero's sign,
    // on which no scale, test or choice of the trace back depends
    const double ln = mode == Mode::sum ? detail::collect(p, w, Sum{}, true) : detail::collect(p, w, MaxFast{});
    const bool possible = ln == ln;
    if (!possible) {
      if (st.impossible_cases++ == 0) st.first_impossible = i;
    }
    out.lnpe[i] = ln;
    if (mode == Mode::sum) {
      if (possible) {
        detail::distribute(p, w, false);
      }
      for (int32_t v = 0; v < p.n; ++v) {
        const int32_t e = p.sizes[v];
        double *col = out.post[v] + i;
        if (possible) {
          const double *got = w.post + w.post_offset[v];
          for (int32_t x = 0; x < e; ++x) col[k * static_cast<size_t>(x)] = got[x];
        } else {
          for (int32_t x = 0; x < e; ++x) col[k * static_cast<size_t>(x)] = nan;
        }
      }
    } else {
      if (possible) detail::trace_back(p, w);
      for (int32_t v = 0; v < p.n; ++v) out.mpe[i + k * static_cast<size_t>(v)] = possible ? w.state[v] + 1.0 : nan;
    }
  }
  if (st.impossible_cases) st.code = PropagateStatus::impossible;
  return st;
}

}  // namespace jtree
}  // namespace potable

#endif
