#include "loader.h"
#include "mexhost_internal.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace mexhost {
namespace {

struct HostError {
  std::string id;
  std::string text;
};

thread_local detail::CallState *active = nullptr;
thread_local std::vector<Warning> *warnings_sink = nullptr;
bool echo_warnings = true;

}  // namespace

namespace detail {

CallState *current() { return active; }

void raise(const std::string &id, const std::string &text) {
  if (!active) {
    std::fprintf(stderr, "mexhost: error outside a call: %s\n", text.c_str());
    std::abort();
  }
  throw HostError{id, text};
}

void warn(const std::string &id, const std::string &text) {
  if (echo_warnings) std::fprintf(stderr, "warning: %s\n", text.c_str());
  if (warnings_sink) warnings_sink->push_back({id, text});
}

}  // namespace detail

void set_echo_warnings(bool echo) { echo_warnings = echo; }

Module::Module(const std::string &path) : path_(path) {
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle_) throw std::runtime_error("cannot open module " + path + ": " + dlerror());
  void *sym = dlsym(handle_, "mexFunction");
  if (!sym) {
    dlclose(handle_);
    throw std::runtime_error("module " + path + " has no mexFunction");
  }
  entry_ = reinterpret_cast<void (*)(int, mxArray *[], int, const mxArray *[])>(sym);
}

Module::~Module() { dlclose(handle_); }

CallResult Module::call(int nlhs, const std::vector<const mxArray *> &inputs, bool check_inputs) const {
  CallResult r;
  // Snapshots taken outside the call, so they are not the call's temporaries.
  std::vector<Array> before;
  if (check_inputs)
    for (const mxArray *in : inputs) before.emplace_back(in ? mxDuplicateArray(in) : nullptr);

  std::vector<mxArray *> plhs(nlhs > 0 ? nlhs : 1, nullptr);
  std::vector<const mxArray *> prhs(inputs);
  detail::CallState state;
  active = &state;
  warnings_sink = &r.warnings;
  try {
    entry_(nlhs, plhs.data(), static_cast<int>(prhs.size()), prhs.empty() ? nullptr : prhs.data());
  } catch (const HostError &e) {
    r.failed = true;
    r.error_id = e.id;
    r.error_text = e.text;
  } catch (...) {
    // A real host would not survive this; report it as the module's fault.
    r.failed = true;
    r.error_id = "mexhost:uncaughtException";
    r.error_text = "a C++ exception escaped mexFunction";
  }
  active = nullptr;
  warnings_sink = nullptr;

  if (!r.failed) {
    if (!plhs[0]) {
      r.failed = true;
      r.error_id = "mexhost:noResult";
      r.error_text = "the module returned without storing a result";
    }
    for (mxArray *&out : plhs) {
      if (out && !state.temporaries.count(out)) {
        r.failed = true;
        r.error_id = "mexhost:foreignResult";
        r.error_text = "the module stored an array it did not create";
        out = nullptr;  // not ours to hand out or free
      }
    }
  }
  if (r.failed) {
    for (mxArray *&out : plhs) out = nullptr;  // freed below with the temporaries
  } else {
    for (mxArray *out : plhs)
      if (out) state.temporaries.erase(out);
  }
  for (mxArray *t : state.temporaries) detail::destroy(t);
  for (void *b : state.blocks) std::free(b);
  for (mxArray *out : plhs) r.outputs.emplace_back(out);

  for (size_t i = 0; i < before.size(); ++i)
    if (inputs[i] && !same(inputs[i], before[i].get())) r.inputs_intact = false;
  return r;
}

}  // namespace mexhost
