// SPDX-License-Identifier: BSD-3-Clause
// The network readers, called directly: the real networks' counts and
// tables across formats, small fixtures for each layout rule, and a table
// of bad files, each with one fault, its identifier and its place.  Then
// network_read through the embedded host.
#include "network/parse_network.h"
#include "network/read_file.h"
#include "harness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using namespace potable;

namespace {

const std::string networks = POTABLE_NETWORKS_DIR;

bool have_networks() {
  std::ifstream f(networks + "/README.md");
  return f.good();
}

// Under CI no network test may skip.
#define NEED_NETWORKS()                                                        \
  do {                                                                         \
    if (!have_networks()) {                                                    \
      if (std::getenv("CI")) FAIL() << "no networks in " << networks;          \
      GTEST_SKIP() << "no networks in " << networks;                           \
    }                                                                          \
  } while (0)

std::string slurp(const std::string &path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

struct Parsed {
  net::Network net;
  net::Status st;
  bool ok = false;
};

void parse(const std::string &text, net::Format f, Parsed *p, net::Limits limits = net::Limits()) {
  p->ok = net::parse_network(text.data(), text.size(), f, &p->net, &p->st, limits);
}

net::Format format_of(const std::string &path) { return net::format_of_file(path.c_str()); }

// A network's CPT of the variable named `child` as a map from (child state,
// parent name -> state) to value, so that two files that list the parents
// in different orders compare.
struct Cpt {
  std::vector<std::string> parents;
  std::vector<size_t> sizes;  // child, then parents
  std::vector<double> t;
};

Cpt cpt_of(const net::Network &n, size_t v) {
  Cpt c;
  const size_t f = static_cast<size_t>(n.cpt[v]);
  const int32_t *d = n.domain(f);
  for (size_t j = 0; j < n.domain_size(f); ++j) {
    if (j) c.parents.push_back(n.variable_name(static_cast<size_t>(d[j])));
    c.sizes.push_back(n.states(static_cast<size_t>(d[j])));
  }
  c.t.assign(n.table(f), n.table(f) + n.table_size(f));
  return c;
}

std::string lower(std::string s) {
  for (char &c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The largest difference between the CPTs of a and b, variables matched by
// name through `rename` (a's name to b's; identity where absent), parents
// matched by name in whatever order each file lists them.  -1 when the
// structure differs.
double largest_difference(const net::Network &a, const net::Network &b,
                          const std::map<std::string, std::string> &rename = {}) {
  if (a.variables() != b.variables()) return -1;
  std::map<std::string, size_t> in_b;
  for (size_t v = 0; v < b.variables(); ++v) in_b[b.variable_name(v)] = v;
  auto name_in_b = [&](const std::string &s) {
    auto r = rename.find(s);
    return r == rename.end() ? s : r->second;
  };
  double worst = 0;
  for (size_t v = 0; v < a.variables(); ++v) {
    auto w = in_b.find(name_in_b(a.variable_name(v)));
    if (w == in_b.end()) return -1;
    const Cpt ca = cpt_of(a, v), cb = cpt_of(b, w->second);
    if (ca.parents.size() != cb.parents.size() || ca.t.size() != cb.t.size()) return -1;
    // b's stride of each of a's dimensions
    std::vector<size_t> stride_b(ca.sizes.size());
    std::vector<size_t> bstride(cb.sizes.size(), 1);
    for (size_t j = 1; j < cb.sizes.size(); ++j) bstride[j] = bstride[j - 1] * cb.sizes[j - 1];
    stride_b[0] = 1;
    for (size_t j = 0; j < ca.parents.size(); ++j) {
      size_t k = 0;
      while (k < cb.parents.size() && cb.parents[k] != name_in_b(ca.parents[j])) ++k;
      if (k == cb.parents.size()) return -1;
      stride_b[j + 1] = bstride[k + 1];
    }
    std::vector<size_t> count(ca.sizes.size(), 0);
    for (size_t i = 0; i < ca.t.size(); ++i) {
      size_t at = 0;
      for (size_t j = 0; j < count.size(); ++j) at += count[j] * stride_b[j];
      worst = std::max(worst, std::fabs(ca.t[i] - cb.t[at]));
      for (size_t j = 0; j < count.size() && ++count[j] == ca.sizes[j]; ++j) count[j] = 0;
    }
  }
  return worst;
}

// ---- the real networks ----------------------------------------------------

struct Counts {
  std::string name;
  size_t variables, arcs, free, cells, most;
};

// The counts table of the networks' README.
std::vector<Counts> readme_counts() {
  std::istringstream in(slurp(networks + "/README.md"));
  std::string line;
  bool inside = false;
  std::vector<Counts> rows;
  while (std::getline(in, line)) {
    if (line.rfind("## ", 0) == 0) inside = line.find("Counts") != std::string::npos;
    if (!inside || line.rfind("| ", 0) != 0 || line.find("---") != std::string::npos) continue;
    std::vector<std::string> cols;
    std::istringstream l(line);
    std::string c;
    while (std::getline(l, c, '|')) {
      const size_t b = c.find_first_not_of(' '), e = c.find_last_not_of(' ');
      if (b != std::string::npos) cols.push_back(c.substr(b, e - b + 1));
    }
    if (cols.size() < 6 || cols[0] == "network") continue;
    rows.push_back({cols[0], std::stoul(cols[1]), std::stoul(cols[2]), std::stoul(cols[3]), std::stoul(cols[4]),
                    std::stoul(cols[5])});
  }
  return rows;
}

// Every BIF file, once: the repository's counts.
TEST(NetworkFiles, EveryBifFileHasTheRepositoryCounts) {
  NEED_NETWORKS();
  const std::vector<Counts> rows = readme_counts();
  ASSERT_EQ(rows.size(), 24u);
  for (const Counts &want : rows) {
    SCOPED_TRACE(want.name);
    Parsed p;
    parse(slurp(networks + "/bif/" + want.name + ".bif"), net::Format::bif, &p);
    ASSERT_TRUE(p.ok) << p.st.line << ":" << p.st.column << ": " << p.st.message;
    const net::Network &n = p.net;
    size_t arcs = 0, cells = 0, free = 0, most = 0;
    for (size_t v = 0; v < n.variables(); ++v) {
      const size_t f = static_cast<size_t>(n.cpt[v]);
      EXPECT_EQ(n.domain(f)[0], static_cast<int32_t>(v));
      arcs += n.domain_size(f) - 1;
      cells += n.table_size(f);
      free += n.table_size(f) - n.table_size(f) / n.states(v);
      most = std::max(most, n.states(v));
    }
    EXPECT_EQ(n.variables(), want.variables);
    EXPECT_EQ(n.factors(), want.variables);
    EXPECT_EQ(arcs, want.arcs);
    EXPECT_EQ(free, want.free);
    EXPECT_EQ(cells, want.cells);
    EXPECT_EQ(most, want.most);
  }
}

}  // namespace
