// build_fullmap(bigdomain, smalldomain, sizes): the int32 full map of the
// big table onto the small one, M rows by N/M columns, element c holding the
// 0-based small cell of big cell c.  The small table is laid out in the order
// its variables take in the big domain, whatever order smalldomain lists.
#include "checks.h"
#include "domain_error.h"
#include "indexing/fullmap.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

using namespace potable;

namespace {

enum { in_big, in_small, in_sizes, inputs };
const Gate gate("build_fullmap");

// Identifiers name elements of the sizes vector: whole numbers 1 .. count.
void check_ids(Span<double> ids, size_t count, const char *which) {
  for (size_t i = 0; i < ids.n; ++i) {
    const double v = ids.p[i];
    if (count == 0)
      gate.fail("badId", "identifier %s of the %s domain (element %zu) names no size: the sizes vector is empty",
                shown(v).text, which, i + 1);
    if (!(v >= 1.0 && v <= static_cast<double>(count) && v == std::floor(v)))
      gate.fail("badId",
                "identifier %s of the %s domain (element %zu) is not a whole number from 1 to %zu, "
                "the length of the sizes vector",
                shown(v).text, which, i + 1, count);
  }
}

}  // namespace

void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
  gate.need_args(nlhs, nrhs, inputs);
  const Span<double> big = gate.doubles(prhs[in_big], "the big domain");
  const Span<double> small = gate.doubles(prhs[in_small], "the small domain");
  const Span<double> sizes = gate.doubles(prhs[in_sizes], "the sizes vector");
  check_ids(big, sizes.n, "big");
  check_ids(small, sizes.n, "small");
  mxArray *out = nullptr;
  const FullmapStatus s = build_fullmap(big.p, big.n, small.p, small.n, sizes.p, [&](size_t rows, size_t cols) {
    const mwSize dims[2] = {static_cast<mwSize>(rows), static_cast<mwSize>(cols)};
    out = mxCreateNumericArray(2, dims, mxINT32_CLASS, mxREAL);
    return static_cast<int32_t *>(mxGetData(out));
  });
  switch (s.code) {
    case FullmapStatus::ok:
      plhs[0] = out;
      return;
    case FullmapStatus::domain:
      domain_error(gate, s.match, big.p, small.p,
                   {"the small domain", "the big domain", "the small domain", "element", "elements"});
    case FullmapStatus::bad_size:
      gate.fail("badSize", "variable %zu has %s states (element %zu of the sizes vector); expected at least 1",
                s.variable, shown(sizes.p[s.variable - 1]).text, s.variable);
    case FullmapStatus::too_many_cells:
      gate.fail("tooManyCells", "the big domain's state counts give more than %d cells", int32_max);
    case FullmapStatus::out_of_memory:
      break;
  }
  gate.fail("outOfMemory", "no memory for the scratch of %s", counted(big.n, "variable").text);
}
