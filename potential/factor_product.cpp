// factor_product(big, small): the big potential with each cell multiplied
// by the small potential's cell over the shared variables.
#include "potential/potential.h"

void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
  potable::potential_gateway("factor_product", nlhs, plhs, nrhs, prhs, potable::Multiply{});
}
