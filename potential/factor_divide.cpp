// SPDX-License-Identifier: BSD-3-Clause
// factor_divide(a, b[, "log"]): a potential divided by one over some of its
// variables, in any order, matched by identifier; a zero or NaN divisor
// leaves its cells as they are.  With "log", the difference of two tables
// of logarithms, a divisor of -Inf or NaN leaving its cells.
#include "potential/records.h"

using namespace potable;

namespace {
enum { in_a, in_b, in_log, inputs };
const Gate gate("factor_divide");
const FactorNames names = {"the first record", "the first record's domain", "the second record",
                           "the second record's domain"};
}  // namespace

void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
  gate.need_counts(nlhs, nrhs, in_log, inputs, 1);
  const PotentialParts a = factor_record(gate, prhs[in_a], names.record);
  const PotentialParts b = factor_record(gate, prhs[in_b], names.second);
  const bool log = nrhs > in_log;
  if (log) need_option(gate, prhs[in_log], "log");
  NewFactor made(prhs[in_a]);
  const FactorStatus s =
      log ? factor_divide(a, b, made.maker(), LogDivide{}) : factor_divide(a, b, made.maker(), Divide{});
  if (s.code != FactorStatus::ok) {
    made.release();
    factor_error(gate, s, a, b.domain, b.sizes, names);
  }
  plhs[0] = made.record();
}
