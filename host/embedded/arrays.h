// SPDX-License-Identifier: BSD-3-Clause
// What the embedded host's array layer offers its users beyond mex.h: deep
// comparison and an allocation limit.  The loader and the tests use these;
// modules see only mex.h.
#ifndef POTABLE_MEXHOST_ARRAYS_H
#define POTABLE_MEXHOST_ARRAYS_H

#include "mex.h"

#include <cstddef>

namespace mexhost {

// Deep equality: class, flags, dimensions, element bytes, fields and
// children.  NaNs compare equal to themselves bit for bit.
bool same(const mxArray *a, const mxArray *b);

// Arrays larger than this many bytes fail to be created, with the error
// "mexhost:outOfMemory", as a host out of memory refuses them (fuzzing).
void set_allocation_limit(size_t bytes);

// The next `count` creations within calls (arrays, copies and mxCalloc
// blocks) succeed and the one after them fails as a host out of memory
// refuses it, once; SIZE_MAX for none.  Tests make each creation of a call
// fail in turn.
void refuse_creation_after(size_t count);

// Whether uninitialised arrays are filled with set bits (the default), so
// that an element a module forgot to write shows; benchmarks turn it off to
// time what a host's uninitialised creation costs.
void set_mark_unwritten(bool mark);

}  // namespace mexhost

#endif
