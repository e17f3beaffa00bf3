// SPDX-License-Identifier: BSD-3-Clause
// The plan of a compiled junction tree: an int32 row made, for each call,
// from the parts the compiled value shows (its sizes, cliques and parents),
// and its check.  The value holds each fact once, so that no edit of it can
// make two copies disagree.  Cliques are numbered so that every clique's
// parent comes before it: the collect pass runs from the last clique to the
// first, the distribute pass from the first to the last, with no order
// array to trust.  Strides and cell offsets are not stored: they follow
// from the sizes in a few operations per clique.
//
//   [0] plan_tag  [1] n  [2] c  [3] total length
//   sizes[n]             state count of each variable
//   start[c + 1]         clique k's variables are vars[start[k] .. start[k+1])
//   vars[start[c]]       0-based, strictly increasing within a clique
//   parent[c]            -1 for a root, else below k
//   home[n]              the smallest clique holding each variable
#ifndef POTABLE_JTREE_PLAN_H
#define POTABLE_JTREE_PLAN_H

#include "tables/counts.h"

#include <cstddef>
#include <cstdint>

namespace potable {
namespace jtree {

constexpr int32_t plan_tag = 0x4a540001;
constexpr size_t plan_header = 4;

inline size_t plan_length(int64_t n, int64_t c, int64_t clique_vars) {
  return plan_header + static_cast<size_t>(n + (c + 1) + clique_vars + c + n);
}

// A checked view of a plan and its prior tables.
struct Plan {
  int32_t n = 0, c = 0;
  const int32_t *sizes = nullptr, *start = nullptr, *vars = nullptr, *parent = nullptr, *home = nullptr;
  int64_t total = 0;  // cells of all clique tables
};

struct PlanCheck {
  enum Code { ok, malformed, too_many_cells, prior_size } code = ok;
  const char *what = "";  // for malformed: the shown part that is wrong, and what it must be
  int64_t cells = 0;      // for prior_size: the cells the plan gives
};

constexpr const char *cliques_what = "cliques (rows of increasing variable indices, 1 to n)";

// Reads plan[0 .. len) into *p with every entry checked against the
// others: counts in range, sorted in-range variables, parents before their
// children, each home clique holding its variable, each clique below 2^31
// cells.  prior_cells is the length of the prior tables.
inline PlanCheck read_plan(const int32_t *plan, size_t len, size_t prior_cells, Plan *p) {
  PlanCheck r;
  auto bad = [&r](const char *what) {
    r.code = PlanCheck::malformed;
    r.what = what;
    return r;
  };
  if (len < plan_header || plan[0] != plan_tag) return bad(cliques_what);
  const int64_t n = plan[1], c = plan[2];
  if (n < 1 || c < 1 || c > n || static_cast<int64_t>(plan[3]) != static_cast<int64_t>(len)) return bad(cliques_what);
  if (len < plan_header + static_cast<size_t>(n + c + 1)) return bad(cliques_what);
  p->n = static_cast<int32_t>(n);
  p->c = static_cast<int32_t>(c);
  p->sizes = plan + plan_header;
  p->start = p->sizes + n;
  if (p->start[0] != 0) return bad(cliques_what);
  for (int64_t k = 0; k < c; ++k)
    if (p->start[k + 1] <= p->start[k] || p->start[k + 1] - p->start[k] > n) return bad(cliques_what);
  const int64_t nv = p->start[c];
  if (static_cast<int64_t>(len) != static_cast<int64_t>(plan_length(n, c, nv))) return bad(cliques_what);
  p->vars = p->start + c + 1;
  p->parent = p->vars + nv;
  p->home = p->parent + c;
  for (int64_t v = 0; v < n; ++v)
    if (p->sizes[v] < 1) return bad("sizes (whole numbers of states, at least 1)");
  int64_t total = 0;
  for (int64_t k = 0; k < c; ++k) {
    int32_t cells = 1;
    for (int32_t j = p->start[k]; j < p->start[k + 1]; ++j) {
      const int32_t v = p->vars[j];
      if (v < 0 || v >= n || (j > p->start[k] && v <= p->vars[j - 1])) return bad(cliques_what);
      if (!mul_int32(&cells, p->sizes[v])) {
        r.code = PlanCheck::too_many_cells;
        return r;
      }
    }
    total += cells;
    if (p->parent[k] < -1 || p->parent[k] >= k) return bad("parents (each clique's before it, 0 for a root)");
  }
  for (int64_t v = 0; v < n; ++v) {
    const int32_t h = p->home[v];
    if (h < 0 || h >= c) return bad("cliques (every variable in one at least)");
    bool held = false;
    for (int32_t j = p->start[h]; j < p->start[h + 1]; ++j) held |= p->vars[j] == v;
    if (!held) return bad("cliques (every variable in one at least)");
  }
  p->total = total;
  if (static_cast<uint64_t>(total) != prior_cells) {
    r.code = PlanCheck::prior_size;
    r.cells = total;
  }
  return r;
}

// The plan of a compiled tree's shown parts, unchecked: n sizes, c cliques
// (clique k: lens[k] 1-based variables at rows[k], each len in 1..n) and c
// 1-based parents (0 for a root), as doubles a caller may have edited.  out
// holds plan_length(n, c, the lens' sum) entries.  A value that is not an
// integer in range is written as one that read_plan refuses.
inline void make_plan(int32_t n, const double *sizes, int32_t c, const double *const *rows, const int32_t *lens,
                      const double *parent, int32_t *out) {
  auto whole = [](double x, double lo, double hi, int32_t bad) {
    return x >= lo && x <= hi && x == static_cast<double>(static_cast<int64_t>(x)) ? static_cast<int32_t>(x) : bad;
  };
  int32_t *sz = out + plan_header, *start = sz + n;
  for (int32_t v = 0; v < n; ++v) sz[v] = whole(sizes[v], 1, 2147483647.0, 0);
  start[0] = 0;
  for (int32_t k = 0; k < c; ++k) start[k + 1] = start[k] + lens[k];
  int32_t *vars = start + c + 1, *par = vars + start[c], *home = par + c;
  for (int32_t k = 0; k < c; ++k) {
    for (int32_t j = 0; j < lens[k]; ++j) vars[start[k] + j] = whole(rows[k][j], 1, n, 0) - 1;
    par[k] = whole(parent[k], 0, c, -1) - 1;
  }
  // each variable's home: its clique of fewest cells, of those the first
  // (cells as doubles: an edited size may make them overflow any integer)
  for (int32_t v = 0; v < n; ++v) home[v] = -1;
  auto cells_of = [sz, vars, start](int32_t k) {
    double r = 1;
    for (int32_t j = start[k]; j < start[k + 1]; ++j) r *= vars[j] >= 0 ? sz[vars[j]] : 1;
    return r;
  };
  for (int32_t k = 0; k < c; ++k) {
    const double cells_k = cells_of(k);
    for (int32_t j = start[k]; j < start[k + 1]; ++j) {
      const int32_t v = vars[j];
      if (v < 0) continue;
      const int32_t h = home[v];
      if (h < 0 || cells_k < cells_of(h)) home[v] = k;
    }
  }
  out[0] = plan_tag;
  out[1] = n;
  out[2] = c;
  out[3] = static_cast<int32_t>(plan_length(n, c, start[c]));
}

// Cells of clique k of a checked plan.
inline int64_t clique_cells(const Plan &p, int32_t k) {
  int64_t cells = 1;
  for (int32_t j = p.start[k]; j < p.start[k + 1]; ++j) cells *= p.sizes[p.vars[j]];
  return cells;
}

}  // namespace jtree
}  // namespace potable

#endif
