// spread_div_split(big, small, map): the big table with block s of the split
// map (map.small(s) + map.diff) divided by small cell s; a zero or NaN
// divisor leaves the block as it is.
#include "tablemap/gateway.h"

void mexFunction(int, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
  potable::spread_split_gateway("spread_div_split", plhs, nrhs, prhs, potable::Divide{});
}
