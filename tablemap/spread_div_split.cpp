// SPDX-License-Identifier: BSD-3-Clause
// spread_div_split(big, small, map): the big table with block s of the split
// map (map.small(s) + map.diff) divided by small cell s; a zero or NaN
// divisor leaves the block as it is.
#include "tablemap/gateway.h"

using namespace potable;

namespace {
enum { in_big, in_small, in_map, inputs };
const Gate gate("spread_div_split");
}  // namespace

void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
  gate.need_args(nlhs, nrhs, inputs);
  const Span<double> big = gate.doubles(prhs[in_big], "the big table");
  const Span<double> small = gate.doubles(prhs[in_small], "the small table");
  const SplitMap map = split_map(gate, prhs[in_map]);
  mxArray *out = nullptr;
  const MapStatus s = spread_split(big.p, big.n, small.p, small.n, map.base.p, map.base.n, map.diff.p, map.diff.n,
                                    [&](Fill fill) { return result_like(&out, prhs[in_big], fill); }, Divide{});
  map_result(gate, s, out, plhs, {MapCall::split, false, big.n, small.n, map.diff.n, map.base.n});
}
