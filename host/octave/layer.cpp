// SPDX-License-Identifier: BSD-3-Clause
// The oct-file host layer: the MEX array interface of api.h over Octave's
// own values, so that every gateway builds unchanged as an oct-file.
//
// - An argument is its octave_value, classified exactly as Octave's MEX
//   interface (libinterp/corefcn/mex.cc) classifies it: the class from the
//   value's class name (objects are unknown), the other tests from the
//   value itself, the data read in place.  A value whose storage is not a
//   full array (a range, a diagonal or permutation matrix) is made full
//   once, as that interface does.
// - A result is a buffer from std::allocator, which the returned Array<T>
//   adopts as it is: no fill where the kernel writes every element, no copy
//   on return; or, for a stretch of an argument's cells, a slice of the
//   argument's own array, as Octave's indexing returns one.
// - Every array a call makes lives in that call's Frame, which releases
//   whatever Octave did not adopt when the call returns or an error unwinds
//   it.
#include "layer.h"
#include "memory.h"

#include <octave/lo-ieee.h>
#include <octave/oct-map.h>
#include <octave/quit.h>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <new>
#include <string>
#include <vector>

// An array's shape: a few dimensions in place (nearly every array has two),
// more on the heap, so that making an array costs no allocation for it.
class Dims {
 public:
  Dims() = default;
  Dims(const mwSize *d, size_t n) { assign(d, d + n); }
  Dims(std::initializer_list<mwSize> d) { assign(d.begin(), d.end()); }
  void assign(const mwSize *b, const mwSize *e) {
    resize(static_cast<size_t>(e - b));
    for (size_t i = 0; b + i < e; ++i) data()[i] = b[i];
  }
  void resize(size_t n, mwSize fill = 0) {
    const size_t had = n_;
    if (n > inline_dims) {
      more_.resize(n, fill);
      if (had <= inline_dims)
        for (size_t i = 0; i < had; ++i) more_[i] = in_[i];
    } else {
      if (had > inline_dims)
        for (size_t i = 0; i < n; ++i) in_[i] = more_[i];
      for (size_t i = had; i < n; ++i) in_[i] = fill;
    }
    n_ = n;
  }
  size_t size() const { return n_; }
  mwSize *data() { return n_ > inline_dims ? more_.data() : in_; }
  const mwSize *data() const { return n_ > inline_dims ? more_.data() : in_; }
  mwSize &operator[](size_t i) { return data()[i]; }
  mwSize operator[](size_t i) const { return data()[i]; }
  const mwSize *begin() const { return data(); }
  const mwSize *end() const { return data() + n_; }

 private:
  static constexpr size_t inline_dims = 4;
  mwSize in_[inline_dims] = {};
  std::vector<mwSize> more_;
  size_t n_ = 0;
};

class mxArray {
 public:
  enum class Kind { value, numeric, record, cell };

  explicit mxArray(const octave_value &v) : kind(Kind::value), val(v) {}
  mxArray(Kind k, mxClassID c, const Dims &d) : kind(k), cls(c), dims(d), have_dims(true) {}
  mxArray(const mxArray &) = delete;
  mxArray &operator=(const mxArray &) = delete;
  ~mxArray() { release(); }

  size_t count() const {
    size_t n = 1;
    for (mwSize d : dims) n *= static_cast<size_t>(d);
    return n;
  }

  // Frees a buffer that no Octave array has adopted.
  void release() {
    if (!data) return;
    if (cls == mxINT32_CLASS)
      std::allocator<octave_int32>().deallocate(static_cast<octave_int32 *>(data), count());
    else
      std::allocator<double>().deallocate(static_cast<double *>(data), count());
    data = nullptr;
  }

  Kind kind;
  // Kind::value: an argument, a field of one, or a duplicate of either.
  octave_value val;
  // What a value's reading makes, once, and only for the values read so:
  // `full` is it made full where its own storage is not a full array; a
  // struct value's fields (`map` for a struct array, `scalar` for a single
  // struct: map_kind 2 and 1; 0 before the first field); a cell value's
  // elements and a struct value's field names.  Apart, because most arrays
  // of a call are numbers, whose making should not pay for these.
  struct Parts {
    octave_value full;
    octave_map map;
    octave_scalar_map scalar;
    int map_kind = 0;
    Cell cells;
    bool have_cells = false;
    string_vector keys;
    bool have_keys = false;
  };
  mutable std::unique_ptr<Parts> parts;
  Parts &more() const {
    if (!parts) parts.reset(new Parts);
    return *parts;
  }
  bool made_full() const { return parts && parts->full.is_defined(); }
  // Kind::numeric: a real double or int32 buffer of count() elements;
  // Kind::record: a struct array whose element e holds field f at
  // fields[e * names.size() + f]; Kind::cell: a cell array whose element e
  // is fields[e].
  mxClassID cls = mxUNKNOWN_CLASS;
  void *data = nullptr;
  std::vector<std::string> names;
  std::vector<mxArray *> fields;
  // the shape (of a value: read on first use)
  mutable Dims dims;
  mutable bool have_dims = false;
};

namespace potable {
namespace oct {
namespace {

class Frame {
 public:
  explicit Frame(const char *name) : name_(name), outer_(current_) { current_ = this; }
  ~Frame() {
    for (void *b : blocks_) std::free(b);
    for (int i = used_ - 1; i >= 0; --i) slot(i)->~mxArray();
    current_ = outer_;
  }
  Frame(const Frame &) = delete;
  Frame &operator=(const Frame &) = delete;

  // A new array of this call: in the frame itself for the first few dozen
  // (a record-level function reads two records' fields and makes a record
  // of three arrays; a propagation makes a posterior per variable), on the
  // heap after them.
  template <class... A>
  mxArray *make(A &&...args) {
    if (used_ < inline_count) {
      mxArray *a = new (slot(used_)) mxArray(std::forward<A>(args)...);
      ++used_;
      return a;
    }
    more_.push_back(std::make_unique<mxArray>(std::forward<A>(args)...));
    return more_.back().get();
  }

  // A block of this call's memory, zero-filled or not; Octave reports
  // running out.
  void *block(size_t bytes, bool zero) {
    blocks_.reserve(blocks_.size() + 1);
    void *b = zero ? std::calloc(bytes ? bytes : 1, 1) : std::malloc(bytes ? bytes : 1);
    if (!b) throw std::bad_alloc();
    blocks_.push_back(b);
    return b;
  }
  // (the block freed is mostly one of the last few taken)
  void release(void *b) {
    for (size_t i = blocks_.size(); i-- > 0;)
      if (blocks_[i] == b) {
        blocks_[i] = blocks_.back();
        blocks_.pop_back();
        std::free(b);
        return;
      }
  }

  static Frame &current() {
    if (!current_) error("potable: an array function was called outside a module call");
    return *current_;
  }
  const char *name() const { return name_; }

 private:
  static constexpr int inline_count = 48;
  mxArray *slot(int i) { return reinterpret_cast<mxArray *>(inline_ + static_cast<size_t>(i) * sizeof(mxArray)); }

  const char *name_;
  Frame *outer_;
  alignas(mxArray) unsigned char inline_[inline_count * sizeof(mxArray)];
  int used_ = 0;
  std::vector<std::unique_ptr<mxArray>> more_;
  std::vector<void *> blocks_;
  static Frame *current_;
};

Frame *Frame::current_ = nullptr;

template <class... A>
mxArray *make(A &&...args) {
  return Frame::current().make(std::forward<A>(args)...);
}

// A request no gateway makes: a fault of the build, never a fallback.
[[noreturn]] void unsupported(const char *what) {
  error_with_id("potable:host:unsupported", "%s: the oct-file host does not support %s", Frame::current().name(),
                what);
}

bool is_value(const mxArray *a) { return a->kind == mxArray::Kind::value; }

// A struct value's fields, read from Octave once per call.
void read_fields(const mxArray *a) {
  if (a->more().map_kind) return;
  if (a->val.numel() == 1) {
    a->more().scalar = a->val.scalar_map_value();
    a->more().map_kind = 1;
  } else {
    a->more().map = a->val.map_value();
    a->more().map_kind = 2;
  }
}

const Dims &dims_of(const mxArray *a) {
  if (!a->have_dims) {
    const dim_vector dv = a->val.dims();
    a->dims.resize(static_cast<size_t>(dv.ndims()));
    for (int i = 0; i < dv.ndims(); ++i) a->dims[static_cast<size_t>(i)] = dv(i);
    a->have_dims = true;
  }
  return a->dims;
}

// MEX creation's shapes: fewer than two dimensions give 0x0 (none) or 1x1.
Dims shape(mwSize ndim, const mwSize *dims) {
  if (ndim == 0) return {0, 0};
  Dims d(dims, static_cast<size_t>(ndim));
  if (d.size() < 2) d.resize(2, 1);
  return d;
}

dim_vector dim_vector_of(const Dims &d) {
  dim_vector dv;
  dv.resize(static_cast<int>(d.size()));
  for (size_t i = 0; i < d.size(); ++i) dv(static_cast<int>(i)) = d[i];
  dv.chop_trailing_singletons();
  return dv;
}

mxArray *new_numeric(mwSize ndim, const mwSize *dims, mxClassID cls, mxComplexity flag, bool zeros) {
  if (flag != mxREAL || (cls != mxDOUBLE_CLASS && cls != mxINT32_CLASS))
    unsupported("arrays other than real double or int32");
  for (mwSize i = 0; i < ndim; ++i)
    if (dims[i] < 0) unsupported("negative dimensions");
  mxArray *a = make(mxArray::Kind::numeric, cls, shape(ndim, dims));
  const size_t n = a->count();
  if (cls == mxINT32_CLASS)
    a->data = std::allocator<octave_int32>().allocate(n);
  else
    a->data = std::allocator<double>().allocate(n);
  ask_huge_pages(a->data, n * (cls == mxINT32_CLASS ? 4 : 8));
  if (zeros && n) std::memset(a->data, 0, n * (cls == mxINT32_CLASS ? 4 : 8));
  return a;
}

// The value Octave gets for an array the call made; a buffer is adopted.
octave_value to_value(mxArray *a) {
  switch (a->kind) {
    case mxArray::Kind::value:
      return a->val;
    case mxArray::Kind::numeric: {
      octave_value v;
      if (a->dims.size() == 2 && a->dims[0] == 1 && a->dims[1] == 1) {
        // Octave holds a scalar by value: no array to adopt
        if (a->cls == mxINT32_CLASS)
          v = octave_value(*static_cast<octave_int32 *>(a->data));
        else
          v = octave_value(*static_cast<double *>(a->data));
        a->release();
        a->kind = mxArray::Kind::value;
        a->val = v;
        return v;
      }
      const dim_vector dv = dim_vector_of(a->dims);
      if (a->cls == mxINT32_CLASS)
        v = octave_value(int32NDArray(Array<octave_int32>(static_cast<octave_int32 *>(a->data), dv)));
      else
        v = octave_value(NDArray(Array<double>(static_cast<double *>(a->data), dv)));
      a->data = nullptr;  // Octave's now
      a->kind = mxArray::Kind::value;
      a->val = v;
      return v;
    }
    case mxArray::Kind::record: {
      const dim_vector dv = dim_vector_of(a->dims);
      octave_map m(dv);
      const size_t nf = a->names.size(), n = a->count();
      for (size_t f = 0; f < nf; ++f) {
        Cell c(dv);
        for (size_t e = 0; e < n; ++e) {
          mxArray *x = a->fields[e * nf + f];
          c(static_cast<octave_idx_type>(e)) = x ? to_value(x) : octave_value(Matrix());
        }
        m.setfield(a->names[f], c);
      }
      return octave_value(m);
    }
    case mxArray::Kind::cell: {
      const dim_vector dv = dim_vector_of(a->dims);
      Cell c(dv);
      const size_t n = a->count();
      for (size_t e = 0; e < n; ++e) {
        mxArray *x = a->fields[e];
        c(static_cast<octave_idx_type>(e)) = x ? to_value(x) : octave_value(Matrix());
      }
      return octave_value(c);
    }
  }
  return octave_value();
}

}  // namespace

octave_value_list call(Gateway gateway, const char *name, const octave_value_list &args, int nargout) {
  octave_quit();
  Frame frame(name);
  const int nargin = args.length();
  const int nout = nargout == 0 ? 1 : nargout;
  const mxArray *in_few[4];
  mxArray *out_few[4] = {nullptr, nullptr, nullptr, nullptr};
  std::vector<const mxArray *> in_many;
  std::vector<mxArray *> out_many;
  const mxArray **in = in_few;
  mxArray **out = out_few;
  if (nargin > 4) {
    in_many.resize(static_cast<size_t>(nargin));
    in = in_many.data();
  }
  if (nout > 4) {
    out_many.assign(static_cast<size_t>(nout), nullptr);
    out = out_many.data();
  }
  for (int i = 0; i < nargin; ++i) in[i] = frame.make(args(i));
  gateway(nargout, out, nargin, in);
  if (nargout == 0 && out[0]) nargout = 1;  // for ans
  octave_value_list r;
  r.resize(nargout);
  for (int i = 0; i < nargout; ++i)
    if (out[i]) r(i) = to_value(out[i]);
  return r;
}

mxArray *record_with(const mxArray *rec, const char *field, mxArray *table) {
  if (!is_value(rec) || !rec->val.isstruct() || rec->val.isempty()) unsupported("records other than struct arguments");
  read_fields(rec);
  if (rec->more().map_kind == 1) {
    if (!rec->more().scalar.isfield(field)) return nullptr;
    octave_scalar_map m = rec->more().scalar;  // shares every field's value
    m.setfield(field, to_value(table));
    return make(octave_value(m));
  }
  octave_map m = rec->more().map;
  if (!m.isfield(field)) return nullptr;
  Cell c = m.contents(field);  // shares every element's value
  c(0) = to_value(table);
  m.setfield(field, c);
  return make(octave_value(m));
}

mxArray *record_of(const mxArray *rec, size_t count, const char *const *fields, mxArray *const *values) {
  if (!is_value(rec) || !rec->val.isstruct() || rec->val.isempty()) unsupported("records other than struct arguments");
  read_fields(rec);
  octave_scalar_map m = rec->more().map_kind == 1 ? rec->more().scalar : rec->more().map.checkelem(0);  // shares every field's value
  for (size_t k = 0; k < count; ++k) m.setfield(fields[k], to_value(values[k]));
  return make(octave_value(m));
}

mxArray *shared_cells(const mxArray *a, const double *first, size_t n, size_t ndim, const mwSize *dims) {
  if (!is_value(a) || a->made_full()) return nullptr;
  const octave_value &v = a->val;
  if (!v.is_double_type() || !v.isreal() || v.issparse() || v.is_range() || !v.mex_get_data()) return nullptr;
  const NDArray all = v.array_value();  // a's own array, shared
  const double *base = all.data();
  const octave_idx_type total = all.numel();
  if (first < base || first > base + total) return nullptr;
  const octave_idx_type lo = static_cast<octave_idx_type>(first - base);
  if (static_cast<size_t>(total - lo) < n) return nullptr;
  const dim_vector dv = dim_vector_of(Dims(dims, ndim));
  return make(octave_value(NDArray(all.linear_slice(lo, lo + static_cast<octave_idx_type>(n)).reshape(dv))));
}

}  // namespace oct
}  // namespace potable

using potable::oct::Frame;
using potable::oct::is_value;
using potable::oct::make;
using potable::oct::unsupported;

mxArray *mxCreateDoubleMatrix(mwSize m, mwSize n, mxComplexity flag) {
  const mwSize dims[2] = {m, n};
  return potable::oct::new_numeric(2, dims, mxDOUBLE_CLASS, flag, true);
}

mxArray *mxCreateNumericArray(mwSize ndim, const mwSize *dims, mxClassID cls, mxComplexity flag) {
  return potable::oct::new_numeric(ndim, dims, cls, flag, true);
}

mxArray *mxCreateUninitNumericArray(size_t ndim, mwSize *dims, mxClassID cls, mxComplexity flag) {
  return potable::oct::new_numeric(static_cast<mwSize>(ndim), dims, cls, flag, false);
}

mxArray *mxCreateStructMatrix(mwSize m, mwSize n, int nfields, const char **names) {
  if (m < 0 || n < 0 || nfields < 0) unsupported("negative dimensions");
  mxArray *a = make(mxArray::Kind::record, mxSTRUCT_CLASS, Dims{m, n});
  for (int f = 0; f < nfields; ++f) a->names.emplace_back(names[f]);
  a->fields.assign(a->count() * static_cast<size_t>(nfields), nullptr);
  return a;
}

mxArray *mxCreateCellMatrix(mwSize m, mwSize n) {
  if (m < 0 || n < 0) unsupported("negative dimensions");
  mxArray *a = make(mxArray::Kind::cell, mxCELL_CLASS, Dims{m, n});
  a->fields.assign(a->count(), nullptr);
  return a;
}

mxArray *mxCreateString(const char *text) { return make(octave_value(std::string(text ? text : ""))); }

mxArray *mxDuplicateArray(const mxArray *a) {
  if (!is_value(a)) unsupported("duplicates of arrays the module made");
  return make(a->val);  // Octave shares the data until either is written
}

void mxDestroyArray(mxArray *a) {
  if (!a) return;
  a->release();
  for (mxArray *f : a->fields) mxDestroyArray(f);
  a->fields.clear();
  a->val = octave_value();
  a->parts.reset();
}

mxClassID mxGetClassID(const mxArray *a) {
  if (!is_value(a)) return a->cls;
  const std::string cn = a->val.class_name();
  static const struct {
    const char *name;
    mxClassID id;
  } classes[] = {{"double", mxDOUBLE_CLASS}, {"single", mxSINGLE_CLASS}, {"char", mxCHAR_CLASS},
                 {"logical", mxLOGICAL_CLASS}, {"cell", mxCELL_CLASS}, {"struct", mxSTRUCT_CLASS},
                 {"function_handle", mxFUNCTION_CLASS}, {"int8", mxINT8_CLASS}, {"uint8", mxUINT8_CLASS},
                 {"int16", mxINT16_CLASS}, {"uint16", mxUINT16_CLASS}, {"int32", mxINT32_CLASS},
                 {"uint32", mxUINT32_CLASS}, {"int64", mxINT64_CLASS}, {"uint64", mxUINT64_CLASS}};
  for (const auto &c : classes)
    if (cn == c.name) return c.id;
  return mxUNKNOWN_CLASS;
}

bool mxIsDouble(const mxArray *a) { return is_value(a) ? a->val.is_double_type() : a->cls == mxDOUBLE_CLASS; }
bool mxIsSparse(const mxArray *a) { return is_value(a) && a->val.issparse(); }
bool mxIsComplex(const mxArray *a) { return is_value(a) && a->val.iscomplex(); }
bool mxIsEmpty(const mxArray *a) { return is_value(a) ? a->val.isempty() : a->count() == 0; }

size_t mxGetNumberOfElements(const mxArray *a) {
  return is_value(a) ? static_cast<size_t>(a->val.numel()) : a->count();
}

size_t mxGetM(const mxArray *a) { return is_value(a) ? static_cast<size_t>(a->val.rows()) : a->dims[0]; }

size_t mxGetN(const mxArray *a) {
  const Dims &d = is_value(a) ? potable::oct::dims_of(a) : a->dims;
  size_t n = 1;
  for (size_t i = 1; i < d.size(); ++i) n *= static_cast<size_t>(d[i]);
  return n;
}

mwSize mxGetNumberOfDimensions(const mxArray *a) {
  return static_cast<mwSize>(is_value(a) ? potable::oct::dims_of(a).size() : a->dims.size());
}

const mwSize *mxGetDimensions(const mxArray *a) {
  return is_value(a) ? potable::oct::dims_of(a).data() : a->dims.data();
}

void *mxGetData(const mxArray *a) {
  if (!is_value(a)) {
    if (a->kind == mxArray::Kind::record) unsupported("the data of a struct");
    return a->data;
  }
  if (!a->made_full()) {
    const octave_value &v = a->val;
    const void *p = v.mex_get_data();
    if (p && v.isreal()) return const_cast<void *>(p);
    if (v.is_double_type() && v.isreal() && !v.issparse())
      a->more().full = octave_value(v.array_value());
    else if (v.is_int32_type())
      a->more().full = octave_value(v.int32_array_value());
    else
      unsupported("the data of this class");
  }
  return const_cast<void *>(a->parts->full.mex_get_data());
}

double *mxGetPr(const mxArray *a) { return static_cast<double *>(mxGetData(a)); }

double mxGetScalar(const mxArray *a) {
  if (!is_value(a)) {
    if (a->kind != mxArray::Kind::numeric || a->count() == 0) unsupported("the scalar of this array");
    return a->cls == mxINT32_CLASS ? static_cast<double>(*static_cast<int32_t *>(a->data))
                                   : *static_cast<double *>(a->data);
  }
  const octave_value &v = a->val;
  if (v.issparse()) {  // the first stored element, as the MEX interface reads it
    const void *p = v.mex_get_data();
    if (!p) return 0.0;
    return v.islogical() ? *static_cast<const bool *>(p) : *static_cast<const double *>(p);
  }
  return v.scalar_value(true);
}

mxArray *mxGetField(const mxArray *a, mwIndex i, const char *name) {
  if (a->kind == mxArray::Kind::record) {
    const size_t nf = a->names.size();
    for (size_t f = 0; f < nf; ++f)
      if (a->names[f] == name)
        return i >= 0 && static_cast<size_t>(i) < a->count() ? a->fields[static_cast<size_t>(i) * nf + f] : nullptr;
    return nullptr;
  }
  if (!is_value(a) || !a->val.isstruct()) unsupported("fields of anything but a struct");
  const octave_value &v = a->val;
  if (i < 0 || i >= v.numel()) return nullptr;
  potable::oct::read_fields(a);
  if (a->more().map_kind == 1) {
    const octave_value f = a->more().scalar.getfield(name);
    return f.is_defined() ? make(f) : nullptr;
  }
  if (!a->more().map.isfield(name)) return nullptr;
  return make(a->more().map.contents(name)(i));
}

void mxSetField(mxArray *a, mwIndex i, const char *name, mxArray *value) {
  if (a->kind != mxArray::Kind::record) unsupported("setting fields of a struct the module did not make");
  const size_t nf = a->names.size();
  for (size_t f = 0; f < nf; ++f)
    if (a->names[f] == name) {
      if (i < 0 || static_cast<size_t>(i) >= a->count()) unsupported("a field beyond the struct's elements");
      a->fields[static_cast<size_t>(i) * nf + f] = value;
      return;
    }
  unsupported("a field the struct does not have");
}

int mxGetNumberOfFields(const mxArray *a) {
  if (a->kind == mxArray::Kind::record) return static_cast<int>(a->names.size());
  if (!is_value(a) || !a->val.isstruct()) return 0;
  potable::oct::read_fields(a);
  return static_cast<int>(a->more().map_kind == 1 ? a->more().scalar.nfields() : a->more().map.nfields());
}

const char *mxGetFieldNameByNumber(const mxArray *a, int n) {
  if (n < 0 || n >= mxGetNumberOfFields(a)) return nullptr;
  if (a->kind == mxArray::Kind::record) return a->names[static_cast<size_t>(n)].c_str();
  if (!a->more().have_keys) {
    a->more().keys = a->more().map_kind == 1 ? a->more().scalar.fieldnames() : a->more().map.fieldnames();
    a->more().have_keys = true;
  }
  return a->more().keys[n].c_str();
}

mxArray *mxGetCell(const mxArray *a, mwIndex i) {
  if (a->kind == mxArray::Kind::cell)
    return i >= 0 && static_cast<size_t>(i) < a->count() ? a->fields[static_cast<size_t>(i)] : nullptr;
  if (!is_value(a) || !a->val.iscell()) unsupported("elements of anything but a cell array");
  if (!a->more().have_cells) {
    a->more().cells = a->val.cell_value();  // shares the elements' values
    a->more().have_cells = true;
  }
  if (i < 0 || i >= a->more().cells.numel()) return nullptr;
  return make(a->more().cells(i));
}

void mxSetCell(mxArray *a, mwIndex i, mxArray *value) {
  if (a->kind != mxArray::Kind::cell) unsupported("setting elements of a cell the module did not make");
  if (i < 0 || static_cast<size_t>(i) >= a->count()) unsupported("an element beyond the cell's");
  a->fields[static_cast<size_t>(i)] = value;
}

double mxGetNaN() { return lo_ieee_nan_value(); }

void *mxMalloc(size_t bytes) { return Frame::current().block(bytes, false); }
void *mxCalloc(size_t n, size_t size) {
  if (size && n > SIZE_MAX / size) throw std::bad_alloc();
  return Frame::current().block(n * size, true);
}
void mxFree(void *p) {
  if (p) Frame::current().release(p);
}

void mexErrMsgIdAndTxt(const char *id, const char *fmt, ...) {
  if (!fmt || !*fmt) error(" ");  // as the MEX interface: an empty message
  const std::string prefixed = std::string(Frame::current().name()) + ": " + fmt;
  va_list ap;
  va_start(ap, fmt);
  verror_with_id(id, prefixed.c_str(), ap);
  va_end(ap);
  std::abort();  // not reached: Octave unwinds the call
}

bool host_warning_enabled(const char *id) { return octave::warning_enabled(id) != 0; }

void mexWarnMsgIdAndTxt(const char *id, const char *fmt, ...) {
  if (!fmt || !*fmt) return;
  const std::string prefixed = std::string(Frame::current().name()) + ": " + fmt;
  va_list ap;
  va_start(ap, fmt);
  vwarning_with_id(id, prefixed.c_str(), ap);
  va_end(ap);
}
