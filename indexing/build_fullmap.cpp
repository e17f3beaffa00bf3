// build_fullmap(bigdomain, smalldomain, sizes): the int32 full map of the
// big table onto the small one, M rows by N/M columns, element c holding the
// 0-based small cell of big cell c.  The small table is laid out in the order
// its variables take in the big domain, whatever order smalldomain lists.
#include "checks.h"
#include "indexing/fullmap.h"
#include "tables/domain.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

using potable::Gate;

enum { in_big = 0, in_small, in_sizes };

// Identifiers name elements of the sizes vector: whole numbers 1 .. count.
void check_ids(const Gate &gate, const double *ids, size_t n, size_t count, const char *which) {
  for (size_t i = 0; i < n; ++i) {
    const double v = ids[i];
    if (!(v >= 1.0 && v <= static_cast<double>(count) && v == std::floor(v)))
      gate.fail("badId",
                "identifier %.17g of the %s domain (element %zu) is not a whole number from 1 to %zu, "
                "the length of the sizes vector",
                v, which, i + 1, count);
  }
}

}  // namespace

void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
  const Gate gate("build_fullmap");
  gate.need_args(nlhs, nrhs, 3);
  const double *big = gate.real_double(prhs[in_big], "the big domain");
  const double *small = gate.real_double(prhs[in_small], "the small domain");
  const double *sizes = gate.real_double(prhs[in_sizes], "the sizes vector");
  const size_t nb = mxGetNumberOfElements(prhs[in_big]);
  const size_t ns = mxGetNumberOfElements(prhs[in_small]);
  const size_t count = mxGetNumberOfElements(prhs[in_sizes]);
  check_ids(gate, big, nb, count, "big");
  check_ids(gate, small, ns, count, "small");

  // Scratch: where each small variable stands in the big domain, room to
  // sort long lists, and the big and small extents.
  const size_t sort = potable::domain_scratch(nb, ns);
  const size_t bytes = (ns + sort) * sizeof(size_t) + 2 * nb * sizeof(int32_t);
  alignas(size_t) unsigned char local[4096];
  void *heap = nullptr;
  if (bytes > sizeof local && !(heap = std::malloc(bytes)))
    gate.fail("outOfMemory", "no memory for the scratch of %zu variables", nb);
  size_t *pos = static_cast<size_t *>(heap ? heap : static_cast<void *>(local));
  int32_t *big_ext = reinterpret_cast<int32_t *>(pos + ns + sort);
  int32_t *small_ext = big_ext + nb;

  const potable::DomainMatch match = potable::match_domain(big, nb, small, ns, pos, sort ? pos + ns : nullptr);
  switch (match.status) {
    case potable::DomainMatch::ok:
      break;
    case potable::DomainMatch::missing:
      std::free(heap);
      gate.fail("notInDomain", "variable %.17g of the small domain (element %zu) is not in the big domain",
                small[match.first], match.first + 1);
    case potable::DomainMatch::repeated_big:
      std::free(heap);
      gate.fail("repeatedId", "the big domain lists variable %.17g twice (elements %zu and %zu)",
                big[match.first], match.first + 1, match.second + 1);
    case potable::DomainMatch::repeated_small:
      std::free(heap);
      gate.fail("repeatedId", "the small domain lists variable %.17g twice (elements %zu and %zu)",
                small[match.first], match.first + 1, match.second + 1);
  }

  int32_t n = 1;
  for (size_t i = 0; i < nb; ++i) {
    const size_t v = static_cast<size_t>(big[i]);
    const double s = sizes[v - 1];
    int32_t states = 0;
    const bool fits = potable::trunc_int32(s, &states);
    if (!(s >= 1.0) || (fits && states < 1)) {
      std::free(heap);
      gate.fail("badSize", "variable %zu has %.17g states (element %zu of the sizes vector); expected at least 1",
                v, s, v);
    }
    if (!fits || !potable::mul_int32(&n, states)) {
      std::free(heap);
      gate.fail("tooManyCells", "the big domain's state counts give more than %d cells", potable::int32_max);
    }
    big_ext[i] = states;
    small_ext[i] = 1;
  }
  int32_t m = 1;
  for (size_t k = 0; k < ns; ++k) {
    small_ext[pos[k]] = big_ext[pos[k]];
    m *= big_ext[pos[k]];  // a factor of n, so it fits
  }
  const potable::OdometerShape shape = potable::odometer_shape(big_ext, small_ext, nb);
  std::free(heap);

  // Inputs known to be valid.
  const mwSize dims[2] = {static_cast<mwSize>(m), static_cast<mwSize>(n / m)};
  mxArray *out = mxCreateNumericArray(2, dims, mxINT32_CLASS, mxREAL);
  potable::fill_fullmap(static_cast<int32_t *>(mxGetData(out)), static_cast<size_t>(n), static_cast<size_t>(m),
                        shape);
  plhs[0] = out;
}
