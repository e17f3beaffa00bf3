// SPDX-License-Identifier: BSD-3-Clause
// build_patternmap(bigdomain, smalldomain, sizes): the int32 pattern map of
// the pair, a 1 x N/M row of the big cells of small cell 0's block,
// ascending.  Only for a small domain listed in the big domain's order: the
// pattern walk pairs blocks with small cells in that order.
#include "indexing/mapgate.h"

using namespace potable;

namespace {
const Gate gate("build_patternmap");
}  // namespace

void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
  const MapArgs a = map_args(gate, nlhs, nrhs, prhs);
  mxArray *out = nullptr;
  const BuildStatus s = build_patternmap(a.big.p, a.big.n, a.small.p, a.small.n, a.sizes.p, [&](size_t cols) {
    out = new_result(mxINT32_CLASS, 1, cols, Fill::written);
    return static_cast<int32_t *>(mxGetData(out));
  });
  if (s.code != BuildStatus::ok) map_error(gate, s, a);
  plhs[0] = out;
  warn_fractional_size(gate, a);
}
