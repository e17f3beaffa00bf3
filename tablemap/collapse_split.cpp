// collapse_split(big, maxflag, map): the marginal of the big table over the
// blocks of the split map, by sum (flag 0) or maximum, one cell per base.
#include "tablemap/gateway.h"

void mexFunction(int, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
  potable::collapse_split_gateway("collapse_split", plhs, nrhs, prhs);
}
