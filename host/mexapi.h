// SPDX-License-Identifier: BSD-3-Clause
/* The one header every module includes for the host interface.
 * A real host's build (MATLAB's mex defines MATLAB_MEX_FILE; the Octave
 * build defines POTABLE_HOST_OCTAVE) gets that host's mex.h; everything
 * else gets the embedded host served by libmexhost. */
#ifndef POTABLE_MEXAPI_H
#define POTABLE_MEXAPI_H

#include "platform.h"

#if defined(POTABLE_HOST_OCTAVE) || defined(MATLAB_MEX_FILE)
#include <mex.h>
#else
#include "embedded/mex.h"
#endif

#endif
