// SPDX-License-Identifier: BSD-3-Clause
// The nine index-map kernels and build_fullmap against a plain streaming
// pass over the same bytes that allocates its result the way the module
// must, all in one run; then each module called through the loader, to show
// what the gateway and its checks add.  Prints a table of ratios at the end.
//   build/bench/bench_tablemap            (add --benchmark_filter=/24/ for 2^24 only)
//
// Tables: four variables A B C D of about equal extent, 2^10 .. 2^24 cells.
// The small table is over A and C (interleaved blocks) at every size, and
// at 2^16, 2^20, 2^22 and 2^24 also over A and B (neighbouring cells in
// different blocks), over C and D (contiguous blocks), over B and D (runs
// of one small cell, neighbouring runs in different blocks) and over C
// alone; the collapses also onto one variable, A or D (very few small
// cells).  "kernel" times the kernel entry the gateway calls, writing a
// result that was written before (a host that adopts the result pays the
// same fresh pages for its own operators, so they are left out of both
// sides); "module" the whole call through the loader.  The table ends with
// each kernel's nanoseconds per big cell beside the streaming pass's.
#include "indexing/fullmap.h"
#include "arrays.h"
#include "loader.h"
#include "result.h"
#include "tablemap/entries.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using potable::Divide;
using potable::Max;
using potable::Multiply;
using potable::Sum;

struct Placement {
  const char *name;
  bool small[4];
};
const Placement placements[] = {{"AC", {true, false, true, false}},
                                {"AB", {true, true, false, false}},
                                {"CD", {false, false, true, true}},
                                {"BD", {false, true, false, true}},
                                {"C", {false, false, true, false}},
                                {"A", {true, false, false, false}},
                                {"D", {false, false, false, true}}};
constexpr int placement_count = sizeof placements / sizeof placements[0];
// From here on only the collapses, whose walks these layouts change most.
constexpr int first_collapse_only = 5;

mxArray *int32_array(size_t m, size_t n, const std::vector<int32_t> &v) {
  mxArray *a = mxCreateNumericMatrix(m, n, mxINT32_CLASS, mxREAL);
  if (!v.empty()) std::memcpy(mxGetData(a), v.data(), v.size() * sizeof(int32_t));
  return a;
}

// One pair of tables and its three maps, as host arrays so that the kernels
// and the modules read the very same bytes.
struct Fixture {
  size_t n = 1, m = 1;
  int32_t ext[4], small_ext[4];
  mexhost::Array big, small, full, pattern, split, flag0, flag1, big_domain, small_domain, sizes;
  const double *big_p, *small_p;
  const int32_t *full_p, *pattern_p, *base_p;
  size_t k = 0;
  int32_t pattern_hi = 0;
  mutable std::vector<double> out;  // a result written before, for the kernels
  mutable std::vector<int32_t> out_map;

  Fixture(int log2cells, const Placement &where) {
    for (int i = 0; i < 4; ++i) {
      ext[i] = 1 << (log2cells / 4 + (log2cells % 4 > i));
      small_ext[i] = where.small[i] ? ext[i] : 1;
      n *= ext[i];
      m *= small_ext[i];
    }
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> value(0.5, 1.5);
    big.reset(mxCreateDoubleMatrix(1, n, mxREAL));
    small.reset(mxCreateDoubleMatrix(m, 1, mxREAL));
    for (size_t c = 0; c < n; ++c) mxGetPr(big.get())[c] = value(rng);
    for (size_t s = 0; s < m; ++s) mxGetPr(small.get())[s] = value(rng);

    std::vector<int32_t> map(n);
    potable::fill_fullmap(map.data(), n, m, potable::odometer_shape(ext, small_ext, 4));
    std::vector<int32_t> pat, base(m, -1);
    for (size_t c = 0; c < n; ++c) {
      if (map[c] == 0) pat.push_back(static_cast<int32_t>(c));
      if (base[map[c]] < 0) base[map[c]] = static_cast<int32_t>(c);
    }
    full.reset(int32_array(m, n / m, map));
    pattern.reset(int32_array(1, pat.size(), pat));
    const char *names[] = {"small", "diff"};
    split.reset(mxCreateStructMatrix(1, 1, 2, names));
    mxSetField(split.get(), 0, "small", int32_array(1, base.size(), base));
    mxSetField(split.get(), 0, "diff", mxDuplicateArray(pattern.get()));
    flag0.reset(mxCreateDoubleScalar(0));
    flag1.reset(mxCreateDoubleScalar(1));

    big_domain.reset(mxCreateDoubleMatrix(1, 4, mxREAL));
    sizes.reset(mxCreateDoubleMatrix(1, 4, mxREAL));
    std::vector<double> sd;
    for (int i = 0; i < 4; ++i) {
      mxGetPr(big_domain.get())[i] = i + 1;
      mxGetPr(sizes.get())[i] = ext[i];
      if (where.small[i]) sd.push_back(i + 1);
    }
    small_domain.reset(mxCreateDoubleMatrix(1, sd.size(), mxREAL));
    std::copy(sd.begin(), sd.end(), mxGetPr(small_domain.get()));

    big_p = mxGetPr(big.get());
    small_p = mxGetPr(small.get());
    full_p = static_cast<const int32_t *>(mxGetData(full.get()));
    pattern_p = static_cast<const int32_t *>(mxGetData(pattern.get()));
    base_p = static_cast<const int32_t *>(mxGetData(mxGetField(split.get(), 0, "small")));
    k = pat.size();
    pattern_hi = pat.back();
    out.assign(n, 1.0);
    out_map.assign(n, 1);
  }
};

const Fixture &fixture(int log2cells, int where) {
  static std::map<std::pair<int, int>, std::unique_ptr<Fixture>> made;
  auto &f = made[{log2cells, where}];
  if (!f) f = std::make_unique<Fixture>(log2cells, placements[where]);
  return *f;
}

// The kernels' result: cells written before, zeroed where the kernel
// accumulates.
double *warm(const Fixture &f, size_t cells, potable::Fill fill) {
  if (fill == potable::Fill::zeros) std::fill(f.out.begin(), f.out.begin() + cells, 0.0);
  return f.out.data();
}

// ---- the streaming passes -------------------------------------------------

// Read the big table (and the full map), write a new table.
void stream_spread(benchmark::State &st, int log2cells, bool with_map) {
  const Fixture &f = fixture(log2cells, 0);
  for (auto _ : st) {
    double *o = f.out.data();
    if (with_map)
      for (size_t j = 0; j < f.n; ++j) o[j] = f.big_p[j] + f.full_p[j];
    else
      for (size_t j = 0; j < f.n; ++j) o[j] = f.big_p[j] * 0.5;
    benchmark::DoNotOptimize(o);
    benchmark::ClobberMemory();
  }
}

// Read the big table (and the full map), write a small column.
void stream_collapse(benchmark::State &st, int log2cells, bool with_map) {
  const Fixture &f = fixture(log2cells, 0);
  for (auto _ : st) {
    mxArray *out = mxCreateDoubleMatrix(f.m, 1, mxREAL);
    uint64_t acc = 0;
    for (size_t j = 0; j < f.n; ++j) {
      uint64_t bits;
      std::memcpy(&bits, f.big_p + j, sizeof bits);
      acc ^= with_map ? bits ^ static_cast<uint32_t>(f.full_p[j]) : bits;
    }
    std::memcpy(mxGetPr(out), &acc, sizeof acc);
    benchmark::DoNotOptimize(acc);
    mxDestroyArray(out);
  }
}

// Write a new int32 array of N elements.
void stream_build(benchmark::State &st, int log2cells) {
  const Fixture &f = fixture(log2cells, 0);
  for (auto _ : st) {
    int32_t *o = f.out_map.data();
    for (size_t c = 0; c < f.n; ++c) o[c] = static_cast<int32_t>(c & 1023);
    benchmark::DoNotOptimize(o);
    benchmark::ClobberMemory();
  }
}

// ---- the kernels, with their result allocated as the module does -----------

template <class Op>
void spread_full(benchmark::State &st, int log2cells, int where) {
  const Fixture &f = fixture(log2cells, where);
  for (auto _ : st) {
    const potable::MapStatus s = potable::spread_full(f.big_p, f.n, f.small_p, f.m, f.full_p, f.n, [&](potable::Fill fill) {
      return warm(f, 1 * f.n, fill);
    }, Op{});
    if (s.code != potable::MapStatus::ok) st.SkipWithError("bad map");
  }
}

void collapse_full(benchmark::State &st, int log2cells, int where, bool max) {
  const Fixture &f = fixture(log2cells, where);
  for (auto _ : st) {
    const potable::MapStatus s = potable::collapse_full(f.big_p, f.n, f.full_p, f.n, f.m, [&](potable::Fill fill) {
      return warm(f, f.m * 1, fill);
    }, max);
    if (s.code != potable::MapStatus::ok) st.SkipWithError("bad map");
  }
}

// What the full kernels save: the map checked in a pass of its own before
// an unchecked spread, and the plain collapse loop after such a check.
void spread_full_checked_first(benchmark::State &st, int log2cells, int where) {
  const Fixture &f = fixture(log2cells, where);
  for (auto _ : st) {
    if (!potable::offsets_below(f.full_p, f.n, f.m)) st.SkipWithError("bad map");
    double *o = f.out.data();
    for (size_t j = 0; j < f.n; ++j) o[j] = f.small_p[f.full_p[j]] * f.big_p[j];
    benchmark::DoNotOptimize(o);
    benchmark::ClobberMemory();
  }
}

void collapse_full_plain(benchmark::State &st, int log2cells, int where) {
  const Fixture &f = fixture(log2cells, where);
  for (auto _ : st) {
    if (!potable::offsets_below(f.full_p, f.n, f.m)) st.SkipWithError("bad map");
    mxArray *out = mxCreateDoubleMatrix(f.m, 1, mxREAL);
    double *o = mxGetPr(out);
    for (size_t j = 0; j < f.n; ++j) o[f.full_p[j]] = f.big_p[j] + o[f.full_p[j]];
    benchmark::DoNotOptimize(o);
    mxDestroyArray(out);
  }
}

// The block maps, through the entries the gateways call.
template <class Op>
void spread_pattern(benchmark::State &st, int log2cells, int where) {
  const Fixture &f = fixture(log2cells, where);
  for (auto _ : st) {
    const potable::MapStatus s = potable::spread_pattern(f.big_p, f.n, f.small_p, f.m, f.pattern_p, f.k, [&](potable::Fill fill) {
      return warm(f, 1 * f.n, fill);
    }, Op{});
    if (s.code != potable::MapStatus::ok) st.SkipWithError("bad map");
  }
}

void collapse_pattern(benchmark::State &st, int log2cells, int where, bool max) {
  const Fixture &f = fixture(log2cells, where);
  for (auto _ : st) {
    const potable::MapStatus s = potable::collapse_pattern(f.big_p, f.n, f.pattern_p, f.k, [&](potable::Fill fill) {
      return warm(f, f.m * 1, fill);
    }, max);
    if (s.code != potable::MapStatus::ok) st.SkipWithError("bad map");
  }
}

// The pattern walk itself, with its visited mask: what a map that does not
// partition the table costs (here on the same maps).
template <class Op>
void pattern_mask_walk(benchmark::State &st, int log2cells, int where) {
  const Fixture &f = fixture(log2cells, where);
  for (auto _ : st) {
    mxArray *out = mxCreateDoubleMatrix(f.m, 1, mxREAL);
    unsigned char *mask = static_cast<unsigned char *>(std::calloc(f.n, 1));
    potable::CollapseBlock<Op> visit{f.big_p, mxGetPr(out), 0.0, Op{}};
    benchmark::DoNotOptimize(potable::pattern_walk(f.pattern_p, f.k, f.pattern_hi, f.n, f.m, mask, visit));
    std::free(mask);
    mxDestroyArray(out);
  }
}

template <class Op>
void spread_split(benchmark::State &st, int log2cells, int where) {
  const Fixture &f = fixture(log2cells, where);
  for (auto _ : st) {
    const potable::MapStatus s =
        potable::spread_split(f.big_p, f.n, f.small_p, f.m, f.base_p, f.m, f.pattern_p, f.k, [&](potable::Fill fill) {
          return warm(f, 1 * f.n, fill);
        }, Op{});
    if (s.code != potable::MapStatus::ok) st.SkipWithError("bad map");
  }
}

void collapse_split(benchmark::State &st, int log2cells, int where, bool max) {
  const Fixture &f = fixture(log2cells, where);
  for (auto _ : st) {
    const potable::MapStatus s = potable::collapse_split(f.big_p, f.n, f.base_p, f.m, f.pattern_p, f.k, [&](potable::Fill fill) {
      return warm(f, f.m * 1, fill);
    }, max);
    if (s.code != potable::MapStatus::ok) st.SkipWithError("bad map");
  }
}

void build_fullmap(benchmark::State &st, int log2cells, int where) {
  const Fixture &f = fixture(log2cells, where);
  const mxArray *big = f.big_domain.get(), *small = f.small_domain.get();
  for (auto _ : st) {
    const potable::BuildStatus s = potable::build_fullmap(
        mxGetPr(big), mxGetNumberOfElements(big), mxGetPr(small), mxGetNumberOfElements(small), mxGetPr(f.sizes.get()),
        [&](size_t rows, size_t cols) {
          (void)rows, (void)cols;
          return f.out_map.data();
        });
    if (s.code != potable::BuildStatus::ok) st.SkipWithError("bad domains");
  }
}

// The other two builders write N/M (+ M) int32s for the same pair: they
// must cost no more than build_fullmap.
void build_patternmap(benchmark::State &st, int log2cells, int where) {
  const Fixture &f = fixture(log2cells, where);
  const mxArray *big = f.big_domain.get(), *small = f.small_domain.get();
  for (auto _ : st) {
    mxArray *out = nullptr;
    const potable::BuildStatus s = potable::build_patternmap(
        mxGetPr(big), mxGetNumberOfElements(big), mxGetPr(small), mxGetNumberOfElements(small), mxGetPr(f.sizes.get()),
        [&](size_t cols) {
          out = mxCreateNumericMatrix(1, cols, mxINT32_CLASS, mxREAL);
          return static_cast<int32_t *>(mxGetData(out));
        });
    if (s.code != potable::BuildStatus::ok) st.SkipWithError("bad domains");
    mxDestroyArray(out);
  }
}

void build_splitmap(benchmark::State &st, int log2cells, int where) {
  const Fixture &f = fixture(log2cells, where);
  const mxArray *big = f.big_domain.get(), *small = f.small_domain.get();
  for (auto _ : st) {
    mxArray *bases = nullptr, *diff = nullptr;
    const potable::BuildStatus s = potable::build_splitmap(
        mxGetPr(big), mxGetNumberOfElements(big), mxGetPr(small), mxGetNumberOfElements(small), mxGetPr(f.sizes.get()),
        [&](size_t m, size_t k, int32_t **b, int32_t **d) {
          bases = mxCreateNumericMatrix(1, m, mxINT32_CLASS, mxREAL);
          diff = mxCreateNumericMatrix(1, k, mxINT32_CLASS, mxREAL);
          *b = static_cast<int32_t *>(mxGetData(bases));
          *d = static_cast<int32_t *>(mxGetData(diff));
        });
    if (s.code != potable::BuildStatus::ok) st.SkipWithError("bad domains");
    mxDestroyArray(bases);
    mxDestroyArray(diff);
  }
}

// ---- the modules through the loader ---------------------------------------

const mexhost::Module &module(const std::string &name) {
  static std::map<std::string, std::unique_ptr<mexhost::Module>> open;
  auto &m = open[name];
  if (!m) m = std::make_unique<mexhost::Module>(std::string(POTABLE_MODULE_DIR) + "/" + name + POTABLE_MODULE_SUFFIX);
  return *m;
}

// family: 'f'ull, 'p'attern, 's'plit map, or 'b'uilder.
void through_module(benchmark::State &st, const std::string &name, char family, bool max, int log2cells,
                    int where) {
  const Fixture &f = fixture(log2cells, where);
  const mexhost::Module &mod = module(name);
  std::vector<const mxArray *> in;
  if (family == 'b') {
    in = {f.big_domain.get(), f.small_domain.get(), f.sizes.get()};
  } else {
    const mxArray *map = family == 'f' ? f.full.get() : family == 'p' ? f.pattern.get() : f.split.get();
    const bool collapse = name.compare(0, 8, "collapse") == 0;
    in = {f.big.get(), collapse ? (max ? f.flag1.get() : f.flag0.get()) : f.small.get(), map};
  }
  for (auto _ : st) {
    mexhost::CallResult r = mod.call(1, in, false);
    if (r.failed) st.SkipWithError(r.error_text.c_str());
    benchmark::DoNotOptimize(r.result());
  }
}

// ---- registration and the table of ratios ---------------------------------

struct Entry {
  std::string kernel, baseline;  // benchmark names
  std::string module;            // "" when not run through the loader
  std::string label;
  size_t cells;
};
std::vector<Entry> entries;
std::map<std::string, double> best;  // fastest real time per benchmark name

// Other processes share the memory bus: every benchmark is repeated, the
// repetitions of all of them interleaved, and the fastest one counts.
void add(const std::string &name, std::function<void(benchmark::State &)> fn) {
  benchmark::RegisterBenchmark(name.c_str(), [fn](benchmark::State &st) { fn(st); })
      ->UseRealTime()
      ->Unit(benchmark::kMicrosecond)
      ->MinTime(0.1)
      ->Repetitions(5)
      ->ComputeStatistics("min", [](const std::vector<double> &v) { return *std::min_element(v.begin(), v.end()); })
      ->DisplayAggregatesOnly();
}

void register_all() {
  const int sizes[] = {10, 12, 14, 16, 18, 20, 22, 24};
  for (int L : sizes) {
    const std::string at = "/" + std::to_string(L);
    add("stream:table+map" + at, [L](benchmark::State &st) { stream_spread(st, L, true); });
    add("stream:table" + at, [L](benchmark::State &st) { stream_spread(st, L, false); });
    add("stream:read table+map" + at, [L](benchmark::State &st) { stream_collapse(st, L, true); });
    add("stream:read table" + at, [L](benchmark::State &st) { stream_collapse(st, L, false); });
    add("stream:write int32" + at, [L](benchmark::State &st) { stream_build(st, L); });
    for (int w = 0; w < placement_count; ++w) {
      if (w > 0 && L != 16 && L != 20 && L != 22 && L != 24) continue;
      const std::string tag = std::string("/") + placements[w].name + at;
      struct K {
        const char *name, *module;
        char family;
        bool max;
        const char *baseline;
        std::function<void(benchmark::State &, int, int)> run;
      } kernels[] = {
          {"spread_mul_full", "spread_mul_full", 'f', false, "stream:table+map", spread_full<Multiply>},
          {"spread_div_full", "spread_div_full", 'f', false, "stream:table+map", spread_full<Divide>},
          {"collapse_full sum", "collapse_full", 'f', false, "stream:read table+map",
           [](benchmark::State &st, int l, int p) { collapse_full(st, l, p, false); }},
          {"collapse_full max", "collapse_full", 'f', true, "stream:read table+map",
           [](benchmark::State &st, int l, int p) { collapse_full(st, l, p, true); }},
          {"spread_mul_pattern", "spread_mul_pattern", 'p', false, "stream:table", spread_pattern<Multiply>},
          {"spread_div_pattern", "spread_div_pattern", 'p', false, "stream:table", spread_pattern<Divide>},
          {"collapse_pattern sum", "collapse_pattern", 'p', false, "stream:read table",
           [](benchmark::State &st, int l, int p) { collapse_pattern(st, l, p, false); }},
          {"collapse_pattern max", "collapse_pattern", 'p', true, "stream:read table",
           [](benchmark::State &st, int l, int p) { collapse_pattern(st, l, p, true); }},
          {"spread_mul_split", "spread_mul_split", 's', false, "stream:table", spread_split<Multiply>},
          {"spread_div_split", "spread_div_split", 's', false, "stream:table", spread_split<Divide>},
          {"collapse_split sum", "collapse_split", 's', false, "stream:read table",
           [](benchmark::State &st, int l, int p) { collapse_split(st, l, p, false); }},
          {"collapse_split max", "collapse_split", 's', true, "stream:read table",
           [](benchmark::State &st, int l, int p) { collapse_split(st, l, p, true); }},
          {"build_fullmap", "build_fullmap", 'b', false, "stream:write int32", build_fullmap},
          {"build_patternmap", "build_patternmap", 'b', false, "stream:write int32", build_patternmap},
          {"build_splitmap", "build_splitmap", 'b', false, "stream:write int32", build_splitmap},
      };
      for (const K &k : kernels) {
        if (w >= first_collapse_only && std::string(k.name).compare(0, 8, "collapse") != 0) continue;
        const std::string kname = std::string("kernel:") + k.name + tag, mname = std::string("module:") + k.name + tag;
        auto run = k.run;
        add(kname, [run, L, w](benchmark::State &st) { run(st, L, w); });
        const std::string module = k.module;
        const char family = k.family;
        const bool max = k.max;
        add(mname, [=](benchmark::State &st) { through_module(st, module, family, max, L, w); });
        entries.push_back({kname, std::string(k.baseline) + at, mname, std::string(k.name) + tag, size_t{1} << L});
      }
      if (w >= first_collapse_only) continue;
      const std::string first = "kernel:spread_mul_full, check pass first" + tag;
      add(first, [L, w](benchmark::State &st) { spread_full_checked_first(st, L, w); });
      entries.push_back({first, "stream:table+map" + at, "", "(spread_mul_full, check pass first)" + tag, size_t{1} << L});
      const std::string plain = "kernel:collapse_full sum, plain loop" + tag;
      add(plain, [L, w](benchmark::State &st) { collapse_full_plain(st, L, w); });
      entries.push_back({plain, "stream:read table+map" + at, "", "(collapse_full sum, plain loop)" + tag, size_t{1} << L});
      const std::string walk = "kernel:pattern mask walk, sum" + tag;
      add(walk, [L, w](benchmark::State &st) { pattern_mask_walk<Sum>(st, L, w); });
      entries.push_back({walk, "stream:read table" + at, "", "(pattern mask walk, sum)" + tag, size_t{1} << L});
    }
  }
}

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  RatioReporter() : ConsoleReporter(isatty(fileno(stdout)) ? OO_Defaults : OO_Tabular) {}
  void ReportRuns(const std::vector<Run> &runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run &r : runs) {
      if (r.error_occurred || (r.run_type == Run::RT_Aggregate && r.aggregate_name != "min")) continue;
      const std::string name = r.run_name.function_name;
      const double t = r.GetAdjustedRealTime();
      auto it = best.find(name);
      if (it == best.end() || t < it->second) best[name] = t;
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\nKernel time over the streaming pass of the same bytes, both into a result written before;\n"
                "the module's (a new result, through the loader) over the kernel's; ns per big cell:\n");
    std::printf("%-40s %10s %10s %10s %10s\n", "kernel/placement/log2 cells", "kernel", "module/kernel",
                "kernel ns", "stream ns");
    for (const Entry &e : entries) {
      const auto k = best.find(e.kernel), b = best.find(e.baseline), m = best.find(e.module);
      if (k == best.end() || b == best.end()) continue;
      std::printf("%-40s %9.2fx", e.label.c_str(), k->second / b->second);
      if (m != best.end())
        std::printf(" %12.2fx", m->second / k->second);
      else
        std::printf(" %13s", "");
      // times are in microseconds
      std::printf(" %10.3f %10.3f\n", k->second * 1e3 / e.cells, b->second * 1e3 / e.cells);
    }
  }
};

}  // namespace

int main(int argc, char **argv) {
  mexhost::set_echo_warnings(false);
  mexhost::set_mark_unwritten(false);
  register_all();
  std::vector<char *> args(argv, argv + argc);
  char interleave[] = "--benchmark_enable_random_interleaving=true";
  args.insert(args.begin() + 1, interleave);
  argc = static_cast<int>(args.size());
  argv = args.data();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
