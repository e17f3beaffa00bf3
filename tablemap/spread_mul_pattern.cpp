// spread_mul_pattern(big, small, map): the big table with each block, found
// by the pattern walk, multiplied by its small cell.
#include "tablemap/gateway.h"

void mexFunction(int, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
  potable::spread_pattern_gateway("spread_mul_pattern", plhs, nrhs, prhs, potable::Multiply{});
}
