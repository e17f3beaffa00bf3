// SPDX-License-Identifier: BSD-3-Clause
// offset_to_coords and coords_to_offset: the entries the gateways call after
// the sizes' check (which also picks the arithmetic): the check of every index
// or subscript, the plan and the kernel, against a plain loop of the same
// arithmetic with no checks, for k = 1, 10^3 and 10^6 indices into tables
// of 2^8 to 2^30 cells of three kinds: general (sizes of 16 and one
// remainder), two-state (all 2) and mixed (2s with a 1 between them).
//   build/bench/bench_coords
// Arguments: log2 of the cell count, the number of indices, the kind.
#include "indexing/entries.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace {

enum Kind { general = 0, two_state = 1, mixed = 2 };

std::vector<double> shape(int log2cells, int kind) {
  std::vector<double> s;
  if (kind == general) {
    for (int b = log2cells; b > 0; b -= 4) s.push_back(double(1 << (b < 4 ? b : 4)));
  } else {
    for (int b = 0; b < log2cells; ++b) {
      s.push_back(2);
      if (kind == mixed && b % 2 == 0) s.push_back(1);
    }
  }
  return s;
}

struct Fixture {
  std::vector<double> sizes, index, subs, out;
  std::vector<uint32_t> size32;
  uint32_t cells = 1;
  size_t k, n;
  potable::Arithmetic arith;
  Fixture(int log2cells, size_t count, int kind, bool with_subs) : sizes(shape(log2cells, kind)), k(count) {
    n = sizes.size();
    arith = potable::choose_arithmetic(sizes.data(), n);
    for (double s : sizes) size32.push_back(uint32_t(s)), cells *= uint32_t(s);
    std::mt19937 rng(5);
    index.resize(k);
    for (double &x : index) x = double(1 + rng() % cells);
    out.assign(with_subs ? k : k * n, 0);
    if (with_subs) {
      subs.resize(k * n);
      potable::coords_direct(potable::coords_plan(sizes.data(), n), index.data(), k, subs.data());
    }
  }
};

void args(benchmark::internal::Benchmark *b) {
  for (int kind : {general, two_state, mixed})
    for (int64_t k : {1, 1000, 1000000})
      for (int log2cells : {8, 12, 16, 20, 24, 28, 30}) b->Args({log2cells, k, kind});
}

// ---- offset_to_coords ---------------------------------------------------------

void BM_to_coords(benchmark::State &st) {
  Fixture f(int(st.range(0)), size_t(st.range(1)), int(st.range(2)), false);
  const potable::SizesShape shape{int32_t(f.cells), f.arith};
  for (auto _ : st) {
    const potable::CoordsStatus s = potable::offsets_to_coords(f.sizes.data(), f.n, shape, f.index.data(), f.k,
                                                               [&](size_t, size_t) { return f.out.data(); });
    if (s.code != potable::CoordsStatus::ok) st.SkipWithError("bad index");
    benchmark::DoNotOptimize(f.out.data());
    benchmark::ClobberMemory();
  }
  st.SetItemsProcessed(int64_t(st.iterations()) * int64_t(f.k * f.n));
}

// One index at a time, one dimension after another.
void BM_to_coords_plain(benchmark::State &st) {
  Fixture f(int(st.range(0)), size_t(st.range(1)), int(st.range(2)), false);
  const int kind = int(st.range(2));
  std::vector<uint32_t> shift(f.n);
  for (size_t i = 0, b = 0; i < f.n; ++i) shift[i] = uint32_t(b), b += f.size32[i] == 2;
  for (auto _ : st) {
    double *out = f.out.data();
    const size_t k = f.k, n = f.n;
    for (size_t j = 0; j < k; ++j) {
      uint32_t r = uint32_t(f.index[j]) - 1;
      if (kind == general) {
        for (size_t i = 0; i < n; ++i) {
          out[i * k + j] = double(r % f.size32[i] + 1);
          r /= f.size32[i];
        }
      } else if (kind == two_state) {
        for (size_t i = 0; i < n; ++i) out[i * k + j] = double(((r >> i) & 1u) + 1);
      } else {
        for (size_t i = 0; i < n; ++i)
          out[i * k + j] = f.size32[i] == 1 ? 1.0 : double(((r >> shift[i]) & 1u) + 1);
      }
    }
    benchmark::DoNotOptimize(out);
    benchmark::ClobberMemory();
  }
  st.SetItemsProcessed(int64_t(st.iterations()) * int64_t(f.k * f.n));
}

// ---- coords_to_offset ---------------------------------------------------------

void BM_to_offset(benchmark::State &st) {
  Fixture f(int(st.range(0)), size_t(st.range(1)), int(st.range(2)), true);
  const potable::SizesShape shape{int32_t(f.cells), f.arith};
  for (auto _ : st) {
    const potable::CoordsStatus s = potable::coords_to_offsets(f.sizes.data(), f.n, shape, f.subs.data(), f.k,
                                                               [&](size_t) { return f.out.data(); });
    if (s.code != potable::CoordsStatus::ok) st.SkipWithError("bad subscript");
    benchmark::DoNotOptimize(f.out.data());
    benchmark::ClobberMemory();
  }
  st.SetItemsProcessed(int64_t(st.iterations()) * int64_t(f.k * f.n));
}

// The result set to 1, then one term per subscript added, dimension by
// dimension.
void BM_to_offset_plain(benchmark::State &st) {
  Fixture f(int(st.range(0)), size_t(st.range(1)), int(st.range(2)), true);
  const int kind = int(st.range(2));
  std::vector<int32_t> stride(f.n);
  for (size_t i = 0, t = 1; i < f.n; ++i) stride[i] = int32_t(t), t *= f.size32[i];
  for (auto _ : st) {
    double *out = f.out.data();
    const size_t m = f.k;
    for (size_t j = 0; j < m; ++j) out[j] = 1;
    for (size_t i = 0; i < f.n; ++i) {
      const double *u = f.subs.data() + i * m;
      const int32_t t = stride[i];
      if (kind == two_state)
        for (size_t j = 0; j < m; ++j) out[j] += double((int32_t(u[j]) - 1) << i);
      else if (kind == mixed)
        for (size_t j = 0; j < m; ++j) out[j] += int32_t(u[j]) != 1 ? double(t) : 0.0;
      else
        for (size_t j = 0; j < m; ++j) out[j] += double((int32_t(u[j]) - 1) * t);
    }
    benchmark::DoNotOptimize(out);
    benchmark::ClobberMemory();
  }
  st.SetItemsProcessed(int64_t(st.iterations()) * int64_t(f.k * f.n));
}

}  // namespace

// The machine is shared: the fastest of the repetitions is the figure to
// compare (--benchmark_repetitions=5 --benchmark_enable_random_interleaving=true).
double fastest(const std::vector<double> &v) { return *std::min_element(v.begin(), v.end()); }

BENCHMARK(BM_to_coords)->Apply(args)->ComputeStatistics("min", fastest);
BENCHMARK(BM_to_coords_plain)->Apply(args)->ComputeStatistics("min", fastest);
BENCHMARK(BM_to_offset)->Apply(args)->ComputeStatistics("min", fastest);
BENCHMARK(BM_to_offset_plain)->Apply(args)->ComputeStatistics("min", fastest);
BENCHMARK_MAIN();
