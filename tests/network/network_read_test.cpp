// SPDX-License-Identifier: BSD-3-Clause
// The network readers, called directly: small fixtures for each layout rule
// of every format, and a table of bad files, each with one fault, its
// identifier and its place.  Then network_read through the embedded host.
#include "harness.h"
#include "parsed.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace potable;
using netread_test::Parsed;
using netread_test::parse;

// ---- small fixtures ---------------------------------------------------------

namespace {

// Each fixture has one fault; '@' marks where the reader must place it (the
// mark is taken out before parsing).
struct Bad {
  // Label for SCOPED_TRACE, so a failure in the loop says which row it came from.
  const char *what;
  net::Format format;
  const char *text;
  // The bare identifier, compared with st.reason. The host tests meet the same words behind the
  // prefix potable:network_read:, as in potable:network_read:unknownVariable.
  const char *reason;
};

// A complete declaration of one variable with states x and y, and no table. Tests put it in front
// of their own text, so that text must supply the probability block for a.
const char *const two = "variable a { type discrete [ 2 ] { x, y }; }\n";

// The order matters: MessagesNameTheCulprit picks rows 0, 8, 17 and 18 by position, so a row
// inserted before one of them shifts its index. The character '@' cannot be part of a fixture's
// own content, since the tests take it out before parsing.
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
    {"UAI: a variable without a CPT", net::Format::uai, "BAYES\n2\n2 @2\n1\n1 0\n2 0.5 0.5\n", "missingCpt"},
    {"UAI: a variable twice in a scope", net::Format::uai, "MARKOV\n1\n2\n1\n2 0 @0\n4 1 1 1 1\n", "duplicateName"},
    {"UAI: the file ends in a table", net::Format::uai, "MARKOV\n1\n2\n1\n1 0\n2 0.5 @", "syntax"},
    {"UAI: a negative value", net::Format::uai, "MARKOV\n1\n2\n1\n1 0\n2 0.5 @-1\n", "badProbability"},
};

// Turns the mark of each row into the place the reader must report, then parses the text without
// it. A row passes only if reason, line and column all agree.
TEST(BadFiles, EachFaultHasItsIdentifierLineAndColumn) {
  for (const Bad &b : bad_files) {
    SCOPED_TRACE(b.what);
    std::string text = b.text;
    const size_t mark = text.find('@');
    // Both counts start at 1, so a mark at the very start of the text, as in the UAI row without a
    // kind, means 1:1.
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
    // An ASSERT leaves the whole test, so a row that parses by mistake also keeps the rows after
    // it from running. The reason and the place below use EXPECT and let the loop go on.
    ASSERT_FALSE(p.ok);
    EXPECT_STREQ(p.st.reason, b.reason) << p.st.message;
    // A row without a mark is still held to its reason; only its place goes unchecked.
    if (mark != std::string::npos) {
      EXPECT_EQ(p.st.line, line) << p.st.message;
      EXPECT_EQ(p.st.column, column) << p.st.message;
    }
    // A floor on the length catches an empty or token message; the wording itself is checked for a
    // few rows in the next test.
    EXPECT_GT(std::strlen(p.st.message), 10u);
  }
}

// What the messages say: the culprit by name, and what was expected.
TEST(BadFiles, MessagesNameTheCulprit) {
  // Borrows a row of bad_files by address and adds a fragment its message must contain. Fragments
  // rather than whole messages leave the rest of the wording free to change.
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
    // Takes out every '@', where the test above erases just the first. With one mark in a row the
    // two give the same text.
    text.erase(std::remove(text.begin(), text.end(), '@'), text.end());
    Parsed p;
    parse(text, c.bad->format, &p);
    EXPECT_NE(std::string(p.st.message).find(c.says), std::string::npos) << p.st.message;
  }
}

// A column that does not sum to 1 is kept as written, its variable listed.
TEST(BadFiles, AnUnnormalizedColumnIsKeptAndNamed) {
  Parsed p;
  // The column of a sums to 1.0000001, off by 1e-7, and passes. The second column of b sums to 1.1
  // and must be listed, without making the parse fail.
  parse(std::string(two) + "variable b { type discrete [ 2 ] { x, y }; }\n"
                           "probability ( a ) { table 0.5, 0.5000001; }\n"
                           "probability ( b | a ) { (x) 0.5, 0.5; (y) 0.5, 0.6; }\n",
        net::Format::bif, &p);
  ASSERT_TRUE(p.ok) << p.st.message;
  ASSERT_EQ(p.net.unnormalized.size(), 1u);  // a's column is within 1e-6
  // The entry is the variable's number counted from 0, so 1 means b, the second one declared.
  EXPECT_EQ(p.net.unnormalized[0], 1);
  // Cell 3 is child state 1 under parent state 1: 1 + 2 * 1. The exact comparison shows that the
  // column was not rescaled; dividing by 1.1 would have given about 0.545.
  EXPECT_EQ(p.net.table(static_cast<size_t>(p.net.cpt[1]))[3], 0.6);
}

// A table bigger than the reader's limit is refused before it is made.
TEST(BadFiles, ATableBeyondTheLimitIsRefused) {
  std::string text;
  // Twelve variables of 4 states make 4^12 = 16777216 cells for the one table over all of them,
  // well past the limit of 1000000 set below.
  for (int i = 0; i < 12; ++i) text += "variable v" + std::to_string(i) + " { type discrete [ 4 ] { a, b, c, d }; }\n";
  // One default row stands for every parent configuration, so a very short text asks for a very
  // large table. The variables v1 to v11 have no tables either, yet the size is the fault that
  // must be reported.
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

// Writes one and the same network in the syntax of the given format, so that a single set of
// expectations can serve all four. The values of c's table are eighths from 1/8 to 7/8, which
// binary doubles hold exactly; the tests can therefore compare with == and need no tolerance.
std::string fixture(net::Format f) {
  const char *as[] = {"a0", "a1"}, *bs[] = {"b0", "b1", "b2"};
  std::ostringstream o;
  // Seventeen significant digits are enough to bring any double back unchanged, so printing cannot
  // be the cause of a mismatch if p_of is changed to less convenient values.
  o.precision(17);
  switch (f) {
    case net::Format::bif:
      // rows in a shuffled order for c; b given whole
      o << "network fixture { }\nvariable a { type discrete [ 2 ] { a0, a1 }; }\n"
           "variable b { type discrete [ 3 ] { b0, b1, b2 }; }\nvariable c { type discrete [ 2 ] { c0, c1 }; }\n"
           "probability ( a ) { table 0.25, 0.75; }\nprobability ( b ) { table 0.125, 0.375, 0.5; }\n"
           "probability ( c | a, b ) {\n";
      // The first row written is (a1, b2) with 0.75, 0.25, which belongs in the last column of the
      // table. A reader that filled columns in file order and ignored the state names would fail.
      for (int b : {2, 0, 1})
        for (int a : {1, 0}) o << "  (" << as[a] << ", " << bs[b] << ") " << p_of(a, b) << ", " << 1 - p_of(a, b) << ";\n";
      o << "}\n";
      break;
    case net::Format::xmlbif:
      // Besides the lower-case tags, this text carries an XML declaration, a comment and blanks
      // around the name c. The layout test expects that name to come back as "c", without the
      // blanks.
      o << "<?xml version=\"1.0\"?>\n<!-- lower-case tags -->\n<bif version=\"0.3\"><network><name>fixture</name>\n"
           "<variable type=\"nature\"><name>a</name><outcome>a0</outcome><outcome>a1</outcome></variable>\n"
           "<variable type=\"nature\"><name>b</name><outcome>b0</outcome><outcome>b1</outcome><outcome>b2</outcome></variable>\n"
           "<variable type=\"nature\"><name> c </name><outcome>c0</outcome><outcome>c1</outcome></variable>\n"
           "<definition><for>a</for><table>0.25 0.75</table></definition>\n"
           "<definition><for>b</for><table>0.125 0.375 0.5</table></definition>\n"
           "<definition><for>c</for><given>a</given><given>b</given><table>";
      // The child runs fastest, then b, then a: the text begins 0.125 0.875 0.375 0.625, the
      // columns (a0, b0) and (a0, b1). In the reader's result a runs faster than b, so these
      // columns have to be moved.
      for (int a = 0; a < 2; ++a)
        for (int b = 0; b < 3; ++b) o << p_of(a, b) << " " << 1 - p_of(a, b) << " ";
      o << "</table></definition></network></bif>\n";
      break;
    case net::Format::net:
      // The empty label and the position field are there to be skipped; neither appears in the
      // expectations.
      o << "net { name = \"fixture\"; }\nnode a { label = \"\"; states = ( \"a0\" \"a1\" ); }\n"
           "node b { states = ( \"b0\" \"b1\" \"b2\" ); position = (10 20); }\nnode c { states = ( \"c0\" \"c1\" ); }\n"
           "potential ( a ) { data = ( 0.25 0.75 ); }\npotential ( b ) { data = ( 0.125 0.375 0.5 ); }\n"
           "potential ( c | a b ) { data = (";
      // Nested brackets group the numbers by a, then by b, with the child innermost. The order of
      // the numbers is the same as in the XMLBIF table.
      for (int a = 0; a < 2; ++a) {
        o << "(";
        for (int b = 0; b < 3; ++b) o << "(" << p_of(a, b) << " " << 1 - p_of(a, b) << ")";
        o << ")";
      }
      o << "); % the child fastest\n}\n";
      break;
    // Any format without a case of its own gets the UAI text, so a new format needs its own case
    // here before the layout test can use it.
    default:
      // c's CPT first: UAI lists factors in any order
      o << "BAYES\n3\n2 3 2\n3\n3 0 1 2\n1 0\n1 1\n\n12\n";
      // The scope line "3 0 1 2" puts c last, and the last variable of a UAI scope runs fastest,
      // so the pair for c is innermost here too.
      for (int a = 0; a < 2; ++a)
        for (int b = 0; b < 3; ++b) o << p_of(a, b) << " " << 1 - p_of(a, b) << "\n";
      o << "2 0.25 0.75\n3 0.125 0.375 0.5\n";
      break;
  }
  return o.str();
}

// Reads the four fixtures and holds each to the same domains and the same table cells, whatever
// order the file used.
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
    // The factor is looked up through cpt because its position differs: the UAI text lists c's
    // table first, the others list it last.
    const size_t c = static_cast<size_t>(n.cpt[2]);
    ASSERT_EQ(n.domain_size(c), 3u);
    // Variables are numbered from 0 in order of declaration, so the domain 2, 0, 1 reads c, a, b:
    // the child, then the parents as the file names them.
    EXPECT_EQ(n.domain(c)[0], 2);
    EXPECT_EQ(n.domain(c)[1], 0);
    EXPECT_EQ(n.domain(c)[2], 1);
    ASSERT_EQ(n.table_size(c), 12u);
    // The steps are 1 for c, 2 for a and 4 for b. For a = 1, b = 2 the cells are 2 * (1 + 2 * 2) =
    // 10 and 11, holding 0.75 and 0.25.
    for (int a = 0; a < 2; ++a)
      for (int b = 0; b < 3; ++b) {
        EXPECT_EQ(n.table(c)[0 + 2 * (a + 2 * b)], p_of(a, b)) << a << b;
        EXPECT_EQ(n.table(c)[1 + 2 * (a + 2 * b)], 1 - p_of(a, b)) << a << b;
      }
    EXPECT_EQ(n.table(static_cast<size_t>(n.cpt[1]))[2], 0.5);
    // UAI text has numbers and no names, so the reader makes them up, counting from 0: variable 1
    // is "v1" and its state 2 is "s2". The network's name stays empty.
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
  // Six numbers for c0 come first, 0.125 0.375 0.625 0.25 0.5 0.75, then the six for c1. The two
  // numbers of one column are thus six places apart in the text and side by side in the result.
  for (int c = 0; c < 2; ++c)
    for (int a = 0; a < 2; ++a)
      for (int b = 0; b < 3; ++b) whole << " " << (c ? 1 - p_of(a, b) : p_of(a, b));
  whole << "; }\n";
  // Only (a1, b2) has a row, so the other five columns must come from the default. The property at
  // the end must be passed over without being taken for a row.
  partial << head << "probability ( c | a, b ) { default 0.5, 0.5; (a1, b2) 0.75, 0.25; property x = 1; }\n";
  Parsed w, d;
  parse(whole.str(), net::Format::bif, &w);
  parse(partial.str(), net::Format::bif, &d);
  ASSERT_TRUE(w.ok) << w.st.message;
  ASSERT_TRUE(d.ok) << d.st.message;
  // Index 2 is used directly as c's factor, which holds here because the variables and their
  // probability blocks come in the same order, a, b, c.
  const double *tw = w.net.table(2), *td = d.net.table(2);
  for (int a = 0; a < 2; ++a)
    for (int b = 0; b < 3; ++b) {
      EXPECT_EQ(tw[2 * (a + 2 * b)], p_of(a, b));
      EXPECT_EQ(tw[1 + 2 * (a + 2 * b)], 1 - p_of(a, b));
      // The explicit row must win over the default in cell 10 and nowhere else. Its numbers differ
      // from the default's, so a row put in the wrong column would show.
      EXPECT_EQ(td[2 * (a + 2 * b)], a == 1 && b == 2 ? 0.75 : 0.5);
    }
}

// UAI MARKOV: factors as the file lists them, each over its scope reversed
// (so the table stays as written), no CPTs.
TEST(Layout, UaiMarkovKeepsTheFactors) {
  Parsed p;
  // The last table also mixes ways of writing a number: a plus sign, a capital E, a leading zero
  // in the exponent and a value as large as 1e300.
  parse("MARKOV\n3\n2 3 2\n3\n2 0 1\n1 2\n2 2 1\n6 1 2 3 4 5 6\n2 7 8\n6 0.5 0 2 1e300 +3 1E-04\n", net::Format::uai, &p);
  ASSERT_TRUE(p.ok) << p.st.message;
  const net::Network &n = p.net;
  EXPECT_EQ(n.kind, net::Kind::markov);
  ASSERT_EQ(n.factors(), 3u);
  // In a Markov network no factor belongs to a variable, and -1 marks that. The value made for the
  // host shows it as 0.
  for (size_t v = 0; v < 3; ++v) EXPECT_EQ(n.cpt[v], -1);
  // The scope "0 1" becomes the domain 1, 0. The file runs its last variable fastest and the
  // network its first, so reversing the scope keeps every number where it was written.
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
  // The hand-picked values include the smallest subnormal, 5e-324, the smallest normal, the
  // largest finite double and the neighbour just below 1, where a conversion is most likely to
  // slip by a bit.
  std::vector<double> v = {0.1, 1.0 / 3, 5e-324, 2.2250738585072014e-308, 1e-300, 0.9999999999999999, 1.7976931348623157e308, 0};
  // The start value must not be zero: the shift and xor steps below would then give zero for ever.
  // Being fixed, it gives the same sequence in each run.
  uint64_t x = 0x9E3779B97F4A7C15ull;
  for (int i = 0; i < 2000; ++i) {
    x ^= x << 13, x ^= x >> 7, x ^= x << 17;
    double d;
    // Clearing the top bit makes the double non-negative, since the reader refuses a negative
    // entry as badProbability and the whole text would fail.
    const uint64_t bits = x & 0x7FFFFFFFFFFFFFFFull;
    std::memcpy(&d, &bits, sizeof d);
    // Bit patterns with the largest exponent are infinities or NaN, which are no valid entries, so
    // they are left out. The table size is therefore taken from v, not from the loop count.
    if (std::isfinite(d)) v.push_back(d);
  }
  // One variable with as many states as there are values makes its single factor exactly the list
  // v, in order.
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
  // Bits are compared, not values, so that even a difference in the last place or in the sign of
  // zero counts.
  for (size_t i = 0; i < v.size(); ++i) ASSERT_TRUE(harness::same_bits(p.net.table(0)[i], v[i])) << i << " " << v[i];
}

// A million doubles of every exponent, printed with %.17g, read back to the
// same bits: a conversion that rounds through x87 registers misreads a few
// in a million far from [0, 1], which a small sample would not show.
TEST(Layout, AMillionDoublesReadBackExactly) {
  uint64_t x = 0x2545F4914F6CDD1Dull;
  size_t wrong = 0;
  // Keeps the first misread number only, so that a broken conversion gives one example and a
  // count, not up to a million failures.
  char first[96] = "";
  for (int i = 0; i < 1000000; ++i) {
    x ^= x << 13, x ^= x >> 7, x ^= x << 17;
    double d;
    // The sign bit stays here, unlike in the test above: parse_number is called directly, and the
    // rule against negative entries is not its own.
    std::memcpy(&d, &x, sizeof d);
    if (!std::isfinite(d)) continue;
    char b[32];
    // The returned length leaves out the closing zero, and the parser gets exactly that many
    // characters. The longest form, such as -1.7976931348623157e+308, has 24, so 32 bytes are
    // enough.
    const int n = std::snprintf(b, sizeof b, "%.17g", d);
    double r = 0;
    // The value r starts at 0, so a text refused as no number is reported as read as 0.
    if (!net::parse_number({b, static_cast<size_t>(n)}, &r) || !harness::same_bits(r, d)) {
      if (wrong++ == 0) std::snprintf(first, sizeof first, "%s read as %.17g", b, r);
    }
  }
  EXPECT_EQ(wrong, 0u) << "first: " << first;
}

// A million short decimals m e k, m below 10^15 and |k| at most 22: the
// value is one correctly rounded product or quotient of two exact doubles,
// the case a conversion's fast path takes and an x87 one rounds twice.
TEST(Layout, AMillionShortDecimalsReadExactly) {
  double ten[23] = {1};
  // Powers of ten are exact doubles up to 10^22, because 5^22 is below 2^53; each step of this
  // product is therefore exact. 10^23 no longer fits, hence the table's 23 entries, 0 to 22.
  for (int k = 1; k < 23; ++k) ten[k] = ten[k - 1] * 10;
  uint64_t x = 0x9E3779B97F4A7C15ull;
  // The return runs all three steps and gives the value after the last. It captures x by
  // reference, so each call moves the sequence on.
  auto next = [&] { return x ^= x << 13, x ^= x >> 7, x ^= x << 17; };
  size_t wrong = 0;
  char first[96] = "";
  for (int i = 0; i < 1000000; ++i) {
    uint64_t below = 10;
    // Picks the size of m first: 2 turns make below = 1000 and m at most 999. Drawing m straight
    // from the full range would make nearly all of them 14 or 15 digits long.
    for (uint64_t d = next() % 15; d > 0; --d) below *= 10;
    const uint64_t m = next() % below;
    const int k = static_cast<int>(next() % 23);
    const bool down = next() & 1;
    // Both operands are exact, as m is below 2^53, so this one operation rounds once and gives the
    // correctly rounded value of the decimal.
    const double want = down ? static_cast<double>(m) / ten[k] : static_cast<double>(m) * ten[k];
    char b[48];
    // For m = 125, k = 3 and down the text is "125e-3", to be read as the double nearest 0.125.
    const int n = std::snprintf(b, sizeof b, "%llue%s%d", static_cast<unsigned long long>(m), down ? "-" : "", k);
    double r = 0;
    if (!net::parse_number({b, static_cast<size_t>(n)}, &r) || !harness::same_bits(r, want)) {
      if (wrong++ == 0) std::snprintf(first, sizeof first, "%s read as %.17g", b, r);
    }
  }
  EXPECT_EQ(wrong, 0u) << "first: " << first;
}

// What is a number, the same on every build: the value, or not a number.
TEST(Layout, NumbersAsEveryBuildReadsThem) {
  const double inf = HUGE_VAL;
  // Values out of range still count as numbers: 2e308 becomes infinity, 1e-400 becomes 0, and
  // 3e-324 rounds up to the smallest subnormal. The parser also accepts "INF" and "nan"; it is the
  // network reader that refuses them as probabilities.
  struct Case {
    const char *text;
    bool number;
    double value;
  } cases[] = {
      {"0.5", true, 0.5},      {"+.5", true, 0.5},         {"5.", true, 5},          {"1E-04", true, 1e-4},
      {"-0", true, -0.0},      {"1e+2", true, 100},        {"2e308", true, inf},     {"-1e999999", true, -inf}, {"0.5e-99999999999999999999", true, 0},
      {"1e-400", true, 0},     {"0.00001e-320", true, 0},  {"3e-324", true, 5e-324}, {"INF", true, inf},
      {"nan", true, NAN},      {"0x1p3", false, 0},        {"1,5", false, 0},        {".", false, 0},
      {"1e", false, 0},        {"e5", false, 0},           {"++1", false, 0},        {"1.2.3", false, 0},
      {"infinit", false, 0},   {"", false, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    double v = 42;
    ASSERT_EQ(net::parse_number({c.text, std::strlen(c.text)}, &v), c.number);
    if (c.number) {
      // Only a NaN differs from itself. For a NaN case any NaN will do, while the others must
      // match bit for bit, which tells -0 from 0.
      EXPECT_TRUE(c.value == c.value ? harness::same_bits(v, c.value) : v != v) << v;
    }
  }
}

// Names as the files give them: quoted, with spaces, with entities.
TEST(Layout, NamesAsTheFilesGiveThem) {
  Parsed b, x;
  // Also leaves out what is optional: "discrete[2]" has no blanks, and neither the states nor the
  // table have commas. The comment stands in the middle of a block.
  parse("network \"my net\" { property x = y; }\nvariable \"a b\" { // a comment\n type discrete[2] { \"x y\" \">=7.5\" }; }\n"
        "probability ( \"a b\" ) { table 0.5 0.5; }\n",
        net::Format::bif, &b);
  ASSERT_TRUE(b.ok) << b.st.message;
  EXPECT_STREQ(b.net.network_name(), "my net");
  EXPECT_STREQ(b.net.variable_name(0), "a b");
  EXPECT_STREQ(b.net.state(0, 1), ">=7.5");
  // The definition refers to the variable as a&amp;b, so entities have to be decoded in FOR as
  // well as in NAME for the two to match.
  parse("<BIF><NETWORK><NAME>n</NAME><VARIABLE><NAME>a&amp;b</NAME><OUTCOME>&lt;5</OUTCOME><OUTCOME>&#x263A;</OUTCOME>"
        "<PROPERTY>p</PROPERTY></VARIABLE><DEFINITION><FOR>a&amp;b</FOR><TABLE>1 0</TABLE></DEFINITION></NETWORK></BIF>",
        net::Format::xmlbif, &x);
  ASSERT_TRUE(x.ok) << x.st.message;
  EXPECT_STREQ(x.net.variable_name(0), "a&b");
  EXPECT_STREQ(x.net.state(0, 0), "<5");
  // The character reference 263A comes back as UTF-8, three bytes for one character.
  EXPECT_STREQ(x.net.state(0, 1), "\xE2\x98\xBA");
}

// ---- network_read through the host ----------------------------------------

using harness::call;
using harness::raised;
using harness::succeeded;
using harness::text;

// The host keeps characters as 16-bit units, and this keeps the low byte of each. That is enough
// for the ASCII names in these tests, but not for other characters.
std::string host_text(const mxArray *a) {
  std::string s;
  const uint16_t *c = static_cast<const uint16_t *>(mxGetData(a));
  for (size_t i = 0; i < mxGetNumberOfElements(a); ++i) s += static_cast<char>(c[i]);
  return s;
}

// Binary mode keeps each newline a single byte on every platform. The stream is a temporary,
// closed at the end of its statement, so the content is on file before the path is returned. A
// second call with the same name replaces the file.
std::string temp_file(const std::string &name, const std::string &content) {
  const std::string path = ::testing::TempDir() + name;
  std::ofstream(path, std::ios::binary) << content;
  return path;
}

// Where the host has no identifiers the expected one becomes empty, so the same checks run on both
// kinds of host.
std::string reported(const std::string &id) { return POTABLE_HOST_HAS_IDENTIFIERS ? id : std::string(); }

// Follows the fixture through the embedded host. Numbers that count from 0 in the reader count
// from 1 in the value, while the table cells keep their order.
TEST(NetworkRead, MakesTheNetworkValue) {
  const std::string path = temp_file("fixture.bif", fixture(net::Format::bif));
  harness::Array file = text(path.c_str());
  const harness::CallResult r = call("network_read", {file.get()});
  ASSERT_TRUE(succeeded(r));
  const mxArray *v = r.result();
  const char *fields[] = {"kind", "name", "names", "states", "sizes", "factors", "parents", "cpt"};
  ASSERT_EQ(mxGetNumberOfFields(v), 8);
  // The order of the fields is fixed too, not just their names.
  for (int i = 0; i < 8; ++i) EXPECT_STREQ(mxGetFieldNameByNumber(v, i), fields[i]);
  EXPECT_EQ(host_text(mxGetField(v, 0, "kind")), "bayes");
  EXPECT_EQ(host_text(mxGetField(v, 0, "name")), "fixture");
  EXPECT_EQ(host_text(mxGetCell(mxGetField(v, 0, "names"), 2)), "c");
  EXPECT_EQ(host_text(mxGetCell(mxGetCell(mxGetField(v, 0, "states"), 1), 2)), "b2");
  EXPECT_EQ(harness::values(mxGetField(v, 0, "sizes")), (std::vector<double>{2, 3, 2}));
  EXPECT_EQ(harness::values(mxGetField(v, 0, "cpt")), (std::vector<double>{1, 2, 3}));
  // A variable without parents has a 1 by 0 row, not a missing or 0 by 0 entry.
  EXPECT_EQ(harness::dims(mxGetCell(mxGetField(v, 0, "parents"), 0)), (std::vector<size_t>{1, 0}));
  EXPECT_EQ(harness::values(mxGetCell(mxGetField(v, 0, "parents"), 2)), (std::vector<double>{1, 2}));
  const mxArray *c = mxGetCell(mxGetField(v, 0, "factors"), 2);
  // The reader's domain 2, 0, 1, each raised by one.
  EXPECT_EQ(harness::values(mxGetField(c, 0, "domain")), (std::vector<double>{3, 1, 2}));
  EXPECT_EQ(harness::values(mxGetField(c, 0, "sizes")), (std::vector<double>{2, 2, 3}));
  EXPECT_EQ(harness::dims(mxGetField(c, 0, "T")), (std::vector<size_t>{2, 2, 3}));
  // Cell 10 again, for c0, a1, b2: the first dimension runs fastest in the host's arrays as well,
  // so the table needs no reordering.
  EXPECT_EQ(harness::values(mxGetField(c, 0, "T"))[2 * (1 + 2 * 2)], p_of(1, 2));
  const mxArray *a = mxGetCell(mxGetField(v, 0, "factors"), 0);
  // Host arrays have at least two dimensions, so a table over one variable is a column, 2 by 1.
  EXPECT_EQ(harness::dims(mxGetField(a, 0, "T")), (std::vector<size_t>{2, 1}));
}

TEST(NetworkRead, MarkovFromUai) {
  const std::string path = temp_file("fixture.model", "MARKOV\n2\n2 3\n1\n2 0 1\n6 1 2 3 4 5 6\n");
  // The extension .model names none of the formats here, so the option must supply it; the
  // capitals in "UAI" show that case does not matter.
  harness::Array file = text(path.c_str()), option = text("format"), uai = text("UAI");
  const harness::CallResult r = call("network_read", {file.get(), option.get(), uai.get()});
  ASSERT_TRUE(succeeded(r));
  const mxArray *v = r.result();
  EXPECT_EQ(host_text(mxGetField(v, 0, "kind")), "markov");
  EXPECT_EQ(harness::values(mxGetField(v, 0, "cpt")), (std::vector<double>{0, 0}));
  const mxArray *f = mxGetCell(mxGetField(v, 0, "factors"), 0);
  // Scope 0 1 reversed and counted from 1. The sizes turn with it, so T is 3 by 2.
  EXPECT_EQ(harness::values(mxGetField(f, 0, "domain")), (std::vector<double>{2, 1}));
  EXPECT_EQ(harness::dims(mxGetField(f, 0, "T")), (std::vector<size_t>{3, 2}));
}

TEST(NetworkRead, ErrorsNameTheFileAndThePlace) {
  const std::string bad = temp_file("bad.bif", "variable a { type discrete [ 2 ] { x, y }; }\nprobability ( b ) { }\n");
  const std::string unnormalized = temp_file("sum.bif", std::string(two) + "probability ( a ) { table 0.5, 0.6; }\n");
  const std::string missing = ::testing::TempDir() + "no-such-file.bif";
  harness::Array f_bad = text(bad.c_str()), f_missing = text(missing.c_str()), f_sum = text(unnormalized.c_str());
  // No file named network.txt is created, yet the expected error is badFormat: the format is
  // settled from the extension before a missing file is reported.
  harness::Array f_ext = text("network.txt"), num = harness::scalar(1), fmt = text("format"), what = text("dsl");
  harness::Array evid = text("evidence");
  struct Case {
    const char *what;
    // These are borrowed pointers; the arrays declared above own the data and must outlive the
    // loop.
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
  // A column that sums to 1.1 is no error: the call succeeds and gives exactly one warning, which
  // names the variable.
  const harness::CallResult r = call("network_read", {f_sum.get()});
  ASSERT_TRUE(succeeded(r));
  ASSERT_EQ(r.warnings.size(), 1u);
  EXPECT_EQ(r.warnings[0].id, reported("potable:network_read:notNormalized"));
  EXPECT_NE(r.warnings[0].text.find("'a' has a CPT column"), std::string::npos) << r.warnings[0].text;
}

}  // namespace
