// SPDX-License-Identifier: BSD-3-Clause
#include "loader.h"
#include "mexhost_internal.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace mexhost {
namespace {

struct HostError {
  std::string id;
  std::string text;
};

typedef void (*Entry)(int, mxArray *[], int, const mxArray *[]);

// ---- opening a shared library by file name -----------------------------------

#if defined(_WIN32)
void *open_library(const std::string &path, std::string &why) {
  std::string p(path);
  for (char &c : p)
    if (c == '/') c = '\\';
  // a module's own folder is searched for what it imports, as hosts do;
  // that search needs a full path (with its drive)
  char full[MAX_PATH];
  const DWORD n = GetFullPathNameA(p.c_str(), sizeof full, full, nullptr);
  if (n > 0 && n < sizeof full) p = full;
  // A host has both its libraries loaded before any module; a program that
  // calls no mex* function itself has only libmx, and the module's own
  // folder does not hold libmex.
  static const HMODULE mex = LoadLibraryA("libmex.dll");
  (void)mex;
  HMODULE h = LoadLibraryExA(p.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!h) why = "LoadLibrary error " + std::to_string(GetLastError());
  return reinterpret_cast<void *>(h);
}
void *find_symbol(void *lib, const char *name) {
  return reinterpret_cast<void *>(GetProcAddress(static_cast<HMODULE>(lib), name));
}
void close_library(void *lib) { FreeLibrary(static_cast<HMODULE>(lib)); }
#else
void *open_library(const std::string &path, std::string &why) {
  void *h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!h) why = dlerror();
  return h;
}
void *find_symbol(void *lib, const char *name) { return dlsym(lib, name); }
void close_library(void *lib) { dlclose(lib); }
#endif

// ---- running the gateway until it returns or raises ---------------------------

#if defined(_WIN32)
// An error jumps back here (detail::raise); false when it did.
__attribute__((noinline)) bool enter(Entry entry, detail::CallState &state, int nlhs, mxArray **plhs, int nrhs,
                                     const mxArray **prhs) {
  if (__builtin_setjmp(state.jump) != 0) return false;
  entry(nlhs, plhs, nrhs, prhs);
  return true;
}
#endif

thread_local detail::CallState *active = nullptr;
thread_local std::vector<Warning> *warnings_sink = nullptr;
bool echo_warnings = true;

}  // namespace

namespace detail {

CallState *current() { return active; }

void raise(const char *id, const char *text) {
  if (!active) {
    std::fprintf(stderr, "mexhost: error outside a call: %s\n", text);
    std::abort();
  }
#if defined(_WIN32)
  active->error_id = id;
  active->error_text = text;
  __builtin_longjmp(active->jump, 1);
#else
  throw HostError{id, text};
#endif
}

void warn(const char *id, const char *text) {
  if (echo_warnings) std::fprintf(stderr, "warning: %s\n", text);
  if (warnings_sink) warnings_sink->push_back({id, text});
}

}  // namespace detail

void set_echo_warnings(bool echo) { echo_warnings = echo; }

Module::Module(const std::string &path) : path_(path) {
  std::string why;
  handle_ = open_library(path, why);
  if (!handle_) throw std::runtime_error("cannot open module " + path + ": " + why);
  void *sym = find_symbol(handle_, "mexFunction");
  if (!sym) {
    close_library(handle_);
    throw std::runtime_error("module " + path + " has no mexFunction");
  }
  entry_ = reinterpret_cast<Entry>(sym);
}

Module::~Module() { close_library(handle_); }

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
#if defined(_WIN32)
    if (!enter(entry_, state, nlhs, plhs.data(), static_cast<int>(prhs.size()), prhs.empty() ? nullptr : prhs.data()))
      throw HostError{state.error_id, state.error_text};
#else
    entry_(nlhs, plhs.data(), static_cast<int>(prhs.size()), prhs.empty() ? nullptr : prhs.data());
#endif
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
