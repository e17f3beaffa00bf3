// SPDX-License-Identifier: BSD-3-Clause
// The one place where a module speaks to the host: an error that ends the
// call, or a warning that returns.  Every check and every warning goes
// through here, so a host that lacks a facility (identifiers, say) changes
// these two functions and nothing else.
#ifndef POTABLE_RAISE_H
#define POTABLE_RAISE_H

#include "mexapi.h"
#include "platform.h"

#include <cstdlib>
#include <cstring>

namespace potable {

// Ends the call with `text` as its error, identified by `id` where the host
// knows identifiers.
[[noreturn]] inline void raise_error(const char *id, const char *text) {
#if POTABLE_HOST_HAS_IDENTIFIERS
  mexErrMsgIdAndTxt(id, "%s", text);
#else
  (void)id;
  mexErrMsgTxt(text);
#endif
  std::abort();  // the host does not return from an error
}

// Prints `text` as a warning identified by `id` (where the host knows
// identifiers), and returns.
inline void raise_warning(const char *id, const char *text) {
#if POTABLE_HOST_HAS_IDENTIFIERS
  mexWarnMsgIdAndTxt(id, "%s", text);
#else
  (void)id;
  mexWarnMsgTxt(text);
#endif
}

// Whether the warning `id` is on (or turned into an error) in the host, so
// that a module that may warn for many elements asks once per call and
// skips the warnings that are off.  A host that cannot say counts as on.
inline bool warning_enabled(const char *id) {
#if defined(POTABLE_HOST_OCT)
  return host_warning_enabled(id);
#elif (defined(POTABLE_HOST_OCTAVE) || defined(MATLAB_MEX_FILE)) && POTABLE_HOST_HAS_IDENTIFIERS
  // warning ("query", id) gives a struct whose state is "on", "off" or "error"
  mxArray *args[2] = {mxCreateString("query"), mxCreateString(id)};
  mxArray *out = nullptr;
  mxArray *failure = mexCallMATLABWithTrap(1, &out, 2, args, "warning");
  mxDestroyArray(args[0]);
  mxDestroyArray(args[1]);
  bool on = true;
  if (failure) {
    mxDestroyArray(failure);
  } else if (out) {
    const mxArray *state = mxIsStruct(out) ? mxGetField(out, 0, "state") : nullptr;
    char text[8] = "";
    if (state && mxIsChar(state) && mxGetString(state, text, sizeof text) == 0) on = std::strcmp(text, "off") != 0;
    mxDestroyArray(out);
  }
  return on;
#else
  (void)id;
  return true;
#endif
}

}  // namespace potable

#endif
