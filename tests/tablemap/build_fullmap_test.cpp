// build_fullmap through the loader: the documented maps and their shapes,
// and every rejected input.  The randomised check against coordinates is in
// tablemap_property_test.cpp, beside the kernels that use the maps.
#include "harness.h"

#include <functional>
#include <limits>
#include <string>

using namespace harness;

namespace {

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
  for (const Bad &b : rows) {
    SCOPED_TRACE(b.name);
    Array big = b.big(), small = b.small(), sizes = b.sizes();
    CallResult r = call("build_fullmap", {big.get(), small.get(), sizes.get()});
    EXPECT_TRUE(raised(r, std::string("potable:build_fullmap:") + b.reason));
    EXPECT_EQ(r.result(), nullptr);
  }
  Array big = xyz(), small = s13();
  EXPECT_TRUE(raised(call("build_fullmap", {big.get(), small.get()}), "potable:build_fullmap:nargin"));
}

TEST(BuildFullmapRejects, UnusedSizesAreNotChecked) {
  // Only the big variables' state counts are read.
  Array big = row({2}), small = row({2}), sizes = row({nan, 3, -1});
  CallResult r = call("build_fullmap", {big.get(), small.get(), sizes.get()});
  ASSERT_TRUE(succeeded(r));
  EXPECT_EQ(int32_values(r.result()), (std::vector<int32_t>{0, 1, 2}));
}

}  // namespace
