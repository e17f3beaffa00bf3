// SPDX-License-Identifier: BSD-3-Clause
// What the network readers' tests share: a file's bytes, and a parse with
// its description and status.
#ifndef POTABLE_TESTS_NETWORK_PARSED_H
#define POTABLE_TESTS_NETWORK_PARSED_H

#include "network/parse_network.h"

#include <fstream>
#include <sstream>
#include <string>

namespace netread_test {

inline std::string slurp(const std::string &path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

struct Parsed {
  potable::net::Network net;
  potable::net::Status st;
  bool ok = false;
};

inline void parse(const std::string &text, potable::net::Format f, Parsed *p,
                  potable::net::Limits limits = potable::net::Limits()) {
  p->ok = potable::net::parse_network(text.data(), text.size(), f, &p->net, &p->st, limits);
}

}  // namespace netread_test

#endif
