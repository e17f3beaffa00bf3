// SPDX-License-Identifier: BSD-3-Clause
// The engine's kernels on the repository's networks, each against the
// yardstick of its goal, timed in one process:
//   compile (triangulate, tree, prior tables)   / one sum-propagation
//   one sum-propagation, 10 % of the variables observed
//                                               / one read and one write of every clique table
//   one max-propagation                         / the sum-propagation
//   a batch of 10^4 cases on alarm              / 10^4 single propagations
// and the total clique cells of every heuristic.
//   build/bench/bench_jtree [network ...]       (default: all 24)
//   build/bench/bench_jtree --benchmark_...     Google Benchmark on alarm and munin2
#include "jtree/compile.h"
#include "jtree/propagate.h"
#include "tests/jtree/real_network.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

using namespace potable;
using namespace potable::jtree;
using jtree_testing::RealNetwork;

namespace {

// Filled by compile(). run() reads p and prior without looking at ok, so a caller tests ok, or
// compile()'s result, before it propagates.
struct Tree {
  std::vector<int32_t> plan;
  std::vector<double> prior;
  TreeSummary summary;
  Plan p;
  bool ok = false;
};

// compile_tree reports the two lengths through the callback, which sizes the vectors and returns
// where to write. A Tree may be compiled again and again, as goals() does while timing; a resize
// to the same length then leaves the storage in place.
bool compile(const Network &net, Heuristic h, Tree *t) {
  CompileOptions opt;
  opt.heuristic = h;
  const CompileStatus s = compile_tree(net, opt, &t->summary, [t](size_t len, size_t cells) {
    t->plan.resize(len);
    t->prior.resize(cells);
    return TreeOut{t->plan.data(), t->prior.data()};
  });
  // The order matters: read_plan runs only after a successful compile_tree, since otherwise the
  // vectors may be empty or left from an earlier call. On failure p keeps its former content, so
  // only ok tells whether it belongs to this network.
  t->ok = s.code == CompileStatus::ok &&
          read_plan(t->plan.data(), t->plan.size(), t->prior.size(), &t->p).code == PlanCheck::ok;
  return t->ok;
}

// Results of run(): post[v] has cases times sizes[v] doubles, lnpe one per case, mpe cases times
// the number of variables. Reusing one Out for equal shapes spares the timed calls any new
// allocation.
struct Out {
  std::vector<std::vector<double>> post;
  std::vector<double> lnpe, mpe;
};

// All buffers get their size here, before propagate, so the callback only hands out pointers. With
// 10000 cases, a variable of 3 states needs 30000 doubles in post[v].
PropagateStatus run(const Tree &t, const Evidence &ev, Mode mode, Out *o) {
  const size_t k = ev.cases;
  o->post.resize(t.p.n);
  o->lnpe.resize(k);
  o->mpe.resize(k * static_cast<size_t>(t.p.n));
  for (int32_t v = 0; v < t.p.n; ++v) o->post[v].resize(k * static_cast<size_t>(t.p.sizes[v]));
  return propagate(t.p, t.prior.data(), ev, mode, [o, &t](PropagateOut *out) {
    out->lnpe = o->lnpe.data();
    out->mpe = o->mpe.data();
    for (int32_t v = 0; v < t.p.n; ++v) out->post[v] = o->post[v].data();
    return true;
  });
}

// Evidence on a share of the variables, at the states of the prior's most
// probable explanation (so it is possible), chosen at random.
std::vector<double> evidence_for(const Tree &t, double share, std::mt19937 &rng) {
  Evidence none;
  Out o;
  run(t, none, Mode::max, &o);
  // Variables that are not chosen below stay at 0, which stands for no observation.
  std::vector<double> e(static_cast<size_t>(t.p.n), 0.0);
  std::vector<int32_t> vars(static_cast<size_t>(t.p.n));
  for (int32_t v = 0; v < t.p.n; ++v) vars[v] = v;
  // Shuffling all the variables and taking the first k gives k different ones, with no repeated
  // draws to reject.
  std::shuffle(vars.begin(), vars.end(), rng);
  // The product is cut to a whole number and raised to at least 1: a share of 0.1 gives 3 of 37
  // variables, and 1 of 8.
  const size_t k = std::max<size_t>(1, static_cast<size_t>(share * t.p.n));
  for (size_t i = 0; i < k; ++i) e[vars[i]] = o.mpe[vars[i]];
  return e;
}

// The fastest call of f, in seconds. Calls go on until there are at_least of them and their times
// add up to budget: with the defaults, a call of 0.2 s runs three times, although two already
// exceed 0.3 s.
template <class F>
double best_seconds(F f, double budget = 0.3, int at_least = 3) {
  double best = 1e30, spent = 0;
  for (int i = 0; i < at_least || spent < budget; ++i) {
    const auto a = std::chrono::steady_clock::now();
    f();
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - a).count();
    best = std::min(best, s);
    spent += s;
    // Caps very short calls, which would take long to fill the budget: the loop ends after the
    // call with i = 1001, the 1002nd.
    if (i > 1000) break;
  }
  return best;
}

// Prints one row per network. A network that can't be read or compiled gets a note instead and the
// loop goes on, so the result is 0 either way.
int goals(const std::vector<std::string> &names) {
  std::printf("%-11s %5s %10s %9s %9s | %11s %11s %11s | %9s %7s %7s %7s\n", "network", "width", "cells", "heur",
              "bytes/tab", "copy us", "sum us", "max us", "sum/copy", "max/sum", "comp/sum", "");
  // One generator serves all the networks in turn, so a network's evidence depends on which ones
  // came before it in the list.
  std::mt19937 rng(2027);
  for (const std::string &name : names) {
    RealNetwork r;
    jtree_testing::read_network(name, &r);
    if (!r.ok) {
      std::printf("%-11s (not read)\n", name.c_str());
      continue;
    }
    Tree t;
    // A minimum of one call keeps slow compilations affordable. The last call leaves its tree in
    // t, which everything below uses.
    const double comp = best_seconds([&] { compile(r.net, Heuristic::best, &t); }, 0.2, 1);
    if (!t.ok) {
      std::printf("%-11s (not compiled)\n", name.c_str());
      continue;
    }
    const std::vector<double> e = evidence_for(t, 0.1, rng);
    Evidence ev;
    ev.states = e.data();
    Out o;
    std::vector<double> work(t.prior.size());
    // The yardstick for one propagation: each prior cell read once and written once. DoNotOptimize
    // keeps the compiler from dropping a copy that nobody reads.
    const double copy = best_seconds([&] {
      std::memcpy(work.data(), t.prior.data(), t.prior.size() * sizeof(double));
      benchmark::DoNotOptimize(work.data());
    });
    const double sum = best_seconds([&] { run(t, ev, Mode::sum, &o); });
    const double mx = best_seconds([&] { run(t, ev, Mode::max, &o); });
    int64_t sep = t.summary.separator_cells;
    // The tables take 8 bytes per clique or separator cell; the bytes/tab column divides the
    // summary's bytes by this.
    const double table_bytes = 8.0 * static_cast<double>(t.summary.total_cells + sep);
    std::printf("%-11s %5d %10.3g %9s %9.2f | %11.1f %11.1f %11.1f | %9.2f %7.2f %7.2f\n", name.c_str(),
                t.summary.treewidth, static_cast<double>(t.summary.total_cells), heuristic_name(t.summary.used),
                t.summary.bytes / table_bytes, copy * 1e6, sum * 1e6, mx * 1e6, sum / copy, mx / sum, comp / sum);
    std::fflush(stdout);
    if (name == "alarm") {
      const size_t k = 10000, n = static_cast<size_t>(t.p.n);
      std::vector<double> batch(k * n, 0.0);
      for (size_t i = 0; i < k; ++i) {
        const std::vector<double> c = evidence_for(t, 0.1, rng);
        // Cases vary fastest: with k = 10000, case 2 of variable 3 lies at 30002.
        for (size_t v = 0; v < n; ++v) batch[i + k * v] = c[v];
      }
      Evidence all;
      all.cases = k;
      all.states = batch.data();
      // At least two calls, because the first also grows o from one case to 10^4; the minimum can
      // then come from a call without that growth.
      const double b = best_seconds([&] { run(t, all, Mode::sum, &o); }, 0.5, 2);
      // The single calls are not run: their figure is the sum time measured above, times k.
      std::printf("  alarm batch of 10^4: %.2f ms, 10^4 single kernel calls %.2f ms (%.2fx)\n", b * 1e3,
                  sum * k * 1e3, b / (sum * k));
    }
  }
  return 0;
}

// Google Benchmark's view of the same calls, for steadier single figures.
void register_network(const std::string &name) {
  // The network, tree and evidence are never deleted, because the registered lambdas keep the
  // pointers and run only after this function has returned.
  auto *r = new RealNetwork;
  jtree_testing::read_network(name, r);
  if (!r->ok) return;
  auto *t = new Tree;
  if (!compile(r->net, Heuristic::best, t)) return;
  std::mt19937 rng(1);
  auto *e = new std::vector<double>(evidence_for(*t, 0.1, rng));
  benchmark::RegisterBenchmark(("compile/" + name).c_str(), [r](benchmark::State &st) {
    for (auto _ : st) {
      // A new Tree in each iteration puts its allocation into the time, unlike goals(), which
      // compiles into the same one.
      Tree x;
      compile(r->net, Heuristic::best, &x);
    }
  });
  for (Mode mode : {Mode::sum, Mode::max})
    benchmark::RegisterBenchmark(((mode == Mode::sum ? "sum/" : "max/") + name).c_str(),
                                 [t, e, mode](benchmark::State &st) {
                                   Evidence ev;
                                   ev.states = e->data();
                                   Out o;
                                   for (auto _ : st) run(*t, ev, mode, &o);
                                 });
  benchmark::RegisterBenchmark(("copy/" + name).c_str(), [t](benchmark::State &st) {
    std::vector<double> work(t->prior.size());
    for (auto _ : st) {
      std::memcpy(work.data(), t->prior.data(), t->prior.size() * sizeof(double));
      benchmark::DoNotOptimize(work.data());
    }
  });
}

}  // namespace

int main(int argc, char **argv) {
  bool gb = false;
  std::vector<std::string> names;
  for (int i = 1; i < argc; ++i) {
    // One argument that starts with these 11 characters switches to Google Benchmark; any network
    // names given are then ignored.
    if (std::strncmp(argv[i], "--benchmark", 11) == 0)
      gb = true;
    else
      names.push_back(argv[i]);
  }
  if (!jtree_testing::have_networks()) {
    std::fprintf(stderr, "no networks in %s\n", jtree_testing::networks_dir().c_str());
    return 1;
  }
  if (gb) {
    // Registration has to come before RunSpecifiedBenchmarks, which runs only what is registered
    // by then.
    for (const char *n : {"alarm", "munin2"}) register_network(n);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
  }
  return goals(names.empty() ? jtree_testing::network_names() : names);
}
