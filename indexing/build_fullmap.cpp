// build_fullmap(bigdomain, smalldomain, sizes): the int32 full map of the
// big table onto the small one, M rows by N/M columns, element c holding the
// 0-based small cell of big cell c.  The small table is laid out in the order
// its variables take in the big domain, whatever order smalldomain lists.
#include "indexing/fullmap.h"
#include "indexing/mappair.h"

void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
  const potable::MapPair pair = potable::check_map_pair(potable::Gate("build_fullmap"), nlhs, nrhs, prhs);
  const mwSize dims[2] = {static_cast<mwSize>(pair.m), static_cast<mwSize>(pair.n / pair.m)};
  mxArray *out = mxCreateNumericArray(2, dims, mxINT32_CLASS, mxREAL);
  potable::fill_fullmap(static_cast<int32_t *>(mxGetData(out)), static_cast<size_t>(pair.n),
                        static_cast<size_t>(pair.m), pair.shape);
  plhs[0] = out;
}
