// SPDX-License-Identifier: BSD-3-Clause
// factor_product and factor_quotient through the loader: the documented
// cases, the rejected inputs, and a randomised check against a product
// computed from each cell's coordinates.
#include "harness.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>

using namespace harness;

namespace {

const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

Array potential(const std::vector<double> &domain, const std::vector<double> &sizes,
                const std::vector<double> &table) {
  return record({{"domain", row(domain).get()}, {"sizes", row(sizes).get()}, {"T", row(table).get()}});
}

std::vector<double> iota_table(size_t n) {
  std::vector<double> t(n);
  for (size_t i = 0; i < n; ++i) t[i] = static_cast<double>(i + 1);
  return t;
}

std::vector<double> result_table(const CallResult &r) { return values(mxGetField(r.result(), 0, "T")); }

// Big potential over (1 2 3) with sizes (2 3 2); cell x1 + 2 x2 + 6 x3.
struct Case {
  const char *name;
  std::vector<double> domain, sizes, table;
  // small cell for big coordinates (x1, x2, x3)
  int (*small_cell)(int, int, int);
  const char *warns = "";  // the reason of the one warning a lenient case gives
};

// A warning's identifier as this host reports it: none where the host
// knows no identifiers (the text alone reaches the user).
std::string reported(const std::string &id) { return POTABLE_HOST_HAS_IDENTIFIERS ? id : std::string(); }

std::vector<std::string> warning_ids(const CallResult &r) {
  std::vector<std::string> ids;
  for (const auto &w : r.warnings) ids.push_back(w.id);
  return ids;
}

const Case product_cases[] = {
    {"small over 1 and 3", {1, 3}, {2, 2}, {2, 3, 5, 7}, [](int a, int, int c) { return a + 2 * c; }},
    {"small over 2", {2}, {3}, {2, 3, 5}, [](int, int b, int) { return b; }},
    {"small over 2 and 3", {2, 3}, {3, 2}, {2, 3, 5, 7, 11, 13}, [](int, int b, int c) { return b + 3 * c; }},
    // listed in another order: read as if listed in the big domain's order
    {"small over 3 and 1", {3, 1}, {2, 2}, {2, 3, 5, 7}, [](int a, int, int c) { return a + 2 * c; }, "smallOrder"},
    {"sizes truncated toward zero", {1, 3}, {2.9, 2.5}, {2, 3, 5, 7}, [](int a, int, int c) { return a + 2 * c; },
     "notWholeSize"},
};

TEST(FactorProduct, GeneralCasePairsEachCellWithItsSmallCell) {
  for (const Case &k : product_cases) {
    SCOPED_TRACE(k.name);
    Array big = potential({1, 2, 3}, {2, 3, 2}, iota_table(12));
    Array small = potential(k.domain, k.sizes, k.table);
    CallResult r = call("factor_product", {big.get(), small.get()});
    ASSERT_TRUE(succeeded(r));
    std::vector<double> want(12);
    for (int c = 0; c < 2; ++c)
      for (int b = 0; b < 3; ++b)
        for (int a = 0; a < 2; ++a) want[a + 2 * b + 6 * c] = (a + 2 * b + 6 * c + 1) * k.table[k.small_cell(a, b, c)];
    EXPECT_TRUE(same_doubles(result_table(r), want));
    std::vector<std::string> warned;
    if (*k.warns) warned.push_back(reported(std::string("potable:factor_product:") + k.warns));
    EXPECT_EQ(warning_ids(r), warned);
  }
}

TEST(FactorProduct, ShortcutsLookAtCountsOnly) {
  // One small cell: every big cell times it, whatever the domains say.
  Array big = potential({1, 2}, {2, 2}, {1, 2, 3, 4});
  Array one = potential({}, {}, {10});
  CallResult r = call("factor_product", {big.get(), one.get()});
  ASSERT_TRUE(succeeded(r));
  EXPECT_TRUE(same_doubles(result_table(r), {10, 20, 30, 40}));

  // Equal counts: element by element, even with a domain that would not match.
  Array same_count = potential({7, 9}, {4, 1}, {1, 0, -1, 2});
  r = call("factor_product", {big.get(), same_count.get()});
  ASSERT_TRUE(succeeded(r));
  EXPECT_TRUE(same_doubles(result_table(r), {1, 0, -3, 8}));

  // An empty big table stays empty, whatever the small record holds.
  Array empty = potential({1}, {3}, {});
  Array small = potential({1}, {2}, {5, 6});
  r = call("factor_product", {empty.get(), small.get()});
  ASSERT_TRUE(succeeded(r));
  EXPECT_TRUE(mexhost::same(r.result(), empty.get()));
}

// Where the documented rules take the arguments leniently, the result stays
// and one warning per reason says why; records that agree stay silent.
TEST(FactorLenient, EachDisagreementWarnsOnce) {
  struct Row {
    const char *name;
    std::vector<double> domain, sizes, table;
    std::vector<std::string> warns;  // reasons, in order
  };
  const Row rows[] = {
      {"equal counts, the same domain", {1, 2, 3}, {2, 3, 2}, iota_table(12), {}},
      {"equal counts, a one-state variable more", {1, 4, 2, 3}, {2, 1, 3, 2}, iota_table(12), {}},
      {"equal counts, another order", {3, 2, 1}, {2, 3, 2}, iota_table(12), {"domainMismatch"}},
      {"equal counts, other variables", {7, 8}, {3, 4}, iota_table(12), {"domainMismatch"}},
      {"equal counts, other sizes", {1, 2, 3}, {3, 2, 2}, iota_table(12), {"domainMismatch"}},
      {"one cell, any domain", {9}, {1}, {2}, {}},
      {"sizes not whole in both records", {1, 3}, {2.5, 2.5}, {2, 3, 5, 7}, {"notWholeSize"}},
      {"not whole and out of order", {3, 1}, {2.5, 2}, {2, 3, 5, 7}, {"notWholeSize", "smallOrder"}},
  };
  Array big = potential({1, 2, 3}, {2, 3, 2}, iota_table(12));
  for (const char *module : {"factor_product", "factor_quotient"}) {
    for (const Row &k : rows) {
      SCOPED_TRACE(std::string(module) + ": " + k.name);
      Array small = potential(k.domain, k.sizes, k.table);
      CallResult r = call(module, {big.get(), small.get()});
      ASSERT_TRUE(succeeded(r));
      std::vector<std::string> want;
      for (const std::string &w : k.warns) want.push_back(reported(std::string("potable:") + module + ":" + w));
      EXPECT_EQ(warning_ids(r), want);
    }
  }
}

TEST(FactorProduct, ResultIsTheBigRecordWithOnlyTChanged) {
  std::vector<double> dom{1, 2};
  const char *names[] = {"domain", "sizes", "T", "label"};
  Array big(mxCreateStructMatrix(1, 2, 4, names));
  mxSetField(big.get(), 0, "domain", mxDuplicateArray(row(dom).get()));
  mxSetField(big.get(), 0, "sizes", mxDuplicateArray(row({2, 2}).get()));
  mxSetField(big.get(), 0, "T", mxDuplicateArray(col({1, 2, 3, 4}).get()));
  mxSetField(big.get(), 0, "label", mxCreateString("kept"));
  mxSetField(big.get(), 1, "T", mxDuplicateArray(row({9}).get()));
  Array small = potential({2}, {2}, {2, 3});
  Array extra = text("ignored");
  CallResult r = call("factor_product", {big.get(), small.get(), extra.get()});
  ASSERT_TRUE(succeeded(r));
  EXPECT_EQ(warning_ids(r), (std::vector<std::string>{reported("potable:factor_product:extraInputs"),
                                                      reported("potable:factor_product:structArray")}));

  Array want(mxDuplicateArray(big.get()));
  double *t = mxGetPr(mxGetField(want.get(), 0, "T"));
  t[0] = 2, t[1] = 4, t[2] = 9, t[3] = 12;
  EXPECT_TRUE(mexhost::same(r.result(), want.get()));
}

TEST(FactorQuotient, ZeroRule) {
  struct Row {
    const char *name;
    std::vector<double> small, want;
  } rows[] = {
      {"zero divisor leaves cells", {0}, {1, -2, 0, nan}},
      {"negative zero divisor", {-0.0}, {1, -2, 0, nan}},
      {"NaN divisor", {nan}, {1, -2, 0, nan}},
      {"ordinary scalar", {2}, {0.5, -1, 0, nan}},
      {"infinite divisor", {inf}, {0, -0.0, 0, nan}},
      {"element-wise zeros and NaN", {0, nan, -4, -0.0}, {1, -2, -0.0, nan}},
  };
  for (const Row &k : rows) {
    SCOPED_TRACE(k.name);
    Array big = potential({1, 2}, {2, 2}, {1, -2, 0, nan});
    Array small = potential(k.small.size() == 1 ? std::vector<double>{} : std::vector<double>{1, 2},
                            k.small.size() == 1 ? std::vector<double>{} : std::vector<double>{2, 2}, k.small);
    CallResult r = call("factor_quotient", {big.get(), small.get()});
    ASSERT_TRUE(succeeded(r));
    EXPECT_TRUE(same_doubles(result_table(r), k.want));
  }
}

TEST(FactorQuotient, GeneralCaseSkipsZeroDivisorsCellByCell) {
  Array big = potential({1, 2, 3}, {2, 3, 2}, iota_table(12));
  Array small = potential({1, 3}, {2, 2}, {2, 0, 4, 8});
  CallResult r = call("factor_quotient", {big.get(), small.get()});
  ASSERT_TRUE(succeeded(r));
  EXPECT_TRUE(same_doubles(result_table(r), {0.5, 2, 1.5, 4, 2.5, 6, 1.75, 1, 2.25, 1.25, 2.75, 1.5}));
}

// ---- rejected input --------------------------------------------------------

struct Bad {
  const char *name;
  std::function<Array()> big, small;
  const char *reason;
};

Array good_big() { return potential({1, 2, 3}, {2, 3, 2}, iota_table(12)); }
Array good_small() { return potential({1, 3}, {2, 2}, {1, 2, 3, 4}); }

Array without(const char *field) {
  std::vector<std::pair<std::string, const mxArray *>> f;
  Array d = row({1, 3}), s = row({2, 2}), t = row({1, 2, 3, 4});
  if (std::string(field) != "domain") f.push_back({"domain", d.get()});
  if (std::string(field) != "sizes") f.push_back({"sizes", s.get()});
  if (std::string(field) != "T") f.push_back({"T", t.get()});
  return record(f);
}

Array with_field(const char *field, const mxArray *value) {
  Array d = row({1, 3}), s = row({2, 2}), t = row({1, 2, 3, 4});
  std::vector<std::pair<std::string, const mxArray *>> f{{"domain", d.get()}, {"sizes", s.get()}, {"T", t.get()}};
  for (auto &e : f)
    if (e.first == field) e.second = value;
  return record(f);
}

const std::vector<Bad> &bad_inputs() {
  static const std::vector<Bad> rows = {
      {"not a struct", [] { return row({1, 2}); }, good_small, "notStruct"},
      {"empty struct array", [] { return Array(mxCreateStructMatrix(0, 0, 0, nullptr)); }, good_small, "notStruct"},
      {"small not a struct", good_big, [] { return cell(1, 1); }, "notStruct"},
      {"no domain", good_big, [] { return without("domain"); }, "missingField"},
      {"no sizes", good_big, [] { return without("sizes"); }, "missingField"},
      {"no T", good_big, [] { return without("T"); }, "missingField"},
      {"single T", good_big, [] { return with_field("T", numeric({1, 4}, mxSINGLE_CLASS).get()); }, "notRealDouble"},
      {"complex T", good_big, [] { return with_field("T", complex_doubles({1, 4}).get()); }, "notRealDouble"},
      {"sparse sizes", good_big, [] { return with_field("sizes", sparse(1, 2).get()); }, "notRealDouble"},
      {"int32 domain", good_big, [] { return with_field("domain", int32_row({1, 3}).get()); }, "notRealDouble"},
      {"char domain", good_big, [] { return with_field("domain", text("ab").get()); }, "notRealDouble"},
      {"T count differs from sizes", good_big, [] { return potential({1, 3}, {2, 2}, {1, 2, 3}); }, "tableSize"},
      {"big T count differs", [] { return potential({1, 2, 3}, {2, 3, 2}, iota_table(11)); }, good_small, "tableSize"},
      {"fewer sizes than domain", good_big, [] { return potential({1, 3}, {2}, {1, 2, 3}); }, "badSize"},
      {"NaN size", good_big, [] { return potential({1, 3}, {2, nan}, {1, 2, 3}); }, "badSize"},
      {"infinite size", good_big, [] { return potential({1, 3}, {inf, 2}, {1, 2, 3}); }, "badSize"},
      {"size truncating to 0", good_big, [] { return potential({1, 3}, {0.9, 2}, {1, 2, 3}); }, "badSize"},
      {"negative size", [] { return potential({1, 2}, {-2, -3}, iota_table(6)); }, good_small, "badSize"},
      {"huge size", [] { return potential({1}, {1e300}, {1, 2}); }, good_small, "badSize"},
      {"product beyond 32 bits", [] { return potential({1, 2, 3}, {65536, 65536, 2}, {1, 2}); }, good_small,
       "tooManyCells"},
      {"small variable not in big", good_big, [] { return potential({1, 4}, {2, 2}, {1, 2, 3, 4}); }, "notInDomain"},
      {"NaN identifier", good_big, [] { return potential({1, nan}, {2, 2}, {1, 2, 3, 4}); }, "notInDomain"},
      {"repeated small identifier", good_big, [] { return potential({1, 1}, {2, 2}, {1, 2, 3, 4}); }, "repeatedId"},
      {"repeated big identifier", [] { return potential({1, 2, 1}, {2, 3, 2}, iota_table(12)); }, good_small,
       "repeatedId"},
      {"sizes disagree", good_big, [] { return potential({1, 2}, {2, 2}, {1, 2, 3, 4}); }, "sizeMismatch"},
  };
  return rows;
}

TEST(PotentialRejects, BadInputWithItsIdentifierAndNoResult) {
  for (const char *module : {"factor_product", "factor_quotient"}) {
    for (const Bad &b : bad_inputs()) {
      SCOPED_TRACE(std::string(module) + ": " + b.name);
      Array big = b.big(), small = b.small();
      CallResult r = call(module, {big.get(), small.get()});  // inputs checked unchanged
      EXPECT_TRUE(raised(r, std::string("potable:") + module + ":" + b.reason));
      EXPECT_EQ(r.result(), nullptr);
    }
  }
}

TEST(PotentialRejects, TooFewInputs) {
  Array big = good_big();
  EXPECT_TRUE(raised(call("factor_product", {big.get()}), "potable:factor_product:nargin"));
  EXPECT_TRUE(raised(call("factor_quotient", {}), "potable:factor_quotient:nargin"));
}

TEST(PotentialRejects, LongDomainsAreCheckedWithoutQuadraticCost) {
  // 200000 one-state variables: found repeated, and matched, by sorting.
  const size_t n = 200000;
  std::vector<double> dom(n), sizes(n, 1.0);
  for (size_t i = 0; i < n; ++i) dom[i] = static_cast<double>(n - i);
  sizes[5] = 2;
  sizes[6] = 3;
  Array big = potential(dom, sizes, iota_table(6));
  Array small = potential({dom[n - 1], dom[5]}, {1, 2}, {10, 100});
  CallResult r = call("factor_product", {big.get(), small.get()});
  ASSERT_TRUE(succeeded(r));
  EXPECT_TRUE(same_doubles(result_table(r), {10, 200, 30, 400, 50, 600}));

  dom[n - 1] = dom[7];
  Array repeated = potential(dom, sizes, iota_table(6));
  r = call("factor_product", {repeated.get(), small.get()});
  EXPECT_TRUE(raised(r, "potable:factor_product:repeatedId"));
  EXPECT_NE(r.error_text.find("entries 8 and 200000"), std::string::npos) << r.error_text;
}

// ---- randomised cross-check ----------------------------------------------

TEST(PotentialRandom, AgreesWithProductFromCoordinates) {
  std::mt19937 rng(20261220);
  for (int trial = 0; trial < 400; ++trial) {
    const int nb = std::uniform_int_distribution<int>(1, 6)(rng);
    std::vector<double> dom(nb), sizes(nb);
    std::vector<int> ext(nb);
    for (int i = 0; i < nb; ++i) {
      dom[i] = 10 + 3 * i + std::uniform_int_distribution<int>(0, 2)(rng);
      ext[i] = std::uniform_int_distribution<int>(1, 4)(rng);
      sizes[i] = ext[i];
    }
    std::shuffle(dom.begin(), dom.end(), rng);
    std::vector<int> in_small;
    for (int i = 0; i < nb; ++i)
      if (rng() % 2) in_small.push_back(i);
    size_t nbig = 1, nsmall = 1;
    for (int e : ext) nbig *= e;
    for (int i : in_small) nsmall *= ext[i];

    std::uniform_real_distribution<double> value(-2, 2);
    std::vector<double> tb(nbig), ts(nsmall);
    for (double &v : tb) v = value(rng);
    for (double &v : ts) v = (rng() % 5 == 0) ? 0.0 : value(rng);  // zeros exercise the quotient's rule
    // The small domain may be listed in any order; its table is laid out
    // in the big domain's order.
    std::vector<int> listed = in_small;
    std::shuffle(listed.begin(), listed.end(), rng);
    std::vector<double> sdom, ssizes;
    for (int i : listed) sdom.push_back(dom[i]), ssizes.push_back(sizes[i]);

    std::vector<double> want_p(nbig), want_q(nbig);
    for (size_t c = 0; c < nbig; ++c) {
      size_t rem = c, s = 0, stride = 1;
      std::vector<int> x(nb);
      for (int i = 0; i < nb; ++i) x[i] = static_cast<int>(rem % ext[i]), rem /= ext[i];
      for (int i : in_small) s += x[i] * stride, stride *= ext[i];
      want_p[c] = tb[c] * ts[s];
      want_q[c] = ts[s] == 0 ? tb[c] : tb[c] / ts[s];
    }
    SCOPED_TRACE("trial " + std::to_string(trial));
    Array big = potential(dom, sizes, tb), small = potential(sdom, ssizes, ts);
    CallResult p = call("factor_product", {big.get(), small.get()});
    CallResult q = call("factor_quotient", {big.get(), small.get()});
    ASSERT_TRUE(succeeded(p));
    ASSERT_TRUE(succeeded(q));
    ASSERT_TRUE(same_doubles(result_table(p), want_p));
    ASSERT_TRUE(same_doubles(result_table(q), want_q));
  }
}

}  // namespace
