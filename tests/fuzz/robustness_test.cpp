// SPDX-License-Identifier: BSD-3-Clause
// Every module against thousands of hostile argument lists: each call must
// end in a result or in an error that names the module, and leave its
// inputs as they were.  Run under the sanitizers, this also catches any
// read or write outside an array.
#include "harness.h"
#include "inputs.h"

#include <cstdio>
#include <fstream>
#include <random>

namespace {

bool built(const std::string &name) {
  return std::ifstream(std::string(POTABLE_MODULE_DIR) + "/" + name + POTABLE_MODULE_SUFFIX).good();
}

class Robustness : public ::testing::TestWithParam<std::string> {};

TEST_P(Robustness, EveryCallEndsInAResultOrItsOwnError) {
  const std::string name = GetParam();
  ASSERT_TRUE(built(name)) << name << " is not built";
  mexhost::set_allocation_limit(size_t{256} << 20);
  std::mt19937 rng(std::hash<std::string>{}(name));
  std::vector<uint8_t> bytes(512);
  int results = 0, errors = 0;
  for (int trial = 0; trial < 4000; ++trial) {
    for (uint8_t &b : bytes) b = static_cast<uint8_t>(rng());
    fuzz::Bytes in(bytes.data(), bytes.size());
    fuzz::Call c = (trial % 4 == 0) ? fuzz::call(in) : fuzz::plausible(in, name);
    mexhost::CallResult r = harness::module(name).call(c.nlhs, c.pointers());
    std::string why;
    ASSERT_TRUE(fuzz::acceptable(name, r, &why)) << "trial " << trial << ": " << why;
    (r.failed ? errors : results) += 1;
  }
  for (size_t which = 0; which < 6; ++which) std::remove(fuzz::network_file_name(which).c_str());
  RecordProperty("results", results);
  // Both kinds of outcome must be reached, or the generator tests nothing.
  EXPECT_GT(results, 0);
  EXPECT_GT(errors, 0);
}

// Every module returns one result (factor_normalize, factor_argmax and
// jtree_propagate two):
// asking for more is its own error, before any argument is looked at, not
// the host's complaint about a missing one.
TEST_P(Robustness, ExtraOutputsAreRejected) {
  const std::string name = GetParam();
  harness::Array x = harness::scalar(1);
  const std::vector<const mxArray *> one = {x.get()}, three = {x.get(), x.get(), x.get()};
  const bool omega = name.rfind("omega", 0) == 0;  // exactly one input there
  const int outputs = name == "factor_normalize" || name == "factor_argmax" || name == "jtree_propagate" ? 2 : 1;
  EXPECT_TRUE(harness::raised(harness::call(name, omega ? one : three, outputs + 1), "potable:" + name + ":nargout"));
}

INSTANTIATE_TEST_SUITE_P(AllModules, Robustness, ::testing::ValuesIn(fuzz::modules()),
                         [](const auto &info) { return info.param; });

}  // namespace
