// SPDX-License-Identifier: BSD-3-Clause
// The machine's memory as the modules see it: its physical size, for the
// default budget of the functions that allocate tables sized by their input
// (a compiled tree), and huge pages for big blocks written once.
#ifndef POTABLE_MEMORY_H
#define POTABLE_MEMORY_H

#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX  // std::min and std::max stay functions in the kernels that include this
#endif
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <cstddef>
#include <cstdint>

namespace potable {

// Bytes of physical memory, or 0 when the system does not say.
inline double physical_memory() {
#if defined(_WIN32)
  MEMORYSTATUSEX m;
  m.dwLength = sizeof m;
  if (!GlobalMemoryStatusEx(&m)) return 0;
  return static_cast<double>(m.ullTotalPhys);
#else
  const long pages = sysconf(_SC_PHYS_PAGES), page = sysconf(_SC_PAGE_SIZE);
  if (pages <= 0 || page <= 0) return 0;
  return static_cast<double>(pages) * static_cast<double>(page);
#endif
}

// The default budget: half the physical memory, and in a 32-bit process
// (an address space of 2 to 4 GiB, shared with the host) at most 1 GiB.
inline double default_budget() {
  double b = physical_memory() / 2;
  if (b <= 0) b = 1073741824.0;
  if (sizeof(void *) == 4 && b > 1073741824.0) b = 1073741824.0;
  return b;
}

// Memory written once, straight after it is had (a big result, a
// propagation's work tables), costs mostly the kernel's faulting in and
// zeroing of fresh 4 KiB pages (about 80 % of a spread into 32 MiB; a first
// pass over 32 MiB of work tables took 8 times a pass over warm memory).
// Where the kernel hands out huge pages only on request, ask for them over
// the block's 2 MiB-aligned interior; a refusal changes nothing.
inline void ask_huge_pages(void *data, size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  constexpr uintptr_t huge = uintptr_t{1} << 21;
  if (bytes < 2 * huge) return;
  const uintptr_t begin = (reinterpret_cast<uintptr_t>(data) + huge - 1) & ~(huge - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + bytes) & ~(huge - 1);
  if (end > begin) madvise(reinterpret_cast<void *>(begin), end - begin, MADV_HUGEPAGE);
#else
  (void)data;
  (void)bytes;
#endif
}

}  // namespace potable

#endif
