// SPDX-License-Identifier: BSD-3-Clause
// The machine's physical memory, for the default memory budget of the
// functions that allocate tables sized by their input (a compiled tree).
#ifndef POTABLE_MEMORY_H
#define POTABLE_MEMORY_H

#if defined(_WIN32)
#include <windows.h>
#else
#include <unistd.h>
#endif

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

}  // namespace potable

#endif
