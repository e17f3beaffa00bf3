// SPDX-License-Identifier: BSD-3-Clause
// The machine's memory as the modules see it: its physical size, for the
// default budget of the functions that allocate tables sized by their input
// (a compiled tree), and huge pages for big blocks written once.
#ifndef POTABLE_MEMORY_H
#define POTABLE_MEMORY_H

#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX  // std::min and std::max stay functions in the kernels that
                  // include this
#endif
#include <windows.h>
#else
#include <sys/mman.h>
#include <time.h>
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
// the block's 2 MiB-aligned interior: a 2 MiB page then takes some 0.05 ms
// to fault in against 0.8 ms for its 512 small ones.  But a huge page can
// cost far more.  Under a hypervisor that takes back guest memory left free
// for a second or two (free page reporting of 2 MiB blocks), the free 2 MiB
// blocks are mostly ones the host no longer backs, and each took 4-5 ms to
// fault in (a 128 MiB result in 230-320 ms against 60 ms in small pages,
// which come from smaller free blocks, still backed); and where free memory
// is fragmented the fault may first compact it.  Neither shows before the
// fault, so the interior is faulted in here a huge page at a time while the
// huge pages had cost on the whole at most huge_page_worth_seconds each,
// less than their small pages would; the rest of the block gets small
// pages.  A block then costs at most one slow page more than in small
// pages, and as the fast pages pay for slow ones, calls that free their
// results bring the supply they reuse back to huge pages within a few dozen
// calls.
constexpr size_t huge_page_bytes = size_t{1} << 21;

// Well under the 0.8 ms of 512 small faults, well over a backed huge page.
constexpr double huge_page_worth_seconds = 0.5e-3;

// The whole huge pages inside bytes at address data: [begin, end), empty
// below 4 MiB, where small faults cost little.
struct HugeSpan {
  uintptr_t begin, end;
};
inline HugeSpan huge_interior(uintptr_t data, size_t bytes) {
  constexpr uintptr_t huge = huge_page_bytes;
  if (bytes < 2 * huge || data > UINTPTR_MAX - bytes) return {0, 0};
  const uintptr_t begin = (data + huge - 1) & ~(huge - 1);
  const uintptr_t end = (data + bytes) & ~(huge - 1);
  return end > begin ? HugeSpan{begin, end} : HugeSpan{0, 0};
}

// Faults in pages 0..n-1 by fault(k), in order, timed by seconds(), while
// the pages had so far cost at most worth each on the whole.  Returns how
// many were faulted, the last one included (it is had either way).
template <class Fault, class Clock>
size_t fault_while_worth(size_t n, double worth, Fault fault, Clock seconds) {
  const double t0 = seconds();
  for (size_t k = 0; k < n; ++k) {
    fault(k);
    if (seconds() - t0 > static_cast<double>(k + 1) * worth) return k + 1;
  }
  return n;
}

inline void ask_huge_pages(void *data, size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  const HugeSpan s = huge_interior(reinterpret_cast<uintptr_t>(data), bytes);
  if (s.end == s.begin) return;
  if (madvise(reinterpret_cast<void *>(s.begin), s.end - s.begin, MADV_HUGEPAGE) != 0) return;
  const size_t n = (s.end - s.begin) / huge_page_bytes;
  // the block is the caller's new memory, not yet written: a zero byte per
  // page faults it in and changes nothing the caller relies on
  const size_t had = fault_while_worth(
      n, huge_page_worth_seconds,
      [&](size_t k) { *reinterpret_cast<volatile unsigned char *>(s.begin + k * huge_page_bytes) = 0; },
      [] {
        timespec t;
        clock_gettime(CLOCK_MONOTONIC, &t);
        return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
      });
  if (had < n)
    madvise(reinterpret_cast<void *>(s.begin + had * huge_page_bytes), (n - had) * huge_page_bytes, MADV_NOHUGEPAGE);
#else
  (void)data;
  (void)bytes;
#endif
}

}  // namespace potable

#endif
