// SPDX-License-Identifier: BSD-3-Clause
// libmex, the embedded host's messages: errors that end the call, warnings
// that return.  A separate library from libmx (arrays), as in the host the
// modules are built for, so a module links exactly as it would there.
#include "mex.h"
#include "mexhost_internal.h"

#include <cstdarg>
#include <cstdio>

namespace {

// Texts go through a buffer, not a std::string: an error may end the call
// without unwinding this frame.
struct Text {
  char buf[1024];
};

void format(Text &t, const char *fmt, va_list ap) { std::vsnprintf(t.buf, sizeof t.buf, fmt, ap); }

}  // namespace

extern "C" {

void mexErrMsgTxt(const char *text) { mexhost::detail::raise("", text); }

void mexErrMsgIdAndTxt(const char *id, const char *fmt, ...) {
  Text t;
  va_list ap;
  va_start(ap, fmt);
  format(t, fmt, ap);
  va_end(ap);
  mexhost::detail::raise(id, t.buf);
}

void mexWarnMsgTxt(const char *text) { mexhost::detail::warn("", text); }

void mexWarnMsgIdAndTxt(const char *id, const char *fmt, ...) {
  Text t;
  va_list ap;
  va_start(ap, fmt);
  format(t, fmt, ap);
  va_end(ap);
  mexhost::detail::warn(id, t.buf);
}

int mexPrintf(const char *fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  int n = std::vprintf(fmt, ap);
  va_end(ap);
  return n;
}

}  // extern "C"
