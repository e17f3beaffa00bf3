// SPDX-License-Identifier: BSD-3-Clause
// spread_div_pattern(big, small, map): the big table with each block, found
// by the pattern walk, divided by its small cell; a zero or NaN divisor
// leaves the block as it is.
#include "tablemap/gateway.h"

using namespace potable;

namespace {
enum { in_big, in_small, in_map, inputs };
const Gate gate("spread_div_pattern");
}  // namespace

void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
  gate.need_args(nlhs, nrhs, inputs);
  const Span<double> big = gate.doubles(prhs[in_big], "the big table");
  const Span<double> small = gate.doubles(prhs[in_small], "the small table");
  const Span<int32_t> map = gate.int32s(prhs[in_map], "the pattern map");
  mxArray *out = nullptr;
  const MapStatus s = spread_pattern(big.p, big.n, small.p, small.n, map.p, map.n,
                                     [&](Fill fill) { return result_like(&out, prhs[in_big], fill); }, Divide{});
  map_result(gate, s, out, plhs, {MapCall::pattern, false, big.n, small.n, map.n});
}
