// SPDX-License-Identifier: BSD-3-Clause
// [states, p] = factor_argmax(r): the most likely assignment of a
// potential's variables and its value.
#include "potential/records.h"

using namespace potable;

namespace {
enum { in_r, inputs };
enum { out_states, out_p, outputs };
const Gate gate("factor_argmax");
}  // namespace

void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
  gate.need_counts(nlhs, nrhs, inputs, inputs, outputs);
  const PotentialParts r = factor_record(gate, prhs[in_r], "the record");
  check_unique(gate, r, "the record");
  const size_t c = table_argmax(r.table, r.n_table);
  plhs[out_states] = new_result(mxDOUBLE_CLASS, 1, r.n_domain, Fill::written);
  cell_states(c, r.sizes, r.n_domain, result_doubles(plhs[out_states]));
  if (nlhs >= 2) {
    plhs[out_p] = new_result(mxDOUBLE_CLASS, 1, 1, Fill::written);
    result_doubles(plhs[out_p])[0] = r.table[c];
  }
}
