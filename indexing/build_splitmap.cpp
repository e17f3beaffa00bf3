// build_splitmap(bigdomain, smalldomain, sizes): the split map of the pair,
// a struct with int32 rows `small` (the first big cell of each small cell's
// block, 1 x M) and `diff` (the offsets of a block's cells, 1 x N/M).  The
// small table is laid out in the big domain's order, as for build_fullmap.
#include "indexing/blockmaps.h"
#include "indexing/mappair.h"

void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
  const potable::MapPair pair = potable::check_map_pair(potable::Gate("build_splitmap"), nlhs, nrhs, prhs);
  const mwSize bases_dims[2] = {1, static_cast<mwSize>(pair.m)};
  const mwSize diff_dims[2] = {1, static_cast<mwSize>(pair.n / pair.m)};
  mxArray *bases = mxCreateNumericArray(2, bases_dims, mxINT32_CLASS, mxREAL);
  mxArray *diff = mxCreateNumericArray(2, diff_dims, mxINT32_CLASS, mxREAL);
  potable::fill_splitbases(static_cast<int32_t *>(mxGetData(bases)), pair.shape);
  potable::fill_patternmap(static_cast<int32_t *>(mxGetData(diff)), pair.shape);
  const char *fields[] = {"small", "diff"};
  mxArray *out = mxCreateStructMatrix(1, 1, 2, fields);
  mxSetField(out, 0, "small", bases);
  mxSetField(out, 0, "diff", diff);
  plhs[0] = out;
}
