// SPDX-License-Identifier: BSD-3-Clause
// What factor_product and factor_quotient share: reading a potential
// record, checking its sizes, and turning the entry's status into the host
// error.
#ifndef POTABLE_POTENTIAL_GATEWAY_H
#define POTABLE_POTENTIAL_GATEWAY_H

#include "checks.h"
#include "domain_error.h"
#include "potential/potential.h"
#include "result.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <type_traits>

namespace potable {

// The three fields of element 0 of the record `what` ("the big record").
inline PotentialParts potential_record(const Gate &gate, const mxArray *rec, const char *what) {
  char name[64];
  PotentialParts r;
  std::snprintf(name, sizeof name, "%s's domain", what);
  const Span<double> domain = gate.doubles(gate.field(rec, "domain", what), name);
  std::snprintf(name, sizeof name, "%s's sizes", what);
  const Span<double> sizes = gate.doubles(gate.field(rec, "sizes", what), name);
  std::snprintf(name, sizeof name, "%s's T", what);
  const Span<double> table = gate.doubles(gate.field(rec, "T", what), name);
  r.domain = domain.p;
  r.n_domain = domain.n;
  r.sizes = sizes.p;
  r.n_sizes = sizes.n;
  r.table = table.p;
  r.n_table = table.n;
  return r;
}

// A record's sizes as state counts (truncated toward zero), with their
// product checked against the 32-bit range and the table's cells.  Returns
// the first entry whose size is not whole (truncated all the same), or the
// domain's length.
inline size_t check_record_sizes(const Gate &gate, const PotentialParts &r, const char *what) {
  if (r.n_sizes < r.n_domain)
    gate.fail("badSize", "%s lists %s but only %s", what, counted(r.n_domain, "variable").text,
              counted(r.n_sizes, "size").text);
  int32_t cells = 1;
  size_t fraction = r.n_domain;
  for (size_t i = 0; i < r.n_domain; ++i) {
    int32_t s;
    const Count c = state_count(r.sizes[i], &s);
    if (c == Count::ok && fraction == r.n_domain && s != r.sizes[i]) fraction = i;
    if (c != Count::ok)
      gate.fail("badSize", "size %s of %s (entry %zu) is %s", shown(r.sizes[i]).text, what, i + 1,
                c == Count::below_one ? "not a state count of at least 1" : "beyond the 32-bit range of a state count");
    if (!mul_int32(&cells, s))
      gate.fail("tooManyCells", "%s's sizes give more than %d cells", what, int32_max);
  }
  if (r.n_domain == 0)  // here the table has more than one cell
    gate.fail("tableSize", "%s's domain is empty, which gives 1 cell, but its T has %s", what,
              counted(r.n_table, "cell").text);
  if (static_cast<size_t>(cells) != r.n_table)
    gate.fail("tableSize", "%s's T has %s but its sizes give %d", what, counted(r.n_table, "cell").text, cells);
  return fraction;
}

namespace detail {

// Entry x's state count where it is known: -1 where the size is missing or
// not a count.
inline int64_t known_size(const PotentialParts &r, size_t x) {
  int32_t s;
  return x < r.n_sizes && state_count(r.sizes[x], &s) == Count::ok ? s : -1;
}

// The next entry from x on whose variable has other than one state.
inline size_t next_varying(const PotentialParts &r, size_t x) {
  while (x < r.n_domain && known_size(r, x) == 1) ++x;
  return x;
}

}  // namespace detail

// Whether two records of as many cells, paired cell by cell, pair them as
// their domains would: the same variables of more than one state, in the
// same order, with the same sizes (one-state variables change no cell's
// place).
inline bool same_layout(const PotentialParts &a, const PotentialParts &b) {
  size_t i = detail::next_varying(a, 0), j = detail::next_varying(b, 0);
  for (; i < a.n_domain && j < b.n_domain; i = detail::next_varying(a, i + 1), j = detail::next_varying(b, j + 1))
    if (a.domain[i] != b.domain[j] || detail::known_size(a, i) != detail::known_size(b, j)) return false;
  return i == a.n_domain && j == b.n_domain;
}


[[noreturn]] inline void potential_error(const Gate &gate, const PotentialStatus &s, const PotentialParts &big,
                                         const PotentialParts &small) {
  if (s.code == PotentialStatus::domain) {
    // A small table larger than the big one is what passing the records in
    // the wrong order looks like.
    char hint[256] = "";
    if (small.n_table > big.n_table)
      std::snprintf(hint, sizeof hint, "; the records may be swapped: the small record has %s, the big record %s",
                    counted(small.n_table, "cell").text, counted(big.n_table, "cell").text);
    domain_error(gate, s.match, big.domain, small.domain,
                 {"the small record", "the big record's domain", "the small record's domain", "entry", "entries"},
                 hint);
  }
  if (s.code == PotentialStatus::size_mismatch)
    gate.fail("sizeMismatch", "variable %s has %s in the small record but %d in the big record",
              shown(small.domain[s.at]).text, counted(static_cast<size_t>(small.sizes[s.at]), "state").text,
              static_cast<int32_t>(big.sizes[s.big_at]));
  gate.fail("outOfMemory", "no memory for the scratch of %s", counted(big.n_domain, "variable").text);
}

// Where a one-cell small record's domain names a variable of the big record
// with another size (its one cell multiplies every cell all the same): the
// small entry and its place in the big domain.  false when there is none,
// when a domain repeats a variable, or without memory for long lists.
inline bool one_cell_mismatch(const PotentialParts &big, const PotentialParts &small, size_t *k, size_t *j) {
  const size_t nb = big.n_domain, ns = small.n_domain;
  Scratch scratch;
  DomainScratch d;
  if (ns == 0 || !take_domain_scratch(&scratch, nb, ns, &d)) return false;
  if (match_union(big.domain, nb, small.domain, ns, d.pos, d.sort).status != DomainMatch::ok) return false;
  for (size_t x = 0; x < ns && x < small.n_sizes; ++x)
    if (d.pos[x] != domain_absent && d.pos[x] < big.n_sizes && !(small.sizes[x] == big.sizes[d.pos[x]])) {
      *k = x;
      *j = d.pos[x];
      return true;
    }
  return false;
}

// The result of both modules, from records whose parts have passed their
// checks: a record like the big one (rec) whose table is new and written
// once, each cell combined with its small cell by op.
template <class Op>
mxArray *combined_record(const Gate &gate, const mxArray *rec, const PotentialParts &big,
                         const PotentialParts &small, Op op) {
  mxArray *table = nullptr;
  const PotentialStatus s = combine_potentials(big, small, [&] {
    table = new_result_like(mxGetField(rec, 0, "T"), Fill::written);
    return result_doubles(table);
  }, op);
  if (s.code != PotentialStatus::ok) {
    if (table) mxDestroyArray(table);
    potential_error(gate, s, big, small);
  }
  return record_with(rec, "T", table);
}

// The whole module, for either operation: checks, the lenient cases'
// warnings, each at most once and raised holding nothing, and the result.
template <class Op>
void factor_gateway(const Gate &gate, int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[], Op op) {
  enum { in_big, in_small, inputs };
  constexpr bool divides = std::is_same_v<Op, Divide>;
  // the record function that does the same work by identifier
  const char *const by_id = divides ? "factor_divide" : "factor_multiply";
  gate.need_args(nlhs, nrhs, inputs);
  const PotentialParts big = potential_record(gate, prhs[in_big], "the big record");
  const PotentialParts small = potential_record(gate, prhs[in_small], "the small record");
  if (!gate.first_element(prhs[in_big], "the big record")) gate.first_element(prhs[in_small], "the small record");
  if (potential_walks(big.n_table, small.n_table)) {
    const size_t fb = check_record_sizes(gate, big, "the big record");
    const size_t fs = check_record_sizes(gate, small, "the small record");
    const bool in_big_rec = fb < big.n_domain;
    if (in_big_rec || fs < small.n_domain) {
      const PotentialParts &r = in_big_rec ? big : small;
      const size_t at = in_big_rec ? fb : fs;
      gate.warn("notWholeSize", "size %s of %s (entry %zu) is not a whole number; it is taken as %d",
                shown(r.sizes[at]).text, in_big_rec ? "the big record" : "the small record", at + 1,
                static_cast<int32_t>(r.sizes[at]));
    }
  } else if (small.n_table == big.n_table && small.n_table != 1 && !same_layout(big, small)) {
    gate.warn("domainMismatch",
              "the records have as many cells (%zu) but their domains differ; cells are paired by position, "
              "as if the small record's domain were the big record's (%s pairs them by variable identifier)",
              big.n_table, by_id);
  } else if (small.n_table == 1) {
    size_t k, j;
    if (one_cell_mismatch(big, small, &k, &j))
      gate.warn("oneCellMismatch",
                "variable %s has size %s in the small record but %s in the big record; the small record's one "
                "cell %s every cell of the big record all the same (%s matches the variable by identifier)",
                shown(small.domain[k]).text, shown(small.sizes[k]).text, shown(big.sizes[j]).text,
                divides ? "divides" : "multiplies", by_id);
  }
  mxArray *table = nullptr;
  const PotentialStatus s = combine_potentials(big, small, [&] {
    table = new_result_like(mxGetField(prhs[in_big], 0, "T"), Fill::written);
    return result_doubles(table);
  }, op, [&](size_t k) {
    gate.warn("smallOrder",
              "the small record's domain lists variable %s (entry %zu) before variable %s (entry %zu), against "
              "the big record's order; its table is read as if its domain followed the big record's order "
              "(factor_reorder puts it in that order; %s matches variables by identifier)",
              shown(small.domain[k - 1]).text, k, shown(small.domain[k]).text, k + 1, by_id);
  });
  if (s.code != PotentialStatus::ok) {
    if (table) mxDestroyArray(table);
    potential_error(gate, s, big, small);
  }
  plhs[0] = record_with(prhs[in_big], "T", table);
}

}  // namespace potable

#endif
