// SPDX-License-Identifier: BSD-3-Clause
// coords_to_offset(sizes, subscripts): the 1-based linear index of each row
// of 1-based subscripts in a table with the given dimension sizes, as a
// column.  Columns beyond the sizes are not read.
#include "indexing/coords_checks.h"
#include "result.h"

using namespace potable;

namespace {
enum { in_sizes, in_subscripts, inputs };
const Gate gate("coords_to_offset");
}  // namespace

void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
  gate.need_args(nlhs, nrhs, inputs);
  const Span<double> sizes = gate.doubles(prhs[in_sizes], "the sizes");
  const Span<double> subs = gate.doubles(prhs[in_subscripts], "the subscripts");
  const SizesShape shape = check_dimension_sizes(gate, sizes.p, sizes.n);
  if (subs.n == 0) {  // whatever its shape and the sizes
    plhs[0] = mxCreateDoubleMatrix(0, 0, mxREAL);
    return;
  }
  const size_t rows = mxGetM(prhs[in_subscripts]), columns = subs.n / rows;
  if (columns < sizes.n)
    gate.fail("tooFewColumns", "the subscripts have %s but the sizes give %s", counted(columns, "column").text,
              counted(sizes.n, "dimension").text);
  // The subscripts are checked in the pass that reads them: a separate
  // pass would read every one of them twice.
  mxArray *out = nullptr;
  const CoordsStatus s = coords_to_offsets(sizes.p, sizes.n, shape, subs.p, rows, [&](size_t m) {
    out = new_result(mxDOUBLE_CLASS, m, 1, Fill::written);
    return result_doubles(out);
  });
  if (s.code == CoordsStatus::ok) {
    plhs[0] = out;
    return;
  }
  if (out) mxDestroyArray(out);
  if (s.at == rows) gate.fail("badSubscript", "a subscript is outside its dimension");
  if (s.whole)
    gate.fail("badSubscript", "subscript %s at row %zu, column %zu is outside 1 to %s, the size of dimension %zu",
              shown(s.value).text, s.at + 1, s.column + 1, shown(sizes.p[s.column]).text, s.column + 1);
  gate.fail("badSubscript", "subscript %s at row %zu, column %zu is not a whole number", shown(s.value).text,
            s.at + 1, s.column + 1);
}
