// SPDX-License-Identifier: BSD-3-Clause
// omegaup(A): W0(x), the principal branch of the inverse of w·e^w (x >= -1/e),
// at every element of the real double array A.
#include "omega/gateway.h"

void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
  using namespace potable::omega;
  omega_gateway<Evaluator::up>("omegaup", nlhs, plhs, nrhs, prhs);
}
