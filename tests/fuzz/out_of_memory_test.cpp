// SPDX-License-Identifier: BSD-3-Clause
// The modules that read, write, sample and compile networks hold memory
// while the host makes their results.  A host out of memory ends the call
// there without unwinding the module; here every creation of a call is
// refused in turn, each call must end in the host's own out-of-memory
// error, and the sanitizer build's leak check must find nothing held.
#include "embedded/arrays.h"
#include "harness.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define POTABLE_LEAK_CHECK 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define POTABLE_LEAK_CHECK 1
#endif
#if defined(POTABLE_LEAK_CHECK)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

// Three variables, one of three states, two parents for c: enough for a
// tree of two cliques and a table of every shape the value holds.
const char *const bif =
    "network tiny { }\n"
    "variable a { type discrete [ 2 ] { yes, no }; }\n"
    "variable b { type discrete [ 2 ] { on, off }; }\n"
    "variable c { type discrete [ 3 ] { lo, mid, hi }; }\n"
    "probability ( a ) { table 0.3, 0.7; }\n"
    "probability ( b | a ) { (yes) 0.9, 0.1; (no) 0.2, 0.8; }\n"
    "probability ( c | a, b ) { (yes, on) 0.1, 0.2, 0.7; (no, on) 0.3, 0.3, 0.4;\n"
    "  (yes, off) 0.5, 0.25, 0.25; (no, off) 0.6, 0.2, 0.2; }\n";

std::string temp_name(const char *what) {
  return std::string(::testing::TempDir()) + "potable_oom_" + what;
}

// Calls f with the n-th creation refused, n = 0, 1, ... until a call
// succeeds; each refused call must end in the host's error.  Returns the
// number of creations the successful call made.
template <class Call>
size_t refuse_each_creation(const std::string &name, Call f) {
  size_t n = 0;
  for (;; ++n) {
    mexhost::refuse_creation_after(n);
    mexhost::CallResult r = f();
    mexhost::refuse_creation_after(SIZE_MAX);
    if (!r.failed) break;
    EXPECT_EQ(r.error_id, "mexhost:outOfMemory") << name << ", creation " << n << ": " << r.error_text;
    if (r.error_id != "mexhost:outOfMemory" || n > 100000) break;
  }
#if defined(POTABLE_LEAK_CHECK)
  EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0) << name << " leaked when a creation was refused";
#endif
  return n;
}

TEST(OutOfMemory, EachCreationRefusedLeavesNothingHeld) {
  const std::string file = temp_name("net.bif"), out = temp_name("out.uai");
  std::ofstream(file) << bif;
  harness::Array path = harness::text(file.c_str()), out_path = harness::text(out.c_str());

  const auto read = [&] { return harness::call("network_read", {path.get()}); };
  mexhost::CallResult net = read();
  ASSERT_FALSE(net.failed) << net.error_text;
  const mxArray *value = net.result();

  harness::Array cases = harness::scalar(5), seed = harness::scalar(1);
  harness::Array evidence = harness::row({0, 2, 0}), vars = harness::row({1, 3});
  mexhost::CallResult jt = harness::call("jtree_compile", {value});
  ASSERT_FALSE(jt.failed) << jt.error_text;

  struct Case {
    const char *name;
    std::vector<const mxArray *> inputs;
    int nlhs;
  } cases_of[] = {
      {"network_read", {path.get()}, 1},
      {"network_write", {value, out_path.get()}, 1},
      {"network_sample", {value, cases.get(), seed.get()}, 1},
      {"jtree_compile", {value}, 1},
      {"jtree_propagate", {jt.result(), evidence.get()}, 2},
      {"jtree_marginal", {jt.result(), evidence.get(), vars.get()}, 1},
  };
  for (const Case &c : cases_of) {
    SCOPED_TRACE(c.name);
    const size_t made = refuse_each_creation(c.name, [&] { return harness::call(c.name, c.inputs, c.nlhs); });
    ::testing::Test::RecordProperty(c.name, static_cast<int>(made));
    // every module makes its result, so at least one creation was refused
    EXPECT_GT(made, 0u) << c.name;
  }
  std::remove(file.c_str());
  std::remove(out.c_str());
}

}  // namespace
