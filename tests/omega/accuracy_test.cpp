// SPDX-License-Identifier: BSD-3-Clause
// Accuracy of the four Lambert W modules against mpmath: the largest error in
// ulps of the exact value, per evaluator and region, for the arguments of
// tests/omega/data/omega_reference.txt (tools/omega_reference.py).  The
// table is printed; a region fails when it exceeds its bound.
//
// The bounds are what the algorithms attain, with a little room.  Near the
// branch point (x below -0.35, a below 1.0625) the result is the series in
// the distance to it, within about an ulp at every distance; just beyond,
// where the refinement's residual w·e^w - x cancels less, within 4.
#include "harness.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using namespace harness;

namespace {

struct Bound {
  const char *evaluator, *region;
  double ulps;
};

const Bound bounds[] = {
    {"omegaup", "branch<1e-12", 1},
    {"omegaup", "branch<1e-6", 1},
    {"omegaup", "branch<1e-3", 1},
    {"omegaup", "branch<0.0179", 1.5},
    {"omegaup", "series", 4},
    {"omegaup", "small", 2},
    {"omegaup", "big", 2},
    {"omegaup", "huge", 3},
    {"omegaup_exparg", "exp", 1.5},
    {"omegaup_exparg", "mid", 3},
    {"omegaup_exparg", "newton", 1},
    {"omegaup_exparg", "far", 1},
    {"omegadown", "branch<1e-12", 1},
    {"omegadown", "branch<1e-6", 1},
    {"omegadown", "branch<1e-3", 1},
    {"omegadown", "branch<0.0179", 1.5},
    {"omegadown", "series", 4},
    {"omegadown", "log", 2},
    {"omegadown", "tiny", 3},
    {"omegadown_exparg", "branch<1e-12", 1},
    {"omegadown_exparg", "branch<1e-6", 1},
    {"omegadown_exparg", "branch<1e-3", 1},
    {"omegadown_exparg", "branch<0.0625", 1.5},
    {"omegadown_exparg", "mid", 4},
    {"omegadown_exparg", "newton", 3},
    {"omegadown_exparg", "identity", 1},
};

struct Reference {
  std::string region;
  double x, hi, lo;
};

// |got - (hi + lo)| in units of the last place of hi (of the smallest
// subnormal where hi is 0 or subnormal).
double error_ulps(double got, double hi, double lo) {
  if (std::isnan(got)) return std::numeric_limits<double>::infinity();
  int e = 0;
  std::frexp(hi, &e);
  const long double ulp = std::ldexp(1.0L, hi == 0 ? -1074 : std::max(e - 53, -1074));
  return static_cast<double>(std::fabs((static_cast<long double>(got) - hi) - lo) / ulp);
}

std::map<std::string, std::vector<Reference>> read_references() {
  std::map<std::string, std::vector<Reference>> by_evaluator;
  std::ifstream in(std::string(POTABLE_SOURCE_DIR) + "/tests/omega/data/omega_reference.txt");
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string evaluator, x, hi, lo;
    Reference r;
    fields >> evaluator >> r.region >> x >> hi >> lo;
    r.x = std::strtod(x.c_str(), nullptr);
    r.hi = std::strtod(hi.c_str(), nullptr);
    r.lo = std::strtod(lo.c_str(), nullptr);
    by_evaluator[evaluator].push_back(r);
  }
  return by_evaluator;
}

TEST(OmegaAccuracy, LargestErrorPerRegionWithinItsBound) {
  const auto references = read_references();
  ASSERT_EQ(references.size(), 4u) << "tests/omega/data/omega_reference.txt is missing or incomplete";
  std::printf("%-17s %-13s %6s %14s  %-24s %10s\n", "evaluator", "region", "count", "max ulps", "at", "bound");
  size_t checked = 0;
  for (const Bound &b : bounds) {
    auto it = references.find(b.evaluator);
    ASSERT_NE(it, references.end()) << b.evaluator;
    std::vector<double> x;
    std::vector<const Reference *> refs;
    for (const Reference &r : it->second)
      if (r.region == b.region) {
        x.push_back(r.x);
        refs.push_back(&r);
      }
    ASSERT_FALSE(x.empty()) << b.evaluator << " " << b.region << " has no reference values";
    CallResult res = call(b.evaluator, {row(x).get()});
    ASSERT_TRUE(succeeded(res));
    EXPECT_TRUE(res.warnings.empty()) << b.evaluator << " " << b.region;
    const std::vector<double> got = values(res.result());
    double worst = 0, at = x[0];
    for (size_t i = 0; i < x.size(); ++i) {
      const double err = error_ulps(got[i], refs[i]->hi, refs[i]->lo);
      if (err > worst) {
        worst = err;
        at = x[i];
      }
    }
    std::printf("%-17s %-13s %6zu %14.3f  %-24.17g %10g\n", b.evaluator, b.region, x.size(), worst, at, b.ulps);
    EXPECT_LE(worst, b.ulps) << b.evaluator << " " << b.region << " at " << at;
    checked += x.size();
  }
  size_t total = 0;
  for (const auto &kv : references) total += kv.second.size();
  EXPECT_EQ(checked, total) << "a region of the reference file has no bound here";
}

}  // namespace
