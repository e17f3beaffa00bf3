// SPDX-License-Identifier: BSD-3-Clause
// The embedded host and its loader: what the module tests stand on.
#include "harness.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "memory.h"

using namespace harness;

namespace {

TEST(Loader, HandsBackTheResultAndTheWarnings) {
  Array act = text("warn");
  CallResult r = call("host_probe", {act.get()}, 0);
  ASSERT_TRUE(succeeded(r));
  EXPECT_EQ(values(r.result()), std::vector<double>{1});
  ASSERT_EQ(r.warnings.size(), 2u);
  EXPECT_EQ(r.warnings[0].text, "first");
  EXPECT_EQ(r.warnings[1].text, "second");
}

TEST(Loader, ReportsErrorsWithIdentifierAndText) {
  Array act = text("error");
  CallResult r = call("host_probe", {act.get()});
  ASSERT_TRUE(raised(r, "probe:fail"));
  EXPECT_EQ(r.error_text, "failed with 7");
  EXPECT_EQ(r.result(), nullptr);

  Array plain = text("plainerror");
  CallResult p = call("host_probe", {plain.get()});
  EXPECT_TRUE(p.failed);
  EXPECT_EQ(p.error_id, "");
  EXPECT_EQ(p.error_text, "plain failure");
}

TEST(Loader, CatchesModulesThatStoreNoResultOrAnInput) {
  Array nothing = text("nothing"), alias = text("alias");
  EXPECT_TRUE(raised(call("host_probe", {nothing.get()}), "mexhost:noResult"));
  EXPECT_TRUE(raised(call("host_probe", {alias.get()}), "mexhost:foreignResult"));
}

TEST(Loader, NoticesAChangedInput) {
  Array act = text("scribble"), x = row({1, 2});
  mexhost::CallResult r = module("host_probe").call(1, {act.get(), x.get()});
  EXPECT_FALSE(r.inputs_intact);
}

TEST(Arrays, DeepCopySharesNothing) {
  Array s = record({{"T", row({1, 2, 3}).get()}, {"name", text("x").get()}});
  Array c(mxDuplicateArray(s.get()));
  EXPECT_TRUE(mexhost::same(s.get(), c.get()));
  mxGetPr(mxGetField(c.get(), 0, "T"))[1] = 5;
  EXPECT_EQ(values(mxGetField(s.get(), 0, "T"))[1], 2);
  EXPECT_FALSE(mexhost::same(s.get(), c.get()));
}

TEST(Arrays, ShapesClassesAndFlags) {
  std::vector<mwSize> d{2, 3, 4, 1};
  Array a(mxCreateNumericArray(4, d.data(), mxINT32_CLASS, mxREAL));
  EXPECT_EQ(dims(a.get()), (std::vector<size_t>{2, 3, 4}));
  EXPECT_EQ(mxGetN(a.get()), 12u);
  EXPECT_EQ(mxGetNumberOfElements(a.get()), 24u);
  EXPECT_EQ(mxGetClassID(a.get()), mxINT32_CLASS);
  for (int32_t v : int32_values(a.get())) EXPECT_EQ(v, 0);

  Array empty(mxCreateDoubleMatrix(0, 3, mxREAL));
  EXPECT_TRUE(mxIsEmpty(empty.get()));
  EXPECT_EQ(dims(empty.get()), (std::vector<size_t>{0, 3}));
  EXPECT_TRUE(mxIsSparse(sparse(2, 2).get()));
  EXPECT_TRUE(mxIsComplex(complex_doubles({2}).get()));
  EXPECT_TRUE(std::isnan(mxGetNaN()));
  Array flag = logical_scalar(true);
  EXPECT_EQ(mxGetScalar(flag.get()), 1.0);
}

// The huge-page request's arithmetic: which whole 2 MiB pages a block holds,
// and where faulting them in stops, on a simulated clock.
TEST(Memory, HugePagesAskedOnlyWhereWorthIt) {
  constexpr uintptr_t M = uintptr_t{1} << 20, base = uintptr_t{1} << 30;
  struct Span {
    uintptr_t data;
    size_t bytes;
    uintptr_t begin, end;  // equal: none
  } spans[] = {
      {base, 4 * M, base, base + 4 * M},                   // aligned: both pages
      {base + 16, 4 * M, base + 2 * M, base + 4 * M},      // a malloc header first: one
      {base + 16, 128 * M, base + 2 * M, base + 128 * M},  // a 2^24-cell result: 63
      {base, 4 * M - 1, 0, 0},                             // below 4 MiB: none asked
      {base + 1, 6 * M - 2, base + 2 * M, base + 4 * M},   // both ends cut
      {UINTPTR_MAX - 3 * M, 4 * M, 0, 0},                  // would wrap the address space
  };
  for (const Span &c : spans) {
    const potable::HugeSpan s = potable::huge_interior(c.data, c.bytes);
    EXPECT_EQ(s.end - s.begin, c.end - c.begin) << c.data << " + " << c.bytes;
    if (c.end > c.begin) {
      EXPECT_EQ(s.begin, c.begin) << c.data << " + " << c.bytes;
    }
  }

  // milliseconds each page's fault takes; 0.5 ms a page allowed on the whole
  struct Run {
    std::vector<double> ms;
    size_t had;
  } runs[] = {
      {{}, 0},
      {{0.05, 0.05, 0.05}, 3},
      {{5, 0.05, 0.05}, 1},  // the first slow: no more asked
      {{0.05, 0.05, 0.05, 0.05, 0.05, 0.05, 0.05, 0.05, 0.05, 0.05, 3, 5, 0.05},
       12},  // fast ones pay for one slow, not two
  };
  for (const Run &r : runs) {
    double now = 0;
    std::vector<size_t> faulted;
    const size_t had = potable::fault_while_worth(
        r.ms.size(), 0.5e-3,
        [&](size_t k) {
          faulted.push_back(k);
          now += 1e-3 * r.ms[k];
        },
        [&] { return now; });
    EXPECT_EQ(had, r.had) << r.ms.size() << " pages";
    ASSERT_EQ(faulted.size(), had);
    for (size_t k = 0; k < had; ++k) EXPECT_EQ(faulted[k], k);
  }
}

}  // namespace
