// SPDX-License-Identifier: BSD-3-Clause
// factor_marginal(rec, domain, how): the marginal of a potential onto some
// of its variables, by sum, maximum or log-sum-exp, laid out in the
// record's variable order.  The record is checked whole, as every
// record-level function checks it.
#include "potential/gateway.h"
#include "potential/records.h"
#include "text.h"

using namespace potable;

namespace {
enum { in_rec, in_domain, in_how, inputs };
const Gate gate("factor_marginal");
const FactorNames names = {"the record", "the record's domain", "the domain", "the domain"};

// The third input: the numeric max flag (0 the sum, anything else the
// maximum) or the name of the operation.
Marginal how_of(const mxArray *a) {
  if (is_char(a)) {
    char text[16];
    size_t n = 0;
    const bool fits = short_text(a, text, sizeof text, &n);
    if (fits && text_is(text, n, "sum")) return Marginal::sum;
    if (fits && text_is(text, n, "max")) return Marginal::max;
    if (fits && text_is(text, n, "logsumexp")) return Marginal::logsumexp;
    gate.fail("badFlag", "how must be \"sum\", \"max\", \"logsumexp\" or a numeric flag, got \"%s\"",
              fits ? shown_text(text, n).text : "(a longer text)");
  }
  return gate.max_flag(a, "the max flag") ? Marginal::max : Marginal::sum;
}
}  // namespace

void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
  gate.need_counts(nlhs, 2, 2, inputs, 1);  // the outputs first, as every module
  if (nrhs < 2 || nrhs > 3)
    gate.fail("nargin", "takes 2 or 3 input arguments (rec, domain, maxflag), got %d", nrhs);
  const PotentialParts r = factor_record(gate, prhs[in_rec], names.record);
  const Span<double> domain = id_list(gate, prhs[in_domain], "the domain");
  const Marginal how = nrhs > in_how ? how_of(prhs[in_how]) : Marginal::sum;
  NewFactor made(prhs[in_rec]);
  const FactorStatus s = factor_marginal(r, domain.p, domain.n, how, made.maker());
  if (s.code != FactorStatus::ok) {
    made.release();
    factor_error(gate, s, r, domain.p, nullptr, names);
  }
  plhs[0] = made.record();
}
