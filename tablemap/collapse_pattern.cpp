// SPDX-License-Identifier: BSD-3-Clause
// collapse_pattern(big, maxflag, map): the marginal of the big table over
// the blocks that the pattern walk finds, by sum (flag 0) or maximum.
#include "tablemap/gateway.h"

using namespace potable;

namespace {
enum { in_big, in_flag, in_map, inputs };
const Gate gate("collapse_pattern");
}  // namespace

void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
  gate.need_args(nlhs, nrhs, inputs);
  const Span<double> big = gate.doubles(prhs[in_big], "the big table");
  const bool max = gate.max_flag(prhs[in_flag], "the max flag");
  const Span<int32_t> map = gate.int32s(prhs[in_map], "the pattern map");
  mxArray *out = nullptr;
  // With one-cell blocks the marginal is the table itself, in its shape.
  const MapStatus s = collapse_pattern(big.p, big.n, map.p, map.n, [&](Fill fill) {
    return map.n == 1 ? result_like(&out, prhs[in_big], fill)
                      : result_column(&out, pattern_blocks(big.n, map.n), fill);
  }, max);
  map_result(gate, s, out, plhs, {MapCall::pattern, true, big.n, 0, map.n});
}
