// The arguments of the three map builders, (bigdomain, smalldomain, sizes),
// checked once for all of them: identifiers that index the sizes vector, a
// small domain inside the big one, no repeats, state counts of at least 1
// and a cell count in the 32-bit range.  What is left is the walk of the
// pair, so that a builder only creates and fills its map.
#ifndef POTABLE_INDEXING_MAPPAIR_H
#define POTABLE_INDEXING_MAPPAIR_H

#include "checks.h"
#include "tables/domain.h"
#include "tables/odometer.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace potable {

enum { in_bigdomain = 0, in_smalldomain, in_sizes, map_pair_inputs };

struct MapPair {
  int32_t n = 1, m = 1;  // big and small cell counts
  OdometerShape shape;   // the big dimensions of two or more states, and which are small
  // The first small-domain entry that stands before its predecessor in the
  // big domain (0-based), or the small domain's length when none does.
  size_t disorder = 0;
  const double *small = nullptr;  // the small domain, for messages
};

namespace detail {

// Identifiers name elements of the sizes vector: whole numbers 1 .. count.
inline void check_ids(const Gate &gate, const double *ids, size_t n, size_t count, const char *which) {
  for (size_t i = 0; i < n; ++i) {
    const double v = ids[i];
    if (!(v >= 1.0 && v <= static_cast<double>(count) && v == std::floor(v)))
      gate.fail("badId",
                "identifier %.17g of the %s domain (element %zu) is not a whole number from 1 to %zu, "
                "the length of the sizes vector",
                v, which, i + 1, count);
  }
}

}  // namespace detail

inline MapPair check_map_pair(const Gate &gate, int nlhs, int nrhs, const mxArray *prhs[]) {
  gate.need_inputs(nrhs, map_pair_inputs);
  (void)nlhs;
  const double *big = gate.real_double(prhs[in_bigdomain], "the big domain");
  const double *small = gate.real_double(prhs[in_smalldomain], "the small domain");
  const double *sizes = gate.real_double(prhs[in_sizes], "the sizes vector");
  const size_t nb = mxGetNumberOfElements(prhs[in_bigdomain]);
  const size_t ns = mxGetNumberOfElements(prhs[in_smalldomain]);
  const size_t count = mxGetNumberOfElements(prhs[in_sizes]);
  detail::check_ids(gate, big, nb, count, "big");
  detail::check_ids(gate, small, ns, count, "small");

  // Scratch: where each small variable stands in the big domain, room to
  // sort long lists, and the big and small extents.  Released before any
  // error is raised.
  const size_t sort = domain_scratch(nb, ns);
  const size_t bytes = (ns + sort) * sizeof(size_t) + 2 * nb * sizeof(int32_t);
  alignas(size_t) unsigned char local[4096];
  void *heap = nullptr;
  if (bytes > sizeof local && !(heap = std::malloc(bytes)))
    gate.fail("outOfMemory", "no memory for the scratch of %zu variables", nb);
  size_t *pos = static_cast<size_t *>(heap ? heap : static_cast<void *>(local));
  int32_t *big_ext = reinterpret_cast<int32_t *>(pos + ns + sort);
  int32_t *small_ext = big_ext + nb;

  const DomainMatch match = match_domain(big, nb, small, ns, pos, sort ? pos + ns : nullptr);
  switch (match.status) {
    case DomainMatch::ok:
      break;
    case DomainMatch::missing:
      std::free(heap);
      gate.fail("notInDomain", "variable %.17g of the small domain (element %zu) is not in the big domain",
                small[match.first], match.first + 1);
    case DomainMatch::repeated_big:
      std::free(heap);
      gate.fail("repeatedId", "the big domain lists variable %.17g twice (elements %zu and %zu)",
                big[match.first], match.first + 1, match.second + 1);
    case DomainMatch::repeated_small:
      std::free(heap);
      gate.fail("repeatedId", "the small domain lists variable %.17g twice (elements %zu and %zu)",
                small[match.first], match.first + 1, match.second + 1);
  }

  MapPair pair;
  for (size_t i = 0; i < nb; ++i) {
    const size_t v = static_cast<size_t>(big[i]);
    const double s = sizes[v - 1];
    int32_t states = 0;
    const bool fits = trunc_int32(s, &states);
    if (!(s >= 1.0) || (fits && states < 1)) {
      std::free(heap);
      gate.fail("badSize", "variable %zu has %.17g states (element %zu of the sizes vector); expected at least 1",
                v, s, v);
    }
    if (!fits || !mul_int32(&pair.n, states)) {
      std::free(heap);
      gate.fail("tooManyCells", "the big domain's state counts give more than %d cells", int32_max);
    }
    big_ext[i] = states;
    small_ext[i] = 1;
  }
  pair.disorder = ns;
  for (size_t k = 0; k < ns; ++k) {
    small_ext[pos[k]] = big_ext[pos[k]];
    pair.m *= big_ext[pos[k]];  // a factor of n, so it fits
    if (k > 0 && pos[k] < pos[k - 1] && pair.disorder == ns) pair.disorder = k;
  }
  pair.shape = odometer_shape(big_ext, small_ext, nb);
  pair.small = small;
  std::free(heap);
  return pair;
}

}  // namespace potable

#endif
