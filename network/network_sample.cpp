// SPDX-License-Identifier: BSD-3-Clause
// network_sample(net, n) and network_sample(net, n, seed): n complete cases
// of a Bayesian network by forward sampling, a cases-by-variables double
// array of 1-based states, the same for a seed on every host and target.
#include "network/netvalue.h"
#include "network/sample.h"
#include "result.h"

using namespace potable;

namespace {
enum { in_net, in_n, in_seed, inputs_max };
const Gate gate("network_sample");

// A real double scalar that is a whole number from 0 to most.
double whole_scalar(const mxArray *a, double most, const char *what) {
  if (!is_real_double(a) || mxGetNumberOfElements(a) != 1)
    gate.fail("badCount", "%s must be a real double scalar", what);
  const double v = mxGetScalar(a);
  if (!(v >= 0 && v <= most && v == static_cast<double>(static_cast<uint64_t>(v))))
    gate.fail("badCount", "%s is %s; expected a whole number from 0 to %.17g", what, shown(v).text, most);
  return v;
}
}  // namespace

void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
  gate.need_counts(nlhs, nrhs, 2, inputs_max, 1);
  const double cases = whole_scalar(prhs[in_n], int32_max, "the number of cases");
  const uint64_t seed = nrhs > in_seed ? static_cast<uint64_t>(whole_scalar(prhs[in_seed], 0x1p53, "the seed")) : 0;
  // nothing below raises before the description is released
  NetDesc desc;
  NetBlock block;
  NetFault fault;
  mxArray *out = nullptr;
  SampleStatus s{SampleStatus::ok, 0, 0};
  if (read_network(prhs[in_net], false, &desc, &block, &fault)) {
    if (desc.kind != NetKind::bayes)
      detail::fault(&fault, "notBayes", "forward sampling needs a Bayesian network; this one is \"markov\"");
    else if (desc.n && cases > int32_max / static_cast<double>(desc.n))
      detail::fault(&fault, "tooLarge", "%.17g cases of %s are more than %d elements", cases,
                    counted(desc.n, "variable").text, int32_max);
    else
      s = sample_network(desc, static_cast<size_t>(cases), seed, [&](size_t rows, size_t cols) {
        out = new_result(mxDOUBLE_CLASS, rows, cols, Fill::written);
        return out ? mxGetPr(out) : nullptr;
      });
    block.release();
  }
  if (fault.reason) gate.fail(fault.reason, "%s", fault.text);
  if (s.code == SampleStatus::ok) {
    plhs[0] = out;
    return;
  }
  if (out) mxDestroyArray(out);
  switch (s.code) {
    case SampleStatus::cycle:
      gate.fail("cycle", "the parents of variable %zu lie on a cycle: no order draws parents first", s.var + 1);
    case SampleStatus::zero_column:
      gate.fail("zeroColumn", "column %zu of the CPT of variable %zu sums to 0, and a case reached it", s.col + 1,
                s.var + 1);
    default:
      gate.fail("outOfMemory", "no memory for %.17g cases", cases);
  }
}
