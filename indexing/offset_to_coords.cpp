// offset_to_coords(sizes, indices): the 1-based subscripts of each 1-based
// linear index of a table with the given dimension sizes, one row per index
// in the indices' storage order.  With no sizes the indices come back as a
// copy, whatever they are.
#include "indexing/coords_checks.h"

#include <cstdlib>

namespace {

enum { IN_SIZES = 0, IN_INDICES, IN_COUNT };

const potable::Gate gate("offset_to_coords");

}  // namespace

void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
  using namespace potable;
  gate.need_args(nlhs, nrhs, IN_COUNT);
  const double *sizes = gate.real_double(prhs[IN_SIZES], "the sizes");
  const size_t n = mxGetNumberOfElements(prhs[IN_SIZES]);
  if (n == 0) {
    plhs[0] = mxDuplicateArray(prhs[IN_INDICES]);
    return;
  }
  const double *index = gate.real_double(prhs[IN_INDICES], "the indices");
  const size_t k = mxGetNumberOfElements(prhs[IN_INDICES]);
  const CheckedSizes shape = check_sizes(gate, sizes, n);
  const int32_t cells = shape.cells;
  double one = 0;
  if (k == 1) {
    one = mxGetScalar(prhs[IN_INDICES]);
    index = &one;
  }
  const size_t bad = k == 1 ? (whole_in_range(one, cells) ? 1 : 0) : first_outside(index, k, cells);
  if (bad < k) {
    const double v = index[bad];
    char b[32];
    if (v == v && std::trunc(v) == v)
      gate.fail("badIndex", "index %s at element %zu is outside 1 to %d, the cells of the table",
                show_value(v, b, sizeof b), bad + 1, cells);
    gate.fail("badIndex", "index %s at element %zu is not a whole number", show_value(v, b, sizeof b), bad + 1);
  }
  check_result_size(gate, k, n);

  // Sizes and indices known to be valid.
  mxArray *out = mxCreateDoubleMatrix(static_cast<mwSize>(k), static_cast<mwSize>(n), mxREAL);
  plhs[0] = out;
  double *subs = mxGetPr(out);
  if (k == 1) {
    coords_one(sizes, n, shape.arith, one, subs);
    return;
  }
  const CoordsPlan plan = coords_plan(sizes, n, shape.arith);
  // The table only speeds things up, so without memory for it the
  // subscripts are worked out directly.
  int32_t *table = nullptr;
  if (coords_use_table(plan, k))
    table = static_cast<int32_t *>(std::malloc(static_cast<size_t>(cells) * n * sizeof(int32_t)));
  if (table) {
    subscript_table(plan, sizes, table);
    coords_lookup(plan, table, index, k, subs);
    std::free(table);
  } else {
    coords_direct(plan, index, k, subs);
  }
}
