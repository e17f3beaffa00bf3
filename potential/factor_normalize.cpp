// SPDX-License-Identifier: BSD-3-Clause
// [r, z] = factor_normalize(r): the potential divided by the sum z of its
// table.
#include "potential/records.h"

using namespace potable;

namespace {
enum { in_r, inputs };
enum { out_r, out_z, outputs };
const Gate gate("factor_normalize");
}  // namespace

void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
  gate.need_counts(nlhs, nrhs, inputs, inputs, outputs);
  const PotentialParts r = factor_record(gate, prhs[in_r], "the record");
  check_unique(gate, r, "the record");
  const double z = table_sum(r.table, r.n_table);
  if (z == 0.0) gate.fail("zeroSum", "the record's T sums to 0; expected a finite non-zero sum");
  if (!std::isfinite(z))
    gate.fail("nonFiniteSum", "the record's T sums to %s; expected a finite non-zero sum", shown(z).text);
  NewTable made{mxGetField(prhs[in_r], 0, "T")};
  table_divide(r.table, r.n_table, z, made.make());
  plhs[out_r] = made.record(prhs[in_r]);
  if (nlhs >= 2) {
    plhs[out_z] = new_result(mxDOUBLE_CLASS, 1, 1, Fill::written);
    result_doubles(plhs[out_z])[0] = z;
  }
}
