// SPDX-License-Identifier: BSD-3-Clause
// Class tests built on mxGetClassID alone: the host of the 32-bit builds
// has no mxIsInt32, mxIsStruct, mxIsNumeric, mxIsLogical, mxIsChar or
// mxGetClassName, and a module that imports a missing function does not
// load.  Every build uses these, so all of them test classes one way.
#ifndef POTABLE_CLASSES_H
#define POTABLE_CLASSES_H

#include "mexapi.h"

namespace potable {

inline bool is_class(const mxArray *a, mxClassID cls) { return mxGetClassID(a) == cls; }
inline bool is_int32(const mxArray *a) { return is_class(a, mxINT32_CLASS); }
inline bool is_struct(const mxArray *a) { return is_class(a, mxSTRUCT_CLASS); }
inline bool is_logical(const mxArray *a) { return is_class(a, mxLOGICAL_CLASS); }
inline bool is_char(const mxArray *a) { return is_class(a, mxCHAR_CLASS); }

// double, single and the integer classes, which lie together in every
// host's numbering.
inline bool is_numeric(const mxArray *a) {
  const mxClassID c = mxGetClassID(a);
  return c == mxDOUBLE_CLASS || c == mxSINGLE_CLASS || c == mxINT8_CLASS || c == mxUINT8_CLASS ||
         c == mxINT16_CLASS || c == mxUINT16_CLASS || c == mxINT32_CLASS || c == mxUINT32_CLASS ||
         c == mxINT64_CLASS || c == mxUINT64_CLASS;
}

// The class's name as the host language spells it, for messages.
inline const char *class_name(const mxArray *a) {
  switch (mxGetClassID(a)) {
    case mxCELL_CLASS: return "cell";
    case mxSTRUCT_CLASS: return "struct";
    case mxLOGICAL_CLASS: return "logical";
    case mxCHAR_CLASS: return "char";
    case mxDOUBLE_CLASS: return "double";
    case mxSINGLE_CLASS: return "single";
    case mxINT8_CLASS: return "int8";
    case mxUINT8_CLASS: return "uint8";
    case mxINT16_CLASS: return "int16";
    case mxUINT16_CLASS: return "uint16";
    case mxINT32_CLASS: return "int32";
    case mxUINT32_CLASS: return "uint32";
    case mxINT64_CLASS: return "int64";
    case mxUINT64_CLASS: return "uint64";
    case mxFUNCTION_CLASS: return "function_handle";
    default: return "unknown";
  }
}

}  // namespace potable

#endif
