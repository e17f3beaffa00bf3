// SPDX-License-Identifier: BSD-3-Clause
// What a module's DEFUN (entry.cpp) needs from the oct-file host layer.
#ifndef POTABLE_OCTAVE_LAYER_H
#define POTABLE_OCTAVE_LAYER_H

#include "api.h"

#include <octave/oct.h>

namespace potable {
namespace oct {

using Gateway = void (*)(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]);

// Runs one call of `gateway` as Octave runs a MEX function: the arguments
// as they are, nargout as given (a result made with none requested becomes
// ans), messages prefixed by `name`.  Whatever the call makes is released
// when it returns or raises, except the results, which Octave adopts.
octave_value_list call(Gateway gateway, const char *name, const octave_value_list &args, int nargout);

}  // namespace oct
}  // namespace potable

#endif
