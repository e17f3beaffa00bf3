// SPDX-License-Identifier: BSD-3-Clause
// [post, lnpe] = jtree_propagate(jt, evidence) and
// [mpe, lnp] = jtree_propagate(jt, evidence, "max"): one propagation of a
// compiled tree per case, the whole collect and distribute in one call.
#include "jtree/gateway.h"

using namespace potable;
using namespace potable::jtree;

namespace {
enum { in_jt, in_evidence, in_mode };
const Gate gate("jtree_propagate");

// The match is exact, case included. Text that does not fit the buffer could be neither mode, so
// it is refused without being quoted.
Mode mode_of(const mxArray *a) {
  char text[16];
  const bool fits = short_text(a, text, sizeof text);
  if (fits && std::strcmp(text, "sum") == 0) return Mode::sum;
  if (fits && std::strcmp(text, "max") == 0) return Mode::max;
  gate.fail("badMode", "the mode must be \"sum\" or \"max\", got %s", fits ? text : "something else");
}
}  // namespace

void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
  gate.need_counts(nlhs, nrhs, 2, 3, 2);
  TreeParts t;
  tree_of(gate, prhs[in_jt], &t);
  // The mode is the optional third input; with two inputs the call sums.
  const Mode mode = nrhs > in_mode ? mode_of(prhs[in_mode]) : Mode::sum;
  EvidenceIn in;
  evidence_of(gate, t, prhs[in_evidence], &in);
  const Plan &p = t.plan;
  const size_t k = in.ev.cases, n = static_cast<size_t>(p.n);
  mxArray *first = nullptr, *lnpe = nullptr;
  // The outputs are made inside the callback and propagate is handed pointers to their cells, so
  // results need no copy afterwards.
  const PropagateStatus s = propagate(p, t.prior, in.ev, mode, [&](PropagateOut *out) {
    lnpe = new_result(mxDOUBLE_CLASS, k, 1, Fill::written);
    out->lnpe = result_doubles(lnpe);
    if (mode == Mode::max) {
      // One row per case and one column per variable.
      first = new_result(mxDOUBLE_CLASS, k, n, Fill::written);
      out->mpe = result_doubles(first);
      return true;
    }
    // One cell per variable, each a table of cases by states: 4 cases of a 3-state variable give 4
    // by 3.
    first = mxCreateCellMatrix(1, static_cast<mwSize>(n));
    for (size_t v = 0; v < n; ++v) {
      mxArray *post = new_result(mxDOUBLE_CLASS, k, static_cast<size_t>(p.sizes[v]), Fill::written);
      out->post[v] = result_doubles(post);
      // The cell array now owns post, so destroying first frees it as well.
      mxSetCell(first, static_cast<mwIndex>(v), post);
    }
    return true;
  });
  if (s.code == PropagateStatus::out_of_memory) {
    // Either may still be null if memory ran out before the callback made it.
    if (first) mxDestroyArray(first);
    if (lnpe) mxDestroyArray(lnpe);
    in.scratch.release();
    gate.fail("outOfMemory", "no memory for the work tables of %lld cells", static_cast<long long>(p.total));
  }
  if (s.code == PropagateStatus::impossible) {
    char list[512];
    observed_list(t, in.ev, s.first_impossible, list, sizeof list);
    in.scratch.release();
    // A lone impossible case leaves nothing to return, so it is an error. Among several cases it
    // is a warning, and the other rows are still returned.
    if (k == 1) {
      mxDestroyArray(first);
      mxDestroyArray(lnpe);
      gate.fail("impossibleEvidence", "the evidence has probability 0 (%s)", list);
    }
    const bool one = s.impossible_cases == 1;
    gate.warn("impossibleEvidence", "%s of %zu %s evidence of probability 0 (the first: case %zu, %s); %s NaN",
              counted(s.impossible_cases, "case").text, k, one ? "has" : "have", s.first_impossible + 1, list,
              one ? "its row is" : "their rows are");
  }
  plhs[0] = first;
  if (nlhs > 1) {
    plhs[1] = lnpe;
  } else {
    // lnpe is made whether or not it was asked for, so an unclaimed one is destroyed here.
    mxDestroyArray(lnpe);
  }
}
