// SPDX-License-Identifier: BSD-3-Clause
// Product and quotient of potential records: the kernels on raw tables and
// the entry that factor_product and factor_quotient call, which differ only
// in their cell operation.  No host types.
#ifndef POTABLE_POTENTIAL_H
#define POTABLE_POTENTIAL_H

#include "tables/blocks.h"
#include "tables/cellops.h"
#include "tables/domain.h"
#include "tables/odometer.h"
#include "tables/scratch.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace potable {

// ---- kernels ---------------------------------------------------------------
// Each writes out[c] for every big cell c, once, from big[c]: out is a new
// table (or big itself).

// Big cell i against small cell i.
template <class Op>
inline void combine_each(const double *big, const double *small, size_t n, double *out, Op op) {
  for (size_t c = 0; c < n; ++c) out[c] = op(big[c], small[c]);
}

// Big cell c against the small cell the odometer pairs it with (m cells),
// quotients through a divisor table.
template <class Op>
inline void combine_walk(const double *big, size_t n, const double *small, size_t m, const OdometerShape &shape,
                         double *out, Op op) {
  spread_with(op, [&](auto o, const double *d, bool *nan) {
    odometer_spread(shape, big, d, out, o, nan);
    return true;
  }, small, m, n);
}

// ---- the kernel entry ---------------------------------------------------------

// One potential's raw parts: variable identifiers, state counts, table.
struct PotentialParts {
  const double *domain, *sizes, *table;
  size_t n_domain, n_sizes, n_table;
};

// Whether the tables are paired through their domains, by the odometer
// walk: only then are the domains and sizes read.  A one-cell small table
// multiplies every cell, one as long as the big table pairs cells by
// position, and an empty big table is left as it is whatever the small
// record says.
inline bool potential_walks(size_t n_big, size_t n_small) {
  return n_small != 1 && n_small != n_big && n_big > 0;
}

struct PotentialStatus {
  enum Code { ok, out_of_memory, domain, size_mismatch } code = ok;
  DomainMatch match;  // domain: how the domains fail to match
  size_t at = 0;      // size_mismatch: the small entry, and its position in the big domain
  size_t big_at = 0;
};

// Told, in the walking case, of the small domain's first entry that stands
// before the previous one in the big domain's order (the table is read in
// that order all the same).
struct IgnoreOrder {
  void operator()(size_t) const {}
};

// big's table combined cell by cell with small's into the new table that
// make() hands back, which the entry writes in full.  unordered(k) is
// called before make(), holding nothing, when small entry k comes before
// entry k-1 in the big domain.
// When the tables walk, both potentials' sizes have been checked
// (whole state counts, as many as the tables' cells).
template <class Make, class Op, class Unordered = IgnoreOrder>
PotentialStatus combine_potentials(const PotentialParts &big, const PotentialParts &small, Make make, Op op,
                                   Unordered unordered = Unordered{}) {
  PotentialStatus st;
  if (small.n_table == 1) {
    spread_one(big.table, big.n_table, small.table[0], make(), op);
    return st;
  }
  if (!potential_walks(big.n_table, small.n_table)) {
    double *table = make();
    if (big.n_table) combine_each(big.table, small.table, big.n_table, table, op);
    return st;
  }
  const size_t nb = big.n_domain, ns = small.n_domain;
  Scratch scratch;
  DomainScratch d;
  if (!take_domain_scratch(&scratch, nb, ns, &d)) {
    st.code = PotentialStatus::out_of_memory;
    return st;
  }
  st.match = match_domain(big.domain, nb, small.domain, ns, d.pos, d.sort);
  if (st.match.status != DomainMatch::ok) {
    st.code = PotentialStatus::domain;
    return st;
  }
  for (size_t j = 0; j < nb; ++j) {
    d.big_ext[j] = static_cast<int32_t>(big.sizes[j]);
    d.small_ext[j] = 1;
  }
  for (size_t k = 0; k < ns; ++k) {
    const int32_t s = static_cast<int32_t>(small.sizes[k]);
    if (s != d.big_ext[d.pos[k]]) {
      st.code = PotentialStatus::size_mismatch;
      st.at = k;
      st.big_at = d.pos[k];
      return st;
    }
    d.small_ext[d.pos[k]] = s;
  }
  size_t disorder = ns;
  for (size_t k = 1; k < ns && disorder == ns; ++k)
    if (d.pos[k] < d.pos[k - 1]) disorder = k;
  // The small table follows the big domain's order whatever order the
  // small domain lists its variables in.
  const OdometerShape shape = odometer_shape(d.big_ext, d.small_ext, nb);
  scratch.release();
  if (disorder < ns) unordered(disorder);
  combine_walk(big.table, big.n_table, small.table, small.n_table, shape, make(), op);
  return st;
}

}  // namespace potable

#endif
