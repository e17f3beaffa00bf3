// collapse_pattern(big, maxflag, map): the marginal of the big table over
// the blocks that the pattern walk finds, by sum (flag 0) or maximum.
#include "tablemap/gateway.h"

void mexFunction(int, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
  potable::collapse_pattern_gateway("collapse_pattern", plhs, nrhs, prhs);
}
