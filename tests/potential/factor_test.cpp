// SPDX-License-Identifier: BSD-3-Clause
// The kernels of the record-level functions that match variables by
// identifier, against slow direct indexing (each cell's coordinates found
// by division) over many random domains, orders and overlaps, with the
// special values each rule has to get right.
#include "potential/factor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>
#include <random>
#include <vector>

using namespace potable;

namespace {

const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// A potential with storage for its parts.
struct Pot {
  std::vector<double> domain, sizes, table;
  PotentialParts parts() const {
    return {domain.data(), sizes.data(), table.data(), domain.size(), sizes.size(), table.size()};
  }
  size_t cells() const {
    size_t n = 1;
    for (double s : sizes) n *= static_cast<size_t>(s);
    return n;
  }
  // The cell of p at the states that assign gives each identifier.
  size_t cell_of(const std::vector<double> &ids, const std::vector<size_t> &states) const {
    size_t c = 0, stride = 1;
    for (size_t j = 0; j < domain.size(); ++j) {
      const size_t k = static_cast<size_t>(std::find(ids.begin(), ids.end(), domain[j]) - ids.begin());
      c += states[k] * stride;
      stride *= static_cast<size_t>(sizes[j]);
    }
    return c;
  }
  // The states of cell c, by division.
  std::vector<size_t> states_of(size_t c) const {
    std::vector<size_t> s(domain.size());
    for (size_t j = 0; j < domain.size(); ++j) {
      s[j] = c % static_cast<size_t>(sizes[j]);
      c /= static_cast<size_t>(sizes[j]);
    }
    return s;
  }
};

// What an entry made, through its callback.
struct Made {
  std::vector<double> domain, sizes, table;
  int calls = 0;
  // share: take an offered stretch of the record's cells as a host that
  // shares them would (a copy here) and hand back no table
  bool share = false;
  const double *shared = nullptr;
  std::vector<int32_t> dims;  // the table's dimensions asked for
  auto maker() {
    return [this](size_t n, size_t cells, bool, const detail::TableDims &d, const double *stretch = nullptr) {
      ++calls;
      dims.assign(d.d, d.d + d.n);
      domain.assign(n, -1);
      sizes.assign(n, -1);
      table.assign(cells, -7777.0);  // any cell left unwritten shows
      if (share && stretch) {
        shared = stretch;
        table.assign(stretch, stretch + cells);
        return FactorOut{domain.data(), sizes.data(), nullptr};
      }
      return FactorOut{domain.data(), sizes.data(), table.data()};
    };
  }
  Pot pot() const { return {domain, sizes, table}; }
};

class Random {
 public:
  explicit Random(unsigned seed) : rng_(seed) {}
  size_t below(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng_); }
  double uniform() { return std::uniform_real_distribution<double>(-3, 3)(rng_); }
  // Mostly ordinary values, now and then one a rule must treat apart.
  double value(const std::vector<double> &special) {
    if (!special.empty() && below(6) == 0) return special[below(special.size())];
    return uniform();
  }
  // n distinct identifiers from 1 .. 9, in random order.
  std::vector<double> ids(size_t n) {
    std::vector<double> all(9);
    std::iota(all.begin(), all.end(), 1.0);
    std::shuffle(all.begin(), all.end(), rng_);
    all.resize(n);
    return all;
  }
  template <class V>
  void shuffle(V *v) {
    std::shuffle(v->begin(), v->end(), rng_);
  }
  Pot pot(const std::vector<double> &domain, const std::vector<double> &size_of_id, const std::vector<double> &special) {
    Pot p;
    p.domain = domain;
    for (double id : domain) p.sizes.push_back(size_of_id[static_cast<size_t>(id)]);
    p.table.resize(p.cells());
    for (double &v : p.table) v = value(special);
    return p;
  }
  // Sizes 1 .. 4 by identifier (1-state variables included).
  std::vector<double> sizes() {
    std::vector<double> s(10);
    for (double &v : s) v = static_cast<double>(1 + below(4));
    return s;
  }

 private:
  std::mt19937 rng_;
};

TEST(FactorMultiply, ProductOverTheUnionAgainstDirectIndexing) {
  Random rnd(1);
  for (int trial = 0; trial < 400; ++trial) {
    const std::vector<double> size_of = rnd.sizes();
    const std::vector<double> all = rnd.ids(1 + rnd.below(6));
    std::vector<double> da, db;
    for (double id : all) {
      const size_t k = rnd.below(3);  // in a, in b, in both
      if (k != 1) da.push_back(id);
      if (k != 0) db.push_back(id);
    }
    rnd.shuffle(&da);
    rnd.shuffle(&db);
    const Pot a = rnd.pot(da, size_of, {0.0, -0.0, inf, -inf, nan});
    const Pot b = rnd.pot(db, size_of, {0.0, -0.0, inf, nan});
    Made m;
    const FactorStatus s = factor_multiply(a.parts(), b.parts(), m.maker());
    ASSERT_EQ(s.code, FactorStatus::ok);
    // a's variables in a's order, then b's others in b's order
    std::vector<double> want = da;
    for (double id : db)
      if (std::find(da.begin(), da.end(), id) == da.end()) want.push_back(id);
    ASSERT_EQ(m.domain, want);
    const Pot u = m.pot();
    for (size_t j = 0; j < want.size(); ++j) EXPECT_EQ(u.sizes[j], size_of[static_cast<size_t>(want[j])]);
    ASSERT_EQ(u.table.size(), u.cells());
    for (size_t c = 0; c < u.table.size(); ++c) {
      const std::vector<size_t> st = u.states_of(c);
      const double w = Multiply{}(a.table[a.cell_of(want, st)], b.table[b.cell_of(want, st)]);
      ASSERT_TRUE(same_bits(u.table[c], w)) << "trial " << trial << " cell " << c;
    }
  }
}

TEST(FactorDivide, QuotientInAnyOrderKeepsTheZeroRule) {
  Random rnd(2);
  for (int trial = 0; trial < 400; ++trial) {
    const std::vector<double> size_of = rnd.sizes();
    std::vector<double> da = rnd.ids(rnd.below(6)), db;
    for (double id : da)
      if (rnd.below(2)) db.push_back(id);
    rnd.shuffle(&db);
    // zero, -0 and NaN divisors keep their cells; dividends NaN too, which
    // makes the walk through a divisor table run again by the rule
    const Pot a = rnd.pot(da, size_of, {0.0, -0.0, nan, inf});
    const Pot b = rnd.pot(db, size_of, {0.0, -0.0, nan, inf, -inf});
    Made m;
    const FactorStatus s = factor_divide(a.parts(), b.parts(), m.maker());
    ASSERT_EQ(s.code, FactorStatus::ok);
    ASSERT_EQ(m.calls, 1);
    for (size_t c = 0; c < a.table.size(); ++c) {
      const double w = Divide{}(a.table[c], b.table[b.cell_of(da, a.states_of(c))]);
      ASSERT_TRUE(same_bits(m.table[c], w)) << "trial " << trial << " cell " << c;
    }
  }
}

// Past the divisor table on the stack: a divisor of more than 512 cells
// in another order than the dividend's, with zeros and a NaN dividend.
TEST(FactorDivide, LargeDivisorInAnotherOrder) {
  Pot a{{1, 2, 3}, {16, 40, 8}, {}};
  a.table.resize(a.cells());
  for (size_t c = 0; c < a.table.size(); ++c) a.table[c] = static_cast<double>(c % 97) - 40.0;
  a.table[5] = nan;
  Pot b{{2, 1}, {40, 16}, {}};
  b.table.resize(b.cells());
  for (size_t c = 0; c < b.table.size(); ++c) b.table[c] = (c % 7 == 0) ? 0.0 : static_cast<double>(c % 13) - 6.0;
  Made m;
  ASSERT_EQ(factor_divide(a.parts(), b.parts(), m.maker()).code, FactorStatus::ok);
  const std::vector<double> &out = m.table;
  for (size_t c = 0; c < out.size(); ++c)
    ASSERT_TRUE(same_bits(out[c], Divide{}(a.table[c], b.table[b.cell_of(a.domain, a.states_of(c))]))) << c;
}

TEST(FactorReduce, SliceAgainstDirectIndexing) {
  Random rnd(3);
  for (int trial = 0; trial < 400; ++trial) {
    const std::vector<double> size_of = rnd.sizes();
    const Pot r = rnd.pot(rnd.ids(rnd.below(6)), size_of, {});
    std::vector<double> vars, states;
    for (double id : r.domain)
      if (rnd.below(2)) {
        vars.push_back(id);
        states.push_back(static_cast<double>(1 + rnd.below(static_cast<size_t>(size_of[static_cast<size_t>(id)]))));
      }
    Made m;
    m.share = trial % 2 == 1;
    ASSERT_EQ(factor_reduce(r.parts(), vars.data(), states.data(), vars.size(), false, m.maker()).code, FactorStatus::ok);
    std::vector<double> kept;
    for (double id : r.domain)
      if (std::find(vars.begin(), vars.end(), id) == vars.end()) kept.push_back(id);
    ASSERT_EQ(m.domain, kept);
    const Pot s = m.pot();
    ASSERT_EQ(s.table.size(), s.cells());
    for (size_t c = 0; c < s.table.size(); ++c) {
      std::vector<double> ids = kept;
      std::vector<size_t> st = s.states_of(c);
      for (size_t i = 0; i < vars.size(); ++i) {
        ids.push_back(vars[i]);
        st.push_back(static_cast<size_t>(states[i]) - 1);
      }
      ASSERT_TRUE(same_bits(s.table[c], r.table[r.cell_of(ids, st)])) << "trial " << trial;
    }
  }
}

TEST(FactorReduce, FarRunsAndLongStridesAgainstDirectIndexing) {
  // short runs more than a thousand cells apart, and strides of a cache
  // line and more over long runs: the gathers that ask for cells ahead
  Random rnd(17);
  const Pot r = rnd.pot({1, 2, 3}, {0, 4, 300, 5}, {nan, -0.0});
  const Pot t = rnd.pot({1, 2}, {0, 9, 70}, {nan});
  const struct {
    const Pot *p;
    std::vector<double> vars, states;
  } cases[] = {{&r, {2}, {17}}, {&r, {2}, {300}}, {&r, {1}, {3}}, {&r, {1, 3}, {4, 5}}, {&t, {1}, {9}}, {&t, {1}, {1}}};
  for (const auto &k : cases) {
    Made m;
    ASSERT_EQ(factor_reduce(k.p->parts(), k.vars.data(), k.states.data(), k.vars.size(), false, m.maker()).code,
              FactorStatus::ok);
    std::vector<double> kept;
    for (double id : k.p->domain)
      if (std::find(k.vars.begin(), k.vars.end(), id) == k.vars.end()) kept.push_back(id);
    const Pot s = m.pot();
    for (size_t c = 0; c < s.table.size(); ++c) {
      std::vector<double> ids = kept;
      std::vector<size_t> st = s.states_of(c);
      for (size_t i = 0; i < k.vars.size(); ++i) {
        ids.push_back(k.vars[i]);
        st.push_back(static_cast<size_t>(k.states[i]) - 1);
      }
      ASSERT_TRUE(same_bits(s.table[c], k.p->table[k.p->cell_of(ids, st)])) << "cell " << c;
    }
  }
}

TEST(FactorReduce, OneStretchOfCellsIsOfferedToTheMaker) {
  // over (1, 2, 3) of 3, 4, 5 states (and 6 of one state): a slice is one
  // stretch where every fixed variable is slower than every kept one
  // with two or more states
  Pot r{{6, 1, 2, 3}, {1, 3, 4, 5}, std::vector<double>(60)};
  std::iota(r.table.begin(), r.table.end(), 0.0);
  struct Case {
    std::vector<double> vars, states;
    long first;  // the offered stretch's first cell, -1 for none
  } cases[] = {
      {{3}, {2}, 12}, {{3, 2}, {5, 4}, 57}, {{2, 3}, {1, 1}, 0}, {{}, {}, 0}, {{3, 6}, {1, 1}, 0},
      {{1}, {2}, -1}, {{2}, {3}, -1},       {{1, 2, 3}, {3, 1, 2}, -1},
  };
  for (const Case &k : cases) {
    Made m;
    m.share = true;
    ASSERT_EQ(factor_reduce(r.parts(), k.vars.data(), k.states.data(), k.vars.size(), false, m.maker()).code,
              FactorStatus::ok);
    EXPECT_EQ(m.shared ? m.shared - r.table.data() : -1, k.first) << k.vars.size();
  }
}

TEST(FactorReorder, PermuteAgainstDirectIndexing) {
  Random rnd(4);
  for (int trial = 0; trial < 400; ++trial) {
    const Pot r = rnd.pot(rnd.ids(rnd.below(7)), rnd.sizes(), {nan, -0.0});
    std::vector<double> order = r.domain;
    rnd.shuffle(&order);
    Made m;
    ASSERT_EQ(factor_reorder(r.parts(), order.data(), order.size(), m.maker()).code, FactorStatus::ok);
    ASSERT_EQ(m.domain, order);
    const Pot s = m.pot();
    for (size_t c = 0; c < s.table.size(); ++c)
      ASSERT_TRUE(same_bits(s.table[c], r.table[r.cell_of(order, s.states_of(c))])) << "trial " << trial;
  }
}

TEST(FactorReorder, LongSwapsGoByTilesWithTheSameCells) {
  // extents of 8 and more on both sides of a swap, whole tiles and partial
  // ones, with a third and fourth variable around them
  Random rnd(14);
  const std::vector<double> size_of = {1, 8, 19, 3, 16, 9, 1, 2, 1, 1};
  const std::vector<std::vector<double>> domains = {{1, 2}, {2, 4, 1}, {4, 3, 5, 1}, {5, 7, 2, 4}};
  for (const std::vector<double> &d : domains)
    for (int trial = 0; trial < 6; ++trial) {
      const Pot r = rnd.pot(d, size_of, {nan, -0.0});
      std::vector<double> order = r.domain;
      rnd.shuffle(&order);
      Made m;
      ASSERT_EQ(factor_reorder(r.parts(), order.data(), order.size(), m.maker()).code, FactorStatus::ok);
      const Pot s = m.pot();
      for (size_t c = 0; c < s.table.size(); ++c)
        ASSERT_TRUE(same_bits(s.table[c], r.table[r.cell_of(order, s.states_of(c))])) << "cell " << c;
    }
}

// Each block folded in storage order: from 0 by Sum, from -Inf by Max, and
// the log-sum-exp as the help states it.
std::vector<double> direct_marginal(const Pot &r, const Pot &out, Marginal how) {
  std::vector<double> acc(out.table.size(), how == Marginal::sum ? 0.0 : -inf);
  for (size_t c = 0; c < r.table.size(); ++c) {
    const size_t t = out.cell_of(r.domain, r.states_of(c));
    acc[t] = how == Marginal::sum ? Sum{}(acc[t], r.table[c]) : Max{}(acc[t], r.table[c]);
  }
  if (how != Marginal::logsumexp) return acc;
  std::vector<double> sum(acc.size(), 0.0);
  for (size_t c = 0; c < r.table.size(); ++c) {
    const size_t t = out.cell_of(r.domain, r.states_of(c));
    const double shift = std::isfinite(acc[t]) || acc[t] != acc[t] ? acc[t] : 0.0;
    sum[t] += std::exp(r.table[c] - shift);
  }
  for (size_t t = 0; t < acc.size(); ++t) {
    const double shift = std::isfinite(acc[t]) || acc[t] != acc[t] ? acc[t] : 0.0;
    acc[t] = shift + std::log(sum[t]);
  }
  return acc;
}

TEST(FactorMarginal, SumMaxAndLogSumExpAgainstDirectFolds) {
  Random rnd(5);
  for (int trial = 0; trial < 600; ++trial) {
    const Marginal how = static_cast<Marginal>(trial % 3);
    const Pot r = rnd.pot(rnd.ids(rnd.below(6)), rnd.sizes(), {-inf, -inf, inf, nan, -0.0, 0.0});
    std::vector<double> keep;
    for (double id : r.domain)
      if (rnd.below(2)) keep.push_back(id);
    rnd.shuffle(&keep);  // any order: the result follows the record's
    Made m;
    ASSERT_EQ(factor_marginal(r.parts(), keep.data(), keep.size(), how, m.maker()).code, FactorStatus::ok);
    std::vector<double> want_domain;
    for (double id : r.domain)
      if (std::find(keep.begin(), keep.end(), id) != keep.end()) want_domain.push_back(id);
    ASSERT_EQ(m.domain, want_domain);
    const Pot out = m.pot();
    const std::vector<double> want = direct_marginal(r, out, how);
    for (size_t t = 0; t < want.size(); ++t) {
      if (how == Marginal::logsumexp && std::isfinite(want[t]))
        ASSERT_NEAR(out.table[t], want[t], 1e-12 * (1 + std::fabs(want[t]))) << "trial " << trial;
      else if (how != Marginal::max && want[t] != want[t])
        // which of two NaNs a sum passes on (a NaN cell, Inf - Inf) is the
        // compiler's choice of operand order
        ASSERT_TRUE(out.table[t] != out.table[t]) << "trial " << trial;
      else
        ASSERT_TRUE(same_bits(out.table[t], want[t])) << "trial " << trial << " cell " << t << ": " << out.table[t]
                                                     << " for " << want[t];
    }
  }
}

TEST(FactorMarginal, LongDroppedBlocksFoldSideBySide) {
  // dropped fastest blocks of 256 and more cells onto 1 .. 9 kept cells
  // (lanes and the cells left over), every cell of each in storage order
  Random rnd(15);
  const std::vector<double> size_of = {1, 16, 32, 5, 2, 3, 1, 1, 1, 1};
  const struct {
    std::vector<double> domain, keep;
  } cases[] = {{{1, 2, 3}, {3}}, {{1, 2, 3, 5}, {3, 5}}, {{1, 2, 5, 3}, {5}}, {{2, 1, 4, 5}, {4, 5}},
               {{1, 2, 4}, {4}}, {{2, 1, 3, 4}, {3}}};
  for (const auto &k : cases)
    for (int h = 0; h < 3; ++h) {
      const Marginal how = static_cast<Marginal>(h);
      const Pot r = rnd.pot(k.domain, size_of, {-inf, inf, -0.0, 0.0});
      Made m;
      ASSERT_EQ(factor_marginal(r.parts(), k.keep.data(), k.keep.size(), how, m.maker()).code, FactorStatus::ok);
      const Pot out = m.pot();
      const std::vector<double> want = direct_marginal(r, out, how);
      for (size_t t = 0; t < want.size(); ++t) {
        if (how == Marginal::logsumexp && std::isfinite(want[t]))
          ASSERT_NEAR(out.table[t], want[t], 1e-12 * (1 + std::fabs(want[t])));
        else if (want[t] != want[t])
          ASSERT_TRUE(out.table[t] != out.table[t]);  // Inf - Inf: which NaN is the compiler's
        else
          ASSERT_TRUE(same_bits(out.table[t], want[t])) << "cell " << t << ": " << out.table[t] << " for " << want[t];
      }
    }
}

TEST(FactorMarginal, LogSumExpOfTheSpecialBlocks) {
  // blocks of two cells over variable 2: all -Inf, -Inf beside a number,
  // +Inf, NaN beside +Inf, and numbers far below exp's range
  const Pot r{{1, 2}, {2, 5}, {-inf, -inf, -inf, 3, inf, -inf, nan, inf, -1000, -1000}};
  Made m;
  const double keep = 2;
  ASSERT_EQ(factor_marginal(r.parts(), &keep, 1, Marginal::logsumexp, m.maker()).code, FactorStatus::ok);
  EXPECT_EQ(m.table[0], -inf);
  EXPECT_EQ(m.table[1], 3.0);
  EXPECT_EQ(m.table[2], inf);
  EXPECT_TRUE(std::isnan(m.table[3]));
  EXPECT_DOUBLE_EQ(m.table[4], -1000 + std::log(2.0));
}

TEST(FactorMarginal, MaximumOfNegativeZerosAndOfNegativeBlocks) {
  // MaxFast's -0 / +0 ambiguity: the exact rule decides
  const Pot r{{1, 2}, {2, 3}, {-0.0, 0.0, 0.0, -0.0, -0.0, -0.0}};
  Made m;
  const double keep = 2;
  ASSERT_EQ(factor_marginal(r.parts(), &keep, 1, Marginal::max, m.maker()).code, FactorStatus::ok);
  for (size_t t = 0; t < 3; ++t) {
    const double w = Max{}(Max{}(-inf, r.table[2 * t]), r.table[2 * t + 1]);
    EXPECT_TRUE(same_bits(m.table[t], w)) << t;
  }
  const Pot neg{{1}, {3}, {-5, -2, -9}};
  Made n;
  ASSERT_EQ(factor_marginal(neg.parts(), nullptr, 0, Marginal::max, n.maker()).code, FactorStatus::ok);
  EXPECT_EQ(n.table, std::vector<double>{-2});
}

TEST(FactorArgmax, FirstOfEqualMaximaNaNPassedOver) {
  struct Case {
    std::vector<double> table;
    size_t cell;
  };
  const Case cases[] = {
      {{1, 5, 2, 9, 3, 9}, 3},          {{nan, 2, nan, 2, 1, 0}, 1}, {{nan, nan, nan}, 0},
      {{-inf, -inf}, 0},                {{-0.0, 0.0}, 0},            {{nan, -inf, inf, inf}, 2},
      {{3}, 0},
  };
  for (const Case &k : cases) EXPECT_EQ(table_argmax(k.table.data(), k.table.size()), k.cell);
  // long tables, a block at a time: against the plain scan of the rule
  Random rnd(16);
  for (const size_t n : {1023, 1025, 3000, 5000})
    for (int trial = 0; trial < 8; ++trial) {
      std::vector<double> t(n);
      for (double &v : t) v = static_cast<double>(rnd.below(trial < 4 ? 50 : 5000)) - 2500.0;
      for (size_t k = 0; k < 40; ++k) t[rnd.below(n)] = nan;
      if (trial % 4 == 1) std::fill(t.begin(), t.begin() + static_cast<long>(n / 2), nan);
      if (trial % 4 == 2) t[n - 1] = 1e9;
      if (trial % 4 == 3) {
        // every cell at most 0, zeros of both signs: the first zero wins
        for (double &v : t) v = -std::fabs(v) - 1.0;
        for (size_t k = 0; k < 6; ++k) t[rnd.below(n)] = k % 2 ? 0.0 : -0.0;
      }
      size_t want = 0;
      while (want < n && t[want] != t[want]) ++want;
      for (size_t i = want + 1; i < n; ++i)
        if (t[i] > t[want]) want = i;
      EXPECT_EQ(table_argmax(t.data(), n), want) << n << " " << trial;
    }
  double states[3];
  const double sizes[3] = {2, 3, 4};
  cell_states(2 * 1 + 6 * 3 + 1, sizes, 3, states);  // states (2, 2, 4) counted from 1
  EXPECT_EQ(std::vector<double>(states, states + 3), (std::vector<double>{2, 2, 4}));
}

TEST(FactorEntries, FailuresAreReportedBeforeAnyResultIsMade) {
  const Pot a{{1, 2, 3}, {2, 3, 2}, std::vector<double>(12, 1.0)};
  const Pot repeated{{4, 4}, {2, 2}, std::vector<double>(4, 1.0)};
  const Pot wrong_size{{2}, {2}, {1, 2}};
  const Pot outside{{4}, {2}, {1, 2}};
  Made m;
  FactorStatus s = factor_multiply(a.parts(), repeated.parts(), m.maker());
  EXPECT_EQ(s.code, FactorStatus::repeated);
  EXPECT_EQ(s.list, 1);
  EXPECT_EQ(s.second, 1u);
  s = factor_multiply(repeated.parts(), a.parts(), m.maker());
  EXPECT_EQ(s.list, 0);
  s = factor_multiply(a.parts(), wrong_size.parts(), m.maker());
  EXPECT_EQ(s.code, FactorStatus::size_mismatch);
  EXPECT_EQ(s.second, 1u);
  EXPECT_EQ(factor_divide(a.parts(), outside.parts(), m.maker()).code, FactorStatus::missing);
  const double order[2] = {3, 1};
  s = factor_reorder(a.parts(), order, 2, m.maker());
  EXPECT_EQ(s.code, FactorStatus::incomplete);
  EXPECT_EQ(s.first, 1u);  // variable 2 is left out
  const double vars[2] = {3, 2}, states[2] = {2, 4};
  s = factor_reduce(a.parts(), vars, states, 2, false, m.maker());
  EXPECT_EQ(s.code, FactorStatus::bad_state);
  EXPECT_EQ(s.first, 1u);
  EXPECT_EQ(s.second, 1u);
  const double twice[2] = {1, 1};
  EXPECT_EQ(factor_marginal(a.parts(), twice, 2, Marginal::sum, m.maker()).code, FactorStatus::repeated);
  // a union beyond 2^31 - 1 cells
  const Pot big1{{1}, {65536}, std::vector<double>(65536)}, big2{{2}, {65536}, std::vector<double>(65536)};
  EXPECT_EQ(factor_multiply(big1.parts(), big2.parts(), m.maker()).code, FactorStatus::too_many_cells);
  EXPECT_EQ(m.calls, 0);
}

// The product and quotient in either space, where the second record is
// small beside the result and lists its variables in another order (so
// that its cells are laid out in the result's order first), or shares
// none: every cell has the bits of the rule applied to its two cells.
template <class Op>
void check_pairs(const Pot &a, const Pot &b, const Made &m, Op op, int trial) {
  const Pot u = m.pot();
  ASSERT_EQ(u.table.size(), u.cells());
  for (size_t c = 0; c < u.table.size(); ++c) {
    const std::vector<size_t> st = u.states_of(c);
    const double w = op(a.table[a.cell_of(u.domain, st)], b.table[b.cell_of(u.domain, st)]);
    ASSERT_TRUE(same_bits(u.table[c], w)) << "trial " << trial << " cell " << c;
  }
}

TEST(FactorMultiply, SmallOperandInAnotherOrderInBothSpaces) {
  Random rnd(5);
  for (int trial = 0; trial < 300; ++trial) {
    std::vector<double> size_of = rnd.sizes();
    for (double &v : size_of) v += 1;  // 2 .. 5 states: every variable moves
    std::vector<double> da = rnd.ids(4 + rnd.below(3)), db;
    for (size_t j = 0; j < da.size() && db.size() < 3; ++j)
      if (rnd.below(2)) db.push_back(da[j]);
    double other = 1;  // an identifier the first lacks, now and then
    while (std::find(da.begin(), da.end(), other) != da.end()) ++other;
    if (rnd.below(3) == 0) db.push_back(other);
    rnd.shuffle(&db);
    const Pot a = rnd.pot(da, size_of, {0.0, -0.0, inf, -inf, nan});
    const Pot b = rnd.pot(db, size_of, {0.0, -0.0, inf, -inf, nan});
    Made m;
    ASSERT_EQ(factor_multiply(a.parts(), b.parts(), m.maker()).code, FactorStatus::ok);
    check_pairs(a, b, m, Multiply{}, trial);
    ASSERT_EQ(factor_multiply(a.parts(), b.parts(), m.maker(), LogMultiply{}).code, FactorStatus::ok);
    check_pairs(a, b, m, LogMultiply{}, trial);
    if (std::find(db.begin(), db.end(), other) == db.end()) {
      ASSERT_EQ(factor_divide(a.parts(), b.parts(), m.maker()).code, FactorStatus::ok);
      check_pairs(a, b, m, Divide{}, trial);
      ASSERT_EQ(factor_divide(a.parts(), b.parts(), m.maker(), LogDivide{}).code, FactorStatus::ok);
      check_pairs(a, b, m, LogDivide{}, trial);
    }
  }
}

// The log forms of the rules, cell by cell: a sum, and a difference where
// the divisor is neither -Inf (the log of zero) nor NaN.
TEST(FactorCellOps, LogRules) {
  struct Case {
    double a, d, product, quotient;
  } cases[] = {
      {1.5, 0.25, 1.75, 1.25},    {-inf, 3, -inf, -inf},  {2, -inf, -inf, 2},       {2, nan, nan, 2},
      {-inf, -inf, -inf, -inf},   {inf, inf, inf, nan},   {2, inf, inf, -inf},      {nan, 1, nan, nan},
      {-inf, inf, nan, -inf},
  };
  for (const Case &c : cases) {
    EXPECT_TRUE(same_bits(LogMultiply{}(c.a, c.d), c.product) || (std::isnan(c.product) && std::isnan(LogMultiply{}(c.a, c.d))))
        << c.a << " + " << c.d;
    const double q = LogDivide{}(c.a, c.d);
    EXPECT_TRUE(same_bits(q, c.quotient) || (std::isnan(c.quotient) && std::isnan(q))) << c.a << " - " << c.d;
  }
  // a NaN divisor leaves the cell's own bits, payload and all
  const double payload = -std::numeric_limits<double>::quiet_NaN();
  EXPECT_TRUE(same_bits(LogDivide{}(payload, nan), payload));
}

// Laying the small operand out in the result's order is chosen where it is
// small beside the result and out of order, and not otherwise.
TEST(FactorMultiply, ReorderChosenForSmallOperandsOutOfOrder) {
  Pot big, rev, fwd;
  for (int i = 1; i <= 16; ++i) {
    big.domain.push_back(i);
    big.sizes.push_back(2);
  }
  for (int i = 8; i >= 1; --i) {
    rev.domain.push_back(i);
    rev.sizes.push_back(2);
  }
  fwd.domain = {1, 2, 3, 4, 5, 6, 7, 8};
  fwd.sizes.assign(8, 2);
  big.table.assign(65536, 1.0);
  rev.table.assign(256, 1.0);
  fwd.table = rev.table;
  size_t pos[16];
  int32_t scratch[16];
  for (size_t k = 0; k < 8; ++k) pos[k] = static_cast<size_t>(rev.domain[k] - 1);
  const detail::UnionWalk w = detail::union_walk(big.parts(), rev.parts(), pos, scratch, 65536);
  EXPECT_TRUE(w.reorder);
  EXPECT_EQ(w.sorted.n, 2);  // a run over b's cells, then b's repeats
  EXPECT_EQ(w.direct.n, 9);
  for (size_t k = 0; k < 8; ++k) pos[k] = k;
  EXPECT_FALSE(detail::union_walk(big.parts(), fwd.parts(), pos, scratch, 65536).reorder);
  // as big as the result: read where it is
  for (size_t k = 0; k < 16; ++k) pos[k] = 15 - k;
  Pot all = big;
  std::reverse(all.domain.begin(), all.domain.end());
  EXPECT_FALSE(detail::union_walk(big.parts(), all.parts(), pos, scratch, 65536).reorder);
}

// A second operand as big as the result, read far apart along the result's
// fastest variable, goes through a tiled transpose into the result first,
// which then takes the first operand's cells in place: the same bits.
TEST(FactorDivide, WholeDomainInAnotherOrderThroughATranspose) {
  const size_t e0 = 8, e1 = 32768;
  Pot a{{1, 2}, {double(e0), double(e1)}, {}}, b{{2, 1}, {double(e1), double(e0)}, {}};
  a.table.resize(e0 * e1);
  b.table.resize(e0 * e1);
  for (size_t c = 0; c < a.table.size(); ++c) {
    a.table[c] = static_cast<double>(c % 1009) - 500.0;
    b.table[c] = (c % 11 == 0) ? 0.0 : static_cast<double>(c % 13) - 6.5;
  }
  a.table[77] = nan;
  const size_t pos[2] = {1, 0};
  int32_t scratch[2];
  const detail::UnionWalk w = detail::union_walk(a.parts(), b.parts(), pos, scratch, a.table.size());
  ASSERT_TRUE(w.reorder);
  ASSERT_GT(w.transpose, 0);
  Made m;
  ASSERT_EQ(factor_divide(a.parts(), b.parts(), m.maker()).code, FactorStatus::ok);
  for (size_t i = 0; i < e0; ++i)
    for (size_t j = 0; j < e1; ++j)
      ASSERT_TRUE(same_bits(m.table[i + e0 * j], Divide{}(a.table[i + e0 * j], b.table[j + e1 * i]))) << i << " " << j;
  ASSERT_EQ(factor_multiply(a.parts(), b.parts(), m.maker(), LogMultiply{}).code, FactorStatus::ok);
  for (size_t i = 0; i < e0; ++i)
    for (size_t j = 0; j < e1; ++j)
      ASSERT_TRUE(same_bits(m.table[i + e0 * j], LogMultiply{}(a.table[i + e0 * j], b.table[j + e1 * i])));
  // a small first record: the big second one is moved into the result's
  // order, where the small one's cells repeat
  const Pot small{{1}, {double(e0)}, {2, -0.5, nan, 0, inf, -inf, 3, 1e-300}};
  ASSERT_EQ(factor_multiply(small.parts(), b.parts(), m.maker()).code, FactorStatus::ok);
  EXPECT_EQ(m.domain, (std::vector<double>{1, 2}));
  for (size_t i = 0; i < e0; ++i)
    for (size_t j = 0; j < e1; ++j)
      ASSERT_TRUE(same_bits(m.table[i + e0 * j], Multiply{}(small.table[i], b.table[j + e1 * i])));
}

// Tables come shaped as reshape (T, [sizes 1]): the sizes up to the last
// of more than one state, at least two; a column past table_dims_max.
TEST(FactorShapes, TableDimensions) {
  struct Case {
    std::vector<double> sizes;
    std::vector<int32_t> dims;
  } cases[] = {
      {{}, {1, 1}},          {{3}, {3, 1}},           {{1}, {1, 1}},        {{2, 3}, {2, 3}},
      {{2, 1, 3}, {2, 1, 3}}, {{2, 3, 1, 1}, {2, 3}}, {{1, 1, 4}, {1, 1, 4}}, {{1, 5, 1}, {1, 5}},
  };
  for (const Case &c : cases) {
    size_t cells = 1;
    for (double v : c.sizes) cells *= static_cast<size_t>(v);
    const detail::TableDims d = detail::table_dims(c.sizes.data(), c.sizes.size(), cells);
    EXPECT_EQ(std::vector<int32_t>(d.d, d.d + d.n), c.dims);
  }
  std::vector<double> many(detail::table_dims_max, 1.0);
  many.push_back(7);
  detail::TableDims d = detail::table_dims(many.data(), many.size(), 7);
  EXPECT_EQ(std::vector<int32_t>(d.d, d.d + d.n), (std::vector<int32_t>{7, 1}));
  many.pop_back();
  many.back() = 7;  // the last of table_dims_max still fits
  d = detail::table_dims(many.data(), many.size(), 7);
  EXPECT_EQ(d.n, detail::table_dims_max);
  EXPECT_EQ(d.d[d.n - 1], 7);
  // every entry asks the maker for these dimensions
  Pot r{{1, 2, 3}, {2, 1, 3}, {1, 2, 3, 4, 5, 6}};
  Made m;
  const double v2[1] = {2}, s1[1] = {1}, v3[1] = {3};
  ASSERT_EQ(factor_reorder(r.parts(), std::vector<double>{3, 1, 2}.data(), 3, m.maker()).code, FactorStatus::ok);
  EXPECT_EQ(m.dims, (std::vector<int32_t>{3, 2}));
  ASSERT_EQ(factor_reduce(r.parts(), v3, s1, 1, false, m.maker()).code, FactorStatus::ok);
  EXPECT_EQ(m.dims, (std::vector<int32_t>{2, 1}));
  ASSERT_EQ(factor_marginal(r.parts(), v3, 1, Marginal::sum, m.maker()).code, FactorStatus::ok);
  EXPECT_EQ(m.dims, (std::vector<int32_t>{3, 1}));
  ASSERT_EQ(factor_divide(r.parts(), Pot{{2}, {1}, {2}}.parts(), m.maker()).code, FactorStatus::ok);
  EXPECT_EQ(m.dims, (std::vector<int32_t>{2, 1, 3}));
  ASSERT_EQ(factor_multiply(r.parts(), Pot{{4, 5}, {1, 2}, {1, 1}}.parts(), m.maker()).code, FactorStatus::ok);
  EXPECT_EQ(m.dims, (std::vector<int32_t>{2, 1, 3, 1, 2}));
  (void)v2;
}

// With skip, variables the record lacks are passed over wherever they
// stand; without it they fail as before.  Repeats fail either way.
TEST(FactorReduce, SkipsVariablesTheRecordLacks) {
  const Pot r{{4, 2, 7}, {2, 3, 2}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}};
  struct Case {
    std::vector<double> vars, states, domain, table;
  } cases[] = {
      {{9, 2}, {5, 3}, {4, 7}, {5, 6, 11, 12}},
      {{7, 1, 4}, {2, 1, 1}, {2}, {7, 9, 11}},
      {{8, 9}, {1, 1}, {4, 2, 7}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
      {{}, {}, {4, 2, 7}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
  };
  for (const Case &c : cases) {
    Made m;
    ASSERT_EQ(factor_reduce(r.parts(), c.vars.data(), c.states.data(), c.vars.size(), true, m.maker()).code,
              FactorStatus::ok);
    EXPECT_EQ(m.domain, c.domain);
    EXPECT_EQ(m.table, c.table);
  }
  Made m;
  const double vars[2] = {9, 2}, states[2] = {5, 3}, twice[2] = {9, 9};
  EXPECT_EQ(factor_reduce(r.parts(), vars, states, 2, false, m.maker()).code, FactorStatus::missing);
  EXPECT_EQ(factor_reduce(r.parts(), twice, states, 2, true, m.maker()).code, FactorStatus::repeated);
  const double big_state[2] = {1, 4};
  const FactorStatus s = factor_reduce(r.parts(), vars, big_state, 2, true, m.maker());
  EXPECT_EQ(s.code, FactorStatus::bad_state);
  EXPECT_EQ(s.first, 1u);
  EXPECT_EQ(m.calls, 0);
}

// Lists long enough to take their scratch from the heap give it back before
// the maker runs (the host may end the call there) and match again after:
// every entry's result domain is right all the same.
TEST(FactorEntries, LongListsMatchedAgainAfterTheResultIsMade) {
  Pot r;
  std::vector<double> reversed;
  for (int i = 0; i < 300; ++i) {
    r.domain.push_back(5000 - 7 * i);
    r.sizes.push_back(i == 3 ? 2 : i == 250 ? 3 : 1);
  }
  r.table = {1, 2, 3, 4, 5, 6};
  reversed.assign(r.domain.rbegin(), r.domain.rend());
  Made m;
  ASSERT_EQ(factor_reorder(r.parts(), reversed.data(), reversed.size(), m.maker()).code, FactorStatus::ok);
  EXPECT_EQ(m.domain, reversed);
  EXPECT_EQ(m.table, (std::vector<double>{1, 3, 5, 2, 4, 6}));
  ASSERT_EQ(factor_marginal(r.parts(), reversed.data(), reversed.size(), Marginal::sum, m.maker()).code,
            FactorStatus::ok);
  EXPECT_EQ(m.domain, r.domain);  // the record's order
  // every variable fixed but the first three and the one of three states
  std::vector<double> vars, states, kept;
  for (int i = 299; i >= 3; --i)
    if (i != 250) {
      vars.push_back(r.domain[i]);
      states.push_back(i == 3 ? 2 : 1);
    }
  for (int i : {0, 1, 2, 250}) kept.push_back(r.domain[i]);
  ASSERT_EQ(factor_reduce(r.parts(), vars.data(), states.data(), vars.size(), false, m.maker()).code,
            FactorStatus::ok);
  EXPECT_EQ(m.domain, kept);
  EXPECT_EQ(m.table, (std::vector<double>{2, 4, 6}));
  vars.push_back(1);  // one the record lacks, skipped
  states.push_back(1);
  ASSERT_EQ(factor_reduce(r.parts(), vars.data(), states.data(), vars.size(), true, m.maker()).code,
            FactorStatus::ok);
  EXPECT_EQ(m.domain, kept);
  Pot other{{1, 5000 - 7 * 250}, {2, 3}, {1, 1, 1, 1, 1, 2}};
  ASSERT_EQ(factor_multiply(r.parts(), other.parts(), m.maker()).code, FactorStatus::ok);
  std::vector<double> u = r.domain;
  u.push_back(1);
  EXPECT_EQ(m.domain, u);
  EXPECT_EQ(m.table, (std::vector<double>{1, 2, 3, 4, 5, 6, 1, 2, 3, 4, 10, 12}));
}

// Many one-state variables: long lists are matched by sorting, and the
// walk drops the variables that move nothing.
TEST(FactorEntries, LongDomainsOfOneStateVariables) {
  Pot a, b;
  for (int i = 0; i < 200; ++i) {
    a.domain.push_back(1000 - i);
    a.sizes.push_back(i == 7 ? 3 : 1);
    if (i % 3 == 0 || i == 7) {
      b.domain.push_back(1000 - i);
      b.sizes.push_back(i == 7 ? 3 : 1);
    }
  }
  b.domain.push_back(5);
  b.sizes.push_back(2);
  a.table = {1, 2, 3};
  b.table = {10, 20, 30, 40, 50, 60};
  std::reverse(b.domain.begin(), b.domain.end() - 1);
  std::reverse(b.sizes.begin(), b.sizes.end() - 1);
  Made m;
  ASSERT_EQ(factor_multiply(a.parts(), b.parts(), m.maker()).code, FactorStatus::ok);
  EXPECT_EQ(m.domain.size(), 201u);
  EXPECT_EQ(m.domain.back(), 5);
  EXPECT_EQ(m.table, (std::vector<double>{10, 40, 90, 40, 100, 180}));
}

}  // namespace
