// SPDX-License-Identifier: BSD-3-Clause
// Test support: build host arrays, call modules through the loader, and
// check that every call left its inputs exactly as they were.
#ifndef POTABLE_TEST_HARNESS_H
#define POTABLE_TEST_HARNESS_H

#include "loader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace harness {

using mexhost::Array;
using mexhost::CallResult;

// The module built against the embedded host, opened once per process.
const mexhost::Module &module(const std::string &name);

// Calls a module; records a test failure if any input was changed.
CallResult call(const std::string &name, const std::vector<const mxArray *> &inputs, int nlhs = 1);

// Arrays.  Shapes default to a row vector; dims lists every dimension.
Array row(const std::vector<double> &v);
Array col(const std::vector<double> &v);
Array scalar(double v);
Array doubles(const std::vector<size_t> &dims, const std::vector<double> &v);
Array int32s(const std::vector<size_t> &dims, const std::vector<int32_t> &v);
Array int32_row(const std::vector<int32_t> &v);
Array numeric(const std::vector<size_t> &dims, mxClassID cls);  // zero-filled
Array logical_scalar(bool v);
Array text(const char *s);
Array cell(size_t m, size_t n);
Array sparse(size_t m, size_t n);
Array complex_doubles(const std::vector<size_t> &dims);
// A 1x1 struct holding deep copies of the given field values; a null value
// leaves the field empty ([] in the host language).
Array record(const std::vector<std::pair<std::string, const mxArray *>> &fields);

// Reading results.
std::vector<double> values(const mxArray *a);
std::vector<int32_t> int32_values(const mxArray *a);
std::vector<size_t> dims(const mxArray *a);

// Assertions on a call's outcome.
::testing::AssertionResult succeeded(const CallResult &r);
::testing::AssertionResult raised(const CallResult &r, const std::string &id);

// A double's 64 bits, and the double of 64 bits.
uint64_t bits_of(double x);
double from_bits(uint64_t b);

// Bitwise equality of doubles, so NaN equals NaN and -0 differs from +0.
bool same_bits(double a, double b);
::testing::AssertionResult same_doubles(const std::vector<double> &got, const std::vector<double> &want);

}  // namespace harness

#endif
