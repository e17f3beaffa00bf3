// SPDX-License-Identifier: BSD-3-Clause
// The embedded host's loader: opens a module by file name and calls its
// gateway as a host does, handing back the result, or the error, and the
// warnings.  Tests, fuzzers and benchmarks drive the modules through it.
#ifndef POTABLE_LOADER_H
#define POTABLE_LOADER_H

#include "arrays.h"
#include "mex.h"

#include <memory>
#include <string>
#include <vector>

namespace mexhost {

struct Warning {
  std::string id;
  std::string text;
};

// Owns a host array handed out by the host or by a call.
struct ArrayDeleter {
  void operator()(mxArray *a) const { mxDestroyArray(a); }
};
using Array = std::unique_ptr<mxArray, ArrayDeleter>;

struct CallResult {
  std::vector<Array> outputs;    // plhs[0 .. max(nlhs,1)-1]; null where unset
  bool failed = false;           // the module raised an error
  std::string error_id;          // "" for mexErrMsgTxt
  std::string error_text;
  std::vector<Warning> warnings;  // in the order they were issued
  bool inputs_intact = true;      // every input compares equal to its state before the call

  const mxArray *result() const { return outputs.empty() ? nullptr : outputs[0].get(); }
};

class Module {
 public:
  // Opens the shared library at path; throws std::runtime_error if it
  // cannot be opened or has no mexFunction.
  explicit Module(const std::string &path);
  ~Module();
  Module(const Module &) = delete;
  Module &operator=(const Module &) = delete;

  // Calls mexFunction with nlhs outputs requested.  A module that returns
  // without storing plhs[0], or stores an array it did not create, is
  // reported as failed with id "mexhost:noResult" or "mexhost:foreignResult".
  // check_inputs: snapshot the inputs and compare them afterwards (tests);
  // benchmarks turn it off to time the module alone.
  CallResult call(int nlhs, const std::vector<const mxArray *> &inputs, bool check_inputs = true) const;

  const std::string &path() const { return path_; }

 private:
  std::string path_;
  void *handle_;
  void (*entry_)(int, mxArray *[], int, const mxArray *[]);
};

// Whether warnings are also printed to standard error (the default).
void set_echo_warnings(bool echo);

}  // namespace mexhost

#endif
