// SPDX-License-Identifier: BSD-3-Clause
// offset_to_coords(sizes, indices): the 1-based subscripts of each 1-based
// linear index of a table with the given dimension sizes, one row per index
// in the indices' storage order.  With no sizes the indices come back as a
// copy, whatever they are.
#include "indexing/coords_checks.h"
#include "result.h"

using namespace potable;

namespace {
enum { in_sizes, in_indices, inputs };
const Gate gate("offset_to_coords");
}  // namespace

void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
  gate.need_args(nlhs, nrhs, inputs);
  const Span<double> sizes = gate.doubles(prhs[in_sizes], "the sizes");
  if (sizes.n == 0) {
    plhs[0] = mxDuplicateArray(prhs[in_indices]);
    return;
  }
  const Span<double> index = gate.doubles(prhs[in_indices], "the indices");
  const SizesShape shape = check_dimension_sizes(gate, sizes.p, sizes.n);
  mxArray *out = nullptr;
  const CoordsStatus s = offsets_to_coords(sizes.p, sizes.n, shape, index.p, index.n, [&](size_t rows, size_t cols) {
    out = new_result(mxDOUBLE_CLASS, rows, cols, Fill::written);
    return result_doubles(out);
  });
  switch (s.code) {
    case CoordsStatus::ok:
      plhs[0] = out;
      return;
    case CoordsStatus::bad_index:
      if (s.whole)
        gate.fail("badIndex", "index %s at element %zu is outside 1 to %d, the cells of the table", shown(s.value).text,
                  s.at + 1, shape.cells);
      gate.fail("badIndex", "index %s at element %zu is not a whole number", shown(s.value).text, s.at + 1);
    default:
      gate.fail("outOfMemory", "a %zu x %zu result is too large to create", index.n, sizes.n);
  }
}
