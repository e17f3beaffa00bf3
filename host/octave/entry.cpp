// SPDX-License-Identifier: BSD-3-Clause
// The DEFUN of one module's oct-file: the build names the module
// (POTABLE_MODULE) and puts the header that holds its help first on the
// include path (potable_doc.h, made from the module's help M-file).
#include "layer.h"

#include "potable_doc.h"

#define POTABLE_PASTE_(a, b) a##b
#define POTABLE_PASTE(a, b) POTABLE_PASTE_(a, b)
#define POTABLE_STRING_(a) #a
#define POTABLE_STRING(a) POTABLE_STRING_(a)

DEFUNX_DLD(POTABLE_STRING(POTABLE_MODULE), POTABLE_PASTE(F, POTABLE_MODULE), POTABLE_PASTE(G, POTABLE_MODULE), args,
           nargout, potable_doc) {
  return potable::oct::call(mexFunction, POTABLE_STRING(POTABLE_MODULE), args, nargout);
}
