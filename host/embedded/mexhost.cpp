// SPDX-License-Identifier: BSD-3-Clause
// libmx, the embedded host's array library: a small host for the modules,
// written from the host array interface they rely on.  Arrays own their
// data; every array created during a call is tracked so the call can end
// cleanly, as a real host ends one.
#include "arrays.h"
#include "mex.h"
#include "classes.h"
#include "mexhost_internal.h"

#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <vector>

struct mxArray_tag {
  mxClassID cls = mxDOUBLE_CLASS;
  bool complex = false;
  bool sparse = false;
  std::vector<mwSize> dims{0, 0};
  size_t elsize = sizeof(double);
  void *re = nullptr;  // element data; for sparse, the nonzeros
  void *im = nullptr;
  size_t bytes = 0;    // size of re and of im
  std::vector<std::string> fields;   // struct field names
  std::vector<mxArray *> children;   // cell elements, or struct values (element-major)
  std::string class_name;            // shown for cells and structs
};

namespace {

using mexhost::detail::CallState;

size_t element_size(mxClassID cls) {
  switch (cls) {
    case mxLOGICAL_CLASS: return sizeof(mxLogical);
    case mxCHAR_CLASS: return 2;  // UTF-16 code units, as hosts store them
    case mxDOUBLE_CLASS: return 8;
    case mxSINGLE_CLASS: return 4;
    case mxINT8_CLASS: case mxUINT8_CLASS: return 1;
    case mxINT16_CLASS: case mxUINT16_CLASS: return 2;
    case mxINT32_CLASS: case mxUINT32_CLASS: return 4;
    case mxINT64_CLASS: case mxUINT64_CLASS: return 8;
    default: return sizeof(mxArray *);
  }
}

size_t count_of(const std::vector<mwSize> &dims) {
  size_t n = 1;
  for (mwSize d : dims) n *= static_cast<size_t>(d);
  return n;
}

[[noreturn]] void host_abort(const char *what) {
  std::fprintf(stderr, "mexhost: %s\n", what);
  std::abort();
}

size_t allocation_limit = static_cast<size_t>(-1);
bool mark_unwritten = true;

// The host's own refusal ends the call as a module's error does; the text is
// formatted into a buffer because the error path may skip destructors.
[[noreturn]] void out_of_memory(const char *fmt, ...) MEXHOST_PRINTF(1, 2);
void out_of_memory(const char *fmt, ...) {
  char text[200];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(text, sizeof text, fmt, ap);
  va_end(ap);
  mexhost::detail::raise("mexhost:outOfMemory", text);
}

// Creations within calls (arrays and mxCalloc blocks) still to succeed
// before one is refused; SIZE_MAX while none is to be.
size_t refuse_countdown = static_cast<size_t>(-1);

void count_creation() {
  if (refuse_countdown == static_cast<size_t>(-1) || !mexhost::detail::current()) return;
  if (refuse_countdown-- == 0) {
    refuse_countdown = static_cast<size_t>(-1);
    out_of_memory("out of memory (a creation refused on purpose)");
  }
}

// count elements of size bytes, all bytes 0, or all `fill` when not zero.
void *zeroed(size_t count, size_t size, bool zero = true, unsigned char fill = 0) {
  if (size && count > allocation_limit / size)
    out_of_memory("an array of %zu bytes is beyond the host's limit", count * size);
  // At least one byte so an empty array still has a distinct pointer.
  const size_t bytes = (count == 0 ? 1 : count) * (size == 0 ? 1 : size);
  void *p = zero ? std::calloc(count == 0 ? 1 : count, size == 0 ? 1 : size) : std::malloc(bytes);
  if (!p) out_of_memory("out of memory creating an array");
  if (!zero && mark_unwritten) std::memset(p, fill, bytes);
  return p;
}

void *copied(const void *src, size_t bytes) {
  if (bytes > allocation_limit)
    out_of_memory("an array of %zu bytes is beyond the host's limit", bytes);
  void *p = std::malloc(bytes ? bytes : 1);
  if (!p) out_of_memory("out of memory copying an array");
  if (bytes) std::memcpy(p, src, bytes);
  return p;
}

mxArray *track(mxArray *a) {
  if (CallState *s = mexhost::detail::current()) s->temporaries.insert(a);
  return a;
}

void untrack(mxArray *a) {
  if (CallState *s = mexhost::detail::current()) s->temporaries.erase(a);
}

std::vector<mwSize> normal_dims(mwSize ndim, const mwSize *dims) {
  std::vector<mwSize> d(dims, dims + ndim);
  if (d.empty()) d = {0, 0};
  if (d.size() == 1) d.push_back(1);
  // Trailing singleton dimensions beyond the second are dropped, as hosts do.
  while (d.size() > 2 && d.back() == 1) d.pop_back();
  return d;
}

// What an uninitialised array holds: all bits set, a NaN as a double and -1
// as an integer, so that an element a module forgot to write shows.
constexpr unsigned char unwritten = 0xFF;

mxArray *make_numeric(std::vector<mwSize> dims, mxClassID cls, mxComplexity flag, bool zero = true) {
  count_creation();
  // The data first: a refused allocation then leaves nothing behind.
  const size_t n = count_of(dims), elsize = element_size(cls);
  void *re = zeroed(n, elsize, zero, unwritten);
  void *im = nullptr;
  if (flag == mxCOMPLEX) {
    im = std::calloc(n ? n : 1, elsize);
    if (!im) {
      std::free(re);
      out_of_memory("out of memory creating an array");
    }
  }
  mxArray *a = new mxArray_tag;
  a->cls = cls;
  a->dims = std::move(dims);
  a->elsize = elsize;
  a->complex = (flag == mxCOMPLEX);
  a->bytes = n * elsize;
  a->re = re;
  a->im = im;
  return track(a);
}

void free_array(mxArray *a) {
  if (!a) return;
  for (mxArray *c : a->children) free_array(c);
  std::free(a->re);
  std::free(a->im);
  delete a;
}

mxArray *copy_of(const mxArray *a) {
  void *re = a->re ? copied(a->re, a->bytes) : nullptr;
  void *im = nullptr;
  if (a->im && !(im = std::malloc(a->bytes ? a->bytes : 1))) {
    std::free(re);
    out_of_memory("out of memory copying an array");
  }
  if (im && a->bytes) std::memcpy(im, a->im, a->bytes);
  mxArray *c = new mxArray_tag(*a);
  c->re = re;
  c->im = im;
  for (size_t i = 0; i < c->children.size(); ++i)
    c->children[i] = a->children[i] ? copy_of(a->children[i]) : nullptr;
  return c;
}

double element_as_double(const mxArray *a, size_t i) {
  const char *p = static_cast<const char *>(a->re) + i * a->elsize;
  switch (a->cls) {
    case mxDOUBLE_CLASS: return *reinterpret_cast<const double *>(p);
    case mxSINGLE_CLASS: return *reinterpret_cast<const float *>(p);
    case mxLOGICAL_CLASS: return *reinterpret_cast<const mxLogical *>(p) ? 1.0 : 0.0;
    case mxCHAR_CLASS: return *reinterpret_cast<const uint16_t *>(p);
    case mxINT8_CLASS: return *reinterpret_cast<const int8_t *>(p);
    case mxUINT8_CLASS: return *reinterpret_cast<const uint8_t *>(p);
    case mxINT16_CLASS: return *reinterpret_cast<const int16_t *>(p);
    case mxUINT16_CLASS: return *reinterpret_cast<const uint16_t *>(p);
    case mxINT32_CLASS: return *reinterpret_cast<const int32_t *>(p);
    case mxUINT32_CLASS: return *reinterpret_cast<const uint32_t *>(p);
    case mxINT64_CLASS: return static_cast<double>(*reinterpret_cast<const int64_t *>(p));
    case mxUINT64_CLASS: return static_cast<double>(*reinterpret_cast<const uint64_t *>(p));
    default: return 0.0;
  }
}


}  // namespace

extern "C" {

mxArray *mxCreateDoubleMatrix(mwSize m, mwSize n, mxComplexity flag) {
  return make_numeric({m, n}, mxDOUBLE_CLASS, flag);
}

mxArray *mxCreateDoubleScalar(double value) {
  mxArray *a = make_numeric({1, 1}, mxDOUBLE_CLASS, mxREAL);
  *static_cast<double *>(a->re) = value;
  return a;
}

mxArray *mxCreateNumericMatrix(mwSize m, mwSize n, mxClassID cls, mxComplexity flag) {
  return make_numeric({m, n}, cls, flag);
}

mxArray *mxCreateNumericArray(mwSize ndim, const mwSize *dims, mxClassID cls, mxComplexity flag) {
  return make_numeric(normal_dims(ndim, dims), cls, flag);
}

mxArray *mxCreateUninitNumericMatrix(mwSize m, mwSize n, mxClassID cls, mxComplexity flag) {
  return make_numeric({m, n}, cls, flag, false);
}

mxArray *mxCreateUninitNumericArray(mwSize ndim, const mwSize *dims, mxClassID cls, mxComplexity flag) {
  return make_numeric(normal_dims(ndim, dims), cls, flag, false);
}

mxArray *mxCreateLogicalMatrix(mwSize m, mwSize n) {
  return make_numeric({m, n}, mxLOGICAL_CLASS, mxREAL);
}

mxArray *mxCreateString(const char *text) {
  size_t len = std::strlen(text);
  mxArray *a = make_numeric({len ? 1u : 0u, len}, mxCHAR_CLASS, mxREAL);
  uint16_t *p = static_cast<uint16_t *>(a->re);
  for (size_t i = 0; i < len; ++i) p[i] = static_cast<unsigned char>(text[i]);
  return a;
}

mxArray *mxCreateCellMatrix(mwSize m, mwSize n) {
  count_creation();
  mxArray *a = new mxArray_tag;
  a->cls = mxCELL_CLASS;
  a->dims = {m, n};
  a->elsize = sizeof(mxArray *);
  a->children.assign(count_of(a->dims), nullptr);
  return track(a);
}

mxArray *mxCreateStructMatrix(mwSize m, mwSize n, int nfields, const char **names) {
  const mwSize dims[2] = {m, n};
  return mxCreateStructArray(2, dims, nfields, names);
}

mxArray *mxCreateStructArray(mwSize ndim, const mwSize *dims, int nfields, const char **names) {
  count_creation();
  mxArray *a = new mxArray_tag;
  a->cls = mxSTRUCT_CLASS;
  a->dims = normal_dims(ndim, dims);
  a->elsize = sizeof(mxArray *);
  for (int f = 0; f < nfields; ++f) a->fields.emplace_back(names[f]);
  a->children.assign(count_of(a->dims) * a->fields.size(), nullptr);
  return track(a);
}

mxArray *mxCreateSparse(mwSize m, mwSize n, mwSize nzmax, mxComplexity flag) {
  // Only the flags and an nzmax-long value store are kept: enough for
  // modules that must refuse sparse input.
  mxArray *a = new mxArray_tag;
  a->cls = mxDOUBLE_CLASS;
  a->sparse = true;
  a->complex = (flag == mxCOMPLEX);
  a->dims = {m, n};
  a->bytes = std::max<mwSize>(nzmax, 1) * sizeof(double);
  a->re = zeroed(a->bytes, 1);
  if (a->complex) a->im = zeroed(a->bytes, 1);
  return track(a);
}

mxArray *mxDuplicateArray(const mxArray *a) {
  count_creation();
  if (!a) return nullptr;
  return track(copy_of(a));
}

void mxDestroyArray(mxArray *a) {
  if (!a) return;
  untrack(a);
  free_array(a);
}

mxClassID mxGetClassID(const mxArray *a) { return a->cls; }

const char *mxGetClassName(const mxArray *a) { return potable::class_name(a); }

bool mxIsDouble(const mxArray *a) { return a->cls == mxDOUBLE_CLASS; }
bool mxIsSingle(const mxArray *a) { return a->cls == mxSINGLE_CLASS; }
bool mxIsInt32(const mxArray *a) { return a->cls == mxINT32_CLASS; }
bool mxIsNumeric(const mxArray *a) { return a->cls >= mxDOUBLE_CLASS && a->cls <= mxUINT64_CLASS; }
bool mxIsLogical(const mxArray *a) { return a->cls == mxLOGICAL_CLASS; }
bool mxIsChar(const mxArray *a) { return a->cls == mxCHAR_CLASS; }
bool mxIsCell(const mxArray *a) { return a->cls == mxCELL_CLASS; }
bool mxIsStruct(const mxArray *a) { return a->cls == mxSTRUCT_CLASS; }
bool mxIsSparse(const mxArray *a) { return a->sparse; }
bool mxIsComplex(const mxArray *a) { return a->complex; }
bool mxIsEmpty(const mxArray *a) { return count_of(a->dims) == 0; }

size_t mxGetNumberOfElements(const mxArray *a) { return count_of(a->dims); }
size_t mxGetM(const mxArray *a) { return a->dims[0]; }

size_t mxGetN(const mxArray *a) {
  size_t n = 1;
  for (size_t i = 1; i < a->dims.size(); ++i) n *= a->dims[i];
  return n;
}

mwSize mxGetNumberOfDimensions(const mxArray *a) { return a->dims.size(); }
const mwSize *mxGetDimensions(const mxArray *a) { return a->dims.data(); }
size_t mxGetElementSize(const mxArray *a) { return a->elsize; }

double *mxGetPr(const mxArray *a) {
  return a->cls == mxDOUBLE_CLASS ? static_cast<double *>(a->re) : nullptr;
}

double *mxGetPi(const mxArray *a) {
  return a->cls == mxDOUBLE_CLASS ? static_cast<double *>(a->im) : nullptr;
}

void *mxGetData(const mxArray *a) {
  return (a->cls == mxCELL_CLASS || a->cls == mxSTRUCT_CLASS) ? nullptr : a->re;
}

double mxGetScalar(const mxArray *a) {
  if (a->cls == mxCELL_CLASS || a->cls == mxSTRUCT_CLASS || mxIsEmpty(a)) return 0.0;
  return element_as_double(a, 0);
}

mxArray *mxGetCell(const mxArray *a, mwIndex i) {
  if (a->cls != mxCELL_CLASS || i >= a->children.size()) return nullptr;
  return a->children[i];
}

void mxSetCell(mxArray *a, mwIndex i, mxArray *value) {
  if (a->cls != mxCELL_CLASS || i >= a->children.size()) host_abort("mxSetCell: bad cell index");
  untrack(value);  // now owned by the cell
  a->children[i] = value;
}

int mxGetNumberOfFields(const mxArray *a) {
  return a->cls == mxSTRUCT_CLASS ? static_cast<int>(a->fields.size()) : 0;
}

const char *mxGetFieldNameByNumber(const mxArray *a, int n) {
  if (a->cls != mxSTRUCT_CLASS || n < 0 || n >= static_cast<int>(a->fields.size())) return nullptr;
  return a->fields[n].c_str();
}

int mxGetFieldNumber(const mxArray *a, const char *name) {
  if (a->cls != mxSTRUCT_CLASS) return -1;
  for (size_t f = 0; f < a->fields.size(); ++f)
    if (a->fields[f] == name) return static_cast<int>(f);
  return -1;
}

int mxAddField(mxArray *a, const char *name) {
  if (a->cls != mxSTRUCT_CLASS) return -1;
  int existing = mxGetFieldNumber(a, name);
  if (existing >= 0) return existing;
  size_t nf = a->fields.size(), ne = count_of(a->dims);
  std::vector<mxArray *> grown(ne * (nf + 1), nullptr);
  for (size_t e = 0; e < ne; ++e)
    for (size_t f = 0; f < nf; ++f) grown[e * (nf + 1) + f] = a->children[e * nf + f];
  a->children.swap(grown);
  a->fields.emplace_back(name);
  return static_cast<int>(nf);
}

mxArray *mxGetFieldByNumber(const mxArray *a, mwIndex i, int n) {
  if (a->cls != mxSTRUCT_CLASS || n < 0 || n >= static_cast<int>(a->fields.size())) return nullptr;
  if (i >= count_of(a->dims)) return nullptr;
  return a->children[i * a->fields.size() + n];
}

mxArray *mxGetField(const mxArray *a, mwIndex i, const char *name) {
  return mxGetFieldByNumber(a, i, mxGetFieldNumber(a, name));
}

void mxSetField(mxArray *a, mwIndex i, const char *name, mxArray *value) {
  int n = mxGetFieldNumber(a, name);
  if (n < 0 || i >= count_of(a->dims)) host_abort("mxSetField: no such field or element");
  mxArray *&slot = a->children[i * a->fields.size() + n];
  if (slot && slot != value) free_array(slot);
  untrack(value);  // now owned by the struct
  slot = value;
}

void mxSetFieldByNumber(mxArray *a, mwIndex i, int n, mxArray *value) {
  if (a->cls != mxSTRUCT_CLASS || n < 0 || n >= static_cast<int>(a->fields.size()) || i >= count_of(a->dims))
    host_abort("mxSetFieldByNumber: no such field or element");
  mxArray *&slot = a->children[i * a->fields.size() + n];
  if (slot && slot != value) free_array(slot);
  untrack(value);  // now owned by the struct
  slot = value;
}

double mxGetNaN(void) { return std::numeric_limits<double>::quiet_NaN(); }
double mxGetInf(void) { return std::numeric_limits<double>::infinity(); }
double mxGetEps(void) { return std::numeric_limits<double>::epsilon(); }
bool mxIsNaN(double x) { return std::isnan(x); }
bool mxIsInf(double x) { return std::isinf(x); }
bool mxIsFinite(double x) { return std::isfinite(x); }

void *mxMalloc(size_t n) { return mxCalloc(n, 1); }

void *mxCalloc(size_t n, size_t size) {
  count_creation();
  void *p = std::calloc(n ? n : 1, size ? size : 1);
  if (!p) out_of_memory("out of memory in mxCalloc");
  if (CallState *s = mexhost::detail::current()) s->blocks.insert(p);
  return p;
}

void mxFree(void *p) {
  if (!p) return;
  if (CallState *s = mexhost::detail::current()) s->blocks.erase(p);
  std::free(p);
}

}  // extern "C"

namespace mexhost::detail {

void destroy(mxArray *a) { free_array(a); }

}  // namespace mexhost::detail

namespace mexhost {

void set_allocation_limit(size_t bytes) { allocation_limit = bytes; }
void refuse_creation_after(size_t count) { refuse_countdown = count; }

void set_mark_unwritten(bool mark) { mark_unwritten = mark; }

bool same(const mxArray *a, const mxArray *b) {
  if (a == b) return true;
  if (!a || !b) return false;
  if (a->cls != b->cls || a->complex != b->complex || a->sparse != b->sparse ||
      a->dims != b->dims || a->fields != b->fields || a->bytes != b->bytes ||
      a->children.size() != b->children.size())
    return false;
  if (a->bytes && std::memcmp(a->re, b->re, a->bytes) != 0) return false;
  if (a->im && b->im && a->bytes && std::memcmp(a->im, b->im, a->bytes) != 0) return false;
  for (size_t i = 0; i < a->children.size(); ++i)
    if (!same(a->children[i], b->children[i])) return false;
  return true;
}

}  // namespace mexhost
