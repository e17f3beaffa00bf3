// SPDX-License-Identifier: BSD-3-Clause
// The writer and the sampler alone, on repository networks read by the
// parser: writing BIF and UAI into memory beside printf's %.17g of the same
// cells, and forward sampling of alarm.
#include "network/parse_network.h"
#include "network/sample.h"
#include "network/write.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace potable;

namespace {

// A parsed network with the flat arrays that desc refers to. The names and tables point into net
// and desc points into the vectors, so a Loaded must stay in place and unchanged as long as desc
// is used.
struct Loaded {
  net::Network net;
  std::vector<NetText> names, states;
  std::vector<uint32_t> sizes, dom, cpt;
  std::vector<size_t> state_first, dom_first;
  std::vector<const double *> tables;
  NetDesc desc{};
  bool ok = false;
};

// Reads each network once and keeps it for the whole run. A failed load is cached too, so every
// caller tests ok before using desc.
Loaded *load(const char *name) {
  static std::vector<std::pair<std::string, Loaded *>> cache;
  for (auto &c : cache)
    if (c.first == name) return c.second;
  Loaded *l = new Loaded;
  std::ifstream f(std::string(POTABLE_NETWORKS_DIR) + "/bif/" + name + ".bif", std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  const std::string text = s.str();
  net::Status st;
  // A file that can't be opened leaves text empty, so it counts as a failure without reaching the
  // parser.
  l->ok = !text.empty() && net::parse_network(text.data(), text.size(), net::Format::bif, &l->net, &st);
  const net::Network &n = l->net;
  auto ref = [](const char *t) { return NetText{t, static_cast<uint32_t>(std::strlen(t)), 1}; };
  // Running totals with one entry more than there are variables: sizes 2, 3, 2 give 0, 2, 5, 7,
  // and the states of variable v are those from state_first[v] up to state_first[v + 1]. dom_first
  // does the same for the factors' domains.
  l->state_first.push_back(0);
  for (size_t v = 0; l->ok && v < n.variables(); ++v) {
    l->names.push_back(ref(n.variable_name(v)));
    l->sizes.push_back(static_cast<uint32_t>(n.states(v)));
    for (size_t k = 0; k < n.states(v); ++k) l->states.push_back(ref(n.state(v, k)));
    l->state_first.push_back(l->states.size());
    l->cpt.push_back(static_cast<uint32_t>(n.cpt[v]));
  }
  l->dom_first.push_back(0);
  for (size_t f = 0; l->ok && f < n.factors(); ++f) {
    for (size_t j = 0; j < n.domain_size(f); ++j) l->dom.push_back(static_cast<uint32_t>(n.domain(f)[j]));
    l->dom_first.push_back(l->dom.size());
    l->tables.push_back(n.table(f));
  }
  // This must follow the last push_back: a vector that grows may move its data, and the pointers
  // taken here would dangle.
  l->desc = {NetKind::bayes, ref(""), l->sizes.size(), l->names.data(), l->sizes.data(), l->state_first.data(),
             l->states.data(), l->tables.size(), l->dom_first.data(), l->dom.data(), l->tables.data(), l->cpt.data()};
  cache.emplace_back(name, l);
  return l;
}

// A sink that drops the text and adds up its length in the size_t behind ctx, so that no file or
// buffer cost enters the writer's time.
bool count_only(void *ctx, const char *, size_t n) {
  *static_cast<size_t *>(ctx) += n;
  return true;
}

// The benchmarks' argument is an index into this list, so the DenseRange(0, 5) calls below must
// change with its length.
const char *const files[] = {"alarm", "pigs", "link", "munin", "mildew", "diabetes"};

void write_bench(benchmark::State &state, NetFormat f) {
  Loaded *l = load(files[state.range(0)]);
  if (!l->ok) {
    state.SkipWithError("network file missing");
    return;
  }
  state.SetLabel(files[state.range(0)]);
  size_t bytes = 0;
  for (auto _ : state) {
    // Reset in each pass, so that bytes ends up as the length of one output; the total below
    // multiplies it by the iterations.
    bytes = 0;
    write_network(l->desc, f, {count_only, &bytes});
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes * state.iterations()));
}

void BM_WriteBif(benchmark::State &state) { write_bench(state, NetFormat::bif); }
void BM_WriteUai(benchmark::State &state) { write_bench(state, NetFormat::uai); }

// the same cells through snprintf's %.17g
void BM_Printf17g(benchmark::State &state) {
  Loaded *l = load(files[state.range(0)]);
  if (!l->ok) {
    state.SkipWithError("network file missing");
    return;
  }
  state.SetLabel(files[state.range(0)]);
  const net::Network &n = l->net;
  // The longest text of a double here has 24 characters, such as a sign, 17 digits, a point and
  // e-308; with the space and the closing zero that makes 26.
  char buf[40];
  for (auto _ : state) {
    size_t bytes = 0;
    for (size_t f = 0; f < n.factors(); ++f)
      for (size_t c = 0; c < n.table_size(f); ++c) bytes += std::snprintf(buf, sizeof buf, "%.17g ", n.table(f)[c]);
    benchmark::DoNotOptimize(bytes);
  }
}

void BM_SampleAlarm(benchmark::State &state) {
  Loaded *l = load("alarm");
  if (!l->ok) {
    state.SkipWithError("network file missing");
    return;
  }
  const size_t cases = static_cast<size_t>(state.range(0));
  // Allocated once, outside the loop; the callback returns this same block each time, so the
  // samples overwrite each other and only the sampling is timed.
  std::vector<double> x(cases * l->desc.n);
  // Raised before each call, so the first iteration uses seed 1 and no two share a seed.
  uint64_t seed = 0;
  for (auto _ : state)
    sample_network(l->desc, cases, ++seed, [&](size_t, size_t) { return x.data(); });
  // One item is one variable's value in one case.
  state.SetItemsProcessed(static_cast<int64_t>(cases * l->desc.n * state.iterations()));
}

}  // namespace

BENCHMARK(BM_WriteBif)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteUai)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Printf17g)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SampleAlarm)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
