// SPDX-License-Identifier: BSD-3-Clause
// collapse_split(big, maxflag, map): the marginal of the big table over the
// blocks of the split map, by sum (flag 0) or maximum, one cell per base.
#include "tablemap/gateway.h"

using namespace potable;

namespace {
enum { in_big, in_flag, in_map, inputs };
const Gate gate("collapse_split");
}  // namespace

void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
  gate.need_args(nlhs, nrhs, inputs);
  const Span<double> big = gate.doubles(prhs[in_big], "the big table");
  const bool max = gate.max_flag(prhs[in_flag], "the max flag");
  const SplitMap map = split_map(gate, prhs[in_map]);
  mxArray *out = nullptr;
  const MapStatus s = collapse_split(big.p, big.n, map.base.p, map.base.n, map.diff.p, map.diff.n,
                                     [&](Fill fill) { return result_column(&out, map.base.n, fill); }, max);
  map_result(gate, s, out, plhs, {MapCall::split, true, big.n, 0, map.diff.n, map.base.n});
}
