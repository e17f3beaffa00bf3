// SPDX-License-Identifier: BSD-3-Clause
// The network writer and sampler: numbers that read back to their bits,
// the same text and cases on every target, the UAI and BIF layouts
// against an independent index computation, sampled frequencies against
// exact marginals, and the modules' handling of the network value.
#include "harness.h"
#include "network/parse_network.h"
#include "network/sample.h"
#include "network/write.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace potable;

namespace {

// A network held in vectors, described as the kernels take it.
struct Net {
  // desc() fills cpt only for this kind, so a Markov net hands over an empty cpt.
  NetKind kind = NetKind::bayes;
  std::vector<std::string> names;
  std::vector<std::vector<std::string>> states;
  std::vector<uint32_t> sizes;
  std::vector<std::vector<uint32_t>> domains;  // 0-based, a CPT's child first
  // Cells run with the first domain variable fastest. For tub, domain {1, 0}, cell 2 is tub in
  // state 0 with asia in state 1, which is 0.01.
  std::vector<std::vector<double>> tables;

  // Backing store for the pointers desc() hands out. It has to live in the Net, since NetDesc
  // holds only addresses.
  std::vector<NetText> name_refs, state_refs;
  std::vector<size_t> state_first, dom_first;
  std::vector<uint32_t> dom, cpt;
  std::vector<const double *> table_refs;

  // Rebuilds the backing vectors from the plain ones and points a NetDesc at them. The result
  // stays good only while this Net lives unchanged and desc() is not called again, because either
  // could move the storage.
  NetDesc desc() {
    NetDesc d{};
    name_refs.clear();
    state_refs.clear();
    // Offsets with one entry more than there are variables: the names of variable i's states are
    // state_refs[state_first[i]] up to, not including, state_refs[state_first[i + 1]]. Eight
    // two-state variables give 0, 2, 4, ..., 16.
    state_first.assign(1, 0);
    for (size_t i = 0; i < sizes.size(); ++i) {
      name_refs.push_back(ref(names[i]));
      for (auto &s : states[i]) state_refs.push_back(ref(s));
      state_first.push_back(state_refs.size());
    }
    dom.clear();
    // Same scheme for the scopes: the domains {0}, {1, 0}, {2} give 0, 1, 3, 4.
    dom_first.assign(1, 0);
    table_refs.clear();
    cpt.clear();
    for (size_t f = 0; f < domains.size(); ++f) {
      dom.insert(dom.end(), domains[f].begin(), domains[f].end());
      dom_first.push_back(dom.size());
      table_refs.push_back(tables[f].data());
      // Variable f's CPT is factor f. That holds because add() appends a variable and its factor
      // together, so a Bayes net must be built with each CPT's child equal to its own index.
      if (kind == NetKind::bayes) cpt.push_back(static_cast<uint32_t>(f));
    }
    d.kind = kind;
    d.name = ref(title);
    d.n = sizes.size();
    d.names = name_refs.data();
    d.sizes = sizes.data();
    d.state_first = state_first.data();
    d.states = state_refs.data();
    d.m = domains.size();
    d.dom_first = dom_first.data();
    d.dom = dom.data();
    d.tables = table_refs.data();
    d.cpt = cpt.data();
    return d;
  }
  // a variable with states s0, s1, ...
  void add(const std::string &name, uint32_t k, std::vector<uint32_t> domain, std::vector<double> t) {
    // Nothing is checked here: a domain may name variables that are added later, which the Markov
    // and cycle tests rely on. The new variable's index is the number of variables added before
    // it.
    names.push_back(name);
    states.emplace_back();
    for (uint32_t s = 0; s < k; ++s) states.back().push_back("s" + std::to_string(s));
    sizes.push_back(k);
    domains.push_back(std::move(domain));
    tables.push_back(std::move(t));
  }
  std::string title;

 private:
  // Points into the string without copying it. The last member is the width of a character in
  // bytes: 1 here, 2 for the uint16_t text in BifWords.
  static NetText ref(const std::string &s) { return {s.data(), static_cast<uint32_t>(s.size()), 1}; }
};

// The chest-clinic network, its CPTs as its BIF file gives them.
Net asia() {
  // The order of the calls fixes the indices 0 to 7. The domains below use them, and so do the
  // tests that pick out columns 1, 3 and 5.
  Net n;
  n.add("asia", 2, {0}, {0.01, 0.99});
  n.add("tub", 2, {1, 0}, {0.05, 0.95, 0.01, 0.99});
  n.add("smoke", 2, {2}, {0.5, 0.5});
  n.add("lung", 2, {3, 2}, {0.1, 0.9, 0.01, 0.99});
  n.add("bronc", 2, {4, 2}, {0.6, 0.4, 0.3, 0.7});
  // The pairs are the (lung, tub) columns (0,0), (1,0), (0,1), (1,1). State 0 is certain unless
  // both parents are in state 1, so this CPT is a logical or.
  n.add("either", 2, {5, 3, 1}, {1, 0, 1, 0, 1, 0, 0, 1});
  n.add("xray", 2, {6, 5}, {0.98, 0.02, 0.05, 0.95});
  n.add("dysp", 2, {7, 4, 5}, {0.9, 0.1, 0.7, 0.3, 0.8, 0.2, 0.1, 0.9});
  return n;
}

// Returning true lets the writer go on; SinkFailureReported covers the false case.
bool to_string_sink(void *ctx, const char *p, size_t n) {
  static_cast<std::string *>(ctx)->append(p, n);
  return true;
}

// Takes the Net by non-const reference because desc() refills its backing vectors. A failed write
// is recorded but does not stop the test, so the text may then be incomplete.
std::string written(Net &net, NetFormat f) {
  std::string text;
  const NetDesc d = net.desc();
  EXPECT_EQ(write_network(d, f, {to_string_sink, &text}).code, WriteStatus::ok);
  return text;
}

// Passing the last result as h carries the hash on, so many pieces hash as one stream. The hashes
// pinned in the tests depend on the starting value and the multiplier.
uint64_t fnv1a(const void *p, size_t n, uint64_t h = 1469598103934665603ull) {
  const unsigned char *b = static_cast<const unsigned char *>(p);
  for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
  return h;
}

// from_chars needs no terminator. The end pointer must land on e, so stray characters after a
// number fail the check.
double read_double(const char *b, const char *e) {
  double v = 0;
  const auto r = std::from_chars(b, e, v);
  EXPECT_EQ(r.ptr, e) << std::string(b, e);
  return v;
}

// Splits at any white space, so the layout tests that use it do not depend on where lines break.
std::vector<std::string> words(const std::string &text) {
  std::vector<std::string> w;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    size_t j = i;
    while (j < text.size() && !std::isspace(static_cast<unsigned char>(text[j]))) ++j;
    // j equals i only when white space ends the text. Without the test an empty last word would
    // shift the places counted from the end.
    if (j > i) w.push_back(text.substr(i, j - i));
    i = j;
  }
  return w;
}

}  // namespace

// ---- numbers ---------------------------------------------------------------

TEST(NetworkWrite, NumbersReadBackToTheirBits) {
  // Includes both zeros, the smallest and largest subnormals, the smallest normal and the largest
  // finite double. 9007199254740993 is 2^53 + 1, which no double holds, so it is already rounded
  // before it is written.
  std::vector<double> v = {0.0, -0.0, 1.0, 0.1, 1.0 / 3, 2.0 / 3, 0.5 - 1.1102230246251565e-17, 1e-300, 1e300,
                           4.9406564584124654e-324, 2.2250738585072009e-308, 2.2250738585072014e-308,
                           1.7976931348623157e308, 9007199254740993.0, 123456789012345678.0, 5e-5, 0.3};
  uint64_t x = 12345;
  for (int i = 0; i < 200000; ++i) {
    // every exponent, subnormals included, and some plain probabilities
    x += splitmix64_gamma;
    // The mask clears the sign bit. An exponent field of 0x7ff would be an infinity or a NaN, and
    // the next line leaves those out.
    const uint64_t b = splitmix64_mix(x) & 0x7fffffffffffffffull;
    if ((b >> 52) != 0x7ff) v.push_back(harness::from_bits(b));
    // The top 53 bits scaled by 2^-53 give a multiple of 2^-53 in [0, 1). Flipping the low bit of
    // x draws a word other than b from the same step.
    v.push_back(static_cast<double>(splitmix64_mix(x ^ 1) >> 11) * 0x1p-53);
  }
  // read back with the C library's strtod, correctly rounded on every
  // target (the 32-bit x86 std::from_chars of GCC 12 misreads a few values
  // far outside [0, 1])
  char buf[double_text_max + 1];
  size_t longest = 0;
  for (double d : v) {
    // put_double returns the end of its text. strtod needs a terminator, hence the extra byte in
    // buf. Comparing bits rather than values also tells -0 from 0.
    char *e = put_double(buf, d);
    *e = '\0';
    longest = std::max(longest, static_cast<size_t>(e - buf));
    ASSERT_TRUE(harness::same_bits(std::strtod(buf, nullptr), d)) << buf;
  }
  // 24 characters is a sign, 17 digits with a point, and an exponent such as e+308: 1 + 18 + 5.
  EXPECT_LE(longest, 24u);
}

TEST(NetworkWrite, SameTextOnEveryTarget) {
  // the texts of a fixed stream of doubles, hashed: a target whose
  // formatting differs anywhere changes the hash
  struct Case {
    double v;
    const char *text;
  } cases[] = {{0.1, "0.1"}, {1.0, "1"}, {0.0, "0"}, {1e-5, "1e-05"}, {4.9406564584124654e-324, "5e-324"},
               {0.49999999999999994, "0.49999999999999994"}, {1.7976931348623157e308, "1.7976931348623157e+308"},
               {123456.0, "123456"}, {0.000123, "0.000123"}};
  char buf[double_text_max];
  // The cases pin the choice of notation too: 0.000123 stays in fixed form, while 1e-5 takes an
  // exponent of at least two digits.
  for (const Case &c : cases) {
    char *e = put_double(buf, c.v);
    EXPECT_EQ(std::string(buf, e), c.text);
  }
  uint64_t h = 1469598103934665603ull, x = 99;
  for (int i = 0; i < 100000; ++i) {
    x += splitmix64_gamma;
    // The mask clears the sign and the lowest exponent bit, so the exponent field can never be all
    // ones. Every draw is finite, none has to be skipped, and exactly 100000 texts enter the hash.
    const uint64_t b = splitmix64_mix(x) & 0x7fefffffffffffffull;
    char *e = put_double(buf, harness::from_bits(b));
    h = fnv1a(buf, static_cast<size_t>(e - buf), h);
  }
  EXPECT_EQ(h, 0x8c2b84fa99c08786ull);
}

// ---- layouts ---------------------------------------------------------------

TEST(NetworkWrite, UaiBayesScopesAndOrder) {
  // a CPT whose parents are listed out of index order, with sizes that
  // tell every place apart
  Net n;
  n.add("a", 2, {0}, {0.25, 0.75});
  n.add("b", 3, {1}, {0.5, 0.25, 0.25});
  n.add("c", 4, {2}, {0.1, 0.2, 0.3, 0.4});
  std::vector<double> t(5 * 3 * 2 * 4);
  // All 120 cells differ, so a value written in the wrong place cannot pass by chance.
  for (size_t i = 0; i < t.size(); ++i) t[i] = static_cast<double>(i) + 0.5;
  n.add("d", 5, {3, 1, 0, 2}, t);  // parents b, a, c
  const std::vector<std::string> w = words(written(n, NetFormat::uai));
  // The kind, the number of variables, their sizes, the number of factors, then each scope led by
  // its length. The last scope, 4 1 0 2 3, keeps the parents in their listed order and moves the
  // child from first to last.
  const std::vector<std::string> head = {"BAYES", "4", "2", "3", "4", "5", "4", "1", "0", "1", "1", "1", "2",
                                         "4", "1", "0", "2", "3"};
  ASSERT_GE(w.size(), head.size());
  EXPECT_EQ(std::vector<std::string>(w.begin(), w.begin() + head.size()), head);
  // the last factor: 120 values, row-major over (b, a, c, d)
  const size_t at = w.size() - 121;
  // The factor's cell count and its 120 values end the text, so the count stands 121 words from
  // the end.
  ASSERT_EQ(w[at], "120");
  size_t pos = 0;
  for (uint32_t b = 0; b < 3; ++b)
    for (uint32_t a = 0; a < 2; ++a)
      for (uint32_t c = 0; c < 4; ++c)
        for (uint32_t d = 0; d < 5; ++d, ++pos) {
          const std::string &s = w[at + 1 + pos];
          // The table is indexed by its domain (d, b, a, c), first fastest, while the text runs
          // with d fastest and b slowest. For b = 1, a = 0, c = 0, d = 2 the text place is 42 and
          // the cell is 2 + 5 * 1 = 7, holding 7.5.
          EXPECT_EQ(read_double(s.data(), s.data() + s.size()), t[d + 5 * (b + 3 * (a + 2 * c))])
              << "b" << b << " a" << a << " c" << c << " d" << d;
        }
}

// Reversing the whole scope {2, 0, 1} to 1 0 2 makes the last variable the fastest, so the cells
// can be written in their stored order, 1 to 12.
TEST(NetworkWrite, UaiMarkovScopeReversed) {
  Net n;
  n.kind = NetKind::markov;
  n.add("x", 2, {2, 0, 1}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
  n.add("y", 3, {1}, {0.5, 0, 2});
  n.add("z", 2, {}, {});
  // add() always appends a factor as well. Dropping z's leaves three variables and two factors, so
  // the counts in the text differ.
  n.domains.pop_back();
  n.tables.pop_back();
  EXPECT_EQ(written(n, NetFormat::uai),
            "MARKOV\n3\n2 3 2\n2\n3 1 0 2\n1 1\n\n12\n 1 2 3 4 5 6 7 8 9 10 11 12\n\n3\n 0.5 0 2\n");
}

TEST(NetworkWrite, BifRowsLabelledFirstParentFastest) {
  Net n = asia();
  n.states.assign(8, {"yes", "no"});
  const std::string text = written(n, NetFormat::bif);
  // 85 is the length of the expected opening, which runs into the second variable so that the end
  // of the first block is covered.
  EXPECT_EQ(text.substr(0, 85), "network unknown {\n}\nvariable asia {\n  type discrete [ 2 ] { yes, no };\n}\nvariable tub");
  // The rows follow the table's own order, one column of two cells each: the second row, (no,
  // yes), is lung in state 1 and tub in state 0, cells 2 and 3.
  const char *either = "probability ( either | lung, tub ) {\n  (yes, yes) 1, 0;\n  (no, yes) 1, 0;\n"
                       "  (yes, no) 1, 0;\n  (no, no) 0, 1;\n}\n";
  EXPECT_NE(text.find(either), std::string::npos);
  EXPECT_NE(text.find("probability ( asia ) {\n  table 0.01, 0.99;\n}\n"), std::string::npos);
  EXPECT_NE(text.find("probability ( dysp | bronc, either ) {\n  (yes, yes) 0.9, 0.1;\n  (no, yes) 0.7, 0.3;\n"),
            std::string::npos);
}

TEST(NetworkWrite, BifWords) {
  struct Case {
    const char *name;
    bool ok;
  } cases[] = {{"a", true},     {"HR-BP_2.x", true}, {"1/2", true},  {"<=5", true}, {"", false},
               {"a b", false},  {"a,b", false},      {"a;", false},  {"(a", false}, {"a}", false},
               {"x|y", false},  {"\"q\"", false},    {"a//b", false}, {"a/*", false}, {"tab\t", false}};
  for (const Case &c : cases)
    EXPECT_EQ(bif_word_ok({c.name, static_cast<uint32_t>(std::strlen(c.name)), 1}), c.ok) << c.name;
  const uint16_t wide[] = {'p', 0xE9, ' '};
  // The length counts characters, not bytes. Two take in p and 0xE9, which pass; a third brings in
  // the space and is refused.
  EXPECT_TRUE(bif_word_ok({wide, 2, 2}));
  EXPECT_FALSE(bif_word_ok({wide, 3, 2}));
}

TEST(NetworkWrite, SinkFailureReported) {
  Net n = asia();
  const NetDesc d = n.desc();
  // This sink refuses every piece, so the write must end with write_failed instead of ok. It
  // ignores its context, which may therefore be null.
  const WriteStatus s = write_network(d, NetFormat::bif, {[](void *, const char *, size_t) { return false; }, nullptr});
  EXPECT_EQ(s.code, WriteStatus::write_failed);
}

// ---- sampling --------------------------------------------------------------

namespace {

// Runs the sampler into a vector laid out by columns: case r of variable v is x[v * cases + r].
// Given a status pointer it leaves the outcome to the caller; otherwise any code but ok fails the
// test.
std::vector<double> sampled(Net &net, size_t cases, uint64_t seed, SampleStatus *status = nullptr) {
  std::vector<double> x;
  const NetDesc d = net.desc();
  const SampleStatus s = sample_network(d, cases, seed, [&](size_t r, size_t c) {
    // States are numbered from 1 in the output, so a cell the sampler never wrote would still show
    // as -1. If this callback is not run, x stays empty.
    x.assign(r * c, -1.0);
    return x.data();
  });
  if (status) *status = s;
  else EXPECT_EQ(s.code, SampleStatus::ok);
  return x;
}

}  // namespace

TEST(NetworkSample, FrequenciesMatchExactMarginals) {
  Net n = asia();
  // the exact marginals, from the joint over all 256 states
  double marg[8] = {0};
  for (unsigned j = 0; j < 256; ++j) {
    unsigned s[8];
    // Bit v of j is the state of variable v, so j from 0 to 255 visits every joint state once.
    for (int v = 0; v < 8; ++v) s[v] = (j >> v) & 1;
    double p = 1;
    for (size_t v = 0; v < 8; ++v) {
      size_t idx = 0, stride = 1;
      for (uint32_t u : n.domains[v]) {
        // Same cell order as the tables: the child has stride 1, the first parent 2, the next 4.
        // For either in state 0 with lung and tub both in state 1 the cell is 0 + 2 + 4 = 6, which
        // holds 0.
        idx += s[u] * stride;
        stride *= 2;
      }
      p *= n.tables[v][idx];
    }
    for (int v = 0; v < 8; ++v)
      if (s[v] == 0) marg[v] += p;
  }
  const size_t cases = 100000;
  const std::vector<double> x = sampled(n, cases, 2027);
  for (size_t v = 0; v < 8; ++v) {
    size_t yes = 0;
    for (size_t r = 0; r < cases; ++r) {
      ASSERT_TRUE(x[v * cases + r] == 1 || x[v * cases + r] == 2);
      yes += x[v * cases + r] == 1;
    }
    // Standard error of a frequency over independent cases. For asia, 0.01 over 100000 cases gives
    // about 0.00031, so the bound is about 0.0016. The seed is fixed, so the outcome is the same
    // on each run.
    const double se = std::sqrt(marg[v] * (1 - marg[v]) / cases);
    EXPECT_LE(std::fabs(static_cast<double>(yes) / cases - marg[v]), 5 * se + 1e-12) << n.names[v];
  }
  // either is the logical or of lung and tub in every case
  for (size_t r = 0; r < cases; ++r)
    ASSERT_EQ(x[5 * cases + r] == 1, x[3 * cases + r] == 1 || x[1 * cases + r] == 1);
}

TEST(NetworkSample, ManyStatesAndUnnormalisedColumns) {
  // binary search above 16 states; a column drawn in proportion to its
  // cells; zero cells never drawn
  Net n;
  std::vector<double> t(40, 0.0);
  // The column sums to 4, not 1: state 3 has a quarter of the mass and state 30 the rest. They
  // come out as 4 and 31, counted from 1, and the zero cells before, between and after them must
  // never appear.
  t[3] = 1;
  t[30] = 3;
  t[39] = 0.0;
  n.add("x", 40, {0}, t);
  const size_t cases = 40000;
  const std::vector<double> x = sampled(n, cases, 5);
  size_t four = 0;
  for (double s : x) {
    ASSERT_TRUE(s == 4 || s == 31) << s;
    four += s == 4;
  }
  EXPECT_NEAR(static_cast<double>(four) / cases, 0.25, 5 * std::sqrt(0.25 * 0.75 / cases));
}

TEST(NetworkSample, DrawAtTheColumnsTotal) {
  // a target that rounding leaves at the total takes the last state with mass
  const double c[] = {0.5, 1.0, 1.0, 1.0};
  // The column passed in is cumulative. No entry exceeds the target 1.0, so the draw falls back to
  // the first entry that reaches the total, index 1, and not to the empty states 2 and 3.
  EXPECT_EQ(detail::draw_state(c, 4, 1.0), 1u);
  // A target equal to an entry goes to the next state: state 0 covers [0, 0.5) only.
  EXPECT_EQ(detail::draw_state(c, 4, 0.5), 1u);
  EXPECT_EQ(detail::draw_state(c, 4, 0.0), 0u);
  // Twenty states pass the limit of 16 above which the search is binary, so the same edge cases
  // are checked on that path.
  std::vector<double> big(20, 2.0);
  big[0] = 1.0;
  EXPECT_EQ(detail::draw_state(big.data(), 20, 2.0), 1u);
  EXPECT_EQ(detail::draw_state(big.data(), 20, 0.999), 0u);
}

TEST(NetworkSample, SameCasesOnEveryTargetAndPrefixStable) {
  Net n = asia();
  const std::vector<double> x = sampled(n, 10000, 7);
  EXPECT_EQ(fnv1a(x.data(), x.size() * sizeof(double)), 0xb9194bff5297d283ull);
  const std::vector<double> y = sampled(n, 100, 7);
  // Case r must not depend on how many cases are asked for. The strides differ, 100 against 10000,
  // because each variable's cases lie together.
  for (size_t v = 0; v < 8; ++v)
    for (size_t r = 0; r < 100; ++r) ASSERT_EQ(y[v * 100 + r], x[v * 10000 + r]);
  EXPECT_NE(sampled(n, 100, 8), y);
  // the generator as defined: SplitMix64 at counter 0 under seed 0's key
  // (0.6524484863740322, worked out apart from this code)
  EXPECT_EQ(harness::bits_of(sample_uniform(sample_key(0), 0)), 0x3fe4e0dba5e9a32full);
}

TEST(NetworkSample, CycleAndZeroColumn) {
  Net n;
  // Each variable is the other's parent, so no order puts parents before children.
  n.add("a", 2, {0, 1}, {1, 0, 0, 1});
  n.add("b", 2, {1, 0}, {1, 0, 0, 1});
  SampleStatus s;
  sampled(n, 10, 1, &s);
  EXPECT_EQ(s.code, SampleStatus::cycle);
  Net z;
  z.add("a", 2, {0}, {0.5, 0.5});
  // With a in state 1, column 1, both of b's cells are zero, so there is nothing to draw from. The
  // variable and column reported below count from 0.
  z.add("b", 2, {1, 0}, {1, 0, 0, 0});
  sampled(z, 100, 1, &s);
  EXPECT_EQ(s.code, SampleStatus::zero_column);
  EXPECT_EQ(s.var, 1u);
  EXPECT_EQ(s.col, 1u);
}

// ---- the modules -------------------------------------------------------------

namespace {

// The network value of a Net, as the host holds it.
harness::Array value_of(const Net &n) {
  using namespace harness;
  // mxSetCell takes over the array it is given, hence release() on what goes into a cell. Indices
  // in the value count from 1, while those in Net count from 0.
  const size_t v = n.sizes.size();
  Array names = cell(1, v), states = cell(1, v), factors = cell(1, n.domains.size()), parents = cell(1, v);
  std::vector<double> sizes, cpt;
  for (size_t i = 0; i < v; ++i) {
    mxSetCell(names.get(), i, text(n.names[i].c_str()).release());
    Array s = cell(1, n.states[i].size());
    for (size_t j = 0; j < n.states[i].size(); ++j) mxSetCell(s.get(), j, text(n.states[i][j].c_str()).release());
    mxSetCell(states.get(), i, s.release());
    sizes.push_back(n.sizes[i]);
    cpt.push_back(static_cast<double>(i + 1));
  }
  for (size_t f = 0; f < n.domains.size(); ++f) {
    std::vector<double> d, k;
    for (uint32_t u : n.domains[f]) {
      d.push_back(u + 1.0);
      k.push_back(n.sizes[u]);
    }
    Array dom = row(d), ks = row(k), t = col(n.tables[f]);
    mxSetCell(factors.get(), f, record({{"domain", dom.get()}, {"sizes", ks.get()}, {"T", t.get()}}).release());
    // A CPT's domain starts with its child, so the parents are the rest. Storing them at f again
    // relies on factor f belonging to variable f. For a Markov net the parents cells stay unset.
    if (n.kind == NetKind::bayes) mxSetCell(parents.get(), f, row(std::vector<double>(d.begin() + 1, d.end())).release());
  }
  Array kind = text(n.kind == NetKind::bayes ? "bayes" : "markov"), title = text(n.title.c_str());
  Array ks = row(sizes), cp = row(cpt);
  return record({{"kind", kind.get()}, {"name", title.get()}, {"names", names.get()}, {"states", states.get()},
                 {"sizes", ks.get()}, {"factors", factors.get()}, {"parents", parents.get()}, {"cpt", cp.get()}});
}

std::string file_text(const std::string &path) {
  std::string s;
  // Binary mode keeps the line ends as written. A file that cannot be opened gives an empty
  // string, which then fails the comparison with the expected text.
  if (std::FILE *f = std::fopen(path.c_str(), "rb")) {
    char buf[4096];
    size_t k;
    while ((k = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, k);
    std::fclose(f);
  }
  return s;
}

}  // namespace

TEST(NetworkModules, WriteThroughTheHost) {
  Net n = asia();
  n.states.assign(8, {"yes", "no"});
  n.title = "asia";
  harness::Array net = value_of(n);
  const std::string path = testing::TempDir() + "potable_asia.bif";
  harness::Array file = harness::text(path.c_str());
  ASSERT_TRUE(harness::succeeded(harness::call("network_write", {net.get(), file.get()})));
  n.title = "asia";
  std::string want = written(n, NetFormat::bif);
  EXPECT_EQ(file_text(path), want);
  // Removed before the second write, so that the next comparison cannot read this file again.
  std::remove(path.c_str());
  // UAI by the option, whatever the extension
  harness::Array opt = harness::text("format"), uai = harness::text("UAI");
  ASSERT_TRUE(harness::succeeded(harness::call("network_write", {net.get(), file.get(), opt.get(), uai.get()})));
  EXPECT_EQ(file_text(path), written(n, NetFormat::uai));
  std::remove(path.c_str());
}

TEST(NetworkModules, RefusedValues) {
  Net n = asia();
  harness::Array good = value_of(n);
  harness::Array file = harness::text((testing::TempDir() + "potable_refused.uai").c_str());
  struct Case {
    const char *name;
    const char *field;
    harness::Array value;
    const char *id;
  };
  std::vector<Case> cases;
  cases.push_back({"kind", "kind", harness::text("dag"), "notNetwork"});
  cases.push_back({"sizes too short", "sizes", harness::row({2, 2}), "notNetwork"});
  cases.push_back({"sizes not whole", "sizes", harness::row({2, 2, 2, 2, 2, 2, 2, 2.5}), "notNetwork"});
  // There are eight factors, so 9 is one past the last valid index.
  cases.push_back({"cpt out of range", "cpt", harness::row({1, 2, 3, 4, 5, 6, 7, 9}), "notNetwork"});
  cases.push_back({"names not a cell", "names", harness::row({1}), "notNetwork"});
  cases.push_back({"factors not a cell", "factors", harness::scalar(1), "notNetwork"});
  for (Case &c : cases) {
    // A fresh copy for each case keeps every value wrong in one field only. The case gives up its
    // array to the copy, so a case can be used once, and both modules are called on the same copy.
    harness::Array bad(mxDuplicateArray(good.get()));
    mxSetField(bad.get(), 0, c.field, c.value.release());
    for (const char *module : {"network_write", "network_sample"}) {
      harness::Array cases_n = harness::scalar(3);
      const harness::CallResult r = std::strcmp(module, "network_write") == 0
                                        ? harness::call(module, {bad.get(), file.get()})
                                        : harness::call(module, {bad.get(), cases_n.get()});
      EXPECT_TRUE(harness::raised(r, std::string("potable:") + module + ":" + c.id)) << c.name << " " << module;
    }
  }
  // a table cell that is NaN, named by factor and cell
  harness::Array bad(mxDuplicateArray(good.get()));
  mxArray *t = mxGetField(mxGetCell(mxGetField(bad.get(), 0, "factors"), 5), 0, "T");
  // Factor 5 and cell 6 here are factor 6 and cell 7 in the message, which counts from 1. The
  // write goes to the duplicate, so good is unchanged.
  mxGetPr(t)[6] = std::nan("");
  const harness::CallResult r = harness::call("network_sample", {bad.get(), harness::scalar(3).get()});
  EXPECT_TRUE(harness::raised(r, "potable:network_sample:badTable"));
  EXPECT_NE(r.error_text.find("factor 6 holds NaN at cell 7"), std::string::npos) << r.error_text;
}

TEST(NetworkModules, SampleThroughTheHost) {
  Net n = asia();
  harness::Array net = value_of(n);
  harness::Array cases = harness::scalar(500), seed = harness::scalar(11);
  const harness::CallResult r = harness::call("network_sample", {net.get(), cases.get(), seed.get()});
  ASSERT_TRUE(harness::succeeded(r));
  EXPECT_EQ(harness::dims(r.result()), (std::vector<size_t>{500, 8}));
  // Exact equality with the direct call under the same seed: the host path must change neither the
  // draws nor their order.
  EXPECT_EQ(harness::values(r.result()), sampled(n, 500, 11));
}

// The cases the Octave suite checks in both Octave builds: 1000 of alarm
// under seed 7, summed with weights 1, 2, ... over their column-major order.
TEST(NetworkSample, AlarmCasesAsInOctave) {
  std::FILE *f = std::fopen(POTABLE_NETWORKS_DIR "/bif/alarm.bif", "rb");
  if (!f) {
    // FAIL returns from the test, so the skip is reached only outside CI.
    if (std::getenv("CI")) FAIL() << "no networks in " POTABLE_NETWORKS_DIR;
    GTEST_SKIP() << "no networks in " POTABLE_NETWORKS_DIR;
  }
  std::string text;
  char buf[4096];
  for (size_t k; (k = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, k);
  std::fclose(f);
  net::Network read;
  net::Status st;
  ASSERT_TRUE(net::parse_network(text.data(), text.size(), net::Format::bif, &read, &st)) << st.message;
  Net n;
  for (size_t v = 0; v < read.variables(); ++v) {
    // The reader may number its factors apart from the variables. Adding them in variable order
    // makes factor v the CPT of variable v, as desc() assumes.
    const size_t g = static_cast<size_t>(read.cpt[v]);
    std::vector<uint32_t> d(read.domain(g), read.domain(g) + read.domain_size(g));
    n.add(read.variable_name(v), static_cast<uint32_t>(read.states(v)), d,
          std::vector<double>(read.table(g), read.table(g) + read.table_size(g)));
  }
  const std::vector<double> x = sampled(n, 1000, 7);
  double sum = 0;
  // Every term is a whole number and the total is far below 2^53, so the sum has no rounding and
  // can be compared exactly. The weights make it depend on where each state stands, not just on
  // how often it occurs.
  for (size_t i = 0; i < x.size(); ++i) sum += x[i] * static_cast<double>(i + 1);
  EXPECT_EQ(sum, 1385978839.0);
}
