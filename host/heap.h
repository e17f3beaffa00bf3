// SPDX-License-Identifier: BSD-3-Clause
// The heap of the kernels that hold memory while a gateway has the host
// make arrays (a parsed network while its value is made, the evidence
// while the results are made).  A host may end a call at an error, out of
// memory in mxCreate* say, without unwinding the module, so in a module
// (POTABLE_CALL_HEAP, set for every module build) each block is the host's
// call-scoped memory, mxCalloc/mxFree, which every host releases when the
// call ends: nothing can leak, whatever the module holds when the call
// ends.  A host that has no memory for a block ends the call there, with
// its own out-of-memory error.  Elsewhere (tests and benchmarks calling
// the kernels) it is the C heap, and a refusal is a null the kernel
// reports.  Blocks are aligned for any scalar.
#ifndef POTABLE_HEAP_H
#define POTABLE_HEAP_H

#include <cstddef>
#include <cstdlib>
#include <cstring>

#if defined(POTABLE_CALL_HEAP)
#include "mexapi.h"
#endif

namespace potable {

// bytes of memory, at least one byte, or null.  (The 32-bit host has no
// mxMalloc; elsewhere a block to be written need not be zero-filled first.)
inline void *heap_get(size_t bytes) {
#if defined(POTABLE_CALL_HEAP) && defined(POTABLE_LEGACY_HOST)
  return mxCalloc(bytes ? bytes : 1, 1);
#elif defined(POTABLE_CALL_HEAP)
  return mxMalloc(bytes ? bytes : 1);
#else
  return std::malloc(bytes ? bytes : 1);
#endif
}

// The same, zero-filled.
inline void *heap_zeroed(size_t bytes) {
#if defined(POTABLE_CALL_HEAP)
  return mxCalloc(bytes ? bytes : 1, 1);
#else
  return std::calloc(bytes ? bytes : 1, 1);
#endif
}

// p (a block of had bytes, or null) grown or shrunk to bytes, its first
// bytes kept; null when there is no memory, p then still held.  The
// 32-bit host has no mxRealloc: a new block and a copy.
inline void *heap_resize(void *p, size_t had, size_t bytes) {
#if defined(POTABLE_CALL_HEAP)
  void *q = heap_get(bytes);
  if (q && p) std::memcpy(q, p, had < bytes ? had : bytes);
  if (q && p) mxFree(p);
  return q;
#else
  (void)had;
  return std::realloc(p, bytes ? bytes : 1);
#endif
}

inline void heap_free(void *p) {
#if defined(POTABLE_CALL_HEAP)
  if (p) mxFree(p);
#else
  std::free(p);
#endif
}

}  // namespace potable

#endif
