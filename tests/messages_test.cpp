// SPDX-License-Identifier: BSD-3-Clause
// Messages read as one voice across the modules: values printed one way
// (NaN, Inf), counts with the right noun, records named with their article,
// and each fault named for what it is.
#include "harness.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace harness;

Array potential(const std::vector<double> &domain, const std::vector<double> &sizes, const std::vector<double> &t) {
  Array d = row(domain), s = row(sizes), tt = row(t);
  return record({{"domain", d.get()}, {"sizes", s.get()}, {"T", tt.get()}});
}

template <class... A>
std::vector<Array> list(A... a) {
  std::vector<Array> v;
  (v.push_back(std::move(a)), ...);
  return v;
}

// A char row with a NUL where s has '#' (the embedded host's characters
// are 16 bits wide).
Array text_with_nul(const char *s) {
  Array a = text(s);
  uint16_t *c = static_cast<uint16_t *>(mxGetData(a.get()));
  for (size_t i = 0; s[i]; ++i)
    if (c[i] == '#') c[i] = 0;
  return a;
}

struct Case {
  const char *name, *module;
  std::function<std::vector<Array>()> args;
  const char *id, *text;  // the identifier's reason, and the whole message
};

TEST(Messages, SayWhatIsWrongInOneVoice) {
  const double nan = std::nan(""), inf = HUGE_VAL;
  const std::vector<double> t6{1, 2, 3, 4, 5, 6};
  const std::vector<Case> cases = {
      {"record without a field", "factor_product",
       [] {
         Array t = row({1, 2});
         return list(record({{"sizes", t.get()}, {"T", t.get()}}), potential({1}, {2}, {1, 2}));
       },
       "missingField", "the big record has no field 'domain'"},
      {"infinite size", "factor_product",
       [&] { return list(potential({1, 2}, {2, 3}, t6), potential({1}, {inf}, {1, 2})); },
       "badSize", "size Inf of the small record (entry 1) is beyond the 32-bit range of a state count"},
      {"size beyond 32 bits", "factor_product",
       [&] { return list(potential({1, 2}, {1e10, 3}, t6), potential({1}, {2}, {1, 2})); },
       "badSize", "size 10000000000 of the big record (entry 1) is beyond the 32-bit range of a state count"},
      {"fractional size", "factor_product",
       [&] { return list(potential({1, 2}, {2, 3}, t6), potential({1}, {0.9}, {1, 2})); },
       "badSize", "size 0.9 of the small record (entry 1) is not a state count of at least 1"},
      {"NaN size", "factor_product",
       [&] { return list(potential({1, 2}, {2, nan}, t6), potential({1}, {2}, {1, 2})); },
       "badSize", "size NaN of the big record (entry 2) is not a state count of at least 1"},
      {"empty domain", "factor_product",
       [&] { return list(potential({1, 2}, {2, 3}, t6), potential({}, {}, {1, 2})); },
       "tableSize", "the small record's domain is empty, which gives 1 cell, but its T has 2 cells"},
      {"NaN variable", "factor_quotient",
       [&] { return list(potential({1, 2}, {2, 3}, t6), potential({1, nan}, {2, 1}, {1, 2})); },
       "notInDomain", "variable NaN of the small record (entry 2) is not in the big record's domain"},
      {"records swapped", "factor_product",
       [&] { return list(potential({1}, {2}, {10, 100}), potential({1, 2}, {2, 3}, t6)); },
       "notInDomain", "variable 2 of the small record (entry 2) is not in the big record's domain; "
       "the records may be swapped: the small record has 6 cells, the big record 2 cells"},
      {"two states given for one variable", "factor_reduce",
       [&] { return list(potential({1, 2}, {2, 3}, t6), row({1}), row({1, 1})); },
       "stateCount", "states has 2 entries but vars lists 1 variable; expected one state for each variable"},
      {"state beyond a one-state variable", "factor_reduce",
       [&] { return list(potential({1, 2}, {6, 1}, t6), row({2}), row({2})); },
       "badState", "state 2 (entry 1 of states) is beyond the 1 state of variable 2"},
      {"one-state variable against three", "factor_multiply",
       [&] { return list(potential({1, 2}, {2, 3}, t6), potential({2}, {1}, {5})); },
       "sizeMismatch", "variable 2 has 1 state in the second record but 3 in the first record"},
      {"how with a NUL inside", "factor_marginal",
       [&] { return list(potential({1, 2}, {2, 3}, t6), row({1}), text_with_nul("max#imum")); },
       "badFlag", "how must be \"sum\", \"max\", \"logsumexp\" or a numeric flag, got \"max\\0imum\""},
      {"how after a NUL", "factor_marginal",
       [&] { return list(potential({1, 2}, {2, 3}, t6), row({1}), text_with_nul("#max")); },
       "badFlag", "how must be \"sum\", \"max\", \"logsumexp\" or a numeric flag, got \"\\0max\""},
      {"one small cell too few", "spread_mul_pattern",
       [] { return list(row({1, 2, 3, 4}), row({5}), int32_row({0, 1})); },
       "smallLength", "the small table has 1 cell but the pattern walk pairs 2 with it"},
      {"short full map", "spread_mul_full",
       [] { return list(row({1, 2, 3}), row({5}), int32_row({0, 0})); },
       "mapLength", "the full map has 2 elements but the big table has 3 cells; "
       "expected one element per big cell, or a single element"},
      {"map beyond one cell", "collapse_full",
       [] { return list(row({1, 2}), scalar(0), int32_row({0, 1})); },
       "mapRange", "map value 1 at element 2 is beyond the map's rows, the result's 1 cell"},
      {"empty sizes vector", "build_fullmap",
       [] { return list(row({1}), row({}), row({})); },
       "badId", "identifier 1 of the big domain (element 1) names no size: the sizes vector is empty"},
      {"NaN identifier", "build_fullmap",
       [&] { return list(row({1, nan}), row({1}), row({2, 2})); },
       "badId", "identifier NaN of the big domain (element 2) is not a whole number from 1 to 2, "
       "the length of the sizes vector"},
      {"sizes in domain order", "build_patternmap",
       [] { return list(row({3, 4}), row({4}), row({2, 5})); },
       "badId", "identifier 3 of the big domain (element 1) is not a whole number from 1 to 2, "
       "the length of the sizes vector; sizes are indexed by variable identifier: "
       "sizes(v) is the state count of variable v"},
      {"infinite state count", "build_fullmap",
       [&] { return list(row({1}), row({1}), row({inf})); },
       "tooManyCells", "the big domain's state counts give more than 2147483647 cells"},
      {"one column", "coords_to_offset",
       [] { return list(row({2, 3}), col({1, 2})); },
       "tooFewColumns", "the subscripts have 1 column but the sizes give 2 dimensions"},
      {"infinite index", "offset_to_coords",
       [&] { return list(row({2, 3}), row({1, -inf})); },
       "badIndex", "index -Inf at element 2 is outside 1 to 6, the cells of the table"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Array> args = c.args();
    std::vector<const mxArray *> in;
    for (const Array &a : args) in.push_back(a.get());
    const CallResult r = call(c.module, in);
    EXPECT_TRUE(raised(r, std::string("potable:") + c.module + ":" + c.id));
    EXPECT_EQ(r.error_text, c.text);
  }
}

}  // namespace
