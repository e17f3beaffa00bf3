// Product and quotient of potential records: the kernels on raw tables and
// the gateway shared by factor_product and factor_quotient, which differ
// only in their cell operation.
#ifndef POTABLE_POTENTIAL_H
#define POTABLE_POTENTIAL_H

#include "checks.h"
#include "tables/cellops.h"
#include "tables/domain.h"
#include "tables/odometer.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace potable {

// ---- kernels ---------------------------------------------------------------

// Every big cell against the one small cell.
template <class Op>
inline void combine_scalar(double *big, size_t n, double small, Op op) {
  for (size_t c = 0; c < n; ++c) big[c] = op(big[c], small);
}

// Big cell i against small cell i.
template <class Op>
inline void combine_each(double *big, const double *small, size_t n, Op op) {
  for (size_t c = 0; c < n; ++c) big[c] = op(big[c], small[c]);
}

// Big cell c against the small cell the odometer pairs it with.
template <class Op>
inline void combine_walk(double *big, const double *small, const OdometerShape &shape, Op op) {
  odometer_walk(shape, [=](int64_t c, int64_t r) { big[c] = op(big[c], small[r]); });
}

// The divisor of a whole table is tested once, not per cell.
inline void combine_scalar(double *big, size_t n, double small, Divide) {
  const double d = divides(small) ? small : 1.0;
  for (size_t c = 0; c < n; ++c) big[c] = big[c] / d;
}

// ---- gateway ---------------------------------------------------------------

namespace detail {

struct Record {
  const double *domain, *sizes, *table;
  size_t n_domain, n_sizes, n_table;
};

inline Record read_record(const Gate &gate, const mxArray *rec, const char *what) {
  char name[64];
  Record r;
  const mxArray *f;
  std::snprintf(name, sizeof name, "the %s's domain", what);
  f = gate.field(rec, "domain", what);
  r.domain = gate.real_double(f, name);
  r.n_domain = mxGetNumberOfElements(f);
  std::snprintf(name, sizeof name, "the %s's sizes", what);
  f = gate.field(rec, "sizes", what);
  r.sizes = gate.real_double(f, name);
  r.n_sizes = mxGetNumberOfElements(f);
  std::snprintf(name, sizeof name, "the %s's T", what);
  f = gate.field(rec, "T", what);
  r.table = gate.real_double(f, name);
  r.n_table = mxGetNumberOfElements(f);
  return r;
}

// The sizes of a record as state counts, with their product checked against
// the 32-bit range and the table's element count.
inline void check_sizes(const Gate &gate, const Record &r, const char *what) {
  if (r.n_sizes < r.n_domain)
    gate.fail("badSize", "the %s lists %zu variables but only %zu sizes", what, r.n_domain, r.n_sizes);
  int32_t cells = 1;
  for (size_t i = 0; i < r.n_domain; ++i) {
    int32_t s;
    if (!trunc_int32(r.sizes[i], &s) || s < 1)
      gate.fail("badSize", "size %.17g of the %s (entry %zu) is not a state count of at least 1",
                r.sizes[i], what, i + 1);
    if (!mul_int32(&cells, s))
      gate.fail("tooManyCells", "the %s's sizes give more than %d cells", what, int32_max);
  }
  if (static_cast<size_t>(cells) != r.n_table)
    gate.fail("tableSize", "the %s's T has %zu cells but its sizes give %d", what, r.n_table, cells);
}

// Scratch for the general case: on the stack for ordinary variable lists.
class Scratch {
 public:
  Scratch() = default;
  Scratch(const Scratch &) = delete;
  Scratch &operator=(const Scratch &) = delete;
  ~Scratch() { std::free(heap_); }
  void *get(size_t bytes) {
    if (bytes <= sizeof local_) return local_;
    heap_ = std::malloc(bytes);
    return heap_;
  }
  void release() {
    std::free(heap_);
    heap_ = nullptr;
  }

 private:
  alignas(size_t) unsigned char local_[2048];
  void *heap_ = nullptr;
};

}  // namespace detail

// Validates the two records (fully in the general case), then stores a deep
// copy of the big record with its table combined with the small one.
template <class Op>
void potential_gateway(const char *module, int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[], Op op) {
  const Gate gate(module);
  gate.need_args(nlhs, nrhs, 2);
  const detail::Record big = detail::read_record(gate, prhs[0], "big record");
  const detail::Record small = detail::read_record(gate, prhs[1], "small record");

  // The case follows from the two element counts alone.
  const bool scalar = small.n_table == 1;
  const bool each = !scalar && small.n_table == big.n_table;
  // An empty big table is left as it is whatever the small record says.
  const bool general = !scalar && !each && big.n_table > 0;

  detail::Scratch scratch;
  OdometerShape shape;
  if (general) {
    detail::check_sizes(gate, big, "big record");
    detail::check_sizes(gate, small, "small record");
    const size_t nb = big.n_domain, ns = small.n_domain;
    const size_t sort = domain_scratch(nb, ns);
    const size_t bytes = (ns + sort) * sizeof(size_t) + 2 * nb * sizeof(int32_t);
    size_t *pos = static_cast<size_t *>(scratch.get(bytes));
    if (!pos) gate.fail("outOfMemory", "no memory for the scratch of %zu variables", nb);
    size_t *sort_space = sort ? pos + ns : nullptr;
    int32_t *big_ext = reinterpret_cast<int32_t *>(pos + ns + sort);
    int32_t *small_ext = big_ext + nb;

    const DomainMatch m = match_domain(big.domain, nb, small.domain, ns, pos, sort_space);
    if (m.status != DomainMatch::ok) {
      scratch.release();
      switch (m.status) {
        case DomainMatch::missing:
          gate.fail("notInDomain", "variable %.17g of the small record (entry %zu) is not in the big record's domain",
                    small.domain[m.first], m.first + 1);
        case DomainMatch::repeated_big:
          gate.fail("repeatedId", "the big record's domain lists variable %.17g twice (entries %zu and %zu)",
                    big.domain[m.first], m.first + 1, m.second + 1);
        default:
          gate.fail("repeatedId", "the small record's domain lists variable %.17g twice (entries %zu and %zu)",
                    small.domain[m.first], m.first + 1, m.second + 1);
      }
    }
    for (size_t j = 0; j < nb; ++j) {
      big_ext[j] = static_cast<int32_t>(big.sizes[j]);
      small_ext[j] = 1;
    }
    for (size_t k = 0; k < ns; ++k) {
      const int32_t s = static_cast<int32_t>(small.sizes[k]);
      if (s != big_ext[pos[k]]) {
        const size_t at = pos[k];
        scratch.release();
        gate.fail("sizeMismatch", "variable %.17g has %d states in the small record but %d in the big record",
                  small.domain[k], s, static_cast<int32_t>(big.sizes[at]));
      }
      small_ext[pos[k]] = s;
    }
    // The small table follows the big domain's order whatever order the
    // small domain lists its variables in.
    shape = odometer_shape(big_ext, small_ext, nb);
    scratch.release();
  }

  // Inputs known to be valid.
  mxArray *out = mxDuplicateArray(prhs[0]);
  plhs[0] = out;
  double *table = mxGetPr(mxGetField(out, 0, "T"));
  if (scalar)
    combine_scalar(table, big.n_table, small.table[0], op);
  else if (each)
    combine_each(table, small.table, big.n_table, op);
  else if (general)
    combine_walk(table, small.table, shape, op);
}

}  // namespace potable

#endif
