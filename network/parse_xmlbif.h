// SPDX-License-Identifier: BSD-3-Clause
#ifndef POTABLE_NETWORK_PARSE_XMLBIF_H
#define POTABLE_NETWORK_PARSE_XMLBIF_H

#include "network/parse.h"

namespace potable {
namespace net {

class XmlBifReader {
 public:
  XmlBifReader(const char *bytes, size_t len, Builder *b) : len_(len), b_(*b) { (void)bytes; }
  bool read() { return b_.fail("unknownFormat", len_ + 1, "this format is not read yet"); }

 private:
  size_t len_;
  Builder &b_;
};

}  // namespace net
}  // namespace potable

#endif
