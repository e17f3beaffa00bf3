// SPDX-License-Identifier: BSD-3-Clause
// The faster forms of the rules against the rules themselves, bit for bit
// (NaN payloads included): the maximum by MaxFast with its fix-up, and
// quotients through a divisor table, on every walk that uses them and on
// both sides of their size limits.
#include "harness.h"
#include "indexing/fullmap.h"
#include "tablemap/entries.h"
#include "tablemap/full.h"
#include "tablemap/split.h"
#include "tablemap/tiling.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace potable;
using harness::from_bits;

// Values where the fast forms could go wrong: zeros of both signs, NaNs
// quiet and signalling with payloads, infinities, a subnormal.
const double special[] = {0.0,
                          -0.0,
                          from_bits(0x7FF8000000000123),  // quiet NaN with a payload
                          from_bits(0xFFF8000000000456),
                          from_bits(0x7FF0000000000789),  // signalling NaN
                          std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity(),
                          std::numeric_limits<double>::denorm_min(),
                          -1.5,
                          2.0};

std::vector<double> table(std::mt19937 &rng, size_t n, int special_one_in) {
  std::uniform_int_distribution<int> v(-8, 8);
  std::vector<double> t(n);
  for (double &x : t)
    x = rng() % special_one_in == 0 ? special[rng() % (sizeof special / sizeof special[0])] : v(rng) / 4.0;
  return t;
}

::testing::AssertionResult same_bits(const std::vector<double> &got, const std::vector<double> &want) {
  if (got.size() != want.size()) return ::testing::AssertionFailure() << "sizes differ";
  for (size_t i = 0; i < got.size(); ++i)
    if (std::memcmp(&got[i], &want[i], sizeof(double)) != 0) {
      uint64_t g, w;
      std::memcpy(&g, &got[i], 8);
      std::memcpy(&w, &want[i], 8);
      return ::testing::AssertionFailure() << "element " << i << ": got bits " << std::hex << g << ", want " << w;
    }
  return ::testing::AssertionSuccess();
}

// Big table over (A, B, C) with extents e[], small table over the variables
// flagged in small[]: the tiling of that pair, its full map, its bases and
// block offsets.
struct Layout {
  Tiling tiling;
  std::vector<int32_t> map, base, diff;
  size_t n = 1, m = 1;
};

Layout layout(const int32_t (&e)[3], const bool (&small)[3]) {
  Layout l;
  int32_t se[3];
  for (int i = 0; i < 3; ++i) {
    se[i] = small[i] ? e[i] : 1;
    l.n *= static_cast<size_t>(e[i]);
    l.m *= static_cast<size_t>(se[i]);
  }
  l.map.resize(l.n);
  odometer_walk(odometer_shape(e, se, 3), [&](int64_t c, int64_t r) { l.map[c] = static_cast<int32_t>(r); });
  l.base.assign(l.m, -1);
  for (size_t c = 0; c < l.n; ++c) {
    if (l.map[c] == 0) l.diff.push_back(static_cast<int32_t>(c));
    if (l.base[l.map[c]] < 0) l.base[l.map[c]] = static_cast<int32_t>(c);
  }
  EXPECT_TRUE(split_tiling(l.base.data(), l.m, l.diff.data(), l.diff.size(), l.n, &l.tiling));
  return l;
}

// Extents and small variables that reach every branch: runs shorter and
// longer than collapse_side_run, the lowest variable small or not, few and
// many small cells, periods short, long and wider than fold_wide_period.
struct Shape {
  const char *name;
  int32_t e[3];
  bool small[3];
};
const Shape shapes[] = {
    {"short runs, every other variable", {7, 5, 9}, {false, true, true}},
    {"first variable only", {6, 40, 3}, {true, false, false}},
    {"last variable only, long runs", {40, 20, 3}, {false, false, true}},
    {"long runs, middle and last", {600, 3, 4}, {false, true, true}},
    {"runs just past the side-by-side length, blocks left over", {33, 7, 5}, {false, true, false}},
    {"first and last", {5, 7, 6}, {true, false, true}},
    {"everything", {3, 4, 5}, {true, true, true}},
    {"wide first variable, periods eight at a time", {2100, 9, 2}, {true, false, true}},
};

TEST(FastMaximum, GivesTheBitsOfTheRuleOnEveryWalk) {
  std::mt19937 rng(53);
  for (const Shape &sh : shapes) {
    for (int trial = 0; trial < 30; ++trial) {
      SCOPED_TRACE(std::string(sh.name) + ", trial " + std::to_string(trial));
      const Layout l = layout(sh.e, sh.small);
      // Tables mostly of zeros, some of them -0, and negatives, so that the
      // maximum ties and ends on zeros often; now and then no -0 at all.
      std::vector<double> big(l.n);
      const bool negative_zeros = trial % 3 != 2;
      for (double &x : big) {
        const unsigned pick = rng() % 8;
        x = pick < 3 ? 0.0 : pick < 5 && negative_zeros ? -0.0 : pick < 7 ? -1.0 : special[rng() % 10];
      }
      for (double start : {0.0, -1e-20}) {
        std::vector<double> want(l.m, start);
        for (size_t c = 0; c < l.n; ++c) want[l.map[c]] = Max{}(want[l.map[c]], big[c]);

        std::vector<double> full(l.m, start), tiled(l.m, start), blocks(l.m, start);
        ASSERT_TRUE(collapse_max(
            [&](auto rule) { return full_collapse(big.data(), l.map.data(), l.n, full.data(), l.m, rule) == l.n; },
            full.data(), l.m, start, big.data(), l.n));
        collapse_max([&](auto rule) { tiling_collapse(l.tiling, big.data(), tiled.data(), rule); return true; },
                     tiled.data(), l.m, start, big.data(), l.n);
        collapse_max(
            [&](auto rule) {
              CollapseBlock<decltype(rule), split_lanes> visit{big.data(), blocks.data(), start, rule};
              split_walk<split_lanes, true>(l.base.data(), l.m, l.diff.data(), l.diff.size(), visit);
              return true;
            },
            blocks.data(), l.m, start, big.data(), l.n);
        EXPECT_TRUE(same_bits(full, want)) << "full map";
        EXPECT_TRUE(same_bits(tiled, want)) << "tiling";
        EXPECT_TRUE(same_bits(blocks, want)) << "blocks side by side";
      }
    }
  }
}

TEST(FastMaximum, TheFixUpIsNeededAndFound) {
  // +0 then -0 keeps +0 under the rule; the fast test takes -0.
  const std::vector<double> big{-0.0, 0.0, 0.0, -0.0};
  const int32_t map[] = {0, 0, 1, 1};
  std::vector<double> fast(2, -1e-20);
  full_collapse(big.data(), map, 4, fast.data(), 2, MaxFast{});
  EXPECT_FALSE(same_bits(fast, {-0.0, 0.0}));
  EXPECT_FALSE(max_results_stand(fast.data(), 2, big.data(), 4));
  std::vector<double> out(2, -1e-20);
  collapse_max([&](auto rule) { return full_collapse(big.data(), map, 4, out.data(), 2, rule) == 4; }, out.data(), 2,
               -1e-20, big.data(), 4);
  EXPECT_TRUE(same_bits(out, {-0.0, 0.0}));
}

TEST(DivisorTable, GivesTheBitsOfTheZeroRule) {
  std::mt19937 rng(59);
  // Small tables on the stack, from the heap, and too big for a table.
  const struct {
    const char *name;
    int32_t e[3];
    bool small[3];
  } cases[] = {
      {"stack", {4, 30, 8}, {true, false, true}},
      {"heap", {30, 4, 40}, {true, false, true}},
      {"no table", {30, 2, 40}, {true, false, true}},
  };
  for (const auto &k : cases) {
    for (int trial = 0; trial < 20; ++trial) {
      SCOPED_TRACE(std::string(k.name) + ", trial " + std::to_string(trial));
      const Layout l = layout(k.e, k.small);
      const std::vector<double> big = table(rng, l.n, 3);
      // Now and then no divisor is replaced, so the table path stands alone.
      const std::vector<double> small = trial % 4 == 3 ? std::vector<double>(l.m, 0.5) : table(rng, l.m, 3);
      std::vector<double> want(l.n);
      for (size_t c = 0; c < l.n; ++c) want[c] = Divide{}(big[c], small[l.map[c]]);

      std::vector<double> full(l.n), tiled(l.n);
      const size_t done = divide_walk(
          [&](auto op, const double *d, bool *nan) {
            return full_spread(big.data(), d, l.m, l.map.data(), l.n, full.data(), op, nan);
          },
          small.data(), l.m, l.n);
      EXPECT_EQ(done, l.n);
      divide_walk(
          [&](auto op, const double *d, bool *nan) {
            tiling_spread(l.tiling, big.data(), d, tiled.data(), op, nan);
            return true;
          },
          small.data(), l.m, l.n);
      EXPECT_TRUE(same_bits(full, want)) << "full map";
      EXPECT_TRUE(same_bits(tiled, want)) << "tiling";
    }
  }
}

// The full map of big extents e (first fastest) onto the variables flagged
// in small, from every cell's coordinates.
std::vector<int32_t> defined_full_map(const std::vector<int32_t> &e, const std::vector<bool> &small, size_t *m) {
  size_t n = 1;
  *m = 1;
  for (size_t i = 0; i < e.size(); ++i) {
    n *= static_cast<size_t>(e[i]);
    if (small[i]) *m *= static_cast<size_t>(e[i]);
  }
  std::vector<int32_t> map(n);
  for (size_t c = 0; c < n; ++c) {
    size_t rest = c, r = 0, stride = 1;
    for (size_t i = 0; i < e.size(); ++i) {
      const size_t x = rest % static_cast<size_t>(e[i]);
      rest /= static_cast<size_t>(e[i]);
      if (small[i]) r += x * stride, stride *= static_cast<size_t>(e[i]);
    }
    map[c] = static_cast<int32_t>(r);
  }
  return map;
}

// Which of two NaN operands a product or a sum gives is the compiler's
// choice of operand order: those tables hold one NaN only, and the sum's
// no infinities, whose sum of opposite signs would be another.
std::vector<double> one_nan(std::vector<double> v, bool finite = false) {
  for (double &x : v)
    if (x != x || (finite && x - x != 0.0)) x = special[2];
  return v;
}

TEST(FullTiling, PairMapsAreWrittenAndRecognisedAndNearMissesGiveThePlainLoopsBits) {
  // Pairs whose lowest dimension is longer than a tile (small or not), the
  // small table over nothing or everything, and interleaved ones.
  const struct {
    const char *name;
    std::vector<int32_t> e;
    std::vector<bool> small;
  } pairs[] = {
      {"interleaved", {5, 4, 3, 6}, {true, false, true, false}},
      {"fastest two", {16, 16, 8, 2}, {true, true, false, false}},
      {"slowest two, one-state between", {7, 1, 9, 5}, {false, false, true, true}},
      {"long lowest dimension, not small", {2500, 3, 2}, {false, true, true}},
      {"long lowest dimension, small", {3000, 2, 2}, {true, false, true}},
      {"nothing small", {6, 5}, {false, false}},
      {"everything small", {6, 5}, {true, true}},
  };
  std::mt19937 rng(61);
  for (const auto &p : pairs) {
    size_t m;
    const std::vector<int32_t> pair_map = defined_full_map(p.e, p.small, &m);
    const size_t n = pair_map.size();
    // build_fullmap's writer makes the same map, a tile at a time.
    std::vector<int32_t> se(p.e.size()), built(n, -1);
    for (size_t i = 0; i < se.size(); ++i) se[i] = p.small[i] ? p.e[i] : 1;
    fill_fullmap(built.data(), n, m, odometer_shape(p.e.data(), se.data(), se.size()));
    EXPECT_EQ(built, pair_map) << p.name;
    // The map itself, then maps that differ from it in one late element or
    // in two swapped ones: the first are recognised, the others are not.
    std::vector<std::vector<int32_t>> candidates{pair_map};
    if (m > 1) {
      std::vector<int32_t> late = pair_map;
      late[n - 2] = static_cast<int32_t>((late[n - 2] + 1) % m);
      candidates.push_back(late);
      std::vector<int32_t> swapped = pair_map;
      std::swap(swapped[n / 2], swapped[n / 2 + (n > 4 ? 3 : 1)]);
      if (swapped != pair_map) candidates.push_back(swapped);
    }
    for (size_t k = 0; k < candidates.size(); ++k) {
      SCOPED_TRACE(std::string(p.name) + ", candidate " + std::to_string(k));
      const std::vector<int32_t> &map = candidates[k];
      Tiling t;
      EXPECT_EQ(full_tiling(map.data(), n, m, &t), k == 0);
      const std::vector<double> big = table(rng, n, 5), small = table(rng, m, 5);
      const std::vector<double> big1 = one_nan(big), small1 = one_nan(small);
      std::vector<double> want_mul(n), want_div(n), got(n);
      for (size_t c = 0; c < n; ++c) {
        want_mul[c] = Multiply{}(big1[c], small1[map[c]]);
        want_div[c] = Divide{}(big[c], small[map[c]]);
      }
      auto make = [&got](Fill) { return got.data(); };
      ASSERT_EQ(spread_full(big1.data(), n, small1.data(), m, map.data(), n, make, Multiply{}).code, MapStatus::ok);
      EXPECT_TRUE(same_bits(got, want_mul)) << "product";
      ASSERT_EQ(spread_full(big.data(), n, small.data(), m, map.data(), n, make, Divide{}).code, MapStatus::ok);
      EXPECT_TRUE(same_bits(got, want_div)) << "quotient";
      // A column with more rows than the map names keeps its zeros there.
      for (bool max : {false, true}) {
        const size_t rows = m + 2;
        const std::vector<double> in = max ? big : one_nan(big, true);
        std::vector<double> want(rows, 0.0), col(rows, 1.0);
        for (size_t c = 0; c < n; ++c)
          want[map[c]] = max ? Max{}(want[map[c]], in[c]) : Sum{}(want[map[c]], in[c]);
        auto zeros = [&col](Fill) {
          std::fill(col.begin(), col.end(), 0.0);
          return col.data();
        };
        ASSERT_EQ(collapse_full(in.data(), n, map.data(), n, rows, zeros, max).code, MapStatus::ok);
        EXPECT_TRUE(same_bits(col, want)) << (max ? "maximum" : "sum");
      }
    }
  }
}

}  // namespace
