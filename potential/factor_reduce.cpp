// SPDX-License-Identifier: BSD-3-Clause
// factor_reduce(r, vars, states[, "skip"]): the slice of a potential where
// each of vars takes its observed state; those variables leave the domain.
// With "skip", variables that the potential lacks are passed over.
#include "potential/records.h"

using namespace potable;

namespace {
enum { in_r, in_vars, in_states, in_skip, inputs };
const Gate gate("factor_reduce");
const FactorNames names = {"the record", "the record's domain", "vars", "vars"};
}  // namespace

void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
  gate.need_counts(nlhs, nrhs, in_skip, inputs, 1);
  const PotentialParts r = factor_record(gate, prhs[in_r], names.record);
  const Span<double> vars = id_list(gate, prhs[in_vars], "vars");
  const Span<double> states = gate.doubles(prhs[in_states], "states");
  if (states.n != vars.n)
    gate.fail("stateCount", "states has %s but vars lists %s; expected one state for each variable",
              counted(states.n, "entry").text, counted(vars.n, "variable").text);
  for (size_t i = 0; i < states.n; ++i)
    if (!(states.p[i] >= 1.0 && states.p[i] == std::floor(states.p[i])))
      gate.fail("badState", "state %s (entry %zu of states) is not a whole state number of at least 1",
                shown(states.p[i]).text, i + 1);
  const bool skip = nrhs > in_skip;
  if (skip) need_option(gate, prhs[in_skip], "skip");
  NewFactor made(prhs[in_r]);
  const FactorStatus s = factor_reduce(r, vars.p, states.p, vars.n, skip, made.maker());
  if (s.code != FactorStatus::ok) {
    made.release();
    factor_error(gate, s, r, vars.p, nullptr, names, states.p);
  }
  plhs[0] = made.record();
}
