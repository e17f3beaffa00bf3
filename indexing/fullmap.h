// SPDX-License-Identifier: BSD-3-Clause
// The three maps of a big table onto a small table over a subset of its
// variables, from (bigdomain, smalldomain, sizes): the full map (for every
// big cell, the offset of the small cell it projects onto, found by the
// odometer walk), the pattern map (the offsets of small cell 0's block) and
// the split map (the first cell of every block, and those offsets).  The
// pair is matched and counted once, for all three.
#ifndef POTABLE_INDEXING_FULLMAP_H
#define POTABLE_INDEXING_FULLMAP_H

#include "tables/counts.h"
#include "tables/domain.h"
#include "tables/odometer.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace potable {

// Writes map[0 .. n-1] for a big table of n cells and a small table of m
// cells (m divides n) whose walk is shape: a stretch at a time, each the
// walk's tile plus its first cell's small cell, one vectorised addition
// per element.
inline void fill_fullmap(int32_t *map, size_t n, size_t m, const OdometerShape &shape) {
  if (m == 1) {
    std::fill(map, map + n, 0);
    return;
  }
  odometer_tiles(shape, [map](int64_t c, int64_t len, const int32_t *tile, int64_t r) {
    int32_t *__restrict o = map + c;
    const int32_t v = static_cast<int32_t>(r);
    for (int64_t j = 0; j < len; ++j) o[j] = tile[j] + v;
    return true;
  });
}

// Writes, ascending, the numbers of the big cells whose coordinate is 0 on
// every dimension of shape that keep(i) rejects, counting the kept
// dimensions first fastest: the list so far is repeated once per further
// state of the next kept dimension, each copy shifted by that dimension's
// big stride, so each entry costs one addition.  out has room for the
// product of the kept extents.
template <class Keep>
inline void kept_offsets(const OdometerShape &shape, Keep keep, int32_t *out) {
  size_t len = 1;
  int32_t stride = 1;
  out[0] = 0;
  for (int i = 0; i < shape.n; ++i) {
    const int32_t e = shape.extent[i];
    if (keep(i)) {
      for (int32_t x = 1; x < e; ++x) {
        int32_t *copy = out + static_cast<size_t>(x) * len;
        const int32_t shift = x * stride;
        for (size_t j = 0; j < len; ++j) copy[j] = out[j] + shift;
      }
      len *= static_cast<size_t>(e);
    }
    stride *= e;  // a factor of the cell count, so it fits
  }
}

// The pattern map: the n/m big cells of small cell 0's block (dimensions
// whose small stride is 0 are not small).
inline void fill_patternmap(int32_t *map, const OdometerShape &shape) {
  kept_offsets(shape, [&shape](int i) { return shape.stride[i] == 0; }, map);
}

// The split map's bases: the first big cell of each of the m blocks, in
// small-cell order (the small table laid out in the big table's order).
inline void fill_splitbases(int32_t *bases, const OdometerShape &shape) {
  kept_offsets(shape, [&shape](int i) { return shape.stride[i] != 0; }, bases);
}

struct BuildStatus {
  enum Code { ok, out_of_memory, domain, bad_size, too_many_cells, small_order } code = ok;
  DomainMatch match;    // domain
  size_t variable = 0;  // bad_size: the variable (1-based, an element of sizes)
  size_t entry = 0;     // small_order: the small entry (0-based) that stands before its predecessor
};

// A matched pair: the cell counts, the walk, and the first small-domain
// entry that stands before its predecessor in the big domain (ns if none).
struct MapPair {
  int32_t n = 1, m = 1;
  OdometerShape shape;
  size_t disorder = 0;
};

// Matches big domain `big` (nb identifiers) and `small` (ns), the
// identifiers naming elements 1 .. count of sizes (checked by the caller),
// each size truncated to its state count.
inline BuildStatus match_map_pair(const double *big, size_t nb, const double *small, size_t ns, const double *sizes,
                                MapPair *pair) {
  BuildStatus st;
  Scratch scratch;
  DomainScratch d;
  if (!take_domain_scratch(&scratch, nb, ns, &d)) {
    st.code = BuildStatus::out_of_memory;
    return st;
  }
  st.match = match_domain(big, nb, small, ns, d.pos, d.sort);
  if (st.match.status != DomainMatch::ok) {
    st.code = BuildStatus::domain;
    return st;
  }
  int32_t n = 1;
  for (size_t i = 0; i < nb; ++i) {
    const size_t v = static_cast<size_t>(big[i]);
    int32_t states = 0;
    const Count c = state_count(sizes[v - 1], &states);
    if (c == Count::below_one) {
      st.code = BuildStatus::bad_size;
      st.variable = v;
      return st;
    }
    if (c == Count::beyond_32_bits || !mul_int32(&n, states)) {
      st.code = BuildStatus::too_many_cells;
      return st;
    }
    d.big_ext[i] = states;
    d.small_ext[i] = 1;
  }
  int32_t m = 1;
  pair->disorder = ns;
  for (size_t k = 0; k < ns; ++k) {
    d.small_ext[d.pos[k]] = d.big_ext[d.pos[k]];
    m *= d.big_ext[d.pos[k]];  // a factor of n, so it fits
    if (k > 0 && d.pos[k] < d.pos[k - 1] && pair->disorder == ns) pair->disorder = k;
  }
  pair->n = n;
  pair->m = m;
  pair->shape = odometer_shape(d.big_ext, d.small_ext, nb);
  return st;
}

// The full map: make(rows, cols) is called once every check has passed and
// returns the map's elements, all written here.
template <class Make>
BuildStatus build_fullmap(const double *big, size_t nb, const double *small, size_t ns, const double *sizes,
                        Make make) {
  MapPair p;
  const BuildStatus st = match_map_pair(big, nb, small, ns, sizes, &p);
  if (st.code != BuildStatus::ok) return st;
  fill_fullmap(make(static_cast<size_t>(p.m), static_cast<size_t>(p.n / p.m)), static_cast<size_t>(p.n),
               static_cast<size_t>(p.m), p.shape);
  return st;
}

// The pattern map, for a small domain listed in the big domain's order
// only: the pattern walk pairs blocks with small cells in that order.
// make(cols) returns the row's elements.
template <class Make>
BuildStatus build_patternmap(const double *big, size_t nb, const double *small, size_t ns, const double *sizes,
                           Make make) {
  MapPair p;
  BuildStatus st = match_map_pair(big, nb, small, ns, sizes, &p);
  if (st.code != BuildStatus::ok) return st;
  if (p.disorder < ns) {
    st.code = BuildStatus::small_order;
    st.entry = p.disorder;
    return st;
  }
  fill_patternmap(make(static_cast<size_t>(p.n / p.m)), p.shape);
  return st;
}

// The split map: make(m, k, &bases, &diff) makes the m bases and the k
// offsets of a block.
template <class Make>
BuildStatus build_splitmap(const double *big, size_t nb, const double *small, size_t ns, const double *sizes,
                         Make make) {
  MapPair p;
  const BuildStatus st = match_map_pair(big, nb, small, ns, sizes, &p);
  if (st.code != BuildStatus::ok) return st;
  int32_t *bases = nullptr, *diff = nullptr;
  make(static_cast<size_t>(p.m), static_cast<size_t>(p.n / p.m), &bases, &diff);
  fill_splitbases(bases, p.shape);
  fill_patternmap(diff, p.shape);
  return st;
}

}  // namespace potable

#endif
