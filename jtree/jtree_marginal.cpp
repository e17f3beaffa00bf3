// SPDX-License-Identifier: BSD-3-Clause
// p = jtree_marginal(jt, evidence, vars): the joint posterior of some
// variables given one case of evidence, as a potential record.
#include "jtree/gateway.h"
#include "jtree/marginal.h"

using namespace potable;
using namespace potable::jtree;

namespace {
// The last name counts the positions before it, so inputs is 3, and the gate is given it for both
// input bounds.
enum { in_jt, in_evidence, in_vars, inputs };
const Gate gate("jtree_marginal");

// Variable j of vars (a number or a name), 0-based, checked.
int32_t var_at(const TreeParts &t, const mxArray *vars, size_t j) {
  if (mxGetClassID(vars) == mxCELL_CLASS) {
    const mxArray *name = mxGetCell(vars, static_cast<mwIndex>(j));
    // An unset cell entry comes back as a null pointer, so it is tested before its type. It ends
    // as -1, just as a number or an unknown name does.
    const int32_t v = name && is_char(name) ? var_named(t, name) : -1;
    if (v < 0) {
      char s[64];
      gate.fail("unknownVariable", "entry %zu of vars (%s) names no variable of the network", j + 1,
                name && short_text(name, s, sizeof s) ? s : "not a name");
    }
    return v;
  }
  if (is_char(vars)) {
    const int32_t v = var_named(t, vars);
    if (v < 0) {
      char s[64];
      gate.fail("unknownVariable", "vars (%s) names no variable of the network",
                short_text(vars, s, sizeof s) ? s : "a longer name");
    }
    return v;
  }
  const double x = mxGetPr(vars)[j];
  // Written as a negated test so that NaN, which fails every comparison, is refused too. With 5
  // variables, 5 becomes 4, while 0, 2.5 and 6 fail.
  if (!(x >= 1 && x <= t.plan.n && x == std::floor(x)))
    gate.fail("unknownVariable", "entry %zu of vars is %s; expected a variable index from 1 to %d or a name", j + 1,
              shown(x).text, t.plan.n);
  return static_cast<int32_t>(x) - 1;
}
}  // namespace

void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
  gate.need_counts(nlhs, nrhs, inputs, inputs, 1);
  TreeParts t;
  tree_of(gate, prhs[in_jt], &t);
  const mxArray *vars = prhs[in_vars];
  if (!is_char(vars) && mxGetClassID(vars) != mxCELL_CLASS && !is_real_double(vars)) {
    char d[96];
    gate.fail("badVars", "vars must be variable indices, a name or a cell of names, got a %s", describe(vars, d, sizeof d));
  }
  // A char array is one name, whatever its length.
  const size_t nq = is_char(vars) ? 1 : static_cast<size_t>(mxGetNumberOfElements(vars));
  if (nq == 0) gate.fail("badVars", "vars lists no variable");
  // Checked before the pairwise loop, so that loop is bounded by the network's size and nq fits
  // the int32_t that marginal takes.
  if (nq > static_cast<size_t>(t.plan.n)) gate.fail("badVars", "vars lists %zu variables, more than the network has", nq);
  for (size_t j = 0; j < nq; ++j) {
    const int32_t v = var_at(t, vars, j);
    // marginal needs distinct variables: it marks them with flags and looks for a clique holding
    // nq marked ones. For [3 3] one flag would be set, and no clique could reach a count of 2.
    for (size_t i = 0; i < j; ++i)
      if (var_at(t, vars, i) == v)
        gate.fail("badVars", "vars lists variable %s twice (entries %zu and %zu)", var_name(t, v).text, i + 1, j + 1);
  }
  EvidenceIn in;
  evidence_of(gate, t, prhs[in_evidence], &in);
  if (in.ev.cases != 1) {
    // The gate's fail does not return, so scratch memory is given back before it.
    in.scratch.release();
    gate.fail("badEvidence", "the evidence has %zu cases; the joint posterior takes one", in.ev.cases);
  }
  // the variables, 0-based, and the record's arrays, made before the
  // kernel runs so that only its table is left to write
  mxArray *domain = mxCreateDoubleMatrix(1, static_cast<mwSize>(nq), mxREAL);
  mxArray *sizes = mxCreateDoubleMatrix(1, static_cast<mwSize>(nq), mxREAL);
  mwSize dims[64];
  int32_t list[64];
  Scratch qs;
  int32_t *qv = nq <= 64 ? list : static_cast<int32_t *>(qs.get(nq * sizeof(int32_t)));
  if (!qv) {
    in.scratch.release();
    gate.fail("outOfMemory", "no memory for %zu variables", nq);
  }
  for (size_t j = 0; j < nq; ++j) {
    // qv keeps the caller's order, and marginal lays out its cells in that order, first variable
    // fastest, so domain, sizes and the dimensions of T agree.
    qv[j] = var_at(t, vars, j);
    mxGetPr(domain)[j] = qv[j] + 1.0;
    mxGetPr(sizes)[j] = t.plan.sizes[qv[j]];
  }
  mxArray *table = nullptr;
  // marginal calls this once its table is normalised, then writes the reordered cells straight
  // into the returned array.
  const MarginalStatus s = marginal(t.plan, t.prior, in.ev, qv, static_cast<int32_t>(nq), [&](size_t cells) {
    // shaped reshape (T, [sizes 1]): a column for one variable
    size_t nd = nq < 2 ? 2 : nq;
    // Sizes 2 and 3 give a 2 by 3 table; one variable of 4 states gives 4 by 1.
    if (nq <= 64) {
      for (size_t j = 0; j < nq; ++j) dims[j] = static_cast<mwSize>(t.plan.sizes[qv[j]]);
      if (nq == 1) dims[1] = 1;
    } else {
      // dims has room for 64 entries, so a longer list gets a single column, its cells in the same
      // order.
      nd = 2;
      dims[0] = static_cast<mwSize>(cells);
      dims[1] = 1;
    }
    table = new_result(mxDOUBLE_CLASS, nd, dims, Fill::written);
    return result_doubles(table);
  });
  if (s.code != MarginalStatus::ok) {
    char list_text[512];
    // The text is drawn from in.ev, so it is built before the scratch memory goes.
    if (s.code == MarginalStatus::impossible) observed_list(t, in.ev, 0, list_text, sizeof list_text);
    in.scratch.release();
    qs.release();
    // Still null when marginal stops before asking for cells, as it does for impossible evidence
    // or too many cells.
    if (table) mxDestroyArray(table);
    if (s.code == MarginalStatus::impossible)
      gate.fail("impossibleEvidence", "the evidence has probability 0 (%s)", list_text);
    if (s.code == MarginalStatus::too_many_cells)
      gate.fail("tooManyCells", "the joint posterior of these variables needs a table of more than %d cells", int32_max);
    gate.fail("outOfMemory", "no memory for the joint posterior");
  }
  static const char *fields[] = {"domain", "sizes", "T"};
  mxArray *rec = mxCreateStructMatrix(1, 1, 3, fields);
  // The struct takes over the arrays themselves, so they must not be destroyed after this.
  mxSetField(rec, 0, "domain", domain);
  mxSetField(rec, 0, "sizes", sizes);
  mxSetField(rec, 0, "T", table);
  plhs[0] = rec;
}
