// SPDX-License-Identifier: BSD-3-Clause
// A network of the repository's folder read by the BIF parser into the
// compiler's form, for the engine's tests and benchmark.
#ifndef POTABLE_TESTS_JTREE_REAL_NETWORK_H
#define POTABLE_TESTS_JTREE_REAL_NETWORK_H

#include "jtree/compile.h"
#include "network/parse_network.h"
#include "network/read_file.h"

#include <fstream>
#include <string>
#include <vector>

namespace jtree_testing {

// Loads a BIF network from disk and lays it out as the flat arrays the compiler's form points to.
// read_network parses the file into parsed, copies the state counts and factor scopes into
// vectors, and keeps a pointer to each factor's table. net then points into those members, so a
// filled RealNetwork must stay alive and in place while net is used. Filling appends to the
// vectors, so each read needs a fresh struct.
struct RealNetwork {
  potable::net::Network parsed;
  std::vector<int32_t> sizes, start, scope;
  std::vector<const double *> tables;
  potable::jtree::Network net;
  bool ok = false;
};

inline std::string networks_dir() {
#if defined(POTABLE_NETWORKS_DIR)
  return POTABLE_NETWORKS_DIR;
#else
  return "../shared/networks";
#endif
}

inline bool have_networks() {
  // Opening this one file stands for the folder being present; with the relative fallback path,
  // the answer depends on the working directory.
  std::ifstream f(networks_dir() + "/README.md");
  return f.good();
}

// bif/<name>.bif, or ok false.
inline void read_network(const std::string &name, RealNetwork *r) {
  using namespace potable;
  net::Grow<char> bytes;
  int err = 0;
  const std::string path = networks_dir() + "/bif/" + name + ".bif";
  if (net::read_whole_file(path.c_str(), &bytes, &err) != net::FileStatus::ok) return;
  net::Status st;
  if (!net::parse_network(bytes.data(), bytes.size(), net::Format::bif, &r->parsed, &st)) return;
  const net::Network &p = r->parsed;
  for (size_t v = 0; v < p.variables(); ++v) r->sizes.push_back(static_cast<int32_t>(p.states(v)));
  // The leading 0 gives start one entry more than there are factors, so factor f owns scope from
  // start[f] up to, but not including, start[f + 1]. Domains of 1 and 2 variables give 0, 1, 3.
  r->start.push_back(0);
  for (size_t f = 0; f < p.factors(); ++f) {
    r->scope.insert(r->scope.end(), p.domain(f), p.domain(f) + p.domain_size(f));
    r->start.push_back(static_cast<int32_t>(r->scope.size()));
    r->tables.push_back(p.table(f));
  }
  // The pointers are taken only after the last push_back, since growth can reallocate a vector and
  // leave earlier pointers dangling.
  r->net.n = static_cast<int32_t>(r->sizes.size());
  r->net.sizes = r->sizes.data();
  r->net.m = static_cast<int32_t>(r->tables.size());
  r->net.scope_start = r->start.data();
  r->net.scope = r->scope.data();
  r->net.table = r->tables.data();
  r->ok = true;
}

// The repository's 24 networks, smallest first.
inline const std::vector<std::string> &network_names() {
  static const std::vector<std::string> names = {
      "cancer", "earthquake", "survey", "asia",   "sachs",  "child",  "alarm",  "insurance",
      "win95pts", "hailfinder", "hepar2", "andes", "pigs", "pathfinder", "water", "munin2",
      "munin3", "mildew", "diabetes", "link", "barley", "munin", "munin4", "munin1"};
  return names;
}

}  // namespace jtree_testing

#endif
