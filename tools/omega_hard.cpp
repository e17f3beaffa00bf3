// SPDX-License-Identifier: BSD-3-Clause
// The rounding test of the Lambert W kernels, measured kind by kind.
//
//   g++ -O2 -std=c++17 -ffp-contract=off -Wno-psabi -I. -Ihost tools/omega_hard.cpp -o build/omega_hard
//   build/omega_hard bounds [N]    the error of each kind's r + t against the
//                                  slow path, over N random arguments of the
//                                  kind's range, in units of the quantity its
//                                  bound scales (evaluators.h, kind_beta): the
//                                  beta it needs, the beta it has, the share
//                                  of elements sent to the slow path
//   build/omega_hard sample N DIR  N fresh random arguments of each kind's
//                                  range and their results through the
//                                  modules' element loop (engine.h, at the
//                                  machine's lanes, slow path included), as
//                                  DIR/<evaluator>.<kind>.<i>.bin: pairs of
//                                  doubles for tools/omega_check.py
//   build/omega_hard hard [N] [K]  hard cases: of N random arguments per kind,
//                                  the K whose exact value lies nearest a
//                                  midpoint, read from the low word t of the
//                                  kernel's own r + t (refined by the slow
//                                  path), as "evaluator kind argument
//                                  distance-in-ulps" lines for
//                                  tools/omega_reference.py --hard
//
// The slow path's own accuracy (about 2^-100 of the value) is far below the
// errors measured here; tools/omega_check.py checks results against mpmath.
#include "omega/engine.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace om = potable::omega;
using om::Kind;

namespace {

struct Range {
  const char *evaluator;
  Kind kind;
  double lo, hi;
  bool logscale;  // |v| log-uniform between |lo| and |hi|
};

// The kinds' ranges (evaluators.h); arguments that classify as another kind
// are skipped.
const Range ranges[] = {
    {"omegaup", Kind::up_close, -0.36787944117144233, -0.36783944117144233, false},
    {"omegaup", Kind::up_close, -0.36787944117144233 + 1e-16, -0.36783944117144233, true},
    {"omegaup", Kind::up_near, -0.36783944117144233, -0.35, false},
    {"omegaup", Kind::up_series, -0.35, -0.2, false},
    {"omegaup", Kind::up_pade, -0.2, 0.5, false},
    {"omegaup", Kind::up_fit0, 0.5, 3, false},
    {"omegaup", Kind::up_fit1, 3, 1000, true},
    {"omegaup", Kind::up_fit2, 1000, 1e6, true},
    {"omegaup", Kind::up_fit3, 1e6, 1e17, true},
    {"omegaup", Kind::up_log, 1e17, 1.7976931348623157e308, true},
    {"omegaup", Kind::up_taylor, 1e-300, 0x1p-14, true},
    {"omegaup", Kind::up_taylor, -0x1p-14, -1e-300, true},
    {"omegaup_exparg", Kind::ux_log, -0x1p20, -39.14394658089878, true},
    {"omegaup_exparg", Kind::ux_fit3, -39.14394658089878, -13.815510557964274, false},
    {"omegaup_exparg", Kind::ux_fit2, -13.815510557964274, -6.9077552789821368, false},
    {"omegaup_exparg", Kind::ux_fit1, -6.9077552789821368, -1.0986122886681098, false},
    {"omegaup_exparg", Kind::ux_fit0, -1.0986122886681098, 0.69314718055994531, false},
    {"omegaup_exparg", Kind::ux_pade, 0.69314718055994531, 10, false},
    {"omegaup_exparg", Kind::ux_taylor, 10, 745.2, false},
    {"omegaup_exparg", Kind::ux_huge, -0x1p60, -0x1p20, true},
    {"omegadown", Kind::down_close, -0.36787944117144233, -0.36783944117144233, false},
    {"omegadown", Kind::down_near, -0.36783944117144233, -0.35, false},
    {"omegadown", Kind::down_series, -0.35, -0.2, false},
    {"omegadown", Kind::down_big, -0.2, -0.02, false},
    {"omegadown", Kind::down_log, -0.02, -1e-6, true},
    {"omegadown", Kind::down_log0, -1e-6, -4.9406564584124654e-324, true},
    {"omegadown_exparg", Kind::dx_close, 1, 1 + 0x1p-13, false},
    {"omegadown_exparg", Kind::dx_close, 1 + 1e-15, 1 + 0x1p-13, true},
    {"omegadown_exparg", Kind::dx_near, 1 + 0x1p-13, 1.0625, false},
    {"omegadown_exparg", Kind::dx_series, 1.0625, 1.6094379124341003, false},
    {"omegadown_exparg", Kind::dx_big, 1.6094379124341003, 3.912023005428146, false},
    {"omegadown_exparg", Kind::dx_log, 3.912023005428146, 13.815510557964274, false},
    {"omegadown_exparg", Kind::dx_log0, 13.815510557964274, 0x1p20, true},
    {"omegadown_exparg", Kind::dx_huge, 0x1p20, 6e17, true},
};

const char *kind_names[om::kinds] = {"done",      "up_close",  "up_near",    "up_series", "up_pade",  "up_fit0",
                                     "up_fit1",   "up_fit2",   "up_fit3",    "up_log",    "up_taylor", "ux_log",
                                     "ux_fit3",   "ux_fit2",   "ux_fit1",    "ux_fit0",   "ux_pade",  "ux_taylor",
                                     "ux_huge",   "ux_far",    "down_close", "down_near", "down_series", "down_big",
                                     "down_log",  "down_log0", "dx_close",   "dx_near",    "dx_series", "dx_big",   "dx_log",
                                     "dx_log0",   "dx_huge"};

Kind kind_of(const char *evaluator, double v) {
  om::Kinds<double> k{};
  if (!std::strcmp(evaluator, "omegaup")) k = om::omegaup_kinds(v);
  if (!std::strcmp(evaluator, "omegaup_exparg")) k = om::omegaup_exparg_kinds(v);
  if (!std::strcmp(evaluator, "omegadown")) k = om::omegadown_kinds(v);
  if (!std::strcmp(evaluator, "omegadown_exparg")) k = om::omegadown_exparg_kinds(v);
  return k.special ? Kind::done : static_cast<Kind>(static_cast<int>(k.kind));
}

double draw(const Range &r, std::mt19937_64 &gen) {
  std::uniform_real_distribution<double> u(0.0, 1.0);
  if (!r.logscale) return r.lo + (r.hi - r.lo) * u(gen);
  const double a = std::log(std::fabs(r.lo)), b = std::log(std::fabs(r.hi));
  const double m = std::exp(a + (b - a) * u(gen));
  return r.lo < 0 ? -m : m;
}

// The kernel's r + t, flag, and the slow path's value as two doubles, at v.
struct Probe {
  double r, t, hi, lo, basis;
  unsigned flag;
};

template <Kind K>
Probe probe(double v) {
  using namespace om::settle;
  Probe p{};
  double lo[2];
  om::kernel_rt<K>(v, p.flag, lo);
  p.r = lo[0];
  p.t = lo[1];
  DD U;
  if constexpr (!om::shifted<K>) {
    U = halley(renorm(p.r, p.t), 0, 1, 0.0, v);
  } else {
    U = halley(renorm(p.r, p.t), 0, om::sigma<K>, v, 1.0);
  }
  p.hi = U.hi;
  p.lo = U.lo;
  // what the kind's bound is proportional to (evaluators.h, kind_beta)
  const double w = p.hi;
  if constexpr (K == Kind::up_close || K == Kind::down_close) {
    p.basis = (w + 1.0) * (w + 1.0);
  } else if constexpr (K == Kind::dx_close) {
    p.basis = (w - 1.0) * (w - 1.0);
  } else if constexpr (K == Kind::up_taylor) {
    p.basis = v * v;
  } else if constexpr (K == Kind::ux_taylor) {
    p.basis = std::fabs(w);
  } else if constexpr (K == Kind::ux_huge || K == Kind::dx_huge) {
    p.basis = std::log(w);
  } else if constexpr (om::near_branch<K>) {
    p.basis = std::fabs(w / (1.0 + om::sigma<K> * w));
  } else {
    p.basis = std::fabs(w);
  }
  return p;
}

Probe probe_kind(Kind k, double v) {
  Probe p{};
  om::for_each_kind([&](auto c) {
    if (k == c.value) p = probe<c.value>(v);
  });
  return p;
}

double ulp_of(double r) {
  int e = 0;
  std::frexp(r, &e);
  return std::ldexp(1.0, std::max(e - 53, -1074));
}

void bounds(long n) {
  std::printf("%-12s %10s %12s %12s %10s %-24s\n", "kind", "samples", "needs beta", "has beta", "slow share", "worst at");
  std::mt19937_64 gen(20261221);
  for (const Range &r : ranges) {
    double worst = 0, at = 0;
    long count = 0, slow = 0;
    for (long i = 0; i < n; ++i) {
      const double v = draw(r, gen);
      if (kind_of(r.evaluator, v) != r.kind) continue;
      // results near the subnormals always take the slow path, and below
      // 2^-54 W0(x) rounds to x, with no bound needed
      if (r.kind == Kind::ux_taylor && v > om::exparg_scaled) continue;
      if (r.kind == Kind::up_taylor && std::fabs(v) < 0x1p-54) continue;
      const Probe p = probe_kind(r.kind, v);
      ++count;
      if (p.flag) ++slow;
      if (p.basis == 0) continue;
      const double err = std::fabs(((p.r - p.hi) + p.t) - p.lo) / p.basis;
      if (err > worst) {
        worst = err;
        at = v;
      }
    }
    std::printf("%-12s %10ld %12.3g %12.3g %10.2e %-24.17g%s\n", kind_names[static_cast<int>(r.kind)], count, worst,
                om::kind_beta[static_cast<int>(r.kind)], count ? double(slow) / count : 0.0, at,
                worst * 1.25 > om::kind_beta[static_cast<int>(r.kind)] && r.kind != Kind::ux_far ? "  MARGIN BELOW 1.25" : "");
  }
}

struct Hard {
  double v, distance;
};

void hard(long n, size_t keep) {
  std::mt19937_64 gen(19700101);
  for (const Range &r : ranges) {
    std::vector<Hard> best;
    for (long i = 0; i < n; ++i) {
      const double v = draw(r, gen);
      if (kind_of(r.evaluator, v) != r.kind) continue;
      // the scaled slow path's own (results near the subnormals)
      if (r.kind == Kind::ux_taylor && v > om::exparg_scaled) continue;
      unsigned flag;
      double lo[2] = {0, 0};
      om::for_each_kind([&](auto c) {
        if (r.kind == c.value) om::kernel_rt<c.value>(v, flag, lo);
      });
      const double rr = lo[0], t = lo[1];
      // the low word's distance from half an ulp, in ulps
      const double u = ulp_of(rr);
      const double d = std::fabs(std::fabs(t) / u - 0.5);
      if (best.size() < 4 * keep || d < best.back().distance) {
        // refine with the slow path before ranking
        const Probe p = probe_kind(r.kind, v);
        const double exact_t = (p.hi - p.r) + p.lo;
        const double dd = std::fabs(std::fabs(exact_t) / ulp_of(p.r) - 0.5);
        best.push_back({v, dd});
        std::sort(best.begin(), best.end(), [](const Hard &a, const Hard &b) { return a.distance < b.distance; });
        if (best.size() > 4 * keep) best.pop_back();
      }
    }
    for (size_t i = 0; i < keep && i < best.size(); ++i)
      std::printf("%s %s %a %.3e\n", r.evaluator, kind_names[static_cast<int>(r.kind)], best[i].v, best[i].distance);
    std::fflush(stdout);
  }
}

void sample(long n, const std::string &dir, unsigned long seed) {
  std::mt19937_64 gen(seed);
  auto warn = [](const char *, double) { return std::nan(""); };
  int index = 0;
  for (const Range &r : ranges) {
    std::vector<double> x;
    while (static_cast<long>(x.size()) < n) {
      const double v = draw(r, gen);
      if (kind_of(r.evaluator, v) == r.kind) x.push_back(v);
    }
    std::vector<double> w(x.size());
    if (!std::strcmp(r.evaluator, "omegaup")) om::evaluate_array<om::Evaluator::up>(x.data(), w.data(), x.size(), warn);
    if (!std::strcmp(r.evaluator, "omegaup_exparg"))
      om::evaluate_array<om::Evaluator::up_exparg>(x.data(), w.data(), x.size(), warn);
    if (!std::strcmp(r.evaluator, "omegadown")) om::evaluate_array<om::Evaluator::down>(x.data(), w.data(), x.size(), warn);
    if (!std::strcmp(r.evaluator, "omegadown_exparg"))
      om::evaluate_array<om::Evaluator::down_exparg>(x.data(), w.data(), x.size(), warn);
    const std::string path =
        dir + "/" + r.evaluator + "." + kind_names[static_cast<int>(r.kind)] + "." + std::to_string(index++) + ".bin";
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) {
      std::perror(path.c_str());
      std::exit(1);
    }
    for (size_t i = 0; i < x.size(); ++i) {
      const double pair[2] = {x[i], w[i]};
      std::fwrite(pair, sizeof pair, 1, f);
    }
    std::fclose(f);
  }
}

}  // namespace

int main(int argc, char **argv) {
  const std::string what = argc > 1 ? argv[1] : "bounds";
  const long n = argc > 2 ? std::atol(argv[2]) : 100000;
  if (what == "bounds") bounds(n);
  else if (what == "hard") hard(n, argc > 3 ? std::atoi(argv[3]) : 4);
  else if (what == "sample" && argc > 3) sample(n, argv[3], argc > 4 ? std::strtoul(argv[4], nullptr, 10) : 1);
  else if (what == "one" && argc > 3) {
    // one argument of one kind: r t hi lo
    const double v = std::strtod(argv[3], nullptr);
    for (int k = 1; k < om::kinds; ++k)
      if (!std::strcmp(kind_names[k], argv[2])) {
        const Probe p = probe_kind(static_cast<Kind>(k), v);
        std::printf("%a %a %a %a %u\n", p.r, p.t, p.hi, p.lo, p.flag);
      }
  } else {
    std::fprintf(stderr, "usage: omega_hard bounds|hard [N] [K]\n");
    return 2;
  }
  return 0;
}
