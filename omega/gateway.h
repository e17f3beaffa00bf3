// SPDX-License-Identifier: BSD-3-Clause
// The gateway of the four Lambert W modules, written once: each module's
// mexFunction calls omega_gateway with its evaluator.
#ifndef POTABLE_OMEGA_GATEWAY_H
#define POTABLE_OMEGA_GATEWAY_H

#include "checks.h"
#include "result.h"
#include "omega/engine.h"

#include <cstdio>

namespace potable {
namespace omega {

// The identifier of an evaluator's range warning.
inline void warning_id(char (&id)[64], const char *name) { std::snprintf(id, sizeof id, "potable:%s:outOfRange", name); }

// The result of an evaluator at an argument outside its domain: one warning
// through the host, and the host's NaN.
inline double outofrange(const char *name, double x) {
  char text[200];
  std::snprintf(text, sizeof text, "Argument to %s out of range: %.12g", name, x);
  char id[64];
  warning_id(id, name);
  raise_warning(id, text);
  return mxGetNaN();
}

// The warning of one call: whether it is on is asked of the host once, at
// the call's first argument out of range (one evaluator, so one
// identifier); where it is off, an element out of range costs no more than
// its NaN.
struct RangeWarning {
  int on = -1;  // not asked yet
  double operator()(const char *name, double x) {
    if (on < 0) {
      char id[64];
      warning_id(id, name);
      on = warning_enabled(id) ? 1 : 0;
    }
    return on ? outofrange(name, x) : mxGetNaN();
  }
};

template <Evaluator E>
void omega_gateway(const char *module, int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
  const Gate gate(module);
  if (nrhs != 1) gate.fail("nargin", "takes 1 input argument.");
  if (nlhs > 1) gate.fail("nargout", "outputs one result.");
  const mxArray *a = prhs[0];
  // in this order, each test made only when the one before passed
  if (!mxIsDouble(a) || mxIsSparse(a) || mxIsComplex(a))
    gate.fail("notRealDouble", "1st arg must be a real non-sparse matrix.");

  const double *x = mxGetPr(a);
  mxArray *result = new_result_like(a, Fill::written);  // every element is written below
  plhs[0] = result;  // also when no output was requested
  double *w = mxGetPr(result);
  const size_t n = static_cast<size_t>(mxGetNumberOfElements(a));
  RangeWarning warn;
  evaluate_array<E>(x, w, n, warn);
}

}  // namespace omega
}  // namespace potable

#endif
