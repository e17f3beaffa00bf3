// SPDX-License-Identifier: BSD-3-Clause
// The four Lambert W modules give the same bits on every build: this program
// writes the results of its build, at every argument of the accuracy
// reference and at thousands of random bit patterns, to omega_bits.txt in
// the build folder, and compares them with another build's file when the
// build names one (POTABLE_OMEGA_BITS_REFERENCE; the 32-bit builds name the
// 64-bit one's).  omegadown at +-0 is the platform's value at zero.
#include "harness.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using namespace harness;

namespace {

const char *const evaluators[] = {"omegaup", "omegaup_exparg", "omegadown", "omegadown_exparg"};

// The same sequence on every platform (std::mt19937_64 would do too, but its
// distributions are not).
uint64_t splitmix64(uint64_t &state) {
  uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

// Every argument of the reference file, the special ones, then random
// patterns: all bits, and
// as many again near each evaluator's domain (small exponents).
std::vector<double> arguments() {
  std::vector<double> x;
  std::ifstream in(std::string(POTABLE_SOURCE_DIR) + "/tests/omega/data/omega_reference.txt");
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string evaluator, region, arg;
    fields >> evaluator >> region >> arg;
    x.push_back(std::strtod(arg.c_str(), nullptr));
  }
  const double inf = HUGE_VAL;
  for (double s : {0.0, -0.0, 1.0, -1.0, inf, -inf, -0.36787944117144233, 20.0, 6e17}) x.push_back(s);
  uint64_t state = 20061;
  for (int i = 0; i < 2048; ++i) x.push_back(from_bits(splitmix64(state)));
  for (int i = 0; i < 2048; ++i) {
    const uint64_t r = splitmix64(state);
    // exponents 2^-40 .. 2^23, either sign
    const uint64_t exponent = 1023 - 40 + (r >> 58) % 64;
    x.push_back(from_bits((r & 0x800fffffffffffffULL) | (exponent << 52)));
  }
  return x;
}

typedef std::map<std::pair<std::string, uint64_t>, uint64_t> Table;

Table read_table(const std::string &path) {
  Table t;
  std::FILE *f = std::fopen(path.c_str(), "r");
  if (!f) return t;
  char name[32];
  uint64_t arg, result;
  while (std::fscanf(f, "%31s %" SCNx64 " %" SCNx64, name, &arg, &result) == 3) t[{name, arg}] = result;
  std::fclose(f);
  return t;
}

TEST(OmegaBits, SameResultsAsTheReferenceBuild) {
  const std::vector<double> x = arguments();
  ASSERT_GT(x.size(), 4096u) << "tests/omega/data/omega_reference.txt is missing";

  const std::string mine = std::string(POTABLE_BINARY_DIR) + "/omega_bits.txt";
  std::FILE *out = std::fopen(mine.c_str(), "w");
  ASSERT_TRUE(out) << "cannot write " << mine;
  Table got;
  for (const char *e : evaluators) {
    CallResult r = call(e, {row(x).get()});
    ASSERT_TRUE(succeeded(r)) << e;
    const std::vector<double> w = values(r.result());
    ASSERT_EQ(w.size(), x.size());
    for (size_t i = 0; i < x.size(); ++i) {
      got[{e, bits_of(x[i])}] = bits_of(w[i]);
      std::fprintf(out, "%s %016" PRIx64 " %016" PRIx64 "\n", e, bits_of(x[i]), bits_of(w[i]));
    }
  }
  ASSERT_EQ(std::fclose(out), 0);

  const std::string reference = POTABLE_OMEGA_BITS_REFERENCE;
  // The 64-bit build is the reference: it only writes the table the other
  // builds compare with.
  if (reference.empty()) return;
  const Table want = read_table(reference);
  ASSERT_EQ(want.size(), got.size()) << "the reference " << reference << " is missing or from other arguments";
  size_t differ = 0;
  for (const auto &kv : want) {
    auto it = got.find(kv.first);
    ASSERT_NE(it, got.end()) << kv.first.first << " at " << std::hex << kv.first.second << " is not in both";
    uint64_t expect = kv.second;
    const double arg = from_bits(kv.first.second);
    if (kv.first.first == "omegadown" && arg == 0) expect = bits_of(POTABLE_OMEGADOWN_AT_ZERO);
    if (!same_bits(from_bits(it->second), from_bits(expect)) && ++differ <= 10)
      ADD_FAILURE() << kv.first.first << "(" << std::hexfloat << arg << ") = " << from_bits(it->second)
                    << ", the reference build gives " << from_bits(expect);
  }
  EXPECT_EQ(differ, 0u) << "of " << want.size() << " results";
}

}  // namespace
