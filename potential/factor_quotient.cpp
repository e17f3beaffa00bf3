// factor_quotient(big, small): the big potential with each cell divided by
// the small potential's cell over the shared variables; a zero or NaN
// divisor leaves its cells as they are.
#include "potential/potential.h"

void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
  potable::potential_gateway("factor_quotient", nlhs, plhs, nrhs, prhs, potable::Divide{});
}
