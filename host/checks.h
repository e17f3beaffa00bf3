// SPDX-License-Identifier: BSD-3-Clause
// Argument checks shared by every gateway.  Each failure raises a host error
// with identifier potable:<module>:<reason> and a message naming the culprit
// and what was expected; nothing here allocates, so a failed check leaves
// nothing behind.
#ifndef POTABLE_CHECKS_H
#define POTABLE_CHECKS_H

#include "mexapi.h"
#include "classes.h"
#include "raise.h"
#include "tables/counts.h"

#include <cmath>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace potable {

// "a 2x3 sparse double array" and the like, for messages.
inline const char *describe(const mxArray *a, char *buf, size_t len) {
  const size_t nd = static_cast<size_t>(mxGetNumberOfDimensions(a));
  const mwSize *d = mxGetDimensions(a);
  size_t at = 0;
  for (size_t i = 0; i < nd && at + 24 < len; ++i)
    at += std::snprintf(buf + at, len - at, i ? "x%llu" : "%llu",
                        static_cast<unsigned long long>(d[i]));
  std::snprintf(buf + at, len - at, " %s%s%s", mxIsSparse(a) ? "sparse " : "",
                mxIsComplex(a) ? "complex " : "", class_name(a));
  return buf;
}

// A value as a message shows it: "2.9", "NaN", "-Inf"; the fewest digits
// that still name the very double.
struct Shown {
  char text[32];
};
inline Shown shown(double v) {
  Shown s;
  if (v != v) {
    std::snprintf(s.text, sizeof s.text, "NaN");
  } else if (v == HUGE_VAL || v == -HUGE_VAL) {
    std::snprintf(s.text, sizeof s.text, v > 0 ? "Inf" : "-Inf");
  } else {
    for (int digits = 15; digits <= 17; ++digits) {
      std::snprintf(s.text, sizeof s.text, "%.*g", digits, v);
      if (std::strtod(s.text, nullptr) == v) break;
    }
  }
  return s;
}

// A count with its noun, for messages: "1 cell", "3 cells", "1 entry",
// "2 entries".
struct Counted {
  char text[64];
};
inline Counted counted(size_t n, const char *noun) {
  Counted c;
  const size_t len = std::strlen(noun);
  // a consonant before a final y: "entry", "entries" ("day", "days")
  const bool ies = len >= 2 && noun[len - 1] == 'y' && !std::strchr("aeiou", noun[len - 2]);
  if (n == 1)
    std::snprintf(c.text, sizeof c.text, "%zu %s", n, noun);
  else if (ies)
    std::snprintf(c.text, sizeof c.text, "%zu %.*sies", n, static_cast<int>(len - 1), noun);
  else
    std::snprintf(c.text, sizeof c.text, "%zu %ss", n, noun);
  return c;
}

// The elements and data of a host array, as the kernels take them.
template <class T>
struct Span {
  const T *p;
  size_t n;
};

inline bool is_real_double(const mxArray *a) {
  return mxIsDouble(a) && !mxIsSparse(a) && !mxIsComplex(a);
}

inline bool is_real_int32(const mxArray *a) {
  return is_int32(a) && !mxIsComplex(a);
}

// One module's checks.  Positions in messages count from 1, as callers do.
class Gate {
 public:
  explicit constexpr Gate(const char *module) : module_(module) {}

  [[noreturn]] void fail(const char *reason, const char *fmt, ...) const
      POTABLE_PRINTF(3, 4)
  {
    char id[96], text[512];
    va_list ap;
    va_start(ap, fmt);
    format(id, sizeof id, text, sizeof text, reason, fmt, ap);
    va_end(ap);
    raise_error(id, text);
  }

  // A warning potable:<module>:<reason>, which returns.  Raise it holding
  // nothing that needs releasing: a host may turn it into an error.
  void warn(const char *reason, const char *fmt, ...) const POTABLE_PRINTF(3, 4) {
    char id[96], text[512];
    va_list ap;
    va_start(ap, fmt);
    format(id, sizeof id, text, sizeof text, reason, fmt, ap);
    va_end(ap);
    raise_warning(id, text);
  }

  // At least `count` inputs, and at most the one output every module has.
  // Inputs after the last are ignored, with a warning: they are most often
  // a mistaken call, an argument too many or in the wrong place.
  void need_args(int nlhs, int nrhs, int count) const {
    if (nrhs < count)
      fail("nargin", "needs %d inputs, got %d", count, nrhs);
    if (nlhs > 1) fail("nargout", "returns 1 output, %d were requested", nlhs);
    if (nrhs > count)
      warn("extraInputs", "takes %d inputs, got %d; the inputs after the %d%s are ignored", count, nrhs, count,
           count == 1 ? "st" : count == 2 ? "nd" : count == 3 ? "rd" : "th");
  }

  // A struct array whose element 0 alone is read: warns, and says so, when
  // it has more.
  bool first_element(const mxArray *s, const char *what) const {
    const size_t n = static_cast<size_t>(mxGetNumberOfElements(s));
    if (!is_struct(s) || n < 2) return false;
    warn("structArray", "%s is a struct array of %zu elements; only the first is read", what, n);
    return true;
  }

  // A real, full double array with its element count.
  Span<double> doubles(const mxArray *a, const char *what) const {
    return {real_double(a, what), static_cast<size_t>(mxGetNumberOfElements(a))};
  }

  // A real int32 array with its element count.
  Span<int32_t> int32s(const mxArray *a, const char *what) const {
    return {int32_data(a, what), static_cast<size_t>(mxGetNumberOfElements(a))};
  }

  // Data of a real, full double array.
  const double *real_double(const mxArray *a, const char *what) const {
    if (!is_real_double(a)) {
      char d[96];
      fail("notRealDouble", "%s must be a real double array, got a %s", what,
           describe(a, d, sizeof d));
    }
    return mxGetPr(a);
  }

  // Data of a real int32 array (an index map).
  const int32_t *int32_data(const mxArray *a, const char *what) const {
    if (!is_real_int32(a)) {
      char d[96];
      fail("notInt32", "%s must be a real int32 array, got a %s", what,
           describe(a, d, sizeof d));
    }
    return static_cast<const int32_t *>(mxGetData(a));
  }

  // Field `name` of element 0 of a struct array.
  const mxArray *field(const mxArray *record, const char *name, const char *what) const {
    if (!is_struct(record) || mxIsEmpty(record)) {
      char d[96];
      fail("notStruct", "%s must be a struct with at least one element, got a %s", what,
           describe(record, d, sizeof d));
    }
    const mxArray *f = mxGetField(record, 0, name);
    if (!f) fail("missingField", "%s has no field '%s'", what, name);
    return f;
  }

  // The max flag of the marginalising kernels: a real numeric or logical
  // scalar; true selects the maximum.  Any value whose truncation is not 0
  // selects it, infinities included, without converting to an integer.
  bool max_flag(const mxArray *a, const char *what) const {
    if (!(is_numeric(a) || is_logical(a)) || mxIsComplex(a) || mxIsSparse(a) ||
        mxGetNumberOfElements(a) != 1) {
      char d[96];
      fail("badFlag", "%s must be a real numeric or logical scalar, got a %s", what,
           describe(a, d, sizeof d));
    }
    const double v = mxGetScalar(a);
    if (std::isnan(v)) fail("badFlag", "%s is NaN; expected 0 for the sum or 1 for the maximum", what);
    return !(std::fabs(v) < 1.0);
  }

  // Between min_in and max_in inputs and at most max_out outputs, for the
  // functions that check every count (need_args is the original modules').
  void need_counts(int nlhs, int nrhs, int min_in, int max_in, int max_out) const {
    if (nlhs > max_out)
      fail("nargout", "returns %d output%s, %d were requested", max_out, max_out == 1 ? "" : "s", nlhs);
    if (nrhs < min_in || nrhs > max_in) {
      if (min_in == max_in)
        fail("nargin", "takes %d input%s, got %d", min_in, min_in == 1 ? "" : "s", nrhs);
      fail("nargin", "takes %d to %d inputs, got %d", min_in, max_in, nrhs);
    }
  }

 private:
  // The identifier potable:<module>:<reason> and the message, as raised.
  void format(char *id, size_t id_len, char *text, size_t text_len, const char *reason, const char *fmt,
              va_list ap) const {
    std::snprintf(id, id_len, "potable:%s:%s", module_, reason);
    std::vsnprintf(text, text_len, fmt, ap);
  }

  const char *module_;
};

}  // namespace potable

#endif
