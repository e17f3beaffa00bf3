// spread_div_pattern(big, small, map): the big table with each block, found
// by the pattern walk, divided by its small cell; a zero or NaN divisor
// leaves the block as it is.
#include "tablemap/gateway.h"

void mexFunction(int, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
  potable::spread_pattern_gateway("spread_div_pattern", plhs, nrhs, prhs, potable::Divide{});
}
