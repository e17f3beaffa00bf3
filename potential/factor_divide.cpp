// SPDX-License-Identifier: BSD-3-Clause
// factor_divide(a, b): a potential divided by one over some of its
// variables, in any order, matched by identifier; a zero or NaN divisor
// leaves its cells as they are.
#include "potential/records.h"

using namespace potable;

namespace {
enum { in_a, in_b, inputs };
const Gate gate("factor_divide");
const FactorNames names = {"the first record", "the first record's domain", "the second record",
                           "the second record's domain"};
}  // namespace

void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
  gate.need_counts(nlhs, nrhs, inputs, inputs, 1);
  const PotentialParts a = factor_record(gate, prhs[in_a], names.record);
  const PotentialParts b = factor_record(gate, prhs[in_b], names.second);
  NewTable made{mxGetField(prhs[in_a], 0, "T")};
  const FactorStatus s = factor_divide(a, b, [&] { return made.make(); });
  if (s.code != FactorStatus::ok) factor_error(gate, s, a, b.domain, b.sizes, names);
  plhs[0] = made.record(prhs[in_a]);
}
