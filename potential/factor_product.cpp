// SPDX-License-Identifier: BSD-3-Clause
// factor_product(big, small): the big potential with each cell multiplied
// by the small potential's cell over the shared variables.
#include "potential/gateway.h"

using namespace potable;

namespace {
const Gate gate("factor_product");
}  // namespace

void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
  factor_gateway(gate, nlhs, plhs, nrhs, prhs, Multiply{});
}
