// SPDX-License-Identifier: BSD-3-Clause
// factor_quotient(big, small): the big potential with each cell divided by
// the small potential's cell over the shared variables; a zero or NaN
// divisor leaves its cells as they are.
#include "potential/gateway.h"

using namespace potable;

namespace {
const Gate gate("factor_quotient");
}  // namespace

void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
  factor_gateway(gate, nlhs, plhs, nrhs, prhs, Divide{});
}
