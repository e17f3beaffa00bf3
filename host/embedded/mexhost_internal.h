// Shared between the array layer and the loader of libmexhost; not for modules.
#ifndef POTABLE_MEXHOST_INTERNAL_H
#define POTABLE_MEXHOST_INTERNAL_H

#include "mex.h"

#include <set>
#include <string>

namespace mexhost::detail {

// What one call to a module has created so far.
struct CallState {
  std::set<mxArray *> temporaries;  // arrays owned by no parent yet
  std::set<void *> blocks;          // mxMalloc / mxCalloc memory
};

CallState *current();
[[noreturn]] void raise(const std::string &id, const std::string &text);
void warn(const std::string &id, const std::string &text);
void destroy(mxArray *a);

}  // namespace mexhost::detail

#endif
