// The full map of a big table onto a small table over a subset of its
// variables: for every big cell, the offset of the small cell it projects
// onto, found by the odometer walk.
#ifndef POTABLE_INDEXING_FULLMAP_H
#define POTABLE_INDEXING_FULLMAP_H

#include "tables/counts.h"
#include "tables/domain.h"
#include "tables/odometer.h"

#include <cstddef>
#include <cstdint>

namespace potable {

// Fills map[0 .. n-1] for a big table of n cells and a small table of m
// cells (m divides n) whose walk is shape.  map arrives zero-filled, as the
// host creates it, so the one-cell case has nothing to write.
inline void fill_fullmap(int32_t *map, size_t n, size_t m, const OdometerShape &shape) {
  if (m == 1) return;
  if (m == n) {  // every variable that moves the big cell is small
    for (size_t c = 0; c < n; ++c) map[c] = static_cast<int32_t>(c);
    return;
  }
  odometer_walk(shape, [map](int64_t c, int64_t r) { map[c] = static_cast<int32_t>(r); });
}

struct FullmapStatus {
  enum Code { ok, out_of_memory, domain, bad_size, too_many_cells } code = ok;
  DomainMatch match;  // domain
  size_t variable = 0;  // bad_size: the variable (1-based, an element of sizes)
};

// The full map of big domain `big` (nb identifiers) onto `small` (ns), the
// identifiers naming elements 1 .. count of sizes (checked by the caller),
// each size truncated to its state count.  make(rows, cols) is called once
// every check has passed and returns the map's zero-filled elements.
template <class Make>
FullmapStatus build_fullmap(const double *big, size_t nb, const double *small, size_t ns, const double *sizes,
                            Make make) {
  FullmapStatus st;
  Scratch scratch;
  DomainScratch d;
  if (!take_domain_scratch(&scratch, nb, ns, &d)) {
    st.code = FullmapStatus::out_of_memory;
    return st;
  }
  st.match = match_domain(big, nb, small, ns, d.pos, d.sort);
  if (st.match.status != DomainMatch::ok) {
    st.code = FullmapStatus::domain;
    return st;
  }
  int32_t n = 1;
  for (size_t i = 0; i < nb; ++i) {
    const size_t v = static_cast<size_t>(big[i]);
    int32_t states = 0;
    const Count c = state_count(sizes[v - 1], &states);
    if (c == Count::below_one) {
      st.code = FullmapStatus::bad_size;
      st.variable = v;
      return st;
    }
    if (c == Count::beyond_32_bits || !mul_int32(&n, states)) {
      st.code = FullmapStatus::too_many_cells;
      return st;
    }
    d.big_ext[i] = states;
    d.small_ext[i] = 1;
  }
  int32_t m = 1;
  for (size_t k = 0; k < ns; ++k) {
    d.small_ext[d.pos[k]] = d.big_ext[d.pos[k]];
    m *= d.big_ext[d.pos[k]];  // a factor of n, so it fits
  }
  const OdometerShape shape = odometer_shape(d.big_ext, d.small_ext, nb);
  scratch.release();
  fill_fullmap(make(static_cast<size_t>(m), static_cast<size_t>(n / m)), static_cast<size_t>(n),
               static_cast<size_t>(m), shape);
  return st;
}

}  // namespace potable

#endif
