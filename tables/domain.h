// SPDX-License-Identifier: BSD-3-Clause
// Matching a small variable list against a big one: where each small
// identifier stands in the big list, and whether either list repeats one.
// Identifiers are compared as doubles, exactly; a NaN matches nothing.
#ifndef POTABLE_DOMAIN_H
#define POTABLE_DOMAIN_H

#include "tables/scratch.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace potable {

struct DomainMatch {
  enum Status { ok, missing, repeated_big, repeated_small } status = ok;
  size_t first = 0;   // missing: the small entry; repeated: the earlier entry
  size_t second = 0;  // repeated: the later entry
};

// Lists at most this long are matched by direct scans; longer ones (only
// possible with many one-state variables) by sorting, so the cost never
// grows with the square of the list.
constexpr size_t domain_scan_limit = 64;

// Scratch entries (size_t) that match_domain needs for lists of nb and ns.
inline size_t domain_scratch(size_t nb, size_t ns) {
  return (nb > domain_scan_limit || ns > domain_scan_limit) ? nb + ns : 0;
}

namespace detail {

// Finds a repeated value among ids, by scans or over a sorted permutation
// perm (then left holding the *sorted count non-NaN entries in ascending order).
inline bool find_repeat(const double *ids, size_t n, size_t *perm, size_t *sorted, size_t *a,
                        size_t *b) {
  bool found = false;
  if (!perm) {
    for (size_t j = 1; j < n && !found; ++j)
      for (size_t i = 0; i < j; ++i)
        if (ids[i] == ids[j]) {
          *a = i;
          *b = j;
          found = true;
          break;
        }
    return found;
  }
  size_t m = 0;
  for (size_t i = 0; i < n; ++i)
    if (ids[i] == ids[i]) perm[m++] = i;  // a NaN repeats nothing and would break the order
  std::sort(perm, perm + m,
            [ids](size_t x, size_t y) { return ids[x] < ids[y] || (ids[x] == ids[y] && x < y); });
  *sorted = m;
  for (size_t k = 1; k < m; ++k)
    if (ids[perm[k]] == ids[perm[k - 1]] && (!found || perm[k] < *b)) {
      // name the repeat whose later entry comes first, as a scan would
      *a = perm[k - 1];
      *b = perm[k];
      found = true;
    }
  if (found) {  // the earliest entry holding that identifier
    for (size_t i = 0; i < *b; ++i)
      if (ids[i] == ids[*b]) {
        *a = i;
        break;
      }
  }
  return found;
}

// The position of v in ids (n entries), or n: by a scan, or over the
// sorted permutation that find_repeat left in perm.
inline size_t find_in(const double *ids, size_t n, const size_t *perm, size_t sorted, double v) {
  if (!perm) {
    for (size_t j = 0; j < n; ++j)
      if (ids[j] == v) return j;
    return n;
  }
  const size_t *hit = std::lower_bound(perm, perm + sorted, v, [ids](size_t j, double x) { return ids[j] < x; });
  return hit != perm + sorted && ids[*hit] == v ? *hit : n;
}

}  // namespace detail

// pos[k] = the position in big of small[k].  scratch holds
// domain_scratch(nb, ns) entries (null when that is 0).
inline DomainMatch match_domain(const double *big, size_t nb, const double *small, size_t ns,
                                size_t *pos, size_t *scratch) {
  DomainMatch m;
  size_t *perm_big = scratch, *perm_small = scratch ? scratch + nb : nullptr;
  size_t sorted_big = 0, sorted_small = 0;
  if (detail::find_repeat(big, nb, perm_big, &sorted_big, &m.first, &m.second)) {
    m.status = DomainMatch::repeated_big;
    return m;
  }
  if (detail::find_repeat(small, ns, perm_small, &sorted_small, &m.first, &m.second)) {
    m.status = DomainMatch::repeated_small;
    return m;
  }
  for (size_t k = 0; k < ns; ++k) {
    const size_t at = detail::find_in(big, nb, perm_big, sorted_big, small[k]);
    if (at == nb) {
      m.status = DomainMatch::missing;
      m.first = k;
      return m;
    }
    pos[k] = at;
  }
  return m;
}

// Marks a variable of the second list that the first one lacks.
constexpr size_t domain_absent = ~size_t{0};

// The same for two lists each of which may hold variables the other lacks
// (a union): pos[k] = the position in a of b[k], or domain_absent.  Fails
// only on a repeat within either list.
inline DomainMatch match_union(const double *a, size_t na, const double *b, size_t nb, size_t *pos,
                               size_t *scratch) {
  DomainMatch m;
  size_t *perm_a = scratch, *perm_b = scratch ? scratch + na : nullptr;
  size_t sorted_a = 0, sorted_b = 0;
  if (detail::find_repeat(a, na, perm_a, &sorted_a, &m.first, &m.second)) {
    m.status = DomainMatch::repeated_big;
    return m;
  }
  if (detail::find_repeat(b, nb, perm_b, &sorted_b, &m.first, &m.second)) {
    m.status = DomainMatch::repeated_small;
    return m;
  }
  for (size_t k = 0; k < nb; ++k) {
    const size_t at = detail::find_in(a, na, perm_a, sorted_a, b[k]);
    pos[k] = at == na ? domain_absent : at;
  }
  return m;
}

// What a walk over a matched domain needs: where each small variable stands
// in the big domain, room to sort long lists, and the big and small
// extents (one per big variable).
struct DomainScratch {
  size_t *pos, *sort;
  int32_t *big_ext, *small_ext;
};

// Lays out a DomainScratch for lists of nb and ns in scratch; false when
// there is no memory.
inline bool take_domain_scratch(Scratch *scratch, size_t nb, size_t ns, DomainScratch *d) {
  const size_t sort = domain_scratch(nb, ns);
  size_t *pos = static_cast<size_t *>(scratch->get((ns + sort) * sizeof(size_t) + 2 * nb * sizeof(int32_t)));
  if (!pos) return false;
  d->pos = pos;
  d->sort = sort ? pos + ns : nullptr;
  d->big_ext = reinterpret_cast<int32_t *>(pos + ns + sort);
  d->small_ext = d->big_ext + nb;
  return true;
}

}  // namespace potable

#endif
