// SPDX-License-Identifier: BSD-3-Clause
// The one way every module makes its result: a real double or int32 array
// of given dimensions, either written in full by the kernel or handed to
// it filled with zeros (for kernels that accumulate).  Each host gets the
// cheapest array that is right for it:
//
// - GNU Octave's oct-files (POTABLE_HOST_OCT) hand Octave the module's
//   buffer, which its array adopts as it is: uninitialised where the
//   kernel writes every element, else zero-filled.
// - GNU Octave's MEX interface copies a module-made array element by element into one of
//   its own when the call returns, but hands back an array that it made
//   itself as it is.  Big results are therefore made by the host, through
//   builtin ('zeros', ...) so that a user's own zeros is never run; smaller
//   ones as module arrays, uninitialised where the kernel writes every
//   element.
// - MATLAB adopts a module's buffer: uninitialised where every element is
//   written, else zero-filled.
// - An old host whose interface predates uninitialised creation
//   (POTABLE_LEGACY_HOST) gets zero-filled arrays only.
// - The embedded host, like MATLAB; its uninitialised arrays hold a
//   pattern that shows any element a kernel failed to write.
//
// Make the result only once every argument has been checked, and keep
// nothing else that needs releasing: a host error may end the call here.
#ifndef POTABLE_RESULT_H
#define POTABLE_RESULT_H

#include "mexapi.h"
#include "tables/fill.h"

#include <cstddef>
#include <cstring>
#include <cstdint>

namespace potable {

// From this many bytes Octave's own array pays for the fixed cost of asking
// for it (about 4.5 microseconds) and for its fill.  Measured with Octave
// 7.3 on Debian, one process: a host-made array returned 1.6-2.4x faster
// than a module array from 32 MiB on (the module array and Octave's copy of
// it each meet fresh pages), 1.3-2x faster from 1 to 16 MiB among other
// calls that allocate, and at worst 3-5 % slower from 256 KiB to 16 MiB in
// a loop of that one call alone, where the C library hands both the same
// warm memory.
constexpr size_t host_made_min_bytes = size_t{1} << 20;

namespace detail {

inline size_t element_bytes(mxClassID cls) { return cls == mxINT32_CLASS ? 4 : 8; }

inline size_t count_of(size_t ndim, const mwSize *dims) {
  size_t n = 1;
  for (size_t i = 0; i < ndim; ++i) n *= static_cast<size_t>(dims[i]);
  return n;
}

#if defined(POTABLE_HOST_OCTAVE)
// An array of zeros made by the host, or null when that fails or yields
// anything other than what was asked for (then the module makes its own).
inline mxArray *host_zeros(mxClassID cls, size_t ndim, const mwSize *dims) {
  mxArray *args[3];
  args[0] = mxCreateString("zeros");
  args[1] = mxCreateDoubleMatrix(1, static_cast<mwSize>(ndim), mxREAL);
  args[2] = mxCreateString(cls == mxINT32_CLASS ? "int32" : "double");
  double *d = mxGetPr(args[1]);
  for (size_t i = 0; i < ndim; ++i) d[i] = static_cast<double>(dims[i]);
  mxArray *out = nullptr;
  mxArray *failure = mexCallMATLABWithTrap(1, &out, 3, args, "builtin");
  for (mxArray *a : args) mxDestroyArray(a);
  if (failure) {
    mxDestroyArray(failure);
    return nullptr;
  }
  if (!out) return nullptr;
  const bool right = mxGetClassID(out) == cls && !mxIsComplex(out) && !mxIsSparse(out) &&
                     mxGetNumberOfElements(out) == count_of(ndim, dims) && mxGetData(out);
  if (!right) {
    mxDestroyArray(out);
    return nullptr;
  }
  return out;
}
#endif

}  // namespace detail

// A new real array of class cls (mxDOUBLE_CLASS or mxINT32_CLASS) with
// ndim dimensions dims.  Every element is 0 when fill is Fill::zeros; with
// Fill::written the kernel must write every element.
inline mxArray *new_result(mxClassID cls, size_t ndim, const mwSize *dims, Fill fill) {
#if defined(POTABLE_LEGACY_HOST)
  (void)fill;
  return mxCreateNumericArray(static_cast<mwSize>(ndim), dims, cls, mxREAL);
#else
#if defined(POTABLE_HOST_OCTAVE)
  if (detail::count_of(ndim, dims) >= host_made_min_bytes / detail::element_bytes(cls))
    if (mxArray *out = detail::host_zeros(cls, ndim, dims)) return out;
#endif
  if (fill == Fill::zeros) return mxCreateNumericArray(static_cast<mwSize>(ndim), dims, cls, mxREAL);
  return mxCreateUninitNumericArray(ndim, const_cast<mwSize *>(dims), cls, mxREAL);
#endif
}

inline mxArray *new_result(mxClassID cls, size_t rows, size_t cols, Fill fill) {
  const mwSize dims[2] = {static_cast<mwSize>(rows), static_cast<mwSize>(cols)};
  return new_result(cls, 2, dims, fill);
}

// A new real double array shaped like a.
inline mxArray *new_result_like(const mxArray *a, Fill fill) {
  return new_result(mxDOUBLE_CLASS, static_cast<size_t>(mxGetNumberOfDimensions(a)), mxGetDimensions(a), fill);
}

// The record a module returns when it changes one table: a struct shaped
// like rec, with rec's fields in rec's order, where field `field` of element
// 0 is `table` (a result made above, which the record now owns) and every
// other field of every element is a copy of rec's.  Only the table is new
// data; nothing is copied to be overwritten.  Null when rec has no such
// field.
inline mxArray *record_with(const mxArray *rec, const char *field, mxArray *table) {
#if defined(POTABLE_HOST_OCT)
  // Octave's values share their data: the other fields are rec's own.
  return oct::record_with(rec, field, table);
#elif defined(POTABLE_LEGACY_HOST)
  // That host cannot build a struct field by field: copy the record and
  // the new table into its copy.
  const mxArray *old = mxGetField(rec, 0, field);
  if (!old) return nullptr;
  mxArray *out = mxDuplicateArray(rec);
  mxArray *t = mxGetField(out, 0, field);
  const size_t n = static_cast<size_t>(mxGetNumberOfElements(table));
  if (n) std::memcpy(mxGetData(t), mxGetData(table), n * sizeof(double));
  mxDestroyArray(table);
  return out;
#else
  const int target = mxGetFieldNumber(rec, field);
  if (target < 0) return nullptr;
  const int nf = mxGetNumberOfFields(rec);
  // Released by the host at the latest when the call ends, also on an error.
  const char **names = static_cast<const char **>(mxMalloc(static_cast<size_t>(nf) * sizeof(char *)));
  for (int f = 0; f < nf; ++f) names[f] = mxGetFieldNameByNumber(rec, f);
  mxArray *out = mxCreateStructArray(mxGetNumberOfDimensions(rec), mxGetDimensions(rec), nf, names);
  mxFree(static_cast<void *>(names));
  const size_t elements = mxGetNumberOfElements(rec);
  for (size_t i = 0; i < elements; ++i)
    for (int f = 0; f < nf; ++f) {
      if (i == 0 && f == target) {
        mxSetFieldByNumber(out, 0, f, table);
        continue;
      }
      if (const mxArray *v = mxGetFieldByNumber(rec, static_cast<mwIndex>(i), f))
        mxSetFieldByNumber(out, static_cast<mwIndex>(i), f, mxDuplicateArray(v));
    }
  return out;
#endif
}

// The record a module returns when it makes a new potential from one: a
// 1x1 struct with the fields of rec's element 0 in rec's order, where each
// of the count fields named in fields is the matching entry of values
// (results made above, which the record now owns) and every other field a
// copy of rec's.  rec holds every named field (the gateway has read them).
inline mxArray *record_of(const mxArray *rec, size_t count, const char *const *fields, mxArray *const *values) {
#if defined(POTABLE_HOST_OCT)
  return oct::record_of(rec, count, fields, values);
#elif defined(POTABLE_LEGACY_HOST)
  // That host cannot list a struct's fields: copy the record (every element
  // of it) and set the new values in the copy, which releases the old ones.
  mxArray *out = mxDuplicateArray(rec);
  for (size_t k = 0; k < count; ++k) mxSetField(out, 0, fields[k], values[k]);
  return out;
#else
  const int nf = mxGetNumberOfFields(rec);
  // Released by the host at the latest when the call ends, also on an error.
  const char **names = static_cast<const char **>(mxMalloc(static_cast<size_t>(nf) * sizeof(char *)));
  for (int f = 0; f < nf; ++f) names[f] = mxGetFieldNameByNumber(rec, f);
  const mwSize one[2] = {1, 1};
  mxArray *out = mxCreateStructArray(2, one, nf, names);
  mxFree(static_cast<void *>(names));
  for (int f = 0; f < nf; ++f) {
    const char *name = mxGetFieldNameByNumber(rec, f);
    mxArray *value = nullptr;
    for (size_t k = 0; k < count && !value; ++k)
      if (std::strcmp(name, fields[k]) == 0) value = values[k];
    if (!value) {
      const mxArray *v = mxGetFieldByNumber(rec, 0, f);
      if (v) value = mxDuplicateArray(v);
    }
    if (value) mxSetFieldByNumber(out, 0, f, value);
  }
  return out;
#endif
}

// The n cells of the real double array a from the one at first (a
// pointer into a's data) on, as an array of ndim dimensions dims (n cells)
// that shares a's data, where the host has such arrays (Octave's
// oct-files: copy on write keeps a and the result apart); else null, and
// the module copies them into a result of its own.
inline mxArray *shared_cells(const mxArray *a, const double *first, size_t n, size_t ndim, const mwSize *dims) {
#if defined(POTABLE_HOST_OCT)
  return oct::shared_cells(a, first, n, ndim, dims);
#else
  (void)a;
  (void)first;
  (void)n;
  (void)ndim;
  (void)dims;
  return nullptr;
#endif
}

// Doubles of a result made above.
inline double *result_doubles(mxArray *a) { return static_cast<double *>(mxGetData(a)); }

}  // namespace potable

#endif
