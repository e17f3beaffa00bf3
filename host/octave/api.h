// SPDX-License-Identifier: BSD-3-Clause
// The host array interface of the oct-file build: the part of the MEX
// interface that the gateways and host/*.h use, served in place over
// Octave's own values (host/octave/layer.cpp).  Only what is implemented is
// declared here, so a module that needs more does not compile.  Class
// numbers, complexity and the signed mwSize are Octave's own (mxtypes.h).
#ifndef POTABLE_OCTAVE_API_H
#define POTABLE_OCTAVE_API_H

#include <octave/mxtypes.h>

#include <cstddef>

class mxArray;

// creation: the numeric arrays are real double or int32 (other classes end
// the call with an error); uninitialised ones are for kernels that write
// every element
mxArray *mxCreateDoubleMatrix(mwSize m, mwSize n, mxComplexity flag);
mxArray *mxCreateNumericArray(mwSize ndim, const mwSize *dims, mxClassID cls, mxComplexity flag);
mxArray *mxCreateUninitNumericArray(size_t ndim, mwSize *dims, mxClassID cls, mxComplexity flag);
mxArray *mxCreateStructMatrix(mwSize m, mwSize n, int nfields, const char **names);
mxArray *mxCreateCellMatrix(mwSize m, mwSize n);
mxArray *mxCreateString(const char *text);
mxArray *mxDuplicateArray(const mxArray *a);
void mxDestroyArray(mxArray *a);

// class and shape, as Octave's MEX interface reports them
mxClassID mxGetClassID(const mxArray *a);
bool mxIsDouble(const mxArray *a);
bool mxIsSparse(const mxArray *a);
bool mxIsComplex(const mxArray *a);
bool mxIsEmpty(const mxArray *a);
size_t mxGetNumberOfElements(const mxArray *a);
size_t mxGetM(const mxArray *a);
size_t mxGetN(const mxArray *a);
mwSize mxGetNumberOfDimensions(const mxArray *a);
const mwSize *mxGetDimensions(const mxArray *a);

// data: an argument's own, read in place
double *mxGetPr(const mxArray *a);
void *mxGetData(const mxArray *a);
double mxGetScalar(const mxArray *a);

// structs and cells
mxArray *mxGetField(const mxArray *a, mwIndex i, const char *name);
void mxSetField(mxArray *a, mwIndex i, const char *name, mxArray *value);
int mxGetNumberOfFields(const mxArray *a);
const char *mxGetFieldNameByNumber(const mxArray *a, int n);
mxArray *mxGetCell(const mxArray *a, mwIndex i);
void mxSetCell(mxArray *a, mwIndex i, mxArray *value);

double mxGetNaN();

// the call's memory: released when the call ends, also at an error; no
// memory ends the call as Octave's own allocations do
void *mxMalloc(size_t bytes);
void *mxCalloc(size_t n, size_t size);
void mxFree(void *p);

// errors end the call (Octave unwinds it); warnings return
[[noreturn]] void mexErrMsgIdAndTxt(const char *id, const char *fmt, ...);
void mexWarnMsgIdAndTxt(const char *id, const char *fmt, ...);
// whether the warning id is on (or turned into an error) in Octave
bool host_warning_enabled(const char *id);

// The module's entry, called by its DEFUN (host/octave/entry.cpp).
void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]);

namespace potable {
namespace oct {

// A copy of struct `rec` whose field `field` of element 0 is `table` (which
// the copy now owns); every other field shares rec's data.  Null when rec
// has no such field.
mxArray *record_with(const mxArray *rec, const char *field, mxArray *table);

// A 1x1 struct of rec's element 0 whose fields named in fields are values
// (which it now owns); every other field shares rec's data.
mxArray *record_of(const mxArray *rec, size_t count, const char *const *fields, mxArray *const *values);

// The n cells of `a` (a real double argument, or a field of one) from the
// cell at `first` on, shaped by the ndim dimensions dims, holding a's own
// data: Octave's arrays share it and copy on a write to either.  Null when a's data is not the
// one `first` points into.
mxArray *shared_cells(const mxArray *a, const double *first, size_t n, size_t ndim, const mwSize *dims);

}  // namespace oct
}  // namespace potable

#endif
