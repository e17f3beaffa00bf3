// SPDX-License-Identifier: BSD-3-Clause
// What the record-level functions that match variables by identifier share:
// reading a potential record with every check, reading lists of variables
// and states, making the result record, and turning an entry's status into
// the host error.
#ifndef POTABLE_POTENTIAL_RECORDS_H
#define POTABLE_POTENTIAL_RECORDS_H

#include "checks.h"
#include "classes.h"
#include "potential/factor.h"
#include "result.h"
#include "text.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace potable {

// Identifiers are whole numbers from 1 up to 2^53, where doubles still
// count every whole number.
constexpr double largest_id = 9007199254740992.0;

inline bool is_id(double v) { return v >= 1.0 && v <= largest_id && v == std::floor(v); }

// Each of the n entries of ids (the list `what`, "the first record's
// domain") is a positive whole identifier.
inline void check_ids(const Gate &gate, const double *ids, size_t n, const char *what) {
  for (size_t i = 0; i < n; ++i)
    if (!is_id(ids[i]))
      gate.fail("badId", "entry %zu of %s is %s; expected a positive whole identifier", i + 1, what,
                shown(ids[i]).text);
}

// The fields domain, sizes and T of element 0 of the record `what` ("the
// first record"), each a real double array.  Messages' names are made only
// for a failure: a call's fixed cost is a share of the work on small tables.
inline PotentialParts record_parts(const Gate &gate, const mxArray *rec, const char *what) {
  static const char *const names[3] = {"domain", "sizes", "T"};
  Span<double> span[3];
  for (int f = 0; f < 3; ++f) {
    // the struct's class is tested once, with its first field
    const mxArray *a = f == 0 ? gate.field(rec, names[f], what) : mxGetField(rec, 0, names[f]);
    if (!a) gate.fail("missingField", "%s has no field '%s'", what, names[f]);
    if (!is_real_double(a)) {
      char name[64];
      std::snprintf(name, sizeof name, "%s's %s", what, names[f]);
      gate.doubles(a, name);
    }
    span[f] = {mxGetPr(a), static_cast<size_t>(mxGetNumberOfElements(a))};
  }
  PotentialParts r;
  r.domain = span[0].p;
  r.n_domain = span[0].n;
  r.sizes = span[1].p;
  r.n_sizes = span[1].n;
  r.table = span[2].p;
  r.n_table = span[2].n;
  return r;
}

// The record `what` read whole: a 1x1 struct with the three fields, with
// positive whole identifiers, one whole state count of at least 1 for each,
// and as many cells as the sizes give (within the 32-bit range).  Repeated
// identifiers are found where the domains are matched.
inline PotentialParts factor_record(const Gate &gate, const mxArray *rec, const char *what) {
  const PotentialParts r = record_parts(gate, rec, what);
  if (mxGetNumberOfElements(rec) != 1) {
    char d[96];
    gate.fail("notStruct", "%s must be a 1x1 struct, got a %s", what, describe(rec, d, sizeof d));
  }
  for (size_t i = 0; i < r.n_domain; ++i)
    if (!is_id(r.domain[i])) {
      char name[64];
      std::snprintf(name, sizeof name, "%s's domain", what);
      check_ids(gate, r.domain, r.n_domain, name);
    }
  if (r.n_sizes != r.n_domain)
    gate.fail("badSize", "%s lists %s but %s", what, counted(r.n_domain, "variable").text,
              counted(r.n_sizes, "size").text);
  int32_t cells = 1;
  for (size_t i = 0; i < r.n_domain; ++i) {
    const double v = r.sizes[i];
    if (!(v >= 1.0 && v == std::floor(v)))
      gate.fail("badSize", "size %s of %s (entry %zu) is not a whole state count of at least 1", shown(v).text, what,
                i + 1);
    if (v > int32_max)
      gate.fail("badSize", "size %s of %s (entry %zu) is beyond the 32-bit range of a state count", shown(v).text,
                what, i + 1);
    if (!mul_int32(&cells, static_cast<int32_t>(v)))
      gate.fail("tooManyCells", "%s's sizes give more than %d cells", what, int32_max);
  }
  if (static_cast<size_t>(cells) != r.n_table)
    gate.fail("tableSize", "%s's T has %s but its sizes give %d", what, counted(r.n_table, "cell").text, cells);
  return r;
}

// No identifier of the record `what` comes twice, for the functions that
// match its domain against no other list.
inline void check_unique(const Gate &gate, const PotentialParts &r, const char *what) {
  Scratch scratch;
  size_t *sorting = nullptr;
  const size_t sort = domain_scratch(r.n_domain, 0);
  if (sort && !(sorting = static_cast<size_t *>(scratch.get(sort * sizeof(size_t)))))
    gate.fail("outOfMemory", "no memory for the scratch of %s", counted(r.n_domain, "variable").text);
  const DomainMatch m = match_domain(r.domain, r.n_domain, nullptr, 0, nullptr, sorting);
  scratch.release();
  if (m.status != DomainMatch::ok)
    gate.fail("repeatedId", "%s's domain lists variable %s twice (entries %zu and %zu)", what,
              shown(r.domain[m.first]).text, m.first + 1, m.second + 1);
}

// A list of identifiers (vars, domain): a real double array of positive
// whole numbers.
inline Span<double> id_list(const Gate &gate, const mxArray *a, const char *what) {
  const Span<double> s = gate.doubles(a, what);
  check_ids(gate, s.p, s.n, what);
  return s;
}

// A checked size as a count of states: "1 state", "3 states".
inline Counted states_of(double size) { return counted(static_cast<size_t>(size), "state"); }

// How messages name the lists an entry matches.
struct FactorNames {
  const char *record;         // "the first record"
  const char *record_domain;  // "the first record's domain"
  const char *second;         // "the second record", "vars", "the domain"
  const char *second_domain;  // "the second record's domain", "vars", "the domain"
};

// The host error of a failed entry.  second_ids and second_sizes are the
// second list's identifiers and (for a record) sizes; states those of
// factor_reduce.
[[noreturn]] inline void factor_error(const Gate &gate, const FactorStatus &s, const PotentialParts &r,
                                      const double *second_ids, const double *second_sizes, const FactorNames &n,
                                      const double *states = nullptr) {
  switch (s.code) {
    case FactorStatus::repeated:
      gate.fail("repeatedId", "%s lists variable %s twice (entries %zu and %zu)",
                s.list == 0 ? n.record_domain : n.second_domain,
                shown((s.list == 0 ? r.domain : second_ids)[s.first]).text, s.first + 1, s.second + 1);
    case FactorStatus::missing:
      gate.fail("notInDomain", "variable %s of %s (entry %zu) is not in %s", shown(second_ids[s.first]).text,
                n.second_domain, s.first + 1, n.record_domain);
    case FactorStatus::size_mismatch:
      gate.fail("sizeMismatch", "variable %s has %s in %s but %s in %s", shown(second_ids[s.first]).text,
                states_of(second_sizes[s.first]).text, n.second, shown(r.sizes[s.second]).text, n.record);
    case FactorStatus::too_many_cells:
      gate.fail("tooManyCells", "the union of the domains gives more than %d cells", int32_max);
    case FactorStatus::incomplete:
      gate.fail("missingVariable", "%s does not list variable %s of %s (entry %zu)", n.second_domain,
                shown(r.domain[s.first]).text, n.record_domain, s.first + 1);
    case FactorStatus::bad_state:
      gate.fail("badState", "state %s (entry %zu of states) is beyond the %s of variable %s",
                shown(states ? states[s.first] : 0.0).text, s.first + 1, states_of(r.sizes[s.second]).text,
                shown(second_ids[s.first]).text);
    default:
      gate.fail("outOfMemory", "no memory for the scratch of %s", counted(r.n_domain, "variable").text);
  }
}

// The arrays of a new potential, made when the entry asks for them: the
// domain and sizes as rows, the table shaped by the result's sizes (dims).
// Where the result's variables are the record's own and its domain and
// sizes are rows already, the record keeps them.
struct NewFactor {
  const mxArray *rec;
  mxArray *domain = nullptr, *sizes = nullptr, *table = nullptr;

  explicit NewFactor(const mxArray *record) : rec(record) {}

  // stretch, where the entry offers it, is where the result's cells lie
  // in the record's T, one after another: the table may then share them
  // (a null table in the answer: nothing to write).
  FactorOut make(size_t n, size_t cells, bool same, const detail::TableDims &dims, const double *stretch = nullptr) {
    mwSize td[detail::table_dims_max];
    for (size_t k = 0; k < dims.n; ++k) td[k] = static_cast<mwSize>(dims.d[k]);
    if (stretch) table = shared_cells(mxGetField(rec, 0, "T"), stretch, cells, dims.n, td);
    double *cells_out = nullptr;
    if (!table) {
      table = new_result(mxDOUBLE_CLASS, dims.n, td, Fill::written);
      cells_out = result_doubles(table);
    }
    if (same && is_row(mxGetField(rec, 0, "domain"), n) && is_row(mxGetField(rec, 0, "sizes"), n))
      return {nullptr, nullptr, cells_out};
    domain = new_result(mxDOUBLE_CLASS, 1, n, Fill::written);
    sizes = new_result(mxDOUBLE_CLASS, 1, n, Fill::written);
    return {result_doubles(domain), result_doubles(sizes), cells_out};
  }
  auto maker() {
    return [this](size_t n, size_t cells, bool same, const detail::TableDims &dims,
                  const double *stretch = nullptr) { return make(n, cells, same, dims, stretch); };
  }
  void release() {
    for (mxArray *a : {domain, sizes, table})
      if (a) mxDestroyArray(a);
    domain = sizes = table = nullptr;
  }
  // The record: rec's element 0 with the new T, and the new domain and
  // sizes where there are.
  mxArray *record() {
    static const char *const names[3] = {"T", "domain", "sizes"};
    mxArray *values[3] = {table, domain, sizes};
    return record_of(rec, domain ? 3 : 1, names, values);
  }

 private:
  // A 1-by-n array.
  static bool is_row(const mxArray *a, size_t n) {
    if (mxGetNumberOfDimensions(a) != 2) return false;
    const mwSize *d = mxGetDimensions(a);
    return d[0] == 1 && static_cast<size_t>(d[1]) == n;
  }
};

// A record function's trailing option, which must be the text word,
// whole: a badOption error for anything else.
inline void need_option(const Gate &gate, const mxArray *a, const char *word) {
  char text[16];
  size_t n = 0;
  const bool fits = short_text(a, text, sizeof text, &n);
  if (fits && text_is(text, n, word)) return;
  if (is_char(a))
    gate.fail("badOption", "the option must be \"%s\", got \"%s\"", word,
              fits ? shown_text(text, n).text : "(a longer text)");
  char d[96];
  gate.fail("badOption", "the option must be the text \"%s\", got a %s", word, describe(a, d, sizeof d));
}

}  // namespace potable

#endif
