// SPDX-License-Identifier: BSD-3-Clause
// build_splitmap(bigdomain, smalldomain, sizes): the split map of the pair,
// a struct with int32 rows `small` (the first big cell of each small cell's
// block, 1 x M) and `diff` (the offsets of a block's cells, 1 x N/M).  The
// small table is laid out in the big domain's order, as for build_fullmap.
#include "indexing/mapgate.h"

using namespace potable;

namespace {
const Gate gate("build_splitmap");

mxArray *int32_row(size_t n, int32_t **data) {
  const mwSize dims[2] = {1, static_cast<mwSize>(n)};
  mxArray *a = mxCreateNumericArray(2, dims, mxINT32_CLASS, mxREAL);
  *data = static_cast<int32_t *>(mxGetData(a));
  return a;
}
}  // namespace

void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
  const MapArgs a = map_args(gate, nlhs, nrhs, prhs);
  mxArray *out = nullptr;
  const BuildStatus s = build_splitmap(a.big.p, a.big.n, a.small.p, a.small.n, a.sizes.p,
                                     [&](size_t m, size_t k, int32_t **bases, int32_t **diff) {
                                       const char *fields[] = {"small", "diff"};
                                       out = mxCreateStructMatrix(1, 1, 2, fields);
                                       mxSetField(out, 0, "small", int32_row(m, bases));
                                       mxSetField(out, 0, "diff", int32_row(k, diff));
                                     });
  if (s.code != BuildStatus::ok) map_error(gate, s, a);
  plhs[0] = out;
  warn_fractional_size(gate, a);
}
