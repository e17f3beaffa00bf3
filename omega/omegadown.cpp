// SPDX-License-Identifier: BSD-3-Clause
// omegadown(A): W-1(x), the lower real branch of the inverse of w·e^w
// (-1/e <= x <= 0),
// at every element of the real double array A.
#include "omega/gateway.h"

void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
  using namespace potable::omega;
  omega_gateway<Evaluator::down>("omegadown", nlhs, plhs, nrhs, prhs);
}
