// SPDX-License-Identifier: BSD-3-Clause
// Reading what the writer wrote gives the network read, bit for bit in
// every table: every file of the repository's BIF folder, through BIF and
// through UAI.  Native build only (about 20 MB of files).
#include "network/parse_network.h"
#include "network/write.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace potable;

namespace {

const std::string networks = POTABLE_NETWORKS_DIR;

std::string slurp(const std::string &path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// A parsed network as the writer takes it.
struct Described {
  std::vector<NetText> names, states;
  std::vector<uint32_t> sizes, dom, cpt;
  std::vector<size_t> state_first, dom_first;
  std::vector<const double *> tables;
  NetDesc desc{};

  explicit Described(const net::Network &n) {
    auto text = [](const char *s) { return NetText{s, static_cast<uint32_t>(std::strlen(s)), 1}; };
    state_first.push_back(0);
    for (size_t v = 0; v < n.variables(); ++v) {
      names.push_back(text(n.variable_name(v)));
      sizes.push_back(static_cast<uint32_t>(n.states(v)));
      for (size_t s = 0; s < n.states(v); ++s) states.push_back(text(n.state(v, s)));
      state_first.push_back(states.size());
      if (n.kind == net::Kind::bayes) cpt.push_back(static_cast<uint32_t>(n.cpt[v]));
    }
    dom_first.push_back(0);
    for (size_t f = 0; f < n.factors(); ++f) {
      for (size_t j = 0; j < n.domain_size(f); ++j) dom.push_back(static_cast<uint32_t>(n.domain(f)[j]));
      dom_first.push_back(dom.size());
      tables.push_back(n.table(f));
    }
    desc.kind = n.kind == net::Kind::bayes ? NetKind::bayes : NetKind::markov;
    desc.name = text(n.network_name());
    desc.n = sizes.size();
    desc.names = names.data();
    desc.sizes = sizes.data();
    desc.state_first = state_first.data();
    desc.states = states.data();
    desc.m = tables.size();
    desc.dom_first = dom_first.data();
    desc.dom = dom.data();
    desc.tables = tables.data();
    desc.cpt = cpt.data();
  }
};

bool append(void *ctx, const char *p, size_t n) {
  static_cast<std::string *>(ctx)->append(p, n);
  return true;
}

// The same variables, states (where both have names), CPTs and tables,
// every cell the same bits.
::testing::AssertionResult same_network(const net::Network &a, const net::Network &b, bool names) {
  if (a.variables() != b.variables() || a.factors() != b.factors() || a.kind != b.kind)
    return ::testing::AssertionFailure() << "counts differ";
  for (size_t v = 0; v < a.variables(); ++v) {
    if (a.states(v) != b.states(v)) return ::testing::AssertionFailure() << "states of variable " << v;
    if (names) {
      if (std::strcmp(a.variable_name(v), b.variable_name(v)) != 0)
        return ::testing::AssertionFailure() << "name of variable " << v;
      for (size_t s = 0; s < a.states(v); ++s)
        if (std::strcmp(a.state(v, s), b.state(v, s)) != 0)
          return ::testing::AssertionFailure() << "state " << s << " of " << a.variable_name(v);
    }
  }
  for (size_t v = 0; v < a.variables() && a.kind == net::Kind::bayes; ++v) {
    const size_t fa = static_cast<size_t>(a.cpt[v]), fb = static_cast<size_t>(b.cpt[v]);
    if (a.domain_size(fa) != b.domain_size(fb) ||
        std::memcmp(a.domain(fa), b.domain(fb), a.domain_size(fa) * sizeof(int32_t)) != 0)
      return ::testing::AssertionFailure() << "the CPT's domain of " << a.variable_name(v);
    if (a.table_size(fa) != b.table_size(fb) ||
        std::memcmp(a.table(fa), b.table(fb), a.table_size(fa) * sizeof(double)) != 0)
      return ::testing::AssertionFailure() << "the CPT of " << a.variable_name(v) << " differs";
  }
  return ::testing::AssertionSuccess();
}

}  // namespace

TEST(NetworkRoundTrip, EveryBifFileThroughBifAndUai) {
  const char *files[] = {"asia", "cancer", "earthquake", "survey", "sachs", "child", "alarm", "insurance",
                         "win95pts", "hailfinder", "hepar2", "andes", "pigs", "munin1", "water", "link", "munin",
                         "munin2", "munin3", "munin4", "pathfinder", "barley", "mildew", "diabetes"};
  for (const char *name : files) {
    const std::string text = slurp(networks + "/bif/" + name + ".bif");
    if (text.empty() && !std::getenv("CI")) GTEST_SKIP() << "no networks in " << networks;
    ASSERT_FALSE(text.empty()) << name;
    net::Network read;
    net::Status st;
    ASSERT_TRUE(net::parse_network(text.data(), text.size(), net::Format::bif, &read, &st)) << name << st.message;
    const Described d(read);
    for (NetFormat f : {NetFormat::bif, NetFormat::uai}) {
      std::string out;
      ASSERT_EQ(write_network(d.desc, f, {append, &out}).code, WriteStatus::ok);
      net::Network again;
      net::Status st2;
      ASSERT_TRUE(net::parse_network(out.data(), out.size(), f == NetFormat::bif ? net::Format::bif : net::Format::uai,
                                     &again, &st2))
          << name << (f == NetFormat::bif ? ".bif" : ".uai") << ": " << st2.message << " at line " << st2.line;
      EXPECT_TRUE(same_network(read, again, f == NetFormat::bif)) << name << (f == NetFormat::bif ? " bif" : " uai");
      if (f == NetFormat::bif) {
        EXPECT_STREQ(again.network_name(), read.network_name()) << name;
      }
    }
  }
}
