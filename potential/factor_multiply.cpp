// SPDX-License-Identifier: BSD-3-Clause
// factor_multiply(a, b[, "log"]): the product of two potentials over the
// union of their domains, variables matched by identifier; with "log", the
// sum of two tables of logarithms.
#include "potential/records.h"

using namespace potable;

namespace {
enum { in_a, in_b, in_log, inputs };
const Gate gate("factor_multiply");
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
      log ? factor_multiply(a, b, made.maker(), LogMultiply{}) : factor_multiply(a, b, made.maker(), Multiply{});
  if (s.code != FactorStatus::ok) {
    made.release();
    factor_error(gate, s, a, b.domain, b.sizes, names);
  }
  plhs[0] = made.record();
}
