// SPDX-License-Identifier: BSD-3-Clause
// The nine index-map modules through the loader: the documented cases, the
// zero-divisor and max-flag rules, every rejected input, and odd but safe
// maps against the step-by-step references of maps.h.
#include "harness.h"
#include "maps.h"
#include "tablemap/entries.h"
#include "tablemap/full.h"
#include "tablemap/tiling.h"

#include <functional>
#include <limits>
#include <random>
#include <string>

using namespace harness;

namespace {

const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

using Make = std::function<Array()>;

Array split(const std::vector<int32_t> &base, const std::vector<int32_t> &diff) {
  return record({{"small", int32_row(base).get()}, {"diff", int32_row(diff).get()}});
}

Make R(std::vector<double> v) { return [v] { return row(v); }; }
Make D(std::vector<size_t> d, std::vector<double> v) { return [d, v] { return doubles(d, v); }; }
Make I(std::vector<int32_t> v) { return [v] { return int32_row(v); }; }
Make I(std::vector<size_t> d, std::vector<int32_t> v) { return [d, v] { return int32s(d, v); }; }
Make S(std::vector<int32_t> b, std::vector<int32_t> d) { return [b, d] { return split(b, d); }; }
Make F(double v) { return [v] { return scalar(v); }; }

struct Case {
  const char *name;
  const char *module;
  Make a, b, c;
  std::vector<size_t> dims;  // of the result
  std::vector<double> want;
  const char *warns = "";    // the reason of the one warning a lenient case gives
};

// The call's warnings by identifier.
std::vector<std::string> warning_ids(const CallResult &r) {
  std::vector<std::string> ids;
  for (const auto &w : r.warnings) ids.push_back(w.id);
  return ids;
}

// A warning's identifier as this host reports it: none where the host
// knows no identifiers (the text alone reaches the user).
std::string reported(const std::string &id) { return POTABLE_HOST_HAS_IDENTIFIERS ? id : std::string(); }

std::vector<std::string> one_warning(const std::string &module, const std::string &reason) {
  if (reason.empty()) return {};
  return {reported("potable:" + module + ":" + reason)};
}

void run(const std::vector<Case> &cases) {
  for (const Case &k : cases) {
    SCOPED_TRACE(std::string(k.module) + ": " + k.name);
    Array a = k.a(), b = k.b(), c = k.c();
    CallResult r = call(k.module, {a.get(), b.get(), c.get()});
    ASSERT_TRUE(succeeded(r));
    EXPECT_EQ(dims(r.result()), k.dims);
    EXPECT_TRUE(same_doubles(values(r.result()), k.want));
    EXPECT_EQ(warning_ids(r), one_warning(k.module, k.warns));
  }
}

// Big table over A (2 states) and B (2 states), A fastest.
const std::vector<double> abcd{1, 2, 3, 4};

TEST(FullMap, DocumentedCases) {
  run({
      {"small over B", "spread_mul_full", R(abcd), R({10, 100}), I({2, 2}, {0, 0, 1, 1}), {1, 4}, {10, 20, 300, 400}},
      {"zero divisor", "spread_div_full", R(abcd), R({2, 0}), I({0, 0, 1, 1}), {1, 4}, {0.5, 1, 3, 4}},
      {"own divisor per cell", "spread_div_full", R(abcd), R({0, 4}), I({0, 1, 0, 1}), {1, 4}, {1, 0.5, 3, 1}},
      {"sum", "collapse_full", R(abcd), F(0), I({2, 2}, {0, 0, 1, 1}), {2, 1}, {3, 7}},
      {"maximum", "collapse_full", R(abcd), F(1), I({2, 2}, {0, 0, 1, 1}), {2, 1}, {2, 4}},
      {"maximum starts from 0", "collapse_full", R({-1, -2, -3, -4}), F(1), I({2, 2}, {0, 0, 1, 1}), {2, 1}, {0, 0}},
      // rows past the largest map value stay 0, with a warning, whether the
      // map is one of a pair (flattened) or any other
      {"length from the map's rows", "collapse_full", R(abcd), F(0), I({4, 1}, {0, 0, 1, 1}), {4, 1}, {3, 7, 0, 0},
       "emptyRows"},
      {"a map of no pair, rows left", "collapse_full", R({1, 2, 3}), F(1), I({3, 1}, {1, 0, 1}), {3, 1}, {2, 3, 0},
       "emptyRows"},
      {"every row reached, one column", "collapse_full", R(abcd), F(0), I({4, 1}, {3, 2, 1, 0}), {4, 1}, {4, 3, 2, 1}},
      {"a row in the middle left", "collapse_full", R({1, 2, 3}), F(0), I({3, 1}, {0, 2, 0}), {3, 1}, {4, 0, 2}},
      {"one-element map multiplies all", "spread_mul_full", R(abcd), R({10, 100}), I({1}), {1, 4}, {100, 200, 300, 400}},
      {"one-element map, zero divisor", "spread_div_full", R(abcd), R({5, 0}), I({1}), {1, 4}, {1, 2, 3, 4}},
      {"one-element map, one-cell table", "spread_mul_full", R({7}), R({3}), I({0}), {1, 1}, {21}},
      {"result keeps the big table's shape", "spread_mul_full", D({2, 1, 2}, abcd), R({10, 100}),
       I({0, 0, 1, 1}), {2, 1, 2}, {10, 20, 300, 400}},
      {"map longer than the table", "spread_mul_full", R(abcd), R({10, 100}), I({0, 0, 1, 1, 7}), {1, 4},
       {10, 20, 300, 400}, "longMap"},
      {"table longer than the map", "collapse_full", R({1, 2, 3, 4, 5}), F(0), I({2, 2}, {0, 0, 1, 1}), {2, 1},
       {3, 7}, "unreached"},
      {"NaN multiplies to NaN", "spread_mul_full", R(abcd), R({nan, 2}), I({0, 1, 0, 1}), {1, 4}, {nan, 4, nan, 8}},
      {"empty table, empty map", "spread_mul_full", D({0, 0}, {}), R({}), I({0, 0}, {}), {0, 0}, {}},
      {"empty table, empty map", "spread_div_full", D({1, 0}, {}), R({}), I({0, 0}, {}), {1, 0}, {}},
      {"0x0 map gives no rows", "collapse_full", D({0, 0}, {}), F(0), I({0, 0}, {}), {0, 1}, {}},
      {"3x0 map gives three rows", "collapse_full", D({0, 0}, {}), F(1), I({3, 0}, {}), {3, 1}, {0, 0, 0}},
      {"sum in ascending cell order", "collapse_full", R({1e16, 1, -1e16, 1}), F(0), I({0, 0, 0, 0}), {1, 1}, {1}},
  });
}

TEST(PatternMap, DocumentedCases) {
  // X (2) Y (3) Z (2), small over X and Z: blocks start at 0, 1, 6, 7.
  std::vector<double> twelve(12), ones(12, 1.0);
  for (int i = 0; i < 12; ++i) twelve[i] = i + 1;
  run({
      {"small over B", "spread_mul_pattern", R(abcd), R({10, 100}), I({0, 1}), {1, 4}, {10, 20, 300, 400}},
      {"small over A", "spread_mul_pattern", R(abcd), R({10, 100}), I({0, 2}), {1, 4}, {10, 200, 30, 400}},
      {"own divisor per block", "spread_div_pattern", R(abcd), R({0, 4}), I({0, 2}), {1, 4}, {1, 0.5, 3, 1}},
      {"sum over B", "collapse_pattern", R(abcd), F(0), I({0, 1}), {2, 1}, {3, 7}},
      {"max over B", "collapse_pattern", R(abcd), F(1), I({0, 1}), {2, 1}, {2, 4}},
      {"sum over A", "collapse_pattern", R(abcd), F(0), I({0, 2}), {2, 1}, {4, 6}},
      {"max over A", "collapse_pattern", R(abcd), F(1), I({0, 2}), {2, 1}, {3, 4}},
      {"blocks found by the walk", "spread_mul_pattern", R(ones), R({2, 3, 5, 7}), I({0, 2, 4}), {1, 12},
       {2, 3, 2, 3, 2, 3, 5, 7, 5, 7, 5, 7}},
      {"blocks found by the walk", "collapse_pattern", R(twelve), F(0), I({0, 2, 4}), {4, 1}, {9, 12, 27, 30}},
      {"one-element map: cell by cell", "spread_mul_pattern", R(abcd), R({1, 2, 3, 4}), I({7}), {1, 4}, {1, 4, 9, 16}},
      {"one-element map: the table itself", "collapse_pattern", D({2, 2}, abcd), F(0), I({7}), {2, 2}, abcd},
      {"one-element map: the table itself", "collapse_pattern", D({2, 2}, abcd), F(1), I({-3}), {2, 2}, abcd},
      {"single block", "spread_mul_pattern", R(abcd), R({3, 5}), I({0, 1, 2, 3}), {1, 4}, {3, 6, 9, 12},
       "singleBlock"},
      {"single block of a one-cell small table", "spread_mul_pattern", R(abcd), R({3}), I({0, 1, 2, 3}), {1, 4},
       {3, 6, 9, 12}},
      {"a full map as a pattern map", "collapse_pattern", R(abcd), F(0), I({0, 0, 1, 1}), {1, 1}, {10}, "singleBlock"},
      {"single block, zero divisor", "spread_div_pattern", R(abcd), R({0}), I({0, 1, 2, 3}), {1, 4}, abcd},
      {"single block sum", "collapse_pattern", R(abcd), F(0), I({0, 1, 2, 3}), {1, 1}, {10}},
      {"single block max", "collapse_pattern", R(abcd), F(1), I({0, 1, 2, 3}), {1, 1}, {4}},
      // the map's values are not read on the single-block path
      {"single block covers N < 2K", "spread_mul_pattern", R({1, 2, 3}), R({2}), I({0, 9}), {1, 3}, {2, 4, 6},
       "singleBlock"},
      {"all negative: maximum 0", "collapse_pattern", R({-1, -2, -3, -4}), F(1), I({0, 1}), {2, 1}, {0, 0}},
      {"fifth cell never reached", "spread_mul_pattern", R({1, 2, 3, 4, 5}), R({10, 100}), I({0, 1}), {1, 5},
       {10, 20, 300, 400, 5}, "unreached"},
      {"fifth cell left out", "collapse_pattern", R({1, 2, 3, 4, 5}), F(0), I({0, 1}), {2, 1}, {3, 7}, "unreached"},
      {"result keeps the big table's shape", "spread_mul_pattern", D({2, 2}, abcd), R({10, 100}), I({0, 2}),
       {2, 2}, {10, 200, 30, 400}},
      {"map longer than the table", "spread_mul_pattern", R({1, 2}), R({}), I({0, 1, 2}), {1, 2}, {1, 2}, "unreached"},
      {"map longer than the table", "collapse_pattern", R({1, 2}), F(0), I({0, 1, 2}), {0, 1}, {}, "unreached"},
      {"empty table", "spread_div_pattern", D({0, 0}, {}), R({}), I({0}), {0, 0}, {}},
  });
}

TEST(SplitMap, DocumentedCases) {
  run({
      {"small over B", "spread_mul_split", R(abcd), R({10, 100}), S({0, 2}, {0, 1}), {1, 4}, {10, 20, 300, 400}},
      {"small over A", "spread_div_split", R(abcd), R({0, 4}), S({0, 1}, {0, 2}), {1, 4}, {1, 0.5, 3, 1}},
      {"sum", "collapse_split", R(abcd), F(0), S({0, 2}, {0, 1}), {2, 1}, {3, 7}},
      {"maximum", "collapse_split", R(abcd), F(1), S({0, 2}, {0, 1}), {2, 1}, {2, 4}},
      {"maximum starts just below 0", "collapse_split", R({-1, -2, -3, -4}), F(1), S({0, 2}, {0, 1}), {2, 1},
       {-1e-20, -1e-20}},
      {"maximum starts just below 0", "collapse_split", R({0, -2, -3, -4}), F(1), S({0, 2}, {0, 1}), {2, 1},
       {0, -1e-20}},
      {"empty diff", "spread_mul_split", R(abcd), R({10, 100}), S({0, 2}, {}), {1, 4}, abcd, "unreached"},
      {"empty diff", "collapse_split", R(abcd), F(0), S({0, 2}, {}), {2, 1}, {0, 0}, "unreached"},
      {"empty diff", "collapse_split", R(abcd), F(1), S({0, 2}, {}), {2, 1}, {-1e-20, -1e-20}, "unreached"},
      {"empty small", "spread_div_split", R(abcd), R({}), S({}, {0, 1}), {1, 4}, abcd, "unreached"},
      {"empty small", "collapse_split", R(abcd), F(0), S({}, {0, 1}), {0, 1}, {}, "unreached"},
      {"empty small, empty table", "collapse_split", D({0, 0}, {}), F(0), S({}, {0, 1}), {0, 1}, {}},
      {"a map for a smaller table", "spread_mul_split", R({1, 2, 3, 4, 5, 6, 7, 8}), R({10, 100}), S({0, 2}, {0, 1}),
       {1, 8}, {10, 20, 300, 400, 5, 6, 7, 8}, "unreached"},
      {"a map for a smaller table", "collapse_split", R({1, 2, 3, 4, 5, 6, 7, 8}), F(0), S({0, 2}, {0, 1}), {2, 1},
       {3, 7}, "unreached"},
      {"more visits than cells", "collapse_split", R(abcd), F(0), S({0, 1, 2}, {0, 1}), {3, 1}, {3, 5, 7},
       "overlap"},
      {"bases need not ascend", "collapse_split", R(abcd), F(0), S({2, 0}, {0, 1}), {2, 1}, {7, 3}},
      {"bases need not ascend", "spread_mul_split", R(abcd), R({10, 100}), S({2, 0}, {0, 1}), {1, 4},
       {100, 200, 30, 40}},
      {"offsets need not ascend", "spread_mul_split", R(abcd), R({10, 100}), S({0, 1}, {2, 0}), {1, 4},
       {10, 200, 30, 400}},
      {"offsets in their own order", "collapse_split", R({1e16, 1, -1e16, 1}), F(0), S({0}, {3, 0, 2, 1}), {1, 1},
       {1}},
      // cell 1 is in both blocks, cell 3 in none
      {"overlapping blocks", "spread_mul_split", R(abcd), R({2, 3}), S({0, 1}, {0, 1}), {1, 4}, {2, 12, 9, 4},
       "overlap"},
      {"overlapping blocks", "spread_div_split", R(abcd), R({2, 0}), S({0, 1}, {0, 1}), {1, 4}, {0.5, 1, 3, 4},
       "overlap"},
      {"result keeps the big table's shape", "spread_mul_split", D({2, 2}, abcd), R({10, 100}), S({0, 1}, {0, 2}),
       {2, 2}, {10, 200, 30, 400}},
      {"flag 0.9 sums", "collapse_split", R(abcd), F(0.9), S({0, 2}, {0, 1}), {2, 1}, {3, 7}},
      {"flag -1 takes the maximum", "collapse_split", R(abcd), F(-1), S({0, 2}, {0, 1}), {2, 1}, {2, 4}},
  });
}

TEST(SplitMap, OnlyTheFirstStructElementCounts) {
  const char *names[] = {"small", "diff"};
  Array map(mxCreateStructMatrix(1, 2, 2, names));
  mxSetField(map.get(), 0, "small", mxDuplicateArray(int32_row({0, 2}).get()));
  mxSetField(map.get(), 0, "diff", mxDuplicateArray(int32_row({0, 1}).get()));
  mxSetField(map.get(), 1, "small", mxDuplicateArray(int32_row({99}).get()));
  Array big = row(abcd), flag = scalar(0);
  CallResult r = call("collapse_split", {big.get(), flag.get(), map.get()});
  ASSERT_TRUE(succeeded(r));
  EXPECT_TRUE(same_doubles(values(r.result()), {3, 7}));
  EXPECT_EQ(warning_ids(r), one_warning("collapse_split", "structArray"));
}

// ---- the division and maximum rules, in every family -----------------------

TEST(TableMaps, ZeroDivisorsNeverDivide) {
  // One divisor per cell: 0, -0 and NaN leave their cell; 2 divides.
  const std::vector<double> big{1, -2, 4, 6}, per_cell{0, -0.0, nan, 2};
  run({
      {"per cell", "spread_div_full", R(big), R(per_cell), I({0, 1, 2, 3}), {1, 4}, {1, -2, 4, 3}},
      {"per cell", "spread_div_pattern", R(big), R(per_cell), I({0}), {1, 4}, {1, -2, 4, 3}},
      {"per cell", "spread_div_split", R(big), R(per_cell), S({0, 1, 2, 3}, {0}), {1, 4}, {1, -2, 4, 3}},
      // bases that do not ascend take the in-place path
      {"per cell, in place", "spread_div_split", R(big), R({2, nan, -0.0, 0}), S({3, 2, 1, 0}, {0}), {1, 4},
       {1, -2, 4, 3}},
  });
  // One divisor for the whole table.
  for (double d : {0.0, -0.0, nan}) {
    SCOPED_TRACE(d);
    run({
        {"whole table", "spread_div_full", R(big), R({d}), I({0}), {1, 4}, big},
        {"whole table", "spread_div_pattern", R(big), R({d}), I({0, 1, 2, 3}), {1, 4}, big},
        {"whole table", "spread_div_split", R(big), R({d}), S({0}, {0, 1, 2, 3}), {1, 4}, big},
        {"each block", "spread_div_pattern", R(big), R({d, d}), I({0, 1}), {1, 4}, big},
    });
  }
  run({{"infinite divisor divides", "spread_div_full", R(big), R({inf}), I({0}), {1, 4}, {0, -0.0, 0, 0}}});
}

TEST(TableMaps, MaximumTakesNaNAndKeepsTies) {
  // acc >= cell keeps acc; a NaN on either side takes the cell, so a NaN
  // followed by a number ends on the number.
  const std::vector<double> big{nan, 1, 2, nan, -0.0, 0.0};
  run({
      {"NaN rule", "collapse_full", R(big), F(1), I({3, 2}, {0, 0, 1, 1, 2, 2}), {3, 1}, {1, nan, 0.0}},
      {"NaN rule", "collapse_pattern", R(big), F(1), I({0, 1}), {3, 1}, {1, nan, 0.0}},
      // from -1e-20 the -0 is taken, and the +0 after it ties
      {"NaN rule", "collapse_split", R(big), F(1), S({0, 2, 4}, {0, 1}), {3, 1}, {1, nan, -0.0}},
  });
}

TEST(TableMaps, MaxFlagIsTruncated) {
  struct Flag {
    const char *name;
    Make flag;
    bool max;
  } flags[] = {
      {"0.9", F(0.9), false},
      {"-0.5", F(-0.5), false},
      {"-0", F(-0.0), false},
      {"-1", F(-1), true},
      {"2", F(2), true},
      {"infinity", F(inf), true},
      {"minus infinity", F(-inf), true},
      {"1e300", F(1e300), true},
      {"logical true", [] { return logical_scalar(true); }, true},
      {"logical false", [] { return logical_scalar(false); }, false},
      {"int8 zero", [] { return numeric({1, 1}, mxINT8_CLASS); }, false},
  };
  const std::vector<double> sum{3, 7}, max{2, 4};
  for (const Flag &f : flags) {
    SCOPED_TRACE(f.name);
    const auto &want = f.max ? max : sum;
    run({
        {"flag", "collapse_full", R(abcd), f.flag, I({2, 2}, {0, 0, 1, 1}), {2, 1}, want},
        {"flag", "collapse_pattern", R(abcd), f.flag, I({0, 1}), {2, 1}, want},
        {"flag", "collapse_split", R(abcd), f.flag, S({0, 2}, {0, 1}), {2, 1}, want},
    });
  }
}

// ---- rejected input --------------------------------------------------------

struct Bad {
  const char *name;
  std::vector<const char *> modules;
  Make a, b, c;
  const char *reason;
};

const std::vector<const char *> spread_full{"spread_mul_full", "spread_div_full"},
    spread_pattern{"spread_mul_pattern", "spread_div_pattern"},
    spread_split{"spread_mul_split", "spread_div_split"}, all_collapse{"collapse_full", "collapse_pattern", "collapse_split"};

std::vector<int32_t> long_map(size_t n, size_t bad_at, int32_t bad) {
  std::vector<int32_t> m(n, 1);
  m[bad_at] = bad;
  return m;
}

const std::vector<Bad> &bad_inputs() {
  static const Make small2 = R({10, 100}), big4 = R(abcd), flag0 = F(0);
  static const Make many(R(std::vector<double>(3000, 1.0)));
  static const std::vector<Bad> rows = {
      // full maps
      {"single big table", spread_full, [] { return numeric({1, 4}, mxSINGLE_CLASS); }, small2, I({0, 0, 1, 1}),
       "notRealDouble"},
      {"complex big table", spread_full, [] { return complex_doubles({1, 4}); }, small2, I({0, 0, 1, 1}),
       "notRealDouble"},
      {"sparse small table", spread_full, big4, [] { return sparse(1, 2); }, I({0, 0, 1, 1}), "notRealDouble"},
      {"int32 small table", spread_full, big4, I({1, 2}), I({0, 0, 1, 1}), "notRealDouble"},
      {"double map", spread_full, big4, small2, R({0, 0, 1, 1}), "notInt32"},
      {"uint32 map", spread_full, big4, small2, [] { return numeric({1, 4}, mxUINT32_CLASS); }, "notInt32"},
      {"map value beyond the small table", spread_full, big4, small2, I({0, 0, 2, 1}), "mapRange"},
      {"negative map value", spread_full, big4, small2, I({0, -1, 1, 1}), "mapRange"},
      {"most negative map value", spread_full, big4, small2, I({0, 1, 1, -2147483647 - 1}), "mapRange"},
      {"bad value in a later chunk", spread_full, many, small2, I(long_map(3000, 2999, 2)), "mapRange"},
      {"bad value past the first chunk", spread_full, many, small2, I(long_map(3000, 1024, -5)), "mapRange"},
      {"empty small table", spread_full, big4, R({}), I({0, 0, 0, 0}), "mapRange"},
      {"map shorter than the table", spread_full, big4, small2, I({0, 0, 1}), "mapLength"},
      {"empty map, non-empty table", spread_full, big4, small2, I({0, 0}, {}), "mapLength"},
      {"one-element map beyond", spread_full, big4, small2, I({2}), "mapRange"},
      {"one-element map, empty small", spread_full, D({0, 0}, {}), R({}), I({0}), "mapRange"},
      {"map value beyond the rows", {"collapse_full"}, big4, flag0, I({2, 2}, {0, 0, 2, 1}), "mapRange"},
      {"negative map value", {"collapse_full"}, big4, flag0, I({2, 2}, {0, -1, 1, 1}), "mapRange"},
      {"first value beyond the rows", {"collapse_full"}, big4, flag0, I({1, 4}, {1, 0, 0, 0}), "mapRange"},
      {"bad value in a later chunk", {"collapse_full"}, many, flag0, I({2, 1500}, long_map(3000, 2999, 2)),
       "mapRange"},
      {"map longer than the table", {"collapse_full"}, big4, flag0, I({5, 1}, {0, 0, 0, 0, 0}), "mapLength"},
      {"double map", {"collapse_full"}, big4, flag0, R({0, 0, 1, 1}), "notInt32"},
      // pattern maps
      {"double map", spread_pattern, big4, small2, R({0, 1}), "notInt32"},
      {"empty map", spread_pattern, big4, small2, I({0, 0}, {}), "emptyMap"},
      {"empty row map", {"collapse_pattern"}, big4, flag0, I({1, 0}, {}), "emptyMap"},
      {"negative offset", spread_pattern, big4, small2, I({0, -1}), "mapRange"},
      {"negative offset", {"collapse_pattern"}, big4, flag0, I({0, -1}), "mapRange"},
      {"offset beyond the table", spread_pattern, big4, small2, I({0, 4}), "mapRange"},
      {"offset beyond the table", {"collapse_pattern"}, big4, flag0, I({4, 0}), "mapRange"},
      {"walk runs past the end", spread_pattern, R(std::vector<double>(10, 1.0)), R({1, 2, 3, 4, 5}), I({0, 3}),
       "walkRange"},
      {"walk runs past the end", {"collapse_pattern"}, R(std::vector<double>(10, 1.0)), flag0, I({0, 3}),
       "walkRange"},
      {"no cell left to start a block", spread_pattern, R(std::vector<double>(6, 1.0)), R({1, 2, 3}), I({1, 2}),
       "walkRange"},
      {"no cell left to start a block", {"collapse_pattern"}, R(std::vector<double>(6, 1.0)), F(1), I({1, 2}),
       "walkRange"},
      // X (2) Y (3) Z (2): a repeated offset, and blocks that meet (block 3 starts at 4 and reaches 6)
      {"offset repeated", spread_pattern, R(std::vector<double>(12, 1.0)), R({1, 2, 3, 4}), I({0, 0, 2}), "overlap"},
      {"offset repeated", {"collapse_pattern"}, R(std::vector<double>(12, 1.0)), flag0, I({0, 0, 2}), "overlap"},
      {"blocks overlap", spread_pattern, R(std::vector<double>(12, 1.0)), R({1, 2, 3, 4}), I({0, 2, 6}), "overlap"},
      {"blocks overlap", {"collapse_pattern"}, R(std::vector<double>(12, 1.0)), F(1), I({0, 2, 6}), "overlap"},
      {"small shorter than the blocks", spread_pattern, big4, R({10}), I({0, 1}), "smallLength"},
      {"small shorter than the table", spread_pattern, big4, R({1, 2, 3}), I({0}), "smallLength"},
      {"single block, empty small", spread_pattern, big4, R({}), I({0, 1, 2}), "smallLength"},
      // split maps
      {"map not a struct", spread_split, big4, small2, I({0, 1}), "notStruct"},
      {"empty struct array", spread_split, big4, small2,
       [] {
         const char *names[] = {"small", "diff"};
         return Array(mxCreateStructMatrix(0, 1, 2, names));
       },
       "notStruct"},
      {"no diff", spread_split, big4, small2, [] { return record({{"small", int32_row({0, 2}).get()}}); },
       "missingField"},
      {"no small", {"collapse_split"}, big4, flag0, [] { return record({{"diff", int32_row({0, 1}).get()}}); },
       "missingField"},
      {"double bases", spread_split, big4, small2,
       [] { return record({{"small", row({0, 2}).get()}, {"diff", int32_row({0, 1}).get()}}); }, "notInt32"},
      {"int64 offsets", {"collapse_split"}, big4, flag0,
       [] { return record({{"small", int32_row({0, 2}).get()}, {"diff", numeric({1, 2}, mxINT64_CLASS).get()}}); },
       "notInt32"},
      {"block beyond the table", spread_split, big4, small2, S({0, 3}, {0, 1}), "mapRange"},
      {"block beyond the table", {"collapse_split"}, big4, flag0, S({0, 3}, {0, 1}), "mapRange"},
      {"negative base", spread_split, big4, small2, S({-1, 2}, {0, 1}), "mapRange"},
      {"negative offset", {"collapse_split"}, big4, flag0, S({0, 2}, {0, -1}), "mapRange"},
      {"sum beyond 32 bits", spread_split, big4, small2, S({2147483647, 0}, {0, 1}), "mapRange"},
      {"small shorter than the bases", spread_split, big4, R({10}), S({0, 2}, {0, 1}), "smallLength"},
      // the max flag and the tables of the collapse modules
      {"text flag", all_collapse, big4, [] { return text("1"); }, I({0, 1}), "badFlag"},
      {"two-element flag", all_collapse, big4, R({0, 1}), I({0, 1}), "badFlag"},
      {"empty flag", all_collapse, big4, R({}), I({0, 1}), "badFlag"},
      {"NaN flag", all_collapse, big4, F(nan), I({0, 1}), "badFlag"},
      {"complex flag", all_collapse, big4, [] { return complex_doubles({1, 1}); }, I({0, 1}), "badFlag"},
      {"cell flag", all_collapse, big4, [] { return cell(1, 1); }, I({0, 1}), "badFlag"},
      {"single big table", all_collapse, [] { return numeric({1, 4}, mxSINGLE_CLASS); }, flag0, I({0, 1}),
       "notRealDouble"},
  };
  return rows;
}

// collapse_full and collapse_split need their own map for the flag rows.
Array map_for(const char *module, const Make &given) {
  const std::string m(module);
  Array a = given();
  if (m == "collapse_split" && !mxIsStruct(a.get()) && mxIsInt32(a.get()) && mxGetNumberOfElements(a.get()) == 2)
    return split({0, 2}, {0, 1});
  return a;
}

TEST(TableMapsReject, BadInputWithItsIdentifierAndNoResult) {
  for (const Bad &b : bad_inputs()) {
    for (const char *module : b.modules) {
      SCOPED_TRACE(std::string(module) + ": " + b.name);
      Array x = b.a(), y = b.b(), z = map_for(module, b.c);
      CallResult r = call(module, {x.get(), y.get(), z.get()});  // inputs checked unchanged
      EXPECT_TRUE(raised(r, std::string("potable:") + module + ":" + b.reason));
      EXPECT_EQ(r.result(), nullptr);
    }
  }
}

TEST(TableMapsReject, TooFewInputs) {
  Array big = row(abcd), small = row({10, 100});
  for (const char *module : {"spread_mul_full", "spread_div_full", "collapse_full", "spread_mul_pattern",
                             "spread_div_pattern", "collapse_pattern", "spread_mul_split", "spread_div_split",
                             "collapse_split"}) {
    SCOPED_TRACE(module);
    EXPECT_TRUE(raised(call(module, {big.get(), small.get()}), std::string("potable:") + module + ":nargin"));
    EXPECT_TRUE(raised(call(module, {}), std::string("potable:") + module + ":nargin"));
  }
}

TEST(TableMapsReject, MessagesNameTheCulprit) {
  struct Row {
    const char *module;
    Make a, b, c;
    const char *text;
  } rows[] = {
      {"spread_mul_full", R(abcd), R({10, 100}), I({0, 0, 7, 1}),
       "map value 7 at element 3 is beyond the small table's 2 cells"},
      {"collapse_full", R(abcd), F(0), I({2, 2}, {0, -4, 1, 1}), "map value -4 at element 2 is negative"},
      {"spread_mul_pattern", R(abcd), R({1, 2}), I({0, 9}), "pattern offset 9 at element 2"},
      {"collapse_split", R(abcd), F(0), S({0, 3}, {1, 0}),
       "block 2 (base 3) plus offset 1 (element 1 of diff) is 4, beyond the big table's 4 cells"},
  };
  for (const Row &k : rows) {
    Array a = k.a(), b = k.b(), c = k.c();
    CallResult r = call(k.module, {a.get(), b.get(), c.get()});
    ASSERT_TRUE(r.failed) << k.module;
    EXPECT_NE(r.error_text.find(k.text), std::string::npos) << r.error_text;
  }
}

// ---- odd but safe maps: the documented algorithms, step by step ------------

std::vector<double> random_table(std::mt19937 &rng, size_t n) {
  std::uniform_int_distribution<int> v(-4, 4);
  std::vector<double> t(n);
  for (double &x : t) x = (rng() % 9 == 0) ? nan : (rng() % 9 == 0) ? -0.0 : v(rng) / 2.0;
  return t;
}

std::vector<int32_t> random_offsets(std::mt19937 &rng, size_t k, int hi) {
  std::uniform_int_distribution<int> v(0, hi);
  std::vector<int32_t> m(k);
  for (int32_t &x : m) x = v(rng);
  if (rng() % 2) m[rng() % k] = 0;
  return m;
}

// Anything the reference can do, the module does bit for bit, with the one
// warning (by reason, "" for none) that the lenient rules call for; anything
// it cannot (leaving a table, meeting a cell twice) the module rejects.
void expect_like(const char *module, const std::optional<std::vector<double>> &want, const CallResult &r,
                 const std::string &note = "") {
  if (!want) {
    EXPECT_TRUE(r.failed) << module << " accepted a map the reference cannot walk";
    return;
  }
  ASSERT_TRUE(succeeded(r)) << module;
  EXPECT_TRUE(same_doubles(values(r.result()), *want)) << module;
  EXPECT_EQ(warning_ids(r), one_warning(module, note)) << module;
}

TEST(TableMapsOdd, PatternWalkMatchesTheReference) {
  std::mt19937 rng(31);
  for (int trial = 0; trial < 3000; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    const size_t n = rng() % 13, k = 1 + rng() % 4;
    const std::vector<double> tb = random_table(rng, n), ts = random_table(rng, rng() % 8);
    const std::vector<int32_t> map = random_offsets(rng, k, 7);
    Array big = row(tb), small = row(ts), m = int32_row(map);
    for (bool max : {false, true}) {
      Array flag = scalar(max);
      expect_like("collapse_pattern", maps::pattern_collapse(max, tb, map),
                  call("collapse_pattern", {big.get(), flag.get(), m.get()}), maps::pattern_note(n, map, 0, false));
    }
    const std::string note = maps::pattern_note(n, map, ts.size(), true);
    expect_like("spread_mul_pattern", maps::pattern_spread(maps::Spread::mul, tb, ts, map),
                call("spread_mul_pattern", {big.get(), small.get(), m.get()}), note);
    expect_like("spread_div_pattern", maps::pattern_spread(maps::Spread::div, tb, ts, map),
                call("spread_div_pattern", {big.get(), small.get(), m.get()}), note);
  }
}

TEST(TableMapsOdd, SplitBlocksMatchTheReference) {
  std::mt19937 rng(37);
  for (int trial = 0; trial < 3000; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    const size_t n = rng() % 13;
    const std::vector<double> tb = random_table(rng, n), ts = random_table(rng, rng() % 6);
    std::vector<int32_t> base = random_offsets(rng, rng() % 5 + 1, 9), diff = random_offsets(rng, rng() % 5 + 1, 6);
    if (rng() % 8 == 0) base.clear();
    if (rng() % 8 == 0) diff.clear();
    if (rng() % 3 == 0) std::sort(base.begin(), base.end());
    if (rng() % 3 == 0) std::sort(diff.begin(), diff.end());
    if (rng() % 10 == 0 && !diff.empty()) diff[0] = -1;
    Array big = row(tb), small = row(ts), m = split(base, diff);
    const std::string note = maps::split_note(n, base, diff);
    for (bool max : {false, true}) {
      Array flag = scalar(max);
      expect_like("collapse_split", maps::split_collapse(max, tb, base, diff),
                  call("collapse_split", {big.get(), flag.get(), m.get()}), note);
    }
    expect_like("spread_mul_split", maps::split_spread(maps::Spread::mul, tb, ts, base, diff),
                call("spread_mul_split", {big.get(), small.get(), m.get()}), note);
    expect_like("spread_div_split", maps::split_spread(maps::Spread::div, tb, ts, base, diff),
                call("spread_div_split", {big.get(), small.get(), m.get()}), note);
  }
}

// Inputs after the third change nothing but give one warning.
TEST(TableMapsLenient, InputsPastTheLastWarn) {
  Array big = row(abcd), small = row({10, 100}), flag = scalar(0), extra = scalar(7);
  Array full = int32s({2, 2}, {0, 0, 1, 1}), pattern = int32_row({0, 1}), spl = split({0, 2}, {0, 1});
  for (const char *module : {"spread_mul_full", "spread_div_full", "collapse_full", "spread_mul_pattern",
                             "spread_div_pattern", "collapse_pattern", "spread_mul_split", "spread_div_split",
                             "collapse_split"}) {
    SCOPED_TRACE(module);
    const std::string m = module;
    const mxArray *second = m.rfind("collapse", 0) == 0 ? flag.get() : small.get();
    const mxArray *map = m.find("_full") != std::string::npos      ? full.get()
                         : m.find("_pattern") != std::string::npos ? pattern.get()
                                                                   : spl.get();
    CallResult plain = call(module, {big.get(), second, map});
    CallResult more = call(module, {big.get(), second, map, extra.get(), extra.get()});
    ASSERT_TRUE(succeeded(more));
    EXPECT_TRUE(same_doubles(values(more.result()), values(plain.result())));
    EXPECT_EQ(warning_ids(plain), one_warning(module, ""));
    EXPECT_EQ(warning_ids(more), one_warning(module, "extraInputs"));
  }
}

// Split maps whose bases do not ascend: a partition is silent and anything
// else warns, both where the lists are long enough to sort and where the
// walk counts its cells.
TEST(TableMapsLenient, SplitCoverDecidedExactly) {
  std::mt19937 rng(5);
  for (size_t nd : {size_t{2}, size_t{64}, size_t{80}}) {
    for (int variant = 0; variant < 3; ++variant) {
      SCOPED_TRACE("nd " + std::to_string(nd) + ", variant " + std::to_string(variant));
      const size_t ns = 96, n = ns * nd;
      std::vector<int32_t> base(ns), diff(nd);
      for (size_t s = 0; s < ns; ++s) base[s] = static_cast<int32_t>(s);  // the first variable
      for (size_t d = 0; d < nd; ++d) diff[d] = static_cast<int32_t>(d * ns);
      std::shuffle(base.begin(), base.end(), rng);
      std::shuffle(diff.begin(), diff.end(), rng);
      if (variant == 1) base[5] = base[6];                              // one block twice, one never
      if (variant == 2) diff[1] = diff[0];                              // every block meets itself
      std::vector<double> tb(n), ts(ns);
      for (size_t c = 0; c < n; ++c) tb[c] = static_cast<double>(c % 7);
      for (size_t s = 0; s < ns; ++s) ts[s] = static_cast<double>(s + 1);
      Array big = row(tb), small = row(ts), m = split(base, diff), flag = scalar(0);
      const std::string note = maps::split_note(n, base, diff);
      EXPECT_EQ(note.empty(), variant == 0);
      expect_like("spread_mul_split", maps::split_spread(maps::Spread::mul, tb, ts, base, diff),
                  call("spread_mul_split", {big.get(), small.get(), m.get()}), note);
      expect_like("collapse_split", maps::split_collapse(false, tb, base, diff),
                  call("collapse_split", {big.get(), flag.get(), m.get()}), note);
    }
  }
}

// Full maps made of the pieces the collapse reads differently: runs of one
// value (short ones a stretch at a time, long ones side by side, with values
// repeated or not), rising runs, short rising runs repeated, and single
// jumps.
std::vector<int32_t> pieced_map(std::mt19937 &rng, size_t rows, size_t n) {
  std::vector<int32_t> map;
  while (map.size() < n) {
    const int32_t v = static_cast<int32_t>(rng() % rows);
    switch (rng() % 5) {
      case 0: {  // a run of one value, often as long as its neighbours
        const size_t len = rng() % 3 == 0   ? potable::collapse_side_run + rng() % 3
                           : rng() % 2 ? 16 + rng() % 3
                                       : 1 + rng() % 40;
        map.insert(map.end(), len, v);
        break;
      }
      case 1:
        for (int32_t x = v; x < static_cast<int32_t>(rows) && rng() % 16; ++x) map.push_back(x);
        break;
      case 2: {  // a group of equal-length runs, short or long enough to fold side by side
        const size_t len = (rng() % 2 ? potable::collapse_side_run : 16) + rng() % 2, count = 2 + rng() % 9;
        for (size_t c = 0; c < count; ++c) map.insert(map.end(), len, static_cast<int32_t>(rng() % rows));
        break;
      }
      case 3: {  // a short rising run repeated: a collapse onto very few cells
        const int32_t r = 1 + static_cast<int32_t>(rng() % std::min<size_t>(rows - v, 9));
        for (size_t p = 2 + rng() % 30; p > 0; --p)
          for (int32_t x = 0; x < r; ++x) map.push_back(v + x);
        break;
      }
      default:
        map.push_back(v);
    }
  }
  map.resize(n);
  return map;
}

TEST(TableMapsOdd, FullCollapseOfAnyMapMatchesThePlainLoop) {
  std::mt19937 rng(41);
  for (int trial = 0; trial < 400; ++trial) {
    const size_t rows = 1 + rng() % 12, cols = rng() % 300;
    // Now and then values only up to some row below the last: whichever
    // piece holds the largest value, the warning says so exactly then.
    const size_t reach = rng() % 3 == 0 ? 1 + rng() % rows : rows;
    const std::vector<double> tb = random_table(rng, rows * cols);
    const std::vector<int32_t> map = pieced_map(rng, reach, rows * cols);
    const bool short_of_rows = !map.empty() && static_cast<size_t>(*std::max_element(map.begin(), map.end())) + 1 < rows;
    for (bool max : {false, true}) {
      std::vector<double> want(rows, 0.0);
      for (size_t j = 0; j < map.size(); ++j) want[map[j]] = maps::fold(max, want[map[j]], tb[j]);
      Array big = row(tb), flag = scalar(max), m = int32s({rows, cols}, map);
      CallResult r = call("collapse_full", {big.get(), flag.get(), m.get()});
      ASSERT_TRUE(succeeded(r));
      ASSERT_TRUE(same_doubles(values(r.result()), want)) << "trial " << trial;
      ASSERT_EQ(warning_ids(r), one_warning("collapse_full", short_of_rows ? "emptyRows" : "")) << "trial " << trial;
    }
  }
}

TEST(TableMapsOdd, FullKernelsStopAtTheFirstBadValue) {
  // Whatever piece a bad value falls in, the kernels name it, and touch
  // no cell through it (the sanitizer build would catch that).
  std::mt19937 rng(47);
  for (int trial = 0; trial < 2000; ++trial) {
    const size_t rows = 1 + rng() % 12, n = 1 + rng() % 3000;
    std::vector<int32_t> map = pieced_map(rng, rows, n);
    const size_t bad = rng() % n;
    const int32_t kinds[] = {static_cast<int32_t>(rows), static_cast<int32_t>(rows + rng() % 5), -1,
                             -2147483647 - 1, 2147483647};
    map[bad] = kinds[rng() % 5];
    switch (rng() % 3) {
      case 0:  // a run of its own
        for (size_t j = bad + 1; j < n && j < bad + 20; ++j) map[j] = map[bad];
        break;
      case 1:  // the top of a rising run that goes on rising
        for (size_t j = 0; j <= bad && j < rows; ++j) map[bad - j] = static_cast<int32_t>(rows - j);
        for (size_t j = bad + 1; j < n && j < bad + 20; ++j) map[j] = map[j - 1] + 1;
        break;
      default:
        break;
    }
    const std::vector<double> big(n, 1.0), small(rows, 2.0);
    std::vector<double> out(n), col(rows);
    ASSERT_EQ(potable::full_collapse(big.data(), map.data(), n, col.data(), rows, potable::Sum{}), bad)
        << "trial " << trial;
    ASSERT_EQ(potable::full_spread(big.data(), small.data(), rows, map.data(), n, out.data(), potable::Multiply{}),
              bad)
        << "trial " << trial;
  }
}

// ---- the partition test that lets block maps stream -------------------------

bool tiles(const std::vector<int32_t> &base, const std::vector<int32_t> &diff, size_t n) {
  potable::Tiling t;
  return potable::split_tiling(base.data(), base.size(), diff.data(), diff.size(), n, &t);
}

// Whether base + diff hit every cell of 0 .. n-1 exactly once, by counting.
bool partition_by_count(const std::vector<int32_t> &base, const std::vector<int32_t> &diff, size_t n) {
  std::vector<int> hits(n, 0);
  for (int32_t b : base)
    for (int32_t d : diff) {
      const int64_t p = int64_t{b} + d;
      if (p < 0 || p >= static_cast<int64_t>(n)) return false;
      ++hits[p];
    }
  return std::all_of(hits.begin(), hits.end(), [](int h) { return h == 1; });
}

TEST(SplitTiles, DecidesExactlyForAscendingLists) {
  std::mt19937 rng(43);
  int tilings = 0;
  for (int trial = 0; trial < 20000; ++trial) {
    // A random mixed radix, each digit going to the bases or the offsets.
    const int digits = rng() % 5;
    std::vector<int32_t> base{0}, diff{0};
    int64_t weight = 1;
    for (int i = 0; i < digits; ++i) {
      const int r = 2 + rng() % 3;
      std::vector<int32_t> &to = rng() % 2 ? base : diff;
      std::vector<int32_t> grown;
      for (int a = 0; a < r; ++a)
        for (int32_t x : to) grown.push_back(static_cast<int32_t>(x + a * weight));
      std::sort(grown.begin(), grown.end());
      to = grown;
      weight *= r;
    }
    size_t n = static_cast<size_t>(weight);
    // Spoil some: move one element, drop one, or change the cell count.
    switch (rng() % 6) {
      case 0: {
        std::vector<int32_t> &v = rng() % 2 ? base : diff;
        v[rng() % v.size()] += static_cast<int32_t>(rng() % 5) - 2;
        std::sort(v.begin(), v.end());
        v.erase(std::unique(v.begin(), v.end()), v.end());
        break;
      }
      case 1:
        if (diff.size() > 1) diff.pop_back();
        break;
      case 2:
        n += rng() % 3;
        break;
      default:
        break;
    }
    const bool want = partition_by_count(base, diff, n);
    tilings += want;
    potable::Tiling t;
    ASSERT_EQ(potable::split_tiling(base.data(), base.size(), diff.data(), diff.size(), n, &t), want)
        << "trial " << trial;
    if (!want) continue;
    // The walk pairs every cell with the block that holds it.
    std::vector<int64_t> block_of(n, -1);
    potable::odometer_walk(t.shape(), [&](int64_t c, int64_t r) { block_of[c] = r; });
    for (size_t c = 0; c < n; ++c) {
      ASSERT_GE(block_of[c], 0);
      ASSERT_TRUE(std::binary_search(diff.begin(), diff.end(), static_cast<int32_t>(c - base[block_of[c]])))
          << "trial " << trial << ": cell " << c;
    }
    // The same offsets as a pattern map: the walk would start the blocks at
    // the bases, in ascending order.
    potable::Tiling p;
    ASSERT_TRUE(potable::pattern_tiling(diff.data(), diff.size(), n, &p)) << "trial " << trial;
    std::vector<int32_t> starts(base.size(), -1);
    potable::odometer_walk(p.shape(), [&](int64_t c, int64_t r) {
      if (starts[r] < 0) starts[r] = static_cast<int32_t>(c);
    });
    ASSERT_EQ(starts, base) << "trial " << trial;
  }
  EXPECT_GT(tilings, 5000);
}

TEST(SplitTiles, RejectsOverlapsThatLookRight) {
  // Counts, extremes and first elements agree with a tiling in each row.
  struct Row {
    std::vector<int32_t> base, diff;
    size_t n;
  } rows[] = {
      {{0, 1}, {0, 1}, 4},
      {{0, 2, 3}, {0, 1, 5}, 9},
      {{0, 1, 4, 5}, {0, 2, 2, 4}, 16},
      {{0}, {0, 1, 2, 2}, 4},
      {{0, 3}, {0, 1, 2, 4}, 8},
  };
  for (const Row &k : rows)
    EXPECT_FALSE(tiles(k.base, k.diff, k.n));
  const std::vector<int32_t> b{0, 6}, d{0, 1, 2, 3, 4, 5};
  EXPECT_TRUE(tiles(b, d, 12));
  EXPECT_TRUE(tiles({0}, {0}, 1));
}

}  // namespace

namespace {

// The kernel entries make their result once, and only after every check
// that needs no result has passed: a host would otherwise allocate for
// input it then rejects.  Only the full map's values and the pattern walk's
// reach are found after the result exists.
TEST(MapEntries, MakeTheResultOnceAndOnlyAfterTheCountChecks) {
  using potable::MapStatus;
  const std::vector<double> big{1, 2, 3, 4}, small{10, 20};
  std::vector<double> out;
  int made = 0;
  auto make = [&](potable::Fill) {
    ++made;
    out.assign(4, 0.0);
    return out.data();
  };
  const int32_t interleaved[] = {0, 2}, beyond[] = {0, 7}, reach[] = {0, 3}, full_bad[] = {0, 1, 2, 0},
                base[] = {0, 1}, far_base[] = {0, 9};
  const double *b = big.data(), *s = small.data();
  struct Row {
    const char *name;
    std::function<MapStatus()> run;
    MapStatus::Code code;
    int made;
  };
  const std::vector<Row> rows = {
      {"pattern", [&] { return potable::spread_pattern(b, 4, s, 2, interleaved, 2, make, potable::Multiply{}); },
       MapStatus::ok, 1},
      {"empty pattern", [&] { return potable::collapse_pattern(b, 4, interleaved, 0, make, false); },
       MapStatus::empty_pattern, 0},
      {"pattern offset beyond", [&] { return potable::spread_pattern(b, 4, s, 2, beyond, 2, make, potable::Divide{}); },
       MapStatus::pattern_offset, 0},
      {"small too short", [&] { return potable::spread_pattern(b, 4, s, 1, interleaved, 2, make, potable::Multiply{}); },
       MapStatus::small_length, 0},
      {"walk past the end", [&] { return potable::collapse_pattern(b, 4, reach, 2, make, true); },
       MapStatus::walk_past_end, 1},
      {"split", [&] { return potable::collapse_split(b, 4, base, 2, interleaved, 2, make, true); }, MapStatus::ok, 1},
      {"split beyond", [&] { return potable::spread_split(b, 4, s, 2, far_base, 2, interleaved, 2, make,
                                                          potable::Multiply{}); },
       MapStatus::split_reach, 0},
      {"full value", [&] { return potable::spread_full(b, 4, s, 2, full_bad, 4, make, potable::Multiply{}); },
       MapStatus::full_value, 1},
      {"full map longer than the table", [&] { return potable::collapse_full(b, 3, full_bad, 4, 2, make, false); },
       MapStatus::full_short, 0},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    made = 0;
    EXPECT_EQ(r.run().code, r.code);
    EXPECT_EQ(made, r.made);
  }
  made = 0;
  ASSERT_EQ(potable::spread_pattern(b, 4, s, 2, interleaved, 2, make, potable::Multiply{}).code, MapStatus::ok);
  EXPECT_EQ(out, (std::vector<double>{10, 40, 30, 80}));
}

}  // namespace
