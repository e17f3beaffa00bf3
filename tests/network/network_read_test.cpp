// SPDX-License-Identifier: BSD-3-Clause
// The network readers, called directly: the real networks' counts and
// tables across formats, small fixtures for each layout rule, and a table
// of bad files, each with one fault, its identifier and its place.  Then
// network_read through the embedded host.
#include "network/parse_network.h"
#include "network/read_file.h"
#include "harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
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

// ---- small fixtures ---------------------------------------------------------

namespace {

// Each fixture has one fault; '@' marks where the reader must place it (the
// mark is taken out before parsing).
struct Bad {
  const char *what;
  net::Format format;
  const char *text;
  const char *reason;
};

const char *const two = "variable a { type discrete [ 2 ] { x, y }; }\n";

const Bad bad_files[] = {
    {"a statement without its ';'", net::Format::bif, "variable a {\n  type discrete [ 2 ] { x, y }\n@}\n", "syntax"},
    {"an unknown block", net::Format::bif, "network n { }\n@varible a { }\n", "syntax"},
    {"a comment that does not end", net::Format::bif, "variable a { type discrete [ 2 ] { x, y }; }\n@/* no end", "syntax"},
    {"a quoted name that does not end", net::Format::bif, "variable @\"a { type", "syntax"},
    {"a word where a number goes", net::Format::bif, "variable a { type discrete [ 2 ] { x, y }; }\nprobability ( a ) { table 0.5, @x; }\n", "syntax"},
    {"more states listed than declared", net::Format::bif, "variable a { type discrete [ @3 ] { x, y }; }\n", "stateCount"},
    {"a table of an undeclared variable", net::Format::bif, "variable a { type discrete [ 2 ] { x, y }; }\nprobability ( @b ) { table 0.5, 0.5; }\n", "unknownVariable"},
    {"an undeclared parent", net::Format::bif, "variable a { type discrete [ 2 ] { x, y }; }\nprobability ( a | @b ) { table 0.5, 0.5; }\n", "unknownVariable"},
    {"a row with an unknown state", net::Format::bif,
     "variable a { type discrete [ 2 ] { x, y }; }\nvariable b { type discrete [ 2 ] { x, y }; }\n"
     "probability ( a ) { table 0.5, 0.5; }\nprobability ( b | a ) { (x) 0.5, 0.5; (@z) 0.5, 0.5; }\n", "unknownState"},
    {"a variable declared twice", net::Format::bif, "variable a { type discrete [ 2 ] { x, y }; }\nvariable @a { type discrete [ 2 ] { x, y }; }\n", "duplicateName"},
    {"a state listed twice", net::Format::bif, "variable a { type discrete [ 2 ] { x, @x }; }\n", "duplicateName"},
    {"a parent listed twice", net::Format::bif,
     "variable a { type discrete [ 2 ] { x, y }; }\nvariable b { type discrete [ 2 ] { x, y }; }\n"
     "probability ( b | a, a ) @{ table 1, 0, 1, 0, 1, 0, 1, 0; }\n", "duplicateName"},
    {"two tables for one variable", net::Format::bif,
     "variable a { type discrete [ 2 ] { x, y }; }\nprobability ( a ) { table 0.5, 0.5; }\nprobability ( a ) @{ table 0.5, 0.5; }\n", "duplicateCpt"},
    {"a row listed twice", net::Format::bif,
     "variable a { type discrete [ 2 ] { x, y }; }\nvariable b { type discrete [ 2 ] { x, y }; }\n"
     "probability ( a ) { table 0.5, 0.5; }\nprobability ( b | a ) { (x) 0.5, 0.5; @(x) 0.5, 0.5; }\n", "duplicateEntry"},
    {"a table too short", net::Format::bif, "variable a { type discrete [ 2 ] { x, y }; }\nprobability ( a ) { @table 1; }\n", "tableLength"},
    {"a row too long", net::Format::bif,
     "variable a { type discrete [ 2 ] { x, y }; }\nvariable b { type discrete [ 2 ] { x, y }; }\n"
     "probability ( a ) { table 0.5, 0.5; }\nprobability ( b | a ) { @(x) 0.5, 0.25, 0.25; (y) 0.5, 0.5; }\n", "tableLength"},
    {"a parent configuration left out", net::Format::bif,
     "variable a { type discrete [ 2 ] { x, y }; }\nvariable b { type discrete [ 2 ] { x, y }; }\n"
     "probability ( a ) { table 0.5, 0.5; }\nprobability ( b | a ) { (x) 0.5, 0.5; @}\n", "tableLength"},
    {"a variable without a table", net::Format::bif,
     "variable a { type discrete [ 2 ] { x, y }; }\nvariable @b { type discrete [ 2 ] { x, y }; }\nprobability ( a ) { table 0.5, 0.5; }\n", "missingCpt"},
    {"parents in a cycle", net::Format::bif,
     "variable a { type discrete [ 2 ] { x, y }; }\nvariable b { type discrete [ 2 ] { x, y }; }\n"
     "probability ( a | b ) @{ table 1, 0, 0, 1; }\nprobability ( b | a ) { table 1, 0, 0, 1; }\n", "cycle"},
    {"a negative probability", net::Format::bif, "variable a { type discrete [ 2 ] { x, y }; }\nprobability ( a ) { table @-0.5, 1.5; }\n", "badProbability"},
    {"a NaN probability", net::Format::bif, "variable a { type discrete [ 2 ] { x, y }; }\nprobability ( a ) { table 0.5, @nan; }\n", "badProbability"},
    {"an infinite probability", net::Format::bif, "variable a { type discrete [ 2 ] { x, y }; }\nprobability ( a ) { table 0.5, @inf; }\n", "badProbability"},
    {"XMLBIF: a tag that does not end", net::Format::xmlbif, "<BIF><NETWORK>\n<VARIABLE TYPE=\"nature\">@<NAME a</NAME>", "syntax"},
    {"XMLBIF: a closing tag of another element", net::Format::xmlbif, "<BIF><NETWORK>\n<VARIABLE><NAME>a@</OUTCOME>", "syntax"},
    {"XMLBIF: an unknown parent", net::Format::xmlbif,
     "<BIF><NETWORK><VARIABLE><NAME>a</NAME><OUTCOME>x</OUTCOME></VARIABLE>\n"
     "<DEFINITION><FOR>a</FOR>@<GIVEN>b</GIVEN><TABLE>1</TABLE></DEFINITION></NETWORK></BIF>", "unknownVariable"},
    {"XMLBIF: a table too long", net::Format::xmlbif,
     "<BIF><NETWORK><VARIABLE><NAME>a</NAME><OUTCOME>x</OUTCOME><OUTCOME>y</OUTCOME></VARIABLE>\n"
     "<DEFINITION><FOR>a</FOR>@<TABLE>0.5 0.25 0.25</TABLE></DEFINITION></NETWORK></BIF>", "tableLength"},
    {"XMLBIF: a decision variable", net::Format::xmlbif, "<BIF><NETWORK>@<VARIABLE TYPE=\"decision\"><NAME>a</NAME>", "unsupported"},
    {"NET: a potential without data", net::Format::net,
     "net { }\nnode a { states = ( \"x\" \"y\" ); }\n@potential ( a ) { }\n", "tableLength"},
    {"NET: data too short", net::Format::net,
     "net { }\nnode a { states = ( \"x\" \"y\" ); }\npotential ( a ) { @data = ( 1 ); }\n", "tableLength"},
    {"NET: two variables before '|'", net::Format::net,
     "net { }\nnode a { states = ( \"x\" \"y\" ); }\nnode b { states = ( \"x\" \"y\" ); }\npotential ( a @b ) { }\n", "syntax"},
    {"UAI: no kind", net::Format::uai, "@BAYESIAN\n1\n2\n1\n1 0\n2 0.5 0.5\n", "syntax"},
    {"UAI: a variable number out of range", net::Format::uai, "BAYES\n1\n2\n1\n1 @1\n2 0.5 0.5\n", "unknownVariable"},
    {"UAI: a table too long", net::Format::uai, "MARKOV\n1\n2\n1\n1 0\n@3 0.5 0.5 0.5\n", "tableLength"},
    {"UAI: a variable without a CPT", net::Format::uai, "BAYES\n2\n2 2\n1\n1 0\n2 0.5 0.5\n", "missingCpt"},
    {"UAI: the file ends in a table", net::Format::uai, "MARKOV\n1\n2\n1\n1 0\n2 0.5 @", "syntax"},
    {"UAI: a negative value", net::Format::uai, "MARKOV\n1\n2\n1\n1 0\n2 0.5 @-1\n", "badProbability"},
};

TEST(BadFiles, EachFaultHasItsIdentifierLineAndColumn) {
  for (const Bad &b : bad_files) {
    SCOPED_TRACE(b.what);
    std::string text = b.text;
    const size_t mark = text.find('@');
    uint32_t line = 1, column = 1;
    if (mark != std::string::npos) {
      text.erase(mark, 1);
      for (size_t i = 0; i < mark; ++i) {
        if (text[i] == '\n') {
          ++line;
          column = 1;
        } else {
          ++column;
        }
      }
    }
    Parsed p;
    parse(text, b.format, &p);
    ASSERT_FALSE(p.ok);
    EXPECT_STREQ(p.st.reason, b.reason) << p.st.message;
    if (mark != std::string::npos) {
      EXPECT_EQ(p.st.line, line) << p.st.message;
      EXPECT_EQ(p.st.column, column) << p.st.message;
    }
    EXPECT_GT(std::strlen(p.st.message), 10u);
  }
}

// What the messages say: the culprit by name, and what was expected.
TEST(BadFiles, MessagesNameTheCulprit) {
  struct Case {
    const Bad *bad;
    const char *says;
  } cases[] = {
      {&bad_files[0], "expected ';', got '}'"},
      {&bad_files[8], "variable 'a' has no state 'z'"},
      {&bad_files[17], "variable 'b' has no probability table"},
      {&bad_files[18], "'a' <- 'b' <- 'a'"},
  };
  for (const Case &c : cases) {
    std::string text = c.bad->text;
    text.erase(std::remove(text.begin(), text.end(), '@'), text.end());
    Parsed p;
    parse(text, c.bad->format, &p);
    EXPECT_NE(std::string(p.st.message).find(c.says), std::string::npos) << p.st.message;
  }
}

// A column that does not sum to 1 is kept as written, its variable listed.
TEST(BadFiles, AnUnnormalizedColumnIsKeptAndNamed) {
  Parsed p;
  parse(std::string(two) + "variable b { type discrete [ 2 ] { x, y }; }\n"
                           "probability ( a ) { table 0.5, 0.5000001; }\n"
                           "probability ( b | a ) { (x) 0.5, 0.5; (y) 0.5, 0.6; }\n",
        net::Format::bif, &p);
  ASSERT_TRUE(p.ok) << p.st.message;
  ASSERT_EQ(p.net.unnormalized.size(), 1u);  // a's column is within 1e-6
  EXPECT_EQ(p.net.unnormalized[0], 1);
  EXPECT_EQ(p.net.table(static_cast<size_t>(p.net.cpt[1]))[3], 0.6);
}

// A table bigger than the reader's limit is refused before it is made.
TEST(BadFiles, ATableBeyondTheLimitIsRefused) {
  std::string text;
  for (int i = 0; i < 12; ++i) text += "variable v" + std::to_string(i) + " { type discrete [ 4 ] { a, b, c, d }; }\n";
  text += "probability ( v0 | v1, v2, v3, v4, v5, v6, v7, v8, v9, v10, v11 ) { default 0.25, 0.25, 0.25, 0.25; }\n";
  Parsed p;
  net::Limits limits;
  limits.max_cells = 1000000;
  parse(text, net::Format::bif, &p, limits);
  ASSERT_FALSE(p.ok);
  EXPECT_STREQ(p.st.reason, "tooLarge");
}

}  // namespace

namespace {

// ---- the layout of every format's tables -----------------------------------

// P(c | a, b) with a of 2 states, b of 3, c of 2: column (a, b) is
// [p, 1 - p], p = (1 + a + 2b) / 8, so every column differs.
double p_of(int a, int b) { return (1 + a + 2 * b) / 8.0; }

std::string fixture(net::Format f) {
  const char *as[] = {"a0", "a1"}, *bs[] = {"b0", "b1", "b2"};
  std::ostringstream o;
  o.precision(17);
  switch (f) {
    case net::Format::bif:
      // rows in a shuffled order for c; b given whole
      o << "network fixture { }\nvariable a { type discrete [ 2 ] { a0, a1 }; }\n"
           "variable b { type discrete [ 3 ] { b0, b1, b2 }; }\nvariable c { type discrete [ 2 ] { c0, c1 }; }\n"
           "probability ( a ) { table 0.25, 0.75; }\nprobability ( b ) { table 0.125, 0.375, 0.5; }\n"
           "probability ( c | a, b ) {\n";
      for (int b : {2, 0, 1})
        for (int a : {1, 0}) o << "  (" << as[a] << ", " << bs[b] << ") " << p_of(a, b) << ", " << 1 - p_of(a, b) << ";\n";
      o << "}\n";
      break;
    case net::Format::xmlbif:
      o << "<?xml version=\"1.0\"?>\n<!-- lower-case tags -->\n<bif version=\"0.3\"><network><name>fixture</name>\n"
           "<variable type=\"nature\"><name>a</name><outcome>a0</outcome><outcome>a1</outcome></variable>\n"
           "<variable type=\"nature\"><name>b</name><outcome>b0</outcome><outcome>b1</outcome><outcome>b2</outcome></variable>\n"
           "<variable type=\"nature\"><name> c </name><outcome>c0</outcome><outcome>c1</outcome></variable>\n"
           "<definition><for>a</for><table>0.25 0.75</table></definition>\n"
           "<definition><for>b</for><table>0.125 0.375 0.5</table></definition>\n"
           "<definition><for>c</for><given>a</given><given>b</given><table>";
      for (int a = 0; a < 2; ++a)
        for (int b = 0; b < 3; ++b) o << p_of(a, b) << " " << 1 - p_of(a, b) << " ";
      o << "</table></definition></network></bif>\n";
      break;
    case net::Format::net:
      o << "net { name = \"fixture\"; }\nnode a { label = \"\"; states = ( \"a0\" \"a1\" ); }\n"
           "node b { states = ( \"b0\" \"b1\" \"b2\" ); position = (10 20); }\nnode c { states = ( \"c0\" \"c1\" ); }\n"
           "potential ( a ) { data = ( 0.25 0.75 ); }\npotential ( b ) { data = ( 0.125 0.375 0.5 ); }\n"
           "potential ( c | a b ) { data = (";
      for (int a = 0; a < 2; ++a) {
        o << "(";
        for (int b = 0; b < 3; ++b) o << "(" << p_of(a, b) << " " << 1 - p_of(a, b) << ")";
        o << ")";
      }
      o << "); % the child fastest\n}\n";
      break;
    default:
      // c's CPT first: UAI lists factors in any order
      o << "BAYES\n3\n2 3 2\n3\n3 0 1 2\n1 0\n1 1\n\n12\n";
      for (int a = 0; a < 2; ++a)
        for (int b = 0; b < 3; ++b) o << p_of(a, b) << " " << 1 - p_of(a, b) << "\n";
      o << "2 0.25 0.75\n3 0.125 0.375 0.5\n";
      break;
  }
  return o.str();
}

TEST(Layout, EveryFormatGivesTheChildFirstThenTheParentsInTheFilesOrder) {
  for (net::Format f : {net::Format::bif, net::Format::xmlbif, net::Format::net, net::Format::uai}) {
    SCOPED_TRACE(net::format_name(f));
    Parsed p;
    parse(fixture(f), f, &p);
    ASSERT_TRUE(p.ok) << p.st.line << ":" << p.st.column << ": " << p.st.message;
    const net::Network &n = p.net;
    ASSERT_EQ(n.variables(), 3u);
    ASSERT_EQ(n.factors(), 3u);
    EXPECT_EQ(n.unnormalized.size(), 0u);
    const size_t c = static_cast<size_t>(n.cpt[2]);
    ASSERT_EQ(n.domain_size(c), 3u);
    EXPECT_EQ(n.domain(c)[0], 2);
    EXPECT_EQ(n.domain(c)[1], 0);
    EXPECT_EQ(n.domain(c)[2], 1);
    ASSERT_EQ(n.table_size(c), 12u);
    for (int a = 0; a < 2; ++a)
      for (int b = 0; b < 3; ++b) {
        EXPECT_EQ(n.table(c)[0 + 2 * (a + 2 * b)], p_of(a, b)) << a << b;
        EXPECT_EQ(n.table(c)[1 + 2 * (a + 2 * b)], 1 - p_of(a, b)) << a << b;
      }
    EXPECT_EQ(n.table(static_cast<size_t>(n.cpt[1]))[2], 0.5);
    if (f == net::Format::uai) {
      EXPECT_STREQ(n.variable_name(1), "v1");
      EXPECT_STREQ(n.state(1, 2), "s2");
      EXPECT_STREQ(n.network_name(), "");
    } else {
      EXPECT_STREQ(n.variable_name(2), "c");
      EXPECT_STREQ(n.state(1, 2), "b2");
      EXPECT_STREQ(n.network_name(), "fixture");
    }
  }
}

// BIF's other ways of giving a table: whole (the child slowest, the last
// parent fastest), and rows with a default for the rest.
TEST(Layout, BifWholeTablesAndDefaultRows) {
  std::ostringstream whole, partial;
  const std::string head =
      "variable a { type discrete [ 2 ] { a0, a1 }; }\nvariable b { type discrete [ 3 ] { b0, b1, b2 }; }\n"
      "variable c { type discrete [ 2 ] { c0, c1 }; }\nprobability ( a ) { table 0.25 0.75 ; }\n"
      "probability ( b ) { table 0.125, 0.375, 0.5; }\n";
  whole << head << "probability ( c | a, b ) { table";
  for (int c = 0; c < 2; ++c)
    for (int a = 0; a < 2; ++a)
      for (int b = 0; b < 3; ++b) whole << " " << (c ? 1 - p_of(a, b) : p_of(a, b));
  whole << "; }\n";
  partial << head << "probability ( c | a, b ) { default 0.5, 0.5; (a1, b2) 0.75, 0.25; property x = 1; }\n";
  Parsed w, d;
  parse(whole.str(), net::Format::bif, &w);
  parse(partial.str(), net::Format::bif, &d);
  ASSERT_TRUE(w.ok) << w.st.message;
  ASSERT_TRUE(d.ok) << d.st.message;
  const double *tw = w.net.table(2), *td = d.net.table(2);
  for (int a = 0; a < 2; ++a)
    for (int b = 0; b < 3; ++b) {
      EXPECT_EQ(tw[2 * (a + 2 * b)], p_of(a, b));
      EXPECT_EQ(tw[1 + 2 * (a + 2 * b)], 1 - p_of(a, b));
      EXPECT_EQ(td[2 * (a + 2 * b)], a == 1 && b == 2 ? 0.75 : 0.5);
    }
}

// UAI MARKOV: factors as the file lists them, each over its scope reversed
// (so the table stays as written), no CPTs.
TEST(Layout, UaiMarkovKeepsTheFactors) {
  Parsed p;
  parse("MARKOV\n3\n2 3 2\n3\n2 0 1\n1 2\n2 2 1\n6 1 2 3 4 5 6\n2 7 8\n6 0.5 0 2 1e300 +3 1E-04\n", net::Format::uai, &p);
  ASSERT_TRUE(p.ok) << p.st.message;
  const net::Network &n = p.net;
  EXPECT_EQ(n.kind, net::Kind::markov);
  ASSERT_EQ(n.factors(), 3u);
  for (size_t v = 0; v < 3; ++v) EXPECT_EQ(n.cpt[v], -1);
  const std::vector<std::vector<int32_t>> domains = {{1, 0}, {2}, {1, 2}};
  const std::vector<std::vector<double>> tables = {{1, 2, 3, 4, 5, 6}, {7, 8}, {0.5, 0, 2, 1e300, 3, 1e-4}};
  for (size_t f = 0; f < 3; ++f) {
    EXPECT_EQ(std::vector<int32_t>(n.domain(f), n.domain(f) + n.domain_size(f)), domains[f]);
    EXPECT_EQ(std::vector<double>(n.table(f), n.table(f) + n.table_size(f)), tables[f]);
  }
  EXPECT_EQ(n.unnormalized.size(), 0u);  // factors need not sum to 1
}

// Numbers written with %.17g read back to the same bits, whatever their size.
TEST(Layout, SeventeenDigitsReadBackExactly) {
  std::vector<double> v = {0.1, 1.0 / 3, 5e-324, 2.2250738585072014e-308, 1e-300, 0.9999999999999999, 1.7976931348623157e308, 0};
  uint64_t x = 0x9E3779B97F4A7C15ull;
  for (int i = 0; i < 2000; ++i) {
    x ^= x << 13, x ^= x >> 7, x ^= x << 17;
    double d;
    const uint64_t bits = x & 0x7FFFFFFFFFFFFFFFull;
    std::memcpy(&d, &bits, sizeof d);
    if (std::isfinite(d)) v.push_back(d);
  }
  std::string text = "MARKOV\n1\n" + std::to_string(v.size()) + "\n1\n1 0\n" + std::to_string(v.size()) + "\n";
  for (double d : v) {
    char b[32];
    std::snprintf(b, sizeof b, "%.17g ", d);
    text += b;
  }
  Parsed p;
  parse(text, net::Format::uai, &p);
  ASSERT_TRUE(p.ok) << p.st.message;
  ASSERT_EQ(p.net.table_size(0), v.size());
  for (size_t i = 0; i < v.size(); ++i) ASSERT_TRUE(harness::same_bits(p.net.table(0)[i], v[i])) << i << " " << v[i];
}

// Names as the files give them: quoted, with spaces, with entities.
TEST(Layout, NamesAsTheFilesGiveThem) {
  Parsed b, x;
  parse("network \"my net\" { property x = y; }\nvariable \"a b\" { // a comment\n type discrete[2] { \"x y\" \">=7.5\" }; }\n"
        "probability ( \"a b\" ) { table 0.5 0.5; }\n",
        net::Format::bif, &b);
  ASSERT_TRUE(b.ok) << b.st.message;
  EXPECT_STREQ(b.net.network_name(), "my net");
  EXPECT_STREQ(b.net.variable_name(0), "a b");
  EXPECT_STREQ(b.net.state(0, 1), ">=7.5");
  parse("<BIF><NETWORK><NAME>n</NAME><VARIABLE><NAME>a&amp;b</NAME><OUTCOME>&lt;5</OUTCOME><OUTCOME>&#x263A;</OUTCOME>"
        "<PROPERTY>p</PROPERTY></VARIABLE><DEFINITION><FOR>a&amp;b</FOR><TABLE>1 0</TABLE></DEFINITION></NETWORK></BIF>",
        net::Format::xmlbif, &x);
  ASSERT_TRUE(x.ok) << x.st.message;
  EXPECT_STREQ(x.net.variable_name(0), "a&b");
  EXPECT_STREQ(x.net.state(0, 0), "<5");
  EXPECT_STREQ(x.net.state(0, 1), "\xE2\x98\xBA");
}

// ---- network_read through the host ----------------------------------------

using harness::call;
using harness::raised;
using harness::succeeded;
using harness::text;

std::string host_text(const mxArray *a) {
  std::string s;
  const uint16_t *c = static_cast<const uint16_t *>(mxGetData(a));
  for (size_t i = 0; i < mxGetNumberOfElements(a); ++i) s += static_cast<char>(c[i]);
  return s;
}

std::string temp_file(const std::string &name, const std::string &content) {
  const std::string path = ::testing::TempDir() + name;
  std::ofstream(path, std::ios::binary) << content;
  return path;
}

std::string reported(const std::string &id) { return POTABLE_HOST_HAS_IDENTIFIERS ? id : std::string(); }

TEST(NetworkRead, MakesTheNetworkValue) {
  const std::string path = temp_file("fixture.bif", fixture(net::Format::bif));
  harness::Array file = text(path.c_str());
  const harness::CallResult r = call("network_read", {file.get()});
  ASSERT_TRUE(succeeded(r));
  const mxArray *v = r.result();
  const char *fields[] = {"kind", "name", "names", "states", "sizes", "factors", "parents", "cpt"};
  ASSERT_EQ(mxGetNumberOfFields(v), 8);
  for (int i = 0; i < 8; ++i) EXPECT_STREQ(mxGetFieldNameByNumber(v, i), fields[i]);
  EXPECT_EQ(host_text(mxGetField(v, 0, "kind")), "bayes");
  EXPECT_EQ(host_text(mxGetField(v, 0, "name")), "fixture");
  EXPECT_EQ(host_text(mxGetCell(mxGetField(v, 0, "names"), 2)), "c");
  EXPECT_EQ(host_text(mxGetCell(mxGetCell(mxGetField(v, 0, "states"), 1), 2)), "b2");
  EXPECT_EQ(harness::values(mxGetField(v, 0, "sizes")), (std::vector<double>{2, 3, 2}));
  EXPECT_EQ(harness::values(mxGetField(v, 0, "cpt")), (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(harness::dims(mxGetCell(mxGetField(v, 0, "parents"), 0)), (std::vector<size_t>{1, 0}));
  EXPECT_EQ(harness::values(mxGetCell(mxGetField(v, 0, "parents"), 2)), (std::vector<double>{1, 2}));
  const mxArray *c = mxGetCell(mxGetField(v, 0, "factors"), 2);
  EXPECT_EQ(harness::values(mxGetField(c, 0, "domain")), (std::vector<double>{3, 1, 2}));
  EXPECT_EQ(harness::values(mxGetField(c, 0, "sizes")), (std::vector<double>{2, 2, 3}));
  EXPECT_EQ(harness::dims(mxGetField(c, 0, "T")), (std::vector<size_t>{2, 2, 3}));
  EXPECT_EQ(harness::values(mxGetField(c, 0, "T"))[2 * (1 + 2 * 2)], p_of(1, 2));
  const mxArray *a = mxGetCell(mxGetField(v, 0, "factors"), 0);
  EXPECT_EQ(harness::dims(mxGetField(a, 0, "T")), (std::vector<size_t>{2, 1}));
}

TEST(NetworkRead, MarkovFromUai) {
  const std::string path = temp_file("fixture.model", "MARKOV\n2\n2 3\n1\n2 0 1\n6 1 2 3 4 5 6\n");
  harness::Array file = text(path.c_str()), option = text("format"), uai = text("UAI");
  const harness::CallResult r = call("network_read", {file.get(), option.get(), uai.get()});
  ASSERT_TRUE(succeeded(r));
  const mxArray *v = r.result();
  EXPECT_EQ(host_text(mxGetField(v, 0, "kind")), "markov");
  EXPECT_EQ(harness::values(mxGetField(v, 0, "cpt")), (std::vector<double>{0, 0}));
  const mxArray *f = mxGetCell(mxGetField(v, 0, "factors"), 0);
  EXPECT_EQ(harness::values(mxGetField(f, 0, "domain")), (std::vector<double>{2, 1}));
  EXPECT_EQ(harness::dims(mxGetField(f, 0, "T")), (std::vector<size_t>{3, 2}));
}

TEST(NetworkRead, ErrorsNameTheFileAndThePlace) {
  const std::string bad = temp_file("bad.bif", "variable a { type discrete [ 2 ] { x, y }; }\nprobability ( b ) { }\n");
  const std::string unnormalized = temp_file("sum.bif", std::string(two) + "probability ( a ) { table 0.5, 0.6; }\n");
  const std::string missing = ::testing::TempDir() + "no-such-file.bif";
  harness::Array f_bad = text(bad.c_str()), f_missing = text(missing.c_str()), f_sum = text(unnormalized.c_str());
  harness::Array f_ext = text("network.txt"), num = harness::scalar(1), fmt = text("format"), what = text("dsl");
  harness::Array evid = text("evidence");
  struct Case {
    const char *what;
    std::vector<const mxArray *> in;
    const char *id, *says;
  } cases[] = {
      {"a bad file", {f_bad.get()}, "potable:network_read:unknownVariable", ":2:15: unknown variable 'b'"},
      {"a missing file", {f_missing.get()}, "potable:network_read:cannotRead", "cannot open the file"},
      {"no format", {f_ext.get()}, "potable:network_read:badFormat", "network.txt: no format"},
      {"an unknown format", {f_bad.get(), fmt.get(), what.get()}, "potable:network_read:badFormat", "\"uai\""},
      {"an option alone", {f_bad.get(), fmt.get()}, "potable:network_read:badOption", "pairs"},
      {"the evidence option", {f_bad.get(), evid.get(), f_bad.get()}, "potable:network_read:badOption", "network_evidence"},
      {"a number for a name", {num.get()}, "potable:network_read:badFile", "char row"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const harness::CallResult r = call("network_read", c.in);
    EXPECT_TRUE(raised(r, reported(c.id)));
    EXPECT_NE(r.error_text.find(c.says), std::string::npos) << r.error_text;
  }
  const harness::CallResult r = call("network_read", {f_sum.get()});
  ASSERT_TRUE(succeeded(r));
  ASSERT_EQ(r.warnings.size(), 1u);
  EXPECT_EQ(r.warnings[0].id, reported("potable:network_read:notNormalized"));
  EXPECT_NE(r.warnings[0].text.find("'a' has a CPT column"), std::string::npos) << r.warnings[0].text;
}

}  // namespace
