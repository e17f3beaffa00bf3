// SPDX-License-Identifier: BSD-3-Clause
// The network value as the gateways that take one read it: every field
// checked in place first (nothing allocated, so a failed check leaves
// nothing behind), then the plain description of netdesc.h made in one
// block that the caller releases before raising anything.
#ifndef POTABLE_NETWORK_NETVALUE_H
#define POTABLE_NETWORK_NETVALUE_H

#include "checks.h"
#include "network/netdesc.h"
#include "text.h"

#include <cstdlib>
#include <cstring>

namespace potable {

// Octave holds a character in 8 bits, MATLAB and the embedded host in 16.
#if defined(POTABLE_HOST_OCT) || defined(POTABLE_HOST_OCTAVE)
constexpr uint32_t host_char_width = 1;
#else
constexpr uint32_t host_char_width = 2;
#endif

// What the check found: the kind and the counts the description needs.
struct NetCounts {
  NetKind kind;
  size_t n, m;
  size_t states;  // state names, all variables together
  size_t dom;     // domain entries, all factors together
};

namespace detail {

inline const mxArray *net_field(const Gate &g, const mxArray *net, const char *name) {
  const mxArray *f = mxGetField(net, 0, name);
  if (!f)
    g.fail("notNetwork", "the network has no field '%s' (a network has kind, name, names, states, sizes, factors, "
           "parents and cpt)", name);
  return f;
}

inline bool is_char_row(const mxArray *a) {
  return is_char(a) && (mxGetNumberOfElements(a) == 0 || mxGetM(a) == 1) &&
         mxGetNumberOfDimensions(a) == 2;
}

inline NetText text_of(const mxArray *a) {
  return {mxGetData(a), static_cast<uint32_t>(mxGetNumberOfElements(a)), host_char_width};
}

// A whole number from 1 to most, or 0.
inline uint32_t whole_in(double v, double most) {
  return v >= 1 && v <= most && v == static_cast<double>(static_cast<uint32_t>(v)) ? static_cast<uint32_t>(v) : 0;
}

inline bool is_double_vector(const mxArray *a) {
  return is_real_double(a) && mxGetNumberOfDimensions(a) == 2 && (mxGetM(a) <= 1 || mxGetN(a) <= 1);
}

}  // namespace detail

// Checks every field of the network value `net` that the description
// needs (names and state names only when `text`), and every table cell
// (finite and not negative).  Raises potable:<module>:notNetwork naming the
// field, or badTable naming the factor and cell.
inline NetCounts check_network(const Gate &g, const mxArray *net, bool text) {
  using namespace detail;
  if (!is_struct(net) || mxGetNumberOfElements(net) != 1) {
    char d[96];
    g.fail("notNetwork", "the network must be a 1x1 struct (as network_read and network_create make it), got a %s",
           describe(net, d, sizeof d));
  }
  NetCounts c{NetKind::bayes, 0, 0, 0, 0};
  char kind[16];
  if (!short_text(net_field(g, net, "kind"), kind, sizeof kind) ||
      (std::strcmp(kind, "bayes") != 0 && std::strcmp(kind, "markov") != 0))
    g.fail("notNetwork", "the network's field 'kind' must be \"bayes\" or \"markov\"");
  c.kind = kind[0] == 'b' ? NetKind::bayes : NetKind::markov;
  if (text && !is_char_row(net_field(g, net, "name")))
    g.fail("notNetwork", "the network's field 'name' must be a char row");

  const mxArray *names = net_field(g, net, "names");
  if (!is_class(names, mxCELL_CLASS))
    g.fail("notNetwork", "the network's field 'names' must be a cell of the variables' names");
  c.n = mxGetNumberOfElements(names);
  if (c.n > static_cast<size_t>(int32_max))
    g.fail("notNetwork", "the network has %zu variables; at most %d are supported", c.n, int32_max);
  const mxArray *sizes = net_field(g, net, "sizes");
  if (!detail::is_double_vector(sizes) || mxGetNumberOfElements(sizes) != c.n)
    g.fail("notNetwork", "the network's field 'sizes' must be a real double row of %zu state counts", c.n);
  const double *k = mxGetPr(sizes);
  for (size_t i = 0; i < c.n; ++i)
    if (!whole_in(k[i], int32_max))
      g.fail("notNetwork", "the network's field 'sizes' holds %s at element %zu; expected a whole number of states "
             "from 1 to %d", shown(k[i]).text, i + 1, int32_max);

  const mxArray *states = text ? net_field(g, net, "states") : nullptr;
  if (text) {
    if (!is_class(states, mxCELL_CLASS) || mxGetNumberOfElements(states) != c.n)
      g.fail("notNetwork", "the network's field 'states' must be a cell of %zu cellstrs, one per variable", c.n);
    for (size_t i = 0; i < c.n; ++i) {
      const mxArray *v = mxGetCell(names, i);
      if (!v || !is_char_row(v) || mxGetNumberOfElements(v) == 0)
        g.fail("notNetwork", "element %zu of the network's field 'names' must be a non-empty char row", i + 1);
      const mxArray *s = mxGetCell(states, i);
      if (!s || !is_class(s, mxCELL_CLASS) || mxGetNumberOfElements(s) != static_cast<size_t>(k[i]))
        g.fail("notNetwork", "element %zu of the network's field 'states' must be a cellstr of %s, as 'sizes' says",
               i + 1, counted(static_cast<size_t>(k[i]), "state").text);
      for (size_t j = 0; j < static_cast<size_t>(k[i]); ++j) {
        const mxArray *t = mxGetCell(s, j);
        if (!t || !is_char_row(t) || mxGetNumberOfElements(t) == 0)
          g.fail("notNetwork", "state %zu of variable %zu in the network's field 'states' must be a non-empty char row",
                 j + 1, i + 1);
      }
      c.states += static_cast<size_t>(k[i]);
    }
  }

  const mxArray *factors = net_field(g, net, "factors");
  if (!is_class(factors, mxCELL_CLASS))
    g.fail("notNetwork", "the network's field 'factors' must be a cell of potential records");
  c.m = mxGetNumberOfElements(factors);
  for (size_t f = 0; f < c.m; ++f) {
    const mxArray *r = mxGetCell(factors, f);
    if (!r || !is_struct(r) || mxGetNumberOfElements(r) != 1)
      g.fail("notNetwork", "factor %zu of the network must be a 1x1 struct with fields domain, sizes and T", f + 1);
    const mxArray *dom = mxGetField(r, 0, "domain");
    const mxArray *rs = mxGetField(r, 0, "sizes");
    const mxArray *t = mxGetField(r, 0, "T");
    if (!dom || !rs || !t)
      g.fail("notNetwork", "factor %zu of the network has no field '%s'", f + 1, !dom ? "domain" : !rs ? "sizes" : "T");
    const size_t d = mxGetNumberOfElements(dom);
    if (!detail::is_double_vector(dom) || !detail::is_double_vector(rs) || mxGetNumberOfElements(rs) != d)
      g.fail("notNetwork", "factor %zu of the network must have a domain and sizes that are real double rows of one "
             "length", f + 1);
    const double *dv = mxGetPr(dom);
    const double *sv = mxGetPr(rs);
    int32_t cells = 1;
    for (size_t j = 0; j < d; ++j) {
      const uint32_t v = whole_in(dv[j], static_cast<double>(c.n));
      if (!v)
        g.fail("notNetwork", "the domain of factor %zu holds %s at element %zu; expected a variable's index from 1 "
               "to %zu", f + 1, shown(dv[j]).text, j + 1, c.n);
      for (size_t i = 0; i < j; ++i)
        if (dv[i] == dv[j]) g.fail("notNetwork", "the domain of factor %zu lists variable %u twice", f + 1, v);
      if (sv[j] != k[v - 1])
        g.fail("notNetwork", "the sizes of factor %zu hold %s for variable %u, which has %s", f + 1,
               shown(sv[j]).text, v, counted(static_cast<size_t>(k[v - 1]), "state").text);
      if (!mul_int32(&cells, static_cast<int32_t>(k[v - 1])))
        g.fail("notNetwork", "the table of factor %zu would have more than %d cells", f + 1, int32_max);
    }
    if (!is_real_double(t) || mxGetNumberOfElements(t) != static_cast<size_t>(cells))
      g.fail("notNetwork", "the table T of factor %zu must be real double with %s, as its sizes say", f + 1,
             counted(static_cast<size_t>(cells), "cell").text);
    const double *tv = mxGetPr(t);
    for (int32_t j = 0; j < cells; ++j)
      if (!(tv[j] >= 0 && tv[j] < HUGE_VAL))
        g.fail("badTable", "the table of factor %zu holds %s at cell %d; expected a finite value, not negative",
               f + 1, shown(tv[j]).text, j + 1);
    c.dom += d;
  }

  if (c.kind == NetKind::bayes) {
    const mxArray *parents = net_field(g, net, "parents");
    const mxArray *cpt = net_field(g, net, "cpt");
    if (!is_class(parents, mxCELL_CLASS) || mxGetNumberOfElements(parents) != c.n)
      g.fail("notNetwork", "the network's field 'parents' must be a cell of %zu index rows, one per variable", c.n);
    if (!detail::is_double_vector(cpt) || mxGetNumberOfElements(cpt) != c.n)
      g.fail("notNetwork", "the network's field 'cpt' must be a real double row of %zu factor indices", c.n);
    const double *cv = mxGetPr(cpt);
    for (size_t i = 0; i < c.n; ++i) {
      const uint32_t f = whole_in(cv[i], static_cast<double>(c.m));
      if (!f)
        g.fail("notNetwork", "the network's field 'cpt' holds %s at element %zu; expected a factor's index from 1 "
               "to %zu", shown(cv[i]).text, i + 1, c.m);
      const mxArray *p = mxGetCell(parents, i);
      if (!p || !(detail::is_double_vector(p) || (is_real_double(p) && mxGetNumberOfElements(p) == 0)))
        g.fail("notNetwork", "element %zu of the network's field 'parents' must be a real double row", i + 1);
      const mxArray *dom = mxGetField(mxGetCell(factors, f - 1), 0, "domain");
      const size_t d = mxGetNumberOfElements(dom);
      const double *dv = mxGetPr(dom);
      const double *pv = mxGetPr(p);
      bool same = d == mxGetNumberOfElements(p) + 1 && dv[0] == static_cast<double>(i + 1);
      for (size_t j = 1; same && j < d; ++j) same = dv[j] == pv[j - 1];
      if (!same)
        g.fail("notNetwork", "factor %u, the CPT of variable %zu, must be over [%zu, parents{%zu}] (the child, then "
               "its parents in order)", f, i + 1, i + 1, i + 1);
    }
    // one CPT per variable, each with its own child first: all distinct
    if (c.m != c.n)
      g.fail("notNetwork", "the Bayesian network has %s and %s; each factor must be one variable's CPT",
             counted(c.m, "factor").text, counted(c.n, "variable").text);
  }
  return c;
}

// The description of a checked network in one block (*block, to free with
// std::free); false when there is no memory for it.
inline bool describe_network(const mxArray *net, const NetCounts &c, bool text, NetDesc *out, void **block) {
  const size_t n = c.n, m = c.m;
  const size_t words = (n + 1) + (m + 1) + m;                  // state_first, dom_first, tables
  const size_t texts = text ? n + c.states : 0;                // names, states
  const size_t halves = n + c.dom + n;                         // sizes, dom, cpt
  const size_t bytes = words * sizeof(size_t) + texts * sizeof(NetText) + halves * sizeof(uint32_t);
  char *b = static_cast<char *>(std::malloc(bytes ? bytes : 1));
  *block = b;
  if (!b) return false;
  size_t *state_first = reinterpret_cast<size_t *>(b);
  size_t *dom_first = state_first + (n + 1);
  const double **tables = reinterpret_cast<const double **>(dom_first + (m + 1));
  NetText *names = reinterpret_cast<NetText *>(b + words * sizeof(size_t));
  NetText *states = names + (text ? n : 0);
  uint32_t *sizes = reinterpret_cast<uint32_t *>(b + words * sizeof(size_t) + texts * sizeof(NetText));
  uint32_t *dom = sizes + n;
  uint32_t *cpt = dom + c.dom;

  const double *k = mxGetPr(mxGetField(net, 0, "sizes"));
  const mxArray *name_cells = mxGetField(net, 0, "names");
  const mxArray *state_cells = text ? mxGetField(net, 0, "states") : nullptr;
  size_t at = 0;
  for (size_t i = 0; i < n; ++i) {
    sizes[i] = static_cast<uint32_t>(k[i]);
    state_first[i] = at;
    if (text) {
      names[i] = detail::text_of(mxGetCell(name_cells, i));
      const mxArray *s = mxGetCell(state_cells, i);
      for (size_t j = 0; j < sizes[i]; ++j) states[at + j] = detail::text_of(mxGetCell(s, j));
      at += sizes[i];
    }
  }
  state_first[n] = at;
  const mxArray *factors = mxGetField(net, 0, "factors");
  at = 0;
  for (size_t f = 0; f < m; ++f) {
    const mxArray *r = mxGetCell(factors, f);
    const mxArray *d = mxGetField(r, 0, "domain");
    const double *dv = mxGetPr(d);
    dom_first[f] = at;
    for (size_t j = 0; j < mxGetNumberOfElements(d); ++j) dom[at++] = static_cast<uint32_t>(dv[j]) - 1;
    tables[f] = mxGetPr(mxGetField(r, 0, "T"));
  }
  dom_first[m] = at;
  if (c.kind == NetKind::bayes) {
    const double *cv = mxGetPr(mxGetField(net, 0, "cpt"));
    for (size_t i = 0; i < n; ++i) cpt[i] = static_cast<uint32_t>(cv[i]) - 1;
  }
  out->kind = c.kind;
  out->name = text ? detail::text_of(mxGetField(net, 0, "name")) : NetText{nullptr, 0, host_char_width};
  out->n = n;
  out->names = text ? names : nullptr;
  out->sizes = sizes;
  out->state_first = text ? state_first : nullptr;
  out->states = text ? states : nullptr;
  out->m = m;
  out->dom_first = dom_first;
  out->dom = dom;
  out->tables = tables;
  out->cpt = cpt;
  return true;
}

}  // namespace potable

#endif
