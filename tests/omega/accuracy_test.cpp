// SPDX-License-Identifier: BSD-3-Clause
// Accuracy of the four Lambert W modules against mpmath, per evaluator and
// region, for the arguments of tests/omega/data/omega_reference.txt
// (tools/omega_reference.py): the share of results that are the correctly
// rounded double, and the largest error in ulps of the exact value.  The
// table is printed; a region fails when a result is more than 1 ulp from the
// exact value (not faithful) or fewer than 99 % are correctly rounded.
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

constexpr double faithful = 1.0;           // ulps from the exact value
constexpr double correctly_rounded = 1.0;  // share of each region: every result

struct Reference {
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

// The reference file's regions in their order, per evaluator.
typedef std::vector<std::pair<std::string, std::vector<Reference>>> Regions;

std::map<std::string, Regions> read_references() {
  std::map<std::string, Regions> by_evaluator;
  std::ifstream in(std::string(POTABLE_SOURCE_DIR) + "/tests/omega/data/omega_reference.txt");
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string evaluator, region, x, hi, lo;
    fields >> evaluator >> region >> x >> hi >> lo;
    Regions &regions = by_evaluator[evaluator];
    if (regions.empty() || regions.back().first != region) regions.emplace_back(region, std::vector<Reference>());
    regions.back().second.push_back(
        {std::strtod(x.c_str(), nullptr), std::strtod(hi.c_str(), nullptr), std::strtod(lo.c_str(), nullptr)});
  }
  return by_evaluator;
}

TEST(OmegaAccuracy, FaithfulEverywhereAndCorrectlyRoundedInEveryRegion) {
  const auto references = read_references();
  ASSERT_EQ(references.size(), 4u) << "tests/omega/data/omega_reference.txt is missing or incomplete";
  std::printf("%-17s %-14s %6s %9s %10s  %-24s\n", "evaluator", "region", "count", "rounded", "max ulps", "at");
  for (const char *evaluator : {"omegaup", "omegaup_exparg", "omegadown", "omegadown_exparg"}) {
    auto it = references.find(evaluator);
    ASSERT_NE(it, references.end()) << evaluator;
    for (const auto &region : it->second) {
      const std::vector<Reference> &refs = region.second;
      std::vector<double> x;
      for (const Reference &r : refs) x.push_back(r.x);
      CallResult res = call(evaluator, {row(x).get()});
      ASSERT_TRUE(succeeded(res));
      EXPECT_TRUE(res.warnings.empty()) << evaluator << " " << region.first;
      const std::vector<double> got = values(res.result());
      double worst = 0, at = x[0];
      size_t rounded = 0;
      for (size_t i = 0; i < x.size(); ++i) {
        const double err = error_ulps(got[i], refs[i].hi, refs[i].lo);
        // hi is the correctly rounded double (mpmath rounds to nearest)
        if (same_bits(got[i], refs[i].hi) || (got[i] == 0 && refs[i].hi == 0)) ++rounded;
        if (err > worst) {
          worst = err;
          at = x[i];
        }
      }
      const double share = static_cast<double>(rounded) / static_cast<double>(x.size());
      std::printf("%-17s %-14s %6zu %8.2f%% %10.3f  %-24.17g\n", evaluator, region.first.c_str(), x.size(),
                  100 * share, worst, at);
      EXPECT_LE(worst, faithful) << evaluator << " " << region.first << " at " << at;
      EXPECT_GE(share, correctly_rounded) << evaluator << " " << region.first;
    }
  }
}

}  // namespace
