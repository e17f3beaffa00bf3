// SPDX-License-Identifier: BSD-3-Clause
/* The one header every module includes for the host interface.
 * The oct-file build (POTABLE_HOST_OCT) gets the layer over Octave's own
 * values in octave/; a real host's MEX build (MATLAB's mex defines
 * MATLAB_MEX_FILE; the Octave MEX build defines POTABLE_HOST_OCTAVE) gets
 * that host's mex.h; everything else gets the embedded host served by
 * libmexhost. */
#ifndef POTABLE_MEXAPI_H
#define POTABLE_MEXAPI_H

#include "platform.h"

#if defined(POTABLE_HOST_OCT)
#include "octave/api.h"
#elif defined(POTABLE_HOST_OCTAVE) || defined(MATLAB_MEX_FILE)
#include <mex.h>
#else
#include "embedded/mex.h"
#endif

#endif
