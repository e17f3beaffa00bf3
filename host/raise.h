// The one place where a module speaks to the host: an error that ends the
// call, or a warning that returns.  Every check and every warning goes
// through here, so a host that lacks a facility (identifiers, say) changes
// these two functions and nothing else.
#ifndef POTABLE_RAISE_H
#define POTABLE_RAISE_H

#include "mexapi.h"

#include <cstdlib>

namespace potable {

// Ends the call with `text` as its error, identified by `id`.
[[noreturn]] inline void raise_error(const char *id, const char *text) {
  mexErrMsgIdAndTxt(id, "%s", text);
  std::abort();  // the host does not return from an error
}

// Prints `text` as a warning identified by `id`, and returns.
inline void raise_warning(const char *id, const char *text) {
  mexWarnMsgIdAndTxt(id, "%s", text);
}

}  // namespace potable

#endif
