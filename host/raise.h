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

}  // namespace potable

#endif
