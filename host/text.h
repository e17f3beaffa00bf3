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
#include <cstdio>
#include <cstring>

namespace potable {

// The characters of the char array a into buf (len bytes, 0-terminated),
// those beyond 7-bit ASCII as '?', and their count into *count (a NUL among
// them is a character like any other); false when a is no char array or
// does not fit.
inline bool short_text(const mxArray *a, char *buf, size_t len, size_t *count = nullptr) {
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
  if (count) *count = n;
  return true;
}

// Whether the n characters of text are word, whole.
inline bool text_is(const char *text, size_t n, const char *word) {
  return std::strlen(word) == n && std::memcmp(text, word, n) == 0;
}

// The n characters of text for a message, control characters escaped as
// in a double-quoted Octave string ("\0max").
struct ShownText {
  char text[96];
};
inline ShownText shown_text(const char *text, size_t n) {
  ShownText s;
  size_t at = 0;
  for (size_t i = 0; i < n && at + 5 < sizeof s.text; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == 0) {
      s.text[at++] = '\\';
      s.text[at++] = '0';
    } else if (c < 32 || c == 127) {
      at += static_cast<size_t>(std::snprintf(s.text + at, sizeof s.text - at, "\\x%02X", c));
    } else {
      s.text[at++] = static_cast<char>(c);
    }
  }
  s.text[at] = '\0';
  return s;
}

}  // namespace potable

#endif
