// build_patternmap(bigdomain, smalldomain, sizes): the int32 pattern map of
// the pair, a 1 x N/M row of the big cells of small cell 0's block,
// ascending.  Only for a small domain listed in the big domain's order: the
// pattern walk pairs blocks with small cells in that order.
#include "indexing/blockmaps.h"
#include "indexing/mappair.h"

void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
  const potable::Gate gate("build_patternmap");
  const potable::MapPair pair = potable::check_map_pair(gate, nlhs, nrhs, prhs);
  if (pair.disorder < mxGetNumberOfElements(prhs[potable::in_smalldomain])) {
    const size_t k = pair.disorder;
    gate.fail("smallOrder",
              "the small domain lists variable %.17g (element %zu) before variable %.17g (element %zu), "
              "against the big domain's order; a pattern map pairs blocks with small cells in the big domain's "
              "order: list the small domain (and lay out its table) in that order, or use build_fullmap or "
              "build_splitmap",
              pair.small[k - 1], k, pair.small[k], k + 1);
  }
  const mwSize dims[2] = {1, static_cast<mwSize>(pair.n / pair.m)};
  mxArray *out = mxCreateNumericArray(2, dims, mxINT32_CLASS, mxREAL);
  potable::fill_patternmap(static_cast<int32_t *>(mxGetData(out)), pair.shape);
  plhs[0] = out;
}
