// SPDX-License-Identifier: BSD-3-Clause
// factor_quotient(big, small): the big potential with each cell divided by
// the small potential's cell over the shared variables; a zero or NaN
// divisor leaves its cells as they are.
#include "potential/gateway.h"

using namespace potable;

namespace {
enum { in_big, in_small, inputs };
const Gate gate("factor_quotient");
}  // namespace

void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
  gate.need_args(nlhs, nrhs, inputs);
  const PotentialParts big = potential_record(gate, prhs[in_big], "the big record");
  const PotentialParts small = potential_record(gate, prhs[in_small], "the small record");
  if (potential_walks(big.n_table, small.n_table)) {
    check_record_sizes(gate, big, "the big record");
    check_record_sizes(gate, small, "the small record");
  }
  plhs[0] = combined_record(gate, prhs[in_big], big, small, Divide{});
}
