// spread_div_full(big, small, map): the big table with each cell divided by
// the small cell that its full-map element names; a zero or NaN divisor
// leaves the cell as it is.
#include "tablemap/gateway.h"

void mexFunction(int, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
  potable::spread_full_gateway("spread_div_full", plhs, nrhs, prhs, potable::Divide{});
}
