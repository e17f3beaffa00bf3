// SPDX-License-Identifier: BSD-3-Clause
#include "harness.h"

#include <cstring>
#include <map>
#include <memory>
#include <sstream>

#ifndef POTABLE_MODULE_DIR
#error "POTABLE_MODULE_DIR must name the folder of the built modules"
#endif

namespace harness {

const mexhost::Module &module(const std::string &name) {
  static std::map<std::string, std::unique_ptr<mexhost::Module>> open;
  auto &slot = open[name];
  if (!slot) {
    mexhost::set_echo_warnings(false);
    slot = std::make_unique<mexhost::Module>(std::string(POTABLE_MODULE_DIR) + "/" + name + POTABLE_MODULE_SUFFIX);
  }
  return *slot;
}

CallResult call(const std::string &name, const std::vector<const mxArray *> &inputs, int nlhs) {
  CallResult r = module(name).call(nlhs, inputs);
  EXPECT_TRUE(r.inputs_intact) << name << " changed one of its inputs";
  return r;
}

Array doubles(const std::vector<size_t> &d, const std::vector<double> &v) {
  std::vector<mwSize> md(d.begin(), d.end());
  Array a(mxCreateNumericArray(md.size(), md.data(), mxDOUBLE_CLASS, mxREAL));
  if (v.size() != mxGetNumberOfElements(a.get())) throw std::logic_error("doubles: count differs from shape");
  if (!v.empty()) std::memcpy(mxGetPr(a.get()), v.data(), v.size() * sizeof(double));
  return a;
}

Array row(const std::vector<double> &v) { return doubles({1, v.size()}, v); }
Array col(const std::vector<double> &v) { return doubles({v.size(), 1}, v); }
Array scalar(double v) { return Array(mxCreateDoubleScalar(v)); }

Array int32s(const std::vector<size_t> &d, const std::vector<int32_t> &v) {
  std::vector<mwSize> md(d.begin(), d.end());
  Array a(mxCreateNumericArray(md.size(), md.data(), mxINT32_CLASS, mxREAL));
  if (v.size() != mxGetNumberOfElements(a.get())) throw std::logic_error("int32s: count differs from shape");
  if (!v.empty()) std::memcpy(mxGetData(a.get()), v.data(), v.size() * sizeof(int32_t));
  return a;
}

Array int32_row(const std::vector<int32_t> &v) { return int32s({1, v.size()}, v); }

Array numeric(const std::vector<size_t> &d, mxClassID cls) {
  std::vector<mwSize> md(d.begin(), d.end());
  return Array(mxCreateNumericArray(md.size(), md.data(), cls, mxREAL));
}

Array logical_scalar(bool v) {
  Array a(mxCreateLogicalMatrix(1, 1));
  *static_cast<mxLogical *>(mxGetData(a.get())) = v;
  return a;
}

Array text(const char *s) { return Array(mxCreateString(s)); }
Array cell(size_t m, size_t n) { return Array(mxCreateCellMatrix(m, n)); }
Array sparse(size_t m, size_t n) { return Array(mxCreateSparse(m, n, 1, mxREAL)); }

Array complex_doubles(const std::vector<size_t> &d) {
  std::vector<mwSize> md(d.begin(), d.end());
  return Array(mxCreateNumericArray(md.size(), md.data(), mxDOUBLE_CLASS, mxCOMPLEX));
}

Array record(const std::vector<std::pair<std::string, const mxArray *>> &fields) {
  std::vector<const char *> names;
  for (auto &f : fields) names.push_back(f.first.c_str());
  Array s(mxCreateStructMatrix(1, 1, static_cast<int>(names.size()), names.data()));
  for (auto &f : fields)
    if (f.second) mxSetField(s.get(), 0, f.first.c_str(), mxDuplicateArray(f.second));
  return s;
}

std::vector<double> values(const mxArray *a) {
  if (!a || !mxIsDouble(a)) return {};
  const double *p = mxGetPr(a);
  return std::vector<double>(p, p + mxGetNumberOfElements(a));
}

std::vector<int32_t> int32_values(const mxArray *a) {
  if (!a || !mxIsInt32(a)) return {};
  const int32_t *p = static_cast<const int32_t *>(mxGetData(a));
  return std::vector<int32_t>(p, p + mxGetNumberOfElements(a));
}

std::vector<size_t> dims(const mxArray *a) {
  const mwSize *d = mxGetDimensions(a);
  return std::vector<size_t>(d, d + mxGetNumberOfDimensions(a));
}

::testing::AssertionResult succeeded(const CallResult &r) {
  if (r.failed) return ::testing::AssertionFailure() << "raised " << r.error_id << ": " << r.error_text;
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult raised(const CallResult &r, const std::string &id) {
  if (!r.failed) return ::testing::AssertionFailure() << "no error; expected " << id;
  // A host without identifiers gets the modules' texts alone; the embedded
  // host's own errors keep theirs.
  const bool has_id = POTABLE_HOST_HAS_IDENTIFIERS || id.rfind("potable:", 0) != 0;
  if (!has_id) {
    if (!r.error_id.empty())
      return ::testing::AssertionFailure() << "raised " << r.error_id << " (" << r.error_text
                                           << "); expected no identifier on this host";
  } else if (r.error_id != id)
    return ::testing::AssertionFailure() << "raised " << r.error_id << " (" << r.error_text << "); expected " << id;
  if (r.error_text.empty()) return ::testing::AssertionFailure() << id << " has an empty message";
  return ::testing::AssertionSuccess() << r.error_text;
}

uint64_t bits_of(double x) {
  uint64_t b;
  std::memcpy(&b, &x, sizeof b);
  return b;
}

double from_bits(uint64_t b) {
  double x;
  std::memcpy(&x, &b, sizeof x);
  return x;
}

bool same_bits(double a, double b) {
  if (a != a && b != b) return true;
  return std::memcmp(&a, &b, sizeof a) == 0;
}

::testing::AssertionResult same_doubles(const std::vector<double> &got, const std::vector<double> &want) {
  if (got.size() != want.size())
    return ::testing::AssertionFailure() << "got " << got.size() << " values, want " << want.size();
  for (size_t i = 0; i < got.size(); ++i)
    if (!same_bits(got[i], want[i]))
      return ::testing::AssertionFailure() << "element " << i << ": got " << got[i] << ", want " << want[i];
  return ::testing::AssertionSuccess();
}

}  // namespace harness
