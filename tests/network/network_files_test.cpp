// SPDX-License-Identifier: BSD-3-Clause
// The network readers on the repository's real networks: every BIF file's
// counts against the README's, and the copies in the other formats against
// the BIF's tables.  About 25 MB of files: the native build only.
#include "parsed.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using namespace potable;
using netread_test::Parsed;
using netread_test::parse;
using netread_test::slurp;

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

net::Format format_of(const std::string &path) { return net::format_of_file(path.c_str()); }

// A CPT by its parents' names, so that two files that list the parents in
// different orders compare.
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

// A CPT's values as BIF's `table` lists them less the child: the parents'
// states in lexicographic order (the first parent slowest), the child's
// fastest within each.
std::vector<double> lexicographic(const Cpt &c) {
  const size_t k = c.sizes[0], d = c.sizes.size() - 1;
  std::vector<size_t> digit(d, 0);
  std::vector<double> out;
  for (size_t col = 0; col < c.t.size() / k; ++col) {
    size_t at = 0, stride = 1;
    for (size_t j = 0; j < d; ++j) {
      at += digit[j] * stride;
      stride *= c.sizes[j + 1];
    }
    for (size_t i = 0; i < k; ++i) out.push_back(c.t[at * k + i]);
    for (size_t j = d; j-- > 0 && ++digit[j] == c.sizes[j + 1];) digit[j] = 0;
  }
  return out;
}

// The largest difference between the CPTs of a and b, variables matched by
// name through `rename` (a's name to b's; identity where absent), parents
// matched by name in whatever order each file lists them, or with
// by_position by their place in the lists (the values compared in the
// files' own order, the same parents by name).  -1 when the structure
// differs.
double largest_difference(const net::Network &a, const net::Network &b,
                          const std::map<std::string, std::string> &rename = {}, std::string *where = nullptr,
                          bool by_position = false) {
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
    if (by_position) {
      const std::vector<double> la = lexicographic(ca), lb = lexicographic(cb);
      for (size_t i = 0; i < la.size(); ++i)
        if (std::fabs(la[i] - lb[i]) > worst) {
          worst = std::fabs(la[i] - lb[i]);
          if (where) *where = std::string(a.variable_name(v)) + " value " + std::to_string(i);
        }
      continue;
    }
    std::vector<size_t> count(ca.sizes.size(), 0);
    for (size_t i = 0; i < ca.t.size(); ++i) {
      size_t at = 0;
      for (size_t j = 0; j < count.size(); ++j) at += count[j] * stride_b[j];
      if (std::fabs(ca.t[i] - cb.t[at]) > worst) {
        worst = std::fabs(ca.t[i] - cb.t[at]);
        if (where) *where = std::string(a.variable_name(v)) + " cell " + std::to_string(i);
      }
      for (size_t j = 0; j < count.size() && ++count[j] == ca.sizes[j]; ++j) count[j] = 0;
    }
  }
  return worst;
}

}  // namespace

namespace {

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

namespace {

// The copies in other formats give the BIF's tables, to the rounding with
// which they were written (3.43e-5 at most, in insurance's OtherCarCost).
// The XMLBIF copies list each table in the lexicographic order of the
// BIF's parents while their <GIVEN>s sometimes come in another order (in
// alarm, HREKG's are HR, ERRCAUTER against ERRCAUTER, HR, and the table
// follows the latter): there the parents are compared by place, which is
// the very comparison where the two orders agree.
TEST(NetworkFiles, OtherFormatsGiveTheBifTables) {
  NEED_NETWORKS();
  const std::map<std::string, std::string> asia_old = {
      {"visit_to_Asia", "asia"}, {"tuberculosis", "tub"}, {"tuberculos_or_cancer", "either"}, {"positive_XraY", "xray"},
      {"lung_cancer", "lung"},   {"smoking", "smoke"},    {"bronchitis", "bronc"},           {"dyspnoea", "dysp"}};
  // UAI numbers the variables in aGrUM's order of asia
  const std::map<std::string, std::string> asia_uai = {{"v0", "asia"}, {"v1", "smoke"}, {"v2", "bronc"},
                                                       {"v3", "lung"}, {"v4", "tub"},   {"v5", "either"},
                                                       {"v6", "dysp"}, {"v7", "xray"}};
  struct Copy {
    const char *file, *bif;
    const std::map<std::string, std::string> *rename;
    bool by_position = false;
  } copies[] = {
      {"other/bif-old/alarm.bif", "alarm", nullptr},       {"other/bif-old/asia.bif", "asia", &asia_old},
      {"other/bif-old/hailfinder.bif", "hailfinder", nullptr}, {"other/bif-old/insurance.bif", "insurance", nullptr},
      {"other/bif-old/Diabetes.bif", "diabetes", nullptr}, {"other/bif-old/Link.bif", "link", nullptr},
      {"other/bif-old/Munin1.bif", "munin1", nullptr},     {"other/bif-old/Pigs.bif", "pigs", nullptr},
      {"other/xmlbif/alarm.bifxml", "alarm", nullptr, true},     {"other/xmlbif/hailfinder.bifxml", "hailfinder", nullptr, true},
      {"other/xmlbif/Link.bifxml", "link", nullptr, true},       {"other/xmlbif/Munin1.bifxml", "munin1", nullptr, true},
      {"other/xmlbif/Pigs.bifxml", "pigs", nullptr, true},       {"other/net/alarm.net", "alarm", nullptr},
      {"other/uai/asia.uai", "asia", &asia_uai},
  };
  for (const Copy &c : copies) {
    SCOPED_TRACE(c.file);
    Parsed a, b;
    const std::string path = networks + "/" + c.file;
    parse(slurp(path), format_of(path), &a);
    ASSERT_TRUE(a.ok) << a.st.line << ":" << a.st.column << ": " << a.st.message;
    parse(slurp(networks + "/bif/" + c.bif + ".bif"), net::Format::bif, &b);
    ASSERT_TRUE(b.ok);
    std::string where;
    const double d =
        largest_difference(a.net, b.net, c.rename ? *c.rename : std::map<std::string, std::string>(), &where, c.by_position);
    EXPECT_GE(d, 0.0) << "the structure differs";
    EXPECT_LE(d, 3.5e-5) << where;
  }
}

}  // namespace

