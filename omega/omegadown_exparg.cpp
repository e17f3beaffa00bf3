// SPDX-License-Identifier: BSD-3-Clause
// omegadown_exparg(A): -W-1(-e^-a) for a >= 1: the lower branch with the argument
// given through an exponential,
// at every element of the real double array A.
#include "omega/gateway.h"

void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
  using namespace potable::omega;
  omega_gateway<Evaluator::down_exparg>("omegadown_exparg", nlhs, plhs, nrhs, prhs);
}
