// SPDX-License-Identifier: BSD-3-Clause
// What the nine index-map gateways share: reading a split map, making the
// result, and turning a kernel entry's MapStatus into the host error.  The
// arguments' classes are checked before anything is allocated; counts and
// map values by the entries (tablemap/entries.h), which make the result
// only once those that need no result have passed.
#ifndef POTABLE_TABLEMAP_GATEWAY_H
#define POTABLE_TABLEMAP_GATEWAY_H

#include "checks.h"
#include "result.h"
#include "tablemap/entries.h"

#include <cstddef>
#include <cstdint>

namespace potable {

struct SplitMap {
  Span<int32_t> base, diff;
};

inline SplitMap split_map(const Gate &gate, const mxArray *map) {
  SplitMap m;
  m.base = gate.int32s(gate.field(map, "small", "the split map"), "the split map's small field");
  m.diff = gate.int32s(gate.field(map, "diff", "the split map"), "the split map's diff field");
  return m;
}

// The result: a new real double array shaped like `a`, or a column of
// `rows` cells, made as the entry's fill asks; *out holds it.
inline double *result_like(mxArray **out, const mxArray *a, Fill fill) {
  *out = new_result_like(a, fill);
  return result_doubles(*out);
}

inline double *result_column(mxArray **out, size_t rows, Fill fill) {
  *out = new_result(mxDOUBLE_CLASS, rows, 1, fill);
  return result_doubles(*out);
}

// The one error a MapStatus stands for.
[[noreturn]] inline void map_error(const Gate &gate, const MapStatus &s, const char *cells_of) {
  switch (s.code) {
    case MapStatus::full_length:
      gate.fail("mapLength", "the full map has %s but the big table has %s; "
                "expected one element per big cell, or a single element",
                counted(s.count, "element").text, counted(s.cells, "cell").text);
    case MapStatus::full_short:
      gate.fail("mapLength", "the full map has %s but the big table only %s", counted(s.count, "element").text,
                counted(s.cells, "cell").text);
    case MapStatus::full_value:
      if (s.value < 0)
        gate.fail("mapRange", "map value %lld at element %zu is negative", static_cast<long long>(s.value), s.at + 1);
      gate.fail("mapRange", "map value %lld at element %zu is beyond %s %s", static_cast<long long>(s.value),
                s.at + 1, cells_of, counted(s.cells, "cell").text);
    case MapStatus::empty_pattern:
      gate.fail("emptyMap", "the pattern map is empty; expected the offsets of one block");
    case MapStatus::pattern_offset:
      if (s.value < 0)
        gate.fail("mapRange", "pattern offset %lld at element %zu is negative", static_cast<long long>(s.value),
                  s.at + 1);
      gate.fail("mapRange", "pattern offset %lld at element %zu is beyond the big table's %s",
                static_cast<long long>(s.value), s.at + 1, counted(s.cells, "cell").text);
    case MapStatus::small_length:
      gate.fail("smallLength", "the small table has %s but %s pairs %zu with it", counted(s.count, "cell").text,
                s.walk, s.need);
    case MapStatus::walk_no_start:
      gate.fail("walkRange",
                "the pattern walk finds no unvisited big cell to start block %zu of %zu: "
                "the blocks overlap or the map lacks offset 0",
                s.block + 1, s.count);
    case MapStatus::walk_past_end:
      gate.fail("walkRange",
                "block %zu of the pattern walk starts at offset %zu, where the map's offset %lld reaches %llu, "
                "beyond the big table's %s",
                s.block + 1, s.start, static_cast<long long>(s.value),
                static_cast<unsigned long long>(s.start + static_cast<size_t>(s.value)), counted(s.cells, "cell").text);
    case MapStatus::split_reach:
      if (s.sum < 0)
        gate.fail("mapRange", "block %zu (base %lld) plus offset %lld (element %zu of diff) is %lld, below 0",
                  s.block + 1, static_cast<long long>(s.value), static_cast<long long>(s.offset), s.at + 1,
                  static_cast<long long>(s.sum));
      gate.fail("mapRange",
                "block %zu (base %lld) plus offset %lld (element %zu of diff) is %lld, beyond the big table's %s",
                s.block + 1, static_cast<long long>(s.value), static_cast<long long>(s.offset), s.at + 1,
                static_cast<long long>(s.sum), counted(s.cells, "cell").text);
    case MapStatus::out_of_memory:
    case MapStatus::ok:
      break;
  }
  gate.fail("outOfMemory", "no memory for %s %s", s.walk, counted(s.count, s.noun).text);
}

// Hands the result back, or drops it and raises the entry's error.
inline void map_result(const Gate &gate, const MapStatus &s, mxArray *out, mxArray *plhs[],
                       const char *cells_of = "the small table's") {
  if (s.code != MapStatus::ok) {
    if (out) mxDestroyArray(out);
    map_error(gate, s, cells_of);
  }
  plhs[0] = out;
}

}  // namespace potable

#endif
