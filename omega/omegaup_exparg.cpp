// SPDX-License-Identifier: BSD-3-Clause
// omegaup_exparg(A): W0(e^-a) for every real a: the principal branch with the argument
// given through an exponential,
// at every element of the real double array A.
#include "omega/gateway.h"

void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
  using namespace potable::omega;
  omega_gateway<Evaluator::up_exparg>("omegaup_exparg", nlhs, plhs, nrhs, prhs);
}
