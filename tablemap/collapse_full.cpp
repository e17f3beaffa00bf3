// collapse_full(big, maxflag, map): the marginal of the big table onto the
// small cells that the full map names, by sum (flag 0) or maximum, as a
// column with one cell per map row.
#include "tablemap/gateway.h"

void mexFunction(int, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
  potable::collapse_full_gateway("collapse_full", plhs, nrhs, prhs);
}
