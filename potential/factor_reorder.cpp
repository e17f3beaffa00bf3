// SPDX-License-Identifier: BSD-3-Clause
// factor_reorder(r, domain): the same potential over its variables in the
// order that domain lists them.
#include "potential/records.h"

using namespace potable;

namespace {
enum { in_r, in_domain, inputs };
const Gate gate("factor_reorder");
const FactorNames names = {"the record", "the record's domain", "the domain", "the domain"};
}  // namespace

void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
  gate.need_counts(nlhs, nrhs, inputs, inputs, 1);
  const PotentialParts r = factor_record(gate, prhs[in_r], names.record);
  const Span<double> domain = id_list(gate, prhs[in_domain], "the domain");
  NewFactor made(prhs[in_r]);
  const FactorStatus s = factor_reorder(r, domain.p, domain.n, made.maker());
  if (s.code != FactorStatus::ok) {
    made.release();
    factor_error(gate, s, r, domain.p, nullptr, names);
  }
  plhs[0] = made.record();
}
