// SPDX-License-Identifier: BSD-3-Clause
// build_fullmap(bigdomain, smalldomain, sizes): the int32 full map of the
// big table onto the small one, M rows by N/M columns, element c holding the
// 0-based small cell of big cell c.  The small table is laid out in the order
// its variables take in the big domain, whatever order smalldomain lists.
#include "indexing/mapgate.h"

using namespace potable;

namespace {
const Gate gate("build_fullmap");
}  // namespace

void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
  const MapArgs a = map_args(gate, nlhs, nrhs, prhs);
  mxArray *out = nullptr;
  const BuildStatus s = build_fullmap(a.big.p, a.big.n, a.small.p, a.small.n, a.sizes.p, [&](size_t rows, size_t cols) {
    out = new_result(mxINT32_CLASS, rows, cols, Fill::written);
    return static_cast<int32_t *>(mxGetData(out));
  });
  if (s.code != BuildStatus::ok) map_error(gate, s, a);
  plhs[0] = out;
  warn_fractional_size(gate, a);
}
