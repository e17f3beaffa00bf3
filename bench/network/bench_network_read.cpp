// SPDX-License-Identifier: BSD-3-Clause
// The network readers' parser on the repository's files of 100 kB and more,
// from memory, beside the least a reader does: one pass that splits the
// same bytes on white space (each word's place kept) and reads every word
// that is a number; and the whole module call through the embedded host
// (file, parse, value).
//   build/bench/bench_network_read
#include "arrays.h"
#include "loader.h"
#include "network/parse_network.h"

#include <benchmark/benchmark.h>

#include <charconv>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The benchmarks' argument and the cache in bytes_of() both index this list and take their length
// from it, so a name can be added here alone.
const char *const files[] = {"pigs", "munin1", "water", "link", "munin2", "munin3", "munin",
                             "munin4", "pathfinder", "barley", "mildew", "diabetes"};

std::string path_of(int i) { return std::string(POTABLE_NETWORKS_DIR) + "/bif/" + files[i] + ".bif"; }

// Reads a file at its first use and returns a reference that stays valid, since the cache is
// static. Empty text means not yet read, so a file that can't be opened is tried again at each
// call.
const std::string &bytes_of(int i) {
  static std::string cache[sizeof files / sizeof files[0]];
  if (cache[i].empty()) {
    std::ifstream f(path_of(i), std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    cache[i] = s.str();
  }
  return cache[i];
}

void BM_split(benchmark::State &st) {
  const std::string &text = bytes_of(static_cast<int>(st.range(0)));
  st.SetLabel(files[st.range(0)]);
  std::vector<std::pair<const char *, size_t>> words;
  for (auto _ : st) {
    // clear() keeps the capacity, so after the first pass the vector no longer has to grow.
    words.clear();
    double sum = 0;
    const char *p = text.data(), *end = p + text.size();
    while (p < end) {
      while (p < end && (*p == ' ' || *p == '\n' || *p == '\t' || *p == '\r')) ++p;
      const char *w = p;
      while (p < end && !(*p == ' ' || *p == '\n' || *p == '\t' || *p == '\r')) ++p;
      // White space at the end of the text leaves w and p both at the end, and this test keeps
      // that empty word out.
      if (p > w) {
        words.emplace_back(w, static_cast<size_t>(p - w));
        double v;
        // Only the error code is tested, not where the number stops, so a word such as 0.25, with
        // its comma still adds 0.25.
        if (std::from_chars(w, p, v).ec == std::errc()) sum += v;
      }
    }
    benchmark::DoNotOptimize(sum);
    benchmark::DoNotOptimize(words.data());
  }
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * text.size()));
}

void BM_parse(benchmark::State &st) {
  const std::string &text = bytes_of(static_cast<int>(st.range(0)));
  st.SetLabel(files[st.range(0)]);
  for (auto _ : st) {
    // Built and destroyed within the iteration, so the time includes allocating and freeing the
    // network.
    potable::net::Network n;
    potable::net::Status s;
    if (!potable::net::parse_network(text.data(), text.size(), potable::net::Format::bif, &n, &s)) {
      st.SkipWithError(s.message);
      break;
    }
    benchmark::DoNotOptimize(n.cells.data());
  }
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * text.size()));
}

void BM_module(benchmark::State &st) {
  // Static, so the module is loaded once and shared by the runs on all files; the loading stays
  // outside the timed loop.
  static mexhost::Module m(std::string(POTABLE_MODULE_DIR) + "/network_read" + POTABLE_MODULE_SUFFIX);
  const std::string path = path_of(static_cast<int>(st.range(0)));
  st.SetLabel(files[st.range(0)]);
  mexhost::Array file(mxCreateString(path.c_str()));
  for (auto _ : st) {
    // The result is released at the end of each iteration, which makes its cleanup part of the
    // time.
    mexhost::CallResult r = m.call(1, {file.get()}, false);
    if (r.failed) {
      st.SkipWithError(r.error_text.c_str());
      break;
    }
  }
  // The file's size comes from bytes_of(), called after the loop so that its own reading isn't
  // timed; the rate is then per byte of the same text as in BM_split and BM_parse.
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * bytes_of(static_cast<int>(st.range(0))).size()));
}

// DenseRange includes its upper end, hence the minus 1: 12 names give the arguments 0 to 11.
BENCHMARK(BM_split)->DenseRange(0, sizeof files / sizeof files[0] - 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_parse)->DenseRange(0, sizeof files / sizeof files[0] - 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_module)->DenseRange(0, sizeof files / sizeof files[0] - 1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
