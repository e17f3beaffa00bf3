// SPDX-License-Identifier: BSD-3-Clause
// The network value as the gateways that take one read it: every field
// checked while the plain description of netdesc.h is filled, in one pass
// over the value (each element the host hands over costs a wrapper, so
// nothing is visited twice).  A fault is returned, not raised: the caller
// raises it once read_network has released its memory.
#ifndef POTABLE_NETWORK_NETVALUE_H
#define POTABLE_NETWORK_NETVALUE_H

#include "host/heap.h"
#include "checks.h"
#include "network/netdesc.h"
#include "text.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace potable {

// Octave holds a character in 8 bits, MATLAB and the embedded host in 16.
#if defined(POTABLE_HOST_OCT) || defined(POTABLE_HOST_OCTAVE)
constexpr uint32_t host_char_width = 1;
#else
// Every NetText built here carries this width, and NetText::unit picks its element type by it, so
// a wrong value would step through the host's characters at the wrong stride.
constexpr uint32_t host_char_width = 2;
#endif

// The first thing wrong with a value: the last part of its identifier and
// the message.
struct NetFault {
  // Borrowed, not copied: the callers here pass string literals, which outlive the fault.
  const char *reason = nullptr;
  // Holds a formatted copy, so it stays readable after the network's memory is released; vsnprintf
  // cuts a longer message at 479 characters.
  char text[480] = "";
};

// The description's memory, released by release() (read_network releases
// it itself when it fails).
struct NetBlock {
  // One allocation carved into the offsets, table pointers, names, sizes and cpt; NetDesc points
  // straight into it.
  void *words = nullptr;
  void *dom = nullptr;
  // Kept apart from words because it grows, and may move, while the other arrays are already in
  // use.
  void *states = nullptr;
  // After this the arrays a NetDesc took from the block are gone. Characters and table cells
  // belong to the host's value and are not freed here. Members that were never filled are still
  // null when they reach heap_free.
  void release() {
    heap_free(words);
    heap_free(dom);
    heap_free(states);
    words = dom = states = nullptr;
  }
};

namespace detail {

// Returns false in every case, so a check can record its fault and leave in one statement. The 3
// and 4 are the positions of fmt and of the first variadic argument.
inline bool fault(NetFault *f, const char *reason, const char *fmt, ...) POTABLE_PRINTF(3, 4);
inline bool fault(NetFault *f, const char *reason, const char *fmt, ...) {
  f->reason = reason;
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(f->text, sizeof f->text, fmt, ap);
  va_end(ap);
  return false;
}

// An empty array passes with any two-dimensional shape, since '' is 0x0 and has no single row;
// callers that need a name test for emptiness themselves.
inline bool is_char_row(const mxArray *a) {
  return is_char(a) && (mxGetNumberOfElements(a) == 0 || mxGetM(a) == 1) && mxGetNumberOfDimensions(a) == 2;
}

// Copies no characters: the result points into a, which must outlive it.
inline NetText text_of(const mxArray *a) {
  return {mxGetData(a), static_cast<uint32_t>(mxGetNumberOfElements(a)), host_char_width};
}

// A whole number from 1 to most, or 0.
inline uint32_t whole_in(double v, double most) {
  // The range test comes first because converting a NaN or an out-of-range double to uint32_t is
  // undefined; most must itself fit in uint32_t. 2.5 becomes 2, which differs from 2.5, so the
  // result is 0. Zero can mean failure because valid values start at 1.
  return v >= 1 && v <= most && v == static_cast<double>(static_cast<uint32_t>(v)) ? static_cast<uint32_t>(v) : 0;
}

// Accepts a column as well as a row, and empty shapes such as 0x0; callers compare the element
// count, not the orientation.
inline bool is_double_row(const mxArray *a) {
  return is_real_double(a) && mxGetNumberOfDimensions(a) == 2 && (mxGetM(a) <= 1 || mxGetN(a) <= 1);
}

// The null test matters because mxGetCell gives null for a cell that was never assigned.
inline bool is_cell(const mxArray *a) { return a && is_class(a, mxCELL_CLASS); }

// The fields of a network value, each fetched once.
struct NetFields {
  const mxArray *kind, *name, *names, *states, *sizes, *factors, *parents, *cpt;
};

inline bool fetch(const mxArray *net, bool text, NetFields *nf, NetFault *f) {
  if (!is_struct(net) || mxGetNumberOfElements(net) != 1) {
    char d[96];
    return fault(f, "notNetwork", "the network must be a 1x1 struct (as network_read and network_create make it), "
                 "got a %s", describe(net, d, sizeof d));
  }
  const char *want[] = {"kind", "name", "names", "states", "sizes", "factors", "parents", "cpt"};
  const mxArray **slot[] = {&nf->kind, &nf->name, &nf->names, &nf->states, &nf->sizes, &nf->factors, &nf->parents,
                            &nf->cpt};
  // Indices 1 and 3 are name and states, left null unless text is wanted. Indices 6 and 7, parents
  // and cpt, may be absent without a fault here, because only a Bayesian network needs them and
  // the kind is not yet known; fill checks them.
  for (size_t i = 0; i < 8; ++i) {
    const bool needed = text || (i != 1 && i != 3);
    *slot[i] = needed ? mxGetField(net, 0, want[i]) : nullptr;
    if (needed && !*slot[i] && i < 6)
      return fault(f, "notNetwork", "the network has no field '%s' (a network has kind, name, names, states, sizes, "
                   "factors, parents and cpt)", want[i]);
  }
  return true;
}

// Everything but the domains' entries, into the block of words.
inline bool fill(const NetFields &nf, bool text, NetDesc *out, NetBlock *blk, NetFault *f,
                 const double *const **dom_of, size_t *dom_total) {
  char kind[16];
  if (!short_text(nf.kind, kind, sizeof kind) || (std::strcmp(kind, "bayes") != 0 && std::strcmp(kind, "markov") != 0))
    return fault(f, "notNetwork", "the network's field 'kind' must be \"bayes\" or \"markov\"");
  // The first letter is enough, as only the two accepted words get this far.
  const NetKind nk = kind[0] == 'b' ? NetKind::bayes : NetKind::markov;
  if (text && !is_char_row(nf.name)) return fault(f, "notNetwork", "the network's field 'name' must be a char row");
  if (!is_cell(nf.names))
    return fault(f, "notNetwork", "the network's field 'names' must be a cell of the variables' names");
  const size_t n = mxGetNumberOfElements(nf.names);
  if (n > static_cast<size_t>(int32_max))
    return fault(f, "notNetwork", "the network has %zu variables; at most %d are supported", n, int32_max);
  if (!is_double_row(nf.sizes) || mxGetNumberOfElements(nf.sizes) != n)
    return fault(f, "notNetwork", "the network's field 'sizes' must be a real double row of %zu state counts", n);
  // The sizes are kept as the host's doubles too, so that each factor's sizes can later be
  // compared with them exactly.
  const double *k = mxGetPr(nf.sizes);
  for (size_t i = 0; i < n; ++i)
    if (!whole_in(k[i], int32_max))
      return fault(f, "notNetwork", "the network's field 'sizes' holds %s at element %zu; expected a whole number of "
                   "states from 1 to %d", shown(k[i]).text, i + 1, int32_max);
  if (text && (!is_cell(nf.states) || mxGetNumberOfElements(nf.states) != n))
    return fault(f, "notNetwork", "the network's field 'states' must be a cell of %zu cellstrs, one per variable", n);
  if (!is_cell(nf.factors))
    return fault(f, "notNetwork", "the network's field 'factors' must be a cell of potential records");
  const size_t m = mxGetNumberOfElements(nf.factors);
  const bool bayes = nk == NetKind::bayes;
  if (bayes) {
    // is_cell rejects null, so this also catches an absent parents field; cpt needs its own null
    // test below.
    if (!is_cell(nf.parents) || mxGetNumberOfElements(nf.parents) != n)
      return fault(f, "notNetwork", "the network's field 'parents' must be a cell of %zu index rows, one per variable",
                   n);
    if (!nf.cpt || !is_double_row(nf.cpt) || mxGetNumberOfElements(nf.cpt) != n)
      return fault(f, "notNetwork", "the network's field 'cpt' must be a real double row of %zu factor indices", n);
    const double *cv = mxGetPr(nf.cpt);
    for (size_t i = 0; i < n; ++i)
      if (!whole_in(cv[i], static_cast<double>(m)))
        return fault(f, "notNetwork", "the network's field 'cpt' holds %s at element %zu; expected a factor's index "
                     "from 1 to %zu", shown(cv[i]).text, i + 1, m);
    // each CPT has its own child first, so they are distinct: every
    // factor is a CPT exactly when there are as many
    if (m != n)
      return fault(f, "notNetwork", "the Bayesian network has %s and %s; each factor must be one variable's CPT",
                   counted(m, "factor").text, counted(n, "variable").text);
  }

  // the words: state_first, dom_first, tables, domain pointers; the
  // names; sizes, cpt and per factor its domain's length.  All are counts
  // of elements the host holds; the state names, whose count the sizes
  // claim, grow as they are met.
  const size_t texts = text ? n : 0;
  const size_t words = (n + 1) + (m + 1) + m + m;
  // The parts run from size_t and pointers through NetText to uint32_t, so each starts suitably
  // aligned without padding. With n = 2, m = 2, text wanted and 8-byte pointers: 10 words take 80
  // bytes, two NetText 32 and six uint32_t 24, 136 in all.
  const size_t bytes = words * sizeof(size_t) + texts * sizeof(NetText) + (n + n + m) * sizeof(uint32_t);
  char *b = static_cast<char *>(heap_get(bytes ? bytes : 1));
  // Handed to blk at once, so that any later failure leaves it where read_network will release it.
  blk->words = b;
  if (!b) return fault(f, "outOfMemory", "no memory to read a network of %s", counted(n, "variable").text);
  size_t *state_first = reinterpret_cast<size_t *>(b);
  size_t *dom_first = state_first + (n + 1);
  const double **tables = reinterpret_cast<const double **>(dom_first + (m + 1));
  const double **dom_p = tables + m;
  NetText *names = reinterpret_cast<NetText *>(b + words * sizeof(size_t));
  NetText *states = nullptr;
  size_t room = 0;
  uint32_t *sizes = reinterpret_cast<uint32_t *>(b + words * sizeof(size_t) + texts * sizeof(NetText));
  uint32_t *cpt = sizes + n;
  uint32_t *dom_n = cpt + n;

  size_t at = 0;
  for (size_t i = 0; i < n; ++i) {
    sizes[i] = static_cast<uint32_t>(k[i]);
    state_first[i] = at;
    if (!text) continue;
    const mxArray *v = mxGetCell(nf.names, i);
    if (!v || !is_char_row(v) || mxGetNumberOfElements(v) == 0)
      return fault(f, "notNetwork", "element %zu of the network's field 'names' must be a non-empty char row", i + 1);
    names[i] = text_of(v);
    const mxArray *s = mxGetCell(nf.states, i);
    if (!is_cell(s) || mxGetNumberOfElements(s) != sizes[i])
      return fault(f, "notNetwork", "element %zu of the network's field 'states' must be a cellstr of %s, as 'sizes' "
                   "says", i + 1, counted(sizes[i], "state").text);
    // Reached only after the cell has proved to hold sizes[i] elements, so a huge claimed size
    // cannot drive the allocation. For sizes 2, 3, 2 the room goes to 4, then to 10 when 5 are
    // needed, and the last 7 fit.
    if (at + sizes[i] > room) {
      const size_t had = room;
      room = 2 * (at + sizes[i]);
      NetText *grown = static_cast<NetText *>(heap_resize(states, had * sizeof(NetText), room * sizeof(NetText)));
      if (!grown) return fault(f, "outOfMemory", "no memory to read a network of %s", counted(n, "variable").text);
      // The array may have moved, so both pointers are updated together before anything else can
      // return.
      blk->states = states = grown;
    }
    for (size_t j = 0; j < sizes[i]; ++j) {
      const mxArray *t = mxGetCell(s, j);
      if (!t || !is_char_row(t) || mxGetNumberOfElements(t) == 0)
        return fault(f, "notNetwork", "state %zu of variable %zu in the network's field 'states' must be a non-empty "
                     "char row", j + 1, i + 1);
      states[at + j] = text_of(t);
    }
    at += sizes[i];
  }
  // The closing offset: the states of variable i run from state_first[i] up to, not including,
  // state_first[i + 1].
  state_first[n] = at;

  // From here at counts domain entries over all factors instead of state names.
  at = 0;
  for (size_t g = 0; g < m; ++g) {
    const mxArray *r = mxGetCell(nf.factors, g);
    if (!r || !is_struct(r) || mxGetNumberOfElements(r) != 1)
      return fault(f, "notNetwork", "factor %zu of the network must be a 1x1 struct with fields domain, sizes and T",
                   g + 1);
    const mxArray *dom = mxGetField(r, 0, "domain");
    const mxArray *rs = mxGetField(r, 0, "sizes");
    const mxArray *t = mxGetField(r, 0, "T");
    if (!dom || !rs || !t)
      return fault(f, "notNetwork", "factor %zu of the network has no field '%s'", g + 1,
                   !dom ? "domain" : !rs ? "sizes" : "T");
    const size_t d = mxGetNumberOfElements(dom);
    if (!is_double_row(dom) || !is_double_row(rs) || mxGetNumberOfElements(rs) != d)
      return fault(f, "notNetwork", "factor %zu of the network must have a domain and sizes that are real double rows "
                   "of one length", g + 1);
    const double *dv = mxGetPr(dom);
    const double *sv = mxGetPr(rs);
    // Starts at 1, so a factor with an empty domain must have a table of exactly one cell; sizes
    // 2, 3, 2 give 12.
    int32_t cells = 1;
    for (size_t j = 0; j < d; ++j) {
      const uint32_t v = whole_in(dv[j], static_cast<double>(n));
      if (!v)
        return fault(f, "notNetwork", "the domain of factor %zu holds %s at element %zu; expected a variable's index "
                     "from 1 to %zu", g + 1, shown(dv[j]).text, j + 1, n);
      // Comparing the doubles is exact, since both entries have already passed as whole numbers.
      for (size_t i = 0; i < j; ++i)
        if (dv[i] == dv[j]) return fault(f, "notNetwork", "the domain of factor %zu lists variable %u twice", g + 1, v);
      if (sv[j] != k[v - 1])
        return fault(f, "notNetwork", "the sizes of factor %zu hold %s for variable %u, which has %s", g + 1,
                     shown(sv[j]).text, v, counted(sizes[v - 1], "state").text);
      // Multiplying with a check at each step stops an overflowing product before it is compared
      // with the table's length.
      if (!mul_int32(&cells, static_cast<int32_t>(sizes[v - 1])))
        return fault(f, "notNetwork", "the table of factor %zu would have more than %d cells", g + 1, int32_max);
    }
    if (!is_real_double(t) || mxGetNumberOfElements(t) != static_cast<size_t>(cells))
      return fault(f, "notNetwork", "the table T of factor %zu must be real double with %s, as its sizes say", g + 1,
                   counted(static_cast<size_t>(cells), "cell").text);
    const double *tv = mxGetPr(t);
    // The test is written as a negated range so that NaN, which fails every comparison, is refused
    // along with negatives and infinity.
    for (int32_t j = 0; j < cells; ++j)
      if (!(tv[j] >= 0 && tv[j] < HUGE_VAL))
        return fault(f, "badTable", "the table of factor %zu holds %s at cell %d; expected a finite value, not "
                     "negative", g + 1, shown(tv[j]).text, j + 1);
    dom_first[g] = at;
    // The host's 1-based domain is remembered here, so the CPT check and read_network can use it
    // without fetching the field again.
    dom_p[g] = dv;
    dom_n[g] = static_cast<uint32_t>(d);
    tables[g] = tv;
    at += d;
  }
  dom_first[m] = at;

  if (bayes) {
    const double *cv = mxGetPr(nf.cpt);
    for (size_t i = 0; i < n; ++i) {
      // The cpt loop above has shown this to be from 1 to m, so the subtraction cannot wrap.
      const size_t g = static_cast<size_t>(cv[i]) - 1;
      const mxArray *p = mxGetCell(nf.parents, i);
      if (!p || !is_real_double(p) || !(is_double_row(p) || mxGetNumberOfElements(p) == 0))
        return fault(f, "notNetwork", "element %zu of the network's field 'parents' must be a real double row", i + 1);
      const size_t d = dom_n[g];
      const double *dv = dom_p[g];
      const double *pv = mxGetPr(p);
      // The length test must come first: it proves d is at least 1 before dv[0] is read and keeps
      // pv[j - 1] in bounds below. For variable 3 with parents [1 2], the domain must be [3 1 2].
      bool same = d == mxGetNumberOfElements(p) + 1 && dv[0] == static_cast<double>(i + 1);
      for (size_t j = 1; same && j < d; ++j) same = dv[j] == pv[j - 1];
      if (!same)
        return fault(f, "notNetwork", "factor %zu, the CPT of variable %zu, must be over [%zu, parents{%zu}] (the "
                     "child, then its parents in order)", g + 1, i + 1, i + 1, i + 1);
      cpt[i] = static_cast<uint32_t>(g);
    }
  }
  *dom_of = dom_p;
  *dom_total = at;
  out->kind = nk;
  out->name = text ? text_of(nf.name) : NetText{nullptr, 0, host_char_width};
  out->n = n;
  out->names = text ? names : nullptr;
  out->sizes = sizes;
  out->state_first = text ? state_first : nullptr;
  out->states = text ? states : nullptr;
  out->m = m;
  out->dom_first = dom_first;
  // Left null until read_network, which knows the total length only after this pass, allocates and
  // fills it.
  out->dom = nullptr;
  out->tables = tables;
  // Its entries are written only for a Bayesian network, so check kind before reading them.
  out->cpt = cpt;
  return true;
}

}  // namespace detail

// Checks the network value net and describes it in *out (names and state
// names only when `text`; every table cell finite and not negative).  On
// success the description lives in *blk until blk->release(); on failure
// *fault says what is wrong (reason notNetwork naming the field, badTable
// naming the factor and cell, or outOfMemory) and nothing is held.
inline bool read_network(const mxArray *net, bool text, NetDesc *out, NetBlock *blk, NetFault *f) {
  detail::NetFields nf;
  // Will point into blk->words, so it is usable only while that block is held.
  const double *const *dom_p = nullptr;
  size_t total = 0;
  // Nothing has been allocated yet, so this failure has nothing to release.
  if (!detail::fetch(net, text, &nf, f)) return false;
  if (!detail::fill(nf, text, out, blk, f, &dom_p, &total)) {
    blk->release();
    return false;
  }
  // With no domain entries at all, one byte is still requested, so that null can be read as lack
  // of memory.
  uint32_t *dom = static_cast<uint32_t *>(heap_get(total ? total * sizeof(uint32_t) : 1));
  blk->dom = dom;
  if (!dom) {
    // out->n is a plain count and stays readable after the release; the pointers in *out do not,
    // so a caller must not use them after a failure.
    blk->release();
    return detail::fault(f, "outOfMemory", "no memory to read a network of %s", counted(out->n, "variable").text);
  }
  for (size_t g = 0; g < out->m; ++g) {
    const size_t d = out->dom_first[g + 1] - out->dom_first[g];
    // Turns the host's 1-based doubles into 0-based indices: [3 1 2] becomes 2, 0, 1. fill has
    // checked each entry to be from 1 to n, so neither the cast nor the subtraction can go wrong.
    for (size_t j = 0; j < d; ++j) dom[out->dom_first[g] + j] = static_cast<uint32_t>(dom_p[g][j]) - 1;
  }
  out->dom = dom;
  return true;
}

}  // namespace potable

#endif
