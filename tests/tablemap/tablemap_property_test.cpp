// SPDX-License-Identifier: BSD-3-Clause
// Random pairs of domains: the three builders give the maps of their
// definitions, the full, pattern and split maps of the same pair give identical results
// through their kernels, the spreads agree with factor_product and
// factor_quotient, and the collapses with a brute-force marginal.
#include "harness.h"
#include "maps.h"
#include "tables/blocks.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>

using namespace harness;

namespace {

const double nan = std::numeric_limits<double>::quiet_NaN();

struct Trial {
  maps::Pair pair;
  std::vector<double> big_domain, small_domain, sizes;  // small domain as listed
  std::vector<double> sorted_small_domain;              // in the big domain's order
  std::vector<double> small_sizes;                      // in the listed order
  std::vector<double> big, small;
};

Trial random_trial(std::mt19937 &rng) {
  Trial t;
  const int nb = std::uniform_int_distribution<int>(0, 5)(rng);
  // Identifiers index a sizes vector that also holds entries no one uses.
  std::vector<int> ids(12);
  for (int i = 0; i < 12; ++i) ids[i] = i + 1;
  std::shuffle(ids.begin(), ids.end(), rng);
  t.sizes.assign(12, 0.0);
  for (double &s : t.sizes) s = std::uniform_int_distribution<int>(-1, 4)(rng);
  std::vector<int> listed;
  for (int i = 0; i < nb; ++i) {
    const int e = std::uniform_int_distribution<int>(1, 4)(rng);
    t.sizes[ids[i] - 1] = e;
    t.pair.ext.push_back(e);
    t.big_domain.push_back(ids[i]);
    const bool in = rng() % 2;
    t.pair.small.push_back(in);
    if (in) listed.push_back(i);
  }
  for (int i : listed) t.sorted_small_domain.push_back(t.big_domain[i]);
  std::shuffle(listed.begin(), listed.end(), rng);  // any order: laid out in the big domain's
  for (int i : listed) {
    t.small_domain.push_back(t.big_domain[i]);
    t.small_sizes.push_back(t.pair.ext[i]);
  }
  std::uniform_int_distribution<int> v(-6, 6);
  auto value = [&](int zero_one_in) {
    const int pick = static_cast<int>(rng() % 16);
    if (pick == 0) return nan;
    if (pick == 1 && zero_one_in) return -0.0;
    if (pick < 2 + zero_one_in) return 0.0;
    return v(rng) / 4.0;
  };
  for (size_t c = 0; c < t.pair.big_cells(); ++c) t.big.push_back(value(0));
  for (size_t s = 0; s < t.pair.small_cells(); ++s) t.small.push_back(value(4));
  return t;
}

Array potential(const std::vector<double> &domain, const std::vector<double> &sizes, const std::vector<double> &table) {
  return record({{"domain", row(domain).get()}, {"sizes", row(sizes).get()}, {"T", row(table).get()}});
}

std::vector<double> result_of(const char *module, const std::vector<const mxArray *> &in) {
  CallResult r = call(module, in);
  EXPECT_TRUE(succeeded(r)) << module;
  return r.failed ? std::vector<double>{} : values(r.result());
}

TEST(TableMapsRandom, EveryMapAgreesWithTheDefinitionAndThePotentialModules) {
  std::mt19937 rng(20261221);
  for (int trial = 0; trial < 600; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    const Trial t = random_trial(rng);
    const size_t n = t.pair.big_cells(), m = t.pair.small_cells();

    // The full map from build_fullmap is the map of the definition.
    Array bd = row(t.big_domain), sd = row(t.small_domain), sz = row(t.sizes);
    CallResult built = call("build_fullmap", {bd.get(), sd.get(), sz.get()});
    ASSERT_TRUE(succeeded(built));
    ASSERT_EQ(dims(built.result()), (std::vector<size_t>{m, n / m}));
    ASSERT_EQ(int32_values(built.result()), maps::full_map(t.pair));

    // So are the pattern map (of the small domain in the big order) and the
    // split map (of the small domain as listed).
    const std::vector<int32_t> pattern = maps::pattern_map(t.pair);
    Array sorted = row(t.sorted_small_domain);
    CallResult built_pattern = call("build_patternmap", {bd.get(), sorted.get(), sz.get()});
    CallResult built_split = call("build_splitmap", {bd.get(), sd.get(), sz.get()});
    ASSERT_TRUE(succeeded(built_pattern));
    ASSERT_TRUE(succeeded(built_split));
    ASSERT_EQ(int32_values(built_pattern.result()), pattern);
    ASSERT_EQ(int32_values(mxGetField(built_split.result(), 0, "small")), maps::split_bases(t.pair));
    ASSERT_EQ(int32_values(mxGetField(built_split.result(), 0, "diff")), pattern);
    if (t.small_domain != t.sorted_small_domain) {
      EXPECT_TRUE(raised(call("build_patternmap", {bd.get(), sd.get(), sz.get()}),
                         "potable:build_patternmap:smallOrder"));
    }

    Array big = row(t.big), small = row(t.small);
    const mxArray *full = built.result(), *pmap_built = built_pattern.result(), *smap_built = built_split.result();

    // Spreads: the three maps, the potential modules and the definition.
    std::vector<double> want_mul(n), want_div(n);
    for (size_t c = 0; c < n; ++c) {
      const double s = t.small[t.pair.small_of(c)];
      want_mul[c] = s * t.big[c];
      want_div[c] = (s == 0 || s != s) ? t.big[c] : t.big[c] / s;
    }
    Array bigrec = potential(t.big_domain, std::vector<double>(t.pair.ext.begin(), t.pair.ext.end()), t.big);
    Array smallrec = potential(t.small_domain, t.small_sizes, t.small);
    CallResult fp = call("factor_product", {bigrec.get(), smallrec.get()});
    CallResult fq = call("factor_quotient", {bigrec.get(), smallrec.get()});
    ASSERT_TRUE(succeeded(fp));
    ASSERT_TRUE(succeeded(fq));
    EXPECT_TRUE(same_doubles(values(mxGetField(fp.result(), 0, "T")), want_mul));
    EXPECT_TRUE(same_doubles(values(mxGetField(fq.result(), 0, "T")), want_div));
    for (const char *module : {"spread_mul_full", "spread_mul_pattern", "spread_mul_split"}) {
      const mxArray *map = module[11] == 'f' ? full : module[11] == 'p' ? pmap_built : smap_built;
      EXPECT_TRUE(same_doubles(result_of(module, {big.get(), small.get(), map}), want_mul)) << module;
    }
    for (const char *module : {"spread_div_full", "spread_div_pattern", "spread_div_split"}) {
      const mxArray *map = module[11] == 'f' ? full : module[11] == 'p' ? pmap_built : smap_built;
      EXPECT_TRUE(same_doubles(result_of(module, {big.get(), small.get(), map}), want_div)) << module;
    }

    // Collapses: each small cell's big cells in ascending order, onto 0
    // (onto -1e-20 for the split map's maximum).
    for (bool max : {false, true}) {
      std::vector<double> want(m, 0.0), want_split(m, max ? -1e-20 : 0.0);
      for (size_t c = 0; c < n; ++c) {
        const size_t s = t.pair.small_of(c);
        want[s] = maps::fold(max, want[s], t.big[c]);
        want_split[s] = maps::fold(max, want_split[s], t.big[c]);
      }
      Array flag = scalar(max);
      EXPECT_TRUE(same_doubles(result_of("collapse_full", {big.get(), flag.get(), full}), want)) << max;
      // With one cell per block the pattern marginal is the table itself.
      EXPECT_TRUE(same_doubles(result_of("collapse_pattern", {big.get(), flag.get(), pmap_built}),
                               pattern.size() == 1 ? t.big : want))
          << max;
      EXPECT_TRUE(same_doubles(result_of("collapse_split", {big.get(), flag.get(), smap_built}), want_split)) << max;
    }
  }
}

// Layouts whose blocks are long runs of neighbouring cells (the kept
// variables the slowest), which the collapses fold several at a time.  The
// cells have magnitudes from 2^-40 to 2^40, so that a block summed in any
// other order than its own shows in the bits; NaNs and infinities now and
// then, whose place in a block decides its maximum.
TEST(TableMapsRandom, CollapsesOfLongRunsKeepEachBlocksOrder) {
  std::mt19937 rng(20270104);
  int side_by_side = 0;
  for (int trial = 0; trial < 200; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    maps::Pair pair;
    const int nv = std::uniform_int_distribution<int>(2, 4)(rng);
    const int widest = std::vector<int>{5, 12, 40, 90}[rng() % 4];
    do {
      pair.ext.assign(nv, 1);
      pair.small.assign(nv, false);
      for (int i = 0; i < nv; ++i) {
        pair.ext[i] = std::uniform_int_distribution<int>(1, i < 2 ? widest : 12)(rng);
        pair.small[i] = rng() % 3 != 0 && i > 0;
      }
    } while (pair.big_cells() > 30000);
    const size_t n = pair.big_cells(), m = pair.small_cells();

    // run: the dropped variables below the first kept one; side by side
    // when runs that long follow one another onto different cells.
    size_t run = 1, i = 0;
    for (; i < pair.ext.size() && !pair.small[i]; ++i) run *= pair.ext[i];
    side_by_side += run >= potable::collapse_side_run && i < pair.ext.size() && pair.ext[i] >= 2;

    std::vector<double> cells(n);
    for (double &x : cells) {
      const unsigned pick = rng() % 64;
      const double u = std::ldexp(1.0 + (rng() % 1024) / 1024.0, static_cast<int>(rng() % 81) - 40);
      x = pick == 0 ? nan : pick == 1 ? (rng() % 2 ? 1.0 : -1.0) * std::numeric_limits<double>::infinity()
                                       : (rng() % 2 ? u : -u);
    }
    Array big = row(cells), full = int32s({m, n / m}, maps::full_map(pair)),
          pattern = int32_row(maps::pattern_map(pair));
    Array base = int32_row(maps::split_bases(pair)), diff = int32_row(maps::pattern_map(pair));
    Array split = record({{"small", base.get()}, {"diff", diff.get()}});
    for (bool max : {false, true}) {
      std::vector<double> want(m, 0.0), want_split(m, max ? -1e-20 : 0.0);
      for (size_t c = 0; c < n; ++c) {
        const size_t s = pair.small_of(c);
        want[s] = maps::fold(max, want[s], cells[c]);
        want_split[s] = maps::fold(max, want_split[s], cells[c]);
      }
      Array flag = scalar(max);
      EXPECT_TRUE(same_doubles(result_of("collapse_full", {big.get(), flag.get(), full.get()}), want)) << max;
      if (maps::pattern_map(pair).size() > 1) {
        EXPECT_TRUE(same_doubles(result_of("collapse_pattern", {big.get(), flag.get(), pattern.get()}), want)) << max;
      }
      EXPECT_TRUE(same_doubles(result_of("collapse_split", {big.get(), flag.get(), split.get()}), want_split)) << max;
    }
  }
  EXPECT_GT(side_by_side, 25);
}

}  // namespace
