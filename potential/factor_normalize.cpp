// SPDX-License-Identifier: BSD-3-Clause
// [r, z] = factor_normalize(r[, "log"]): the potential divided by the sum z
// of its table; with "log", a table of logarithms less its log-sum-exp z.
#include "potential/records.h"

using namespace potable;

namespace {
enum { in_r, in_log, inputs };
enum { out_r, out_z, outputs };
const Gate gate("factor_normalize");
}  // namespace

void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
  gate.need_counts(nlhs, nrhs, in_log, inputs, outputs);
  const PotentialParts r = factor_record(gate, prhs[in_r], "the record");
  const bool log = nrhs > in_log;
  if (log) need_option(gate, prhs[in_log], "log");
  check_unique(gate, r, "the record");
  const double z = log ? table_logsumexp(r.table, r.n_table) : table_sum(r.table, r.n_table);
  if (log && z == -HUGE_VAL)
    gate.fail("zeroSum", "the record's T is -Inf in every cell, a log-sum-exp of -Inf; expected a finite one");
  if (log && !std::isfinite(z))
    gate.fail("nonFiniteSum", "the record's T has a log-sum-exp of %s; expected a finite one", shown(z).text);
  if (z == 0.0 && !log) gate.fail("zeroSum", "the record's T sums to 0; expected a finite non-zero sum");
  if (!std::isfinite(z))
    gate.fail("nonFiniteSum", "the record's T sums to %s; expected a finite non-zero sum", shown(z).text);
  NewFactor made(prhs[in_r]);
  const FactorOut out = made.make(r.n_domain, r.n_table, true, detail::table_dims(r.sizes, r.n_domain, r.n_table));
  if (log)
    table_subtract(r.table, r.n_table, z, out.table);
  else
    table_divide(r.table, r.n_table, z, out.table);
  if (out.domain) {
    std::copy(r.domain, r.domain + r.n_domain, out.domain);
    std::copy(r.sizes, r.sizes + r.n_domain, out.sizes);
  }
  plhs[out_r] = made.record();
  if (nlhs >= 2) {
    plhs[out_z] = new_result(mxDOUBLE_CLASS, 1, 1, Fill::written);
    result_doubles(plhs[out_z])[0] = z;
  }
}
