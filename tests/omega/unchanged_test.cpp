// SPDX-License-Identifier: BSD-3-Clause
// Away from the branch point the Lambert W results are those of the build
// before the branch-point paths came (they cover x below -0.35 for omegaup
// and omegadown, a below 1.0625 for omegadown_exparg), bit for bit.  The
// results over the reference file's arguments and over blocks of random
// arguments, all outside those ranges, are hashed per evaluator and set;
// tests/omega/data/omega_unchanged.txt holds that build's hashes, in the
// format of the table printed here.
//
// The arguments come from std::mt19937_64, whose sequence the standard
// fixes, mapped by this toolbox's own exp, so they are the same on every
// platform.
#include "harness.h"
#include "omega/engine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace om = potable::omega;

namespace {

constexpr int blocks = 4;
constexpr size_t block_size = 1 << 16;
const double bp = -0.36787944117144233;

double nan_warning(const char *, double) { return std::numeric_limits<double>::quiet_NaN(); }

struct Family {
  const char *name;
  om::Evaluator which;
  bool (*changed)(double);  // where the branch-point paths may give other bits
  // an argument from 64 random bits and a uniform u in [0, 1), by kind 0..3
  double (*argument)(int kind, uint64_t bits, double u);
};

using harness::bits_of;
using harness::from_bits;

bool near_x(double x) { return x > bp && x < -0.35; }

const Family families[] = {
    {"omegaup", om::Evaluator::up, near_x,
     [](int kind, uint64_t bits, double u) {
       switch (kind) {
         case 0: return from_bits(bits);
         case 1: return om::exp(-745 + 1455 * u);
         case 2: return -0.35 + 0.35 * u;
         default: return -1 + 2 * u;
       }
     }},
    {"omegaup_exparg", om::Evaluator::up_exparg, [](double) { return false; },
     [](int kind, uint64_t bits, double u) {
       switch (kind) {
         case 0: return from_bits(bits);
         case 1: return (bits & 1 ? -1 : 1) * om::exp(-20 + 730 * u);
         case 2: return -50 + 100 * u;
         default: return -4 + 42 * u;
       }
     }},
    {"omegadown", om::Evaluator::down, near_x,
     [](int kind, uint64_t bits, double u) {
       switch (kind) {
         case 0: return from_bits(bits);
         case 1: return -om::exp(-745 * u);
         case 2: return -0.35 + 0.33 * u;
         default: return -0.36 + 0.36 * u;
       }
     }},
    {"omegadown_exparg", om::Evaluator::down_exparg, [](double a) { return a > 1 && a < 1.0625; },
     [](int kind, uint64_t bits, double u) {
       switch (kind) {
         case 0: return from_bits(bits);
         case 1: return om::exp(-1 + 700 * u);
         case 2: return 1.0625 + 19 * u;
         default: return 1 + 0.2 * u;
       }
     }},
};

std::vector<double> evaluate(const Family &f, const std::vector<double> &x) {
  std::vector<double> w(x.size());
  auto warn = nan_warning;
  switch (f.which) {
    case om::Evaluator::up:
      om::evaluate_array<om::Evaluator::up>(x.data(), w.data(), x.size(), warn);
      break;
    case om::Evaluator::up_exparg:
      om::evaluate_array<om::Evaluator::up_exparg>(x.data(), w.data(), x.size(), warn);
      break;
    case om::Evaluator::down:
      om::evaluate_array<om::Evaluator::down>(x.data(), w.data(), x.size(), warn);
      break;
    case om::Evaluator::down_exparg:
      om::evaluate_array<om::Evaluator::down_exparg>(x.data(), w.data(), x.size(), warn);
      break;
  }
  return w;
}

// FNV-1a over the results' bits, in order.
std::string hash(const std::vector<double> &w) {
  uint64_t h = 0xcbf29ce484222325ULL;
  for (double v : w) {
    const uint64_t b = bits_of(v);
    for (int k = 0; k < 8; ++k) h = (h ^ ((b >> (8 * k)) & 0xff)) * 0x100000001b3ULL;
  }
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
  return text;
}

// The reference file's arguments of one evaluator.
std::vector<double> reference_arguments(const char *evaluator) {
  std::vector<double> x;
  std::ifstream in(std::string(POTABLE_SOURCE_DIR) + "/tests/omega/data/omega_reference.txt");
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string name, region, arg;
    fields >> name >> region >> arg;
    if (name == evaluator) x.push_back(std::strtod(arg.c_str(), nullptr));
  }
  return x;
}

// The sets of one evaluator: its reference arguments, then the random blocks,
// each without the arguments of the changed ranges and without zero (whose
// omegadown value is a build constant).
std::vector<std::pair<std::string, std::vector<double>>> argument_sets(const Family &f) {
  std::vector<std::pair<std::string, std::vector<double>>> sets;
  std::vector<double> ref;
  for (double x : reference_arguments(f.name))
    if (!f.changed(x)) ref.push_back(x);
  sets.emplace_back("reference", ref);
  std::mt19937_64 gen(static_cast<uint64_t>(f.which) + 1);
  for (int b = 0; b < blocks; ++b) {
    std::vector<double> x;
    while (x.size() < block_size) {
      const double u = static_cast<double>(gen() >> 11) * 0x1p-53;
      const uint64_t bits = gen();
      const double v = f.argument(static_cast<int>(x.size() % 4), bits, u);
      if (!f.changed(v) && v != 0) x.push_back(v);
    }
    sets.emplace_back("random" + std::to_string(b), x);
  }
  return sets;
}

std::map<std::string, std::string> recorded() {
  std::map<std::string, std::string> hashes;
  std::ifstream in(std::string(POTABLE_SOURCE_DIR) + "/tests/omega/data/omega_unchanged.txt");
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string name, set, h;
    fields >> name >> set >> h;
    hashes[name + " " + set] = h;
  }
  return hashes;
}

TEST(OmegaUnchanged, ResultsAwayFromTheBranchPointKeepTheirBits) {
  const auto want = recorded();
  EXPECT_FALSE(want.empty()) << "tests/omega/data/omega_unchanged.txt is missing";
  size_t count = 0;
  for (const Family &f : families)
    for (const auto &set : argument_sets(f)) {
      const std::string key = std::string(f.name) + " " + set.first, got = hash(evaluate(f, set.second));
      std::printf("%-26s %s  (%zu arguments)\n", key.c_str(), got.c_str(), set.second.size());
      auto it = want.find(key);
      if (it == want.end())
        ADD_FAILURE() << key << " is not recorded";
      else
        EXPECT_EQ(got, it->second) << key;
      count += set.second.size();
    }
  EXPECT_EQ(want.size(), sizeof families / sizeof families[0] * (blocks + 1));
  EXPECT_GT(count, 1000000u);
}

}  // namespace
