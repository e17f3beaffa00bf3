// SPDX-License-Identifier: BSD-3-Clause
// factor_product: the kernel entry the gateway calls (domain match, walk,
// on a copy of the big table) against a plain pass over the same bytes, and
// the whole module call (argument checks, deep copy, walk) against the
// entry, to show what checks and gateway cost.
//   build/bench/bench_potential
#include "arrays.h"
#include "loader.h"
#include "potential/factor.h"
#include "potential/potential.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Big table over 4 variables of equal extent, small table over variables 1 and 3.
struct Fixture {
  int32_t e;
  std::vector<double> big, small, out, big_domain{1, 2, 3, 4}, small_domain{1, 3}, big_sizes, small_sizes;
  explicit Fixture(int log2cells) {
    e = 1 << (log2cells / 4);
    const size_t n = size_t(e) * e * e * e;
    big.assign(n, 1.5);
    small.assign(size_t(e) * e, 0.75);
    out.resize(n);
    big_sizes.assign(4, e);
    small_sizes.assign(2, e);
  }
};

// What any module must do at least: allocate the result and stream the big
// table through it once.
void BM_plain_pass(benchmark::State &st) {
  Fixture f(st.range(0));
  const double k = f.small[0];
  for (auto _ : st) {
    double *out = static_cast<double *>(std::malloc(f.big.size() * sizeof(double)));
    for (size_t c = 0; c < f.big.size(); ++c) out[c] = f.big[c] * k;
    benchmark::DoNotOptimize(out);
    std::free(out);
  }
  st.SetBytesProcessed(int64_t(st.iterations()) * f.big.size() * 16);
}

void BM_kernel(benchmark::State &st) {
  Fixture f(st.range(0));
  const potable::PotentialParts big{f.big_domain.data(), f.big_sizes.data(), f.big.data(), 4, 4, f.big.size()};
  const potable::PotentialParts small{f.small_domain.data(), f.small_sizes.data(), f.small.data(), 2, 2,
                                      f.small.size()};
  for (auto _ : st) {
    // The new table is written once, from the big one.
    const potable::PotentialStatus s =
        potable::combine_potentials(big, small, [&] { return f.out.data(); }, potable::Multiply{});
    if (s.code != potable::PotentialStatus::ok) st.SkipWithError("bad records");
    benchmark::DoNotOptimize(f.out.data());
  }
  st.SetBytesProcessed(int64_t(st.iterations()) * f.big.size() * 16);
}

mxArray *record(const std::vector<double> &dom, const std::vector<double> &sizes, const std::vector<double> &t) {
  const char *names[] = {"domain", "sizes", "T"};
  mxArray *s = mxCreateStructMatrix(1, 1, 3, names);
  auto vec = [](const std::vector<double> &v) {
    mxArray *a = mxCreateDoubleMatrix(1, v.size(), mxREAL);
    if (!v.empty()) std::memcpy(mxGetPr(a), v.data(), v.size() * sizeof(double));
    return a;
  };
  mxSetField(s, 0, "domain", vec(dom));
  mxSetField(s, 0, "sizes", vec(sizes));
  mxSetField(s, 0, "T", vec(t));
  return s;
}

void BM_module(benchmark::State &st) {
  mexhost::set_mark_unwritten(false);  // time what a host's uninitialised array costs
  Fixture f(st.range(0));
  static mexhost::Module mod(std::string(POTABLE_MODULE_DIR) + "/factor_product" POTABLE_MODULE_SUFFIX);
  const double e = f.e;
  mexhost::Array big(record({1, 2, 3, 4}, {e, e, e, e}, f.big));
  mexhost::Array small(record({1, 3}, {e, e}, f.small));
  for (auto _ : st) {
    mexhost::CallResult r = mod.call(1, {big.get(), small.get()}, false);
    benchmark::DoNotOptimize(r.result());
  }
  st.SetBytesProcessed(int64_t(st.iterations()) * f.big.size() * 16);
}

// factor_multiply's entry on a table over 2^n variables of two states by
// one over half of them, listed in the result's order (range 1 = 0) or in
// reverse (1): the order should cost next to nothing.
void BM_union_order(benchmark::State &st) {
  const int n = static_cast<int>(st.range(0)), h = n / 2;
  std::vector<double> bd, bs(n, 2.0), sd, ss(h, 2.0), big(size_t(1) << n, 1.5), small(size_t(1) << h, 0.75);
  std::vector<double> out(big.size());
  for (int i = 1; i <= n; ++i) bd.push_back(i);
  for (int i = 1; i <= h; ++i) sd.push_back(st.range(1) ? h + 1 - i : i);
  const potable::PotentialParts a{bd.data(), bs.data(), big.data(), bd.size(), bs.size(), big.size()};
  const potable::PotentialParts b{sd.data(), ss.data(), small.data(), sd.size(), ss.size(), small.size()};
  std::vector<double> domain(n), sizes(n);
  auto make = [&](size_t, size_t, bool, const potable::detail::TableDims &) {
    return potable::FactorOut{domain.data(), sizes.data(), out.data()};
  };
  for (auto _ : st) {
    if (potable::factor_multiply(a, b, make).code != potable::FactorStatus::ok) st.SkipWithError("bad records");
    benchmark::DoNotOptimize(out.data());
  }
  st.SetBytesProcessed(int64_t(st.iterations()) * big.size() * 16);
}

}  // namespace

BENCHMARK(BM_union_order)->ArgsProduct({{8, 16, 20, 24}, {0, 1}});
BENCHMARK(BM_plain_pass)->DenseRange(8, 24, 4);
BENCHMARK(BM_kernel)->DenseRange(8, 24, 4);
BENCHMARK(BM_module)->DenseRange(8, 24, 4);
BENCHMARK_MAIN();
