// SPDX-License-Identifier: BSD-3-Clause
// The junction tree engine against the brute-force joint: random Bayesian
// and Markov networks whose tables list their variables in shuffled
// orders, every heuristic, hard and soft evidence, batches, the maximum,
// and the tree's own properties (running intersection, a forest for a
// network in parts); then the modules' checks through the embedded host.
#include "jtree/compile.h"
#include "jtree/marginal.h"
#include "jtree/propagate.h"

#include "harness.h"
#include "real_network.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <numeric>
#include <functional>
#include <random>
#include <string>
#include <vector>

using namespace potable;
using namespace potable::jtree;

namespace {

const double nan = std::numeric_limits<double>::quiet_NaN();

// A network as tests build it: factors over scopes in any order.
struct Net {
  std::vector<int32_t> sizes;
  std::vector<std::vector<int32_t>> scopes;
  std::vector<std::vector<double>> tables;

  // The cell of factor f at the joint state x.
  double value(size_t f, const std::vector<int32_t> &x) const {
    size_t c = 0, stride = 1;
    for (int32_t v : scopes[f]) {
      c += static_cast<size_t>(x[v]) * stride;
      stride *= static_cast<size_t>(sizes[v]);
    }
    return tables[f][c];
  }
};

// A Bayesian network: each variable's CPT over itself and up to three
// earlier variables, its scope shuffled and its table laid out to match.
Net random_bayes(std::mt19937 &rng, int n, int max_states, int max_parents) {
  Net net;
  std::uniform_int_distribution<int> states(1, max_states);
  std::uniform_real_distribution<double> u(0.05, 1.0);
  for (int v = 0; v < n; ++v) net.sizes.push_back(states(rng));
  for (int v = 0; v < n; ++v) {
    std::vector<int32_t> scope = {v};
    std::vector<int32_t> earlier(static_cast<size_t>(v));
    std::iota(earlier.begin(), earlier.end(), 0);
    std::shuffle(earlier.begin(), earlier.end(), rng);
    const int np = std::min<int>(v, std::uniform_int_distribution<int>(0, max_parents)(rng));
    for (int j = 0; j < np; ++j) scope.push_back(earlier[static_cast<size_t>(j)]);
    // the CPT in child-first order, columns summing to 1
    size_t cells = 1;
    for (int32_t x : scope) cells *= static_cast<size_t>(net.sizes[x]);
    std::vector<double> cpt(cells);
    const size_t k = static_cast<size_t>(net.sizes[v]);
    for (size_t col = 0; col < cells / k; ++col) {
      double total = 0;
      for (size_t s = 0; s < k; ++s) total += cpt[col * k + s] = u(rng);
      for (size_t s = 0; s < k; ++s) cpt[col * k + s] /= total;
    }
    // shuffled scope, table re-laid out
    std::vector<int32_t> shuffled = scope;
    std::shuffle(shuffled.begin(), shuffled.end(), rng);
    std::vector<double> t(cells);
    for (size_t c = 0; c < cells; ++c) {
      // state of each variable in the shuffled layout
      size_t rest = c, src = 0;
      std::vector<size_t> st(scope.size());
      for (size_t j = 0; j < shuffled.size(); ++j) {
        const size_t e = static_cast<size_t>(net.sizes[shuffled[j]]);
        const size_t pos = static_cast<size_t>(std::find(scope.begin(), scope.end(), shuffled[j]) - scope.begin());
        st[pos] = rest % e;
        rest /= e;
      }
      size_t stride = 1;
      for (size_t j = 0; j < scope.size(); ++j) {
        src += st[j] * stride;
        stride *= static_cast<size_t>(net.sizes[scope[j]]);
      }
      t[c] = cpt[src];
    }
    net.scopes.push_back(shuffled);
    net.tables.push_back(t);
  }
  return net;
}

// A Markov network: random factors over random scopes, some cells zero.
Net random_markov(std::mt19937 &rng, int n, int m, int max_states) {
  Net net;
  std::uniform_int_distribution<int> states(1, max_states), width(0, 3), var(0, n - 1);
  std::uniform_real_distribution<double> u(0.0, 2.0);
  for (int v = 0; v < n; ++v) net.sizes.push_back(states(rng));
  for (int f = 0; f < m; ++f) {
    std::vector<int32_t> scope;
    const int w = width(rng);
    for (int j = 0; j < w; ++j) {
      const int32_t v = var(rng);
      if (std::find(scope.begin(), scope.end(), v) == scope.end()) scope.push_back(v);
    }
    size_t cells = 1;
    for (int32_t x : scope) cells *= static_cast<size_t>(net.sizes[x]);
    std::vector<double> t(cells);
    for (double &c : t) {
      c = u(rng);
      if (c < 0.15) c = 0;
    }
    if (std::all_of(t.begin(), t.end(), [](double c) { return c == 0; })) t[0] = 1;
    net.scopes.push_back(scope);
    net.tables.push_back(t);
  }
  return net;
}

// The kernel's view of a test network.
struct Kernel {
  std::vector<int32_t> start, scope;
  std::vector<const double *> tables;
  Network net;
  explicit Kernel(const Net &n) {
    start.push_back(0);
    for (size_t f = 0; f < n.scopes.size(); ++f) {
      scope.insert(scope.end(), n.scopes[f].begin(), n.scopes[f].end());
      start.push_back(static_cast<int32_t>(scope.size()));
      tables.push_back(n.tables[f].data());
    }
    net.n = static_cast<int32_t>(n.sizes.size());
    net.sizes = n.sizes.data();
    net.m = static_cast<int32_t>(n.scopes.size());
    net.scope_start = start.data();
    net.scope = scope.data();
    net.table = tables.data();
  }
};

// A compiled tree with its storage.
struct Compiled {
  std::vector<int32_t> plan;
  std::vector<double> prior;
  TreeSummary summary;
  CompileStatus status;
  Plan p;
};

Compiled compile(const Net &net, Heuristic h = Heuristic::minfill, const std::vector<int32_t> &order = {},
                 double budget = 0) {
  Kernel k(net);
  Compiled c;
  CompileOptions opt;
  opt.heuristic = h;
  opt.order = order.empty() ? nullptr : order.data();
  opt.budget = budget;
  c.status = compile_tree(k.net, opt, &c.summary, [&c](size_t len, size_t cells) {
    c.plan.assign(len, -7);
    c.prior.assign(cells, -7.0);
    return TreeOut{c.plan.data(), c.prior.data()};
  });
  if (c.status.code == CompileStatus::ok) {
    const PlanCheck pc = read_plan(c.plan.data(), c.plan.size(), c.prior.size(), &c.p);
    EXPECT_EQ(pc.code, PlanCheck::ok);
  }
  return c;
}

// Results of a propagation.
struct Results {
  std::vector<std::vector<double>> post;
  std::vector<double> lnpe, mpe;
  PropagateStatus status;
};

// slice: the most cells the propagation walks a table by at a time (the
// default, or a few to cut small tables into many slices).
Results run(const Compiled &c, const Evidence &ev, Mode mode = Mode::sum, int64_t slice = jtree::detail::slice_cells) {
  Results r;
  const size_t k = ev.cases;
  r.post.resize(c.p.n);
  r.lnpe.assign(k, -7.0);
  r.mpe.assign(k * static_cast<size_t>(c.p.n), -7.0);
  r.status = propagate(c.p, c.prior.data(), ev, mode, [&](PropagateOut *out) {
    out->lnpe = r.lnpe.data();
    out->mpe = r.mpe.data();
    for (int32_t v = 0; v < c.p.n; ++v) {
      r.post[v].assign(k * static_cast<size_t>(c.p.sizes[v]), -7.0);
      out->post[v] = r.post[v].data();
    }
    return true;
  }, slice);
  return r;
}

// The brute-force answers for one case.
struct Brute {
  std::vector<std::vector<double>> post;
  double pe = 0, best = 0;
};

// Every joint state weighed by the factors and the evidence of one case:
// states[v] 0 for none, else 1-based; lik[v] empty for none.
Brute brute(const Net &net, const std::vector<double> &states, const std::vector<std::vector<double>> &lik = {}) {
  const size_t n = net.sizes.size();
  Brute b;
  b.post.resize(n);
  for (size_t v = 0; v < n; ++v) b.post[v].assign(static_cast<size_t>(net.sizes[v]), 0.0);
  std::vector<int32_t> x(n, 0);
  for (;;) {
    double p = 1;
    for (size_t f = 0; f < net.scopes.size(); ++f) p *= net.value(f, x);
    for (size_t v = 0; v < n; ++v) {
      if (states[v] > 0 && x[v] != states[v] - 1) p = 0;
      if (!lik.empty() && !lik[v].empty()) p *= lik[v][static_cast<size_t>(x[v])];
    }
    b.pe += p;
    b.best = std::max(b.best, p);
    for (size_t v = 0; v < n; ++v) b.post[v][static_cast<size_t>(x[v])] += p;
    size_t i = 0;
    for (; i < n; ++i) {
      if (++x[i] < net.sizes[i]) break;
      x[i] = 0;
    }
    if (i == n) break;
  }
  for (auto &p : b.post)
    for (double &c : p) c /= b.pe;
  return b;
}

// The product of the factors at the joint state x (1-based, as mpe).
double joint_at(const Net &net, const double *x, size_t stride) {
  std::vector<int32_t> s(net.sizes.size());
  for (size_t v = 0; v < s.size(); ++v) s[v] = static_cast<int32_t>(x[v * stride]) - 1;
  double p = 1;
  for (size_t f = 0; f < net.scopes.size(); ++f) p *= net.value(f, s);
  return p;
}

// Random evidence on about a fifth of the variables, consistent with a
// sampled joint state so that it is possible for a Bayesian network.
std::vector<double> some_evidence(std::mt19937 &rng, const Net &net, double share = 0.2) {
  std::vector<double> e(net.sizes.size(), 0.0);
  std::uniform_real_distribution<double> u(0, 1);
  for (size_t v = 0; v < e.size(); ++v)
    if (u(rng) < share) e[v] = 1 + std::uniform_int_distribution<int>(0, net.sizes[v] - 1)(rng);
  return e;
}

// The running intersection property: a variable's cliques form a
// connected subtree (exactly one of them has its parent outside the set).
void expect_junction_tree(const Compiled &c, const Net &net) {
  const Plan &p = c.p;
  auto holds = [&p](int32_t k, int32_t v) {
    for (int32_t j = p.start[k]; j < p.start[k + 1]; ++j)
      if (p.vars[j] == v) return true;
    return false;
  };
  for (int32_t v = 0; v < p.n; ++v) {
    int tops = 0;
    for (int32_t k = 0; k < p.c; ++k)
      if (holds(k, v) && (p.parent[k] < 0 || !holds(p.parent[k], v))) ++tops;
    EXPECT_EQ(tops, 1) << "variable " << v << " lies in a clique set that is not one subtree";
  }
  for (size_t f = 0; f < net.scopes.size(); ++f) {
    bool found = false;
    for (int32_t k = 0; k < p.c && !found; ++k) {
      bool all = true;
      for (int32_t v : net.scopes[f]) all = all && holds(k, v);
      found = all;
    }
    EXPECT_TRUE(found) << "no clique holds factor " << f;
  }
  // maximal: no clique inside another
  for (int32_t a = 0; a < p.c; ++a)
    for (int32_t b = 0; b < p.c; ++b) {
      if (a == b) continue;
      bool inside = true;
      for (int32_t j = p.start[a]; j < p.start[a + 1] && inside; ++j) inside = holds(b, p.vars[j]);
      EXPECT_FALSE(inside) << "clique " << a << " lies inside clique " << b;
    }
  int64_t total = 0, largest = 0;
  int32_t width = 0;
  for (int32_t k = 0; k < p.c; ++k) {
    total += clique_cells(p, k);
    largest = std::max(largest, clique_cells(p, k));
    width = std::max(width, p.start[k + 1] - p.start[k] - 1);
  }
  EXPECT_EQ(c.summary.total_cells, total);
  EXPECT_EQ(c.summary.largest_clique, largest);
  EXPECT_EQ(c.summary.treewidth, width);
}

void expect_close(double got, double want, double tol, const std::string &what) {
  EXPECT_LE(std::fabs(got - want), tol) << what << ": got " << got << ", want " << want;
}

const Heuristic every_heuristic[] = {Heuristic::minfill, Heuristic::wminfill, Heuristic::minweight, Heuristic::minsize,
                                     Heuristic::best};

// ---- the kernels against brute force --------------------------------------

TEST(JtreeKernel, PosteriorsAndEvidenceProbabilityMatchBruteForce) {
  std::mt19937 rng(29);
  for (int trial = 0; trial < 40; ++trial) {
    const bool markov = trial % 3 == 2;
    const Net net = markov ? random_markov(rng, 9, 12, 3) : random_bayes(rng, 10, 3, 3);
    const Heuristic h = every_heuristic[trial % 5];
    const Compiled c = compile(net, h);
    ASSERT_EQ(c.status.code, CompileStatus::ok);
    expect_junction_tree(c, net);
    const std::vector<double> e = some_evidence(rng, net);
    const Brute b = brute(net, e);
    Evidence ev;
    ev.states = e.data();
    // whole tables, and tables walked in slices of one variable or a few
    for (const int64_t slice : {jtree::detail::slice_cells, int64_t{1}, int64_t{10}}) {
      const Results r = run(c, ev, Mode::sum, slice);
      if (b.pe == 0) {
        EXPECT_EQ(r.status.code, PropagateStatus::impossible);
        continue;
      }
      ASSERT_EQ(r.status.code, PropagateStatus::ok) << "trial " << trial;
      expect_close(r.lnpe[0], std::log(b.pe), 1e-12, "ln P(e)");
      for (size_t v = 0; v < net.sizes.size(); ++v)
        for (size_t s = 0; s < b.post[v].size(); ++s)
          expect_close(r.post[v][s], b.post[v][s], 1e-12,
                       "posterior of variable " + std::to_string(v) + ", slices of " + std::to_string(slice));
    }
  }
}

TEST(JtreeKernel, SoftEvidenceWeighsStates) {
  std::mt19937 rng(7);
  for (int trial = 0; trial < 10; ++trial) {
    const Net net = random_bayes(rng, 8, 3, 2);
    const Compiled c = compile(net);
    std::vector<double> e = some_evidence(rng, net, 0.15);
    std::vector<std::vector<double>> lik(net.sizes.size());
    std::vector<const double *> lp(net.sizes.size(), nullptr);
    std::uniform_real_distribution<double> u(0, 3);
    for (size_t v = 0; v < lik.size(); v += 2) {
      for (int s = 0; s < net.sizes[v]; ++s) lik[v].push_back(u(rng));
      lp[v] = lik[v].data();
    }
    const Brute b = brute(net, e, lik);
    Evidence ev;
    ev.states = e.data();
    ev.likelihood = lp.data();
    const Results r = run(c, ev);
    ASSERT_EQ(r.status.code, PropagateStatus::ok);
    expect_close(r.lnpe[0], std::log(b.pe), 1e-12, "ln P(e)");
    for (size_t v = 0; v < net.sizes.size(); ++v)
      for (size_t s = 0; s < b.post[v].size(); ++s) expect_close(r.post[v][s], b.post[v][s], 1e-12, "posterior");
  }
}

TEST(JtreeKernel, MaxGivesAJointMaximumAndItsProbability) {
  std::mt19937 rng(11);
  for (int trial = 0; trial < 30; ++trial) {
    const Net net = trial % 2 ? random_markov(rng, 9, 11, 3) : random_bayes(rng, 10, 3, 3);
    const Compiled c = compile(net, every_heuristic[trial % 5]);
    const std::vector<double> e = some_evidence(rng, net);
    const Brute b = brute(net, e);
    Evidence ev;
    ev.states = e.data();
    const Results r = run(c, ev, Mode::max);
    if (b.pe == 0) {
      EXPECT_EQ(r.status.code, PropagateStatus::impossible);
      continue;
    }
    ASSERT_EQ(r.status.code, PropagateStatus::ok);
    expect_close(r.lnpe[0], std::log(b.best), 1e-12, "ln P(mpe, e)");
    // maxima do not depend on how the tables are cut
    const Results sliced = run(c, ev, Mode::max, 3);
    EXPECT_EQ(sliced.lnpe[0], r.lnpe[0]);
    EXPECT_EQ(sliced.mpe, r.mpe);
    // the explanation is consistent with the evidence and reaches the maximum
    for (size_t v = 0; v < e.size(); ++v) {
      if (e[v] > 0) {
        EXPECT_EQ(r.mpe[v], e[v]);
      }
    }
    expect_close(std::log(joint_at(net, r.mpe.data(), 1)), std::log(b.best), 1e-12, "P at the mpe");
  }
}

// Equal maxima: every state of the flat network is a maximum, and the
// lowest state index of every variable is the one chosen.
TEST(JtreeKernel, MaxTiesGoToTheLowestStates) {
  Net net;
  net.sizes = {3, 2, 4, 2};
  net.scopes = {{0, 1}, {2, 1}, {3, 2}};
  for (auto &s : net.scopes) {
    size_t cells = 1;
    for (int32_t v : s) cells *= static_cast<size_t>(net.sizes[v]);
    net.tables.push_back(std::vector<double>(cells, 0.5));
  }
  const Compiled c = compile(net);
  Evidence ev;
  Results r = run(c, ev, Mode::max);
  EXPECT_EQ(r.mpe, (std::vector<double>{1, 1, 1, 1}));
  // ties among the free variables beside an observed one
  const std::vector<double> e = {0, 2, 0, 0};
  ev.states = e.data();
  r = run(c, ev, Mode::max);
  EXPECT_EQ(r.mpe, (std::vector<double>{1, 2, 1, 1}));
}

// P(e) far below the smallest double: a chain of 3000 binary variables,
// every one observed, against the sum of the logs of the CPT entries.
TEST(JtreeKernel, LogEvidenceStaysAccurateFarBelowTheSmallestDouble) {
  const int n = 3000;
  Net net;
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> u(0.01, 0.99);
  net.sizes.assign(n, 2);
  for (int v = 0; v < n; ++v) {
    if (v == 0) {
      const double a = u(rng);
      net.scopes.push_back({0});
      net.tables.push_back({a, 1 - a});
    } else {
      const double a = u(rng), b = u(rng);
      net.scopes.push_back({v - 1, v});  // parent first: the table's own order
      net.tables.push_back({a, b, 1 - a, 1 - b});
    }
  }
  std::vector<double> e(n);
  for (int v = 0; v < n; ++v) e[v] = 1 + (v * 7 % 3 == 0);
  double want = 0;
  for (int v = 0; v < n; ++v) {
    std::vector<int32_t> x(static_cast<size_t>(n));
    for (int w = 0; w < n; ++w) x[w] = static_cast<int32_t>(e[w]) - 1;
    want += std::log(net.value(static_cast<size_t>(v), x));
  }
  ASSERT_LT(want, -800);  // P(e) itself underflows
  const Compiled c = compile(net);
  Evidence ev;
  ev.states = e.data();
  const Results r = run(c, ev);
  ASSERT_EQ(r.status.code, PropagateStatus::ok);
  expect_close(r.lnpe[0], want, 1e-12 * std::fabs(want), "ln P(e)");
  const Results m = run(c, ev, Mode::max);
  expect_close(m.lnpe[0], want, 1e-12 * std::fabs(want), "ln P(mpe, e)");
  EXPECT_DOUBLE_EQ(r.post[5][static_cast<size_t>(e[5]) - 1], 1.0);
}

// A batch gives each case exactly what a call of its own gives; a case of
// probability 0 gets NaN and is counted, the others stand.
TEST(JtreeKernel, BatchesEqualSingleCallsAndFlagImpossibleCases) {
  std::mt19937 rng(5);
  Net net = random_bayes(rng, 9, 3, 2);
  // one more variable, which can never take its first state
  net.sizes.push_back(2);
  net.scopes.push_back({9, 3});
  net.tables.push_back(std::vector<double>(2 * static_cast<size_t>(net.sizes[3]), 0.0));
  for (size_t c = 1; c < net.tables.back().size(); c += 2) net.tables.back()[c] = 1;
  const Compiled c = compile(net);
  const size_t k = 6, n = net.sizes.size();
  std::vector<double> batch(k * n, 0.0);
  std::vector<std::vector<double>> cases;
  for (size_t i = 0; i < k; ++i) {
    std::vector<double> e = some_evidence(rng, net, 0.3);
    e[9] = i == 2 || i == 4 ? 1 : nan;  // NaN: unobserved
    cases.push_back(e);
    for (size_t v = 0; v < n; ++v) batch[i + k * v] = e[v];
  }
  Evidence ev;
  ev.cases = k;
  ev.states = batch.data();
  for (Mode mode : {Mode::sum, Mode::max}) {
    const Results all = run(c, ev, mode);
    EXPECT_EQ(all.status.code, PropagateStatus::impossible);
    EXPECT_EQ(all.status.impossible_cases, 2u);
    EXPECT_EQ(all.status.first_impossible, 2u);
    for (size_t i = 0; i < k; ++i) {
      Evidence one;
      one.states = cases[i].data();
      const Results r = run(c, one, mode);
      EXPECT_TRUE(harness::same_bits(all.lnpe[i], r.lnpe[0])) << "case " << i;
      for (size_t v = 0; v < n; ++v) {
        if (mode == Mode::max) {
          EXPECT_TRUE(harness::same_bits(all.mpe[i + k * v], r.mpe[v]));
          continue;
        }
        for (size_t s = 0; s < static_cast<size_t>(net.sizes[v]); ++s)
          EXPECT_TRUE(harness::same_bits(all.post[v][i + k * s], r.post[v][s])) << "case " << i;
      }
      EXPECT_EQ(std::isnan(r.lnpe[0]), i == 2 || i == 4);
    }
  }
}

// The work memory that calls keep for the next one (bigger trees than a
// call's frame holds) changes no result, whichever tree used it last and
// whatever it left there.
TEST(JtreeKernel, WorkMemoryKeptAcrossCallsChangesNoResult) {
  std::mt19937 rng(41);
  const Compiled small = compile(random_bayes(rng, 6, 2, 2));
  const Net big_net = random_bayes(rng, 30, 4, 4), bigger_net = random_bayes(rng, 48, 4, 5);
  const Compiled big = compile(big_net), bigger = compile(bigger_net);
  ASSERT_GT(big.summary.total_cells, 2048);  // beyond what a call's frame holds
  ASSERT_GT(bigger.summary.total_cells, big.summary.total_cells);
  const std::vector<double> e = some_evidence(rng, big_net, 0.2), e2 = some_evidence(rng, bigger_net, 0.2);
  Evidence ev, ev2, none;
  ev.states = e.data();
  ev2.states = e2.data();
  auto same = [](const Results &a, const Results &b) {
    bool eq = harness::same_bits(a.lnpe[0], b.lnpe[0]) && a.post.size() == b.post.size();
    for (size_t v = 0; eq && v < a.post.size(); ++v)
      for (size_t x = 0; x < a.post[v].size(); ++x) eq = eq && harness::same_bits(a.post[v][x], b.post[v][x]);
    return eq;
  };
  const Results first = run(big, ev), first_max = run(big, ev, Mode::max);
  const Results bigger_first = run(bigger, ev2);
  run(small, none);
  EXPECT_TRUE(same(run(big, ev), first)) << "after a bigger and a small tree";
  EXPECT_TRUE(same(run(bigger, ev2), bigger_first)) << "after a smaller tree";
  const Results again_max = run(big, ev, Mode::max);
  EXPECT_TRUE(harness::same_bits(again_max.lnpe[0], first_max.lnpe[0]));
  EXPECT_EQ(again_max.mpe, first_max.mpe);

  // The walks made for a tree are kept for the next call on it.  A tree of
  // the same counts is not taken for it: here one clique lists a variable
  // of its parent's separator and one outside it the other way round (a
  // consistent tree, whose prior reads in another layout).
  Compiled other = big;
  bool swapped = false;
  for (int32_t k = 0; k < big.p.c && !swapped; ++k) {
    const int32_t q = big.p.parent[k];
    if (q < 0) continue;
    auto in_q = [&](int32_t v) {
      return std::find(big.p.vars + big.p.start[q], big.p.vars + big.p.start[q + 1], v) != big.p.vars + big.p.start[q + 1];
    };
    for (int32_t i = big.p.start[k]; i < big.p.start[k + 1] && !swapped; ++i)
      for (int32_t j = i + 1; j < big.p.start[k + 1] && !swapped; ++j) {
        const int32_t a = big.p.vars[i], b = big.p.vars[j];
        if (big.p.sizes[a] != big.p.sizes[b] || big.p.sizes[a] < 2 || in_q(a) == in_q(b)) continue;
        const size_t at = static_cast<size_t>(big.p.vars - big.plan.data());
        std::swap(other.plan[at + static_cast<size_t>(i)], other.plan[at + static_cast<size_t>(j)]);
        swapped = true;
      }
  }
  ASSERT_TRUE(swapped);
  ASSERT_EQ(read_plan(other.plan.data(), other.plan.size(), other.prior.size(), &other.p).code, PlanCheck::ok);
  run(big, ev);
  const Results after_big = run(other, ev);
  Workspace::forget();
  EXPECT_TRUE(same(after_big, run(other, ev))) << "a tree of the same counts after the first";
  EXPECT_FALSE(same(after_big, first));
  EXPECT_TRUE(same(run(big, ev), first)) << "after a tree of the same counts";
}

// The joint posterior of random sets of variables, in the caller's order,
// whether one clique holds them or they span the tree or the forest.
TEST(JtreeKernel, JointPosteriorsMatchBruteForce) {
  std::mt19937 rng(23);
  int spanning = 0;
  for (int trial = 0; trial < 30; ++trial) {
    Net net = trial % 3 == 2 ? random_markov(rng, 9, 7, 3) : random_bayes(rng, 9, 3, 2);
    const Compiled c = compile(net, every_heuristic[trial % 5]);
    const size_t n = net.sizes.size();
    std::vector<double> e = some_evidence(rng, net, 0.2);
    std::vector<int32_t> vars(n);
    std::iota(vars.begin(), vars.end(), 0);
    std::shuffle(vars.begin(), vars.end(), rng);
    const size_t nq = 1 + trial % 4;
    std::vector<int32_t> q(vars.begin(), vars.begin() + static_cast<std::ptrdiff_t>(nq));
    Evidence ev;
    ev.states = e.data();
    std::vector<double> got;
    const MarginalStatus st = marginal(c.p, c.prior.data(), ev, q.data(), static_cast<int32_t>(nq), [&got](size_t cells) {
      got.assign(cells, -7.0);
      return got.data();
    });
    // brute force over the joint, q's states column-major in q's order
    std::vector<double> want(got.size(), 0.0);
    double total = 0;
    std::vector<int32_t> x(n, 0);
    for (;;) {
      double pr = 1;
      for (size_t f = 0; f < net.scopes.size(); ++f) pr *= net.value(f, x);
      for (size_t v = 0; v < n; ++v)
        if (e[v] > 0 && x[v] != e[v] - 1) pr = 0;
      size_t cell = 0, stride = 1;
      for (int32_t v : q) {
        cell += static_cast<size_t>(x[v]) * stride;
        stride *= static_cast<size_t>(net.sizes[v]);
      }
      if (cell < want.size()) want[cell] += pr;
      total += pr;
      size_t i = 0;
      for (; i < n; ++i) {
        if (++x[i] < net.sizes[i]) break;
        x[i] = 0;
      }
      if (i == n) break;
    }
    if (total == 0) {
      EXPECT_EQ(st.code, MarginalStatus::impossible);
      continue;
    }
    ASSERT_EQ(st.code, MarginalStatus::ok);
    size_t cells = 1;
    for (int32_t v : q) cells *= static_cast<size_t>(net.sizes[v]);
    ASSERT_EQ(got.size(), cells);
    for (size_t i = 0; i < cells; ++i) expect_close(got[i], want[i] / total, 1e-12, "joint posterior");
    bool one = false;
    for (int32_t k = 0; k < c.p.c && !one; ++k) {
      size_t held = 0;
      for (int32_t j = c.p.start[k]; j < c.p.start[k + 1]; ++j)
        held += std::find(q.begin(), q.end(), c.p.vars[j]) != q.end();
      one = held == nq;
    }
    spanning += !one;
  }
  EXPECT_GE(spanning, 8);  // the elimination over the tree was exercised
}

// The repository's networks (small and mid-sized: the heavy ones are the
// benchmark's): trees of different shapes give the same posteriors and
// ln P(e), for evidence at the states of the prior's most probable
// explanation (so that it is possible).
TEST(JtreeKernel, RealNetworksAgreeAcrossTrees) {
  if (!jtree_testing::have_networks()) {
    if (std::getenv("CI")) FAIL() << "no networks in " << jtree_testing::networks_dir();
    GTEST_SKIP() << "no networks in " << jtree_testing::networks_dir();
  }
  std::mt19937 rng(37);
  for (const char *name : {"asia", "child", "alarm", "insurance", "hailfinder", "win95pts"}) {
    jtree_testing::RealNetwork r;
    jtree_testing::read_network(name, &r);
    ASSERT_TRUE(r.ok) << name;
    Net net;
    net.sizes = r.sizes;
    for (int32_t f = 0; f < r.net.m; ++f) {
      net.scopes.emplace_back(r.scope.begin() + r.start[f], r.scope.begin() + r.start[f + 1]);
      net.tables.emplace_back(r.tables[f], r.tables[f] + r.parsed.table_size(static_cast<size_t>(f)));
    }
    // (an arbitrary order would do, but may make cliques of 10^8 cells)
    const Compiled a = compile(net, Heuristic::minfill), b = compile(net, Heuristic::minsize),
                   o = compile(net, Heuristic::wminfill);
    expect_junction_tree(a, net);
    expect_junction_tree(o, net);
    Evidence none;
    const Results mpe = run(a, none, Mode::max);
    std::vector<double> e(net.sizes.size(), 0.0);
    for (size_t v = 0; v < e.size(); ++v)
      if (std::uniform_int_distribution<int>(0, 9)(rng) == 0) e[v] = mpe.mpe[v];
    Evidence ev;
    ev.states = e.data();
    const Results ra = run(a, ev), rb = run(b, ev), ro = run(o, ev);
    ASSERT_EQ(ra.status.code, PropagateStatus::ok) << name;
    expect_close(rb.lnpe[0], ra.lnpe[0], 1e-12, std::string(name) + " ln P(e)");
    expect_close(ro.lnpe[0], ra.lnpe[0], 1e-12, std::string(name) + " ln P(e)");
    for (size_t v = 0; v < e.size(); ++v)
      for (size_t s = 0; s < ra.post[v].size(); ++s) {
        expect_close(rb.post[v][s], ra.post[v][s], 1e-12, std::string(name) + " posterior");
        expect_close(ro.post[v][s], ra.post[v][s], 1e-12, std::string(name) + " posterior");
      }
    EXPECT_EQ(run(b, ev, Mode::max).lnpe[0], run(b, ev, Mode::max).lnpe[0]);
    expect_close(run(b, ev, Mode::max).lnpe[0], run(a, ev, Mode::max).lnpe[0], 1e-12, std::string(name) + " ln P(mpe, e)");
  }
}

// ---- the tree ---------------------------------------------------------------

TEST(JtreeKernel, NetworksInSeveralPartsCompileToAForest) {
  Net net;
  net.sizes = {2, 3, 2, 2, 2};
  net.scopes = {{0}, {1, 0}, {2}, {3, 2}, {4}};
  net.tables = {{0.3, 0.7}, {0.2, 0.5, 0.3, 0.1, 0.1, 0.8}, {0.6, 0.4}, {0.9, 0.2, 0.1, 0.8}, {0.5, 0.5}};
  const Compiled c = compile(net);
  ASSERT_EQ(c.status.code, CompileStatus::ok);
  int roots = 0;
  for (int32_t k = 0; k < c.p.c; ++k) roots += c.p.parent[k] < 0;
  EXPECT_EQ(roots, 3);
  expect_junction_tree(c, net);
  const std::vector<double> e = {0, 3, 0, 2, 0};
  Evidence ev;
  ev.states = e.data();
  const Results r = run(c, ev);
  const Brute b = brute(net, e);
  expect_close(r.lnpe[0], std::log(b.pe), 1e-14, "ln P(e)");
  for (size_t v = 0; v < 5; ++v)
    for (size_t s = 0; s < b.post[v].size(); ++s) expect_close(r.post[v][s], b.post[v][s], 1e-14, "posterior");
}

TEST(JtreeKernel, HeuristicsAndOrdersShapeTheTree) {
  std::mt19937 rng(13);
  for (int trial = 0; trial < 8; ++trial) {
    const Net net = random_bayes(rng, 14, 4, 3);
    int64_t smallest = std::numeric_limits<int64_t>::max();
    for (Heuristic h : {Heuristic::minfill, Heuristic::wminfill, Heuristic::minweight, Heuristic::minsize}) {
      const Compiled c = compile(net, h);
      EXPECT_EQ(c.summary.used, h);
      smallest = std::min(smallest, c.summary.total_cells);
    }
    const Compiled best = compile(net, Heuristic::best);
    EXPECT_EQ(best.summary.total_cells, smallest);
    EXPECT_NE(best.summary.used, Heuristic::best);
  }
  // a chain eliminated from its middle outwards makes larger cliques than
  // one eliminated from an end, which min-fill finds
  Net chain;
  chain.sizes.assign(6, 2);
  for (int v = 0; v < 6; ++v) {
    chain.scopes.push_back(v ? std::vector<int32_t>{v, v - 1} : std::vector<int32_t>{0});
    chain.tables.push_back(v ? std::vector<double>{0.5, 0.5, 0.5, 0.5} : std::vector<double>{0.5, 0.5});
  }
  EXPECT_EQ(compile(chain).summary.treewidth, 1);
  const Compiled middle = compile(chain, Heuristic::order, {2, 3, 1, 4, 0, 5});
  EXPECT_EQ(middle.summary.used, Heuristic::order);
  EXPECT_EQ(middle.summary.treewidth, 2);
  expect_junction_tree(middle, chain);
}

TEST(JtreeKernel, ABudgetTooSmallIsRefusedBeforeAllocating) {
  std::mt19937 rng(17);
  const Net net = random_bayes(rng, 12, 3, 3);
  const Compiled fits = compile(net);
  int makes = 0;
  Kernel k(net);
  CompileOptions opt;
  opt.budget = fits.summary.need - 1;
  TreeSummary s;
  const CompileStatus st = compile_tree(k.net, opt, &s, [&makes](size_t, size_t) {
    ++makes;
    return TreeOut{nullptr, nullptr};
  });
  EXPECT_EQ(st.code, CompileStatus::budget);
  EXPECT_EQ(makes, 0);
  EXPECT_EQ(s.need, fits.summary.need);
  EXPECT_GE(s.need, 16.0 * static_cast<double>(fits.summary.total_cells));
  EXPECT_EQ(compile(net, Heuristic::minfill, {}, fits.summary.need).status.code, CompileStatus::ok);
}

// The check of a plan catches a malformed one before it is used.
TEST(JtreeKernel, MalformedPlansAreRefused) {
  std::mt19937 rng(19);
  const Net net = random_bayes(rng, 8, 3, 2);
  const Compiled c = compile(net);
  struct Edit {
    const char *name;
    size_t at;
    int32_t value;
  };
  const size_t n = net.sizes.size(), cl = static_cast<size_t>(c.p.c);
  const size_t vars = plan_header + n + cl + 1, parents = vars + static_cast<size_t>(c.p.start[cl]);
  const Edit edits[] = {{"tag", 0, 1},
                        {"variable count", 1, static_cast<int32_t>(n + 1)},
                        {"size", plan_header, 0},
                        {"clique variable beyond n", vars, static_cast<int32_t>(n)},
                        {"parent after its child", parents + 1, 5},
                        {"home clique not holding", parents + cl, static_cast<int32_t>(cl - 1)}};
  for (const Edit &e : edits) {
    std::vector<int32_t> plan = c.plan;
    if (plan[e.at] == e.value) continue;
    plan[e.at] = e.value;
    Plan p;
    const PlanCheck pc = read_plan(plan.data(), plan.size(), c.prior.size(), &p);
    // a changed size may still give a well-formed tree, only of other cells
    EXPECT_NE(pc.code, PlanCheck::ok) << e.name;
  }
  // a clique's variables may come in any order, but each once: a variable
  // of two or more states repeated, or one-state ones out of increasing
  // order, is refused as such, before the cells are counted
  const Compiled ones = compile(random_bayes(rng, 6, 1, 2));  // every variable of one state
  for (const bool one_state : {false, true}) {
    const Compiled &t = one_state ? ones : c;
    std::vector<int32_t> plan = t.plan;
    const size_t at = plan_header + static_cast<size_t>(t.p.n + t.p.c + 1);  // the clique variables
    Plan p;
    bool edited = false;
    for (int32_t k = 0; k < t.p.c && !edited; ++k)
      for (int32_t i = t.p.start[k]; i < t.p.start[k + 1] && !edited; ++i)
        for (int32_t j = i + 1; j < t.p.start[k + 1] && !edited; ++j) {
          const int32_t a = t.p.vars[i], b = t.p.vars[j];
          if (one_state || (t.p.sizes[a] > 1 && t.p.sizes[b] > 1)) {
            if (one_state)
              std::swap(plan[at + static_cast<size_t>(i)], plan[at + static_cast<size_t>(j)]);
            else
              plan[at + static_cast<size_t>(j)] = a;
            edited = true;
          }
        }
    ASSERT_TRUE(edited) << (one_state ? "no clique of two variables" : "no clique of two many-state variables");
    const PlanCheck pc = read_plan(plan.data(), plan.size(), t.prior.size(), &p);
    EXPECT_EQ(pc.code, PlanCheck::malformed) << one_state;
    EXPECT_STREQ(pc.what, cliques_what) << one_state;
  }
  Plan p;
  EXPECT_EQ(read_plan(c.plan.data(), c.plan.size(), c.prior.size() + 1, &p).code, PlanCheck::prior_size);
  EXPECT_EQ(read_plan(c.plan.data(), c.plan.size() - 1, c.prior.size(), &p).code, PlanCheck::malformed);
}

// The plan made from a compiled value's shown parts (sizes, cliques as
// 1-based rows, parents) is the compiler's own, homes included; an edit of
// any part is refused, none misread.
TEST(JtreeKernel, PlansFromTheShownPartsAreTheCompilersOrRefused) {
  std::mt19937 rng(23);
  const Net net = random_bayes(rng, 9, 3, 3);
  const Compiled c = compile(net);
  const int32_t n = c.p.n, cl = c.p.c;
  struct Shown {
    std::vector<double> sizes, parent;
    std::vector<std::vector<double>> rows;
  } base;
  for (int32_t v = 0; v < n; ++v) base.sizes.push_back(c.p.sizes[v]);
  for (int32_t k = 0; k < cl; ++k) {
    base.parent.push_back(c.p.parent[k] + 1.0);
    base.rows.emplace_back();
    for (int32_t j = c.p.start[k]; j < c.p.start[k + 1]; ++j) base.rows.back().push_back(c.p.vars[j] + 1.0);
  }
  auto made = [&](const Shown &s, std::vector<int32_t> *plan) {
    std::vector<const double *> rows;
    std::vector<int32_t> lens;
    int64_t nv = 0;
    for (const auto &r : s.rows) {
      rows.push_back(r.data());
      lens.push_back(static_cast<int32_t>(r.size()));
      nv += static_cast<int64_t>(r.size());
    }
    plan->assign(plan_length(n, cl, nv), -7);
    make_plan(n, s.sizes.data(), cl, rows.data(), lens.data(), s.parent.data(), plan->data());
    Plan p;
    return read_plan(plan->data(), plan->size(), c.prior.size(), &p).code;
  };
  std::vector<int32_t> plan;
  ASSERT_EQ(made(base, &plan), PlanCheck::ok);
  EXPECT_EQ(plan, c.plan);
  size_t w = 0;  // the widest clique, for the edits of a row
  for (size_t k = 0; k < base.rows.size(); ++k)
    if (base.rows[k].size() > base.rows[w].size()) w = k;
  ASSERT_GE(base.rows[w].size(), 2u);
  ASSERT_GE(cl, 2);
  const double nan = std::nan("");
  const struct {
    const char *name;
    std::function<void(Shown &)> edit;
  } edits[] = {
      {"size 0", [](Shown &s) { s.sizes[0] = 0; }},
      {"size 2.5", [](Shown &s) { s.sizes[0] = 2.5; }},
      {"size NaN", [nan](Shown &s) { s.sizes[1] = nan; }},
      {"size 2^40", [](Shown &s) { s.sizes[1] = 1099511627776.0; }},
      {"variable beyond n", [n, w](Shown &s) { s.rows[w][0] = n + 1.0; }},
      {"variable 0", [w](Shown &s) { s.rows[w][0] = 0; }},
      {"variable twice", [w](Shown &s) { s.rows[w][1] = s.rows[w][0]; }},
      {"variable in no clique", [](Shown &s) {
         for (auto &r : s.rows) r.assign(1, 1.0);
       }},
      {"parent after its child", [cl](Shown &s) { s.parent[0] = cl; }},
      {"parent beyond the cliques", [cl](Shown &s) { s.parent[cl - 1] = cl + 1.0; }},
      {"parent 1.5", [cl](Shown &s) { s.parent[cl - 1] = 1.5; }},
  };
  for (const auto &e : edits) {
    Shown s = base;
    e.edit(s);
    // a changed size may still give a well-formed tree, only of other cells
    EXPECT_NE(made(s, &plan), PlanCheck::ok) << e.name;
  }
}

// ---- the modules through the embedded host ----------------------------------

namespace modules {

using harness::Array;

// The network value of a test network, variables "v1", "v2", ... with
// states "s1", "s2", ...
Array network_value(const Net &net, const char *kind = "bayes") {
  const size_t n = net.sizes.size(), m = net.scopes.size();
  Array names = harness::cell(1, n), states = harness::cell(1, n), factors = harness::cell(1, m);
  std::vector<double> sizes;
  for (size_t v = 0; v < n; ++v) {
    mxSetCell(names.get(), v, mxCreateString(("v" + std::to_string(v + 1)).c_str()));
    mxArray *st = mxCreateCellMatrix(1, static_cast<size_t>(net.sizes[v]));
    for (int32_t s = 0; s < net.sizes[v]; ++s) mxSetCell(st, static_cast<size_t>(s), mxCreateString(("s" + std::to_string(s + 1)).c_str()));
    mxSetCell(states.get(), v, st);
    sizes.push_back(net.sizes[v]);
  }
  for (size_t f = 0; f < m; ++f) {
    std::vector<double> dom, sz;
    for (int32_t v : net.scopes[f]) dom.push_back(v + 1.0), sz.push_back(net.sizes[v]);
    Array d = harness::row(dom), s = harness::row(sz), t = harness::col(net.tables[f]);
    Array rec = harness::record({{"domain", d.get()}, {"sizes", s.get()}, {"T", t.get()}});
    mxSetCell(factors.get(), f, mxDuplicateArray(rec.get()));
  }
  Array k = harness::text(kind), sizes_row = harness::row(sizes);
  return harness::record({{"kind", k.get()}, {"names", names.get()}, {"states", states.get()},
                          {"sizes", sizes_row.get()}, {"factors", factors.get()}});
}

struct Fixture {
  Net net;
  Array value;
  mexhost::CallResult compiled;
  Fixture() {
    std::mt19937 rng(31);
    net = random_bayes(rng, 7, 3, 2);
    value = network_value(net);
    compiled = harness::call("jtree_compile", {value.get()});
  }
  const mxArray *jt() const { return compiled.result(); }
};

// Compile and propagate through the host give the kernels' answers, and the
// compiled value reports what the tree is.
TEST(JtreeModules, CompileAndPropagateGiveTheKernelsAnswers) {
  Fixture f;
  ASSERT_TRUE(harness::succeeded(f.compiled));
  const Compiled c = compile(f.net);
  EXPECT_EQ(harness::values(mxGetField(f.jt(), 0, "total_cells")), std::vector<double>{double(c.summary.total_cells)});
  EXPECT_EQ(harness::values(mxGetField(f.jt(), 0, "treewidth")), std::vector<double>{double(c.summary.treewidth)});
  const mxArray *cliques = mxGetField(f.jt(), 0, "cliques");
  ASSERT_EQ(mxGetNumberOfElements(cliques), static_cast<size_t>(c.p.c));
  for (int32_t k = 0; k < c.p.c; ++k) {
    std::vector<double> want;
    for (int32_t j = c.p.start[k]; j < c.p.start[k + 1]; ++j) want.push_back(c.p.vars[j] + 1.0);
    EXPECT_EQ(harness::values(mxGetCell(cliques, static_cast<size_t>(k))), want);
  }
  std::vector<double> e(f.net.sizes.size(), 0.0);
  e[2] = 1;
  const Brute b = brute(f.net, e);
  Array ev = harness::row(e);
  const mexhost::CallResult r = harness::call("jtree_propagate", {f.jt(), ev.get()}, 2);
  ASSERT_TRUE(harness::succeeded(r));
  for (size_t v = 0; v < e.size(); ++v) {
    const std::vector<double> got = harness::values(mxGetCell(r.result(), v));
    ASSERT_EQ(got.size(), b.post[v].size());
    for (size_t s = 0; s < got.size(); ++s) expect_close(got[s], b.post[v][s], 1e-12, "posterior");
  }
  expect_close(harness::values(r.outputs[1].get())[0], std::log(b.pe), 1e-12, "ln P(e)");
  // by state name, as a cell
  Array cellev = harness::cell(1, e.size());
  mxSetCell(cellev.get(), 2, mxCreateString("s1"));
  const mexhost::CallResult named = harness::call("jtree_propagate", {f.jt(), cellev.get()}, 2);
  ASSERT_TRUE(harness::succeeded(named));
  EXPECT_TRUE(harness::same_doubles(harness::values(mxGetCell(named.result(), 0)), harness::values(mxGetCell(r.result(), 0))));
}

// Each bad argument ends in its own error, the culprit named; a batch with
// an impossible case warns once and goes on.
TEST(JtreeModules, BadArgumentsEndInTheirOwnErrors) {
  Fixture f;
  ASSERT_TRUE(harness::succeeded(f.compiled));
  const size_t n = f.net.sizes.size();
  Array none = harness::row(std::vector<double>(n, 0.0));
  // an edited clique, a shortened prior
  Array edited(mxDuplicateArray(f.jt()));
  mxGetPr(mxGetCell(mxGetField(edited.get(), 0, "cliques"), 0))[0] = 1000;
  Array shorter(mxDuplicateArray(f.jt()));
  mxSetField(shorter.get(), 0, "prior", mxCreateDoubleMatrix(3, 1, mxREAL));
  std::vector<double> bad_state(n, 0.0), fraction(n, 0.0);
  bad_state[1] = f.net.sizes[1] + 1.0;
  fraction[1] = 0.5;
  Array bs = harness::row(bad_state), fr = harness::row(fraction), short_row = harness::row({0, 0});
  Array unknown = harness::cell(1, n), wrong_len = harness::cell(1, n), negative = harness::cell(1, n);
  mxSetCell(unknown.get(), 0, mxCreateString("nosuch"));
  mxSetCell(wrong_len.get(), 0, mxCreateDoubleMatrix(1, static_cast<size_t>(f.net.sizes[0]) + 1, mxREAL));
  Array neg_lik = harness::row(std::vector<double>(static_cast<size_t>(f.net.sizes[0]), -1.0));
  mxSetCell(negative.get(), 0, mxDuplicateArray(neg_lik.get()));
  Array mode = harness::text("median"), vars_bad = harness::row({0}), vars_twice = harness::row({1, 1});
  struct Case {
    const char *module;
    std::vector<const mxArray *> in;
    const char *id;
  };
  const Case cases[] = {
      {"jtree_propagate", {f.value.get(), none.get()}, "potable:jtree_propagate:badTree"},
      {"jtree_propagate", {edited.get(), none.get()}, "potable:jtree_propagate:badTree"},
      {"jtree_propagate", {shorter.get(), none.get()}, "potable:jtree_propagate:badTree"},
      {"jtree_propagate", {f.jt(), short_row.get()}, "potable:jtree_propagate:badEvidence"},
      {"jtree_propagate", {f.jt(), bs.get()}, "potable:jtree_propagate:badState"},
      {"jtree_propagate", {f.jt(), fr.get()}, "potable:jtree_propagate:badState"},
      {"jtree_propagate", {f.jt(), unknown.get()}, "potable:jtree_propagate:unknownState"},
      {"jtree_propagate", {f.jt(), wrong_len.get()}, "potable:jtree_propagate:badLikelihood"},
      {"jtree_propagate", {f.jt(), negative.get()}, "potable:jtree_propagate:badLikelihood"},
      {"jtree_propagate", {f.jt(), none.get(), mode.get()}, "potable:jtree_propagate:badMode"},
      {"jtree_marginal", {f.jt(), none.get(), vars_bad.get()}, "potable:jtree_marginal:unknownVariable"},
      {"jtree_marginal", {f.jt(), none.get(), vars_twice.get()}, "potable:jtree_marginal:badVars"},
      {"jtree_compile", {none.get()}, "potable:jtree_compile:badNetwork"},
  };
  for (const Case &c : cases) EXPECT_TRUE(harness::raised(harness::call(c.module, c.in), c.id)) << c.id;
  // impossible evidence: a zero likelihood everywhere on one variable
  Array zero = harness::cell(1, n);
  mxSetCell(zero.get(), 0, mxCreateDoubleMatrix(1, static_cast<size_t>(f.net.sizes[0]), mxREAL));
  EXPECT_TRUE(harness::raised(harness::call("jtree_propagate", {f.jt(), zero.get()}), "potable:jtree_propagate:impossibleEvidence"));
}

}  // namespace modules

}  // namespace
