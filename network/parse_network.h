// SPDX-License-Identifier: BSD-3-Clause
// The network readers' entry: a file's bytes in, its description (parse.h)
// out, or the first fault with its place.  Host-free: the tests, the
// benchmarks and the fuzzer call it as network_read's gateway does.
#ifndef POTABLE_NETWORK_PARSE_NETWORK_H
#define POTABLE_NETWORK_PARSE_NETWORK_H

#include "network/parse_bif.h"
#include "network/parse_net.h"
#include "network/parse_uai.h"
#include "network/parse_xmlbif.h"

namespace potable {
namespace net {

enum class Format { unknown, bif, xmlbif, net, uai };

inline bool same_letters(const char *a, size_t n, const char *b) {
  if (std::strlen(b) != n) return false;
  for (size_t i = 0; i < n; ++i) {
    char c = a[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != b[i]) return false;
  }
  return true;
}

// A format by the name an option gives it, in any case.
inline Format format_named(const char *s, size_t n) {
  if (same_letters(s, n, "bif")) return Format::bif;
  if (same_letters(s, n, "xmlbif") || same_letters(s, n, "bifxml") || same_letters(s, n, "xml")) return Format::xmlbif;
  if (same_letters(s, n, "net") || same_letters(s, n, "hugin")) return Format::net;
  if (same_letters(s, n, "uai")) return Format::uai;
  return Format::unknown;
}

// A format by a file name's extension, in any case.
inline Format format_of_file(const char *path) {
  const char *dot = std::strrchr(path, '.');
  if (!dot || std::strpbrk(dot, "/\\")) return Format::unknown;
  return format_named(dot + 1, std::strlen(dot + 1));
}

inline const char *format_name(Format f) {
  switch (f) {
    case Format::bif: return "BIF";
    case Format::xmlbif: return "XMLBIF";
    case Format::net: return "Hugin NET";
    case Format::uai: return "UAI";
    default: return "unknown";
  }
}

// Reads the network in bytes[0, len) of format f into *net (empty before);
// false with the first fault in *st.  All scratch is released on return.
inline bool parse_network(const char *bytes, size_t len, Format f, Network *net, Status *st, Limits limits = Limits()) {
  Builder b(bytes, len, net, st, limits);
  switch (f) {
    case Format::bif: return BifReader(bytes, len, &b).read();
    case Format::xmlbif: return XmlBifReader(bytes, len, &b).read();
    case Format::net: return NetReader(bytes, len, &b).read();
    case Format::uai: return UaiReader(bytes, len, &b).read();
    default: return b.fail("unknownFormat", len + 1, "no reader for this format");
  }
}

}  // namespace net
}  // namespace potable

#endif
