// SPDX-License-Identifier: BSD-3-Clause
// Scratch memory of a kernel entry, the one way every entry takes it: on
// the stack for ordinary sizes, else from the heap (host/heap.h), released when the entry
// returns (before any error is raised, so nothing is held when the host
// ends the call).  One block per Scratch.
#ifndef POTABLE_SCRATCH_H
#define POTABLE_SCRATCH_H

#include "host/heap.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace potable {

class Scratch {
 public:
  Scratch() = default;
  Scratch(const Scratch &) = delete;
  Scratch &operator=(const Scratch &) = delete;
  ~Scratch() { heap_free(heap_); }
  // bytes of memory aligned for size_t, or null when there is none.
  void *get(size_t bytes) {
    if (bytes <= sizeof local_) return local_;
    heap_ = heap_get(bytes);
    return heap_;
  }
  // The same, zero-filled (fresh pages from the heap, not written here).
  void *zeroed(size_t bytes) {
    if (bytes <= sizeof local_) return std::memset(local_, 0, bytes ? bytes : 1);
    heap_ = heap_zeroed(bytes);
    return heap_;
  }
  void release() {
    heap_free(heap_);
    heap_ = nullptr;
  }
  // Whether the block came from the heap: an entry then releases it before
  // the host makes a result (which may end the call) and takes it again.
  bool on_heap() const { return heap_ != nullptr; }

 private:
  alignas(size_t) unsigned char local_[2048];
  void *heap_ = nullptr;
};

}  // namespace potable

#endif
