// SPDX-License-Identifier: BSD-3-Clause
/* The embedded host: the host array interface the modules are written
 * against, served by libmexhost when no real host is present.  Names and
 * signatures follow the host's own mex.h so one source builds for both. */
#ifndef POTABLE_EMBEDDED_MEX_H
#define POTABLE_EMBEDDED_MEX_H

#include "platform.h"

#include <stddef.h>
#include <stdbool.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Unsigned, as in MATLAB; the Octave build checks the signed model. */
typedef size_t mwSize;
typedef size_t mwIndex;
typedef ptrdiff_t mwSignedIndex;

typedef struct mxArray_tag mxArray;

typedef enum {
  mxUNKNOWN_CLASS = 0,
  mxCELL_CLASS,
  mxSTRUCT_CLASS,
  mxLOGICAL_CLASS,
  mxCHAR_CLASS,
  mxVOID_CLASS,
  mxDOUBLE_CLASS,
  mxSINGLE_CLASS,
  mxINT8_CLASS,
  mxUINT8_CLASS,
  mxINT16_CLASS,
  mxUINT16_CLASS,
  mxINT32_CLASS,
  mxUINT32_CLASS,
  mxINT64_CLASS,
  mxUINT64_CLASS,
  mxFUNCTION_CLASS
} mxClassID;

typedef enum { mxREAL = 0, mxCOMPLEX = 1 } mxComplexity;

typedef bool mxLogical;
typedef char mxChar;

/* Served by the host's two libraries, libmx (mx*) and libmex (mex*), which
 * define MEXHOST_BUILD while they are built. */
#if defined(MEXHOST_BUILD)
#define MEXHOST_API POTABLE_EXPORT
#else
#define MEXHOST_API POTABLE_IMPORT
#endif
#if defined(__GNUC__)
#define MEXHOST_NORETURN __attribute__((noreturn))
#else
#define MEXHOST_NORETURN
#endif
#define MEXHOST_PRINTF(f, a) POTABLE_PRINTF(f, a)

/* creation; every new array is zero-filled, except the uninitialised ones,
 * whose elements have every bit set */
MEXHOST_API mxArray *mxCreateDoubleMatrix(mwSize m, mwSize n, mxComplexity flag);
MEXHOST_API mxArray *mxCreateDoubleScalar(double value);
MEXHOST_API mxArray *mxCreateNumericMatrix(mwSize m, mwSize n, mxClassID cls, mxComplexity flag);
MEXHOST_API mxArray *mxCreateNumericArray(mwSize ndim, const mwSize *dims, mxClassID cls, mxComplexity flag);
MEXHOST_API mxArray *mxCreateUninitNumericMatrix(mwSize m, mwSize n, mxClassID cls, mxComplexity flag);
MEXHOST_API mxArray *mxCreateUninitNumericArray(mwSize ndim, const mwSize *dims, mxClassID cls, mxComplexity flag);
MEXHOST_API mxArray *mxCreateLogicalMatrix(mwSize m, mwSize n);
MEXHOST_API mxArray *mxCreateString(const char *text);
MEXHOST_API mxArray *mxCreateCellMatrix(mwSize m, mwSize n);
MEXHOST_API mxArray *mxCreateStructMatrix(mwSize m, mwSize n, int nfields, const char **names);
MEXHOST_API mxArray *mxCreateStructArray(mwSize ndim, const mwSize *dims, int nfields, const char **names);
MEXHOST_API mxArray *mxCreateSparse(mwSize m, mwSize n, mwSize nzmax, mxComplexity flag);
MEXHOST_API mxArray *mxDuplicateArray(const mxArray *a);
MEXHOST_API void mxDestroyArray(mxArray *a);

/* class and shape */
MEXHOST_API mxClassID mxGetClassID(const mxArray *a);
MEXHOST_API const char *mxGetClassName(const mxArray *a);
MEXHOST_API bool mxIsDouble(const mxArray *a);
MEXHOST_API bool mxIsSingle(const mxArray *a);
MEXHOST_API bool mxIsInt32(const mxArray *a);
MEXHOST_API bool mxIsNumeric(const mxArray *a);
MEXHOST_API bool mxIsLogical(const mxArray *a);
MEXHOST_API bool mxIsChar(const mxArray *a);
MEXHOST_API bool mxIsCell(const mxArray *a);
MEXHOST_API bool mxIsStruct(const mxArray *a);
MEXHOST_API bool mxIsSparse(const mxArray *a);
MEXHOST_API bool mxIsComplex(const mxArray *a);
MEXHOST_API bool mxIsEmpty(const mxArray *a);
MEXHOST_API size_t mxGetNumberOfElements(const mxArray *a);
MEXHOST_API size_t mxGetM(const mxArray *a);
MEXHOST_API size_t mxGetN(const mxArray *a);
MEXHOST_API mwSize mxGetNumberOfDimensions(const mxArray *a);
MEXHOST_API const mwSize *mxGetDimensions(const mxArray *a);
MEXHOST_API size_t mxGetElementSize(const mxArray *a);

/* data */
MEXHOST_API double *mxGetPr(const mxArray *a);
MEXHOST_API double *mxGetPi(const mxArray *a);
MEXHOST_API void *mxGetData(const mxArray *a);
MEXHOST_API double mxGetScalar(const mxArray *a);

/* cells and structs */
MEXHOST_API mxArray *mxGetCell(const mxArray *a, mwIndex i);
MEXHOST_API void mxSetCell(mxArray *a, mwIndex i, mxArray *value);
MEXHOST_API int mxGetNumberOfFields(const mxArray *a);
MEXHOST_API const char *mxGetFieldNameByNumber(const mxArray *a, int n);
MEXHOST_API int mxGetFieldNumber(const mxArray *a, const char *name);
MEXHOST_API int mxAddField(mxArray *a, const char *name);
MEXHOST_API mxArray *mxGetField(const mxArray *a, mwIndex i, const char *name);
MEXHOST_API mxArray *mxGetFieldByNumber(const mxArray *a, mwIndex i, int n);
MEXHOST_API void mxSetField(mxArray *a, mwIndex i, const char *name, mxArray *value);
MEXHOST_API void mxSetFieldByNumber(mxArray *a, mwIndex i, int n, mxArray *value);

/* floating point */
MEXHOST_API double mxGetNaN(void);
MEXHOST_API double mxGetInf(void);
MEXHOST_API double mxGetEps(void);
MEXHOST_API bool mxIsNaN(double x);
MEXHOST_API bool mxIsInf(double x);
MEXHOST_API bool mxIsFinite(double x);

/* call-scoped memory, released when the call ends */
MEXHOST_API void *mxMalloc(size_t n);
MEXHOST_API void *mxCalloc(size_t n, size_t size);
MEXHOST_API void mxFree(void *p);

/* errors end the call; warnings are recorded and return */
MEXHOST_API MEXHOST_NORETURN void mexErrMsgTxt(const char *text);
MEXHOST_API MEXHOST_NORETURN void mexErrMsgIdAndTxt(const char *id, const char *fmt, ...)
    MEXHOST_PRINTF(2, 3);
MEXHOST_API void mexWarnMsgTxt(const char *text);
MEXHOST_API void mexWarnMsgIdAndTxt(const char *id, const char *fmt, ...) MEXHOST_PRINTF(2, 3);
MEXHOST_API int mexPrintf(const char *fmt, ...) MEXHOST_PRINTF(1, 2);

/* the gateway every module defines */
void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]);

#ifdef __cplusplus
}
#endif

#endif
