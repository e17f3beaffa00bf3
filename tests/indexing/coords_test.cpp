// SPDX-License-Identifier: BSD-3-Clause
// offset_to_coords and coords_to_offset: the documented cases, the kernels'
// arithmetics and paths against one another and a slow reference, round
// trips over random shapes, a huge table, and every rejected input.
#include "harness.h"
#include "indexing/coords.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>

using namespace harness;

namespace {

// A warning's identifier as this host reports it: none where the host
// knows no identifiers (the text alone reaches the user).
std::string reported(const std::string &id) { return POTABLE_HOST_HAS_IDENTIFIERS ? id : std::string(); }

const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

// Subscripts of one 0-based cell by repeated division: the slow reference.
std::vector<double> reference_coords(const std::vector<double> &sizes, int64_t cell) {
  std::vector<double> u;
  for (double s : sizes) {
    u.push_back(static_cast<double>(cell % static_cast<int64_t>(s) + 1));
    cell /= static_cast<int64_t>(s);
  }
  return u;
}

// The k x n matrix of reference subscripts, column-major.
std::vector<double> reference_matrix(const std::vector<double> &sizes, const std::vector<double> &index) {
  const size_t k = index.size(), n = sizes.size();
  std::vector<double> out(k * n);
  for (size_t j = 0; j < k; ++j) {
    const std::vector<double> u = reference_coords(sizes, static_cast<int64_t>(index[j]) - 1);
    for (size_t i = 0; i < n; ++i) out[i * k + j] = u[i];
  }
  return out;
}

// ---- documented cases --------------------------------------------------------

struct ToCoords {
  const char *name;
  std::vector<double> sizes;
  std::vector<size_t> index_dims;
  std::vector<double> index;
  std::vector<size_t> want_dims;
  std::vector<double> want;  // column-major
};

const ToCoords to_coords_cases[] = {
    {"three indices, general", {2, 3, 2}, {1, 3}, {1, 6, 12}, {3, 3}, {1, 2, 2, 1, 3, 3, 1, 1, 2}},
    {"one index gives a row", {2, 3, 2}, {1, 1}, {6}, {1, 3}, {2, 3, 1}},
    {"two-state: 5 has bits 0 and 2", {2, 2, 2}, {1, 1}, {6}, {1, 3}, {2, 1, 2}},
    {"mixed: the one-state dimension is all ones", {2, 1, 2}, {1, 4}, {1, 2, 3, 4}, {4, 3},
     {1, 2, 1, 2, 1, 1, 1, 1, 1, 1, 2, 2}},
    {"index 1 is all ones", {4, 5, 3}, {1, 1}, {1}, {1, 3}, {1, 1, 1}},
    {"index N is the sizes", {4, 5, 3}, {1, 1}, {60}, {1, 3}, {4, 5, 3}},
    {"a matrix of indices is read in storage order", {2, 3}, {2, 2}, {1, 2, 3, 6}, {4, 2}, {1, 2, 1, 2, 1, 1, 2, 3}},
    {"a single one-state dimension", {1}, {1, 3}, {1, 1, 1}, {3, 1}, {1, 1, 1}},
    {"no indices", {2, 3, 2}, {0, 0}, {}, {0, 3}, {}},
    {"no indices in a 1x0 row", {2, 3}, {1, 0}, {}, {0, 2}, {}},
    {"sizes of any shape", {2, 3}, {1, 2}, {5, 2}, {2, 2}, {1, 2, 3, 1}},
};

TEST(OffsetToCoords, DocumentedCases) {
  for (const ToCoords &c : to_coords_cases) {
    SCOPED_TRACE(c.name);
    Array sizes = std::string(c.name) == "sizes of any shape" ? col(c.sizes) : row(c.sizes);
    Array index = doubles(c.index_dims, c.index);
    CallResult r = call("offset_to_coords", {sizes.get(), index.get()});
    ASSERT_TRUE(succeeded(r));
    EXPECT_EQ(dims(r.result()), c.want_dims);
    EXPECT_TRUE(same_doubles(values(r.result()), c.want));
  }
}

TEST(OffsetToCoords, NoSizesGiveAnExactCopyOfTheIndicesWhateverTheyHold) {
  const Array copies[] = {
      doubles({2, 2, 2}, {0, -3, nan, inf, 2.5, 1e300, -0.0, 7}),
      text("not indices"),
      cell(1, 2),
      int32_row({4, -1}),
      doubles({0, 3}, {}),
  };
  for (const Array &in : copies) {
    SCOPED_TRACE(mxGetClassName(in.get()));
    for (const auto &no_sizes : std::vector<std::function<Array()>>{
             [] { return row({}); }, [] { return doubles({0, 0}, {}); }, [] { return doubles({3, 0}, {}); }}) {
      Array sizes = no_sizes();
      CallResult r = call("offset_to_coords", {sizes.get(), in.get()});
      ASSERT_TRUE(succeeded(r));
      EXPECT_TRUE(mexhost::same(r.result(), in.get()));
    }
  }
}

TEST(OffsetToCoords, ExtraInputsAreIgnoredAndOneOutputIsGiven) {
  Array sizes = row({2, 3}), index = row({4}), extra = text("x");
  for (int nlhs : {0, 1}) {
    CallResult r = call("offset_to_coords", {sizes.get(), index.get(), extra.get()}, nlhs);
    ASSERT_TRUE(succeeded(r));
    EXPECT_EQ(values(r.result()), (std::vector<double>{2, 2}));
    ASSERT_EQ(r.warnings.size(), 1u);  // ignored, but said so
    EXPECT_EQ(r.warnings[0].id, reported("potable:offset_to_coords:extraInputs"));
  }
  Array subs = row({2, 2});
  CallResult r = call("coords_to_offset", {sizes.get(), subs.get(), extra.get()});
  ASSERT_TRUE(succeeded(r));
  EXPECT_EQ(values(r.result()), (std::vector<double>{4}));
  ASSERT_EQ(r.warnings.size(), 1u);
  EXPECT_EQ(r.warnings[0].id, reported("potable:coords_to_offset:extraInputs"));
  EXPECT_TRUE(call("offset_to_coords", {sizes.get(), index.get()}).warnings.empty());
  EXPECT_TRUE(raised(call("offset_to_coords", {sizes.get(), index.get(), extra.get()}, 3),
                     "potable:offset_to_coords:nargout"));
}

struct ToOffset {
  const char *name;
  std::vector<double> sizes;
  std::vector<size_t> sub_dims;
  std::vector<double> subs;  // column-major
  std::vector<size_t> want_dims;
  std::vector<double> want;
};

const ToOffset to_offset_cases[] = {
    {"general", {2, 3, 2}, {3, 3}, {1, 2, 2, 1, 3, 2, 1, 1, 2}, {3, 1}, {1, 6, 10}},
    {"two-state", {2, 2, 2}, {1, 3}, {2, 1, 2}, {1, 1}, {6}},
    {"mixed", {2, 1, 2}, {4, 3}, {1, 2, 1, 2, 1, 1, 1, 1, 1, 1, 2, 2}, {4, 1}, {1, 2, 3, 4}},
    // extra columns are never read, however bad their values
    {"extra columns ignored", {2, 3}, {2, 4}, {2, 1, 3, 1, nan, 0, -7, 2.5}, {2, 1}, {6, 1}},
    {"a three-dimensional array is read as rows by columns", {2, 3}, {1, 2, 2}, {2, 3, 9, 9}, {1, 1}, {6}},
    {"empty subscripts with sizes", {2, 3, 2}, {0, 3}, {}, {0, 0}, {}},
    {"empty subscripts with fewer columns than sizes", {2, 3, 2}, {0, 1}, {}, {0, 0}, {}},
    {"rows but no columns", {2, 3}, {3, 0}, {}, {0, 0}, {}},
    {"empty subscripts without sizes", {}, {0, 0}, {}, {0, 0}, {}},
    {"no sizes: the one cell, however many rows", {}, {3, 2}, {5, 7, 9, 0, nan, -1}, {1, 1}, {1}},
    {"the largest table, last cell", {2147483647}, {1, 1}, {2147483647}, {1, 1}, {2147483647}},
};

TEST(CoordsToOffset, DocumentedCases) {
  for (const ToOffset &c : to_offset_cases) {
    SCOPED_TRACE(c.name);
    Array sizes = row(c.sizes), subs = doubles(c.sub_dims, c.subs);
    CallResult r = call("coords_to_offset", {sizes.get(), subs.get()});
    ASSERT_TRUE(succeeded(r));
    EXPECT_EQ(dims(r.result()), c.want_dims);
    EXPECT_TRUE(same_doubles(values(r.result()), c.want));
  }
}

// ---- kernels -----------------------------------------------------------------

TEST(Divisor, QuotientsAreExactOverThe31BitRange) {
  std::mt19937 rng(7);
  std::vector<uint32_t> divisors{1, 2, 3, 5, 7, 255, 256, 257, 46339, 46341, 65535, 65536, 65537,
                                 1u << 30, (1u << 30) + 1, 2147483646, 2147483647};
  for (int i = 0; i < 300; ++i) divisors.push_back(1 + rng() % 2147483647u);
  for (int i = 0; i < 100; ++i) divisors.push_back(1 + rng() % 1000);
  for (uint32_t d : divisors) {
    const potable::Divisor v = potable::make_divisor(d);
    std::vector<uint32_t> xs{0, 1, d - 1, d, 2147483647u, 2147483646u};
    for (uint32_t q : {1u, 2u, 3u, 1000u, 2147483647u / d, 2147483647u / d - 1})
      for (int64_t e : {-1, 0, 1}) {
        const int64_t x = int64_t{q} * d + e;
        if (x >= 0 && x <= 2147483647) xs.push_back(static_cast<uint32_t>(x));
      }
    for (int i = 0; i < 50; ++i) xs.push_back(rng() % 2147483648u);
    for (uint32_t x : xs) ASSERT_EQ(v.quot(x), x / d) << x << " / " << d;
  }
}

// Shapes of every kind: general, all two-state, ones and twos only, ones.
std::vector<double> random_shape(std::mt19937 &rng, int kind) {
  std::vector<double> s;
  const size_t n = 1 + rng() % 7;
  double cells = 1;
  for (size_t i = 0; i < n; ++i) {
    double v = kind == 0 ? 1 + rng() % 6 : kind == 1 ? 2 : kind == 2 ? 1 + rng() % 2 : 1;
    if (cells * v > 5000) v = 1;
    cells *= v;
    s.push_back(v);
  }
  return s;
}

double cells_of(const std::vector<double> &s) {
  double c = 1;
  for (double v : s) c *= v;
  return c;
}

std::vector<double> random_indices(std::mt19937 &rng, double cells, size_t k) {
  std::vector<double> ix(k);
  for (double &x : ix) x = static_cast<double>(1 + rng() % static_cast<uint32_t>(cells));
  return ix;
}

// The arithmetics that are right for the shape: general always, mixed for
// ones and twos, two-state for twos only.
std::vector<potable::Arithmetic> arithmetics_for(const std::vector<double> &s) {
  std::vector<potable::Arithmetic> a{potable::Arithmetic::general};
  bool small = true, all_two = true;
  for (double v : s) small &= v <= 2, all_two &= v == 2;
  if (small) a.push_back(potable::Arithmetic::mixed);
  if (all_two) a.push_back(potable::Arithmetic::two_state);
  return a;
}

const char *name_of(potable::Arithmetic a) {
  return a == potable::Arithmetic::general ? "general" : a == potable::Arithmetic::mixed ? "mixed" : "two-state";
}

TEST(CoordsKernels, ArithmeticIsChosenByScanningTheSizes) {
  using potable::Arithmetic;
  struct {
    std::vector<double> sizes;
    Arithmetic want;
  } rows[] = {
      {{2, 3, 2}, Arithmetic::general}, {{2, 2, 2}, Arithmetic::two_state}, {{2, 1, 2}, Arithmetic::mixed},
      {{1}, Arithmetic::mixed},         {{1, 1, 5}, Arithmetic::general},   {{2}, Arithmetic::two_state},
  };
  for (const auto &r : rows) EXPECT_EQ(potable::choose_arithmetic(r.sizes.data(), r.sizes.size()), r.want);
}

TEST(CoordsKernels, EveryArithmeticAndPathGivesTheReferenceSubscripts) {
  std::mt19937 rng(11);
  for (int trial = 0; trial < 400; ++trial) {
    const std::vector<double> sizes = random_shape(rng, trial % 4);
    const double cells = cells_of(sizes);
    // lengths on both sides of the kernels' block sizes
    const size_t k = std::vector<size_t>{0, 1, 2, 511, 513, 2048, 2049, 4500}[trial % 8];
    const std::vector<double> index = random_indices(rng, cells, k);
    const std::vector<double> want = reference_matrix(sizes, index);
    for (potable::Arithmetic a : arithmetics_for(sizes)) {
      SCOPED_TRACE(::testing::Message() << "trial " << trial << ", " << name_of(a));
      const potable::CoordsPlan p = potable::coords_plan(sizes.data(), sizes.size(), a);
      std::vector<double> direct(k * sizes.size(), -1), looked_up(k * sizes.size(), -1);
      potable::coords_direct(p, index.data(), k, direct.data());
      std::vector<int32_t> table(static_cast<size_t>(cells) * sizes.size());
      potable::subscript_table(p, sizes.data(), table.data());
      potable::coords_lookup(p, table.data(), index.data(), k, looked_up.data());
      ASSERT_TRUE(same_doubles(direct, want));
      ASSERT_TRUE(same_doubles(looked_up, want));
      for (size_t j = 0; j < k && j < 40; ++j) {
        std::vector<double> one(sizes.size(), -1), want_one;
        for (size_t i = 0; i < sizes.size(); ++i) want_one.push_back(want[i * k + j]);
        potable::coords_one(sizes.data(), sizes.size(), a, index[j], one.data());
        ASSERT_TRUE(same_doubles(one, want_one)) << "index " << index[j];
      }
      // and back, all rows at once and one by one
      std::vector<double> back(k, -1);
      ASSERT_TRUE(potable::offsets(p, want.data(), k, back.data()));
      ASSERT_TRUE(same_doubles(back, index));
      for (size_t j = 0; j < k && j < 40; ++j)
        ASSERT_EQ(potable::offset_one(sizes.data(), sizes.size(), a, want.data() + j, k), index[j]);
    }
  }
}

TEST(CoordsKernels, TableOnlyAgainstDivisionWhenIndicesOutnumberCellsAndItStaysSmall) {
  const std::vector<double> huge{2147483647}, square{46341, 46339}, small{2, 3, 2}, mid{64, 64}, big{256, 256};
  auto use = [](const std::vector<double> &s, size_t k) {
    return potable::coords_use_table(potable::coords_plan(s.data(), s.size()), k);
  };
  EXPECT_FALSE(use(huge, 2));
  EXPECT_FALSE(use(square, 0));
  EXPECT_FALSE(use(square, size_t{1} << 30));  // the table would not fit the cache
  EXPECT_FALSE(use(small, 12));
  EXPECT_TRUE(use(small, 1000));
  EXPECT_FALSE(use(mid, 1000));
  EXPECT_TRUE(use(mid, 10000000));
  EXPECT_FALSE(use(big, 10000000));
  const std::vector<double> bits{2, 2, 2}, ones_and_twos{2, 1, 2};
  EXPECT_FALSE(use(bits, 1000000));
  EXPECT_FALSE(use(ones_and_twos, 1000000));
}

TEST(CoordsKernels, FirstOutsideFindsTheFirstBadValueInAnyBlock) {
  std::vector<double> v(1000, 3);
  EXPECT_EQ(potable::first_outside(v.data(), v.size(), 3), 1000u);
  EXPECT_EQ(potable::first_outside(v.data(), v.size(), 2.5), 0u);
  for (double bad : {0.0, -0.0, 4.0, 2.5, 1 - 1e-16, 3 + 4e-16, nan, inf, -inf, -1e300}) {
    for (size_t at : {0u, 255u, 256u, 999u}) {
      std::vector<double> w(v);
      w[at] = bad;
      w[999] = at == 999 ? bad : 0;  // a later bad value must not be reported first
      EXPECT_EQ(potable::first_outside(w.data(), w.size(), 3), at) << bad << " at " << at;
    }
  }
  const double top = 2147483647;
  EXPECT_EQ(potable::first_outside(&top, 1, top), 1u);
}

TEST(CoordsKernels, OffsetsRefuseABadSubscriptInAnyColumnRowAndBlock) {
  const std::vector<double> sizes{3, 1, 2};  // general, a one-state column between
  const size_t m = 4100;
  std::vector<double> subs(m * 3, 1);
  for (size_t j = 0; j < m; ++j) subs[j] = double(1 + j % 3), subs[2 * m + j] = double(1 + j % 2);
  const potable::CoordsPlan p = potable::coords_plan(sizes.data(), sizes.size());
  std::vector<double> out(m);
  ASSERT_TRUE(potable::offsets(p, subs.data(), m, out.data()));
  for (size_t column : {0u, 1u, 2u})
    for (size_t row : {0u, 2047u, 2048u, 4099u})
      for (double bad : {0.0, 2.5, nan, inf, -inf, -1.0, sizes[column] + 1, sizes[column] + 0.5, 0.5,
                         0.9999999999999999, 1.0000000000000002, 1.9999999999999998, 1e300}) {
        std::vector<double> w(subs);
        w[column * m + row] = bad;
        EXPECT_FALSE(potable::offsets(p, w.data(), m, out.data())) << column << ", " << row << ": " << bad;
      }
  for (size_t column : {0u, 1u, 2u})
    for (double bad : {0.0, 2.5, nan, inf, -1.0, sizes[column] + 1}) {
      std::vector<double> row{2, 1, 2};
      row[column] = bad;
      EXPECT_EQ(potable::offset_one(sizes.data(), 3, potable::Arithmetic::general, row.data(), 1), 0) << bad;
    }
  // the bit arithmetics see a 3 as a bad subscript, not as a set bit
  const std::vector<double> bits{2, 2}, mixed{2, 1};
  for (const auto &s : {bits, mixed}) {
    const potable::CoordsPlan p = potable::coords_plan(s.data(), s.size());
    std::vector<double> w{1, 3}, out(1);
    EXPECT_FALSE(potable::offsets(p, w.data(), 1, out.data()));
    EXPECT_EQ(potable::offset_one(s.data(), 2, p.arith, w.data(), 1), 0);
    w = {3, 1};
    EXPECT_FALSE(potable::offsets(p, w.data(), 1, out.data()));
    EXPECT_EQ(potable::offset_one(s.data(), 2, p.arith, w.data(), 1), 0);
  }
}

// ---- through the modules -------------------------------------------------------

TEST(Coords, RoundTripsOverRandomShapesMatchTheReference) {
  std::mt19937 rng(3);
  for (int trial = 0; trial < 200; ++trial) {
    const std::vector<double> sizes = random_shape(rng, trial % 4);
    const double cells = cells_of(sizes);
    // few indices (direct), many (the table where it is small), one
    const size_t k = std::vector<size_t>{1, 2, 37, 20000}[trial % 4];
    const std::vector<double> index = random_indices(rng, cells, k);
    SCOPED_TRACE(::testing::Message() << "trial " << trial << ", k " << k);
    Array s = row(sizes), ix = col(index);
    CallResult c = call("offset_to_coords", {s.get(), ix.get()});
    ASSERT_TRUE(succeeded(c));
    ASSERT_EQ(dims(c.result()), (std::vector<size_t>{k, sizes.size()}));
    ASSERT_TRUE(same_doubles(values(c.result()), reference_matrix(sizes, index)));
    CallResult o = call("coords_to_offset", {s.get(), c.result()});
    ASSERT_TRUE(succeeded(o));
    ASSERT_EQ(dims(o.result()), (std::vector<size_t>{k, 1}));
    ASSERT_TRUE(same_doubles(values(o.result()), index));
  }
}

// The peak resident memory of the process grows by at most this much while
// f runs; clear_refs resets the peak (Linux 4.0 and later).
size_t peak_growth(const std::function<void()> &f) {
  auto read_kb = [](const char *key) {
    FILE *s = std::fopen("/proc/self/status", "r");
    char line[256];
    size_t kb = 0;
    while (s && std::fgets(line, sizeof line, s))
      if (std::strncmp(line, key, std::strlen(key)) == 0) kb = std::strtoull(line + std::strlen(key), nullptr, 10);
    if (s) std::fclose(s);
    return kb;
  };
  if (FILE *c = std::fopen("/proc/self/clear_refs", "w")) {
    std::fputs("5", c);
    std::fclose(c);
  }
  const size_t before = read_kb("VmRSS:");
  f();
  const size_t peak = read_kb("VmHWM:");
  return peak > before ? (peak - before) << 10 : 0;
}

TEST(Coords, FewIndicesIntoAHugeTableNeedNoMemoryForItsCells) {
  struct {
    std::vector<double> sizes, index, want;
  } rows[] = {
      {{2147483647}, {1, 2147483647}, {1, 2147483647}},
      {{46341, 46339}, {2147395599, 46342}, {46341, 1, 46339, 2}},
      {{2, 1073741823}, {2147483646, 3, 4}, {2, 1, 2, 1073741823, 2, 2}},
  };
  for (const auto &r : rows) {
    Array sizes = row(r.sizes), index = row(r.index);
    CallResult c;
    const size_t grown = peak_growth([&] { c = call("offset_to_coords", {sizes.get(), index.get()}); });
    ASSERT_TRUE(succeeded(c));
    EXPECT_TRUE(same_doubles(values(c.result()), r.want));
    EXPECT_LT(grown, size_t{64} << 20) << "a table over every cell was built";
    CallResult o = call("coords_to_offset", {sizes.get(), c.result()});
    ASSERT_TRUE(succeeded(o));
    EXPECT_TRUE(same_doubles(values(o.result()), r.index));
  }
}

// ---- rejected input --------------------------------------------------------------

struct Bad {
  const char *name;
  std::function<Array()> first, second;
  const char *reason;
  const char *culprit;  // part of the message that names it
};

std::function<Array()> r(std::vector<double> v) {
  return [v] { return row(v); };
}

const Bad offset_to_coords_bad[] = {
    {"int32 sizes", [] { return int32_row({2, 3}); }, r({1}), "notRealDouble", "the sizes"},
    {"empty int32 sizes", [] { return numeric({0, 0}, mxINT32_CLASS); }, r({1}), "notRealDouble", "the sizes"},
    {"char sizes", [] { return text("ab"); }, r({1}), "notRealDouble", "the sizes"},
    {"complex sizes", [] { return complex_doubles({1, 2}); }, r({1}), "notRealDouble", "the sizes"},
    {"sparse sizes", [] { return sparse(1, 2); }, r({1}), "notRealDouble", "the sizes"},
    {"single indices", r({2, 3}), [] { return numeric({1, 2}, mxSINGLE_CLASS); }, "notRealDouble", "the indices"},
    {"logical index", r({2, 3}), [] { return logical_scalar(true); }, "notRealDouble", "the indices"},
    {"cell of indices", r({2, 3}), [] { return cell(1, 1); }, "notRealDouble", "the indices"},
    {"empty char indices", r({2, 3}), [] { return text(""); }, "notRealDouble", "the indices"},
    {"complex indices", r({2, 3}), [] { return complex_doubles({1, 1}); }, "notRealDouble", "the indices"},
    {"size 0", r({2, 0}), r({1}), "badSize", "size 0 of dimension 2"},
    {"negative size", r({-2}), r({1}), "badSize", "size -2 of dimension 1"},
    {"fractional size", r({2, 2.5}), r({1}), "badSize", "size 2.5 of dimension 2"},
    {"size just below 1", r({0.99}), r({1}), "badSize", "size 0.99 of dimension 1"},
    {"NaN size", r({nan}), r({1}), "badSize", "size NaN"},
    {"infinite size", r({3, inf}), r({1}), "badSize", "size Inf of dimension 2"},
    {"size -Inf", r({-inf}), r({1}), "badSize", "size -Inf"},
    {"bad size with no indices", r({0}), r({}), "badSize", "size 0"},
    {"cells beyond 32 bits", r({65536, 32768}), r({1}), "tooManyCells", "dimension 2"},
    {"a size of 2^31", r({2147483648.0}), r({1}), "tooManyCells", "dimension 1"},
    {"a size of 1e300", r({1e300}), r({1}), "tooManyCells", "2147483647"},
    {"index 0", r({2, 3}), r({0}), "badIndex", "index 0 at element 1 is outside 1 to 6"},
    {"index -0", r({2, 3}), r({-0.0}), "badIndex", "is outside 1 to 6"},
    {"index N + 1", r({2, 3}), r({1, 2, 7}), "badIndex", "index 7 at element 3 is outside 1 to 6"},
    {"fractional index", r({2, 3}), r({2.5}), "badIndex", "index 2.5 at element 1 is not a whole number"},
    {"index just above 1", r({2, 3}), r({1 + 1e-15}), "badIndex", "not a whole number"},
    {"NaN index among many", r({2, 3}), r({1, 2, 3, nan}), "badIndex", "index NaN at element 4"},
    {"infinite index", r({2, 3}), r({inf, 1}), "badIndex", "index Inf at element 1 is outside"},
    {"huge index", r({2147483647}), r({2147483648.0}), "badIndex", "outside 1 to 2147483647"},
    {"bad index deep in a long list", r({4}), [] { std::vector<double> v(3000, 2); v[2999] = 5; return row(v); },
     "badIndex", "element 3000"},
};

const Bad coords_to_offset_bad[] = {
    {"int32 sizes", [] { return int32_row({2, 3}); }, r({1, 1}), "notRealDouble", "the sizes"},
    {"char sizes", [] { return text(""); }, r({1, 1}), "notRealDouble", "the sizes"},
    {"int32 subscripts", r({2, 3}), [] { return int32_row({1, 1}); }, "notRealDouble", "the subscripts"},
    {"empty single subscripts", r({2, 3}), [] { return numeric({0, 2}, mxSINGLE_CLASS); }, "notRealDouble",
     "the subscripts"},
    {"cell subscripts with no sizes", r({}), [] { return cell(1, 2); }, "notRealDouble", "the subscripts"},
    {"sparse subscripts", r({2, 3}), [] { return sparse(1, 2); }, "notRealDouble", "the subscripts"},
    {"size 0", r({2, 0}), r({1, 1}), "badSize", "size 0 of dimension 2"},
    {"fractional size", r({1.5}), r({1}), "badSize", "size 1.5"},
    {"NaN size", r({2, nan}), r({1, 1}), "badSize", "size NaN of dimension 2"},
    {"bad size with empty subscripts", r({-1}), r({}), "badSize", "size -1"},
    {"cells beyond 32 bits", r({2, 2, 1073741824}), r({1, 1, 1}), "tooManyCells", "dimension 3"},
    {"fewer columns than sizes", r({2, 3, 2}), r({1, 1}), "tooFewColumns", "2 columns but the sizes give 3"},
    {"a column where a row is needed", r({2, 3}), [] { return col({1, 1}); }, "tooFewColumns", "1 column but"},
    {"subscript 0", r({2, 3}), r({0, 1}), "badSubscript", "subscript 0 at row 1, column 1 is outside 1 to 2"},
    {"subscript above its size", r({2, 3}), [] { return doubles({2, 2}, {1, 2, 3, 4}); }, "badSubscript",
     "subscript 4 at row 2, column 2 is outside 1 to 3"},
    {"fractional subscript", r({2, 3}), r({1, 2.5}), "badSubscript", "subscript 2.5 at row 1, column 2 is not a whole"},
    {"NaN subscript", r({2, 3}), r({nan, 1}), "badSubscript", "subscript NaN at row 1, column 1"},
    {"negative subscript", r({2, 3}), r({1, -1}), "badSubscript", "outside 1 to 3"},
    {"infinite subscript", r({2, 3}), r({1, inf}), "badSubscript", "subscript Inf"},
    {"one-state dimension needs 1", r({2, 1, 3}), r({1, 2, 1}), "badSubscript", "column 2 is outside 1 to 1"},
};

void expect_rejected(const char *module, const Bad &b) {
  SCOPED_TRACE(b.name);
  Array x = b.first(), y = b.second();
  CallResult res = call(module, {x.get(), y.get()});
  ASSERT_TRUE(raised(res, std::string("potable:") + module + ":" + b.reason));
  EXPECT_NE(res.error_text.find(b.culprit), std::string::npos) << res.error_text;
  EXPECT_EQ(res.result(), nullptr);
}

TEST(OffsetToCoordsRejects, BadInputWithItsReasonAndTheCulpritNamed) {
  for (const Bad &b : offset_to_coords_bad) expect_rejected("offset_to_coords", b);
}

TEST(CoordsToOffsetRejects, BadInputWithItsReasonAndTheCulpritNamed) {
  for (const Bad &b : coords_to_offset_bad) expect_rejected("coords_to_offset", b);
}

TEST(CoordsRejects, TooFewInputs) {
  Array s = row({2, 3});
  for (const char *module : {"offset_to_coords", "coords_to_offset"}) {
    EXPECT_TRUE(raised(call(module, {}), std::string("potable:") + module + ":nargin"));
    EXPECT_TRUE(raised(call(module, {s.get()}), std::string("potable:") + module + ":nargin"));
  }
}

}  // namespace
