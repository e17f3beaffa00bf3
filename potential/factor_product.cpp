// factor_product(big, small): the big potential with each cell multiplied
// by the small potential's cell over the shared variables.
#include "potential/gateway.h"

using namespace potable;

namespace {
enum { in_big, in_small, inputs };
const Gate gate("factor_product");
}  // namespace

void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
  gate.need_args(nlhs, nrhs, inputs);
  const PotentialParts big = potential_record(gate, prhs[in_big], "the big record");
  const PotentialParts small = potential_record(gate, prhs[in_small], "the small record");
  if (potential_walks(big.n_table, small.n_table)) {
    check_record_sizes(gate, big, "the big record");
    check_record_sizes(gate, small, "the small record");
  }
  mxArray *out = nullptr;
  const PotentialStatus s = combine_potentials(big, small, [&] {
    out = mxDuplicateArray(prhs[in_big]);
    return mxGetPr(mxGetField(out, 0, "T"));
  }, Multiply{});
  if (s.code != PotentialStatus::ok) potential_error(gate, s, big, small);
  plhs[0] = out;
}
