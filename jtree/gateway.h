// SPDX-License-Identifier: BSD-3-Clause
// What the engine's gateways share: reading a compiled tree with every
// check, naming its variables and states in messages, and reading evidence
// (a matrix of states, or a cell of likelihoods and state names).
#ifndef POTABLE_JTREE_GATEWAY_H
#define POTABLE_JTREE_GATEWAY_H

#include "checks.h"
#include "heap.h"
#include "classes.h"
#include "jtree/plan.h"
#include "jtree/propagate.h"
#include "result.h"
#include "tables/scratch.h"
#include "text.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace potable {
namespace jtree {

// A compiled tree's parts as the kernels take them.  The plan lives in
// place for a small tree, else in the call's heap (host/heap.h), which the
// host frees when the call ends, however it ends.
struct TreeParts {
  Plan plan;
  const double *prior = nullptr;
  const mxArray *names = nullptr, *states = nullptr;
  int32_t local[1024];
};

// Reads the compiled tree jt: a 1x1 struct from jtree_compile whose sizes,
// cliques, parents, prior tables, names and states agree.
inline void tree_of(const Gate &gate, const mxArray *jt, TreeParts *t) {
  if (!is_struct(jt) || mxGetNumberOfElements(jt) != 1) {
    char d[96];
    gate.fail("badTree", "jt must be a compiled tree (the 1x1 struct jtree_compile returns), got a %s",
              describe(jt, d, sizeof d));
  }
  static const char *const parts[] = {"sizes", "cliques", "parent", "prior", "names", "states"};
  const mxArray *f[6];
  for (int i = 0; i < 6; ++i)
    if (!(f[i] = mxGetField(jt, 0, parts[i])))
      gate.fail("badTree", "jt has no field '%s'; expected a compiled tree as jtree_compile returns it", parts[i]);
  const mxArray *sizes = f[0], *cliques = f[1], *parent = f[2], *prior = f[3];
  t->names = f[4];
  t->states = f[5];
  auto bad = [&gate](const char *what, const char *expected) {
    gate.fail("badTree", "jt's %s is not what jtree_compile made (%s); compile the network again", what, expected);
  };
  const size_t n = static_cast<size_t>(mxGetNumberOfElements(sizes));
  const size_t c = static_cast<size_t>(mxGetNumberOfElements(cliques));
  if (!is_real_double(sizes) || n < 1 || n > static_cast<size_t>(int32_max)) bad("sizes", "a row of state counts");
  if (mxGetClassID(cliques) != mxCELL_CLASS || c < 1 || c > n) bad("cliques", "a cell of index rows, one per clique");
  if (!is_real_double(parent) || static_cast<size_t>(mxGetNumberOfElements(parent)) != c)
    bad("parent", "a row of one parent per clique");
  if (!is_real_double(prior)) bad("prior", "a double column");
  if (mxGetClassID(t->names) != mxCELL_CLASS || mxGetNumberOfElements(t->names) != n ||
      mxGetClassID(t->states) != mxCELL_CLASS || mxGetNumberOfElements(t->states) != n)
    gate.fail("badTree", "jt's names and states must be cells of %s, as its sizes have", counted(n, "variable").text);
  // the cliques' rows, then the plan; each in place where it fits
  const size_t row_bytes = c * (sizeof(const double *) + sizeof(int32_t));
  void *rows_at = row_bytes <= sizeof t->local ? static_cast<void *>(t->local) : heap_get(row_bytes);
  if (!rows_at) gate.fail("outOfMemory", "no memory to read a tree of %s", counted(c, "clique").text);
  const double **rows = static_cast<const double **>(rows_at);
  int32_t *lens = reinterpret_cast<int32_t *>(rows + c);
  int64_t nv = 0;
  for (size_t k = 0; k < c; ++k) {
    const mxArray *r = mxGetCell(cliques, static_cast<mwIndex>(k));
    const size_t d = r ? static_cast<size_t>(mxGetNumberOfElements(r)) : 0;
    if (!r || !is_real_double(r) || d < 1 || d > n) bad("cliques", "a cell of index rows, one per clique");
    rows[k] = mxGetPr(r);
    lens[k] = static_cast<int32_t>(d);
    nv += static_cast<int64_t>(d);
  }
  const int64_t len = static_cast<int64_t>(plan_length(static_cast<int64_t>(n), static_cast<int64_t>(c), nv));
  if (len > int32_max) bad("cliques", "rows of distinct variables");
  const size_t plan_bytes = static_cast<size_t>(len) * sizeof(int32_t);
  int32_t *plan = rows_at == t->local && row_bytes + plan_bytes <= sizeof t->local
                      ? t->local + (row_bytes + sizeof(int32_t) - 1) / sizeof(int32_t)
                      : static_cast<int32_t *>(heap_get(plan_bytes));
  if (!plan) gate.fail("outOfMemory", "no memory to read a tree of %s", counted(c, "clique").text);
  make_plan(static_cast<int32_t>(n), mxGetPr(sizes), static_cast<int32_t>(c), rows, lens, mxGetPr(parent), plan);
  const PlanCheck ck = read_plan(plan, static_cast<size_t>(len), static_cast<size_t>(mxGetNumberOfElements(prior)),
                                 &t->plan);
  if (ck.code == PlanCheck::malformed)
    gate.fail("badTree", "jt's %s are not what jtree_compile made; compile the network again", ck.what);
  if (ck.code == PlanCheck::too_many_cells)
    gate.fail("badTree", "jt's cliques give one of more than %d cells; compile the network again", int32_max);
  if (ck.code == PlanCheck::prior_size)
    gate.fail("badTree", "jt's prior holds %s but its cliques give %lld; compile the network again",
              counted(static_cast<size_t>(mxGetNumberOfElements(prior)), "cell").text,
              static_cast<long long>(ck.cells));
  t->prior = mxGetPr(prior);
}

// Variable v's name (0-based) for messages, quoted.
struct Named {
  char text[80];
};
inline Named var_name(const TreeParts &t, int32_t v) {
  Named r;
  char buf[64];
  const mxArray *a = mxGetCell(t.names, static_cast<mwIndex>(v));
  if (a && short_text(a, buf, sizeof buf))
    std::snprintf(r.text, sizeof r.text, "'%s'", buf);
  else
    std::snprintf(r.text, sizeof r.text, "%d", v + 1);
  return r;
}

// The 0-based state of variable v whose name is the char array a, or -1.
inline int32_t state_named(const TreeParts &t, int32_t v, const mxArray *a) {
  char want[128], have[128];
  if (!short_text(a, want, sizeof want)) return -1;
  const mxArray *s = mxGetCell(t.states, static_cast<mwIndex>(v));
  if (!s || mxGetClassID(s) != mxCELL_CLASS) return -1;
  const size_t k = static_cast<size_t>(mxGetNumberOfElements(s));
  for (size_t j = 0; j < k; ++j) {
    const mxArray *name = mxGetCell(s, static_cast<mwIndex>(j));
    if (name && short_text(name, have, sizeof have) && std::strcmp(want, have) == 0) return static_cast<int32_t>(j);
  }
  return -1;
}

// The 0-based variable whose name is the char array a, or -1.
inline int32_t var_named(const TreeParts &t, const mxArray *a) {
  char want[128], have[128];
  if (!short_text(a, want, sizeof want)) return -1;
  for (int32_t v = 0; v < t.plan.n; ++v) {
    const mxArray *name = mxGetCell(t.names, static_cast<mwIndex>(v));
    if (name && short_text(name, have, sizeof have) && std::strcmp(want, have) == 0) return v;
  }
  return -1;
}

// Evidence read from its argument.  A cell's states and likelihoods live
// in scratch: release it before raising anything.
struct EvidenceIn {
  Evidence ev;
  bool cell = false;
  Scratch scratch;
};

// Reads the evidence argument: [] for none; a k-by-n real double matrix of
// 1-based states, 0 or NaN where unobserved; or a 1-by-n cell whose entry
// v is [] (nothing), a state name, or a likelihood over v's states.
inline void evidence_of(const Gate &gate, const TreeParts &t, const mxArray *a, EvidenceIn *in) {
  const Plan &p = t.plan;
  const size_t n = static_cast<size_t>(p.n);
  if (mxGetClassID(a) == mxCELL_CLASS) {
    if (mxGetNumberOfElements(a) != n)
      gate.fail("badEvidence", "the evidence cell has %s; expected one per variable (%zu)",
                counted(static_cast<size_t>(mxGetNumberOfElements(a)), "entry").text, n);
    // every entry checked before any memory is taken
    for (int32_t v = 0; v < p.n; ++v) {
      const mxArray *e = mxGetCell(a, static_cast<mwIndex>(v));
      if (!e || mxIsEmpty(e)) continue;
      if (is_char(e)) {
        if (state_named(t, v, e) < 0) {
          char s[64];
          gate.fail("unknownState", "variable %s has no state '%s'", var_name(t, v).text,
                    short_text(e, s, sizeof s) ? s : "(a longer name)");
        }
        continue;
      }
      if (!is_real_double(e)) {
        char d[96];
        gate.fail("badLikelihood", "the evidence on variable %s must be a state name or a real double likelihood, got a %s",
                  var_name(t, v).text, describe(e, d, sizeof d));
      }
      const size_t m = static_cast<size_t>(mxGetNumberOfElements(e));
      if (m != static_cast<size_t>(p.sizes[v]))
        gate.fail("badLikelihood", "the likelihood of variable %s has %s; expected one per state (%d)",
                  var_name(t, v).text, counted(m, "entry").text, p.sizes[v]);
      const double *l = mxGetPr(e);
      for (size_t j = 0; j < m; ++j)
        if (!(l[j] >= 0 && l[j] < HUGE_VAL))
          gate.fail("badLikelihood", "entry %zu of the likelihood of variable %s is %s; expected a finite value >= 0",
                    j + 1, var_name(t, v).text, shown(l[j]).text);
    }
    double *states = static_cast<double *>(in->scratch.get(n * (sizeof(double) + sizeof(double *))));
    if (!states) gate.fail("outOfMemory", "no memory for the evidence of %s", counted(n, "variable").text);
    const double **lik = reinterpret_cast<const double **>(states + n);
    for (int32_t v = 0; v < p.n; ++v) {
      const mxArray *e = mxGetCell(a, static_cast<mwIndex>(v));
      states[v] = 0;
      lik[v] = nullptr;
      if (!e || mxIsEmpty(e)) continue;
      if (is_char(e))
        states[v] = state_named(t, v, e) + 1.0;
      else
        lik[v] = mxGetPr(e);
    }
    in->cell = true;
    in->ev.cases = 1;
    in->ev.states = states;
    in->ev.likelihood = lik;
    return;
  }
  if (!is_real_double(a)) {
    char d[96];
    gate.fail("badEvidence", "the evidence must be a real double matrix of states or a cell of likelihoods, got a %s",
              describe(a, d, sizeof d));
  }
  if (mxIsEmpty(a)) {
    in->ev.cases = 1;
    return;
  }
  if (mxGetNumberOfDimensions(a) != 2 || mxGetN(a) != n)
    gate.fail("badEvidence", "the evidence matrix has %s; expected one per variable (%zu), one row per case",
              counted(static_cast<size_t>(mxGetN(a)), "column").text, n);
  const size_t k = static_cast<size_t>(mxGetM(a));
  const double *s = mxGetPr(a);
  for (size_t v = 0; v < n; ++v)
    for (size_t i = 0; i < k; ++i) {
      const double x = s[i + k * v];
      if (x != x || x == 0) continue;
      if (!(x >= 1 && x <= p.sizes[v] && x == std::floor(x)))
        gate.fail("badState", "state %s of variable %s (case %zu) is not one of its states 1 to %d (0 or NaN: unobserved)",
                  shown(x).text, var_name(t, static_cast<int32_t>(v)).text, i + 1, p.sizes[v]);
    }
  in->ev.cases = k;
  in->ev.states = s;
}

// Describes the observed variables of case i, for the error of impossible
// evidence: "asia = 2, xray = 1" (at most a few of them).
inline void observed_list(const TreeParts &t, const Evidence &ev, size_t i, char *buf, size_t len) {
  size_t at = 0;
  int shown_count = 0, total = 0;
  buf[0] = '\0';
  for (int32_t v = 0; v < t.plan.n; ++v) {
    const double s = ev.states ? ev.states[i + ev.cases * static_cast<size_t>(v)] : 0;
    const bool hard = s == s && s != 0;
    const bool soft = ev.likelihood && ev.likelihood[v];
    if (!hard && !soft) continue;
    ++total;
    if (shown_count < 6 && at + 100 < len) {
      if (hard)
        at += std::snprintf(buf + at, len - at, "%s%s = %d", shown_count ? ", " : "", var_name(t, v).text,
                            static_cast<int>(s));
      else
        at += std::snprintf(buf + at, len - at, "%s%s (a likelihood)", shown_count ? ", " : "", var_name(t, v).text);
      ++shown_count;
    }
  }
  if (total > shown_count && at + 40 < len) std::snprintf(buf + at, len - at, " and %d more", total - shown_count);
  if (total == 0) std::snprintf(buf, len, "no variable observed");
}

}  // namespace jtree
}  // namespace potable

#endif
