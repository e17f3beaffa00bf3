// SPDX-License-Identifier: BSD-3-Clause
// The joint posterior of a set of variables, host-free: one propagation,
// then the marginal of the smallest clique holding them all, or, when no
// clique does, elimination over the smallest subtree that joins their
// home cliques (the product of its calibrated cliques over the product of
// its separators, with every other variable summed out on the way to the
// subtree's top), each part of a forest on its own.
#ifndef POTABLE_JTREE_MARGINAL_H
#define POTABLE_JTREE_MARGINAL_H

#include "host/heap.h"
#include "jtree/propagate.h"

namespace potable {
namespace jtree {

struct MarginalStatus {
  enum Code { ok, impossible, too_many_cells, out_of_memory } code = ok;
};

namespace detail {

// A table over distinct variables of the plan (the first fastest), in
// malloc'd memory.
struct Table {
  int32_t nv = 0;
  int32_t *vars = nullptr;
  int64_t cells = 1;
  double *t = nullptr;
  void release() {
    heap_free(vars);
    heap_free(t);
    vars = nullptr;
    t = nullptr;
  }
};

// A table over nv distinct variables, cells uninitialised; false when it
// has more than 2^31 - 1 cells or there is no memory.
inline MarginalStatus::Code new_table(const Plan &p, const int32_t *vars, int32_t nv, Table *out) {
  int32_t cells = 1;
  for (int32_t j = 0; j < nv; ++j)
    if (!mul_int32(&cells, p.sizes[vars[j]])) return MarginalStatus::too_many_cells;
  out->nv = nv;
  out->cells = cells;
  out->vars = static_cast<int32_t *>(heap_get(sizeof(int32_t) * static_cast<size_t>(nv > 0 ? nv : 1)));
  out->t = static_cast<double *>(heap_get(sizeof(double) * static_cast<size_t>(cells)));
  if (!out->vars || !out->t) {
    out->release();
    return MarginalStatus::out_of_memory;
  }
  if (nv) std::memcpy(out->vars, vars, sizeof(int32_t) * static_cast<size_t>(nv));
  return MarginalStatus::ok;
}

// Each variable's stride in table a, into stride (n entries, 0 where a
// lacks the variable; the caller zeroes them after).
inline void strides_of(const Plan &p, const Table &a, int32_t *stride) {
  int32_t s = 1;
  for (int32_t j = 0; j < a.nv; ++j) {
    stride[a.vars[j]] = s;
    s *= p.sizes[a.vars[j]];
  }
}

inline void clear_strides(const Table &a, int32_t *stride) {
  for (int32_t j = 0; j < a.nv; ++j) stride[a.vars[j]] = 0;
}

// a times b over the union of their variables.
inline MarginalStatus::Code product(const Plan &p, const Table &a, const Table &b, int32_t *sa, int32_t *sb,
                                    int32_t *scratch, Table *out) {
  // a's variables, then those of b's that a lacks (a's strides are not 0)
  strides_of(p, a, sa);
  int32_t nv = 0;
  for (int32_t i = 0; i < a.nv; ++i) scratch[nv++] = a.vars[i];
  for (int32_t j = 0; j < b.nv; ++j)
    if (!sa[b.vars[j]]) scratch[nv++] = b.vars[j];
  const MarginalStatus::Code c = new_table(p, scratch, nv, out);
  if (c != MarginalStatus::ok) {
    clear_strides(a, sa);
    return c;
  }
  strides_of(p, b, sb);
  PairShape shape;
  for (int32_t k = 0; k < nv; ++k) pair_dim(&shape, p.sizes[out->vars[k]], sa[out->vars[k]], sb[out->vars[k]]);
  clear_strides(a, sa);
  clear_strides(b, sb);
  const double *ta = a.t, *tb = b.t;
  double *to = out->t;
  pair_runs(shape, 0, 0, [ta, tb, to](int64_t c, int64_t ra, int64_t rb, int64_t len, int64_t xa, int64_t xb) {
    for (int64_t x = 0; x < len; ++x) to[c + x] = ta[ra + x * xa] * tb[rb + x * xb];
  });
  return MarginalStatus::ok;
}

// a summed onto those of its variables that keep[] marks (n flags).
inline MarginalStatus::Code sum_onto(const Plan &p, const Table &a, const bool *keep, int32_t *ext, int32_t *sub,
                                     int32_t *scratch, Table *out) {
  int32_t nv = 0;
  for (int32_t j = 0; j < a.nv; ++j)
    if (keep[a.vars[j]]) scratch[nv++] = a.vars[j];
  const MarginalStatus::Code c = new_table(p, scratch, nv, out);
  if (c != MarginalStatus::ok) return c;
  for (int32_t j = 0; j < a.nv; ++j) {
    ext[j] = p.sizes[a.vars[j]];
    sub[j] = keep[a.vars[j]] ? ext[j] : 1;
  }
  std::fill(out->t, out->t + out->cells, 0.0);
  fold_onto(odometer_shape(ext, sub, static_cast<size_t>(a.nv)), a.t, out->t, Sum{});
  return MarginalStatus::ok;
}

// a divided by s, whose variables are some of a's, with the zero rule.
inline void divide_by(const Plan &p, Table *a, const Table &s, int32_t *ext, int32_t *sub, bool *in) {
  for (int32_t j = 0; j < s.nv; ++j) in[s.vars[j]] = true;
  for (int32_t j = 0; j < a->nv; ++j) {
    ext[j] = p.sizes[a->vars[j]];
    sub[j] = in[a->vars[j]] ? ext[j] : 1;
  }
  for (int32_t j = 0; j < s.nv; ++j) in[s.vars[j]] = false;
  double *t = a->t;
  const double *d = s.t;
  odometer_walk(odometer_shape(ext, sub, static_cast<size_t>(a->nv)),
                [t, d](int64_t c, int64_t r) { t[c] = Divide{}(t[c], d[r]); });
}

inline void normalise(Table *a) {
  double z = 0;
  for (int64_t x = 0; x < a->cells; ++x) z += a->t[x];
  for (int64_t x = 0; x < a->cells; ++x) a->t[x] /= z;
}

}  // namespace detail

// The joint posterior of the nq distinct variables q (0-based, in the
// caller's order) given one case of evidence: make(cells) returns where to
// write its cells, column-major over q in that order.
template <class Make>
MarginalStatus marginal(const Plan &p, const double *prior, const Evidence &ev, const int32_t *q, int32_t nq,
                        Make &&make) {
  using namespace detail;
  using Code = MarginalStatus::Code;
  MarginalStatus st;
  Workspace w;
  const size_t n = static_cast<size_t>(p.n), c = static_cast<size_t>(p.c);
  // per clique: home counts, inclusion, root, the table pending there; per
  // variable: two strides, a list, two flags
  const size_t extra = c * (3 * sizeof(int32_t) + sizeof(Table)) + n * (3 * sizeof(int32_t) + 2) + 32;
  void *block = nullptr;
  if (!w.make(p) || !(block = heap_zeroed(extra))) {
    heap_free(block);
    st.code = MarginalStatus::out_of_memory;
    return st;
  }
  Table *pending = static_cast<Table *>(block);
  int32_t *cnt = reinterpret_cast<int32_t *>(pending + c);
  int32_t *inc = cnt + c, *top = inc + c;
  int32_t *sa = top + c, *sb = sa + n, *list = sb + n;
  bool *keep = reinterpret_cast<bool *>(list + n), *sep = keep + n;
  Table result;
  auto finish = [&](Code code) {
    for (size_t k = 0; k < c; ++k) pending[k].release();
    result.release();
    heap_free(block);
    st.code = code;
    return st;
  };

  w.start_case(prior);
  enter_evidence(p, ev, 0, w);
  const double ln = collect(p, w, Sum{});
  if (ln != ln) return finish(MarginalStatus::impossible);
  distribute(p, w, true);
  std::memset(w.in, 0, n);
  for (int32_t j = 0; j < nq; ++j) keep[q[j]] = true;

  // clique k's calibrated table, not owned
  auto view = [&p, &w](int32_t k) {
    Table t;
    t.nv = p.start[k + 1] - p.start[k];
    t.vars = const_cast<int32_t *>(p.vars + p.start[k]);
    t.cells = w.offset[k + 1] - w.offset[k];
    t.t = const_cast<double *>(w.table(k));  // read, never written
    return t;
  };
  // a copy of it, scaled to total 1
  auto copy_of = [&](int32_t k, Table *out) {
    const Table v = view(k);
    const Code code = new_table(p, v.vars, v.nv, out);
    if (code != MarginalStatus::ok) return code;
    std::memcpy(out->t, v.t, sizeof(double) * static_cast<size_t>(v.cells));
    normalise(out);
    return code;
  };

  int32_t best = -1;
  for (int32_t k = 0; k < p.c; ++k) {
    int32_t held = 0;
    for (int32_t j = p.start[k]; j < p.start[k + 1]; ++j) held += keep[p.vars[j]];
    if (held == nq && (best < 0 || w.offset[k + 1] - w.offset[k] < w.offset[best + 1] - w.offset[best])) best = k;
  }
  if (best >= 0) {
    const Code code = sum_onto(p, view(best), keep, w.ext, w.sub, list, &result);
    if (code != MarginalStatus::ok) return finish(code);
  } else {
    // the subtree joining the home cliques, in each part of the forest:
    // the cliques beneath the part's lowest common ancestor of the homes
    // with a home beneath them, and that ancestor
    for (int32_t j = 0; j < nq; ++j) ++cnt[p.home[q[j]]];
    for (int32_t k = p.c - 1; k >= 0; --k)
      if (p.parent[k] >= 0) cnt[p.parent[k]] += cnt[k];
    for (int32_t k = 0; k < p.c; ++k) top[k] = p.parent[k] < 0 ? k : top[p.parent[k]];
    for (int32_t r = 0; r < p.c; ++r) {
      if (p.parent[r] >= 0 || cnt[r] == 0) continue;
      int32_t lca = r;
      for (bool deeper = true; deeper;) {
        deeper = false;
        for (int32_t k = lca + 1; k < p.c && !deeper; ++k)
          if (p.parent[k] == lca && cnt[k] == cnt[r]) lca = k, deeper = true;
      }
      inc[lca] = 2;  // the part's top
    }
    for (int32_t k = 0; k < p.c; ++k)
      if (!inc[k] && cnt[k] > 0 && cnt[k] < cnt[top[k]]) inc[k] = 1;
    for (int32_t k = p.c - 1; k >= 0; --k) {
      if (!inc[k]) continue;
      Table f = pending[k];
      pending[k] = Table();
      if (!f.t) {
        const Code code = copy_of(k, &f);
        if (code != MarginalStatus::ok) return finish(code);
      }
      Table part;
      if (inc[k] == 1) {
        // over the separator to the parent: divide by its marginal, keep it
        const int32_t up = p.parent[k];
        for (int32_t j = p.start[up]; j < p.start[up + 1]; ++j) sep[p.vars[j]] = true;
        Table s;
        Code code = sum_onto(p, view(k), sep, w.ext, w.sub, list, &s);
        if (code == MarginalStatus::ok) {
          normalise(&s);
          divide_by(p, &f, s, w.ext, w.sub, w.in);
          for (int32_t j = 0; j < p.n; ++j) sep[j] = sep[j] || keep[j];
          code = sum_onto(p, f, sep, w.ext, w.sub, list, &part);
        }
        s.release();
        f.release();
        std::memset(sep, 0, n);
        if (code != MarginalStatus::ok) return finish(code);
        Table into = pending[up];
        pending[up] = Table();
        if (!into.t && (code = copy_of(up, &into)) != MarginalStatus::ok) {
          part.release();
          return finish(code);
        }
        code = product(p, into, part, sa, sb, list, &pending[up]);
        into.release();
        part.release();
        if (code != MarginalStatus::ok) return finish(code);
      } else {
        Code code = sum_onto(p, f, keep, w.ext, w.sub, list, &part);
        f.release();
        if (code != MarginalStatus::ok) return finish(code);
        if (!result.t) {
          result = part;
          continue;
        }
        Table both;
        code = product(p, result, part, sa, sb, list, &both);
        part.release();
        result.release();
        result = both;
        if (code != MarginalStatus::ok) return finish(code);
      }
    }
  }
  normalise(&result);
  double *out = make(static_cast<size_t>(result.cells));
  if (!out) return finish(MarginalStatus::out_of_memory);
  // from the table's order of the variables into the caller's
  strides_of(p, result, sb);
  PairShape shape;
  int32_t cs = 1;
  for (int32_t j = 0; j < nq; ++j) {
    pair_dim(&shape, p.sizes[q[j]], cs, sb[q[j]]);
    cs *= p.sizes[q[j]];
  }
  const double *from = result.t;
  pair_runs(shape, 0, 0, [out, from](int64_t at, int64_t, int64_t rb, int64_t len, int64_t, int64_t xb) {
    for (int64_t x = 0; x < len; ++x) out[at + x] = from[rb + x * xb];
  });
  return finish(MarginalStatus::ok);
}

}  // namespace jtree
}  // namespace potable

#endif
