// spread_mul_full(big, small, map): the big table with each cell multiplied by
// the small cell that its full-map element names.
#include "tablemap/gateway.h"

void mexFunction(int, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
  potable::spread_full_gateway("spread_mul_full", plhs, nrhs, prhs, potable::Multiply{});
}
