// SPDX-License-Identifier: BSD-3-Clause
// spread_mul_full(big, small, map): the big table with each cell multiplied by
// the small cell that its full-map element names.
#include "tablemap/gateway.h"

using namespace potable;

namespace {
enum { in_big, in_small, in_map, inputs };
const Gate gate("spread_mul_full");
}  // namespace

void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
  gate.need_args(nlhs, nrhs, inputs);
  const Span<double> big = gate.doubles(prhs[in_big], "the big table");
  const Span<double> small = gate.doubles(prhs[in_small], "the small table");
  const Span<int32_t> map = gate.int32s(prhs[in_map], "the full map");
  mxArray *out = nullptr;
  const MapStatus s = spread_full(big.p, big.n, small.p, small.n, map.p, map.n,
                                  [&](Fill fill) { return result_like(&out, prhs[in_big], fill); }, Multiply{});
  map_result(gate, s, out, plhs, {MapCall::full, false, big.n, small.n, map.n});
}
