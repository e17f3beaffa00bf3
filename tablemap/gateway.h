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
#include <cstdio>

namespace potable {

struct SplitMap {
  Span<int32_t> base, diff;
};

inline SplitMap split_map(const Gate &gate, const mxArray *map) {
  SplitMap m;
  gate.first_element(map, "the split map");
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
    case MapStatus::walk_overlap:
      gate.fail("overlap",
                "the pattern walk's %s of %s reach only %s: the blocks overlap or the map repeats an offset, "
                "so some cells would count twice; expected offsets whose blocks partition the big table "
                "(build_patternmap makes them)",
                counted(s.count, "block").text, counted(s.need, "offset").text, counted(s.reached, "distinct cell").text);
    case MapStatus::out_of_memory:
    case MapStatus::ok:
      break;
  }
  gate.fail("outOfMemory", "no memory for %s %s", s.walk, counted(s.count, s.noun).text);
}

// The counts a call's notes are told in: whether it makes a marginal, the
// big table's cells, the small table's, and the map's elements, or for a split map
// its bases and offsets.
struct MapCall {
  enum Kind { full, pattern, split } kind;
  bool marginal;
  size_t n, m, k, bases = 0;
};

// One warning for what the entry's lenient rules made of the arguments.
inline void map_notes(const Gate &gate, const MapStatus &s, const MapCall &c) {
  const bool marginal = c.marginal;
  const char *others = marginal ? "left out of the marginal" : "left as they are";
  char cells[64];
  std::snprintf(cells, sizeof cells, "%s", counted(c.n, "cell").text);
  if (s.notes & MapStatus::long_map) {
    gate.warn("longMap",
              "the full map has %s but the big table only %s; the map is read up to the table's length "
              "(are the big and small tables swapped?)",
              counted(c.k, "element").text, cells);
  } else if (s.notes & MapStatus::single_block) {
    if (marginal)
      gate.warn("singleBlock",
                "the pattern map's %s make a single block of the big table's %s, and the result is the total of "
                "every cell; a single block's map holds 0 to %zu (is this a full map?)",
                counted(c.k, "offset").text, cells, c.n - 1);
    else
      gate.warn("singleBlock",
                "the pattern map's %s make a single block of the big table's %s, which is taken as a whole against "
                "the first of the small table's %s; expected a small table of 1 cell and the map 0 to %zu "
                "(is this a full map?)",
                counted(c.k, "offset").text, cells, counted(c.m, "cell").text, c.n - 1);
  } else if (s.notes & MapStatus::overlap) {
    const uint64_t visits = static_cast<uint64_t>(c.bases) * c.k;
    gate.warn("overlap",
              "the split map's %s of %s reach some of the big table's %s more than once%s; every visit %s",
              counted(c.bases, "block").text, counted(c.k, "offset").text, cells,
              visits == c.n ? " and others not at all" : "",
              marginal ? "counts" : "applies its small cell again");
  } else if (s.notes & MapStatus::unreached) {
    if (c.kind == MapCall::full)
      gate.warn("unreached", "the full map has %s but the big table %s; the cells past the map's length are %s",
                counted(c.k, "element").text, cells, others);
    else if (c.kind == MapCall::split)
      gate.warn("unreached",
                "the split map's %s of %s reach at most %llu of the big table's %s; the others are %s "
                "(is the map made for a smaller table?)",
                counted(c.bases, "block").text, counted(c.k, "offset").text,
                static_cast<unsigned long long>(static_cast<uint64_t>(c.bases) * c.k), cells, others);
    else if (c.k > c.n)
      gate.warn("unreached", "the pattern map's %s make a block longer than the big table's %s; no block is walked",
                counted(c.k, "offset").text, cells);
    else
      gate.warn("unreached",
                "the pattern walk's blocks of %s reach %zu of the big table's %s; the others are %s",
                counted(c.k, "offset").text, s.reached, cells, others);
  }
}

// The warning of a full collapse's result rows that no map value reaches:
// told beside any other note, as it says something else about the map.
inline void full_rows_note(const Gate &gate, const MapStatus &s, const MapCall &c) {
  if (!(s.notes & MapStatus::empty_rows)) return;
  gate.warn("emptyRows",
            "the full map has %s but its largest value is %zu, so the result's last %zu cells are 0; expected one "
            "map row per small cell, as build_fullmap makes it (a flattened map? reshape (map, M, []) restores it)",
            counted(c.m, "row").text, s.reached - 1, c.m - s.reached);
}

// Hands the result back, or drops it and raises the entry's error; then
// warns of the entry's notes, holding nothing but the result the host owns.
inline void map_result(const Gate &gate, const MapStatus &s, mxArray *out, mxArray *plhs[], const MapCall &call,
                       const char *cells_of = "the small table's") {
  if (s.code != MapStatus::ok) {
    if (out) mxDestroyArray(out);
    map_error(gate, s, cells_of);
  }
  plhs[0] = out;
  if (s.notes & ~unsigned{MapStatus::empty_rows}) map_notes(gate, s, call);
  full_rows_note(gate, s, call);
}

}  // namespace potable

#endif
