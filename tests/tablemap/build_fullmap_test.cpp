// SPDX-License-Identifier: BSD-3-Clause
// The map builders through the loader: the documented maps and their
// shapes, and every rejected input, the same for the three builders.  The
// randomised check against coordinates is in tablemap_property_test.cpp,
// beside the kernels that use the maps.
#include "harness.h"

#include <functional>
#include <limits>
#include <string>

using namespace harness;

namespace {

// A warning's identifier as this host reports it: none where the host
// knows no identifiers (the text alone reaches the user).
std::string reported(const std::string &id) { return POTABLE_HOST_HAS_IDENTIFIERS ? id : std::string(); }

const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

struct Case {
  const char *name;
  std::vector<double> big, small, sizes;
  std::vector<size_t> dims;
  std::vector<int32_t> want;
};

TEST(BuildFullmap, DocumentedMaps) {
  const std::vector<double> xyz{1, 2, 3}, s232{2, 3, 2};
  const Case cases[] = {
      {"small over 1 and 3", xyz, {1, 3}, s232, {4, 3}, {0, 1, 0, 1, 0, 1, 2, 3, 2, 3, 2, 3}},
      {"listed as 3 and 1: the same map", xyz, {3, 1}, s232, {4, 3}, {0, 1, 0, 1, 0, 1, 2, 3, 2, 3, 2, 3}},
      {"small over 2", xyz, {2}, s232, {3, 4}, {0, 0, 1, 1, 2, 2, 0, 0, 1, 1, 2, 2}},
      {"small over 2 and 3", xyz, {2, 3}, s232, {6, 2}, {0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5}},
      {"empty small domain", xyz, {}, s232, {1, 12}, std::vector<int32_t>(12, 0)},
      {"every variable", xyz, {3, 2, 1}, s232, {12, 1}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
      {"identifiers index the sizes", {2, 5}, {5}, {9, 3, 9, 9, 2}, {2, 3}, {0, 0, 0, 1, 1, 1}},
      {"empty domains", {}, {}, {}, {1, 1}, {0}},
      {"one-state variable left out", {1, 2, 3}, {1, 3}, {2, 1, 3}, {6, 1}, {0, 1, 2, 3, 4, 5}},
      {"one-state variable moves nothing", {1, 2, 3}, {2}, {2, 1, 3}, {1, 6}, {0, 0, 0, 0, 0, 0}},
      {"one-state small variable", {1, 2, 3}, {2, 3}, {2, 1, 3}, {3, 2}, {0, 0, 1, 1, 2, 2}},
      {"sizes truncated toward zero", {1, 2}, {2}, {2.9, 3.5}, {3, 2}, {0, 0, 1, 1, 2, 2}},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    Array big = row(k.big), small = row(k.small), sizes = row(k.sizes);
    CallResult r = call("build_fullmap", {big.get(), small.get(), sizes.get()});
    ASSERT_TRUE(succeeded(r));
    EXPECT_EQ(mxGetClassID(r.result()), mxINT32_CLASS);
    EXPECT_EQ(dims(r.result()), k.dims);
    EXPECT_EQ(int32_values(r.result()), k.want);
  }
}

// The pattern map (the block of small cell 0) and the split map (the first
// cell of every block, and the same offsets) of the pairs above.
struct BlockCase {
  const char *name;
  std::vector<double> big, small, sizes;
  std::vector<int32_t> pattern, bases;
};

TEST(BuildBlockMaps, DocumentedMaps) {
  const std::vector<double> xyz{1, 2, 3}, s232{2, 3, 2};
  std::vector<int32_t> all(12);
  for (int32_t c = 0; c < 12; ++c) all[c] = c;
  const BlockCase cases[] = {
      {"small over 1 and 3", xyz, {1, 3}, s232, {0, 2, 4}, {0, 1, 6, 7}},
      {"small over 2", xyz, {2}, s232, {0, 1, 6, 7}, {0, 2, 4}},
      {"small over 2 and 3", xyz, {2, 3}, s232, {0, 1}, {0, 2, 4, 6, 8, 10}},
      {"small over 1", xyz, {1}, s232, {0, 2, 4, 6, 8, 10}, {0, 1}},
      {"empty small domain", xyz, {}, s232, all, {0}},
      {"every variable", xyz, {1, 2, 3}, s232, {0}, all},
      {"identifiers index the sizes", {2, 5}, {5}, {9, 3, 9, 9, 2}, {0, 1, 2}, {0, 3}},
      {"empty domains", {}, {}, {}, {0}, {0}},
      {"one-state variable left out", {1, 2, 3}, {1, 3}, {2, 1, 3}, {0}, {0, 1, 2, 3, 4, 5}},
      {"one-state small variable", {1, 2, 3}, {2, 3}, {2, 1, 3}, {0, 1}, {0, 2, 4}},
  };
  for (const BlockCase &k : cases) {
    SCOPED_TRACE(k.name);
    Array big = row(k.big), small = row(k.small), sizes = row(k.sizes);
    CallResult p = call("build_patternmap", {big.get(), small.get(), sizes.get()});
    ASSERT_TRUE(succeeded(p));
    EXPECT_EQ(mxGetClassID(p.result()), mxINT32_CLASS);
    EXPECT_EQ(dims(p.result()), (std::vector<size_t>{1, k.pattern.size()}));
    EXPECT_EQ(int32_values(p.result()), k.pattern);

    CallResult s = call("build_splitmap", {big.get(), small.get(), sizes.get()});
    ASSERT_TRUE(succeeded(s));
    ASSERT_TRUE(mxIsStruct(s.result()));
    ASSERT_EQ(mxGetNumberOfFields(s.result()), 2);
    const mxArray *bases = mxGetField(s.result(), 0, "small"), *diff = mxGetField(s.result(), 0, "diff");
    ASSERT_NE(bases, nullptr);
    ASSERT_NE(diff, nullptr);
    EXPECT_EQ(mxGetClassID(bases), mxINT32_CLASS);
    EXPECT_EQ(dims(bases), (std::vector<size_t>{1, k.bases.size()}));
    EXPECT_EQ(int32_values(bases), k.bases);
    EXPECT_EQ(int32_values(diff), k.pattern);
  }
}

TEST(BuildBlockMaps, OnlyThePatternMapNeedsTheBigOrder) {
  // A small domain listed against the big order: the full and split maps
  // take it as a set, the pattern map refuses it and says why.
  Array big = row({1, 2, 3}), listed = row({3, 1}), sorted = row({1, 3}), sizes = row({2, 3, 2});
  for (const char *module : {"build_fullmap", "build_splitmap"}) {
    CallResult a = call(module, {big.get(), listed.get(), sizes.get()});
    CallResult b = call(module, {big.get(), sorted.get(), sizes.get()});
    ASSERT_TRUE(succeeded(a)) << module;
    ASSERT_TRUE(succeeded(b)) << module;
    EXPECT_TRUE(mexhost::same(a.result(), b.result())) << module;
  }
  CallResult r = call("build_patternmap", {big.get(), listed.get(), sizes.get()});
  EXPECT_TRUE(raised(r, "potable:build_patternmap:smallOrder"));
  EXPECT_NE(r.error_text.find("variable 3 (element 1) before variable 1 (element 2)"), std::string::npos)
      << r.error_text;
  Array reversed = row({3, 2, 1});
  EXPECT_TRUE(succeeded(call("build_patternmap", {reversed.get(), listed.get(), sizes.get()})));
}

TEST(BuildFullmap, DomainsOfAnyShape) {
  Array big = doubles({3, 1}, {1, 2, 3}), small = doubles({1, 1, 2}, {3, 1}), sizes = doubles({1, 3}, {2, 3, 2});
  CallResult r = call("build_fullmap", {big.get(), small.get(), sizes.get()});
  ASSERT_TRUE(succeeded(r));
  EXPECT_EQ(int32_values(r.result()), (std::vector<int32_t>{0, 1, 0, 1, 0, 1, 2, 3, 2, 3, 2, 3}));
}

TEST(BuildFullmap, LongDomainsAreMatchedBySorting) {
  // 100000 one-state variables around two that count.
  const size_t n = 100000;
  std::vector<double> dom(n), sizes(n, 1.0);
  for (size_t i = 0; i < n; ++i) dom[i] = static_cast<double>(n - i);
  sizes[10] = 3;  // variable 11, before variable 3 in the big domain
  sizes[2] = 2;
  Array big = row(dom), small = row({3, 77}), sz = row(sizes);
  CallResult r = call("build_fullmap", {big.get(), small.get(), sz.get()});
  ASSERT_TRUE(succeeded(r));
  EXPECT_EQ(int32_values(r.result()), (std::vector<int32_t>{0, 0, 0, 1, 1, 1}));

  dom[4] = dom[n - 1];
  Array repeated = row(dom);
  r = call("build_fullmap", {repeated.get(), small.get(), sz.get()});
  EXPECT_TRUE(raised(r, "potable:build_fullmap:repeatedId"));
  EXPECT_NE(r.error_text.find("elements 5 and 100000"), std::string::npos) << r.error_text;
}

struct Bad {
  const char *name;
  std::function<Array()> big, small, sizes;
  const char *reason;
};

// The three builders take the same arguments and make the same checks.
const char *const builders[] = {"build_fullmap", "build_patternmap", "build_splitmap"};

std::function<Array()> R(std::vector<double> v) {
  return [v] { return row(v); };
}

TEST(BuildFullmapRejects, BadInputWithItsIdentifierAndNoResult) {
  const auto xyz = R({1, 2, 3}), s13 = R({1, 3}), s232 = R({2, 3, 2});
  const Bad rows[] = {
      {"int32 big domain", [] { return int32_row({1, 2, 3}); }, s13, s232, "notRealDouble"},
      {"complex small domain", xyz, [] { return complex_doubles({1, 2}); }, s232, "notRealDouble"},
      {"sparse sizes", xyz, s13, [] { return sparse(1, 3); }, "notRealDouble"},
      {"text sizes", xyz, s13, [] { return text("abc"); }, "notRealDouble"},
      {"cell domain", [] { return cell(1, 3); }, s13, s232, "notRealDouble"},
      {"fractional identifier", R({1, 2.5, 3}), s13, s232, "badId"},
      {"zero identifier", R({0, 2, 3}), s13, s232, "badId"},
      {"negative identifier", R({1, 2, 3}), R({-1}), s232, "badId"},
      {"NaN identifier", R({1, nan, 3}), s13, s232, "badId"},
      {"infinite identifier", R({1, 2, inf}), s13, s232, "badId"},
      {"identifier beyond the sizes", R({1, 2, 4}), s13, s232, "badId"},
      {"small identifier beyond the sizes", xyz, R({1, 7}), s232, "badId"},
      {"identifier with empty sizes", xyz, s13, R({}), "badId"},
      {"small variable not in big", R({1, 2}), R({3}), s232, "notInDomain"},
      {"repeated big identifier", R({1, 2, 1}), s13, s232, "repeatedId"},
      {"repeated small identifier", xyz, R({3, 3}), s232, "repeatedId"},
      {"zero states", xyz, s13, R({2, 0, 2}), "badSize"},
      {"states truncating to 0", xyz, s13, R({2, 0.5, 2}), "badSize"},
      {"negative states", xyz, s13, R({2, 3, -2}), "badSize"},
      {"NaN states", xyz, s13, R({nan, 3, 2}), "badSize"},
      {"minus infinite states", xyz, s13, R({-inf, 3, 2}), "badSize"},
      {"cells beyond 32 bits", xyz, s13, R({65536, 32768, 1}), "tooManyCells"},
      {"infinite states", xyz, s13, R({2, inf, 2}), "tooManyCells"},
      {"huge states", R({1}), R({}), R({1e300}), "tooManyCells"},
  };
  for (const std::string module : builders) {
    for (const Bad &b : rows) {
      SCOPED_TRACE(module + ": " + b.name);
      Array big = b.big(), small = b.small(), sizes = b.sizes();
      CallResult r = call(module, {big.get(), small.get(), sizes.get()});
      EXPECT_TRUE(raised(r, "potable:" + module + ":" + b.reason));
      EXPECT_EQ(r.result(), nullptr);
    }
    Array big = xyz(), small = s13();
    EXPECT_TRUE(raised(call(module, {big.get(), small.get()}), "potable:" + module + ":nargin"));
  }
}

// A state count that is not whole is truncated, as every size is, with
// one warning however many there are; unused sizes and the small domain's
// order say nothing; inputs past the third are ignored with a warning.
TEST(BuildMapsLenient, WarnOncePerCall) {
  Array big = row({1, 2, 3}), small = row({3, 1}), whole = row({2, 3, 2}), halves = row({2.5, 3.5, 2}),
        unused = row({2, 3, 2, 0.5}), extra = row({4});
  for (const char *module : builders) {
    SCOPED_TRACE(module);
    const std::string m = module;
    const mxArray *sorted = m == "build_patternmap" ? row({1, 3}).release() : nullptr;
    Array own(const_cast<mxArray *>(sorted));
    const mxArray *sm = sorted ? sorted : small.get();
    CallResult plain = call(module, {big.get(), sm, whole.get()});
    ASSERT_TRUE(succeeded(plain));
    EXPECT_TRUE(plain.warnings.empty());
    EXPECT_TRUE(call(module, {big.get(), sm, unused.get()}).warnings.empty());
    CallResult cut = call(module, {big.get(), sm, halves.get()});
    ASSERT_TRUE(succeeded(cut));
    EXPECT_TRUE(mexhost::same(cut.result(), plain.result()));
    ASSERT_EQ(cut.warnings.size(), 1u);
    EXPECT_EQ(cut.warnings[0].id, reported("potable:" + m + ":notWholeSize"));
    CallResult more = call(module, {big.get(), sm, whole.get(), extra.get()});
    ASSERT_TRUE(succeeded(more));
    EXPECT_TRUE(mexhost::same(more.result(), plain.result()));
    ASSERT_EQ(more.warnings.size(), 1u);
    EXPECT_EQ(more.warnings[0].id, reported("potable:" + m + ":extraInputs"));
  }
}

TEST(BuildFullmapRejects, UnusedSizesAreNotChecked) {
  // Only the big variables' state counts are read.
  Array big = row({2}), small = row({2}), sizes = row({nan, 3, -1});
  for (const char *module : builders)
    EXPECT_TRUE(succeeded(call(module, {big.get(), small.get(), sizes.get()}))) << module;
  CallResult r = call("build_fullmap", {big.get(), small.get(), sizes.get()});
  ASSERT_TRUE(succeeded(r));
  EXPECT_EQ(int32_values(r.result()), (std::vector<int32_t>{0, 1, 2}));
}

}  // namespace
