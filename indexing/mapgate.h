// SPDX-License-Identifier: BSD-3-Clause
// What the gateways of the three map builders share: the arguments
// (bigdomain, smalldomain, sizes) checked as build_fullmap checks them, and
// the one error for each status of a builder entry.
#ifndef POTABLE_INDEXING_MAPGATE_H
#define POTABLE_INDEXING_MAPGATE_H

#include "checks.h"
#include "domain_error.h"
#include "indexing/fullmap.h"
#include "result.h"

#include <cmath>
#include <cstddef>

namespace potable {

struct MapArgs {
  Span<double> big, small, sizes;
};

namespace detail {

// Identifiers name elements of the sizes vector: whole numbers 1 .. count.
inline void check_ids(const Gate &gate, Span<double> ids, size_t count, const char *which) {
  for (size_t i = 0; i < ids.n; ++i) {
    const double v = ids.p[i];
    if (count == 0)
      gate.fail("badId", "identifier %s of the %s domain (element %zu) names no size: the sizes vector is empty",
                shown(v).text, which, i + 1);
    if (!(v >= 1.0 && v <= static_cast<double>(count) && v == std::floor(v)))
      // A whole identifier past the end is most often sizes given in domain order.
      gate.fail("badId",
                "identifier %s of the %s domain (element %zu) is not a whole number from 1 to %zu, "
                "the length of the sizes vector%s",
                shown(v).text, which, i + 1, count,
                std::isfinite(v) && v > static_cast<double>(count) && v == std::floor(v)
                    ? "; sizes are indexed by variable identifier: sizes(v) is the state count of variable v"
                    : "");
  }
}

}  // namespace detail

inline MapArgs map_args(const Gate &gate, int nlhs, int nrhs, const mxArray *prhs[]) {
  enum { in_big, in_small, in_sizes, inputs };
  gate.need_args(nlhs, nrhs, inputs);
  MapArgs a;
  a.big = gate.doubles(prhs[in_big], "the big domain");
  a.small = gate.doubles(prhs[in_small], "the small domain");
  a.sizes = gate.doubles(prhs[in_sizes], "the sizes vector");
  detail::check_ids(gate, a.big, a.sizes.n, "big");
  detail::check_ids(gate, a.small, a.sizes.n, "small");
  return a;
}

// After a map is made: a state count that was not whole, truncated as
// every size is, gets one warning.  Only the big domain's variables'
// sizes are read.
inline void warn_fractional_size(const Gate &gate, const MapArgs &a) {
  for (size_t i = 0; i < a.big.n; ++i) {
    const size_t v = static_cast<size_t>(a.big.p[i]);
    const double x = a.sizes.p[v - 1];
    if (x != std::trunc(x)) {
      gate.warn("notWholeSize", "size %s of variable %zu (element %zu of the sizes vector) is not a whole number; "
                "it is taken as %d", shown(x).text, v, v, static_cast<int32_t>(x));
      return;
    }
  }
}

[[noreturn]] inline void map_error(const Gate &gate, const BuildStatus &s, const MapArgs &a) {
  switch (s.code) {
    case BuildStatus::domain:
      domain_error(gate, s.match, a.big.p, a.small.p,
                   {"the small domain", "the big domain", "the small domain", "element", "elements"});
    case BuildStatus::bad_size:
      gate.fail("badSize", "variable %zu has %s states (element %zu of the sizes vector); expected at least 1",
                s.variable, shown(a.sizes.p[s.variable - 1]).text, s.variable);
    case BuildStatus::too_many_cells:
      gate.fail("tooManyCells", "the big domain's state counts give more than %d cells", int32_max);
    case BuildStatus::small_order:
      gate.fail("smallOrder",
                "the small domain lists variable %s (element %zu) before variable %s (element %zu), against the "
                "big domain's order; a pattern map pairs blocks with small cells in the big domain's order: list "
                "the small domain (and lay out its table) in that order, or use build_fullmap or build_splitmap",
                shown(a.small.p[s.entry - 1]).text, s.entry, shown(a.small.p[s.entry]).text, s.entry + 1);
    case BuildStatus::ok:
    case BuildStatus::out_of_memory:
      break;
  }
  gate.fail("outOfMemory", "no memory for the scratch of %s", counted(a.big.n, "variable").text);
}

}  // namespace potable

#endif
