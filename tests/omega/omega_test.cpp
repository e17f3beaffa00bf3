// SPDX-License-Identifier: BSD-3-Clause
// The Lambert W modules through the loader (argument checks, shapes, range
// warnings, the documented values and hand-overs) and their shared unit
// directly (the lane widths against the scalar evaluators, the exponential
// and logarithm).
#include "harness.h"
#include "omega/engine.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

using namespace harness;
namespace om = potable::omega;

namespace {

const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();
const double dmax = std::numeric_limits<double>::max();
const double tiny = std::numeric_limits<double>::denorm_min();
// The double nearest to -1/e. The tests expect omegaup and omegadown to return exactly -1 here,
// and the next double below it to count as out of range.
const double bp = -0.36787944117144233;

// Each name is both the module passed to call() and the middle part of its error and warning
// identifiers, as in potable:omegaup:nargin.
const char *const modules[] = {"omegaup", "omegaup_exparg", "omegadown", "omegadown_exparg"};

// The neighbouring double towards +inf or -inf, whatever the sign: up(bp) is nearer zero and
// inside the domain, down(bp) is outside it.
double up(double x) { return std::nextafter(x, inf); }
double down(double x) { return std::nextafter(x, -inf); }

// The warnings of a scalar evaluator, as (name, argument).
struct Recorder {
  // Kept in call order, because the tests compare the order of the warnings as well as their
  // number.
  std::vector<std::pair<std::string, double>> seen;
  double operator()(const char *name, double x) {
    seen.emplace_back(name, x);
    return nan;
  }
};

// The arguments are compared by their bits since a NaN argument would fail == against itself, and
// == would not tell -0 from +0. The size check comes first so that indexing b by a's length stays
// in bounds.
bool same_warnings(const Recorder &a, const Recorder &b) {
  if (a.seen.size() != b.seen.size()) return false;
  for (size_t k = 0; k < a.seen.size(); ++k)
    if (a.seen[k].first != b.seen[k].first || !same_bits(a.seen[k].second, b.seen[k].second)) return false;
  return true;
}

// These four wrappers give each call a fresh Recorder and drop it, so what is left is a plain
// double-to-double function that check_monotone and scalar_of can use.
double scalar_up(double x) { Recorder r; return om::omegaup(x, r); }
double scalar_up_exparg(double a) { Recorder r; return om::omegaup_exparg(a, r); }
double scalar_down(double x) { Recorder r; return om::omegadown(x, r); }
double scalar_down_exparg(double a) { Recorder r; return om::omegadown_exparg(a, r); }

// Runs the whole vector as one row through the module. The check is EXPECT because an ASSERT
// cannot be used in a function that returns a value; a missing result comes back as an empty
// vector, which check_values then reports as a size mismatch.
std::vector<double> module_values(const char *m, const std::vector<double> &x) {
  CallResult r = call(m, {row(x).get()});
  EXPECT_TRUE(succeeded(r)) << m;
  return r.result() ? values(r.result()) : std::vector<double>();
}

// ---- argument checks ------------------------------------------------------------

TEST(OmegaGateway, TakesExactlyOneInput) {
  for (const char *m : modules) {
    SCOPED_TRACE(m);
    Array a = scalar(1), b = scalar(2);
    for (const std::vector<const mxArray *> &in : {std::vector<const mxArray *>{}, {a.get(), b.get()}}) {
      // with two inputs and two outputs the input count is the one reported
      for (int nlhs : {1, 2}) {
        CallResult r = call(m, in, nlhs);
        EXPECT_TRUE(raised(r, std::string("potable:") + m + ":nargin"));
        EXPECT_EQ(r.error_text, "takes 1 input argument.");
        EXPECT_EQ(r.result(), nullptr);
      }
    }
  }
}

TEST(OmegaGateway, OutputsOneResult) {
  for (const char *m : modules) {
    Array a = scalar(1);
    CallResult r = call(m, {a.get()}, 2);
    EXPECT_TRUE(raised(r, std::string("potable:") + m + ":nargout")) << m;
    EXPECT_EQ(r.error_text, "outputs one result.");
    EXPECT_EQ(r.result(), nullptr);
  }
}

// The refused inputs differ from a real full double array in class, in sparsity or in being
// complex. The empty single shows that the class is checked even when there is no element to
// evaluate.
TEST(OmegaGateway, RejectsEveryArgumentButARealFullDoubleArray) {
  std::vector<std::pair<const char *, Array>> wrong;
  wrong.emplace_back("single", numeric({1, 1}, mxSINGLE_CLASS));
  wrong.emplace_back("int8", numeric({2, 2}, mxINT8_CLASS));
  wrong.emplace_back("int32", numeric({1, 3}, mxINT32_CLASS));
  wrong.emplace_back("uint64", numeric({1, 1}, mxUINT64_CLASS));
  wrong.emplace_back("logical", logical_scalar(true));
  wrong.emplace_back("char", text("1"));
  wrong.emplace_back("cell", cell(1, 1));
  wrong.emplace_back("struct", record({{"x", scalar(1).get()}}));
  wrong.emplace_back("sparse", sparse(2, 2));
  wrong.emplace_back("complex", complex_doubles({1, 2}));
  wrong.emplace_back("empty single", numeric({0, 0}, mxSINGLE_CLASS));
  for (const char *m : modules)
    for (auto &w : wrong) {
      SCOPED_TRACE(std::string(m) + " with " + w.first);
      CallResult r = call(m, {w.second.get()});
      EXPECT_TRUE(raised(r, std::string("potable:") + m + ":notRealDouble"));
      EXPECT_EQ(r.error_text, "1st arg must be a real non-sparse matrix.");
      // A refused argument must raise the error alone, with no range warning before it.
      EXPECT_TRUE(r.warnings.empty());
    }
}

// ---- shapes -------------------------------------------------------------------------

double scalar_of(const std::string &m, double x) {
  // A name that is none of the first three falls through to omegadown_exparg, so callers must pass
  // one of the names in modules.
  if (m == "omegaup") return scalar_up(x);
  if (m == "omegaup_exparg") return scalar_up_exparg(x);
  if (m == "omegadown") return scalar_down(x);
  return scalar_down_exparg(x);
}

TEST(OmegaGateway, ResultKeepsTheArgumentsShape) {
  const std::vector<std::vector<size_t>> shapes = {{0, 3}, {0, 0}, {3, 0, 2}, {1, 1}, {5, 1}, {2, 3, 4}, {2, 1, 3, 2}};
  for (const char *m : modules)
    for (const auto &d : shapes) {
      // A zero in any dimension makes n zero, so {3, 0, 2} tests an empty array whose shape must
      // still come back.
      size_t n = 1;
      for (size_t k : d) n *= k;
      std::vector<double> x(n);
      // For 24 elements omegadown gets -0.014 down to -0.336, between -1/e and 0, and the others
      // get 1.5 up to 7.25, which also satisfies the lower limit of 1 for omegadown_exparg.
      // Distinct values make a misplaced result visible.
      for (size_t i = 0; i < n; ++i)  // distinct, all in the domain
        x[i] = m == std::string("omegadown") ? -0.35 * static_cast<double>(i + 1) / static_cast<double>(n + 1)
                                             : 1.5 + 0.25 * static_cast<double>(i);
      CallResult r = call(m, {doubles(d, x).get()});
      ASSERT_TRUE(succeeded(r)) << m;
      // The host drops trailing dimensions of 1 after the second: a 2x3x1 argument would be
      // expected back as 2x3, while 5x1 keeps its 1.
      std::vector<size_t> want = d;
      while (want.size() > 2 && want.back() == 1) want.pop_back();
      EXPECT_EQ(dims(r.result()), want) << m;
      EXPECT_EQ(mxGetClassID(r.result()), mxDOUBLE_CLASS);
      EXPECT_FALSE(mxIsComplex(r.result()));
      EXPECT_TRUE(r.warnings.empty());
      const std::vector<double> got = values(r.result());
      for (size_t i = 0; i < n; ++i) EXPECT_TRUE(same_bits(got[i], scalar_of(m, x[i]))) << m << " at " << i;
    }
}

// With nlhs 0 the host still has room for one output, which it shows as ans, so the module must
// fill it. The arguments 2 and 3 are out of range for omegadown; the call has to succeed there
// too, since range problems are warnings and not errors.
TEST(OmegaGateway, StoresTheResultWhenNoOutputIsRequested) {
  for (const char *m : modules) {
    CallResult r = call(m, {row({2, 3}).get()}, 0);
    ASSERT_TRUE(succeeded(r)) << m;
    ASSERT_NE(r.result(), nullptr);
    EXPECT_EQ(dims(r.result()), (std::vector<size_t>{1, 2}));
  }
}

// ---- range warnings -------------------------------------------------------------------

struct WarnCase {
  const char *module;
  std::vector<double> x;
  // An empty list means that no warning may appear, even if some results are NaN.
  std::vector<const char *> texts;  // one per out-of-range element, in storage order
};

// The texts show the argument to twelve significant digits, so 123456.78901234 appears as
// 123456.789012, and the double just below 1 appears as 1 although it is out of range. In-range
// elements such as bp, -0.1 and -0.0 sit between the others to show that they add no warning.
const WarnCase warn_cases[] = {
    {"omegaup", {1, -0.5, 2, nan, -inf, bp, down(bp), 0.1}, {"Argument to omegaup out of range: -0.5",
      "Argument to omegaup out of range: nan", "Argument to omegaup out of range: -inf",
      "Argument to omegaup out of range: -0.367879441171"}},
    {"omegadown", {0.5, -0.5, -0.1, inf, -inf, nan, 1e20, 1.25e-5, -0.0, 123456.78901234},
     {"Argument to omegadown out of range: 0.5", "Argument to omegadown out of range: -0.5",
      "Argument to omegadown out of range: inf", "Argument to omegadown out of range: -inf",
      "Argument to omegadown out of range: nan", "Argument to omegadown out of range: 1e+20",
      "Argument to omegadown out of range: 1.25e-05", "Argument to omegadown out of range: 123456.789012"}},
    {"omegadown_exparg", {2, 0.5, -inf, nan, 1, down(1.0)},
     {"Argument to omegadown_exparg out of range: 0.5", "Argument to omegadown_exparg out of range: -inf",
      "Argument to omegadown_exparg out of range: nan", "Argument to omegadown_exparg out of range: 1"}},
    // every real argument is in range, and NaN and -inf give NaN silently
    {"omegaup_exparg", {nan, -inf, inf, -dmax, dmax}, {}},
};

TEST(OmegaWarnings, OnePerOutOfRangeElementInStorageOrderWithNaNInItsPlace) {
  for (const WarnCase &c : warn_cases) {
    SCOPED_TRACE(c.module);
    CallResult r = call(c.module, {row(c.x).get()});
    ASSERT_TRUE(succeeded(r));
    ASSERT_EQ(r.warnings.size(), c.texts.size());
    for (size_t k = 0; k < c.texts.size(); ++k) {
      EXPECT_EQ(r.warnings[k].text, c.texts[k]);
      // A host without message identifiers leaves the id empty, so the expected id depends on the
      // build.
      EXPECT_EQ(r.warnings[k].id, POTABLE_HOST_HAS_IDENTIFIERS ? std::string("potable:") + c.module + ":outOfRange" : "");
    }
    // the NaNs sit where the scalar evaluator puts them, and the others agree too
    const std::vector<double> got = values(r.result());
    size_t nans = 0;
    for (size_t i = 0; i < c.x.size(); ++i) {
      const double want = scalar_of(c.module, c.x[i]);
      // Two NaNs are accepted even if their bits differ, as sign and payload carry no meaning
      // here; other results must match bit for bit.
      EXPECT_TRUE(same_bits(got[i], want) || (std::isnan(got[i]) && std::isnan(want))) << "element " << i;
      nans += std::isnan(got[i]);
    }
    // With texts, the NaN count must equal the warning count, so an element cannot turn into NaN
    // unreported. The omegaup_exparg row has NaN results without warnings and is left out of this
    // count.
    if (!c.texts.empty()) {
      EXPECT_EQ(nans, c.texts.size());
    }
  }
}

TEST(OmegaWarnings, KeepStorageOrderAcrossALongArray) {
  // out-of-range elements far apart, with refinements of different lengths
  // in between that finish out of order
  std::vector<double> x(1000);
  // The seed is fixed, but the standard does not fix how uniform_real_distribution maps the bits,
  // so the values can differ between libraries. The test needs no more than that they are positive
  // and finite.
  std::mt19937_64 gen(7);
  for (double &v : x) v = std::exp(std::uniform_real_distribution<double>(-700, 700)(gen));
  // Both ends of the array, two pairs of neighbours and a lone element in the middle.
  const std::vector<size_t> bad = {0, 3, 127, 128, 500, 998, 999};
  // The bad arguments are -1, -2 and so on to -7, all different, so each text identifies its
  // element: x[500], the fifth, is -5 and must give the fifth warning.
  for (size_t k = 0; k < bad.size(); ++k) x[bad[k]] = -1.0 - static_cast<double>(k);
  CallResult r = call("omegaup", {row(x).get()});
  ASSERT_TRUE(succeeded(r));
  ASSERT_EQ(r.warnings.size(), bad.size());
  const std::vector<double> got = values(r.result());
  for (size_t k = 0; k < bad.size(); ++k) {
    EXPECT_EQ(r.warnings[k].text, "Argument to omegaup out of range: " + std::to_string(-1 - static_cast<int>(k)));
    EXPECT_TRUE(std::isnan(got[bad[k]]));
  }
}

// ---- values ---------------------------------------------------------------------------

struct ValueCase {
  const char *what;
  double x;
  double want;
  double ulps;  // 0: the bits exactly
};

// An ulp is the gap from |want| to the next larger double, 2^-52 for a want of 1. Cases that
// expect NaN or an infinity must use 0 ulps, because the subtraction would give NaN and the
// comparison would fail.
bool close_to(double got, double want, double ulps) {
  if (ulps == 0) return same_bits(got, want);
  return std::fabs(got - want) <= ulps * (std::nextafter(std::fabs(want), inf) - std::fabs(want));
}

// All cases go through the module in one call, so result i belongs to case i. The size assertion
// must stay ahead of the loop that indexes the results.
void check_values(const char *module, const std::vector<ValueCase> &cases) {
  std::vector<double> x;
  for (const ValueCase &c : cases) x.push_back(c.x);
  const std::vector<double> got = module_values(module, x);
  ASSERT_EQ(got.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i)
    EXPECT_TRUE(close_to(got[i], cases[i].want, cases[i].ulps))
        << module << ": " << cases[i].what << ": got " << got[i] << ", want " << cases[i].want;
}

TEST(OmegaValues, Omegaup) {
  // A tolerance of 0 also checks the sign of zero, which is how the -0 case can demand +0.
  check_values("omegaup", {
                              {"+0", 0.0, 0.0, 0},
                              {"-0 gives +0", -0.0, 0.0, 0},
                              {"branch point: exactly -1", bp, -1.0, 0},
                              {"-0.1", -0.1, -0.11183255915896297, 2},
                              {"1: the omega constant, unrefined", 1.0, 0.5671432904097838, 0},
                              {"e", 2.718281828459045, 1.0, 1},
                              {"10", 10.0, 1.7455280027406994, 2},
                              {"1e300, through omegaup_exparg", 1e300, 684.2472086297608, 2},
                              {"largest double: finite", dmax, 703.2270331047702, 2},
                              {"smallest subnormal", tiny, tiny, 0},
                              {"+inf: NaN", inf, nan, 0},
                          });
  // Near the branch point W0 is about -1 + sqrt(2(ex + 1)), so one step of x has a large effect:
  // up(bp) lies about 4.3e-17 above -1/e, which gives about -1 + 1.5e-8. The bounds require a move
  // off -1, but by no more than that order.
  const double above = module_values("omegaup", {up(bp)})[0];
  EXPECT_GT(above, -1.0);
  EXPECT_LT(above, -1.0 + 1e-7);
}

TEST(OmegaValues, OmegaupExparg) {
  // The result w is W0(e^-a), which satisfies w + ln w = -a. At a = -1000 the value e^1000 is too
  // large for a double, yet w is 993.099..., since its logarithm is 6.901 and the two add up to
  // 1000.
  check_values("omegaup_exparg", {
                                     {"0: the omega constant", 0.0, 0.5671432904097838, 0},
                                     {"-0: the omega constant", -0.0, 0.5671432904097838, 0},
                                     {"-1: W0(e) = 1", -1.0, 1.0, 1},
                                     {"1: W0(1/e)", 1.0, 0.2784645427610738, 2},
                                     {"36.9, through omegaup", 36.9, 9.430476078526807e-17, 2},
                                     {"37: e^-37 less its square", 37.0, 8.533047625744065e-17, 0},
                                     {"1000: e^-1000 is 0", 1000.0, 0.0, 0},
                                     {"+inf: e^-inf is 0", inf, 0.0, 0},
                                     {"-3: W0(e^3), Newton", -3.0, 2.207940031569323, 2},
                                     {"-1000", -1000.0, 993.0991694723891, 2},
                                     {"-1e300: finite, 1e300 to double precision", -1e300, 1e300, 1},
                                     {"-largest double: finite", -dmax, dmax, 1},
                                     {"NaN", nan, nan, 0},
                                 });
}

TEST(OmegaValues, Omegadown) {
  // The value at zero is a build constant, so both zeros are compared with the macro and not with
  // a literal.
  check_values("omegadown", {
                                {"0: the value at zero", 0.0, POTABLE_OMEGADOWN_AT_ZERO, 0},
                                {"-0: the value at zero", -0.0, POTABLE_OMEGADOWN_AT_ZERO, 0},
                                {"branch point: exactly -1", bp, -1.0, 0},
                                {"-0.3", -0.3, -1.7813370234216277, 2},
                                {"-0.1", -0.1, -3.577152063957297, 2},
                                {"-0.02, the logarithmic start", -0.02, -5.6423179749764945, 2},
                                {"-1e-300, refined", -1e-300, -697.3227762954601, 2},
                                {"-1e-305, through omegadown_exparg", -1e-305, -708.8521002646615, 2},
                                {"smallest negative subnormal", -tiny, -751.0615595398791, 2},
                            });
  // The mirror image of the omegaup check: W-1 leaves -1 downwards by about 1.5e-8 at the first
  // double above bp.
  const double above = module_values("omegadown", {up(bp)})[0];
  EXPECT_LT(above, -1.0);
  EXPECT_GT(above, -1.0 - 1e-7);
  // the two starts meet at -0.02
  const std::vector<double> side = module_values("omegadown", {down(-0.02), -0.02, up(-0.02)});
  // One step of x at -0.02 moves W-1 by about 2e-16, a quarter of an ulp of 5.64, so both
  // neighbours can be compared with the value at -0.02 itself. A bad join between the two starts
  // would show as a larger gap. The middle element is already covered by the table.
  EXPECT_TRUE(close_to(side[0], -5.6423179749764945, 4));
  EXPECT_TRUE(close_to(side[2], -5.6423179749764945, 4));
}

TEST(OmegaValues, OmegadownExparg) {
  // The result is w = -W-1(-e^-a), positive, with w - ln w = a: for a = 2, 3.1462 less its
  // logarithm 1.1462 is 2. At 7e17 doubles are 128 apart and ln w is about 41, less than half of
  // that, so a + ln w rounds back to a.
  check_values("omegadown_exparg", {
                                       {"1: exactly 1", 1.0, 1.0, 0},
                                       {"2, through omegadown", 2.0, 3.1461932206205825, 2},
                                       {"20, Newton", 20.0, 23.141633302801036, 2},
                                       {"700", 700.0, 706.5604087026486, 2},
                                       {"6e17, still Newton", 6e17, 6e17, 1},
                                       {"7e17 unchanged", 7e17, 7e17, 0},
                                       {"+inf unchanged", inf, inf, 0},
                                   });
}

TEST(OmegaValues, ValueAtZeroIsMinusInfinityOnLinux) {
#if !defined(_WIN32)
  // This branch runs on every platform that does not define _WIN32, not just Linux. Minus infinity
  // is the limit of W-1 as x rises to 0.
  EXPECT_EQ(om::value_at_zero, -inf);
#else
  EXPECT_EQ(om::value_at_zero, -1e100);
#endif
}

// ---- regions and hand-overs --------------------------------------------------------------

// Every region end of the kernels and every hand-over to a partner, with
// ten doubles on each side: W0 rises and W-1 falls with x (omegaup_exparg
// falls and omegadown_exparg rises with a), so a region whose kernel is off
// by more than the rounding shows as a step against the direction.  (Their
// accuracy is the accuracy test's.)
std::vector<double> around(double x) {
  // The result holds 21 doubles in rising order, x in the middle. The argument must be more than
  // ten doubles below the largest double: once hi became infinite, t would stay at infinity and
  // the loop would not end, which is why the omegaup list uses dmax / 2.
  std::vector<double> v;
  double lo = x, hi = x;
  for (int k = 0; k < 10; ++k) lo = down(lo), hi = up(hi);
  for (double t = lo; t <= hi; t = up(t)) v.push_back(t);
  return v;
}

// Compares each result with the one before it, rising for a positive direction and falling
// otherwise. Equal results pass, since neighbouring arguments often round to the same value. A NaN
// fails either comparison, so an argument that leaves the domain is caught as well.
template <class F>
void check_monotone(const char *name, double x, F f, int direction) {
  const std::vector<double> v = around(x);
  for (size_t k = 1; k < v.size(); ++k) {
    const double a = f(v[k - 1]), b = f(v[k]);
    EXPECT_TRUE(direction > 0 ? a <= b : a >= b) << name << " at " << std::hexfloat << v[k - 1] << ", " << v[k]
                                                 << ": " << a << ", " << b;
  }
}

TEST(OmegaRegions, MonotoneAcrossEveryRegionEndAndHandOver) {
  const double e40 = std::exp(40.0), e700 = std::exp(-700.0);
  for (double x : {-0.35, -0.2, -0x1p-14, 0x1p-14, 0.5, e40, 1e300, dmax / 2})
    check_monotone("omegaup", x, scalar_up, 1);
  for (double a : {745.2, 37.0, 10.0, 0.69314718055994531, -3.0, -0x1p20, -0x1p60, 1e-300, -1e-300})
    check_monotone("omegaup_exparg", a, scalar_up_exparg, -1);
  // the ends of the fits in ln x, and of those in -a
  for (size_t k = 0; k < std::size(om::w0_exp_ends); ++k) {
    // The same ends are checked through both modules.
    check_monotone("omegaup", om::w0_exp_ends[k], scalar_up, 1);
    // The partner argument is a = -ln x, hence the sign. The loop takes its bound from
    // w0_exp_ends, so ln_w0_exp_ends needs at least as many entries.
    check_monotone("omegaup_exparg", -om::ln_w0_exp_ends[k], scalar_up_exparg, -1);
  }
  for (double x : {-0.35, -0.2, -0.02, -e700, -1e-300, -2.2250738585072014e-308})
    check_monotone("omegadown", x, scalar_down, -1);
  // The end of the domain at 1 cannot join this list: around() would also produce ten doubles
  // below it, which are out of range and give NaN.
  for (double a : {1.0625, 1.6094379124341003, 20.0, 0x1p20, 6e17 / 2})
    check_monotone("omegadown_exparg", a, scalar_down_exparg, 1);
}

TEST(OmegaRegions, HandOversNeverComeBackOutOfRange) {
  // omegadown_exparg from 1.0625 hands -e^-a to omegadown, which must find
  // it inside its domain and away from the branch point, where omegadown
  // would take the distance of its rounded argument from -1/e
  EXPECT_GT(-om::exp(-1.0625), -0.35);
  // One recorder serves all the calls and the results are dropped: what matters is that no partner
  // reports an argument the caller never passed. For a = 1.0625 the value handed on is about
  // -0.3456, just inside the -0.35 limit checked above.
  Recorder rec;
  // The arguments sit just inside the domain and on the inner side of the thresholds, such as
  // down(20.0) and down(37.0).
  for (double a : {up(1.0), up(up(1.0)), 1.0625, 1.5, down(20.0)}) om::omegadown_exparg(a, rec);
  for (double a : {down(37.0), up(-3.0)}) om::omegaup_exparg(a, rec);
  EXPECT_TRUE(rec.seen.empty());
}

// ---- the lane widths -----------------------------------------------------------------------

std::vector<double> spread(om::Evaluator e) {
  // The fixed seed makes a failure repeatable on the same library.
  std::mt19937_64 gen(11);
  std::uniform_real_distribution<double> u(0, 1);
  std::vector<double> x;
  for (int i = 0; i < 3000; ++i) {
    const double v = u(gen);
    switch (e) {
      case om::Evaluator::up:
        // A third of the arguments lie between the branch point and 0, the rest between e^-700 and
        // e^700, evenly spread in the exponent.
        x.push_back(i % 3 == 0 ? bp * v : std::exp(-700 + 1400 * v));
        break;
      case om::Evaluator::up_exparg:
        // Odd i gives -40 to 40, which covers the thresholds at 37 and -3; even i gives -1 down to
        // -e^700.
        x.push_back(i % 2 ? -40 + 80 * v : -std::exp(700 * v));
        break;
      case om::Evaluator::down:
        // A v below 1/744 puts the second form under -1/e, so an occasional out-of-range element
        // may turn up among the ordinary ones.
        x.push_back(i % 3 == 0 ? bp * v : -std::exp(-744 * v));
        break;
      case om::Evaluator::down_exparg:
        // Every fifth argument is within 0.1 of the domain's end at 1. Of the others, odd i covers
        // 1 to 31 and even i reaches e^45, about 3.5e19, well past the 6e17 threshold.
        x.push_back(i % 5 == 0 ? 1 + 0.1 * v : i % 2 ? 1 + 30 * v : std::exp(45 * v));
        break;
    }
  }
  // the special arguments and the thresholds in among them, once in a
  // block and once each after a run of 0 to 8 common arguments, so that
  // they fall at every lane of a vector of kinds
  const double specials[] = {0.0, -0.0, 1.0, -1.0, bp, up(bp), down(bp), nan, inf, -inf, tiny, -tiny, dmax, -dmax,
                             37.0, -3.0, 20.0, 6e17, up(6e17), -0.02, std::exp(40.0), 0.5, -0.5, -0.35, down(-0.35),
                             up(1.0), 1.0625, down(1.0625)};
  // Inserting at the middle each time keeps the specials together in one block.
  for (double s : specials) x.insert(x.begin() + static_cast<long>(x.size() / 2), s);
  // k is increased before at, so the steps are 2, 3, up to 9, then 1, which leaves 1 to 8 common
  // arguments between specials and then none. Nine steps advance 45 places, an odd number, so the
  // next cycle meets other lanes. With 28 specials and 36 insertions, the index wraps and the
  // first eight are used twice.
  for (size_t k = 0, at = 100; k < 9 * 4; ++k, at += k % 9 + 1)
    x.insert(x.begin() + static_cast<long>(at), specials[k % std::size(specials)]);
  return x;
}

// Takes the scalar evaluator's results and warnings as the truth and holds every available lane
// width to them. x must have at least 200 elements, because the short-array checks read its first
// 200.
template <om::Evaluator E>
void check_widths(const std::vector<double> &x) {
  // the scalar evaluator, one element after another
  Recorder scalar_rec;
  std::vector<double> want(x.size());
  for (size_t i = 0; i < x.size(); ++i) want[i] = om::evaluate<E>(x[i], scalar_rec);
  for (int lanes : {1, 2, 4, 8}) {
    // A width above widest_lanes() is skipped, so how much is tested depends on the machine and
    // the build.
    if (lanes > om::widest_lanes()) continue;
    SCOPED_TRACE(lanes);
    Recorder rec;
    std::vector<double> got(x.size());
    om::evaluate_array<E>(x.data(), got.data(), x.size(), rec, lanes);
    EXPECT_TRUE(same_doubles(got, want));
    // Elements may finish out of order in the lanes, but their warnings must still come in storage
    // order with the same arguments.
    EXPECT_TRUE(same_warnings(rec, scalar_rec));
    // in place
    std::vector<double> inplace = x;
    // Input and output share one buffer here, so an element has to be read before a result
    // overwrites its place.
    Recorder rec2;
    om::evaluate_array<E>(inplace.data(), inplace.data(), inplace.size(), rec2, lanes);
    EXPECT_TRUE(same_doubles(inplace, want));
    // short arrays, and an array shorter than one round
    for (size_t n : {size_t{1}, size_t{3}, size_t{17}, size_t{200}}) {
      Recorder rec3;
      std::vector<double> part(n);
      om::evaluate_array<E>(x.data(), part.data(), n, rec3, lanes);
      // The expected values are a prefix of the full run: a result may depend on its own argument,
      // not on the array's length or the neighbours.
      EXPECT_TRUE(same_doubles(part, std::vector<double>(want.begin(), want.begin() + static_cast<long>(n))));
    }
  }
}

TEST(OmegaLanes, EverySSE2BuildRunsAtLeastTwoLanes) {
#if defined(__SSE2__)
  EXPECT_GE(om::widest_lanes(), 2);
#else
  GTEST_SKIP() << "no SSE2 in this build";
#endif
}

// The arguments of the accuracy reference for one evaluator: the hard cases
// among them take the slow path.
std::vector<double> reference_arguments(const std::string &evaluator) {
  std::vector<double> x;
  std::ifstream in(std::string(POTABLE_SOURCE_DIR) + "/tests/omega/data/omega_reference.txt");
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string name, region, arg;
    // A line with fewer than three fields fails the extraction and a comment line does not match
    // an evaluator's name, so both are passed over. A missing file gives an empty vector, which
    // the caller's size assertion reports.
    if (fields >> name >> region >> arg && name == evaluator) x.push_back(std::strtod(arg.c_str(), nullptr));
  }
  return x;
}

// The arguments as drawn, kinds mixed in every scan; and with the reference's
// sorted (NaN last), in long runs of one kind that go straight through their
// kernel, the slow path's elements among them, while the few elements of
// other kinds wait across scans.
template <om::Evaluator E>
void check_widths(const char *evaluator) {
  // This overload builds the arguments and calls the vector overload twice, first in drawn order
  // and then sorted. The name must be the one the reference file uses for E.
  std::vector<double> x = spread(E);
  check_widths<E>(x);
  const std::vector<double> ref = reference_arguments(evaluator);
  ASSERT_GT(ref.size(), 1000u) << evaluator;
  x.insert(x.end(), ref.begin(), ref.end());
  // Plain < is not a valid ordering for std::sort once NaN is present. Here a number sorts before
  // NaN, NaN never sorts before a number, and two NaNs are equivalent.
  std::sort(x.begin(), x.end(), [](double a, double b) { return std::isnan(b) ? !std::isnan(a) : a < b; });
  check_widths<E>(x);
}

TEST(OmegaLanes, EveryWidthGivesTheScalarEvaluatorsBitsAndWarnings) {
  check_widths<om::Evaluator::up>("omegaup");
  check_widths<om::Evaluator::up_exparg>("omegaup_exparg");
  check_widths<om::Evaluator::down>("omegadown");
  check_widths<om::Evaluator::down_exparg>("omegadown_exparg");
}

// ---- exponential and logarithm ---------------------------------------------------------------

double ulps_from(double got, double want) {
  // Equal bits return 0 before any arithmetic, since for two equal infinities the difference would
  // be NaN. For a want of 0 the unit is the smallest subnormal, so a result of that size counts as
  // one ulp.
  if (same_bits(got, want)) return 0;
  const double u = std::nextafter(std::fabs(want), inf) - std::fabs(want);
  return std::fabs(got - want) / u;
}

TEST(OmegaElementary, ExpAndLogWithinAnUlpOfTheLibrary) {
  std::mt19937_64 gen(3);
  double worst_exp = 0, worst_log = 0;
  for (int i = 0; i < 200000; ++i) {
    // These limits keep e^x above zero and finite, with subnormal results at the low end.
    const double x = std::uniform_real_distribution<double>(-745, 709.7)(gen);
    worst_exp = std::max(worst_exp, ulps_from(om::exp(x), std::exp(x)));
    // Drawing the exponent evenly gives the logarithm arguments of every magnitude, from
    // subnormals to near the largest double.
    const double y = std::exp(std::uniform_real_distribution<double>(-744, 709)(gen));
    worst_log = std::max(worst_log, ulps_from(om::log(y), std::log(y)));
    // Around 1, from 0.7 to 1.4, the logarithm passes through zero, so a small absolute error is
    // many ulps; random magnitudes would rarely land there.
    const double z = 1 + std::uniform_real_distribution<double>(-0.3, 0.4)(gen);
    worst_log = std::max(worst_log, ulps_from(om::log(z), std::log(z)));
  }
  EXPECT_LE(worst_exp, 1.0);
  EXPECT_LE(worst_log, 1.0);
  // The pairs straddle the limits of the exponential: e^709.78 is finite and e^709.79 overflows to
  // infinity, e^-745.1 is the smallest subnormal and e^-745.2 rounds to 0.
  for (double x : {0.0, -0.0, 1.0, -1.0, 709.78, 709.79, -745.1, -745.2, inf, -inf})
    EXPECT_LE(ulps_from(om::exp(x), std::exp(x)), 1.0) << x;
  EXPECT_TRUE(std::isnan(om::exp(nan)));
  // Covers subnormal arguments, infinity and both zeros, where the logarithm is -inf and must
  // match the library exactly.
  for (double x : {1.0, 2.0, 0.5, tiny, 1e-310, dmax, inf, 0.0, -0.0})
    EXPECT_LE(ulps_from(om::log(x), std::log(x)), 1.0) << x;
  for (double x : {-1.0, -inf, nan}) EXPECT_TRUE(std::isnan(om::log(x))) << x;
}

}  // namespace
