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
// product checked against the 32-bit range and the table's cells.
inline void check_record_sizes(const Gate &gate, const PotentialParts &r, const char *what) {
  if (r.n_sizes < r.n_domain)
    gate.fail("badSize", "%s lists %s but only %s", what, counted(r.n_domain, "variable").text,
              counted(r.n_sizes, "size").text);
  int32_t cells = 1;
  for (size_t i = 0; i < r.n_domain; ++i) {
    int32_t s;
    const Count c = state_count(r.sizes[i], &s);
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
    gate.fail("sizeMismatch", "variable %s has %d states in the small record but %d in the big record",
              shown(small.domain[s.at]).text, static_cast<int32_t>(small.sizes[s.at]),
              static_cast<int32_t>(big.sizes[s.big_at]));
  gate.fail("outOfMemory", "no memory for the scratch of %s", counted(big.n_domain, "variable").text);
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

}  // namespace potable

#endif
