// SPDX-License-Identifier: BSD-3-Clause
// One block of memory that a module keeps from one call to the next: the
// work tables of a propagation, which a loop of calls on one compiled tree
// would otherwise fault in afresh on every call (a page fault per 4 KiB, a
// third of the system's time on the big networks).  The block is the C
// heap's, not the host's call memory, so an error that ends a call leaves
// it with the module, for the next call; it goes back when the module is
// unloaded (clear NAME) or the process ends.  Only a block up to a cap is
// kept, so that a module holds unseen no more than a small part of the
// machine's memory.
#ifndef POTABLE_KEPT_H
#define POTABLE_KEPT_H

#include "memory.h"

#include <cstddef>
#include <cstdlib>

namespace potable {

class KeptBlock {
 public:
  KeptBlock() = default;
  KeptBlock(const KeptBlock &) = delete;
  KeptBlock &operator=(const KeptBlock &) = delete;
  ~KeptBlock() { std::free(block_); }

  // A block of at least bytes: the kept one where it is big enough, else a
  // new one (the kept one freed first); null when there is no memory.
  // `fresh` says whether its pages are new (so not yet faulted in).
  void *get(size_t bytes, bool *fresh) {
    *fresh = false;
    if (block_ && bytes <= bytes_) return block_;
    std::free(block_);
    block_ = std::malloc(bytes ? bytes : 1);
    bytes_ = block_ ? bytes : 0;
    *fresh = block_ != nullptr;
    return block_;
  }
  // Whether a block is kept.
  bool held() const { return block_ != nullptr; }
  // The block goes back now.
  void release() {
    std::free(block_);
    block_ = nullptr;
    bytes_ = 0;
  }
  // The call is done with the block: kept for the next one where it is
  // within the cap, else freed.
  void done() {
    if (static_cast<double>(bytes_) > cap()) {
      std::free(block_);
      block_ = nullptr;
      bytes_ = 0;
    }
  }
  // The most a module keeps: an eighth of the physical memory, at most
  // 128 MiB in a 32-bit process (a part of its 2 to 4 GiB of addresses).
  static double cap() {
    // read once; a plain static, as a guarded one would bring the C++
    // runtime's thread machinery into a module that must not need it
    static double c = 0;
    if (c == 0) {
      c = physical_memory() / 8;
      if (c <= 0 || (sizeof(void *) == 4 && c > 134217728.0)) c = 134217728.0;
    }
    return c;
  }

 private:
  void *block_ = nullptr;
  size_t bytes_ = 0;
};

}  // namespace potable

#endif
