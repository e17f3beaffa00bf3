// SPDX-License-Identifier: BSD-3-Clause
// A short text argument (the name of an operation), read the same way on
// every host: Octave holds a character in 8 bits (in its oct-files and its
// MEX interface alike), MATLAB and the embedded host in 16.
#ifndef POTABLE_TEXT_H
#define POTABLE_TEXT_H

#include "classes.h"
#include "mexapi.h"

#include <cstddef>
#include <cstdint>

namespace potable {

// The characters of the char array a into buf (len bytes, 0-terminated),
// those beyond 7-bit ASCII as '?'; false when a is no char array or does
// not fit.
inline bool short_text(const mxArray *a, char *buf, size_t len) {
  if (!is_char(a)) return false;
  const size_t n = static_cast<size_t>(mxGetNumberOfElements(a));
  if (n >= len) return false;
  const void *data = mxGetData(a);
  for (size_t i = 0; i < n; ++i) {
#if defined(POTABLE_HOST_OCT) || defined(POTABLE_HOST_OCTAVE)
    const unsigned c = static_cast<const unsigned char *>(data)[i];
#else
    const unsigned c = static_cast<const uint16_t *>(data)[i];
#endif
    buf[i] = c < 128 ? static_cast<char>(c) : '?';
  }
  buf[n] = '\0';
  return true;
}

}  // namespace potable

#endif
