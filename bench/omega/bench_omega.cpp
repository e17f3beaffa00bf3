// SPDX-License-Identifier: BSD-3-Clause
// Time per element of the four Lambert W evaluators, side by side with
// Boost.Math (lambert_w0, lambert_wm1) and GSL (gsl_sf_lambert_W0,
// gsl_sf_lambert_Wm1) on the same arguments, with the ratios printed at the
// end: ours at the lanes the machine picks, then at every narrower width
// (8, 4, 2) and one element after another, each against Boost.
//
// Each evaluator gets an argument set per region of its algorithm and a
// "spread" set with an equal share of every region, shuffled.  The sets
// "near" and "nearlog" lie on the branch-point paths, uniform and uniform in
// the distance's logarithm; they have no share of the spread set.  The exparg
// evaluators are compared with the libraries at e^-a (-e^-a), the
// exponential included in the libraries' time; their sets stop where e^-a
// leaves the doubles (|a| <= 700), and a last set beyond that runs alone.
// Boost rejects subnormal arguments, so omegadown's "tiny" set stops at the
// smallest normal double.
//
//   build/bench/bench_omega [--benchmark_filter=omegaup/]
//   build/bench/bench_omega --paired[=omegaup/]     (ratios from paired passes)
#include "omega/engine.h"

#include <benchmark/benchmark.h>
#include <boost/math/special_functions/lambert_w.hpp>
#if POTABLE_BENCH_GSL
#include <gsl/gsl_errno.h>
#include <gsl/gsl_sf_lambert.h>
#endif

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <map>
#include <random>
#include <regex>
#include <string>
#include <vector>

namespace om = potable::omega;

namespace {

constexpr size_t set_size = 1 << 15;

struct Region {
  const char *name;
  std::function<double(double)> from_unit;  // u in [0, 1) to an argument
  bool compared;                             // the libraries can take it
  bool spread = true;                        // has its share of the spread set
};

double ln_uniform(double lo, double hi, double u) { return std::exp(lo + (hi - lo) * u); }

const double bp = -0.36787944117144233;

// The branch-point paths: x below -0.35 (omegaup, omegadown), a below 1.0625
// (omegadown_exparg), uniform and uniform in the logarithm of the distance.
const double near_span = -0.35 - bp;
double near_log(double u) { return bp + ln_uniform(std::log(1e-16), std::log(near_span), u); }

struct Family {
  const char *evaluator;
  om::Evaluator which;
  std::vector<Region> regions;
};

const std::vector<Family> &families() {
  static const std::vector<Family> f = {
      {"omegaup",
       om::Evaluator::up,
       {{"branch", [](double u) { return bp * (1 - u); }, true},
        {"small", [](double u) { return ln_uniform(std::log(1e-300), 0, u); }, true},
        {"big", [](double u) { return ln_uniform(0, 40, u); }, true},
        {"huge", [](double u) { return ln_uniform(40, 709.78, u); }, true},
        {"near", [](double u) { return bp + near_span * u; }, true, false},
        {"nearlog", near_log, true, false}}},
      {"omegaup_exparg",
       om::Evaluator::up_exparg,
       {{"exp", [](double u) { return 37 + 663 * u; }, true},
        {"mid", [](double u) { return -3 + 40 * u; }, true},
        {"newton", [](double u) { return -3 - 697 * u; }, true},
        {"far", [](double u) { return -ln_uniform(std::log(700.0), std::log(1e300), u); }, false}}},
      {"omegadown",
       om::Evaluator::down,
       {{"series", [](double u) { return bp + (-0.02 - bp) * u; }, true},
        {"log", [](double u) { return -ln_uniform(std::log(0.02), -700, u); }, true},
        {"tiny", [](double u) { return -ln_uniform(-700, std::log(2.2250738585072014e-308), u); }, true},
        {"near", [](double u) { return bp + near_span * u; }, true, false},
        {"nearlog", near_log, true, false}}},
      {"omegadown_exparg",
       om::Evaluator::down_exparg,
       {{"mid", [](double u) { return 1 + 19 * u; }, true},
        {"newton", [](double u) { return 20 + 680 * u; }, true},
        {"far", [](double u) { return ln_uniform(std::log(700.0), std::log(6e17), u); }, false},
        {"near", [](double u) { return 1 + 0.0625 * u; }, true, false},
        {"nearlog", [](double u) { return 1 + ln_uniform(std::log(1e-16), std::log(0.0625), u); }, true, false}}},
  };
  return f;
}

std::vector<double> region_set(const Region &r, uint64_t seed) {
  std::mt19937_64 gen(seed);
  std::uniform_real_distribution<double> u(0, 1);
  std::vector<double> x(set_size);
  for (double &v : x) v = r.from_unit(u(gen));
  return x;
}

std::vector<double> spread_set(const Family &f) {
  std::vector<double> x;
  std::vector<const Region *> compared;
  for (const Region &r : f.regions)
    if (r.compared && r.spread) compared.push_back(&r);
  for (size_t k = 0; k < compared.size(); ++k) {
    std::vector<double> part = region_set(*compared[k], 100 + k);
    x.insert(x.end(), part.begin(), part.begin() + static_cast<long>(set_size / compared.size()));
  }
  std::shuffle(x.begin(), x.end(), std::mt19937_64(5));
  return x;
}

double no_warning(const char *, double) { return std::numeric_limits<double>::quiet_NaN(); }

// ---- the contenders -----------------------------------------------------------------

// The elements per iteration, for the time per element of the ratio table.
void per_element(benchmark::State &state, size_t n) {
  state.counters["elements"] = static_cast<double>(n);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * n));
}

// One pass of ours over x into w, at the given lanes.
void ours_pass(om::Evaluator which, const std::vector<double> &x, std::vector<double> &w, int lanes) {
  auto warn = no_warning;
  switch (which) {
    case om::Evaluator::up:
      om::evaluate_array<om::Evaluator::up>(x.data(), w.data(), x.size(), warn, lanes);
      break;
    case om::Evaluator::up_exparg:
      om::evaluate_array<om::Evaluator::up_exparg>(x.data(), w.data(), x.size(), warn, lanes);
      break;
    case om::Evaluator::down:
      om::evaluate_array<om::Evaluator::down>(x.data(), w.data(), x.size(), warn, lanes);
      break;
    case om::Evaluator::down_exparg:
      om::evaluate_array<om::Evaluator::down_exparg>(x.data(), w.data(), x.size(), warn, lanes);
      break;
  }
}

// The same for a library: W0 or W-1 at the evaluator's argument.
template <class Lib>
void library_pass(om::Evaluator which, const std::vector<double> &x, std::vector<double> &w, Lib lib) {
  switch (which) {
    case om::Evaluator::up:
      for (size_t i = 0; i < x.size(); ++i) w[i] = lib.w0(x[i]);
      break;
    case om::Evaluator::up_exparg:
      for (size_t i = 0; i < x.size(); ++i) w[i] = lib.w0(std::exp(-x[i]));
      break;
    case om::Evaluator::down:
      for (size_t i = 0; i < x.size(); ++i) w[i] = lib.wm1(x[i]);
      break;
    case om::Evaluator::down_exparg:
      for (size_t i = 0; i < x.size(); ++i) w[i] = -lib.wm1(-std::exp(-x[i]));
      break;
  }
}

void ours(benchmark::State &state, om::Evaluator which, std::vector<double> x, int lanes) {
  std::vector<double> w(x.size());
  for (auto _ : state) {
    ours_pass(which, x, w, lanes);
    benchmark::DoNotOptimize(w.data());
    benchmark::ClobberMemory();
  }
  per_element(state, x.size());
}

template <class Lib>
void library(benchmark::State &state, om::Evaluator which, std::vector<double> x, Lib lib) {
  std::vector<double> w(x.size());
  for (auto _ : state) {
    library_pass(which, x, w, lib);
    benchmark::DoNotOptimize(w.data());
    benchmark::ClobberMemory();
  }
  per_element(state, x.size());
}

struct Boost {
  double w0(double x) const { return boost::math::lambert_w0(x); }
  double wm1(double x) const { return boost::math::lambert_wm1(x); }
};

#if POTABLE_BENCH_GSL
struct Gsl {
  double w0(double x) const { return gsl_sf_lambert_W0(x); }
  double wm1(double x) const { return gsl_sf_lambert_Wm1(x); }
};
#endif

// ---- the table of ratios ------------------------------------------------------------

// Keeps the time per element of every run by name, and prints the ratios
// after the usual console table.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run> &runs) override {
    for (const Run &r : runs) {
      auto it = r.counters.find("elements");
      if (it == r.counters.end() || it->second.value <= 0) continue;
      // the fastest repetition: the machine's other load only ever adds time
      if (r.run_type == Run::RT_Iteration || r.aggregate_name == "min") {
        const double ns = r.GetAdjustedRealTime() * to_ns(r.time_unit) / it->second.value;
        double &best = ns_[r.run_name.function_name];
        if (best == 0 || ns < best) best = ns;
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\nFastest of 5, ns per element; ours at %d lanes\n", om::widest_lanes());
    std::printf("%-34s %9s %9s %9s %10s %10s\n", "", "ours", "boost", "gsl", "ours/boost", "gsl/ours");
    for (const Family &f : families()) {
      std::vector<std::string> sets = {"spread"};
      for (const Region &r : f.regions) sets.push_back(r.name);
      for (const std::string &s : sets) {
        const std::string key = std::string(f.evaluator) + "/" + s;
        const double o = get("ours/" + key), b = get("boost/" + key), g = get("gsl/" + key);
        if (o == 0) continue;
        std::printf("%-34s %9.1f", key.c_str(), o);
        if (b > 0 && g > 0)
          std::printf(" %9.1f %9.1f %10.2f %10.2f\n", b, g, o / b, g / o);
        else if (b > 0)  // built without GSL
          std::printf(" %9.1f %9s %10.2f %10s\n", b, "-", o / b, "-");
        else
          std::printf(" %9s %9s %10s %10s\n", "-", "-", "-", "-");
        for (int lanes : {4, 2, 1}) {
          const double l = get("ours_lanes" + std::to_string(lanes) + "/" + key);
          if (l <= 0) continue;
          std::printf("  %-32s %9.1f", ("at " + std::to_string(lanes) + " lanes").c_str(), l);
          if (b > 0 && g > 0)
            std::printf(" %9s %9s %10.2f %10.2f\n", "", "", l / b, g / l);
          else if (b > 0)
            std::printf(" %9s %9s %10.2f %10s\n", "", "", l / b, "-");
          else
            std::printf("\n");
        }
      }
    }
  }

 private:
  static double to_ns(benchmark::TimeUnit u) {
    switch (u) {
      case benchmark::kSecond:
        return 1e9;
      case benchmark::kMillisecond:
        return 1e6;
      case benchmark::kMicrosecond:
        return 1e3;
      default:
        return 1;
    }
  }
  double get(const std::string &name) const {
    auto it = ns_.find(name);
    return it == ns_.end() ? 0 : it->second;
  }
  std::map<std::string, double> ns_;
};

double fastest(const std::vector<double> &v) { return *std::min_element(v.begin(), v.end()); }

constexpr int paired_rounds = 60;

double seconds_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Five repetitions of a tenth of a second each, reported by their mean,
// median and fastest.
void repeated(benchmark::internal::Benchmark *b) {
  b->MinTime(0.1)->Repetitions(5)->ComputeStatistics("min", fastest)->ReportAggregatesOnly(true)->UseRealTime();
}

// Every evaluator's sets by name ("omegaup/spread", ...), and whether the
// libraries take them.
struct Set {
  const Family *family;
  std::string key;
  std::vector<double> x;
  bool compared;
};

std::vector<Set> all_sets() {
  std::vector<Set> sets;
  for (const Family &f : families()) {
    sets.push_back({&f, std::string(f.evaluator) + "/spread", spread_set(f), true});
    uint64_t seed = 1;
    for (const Region &r : f.regions)
      sets.push_back({&f, std::string(f.evaluator) + "/" + r.name, region_set(r, seed++), r.compared});
  }
  return sets;
}

void register_all() {
  for (const Set &s : all_sets()) {
    const om::Evaluator which = s.family->which;
    repeated(benchmark::RegisterBenchmark(("ours/" + s.key).c_str(), ours, which, s.x, om::widest_lanes()));
    // the same loop at the narrower widths, and one element after another
    for (int lanes : {4, 2, 1})
      if (lanes < om::widest_lanes())
        repeated(benchmark::RegisterBenchmark(("ours_lanes" + std::to_string(lanes) + "/" + s.key).c_str(), ours,
                                              which, s.x, lanes));
    if (s.compared) {
      repeated(benchmark::RegisterBenchmark(("boost/" + s.key).c_str(), library<Boost>, which, s.x, Boost{}));
#if POTABLE_BENCH_GSL
      repeated(benchmark::RegisterBenchmark(("gsl/" + s.key).c_str(), library<Gsl>, which, s.x, Gsl{}));
#endif
    }
  }
}

// --paired[=regex]: for every set that Boost takes (whose name matches), rounds
// of one pass of Boost and one of ours at every width in turn, and the
// fastest pass of each.  On a machine whose speed drifts over seconds this
// is the steadier ratio: the table above times each contender's
// repetitions one after another.
void paired(const std::string &pattern) {
  const std::regex re(pattern);
  std::vector<int> widths = {om::widest_lanes()};
  for (int lanes : {4, 2, 1})
    if (lanes < om::widest_lanes()) widths.push_back(lanes);
  std::printf("Paired with Boost, fastest of %d rounds: Boost's ns per element, ours' at %d lanes, then ours / Boost at",
              paired_rounds, widths[0]);
  for (int l : widths) std::printf(" %d", l);
  std::printf(" lanes\n");
  for (const Set &s : all_sets()) {
    if (!s.compared || !std::regex_search(s.key, re)) continue;
    std::vector<double> w(s.x.size());
    double boost = std::numeric_limits<double>::infinity();
    std::vector<double> best(widths.size(), boost);
    for (int round = 0; round < paired_rounds; ++round) {
      auto t0 = std::chrono::steady_clock::now();
      library_pass(s.family->which, s.x, w, Boost{});
      benchmark::DoNotOptimize(w.data());
      boost = std::min(boost, seconds_since(t0));
      for (size_t i = 0; i < widths.size(); ++i) {
        t0 = std::chrono::steady_clock::now();
        ours_pass(s.family->which, s.x, w, widths[i]);
        benchmark::DoNotOptimize(w.data());
        best[i] = std::min(best[i], seconds_since(t0));
      }
    }
    const double n = static_cast<double>(s.x.size());
    std::printf("%-34s %9.1f %6.2f", s.key.c_str(), boost * 1e9 / n, best[0] * 1e9 / n);
    for (double b : best) std::printf(" %6.2f", b / boost);
    std::printf("\n");
  }
}

}  // namespace

int main(int argc, char **argv) {
#if POTABLE_BENCH_GSL
  gsl_set_error_handler_off();
#endif
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--paired" || a.rfind("--paired=", 0) == 0) {
      paired(a.size() > 9 ? a.substr(9) : "");
      return 0;
    }
  }
  register_all();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
