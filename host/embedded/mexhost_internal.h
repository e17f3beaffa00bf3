// SPDX-License-Identifier: BSD-3-Clause
// Shared between libmx (arrays, loader) and libmex (messages); not for modules.
#ifndef POTABLE_MEXHOST_INTERNAL_H
#define POTABLE_MEXHOST_INTERNAL_H

#include "mex.h"

#include <set>
#include <string>

namespace mexhost::detail {

// What one call to a module has created so far, and how it ended.
struct CallState {
  std::set<mxArray *> temporaries;  // arrays owned by no parent yet
  std::set<void *> blocks;          // mxMalloc / mxCalloc memory
#if defined(_WIN32)
  // An error ends the call by a jump back to the loader, which unwinds
  // nothing: the Windows modules are built without exceptions and with their
  // own static runtime, so no exception could pass through them.
  void *jump[5];
  std::string error_id, error_text;
#endif
};

CallState *current();
// Ends the current call with an error (id "" for none); does not return.
[[noreturn]] void raise(const char *id, const char *text);
void warn(const char *id, const char *text);
void destroy(mxArray *a);

}  // namespace mexhost::detail

#endif
