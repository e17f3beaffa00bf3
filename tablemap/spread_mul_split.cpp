// spread_mul_split(big, small, map): the big table with block s of the split
// map (map.small(s) + map.diff) multiplied by small cell s.
#include "tablemap/gateway.h"

void mexFunction(int, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
  potable::spread_split_gateway("spread_mul_split", plhs, nrhs, prhs, potable::Multiply{});
}
