// SPDX-License-Identifier: BSD-3-Clause
// collapse_full(big, maxflag, map): the marginal of the big table onto the
// small cells that the full map names, by sum (flag 0) or maximum, as a
// column with one cell per map row.
#include "tablemap/gateway.h"

using namespace potable;

namespace {
enum { in_big, in_flag, in_map, inputs };
const Gate gate("collapse_full");
}  // namespace

void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
  gate.need_args(nlhs, nrhs, inputs);
  const Span<double> big = gate.doubles(prhs[in_big], "the big table");
  const bool max = gate.max_flag(prhs[in_flag], "the max flag");
  const Span<int32_t> map = gate.int32s(prhs[in_map], "the full map");
  // One result cell per map row, whatever values the map holds.
  const size_t rows = mxGetM(prhs[in_map]);
  mxArray *out = nullptr;
  const MapStatus s = collapse_full(big.p, big.n, map.p, map.n, rows,
                                    [&](Fill fill) { return result_column(&out, rows, fill); }, max);
  map_result(gate, s, out, plhs, {MapCall::full, true, big.n, rows, map.n}, "the map's rows, the result's");
}
