// coords_to_offset(sizes, subscripts): the 1-based linear index of each row
// of 1-based subscripts in a table with the given dimension sizes, as a
// column.  Columns beyond the sizes are not read.
#include "indexing/coords_checks.h"

namespace {

enum { IN_SIZES = 0, IN_SUBSCRIPTS, IN_COUNT };

const potable::Gate gate("coords_to_offset");

}  // namespace

void mexFunction(int, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
  using namespace potable;
  gate.need_inputs(nrhs, IN_COUNT);
  const double *sizes = gate.real_double(prhs[IN_SIZES], "the sizes");
  const size_t n = mxGetNumberOfElements(prhs[IN_SIZES]);
  const double *subs = gate.real_double(prhs[IN_SUBSCRIPTS], "the subscripts");
  const CheckedSizes shape = check_sizes(gate, sizes, n);
  if (mxIsEmpty(prhs[IN_SUBSCRIPTS])) {  // whatever its shape and the sizes
    plhs[0] = mxCreateDoubleMatrix(0, 0, mxREAL);
    return;
  }
  if (n == 0) {  // a table without dimensions has the one cell
    mxArray *out = mxCreateDoubleMatrix(1, 1, mxREAL);
    plhs[0] = out;
    mxGetPr(out)[0] = 1;
    return;
  }
  const size_t m = mxGetM(prhs[IN_SUBSCRIPTS]);
  const size_t columns = mxGetNumberOfElements(prhs[IN_SUBSCRIPTS]) / m;
  if (columns < n)
    gate.fail("tooFewColumns", "the subscripts have %zu column%s but the sizes give %zu dimensions", columns,
              columns == 1 ? "" : "s", n);

  // The subscripts are checked in the pass that reads them: a separate
  // pass would read every one of them twice.  Everything else is known to
  // be valid.
  if (m == 1) {
    const double index = offset_one(sizes, n, shape.arith, subs, 1);
    if (index != 0) {
      plhs[0] = potable::double_scalar(index);
      return;
    }
  } else {
    const CoordsPlan plan = coords_plan(sizes, n, shape.arith);
    mxArray *out = mxCreateDoubleMatrix(static_cast<mwSize>(m), 1, mxREAL);
    if (offsets(plan, subs, m, mxGetPr(out))) {
      plhs[0] = out;
      return;
    }
    mxDestroyArray(out);
  }
  for (size_t i = 0; i < n; ++i) {  // the first bad subscript in storage order
    const double *col = subs + i * m;
    const size_t bad = first_outside(col, m, sizes[i]);
    if (bad < m) {
      const double v = col[bad];
      char b[32];
      if (v == v && std::trunc(v) == v)
        gate.fail("badSubscript", "subscript %s at row %zu, column %zu is outside 1 to %.17g, the size of dimension %zu",
                  show_value(v, b, sizeof b), bad + 1, i + 1, sizes[i], i + 1);
      gate.fail("badSubscript", "subscript %s at row %zu, column %zu is not a whole number",
                show_value(v, b, sizeof b), bad + 1, i + 1);
    }
  }
  gate.fail("badSubscript", "a subscript is outside its dimension");
}
