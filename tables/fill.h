// SPDX-License-Identifier: BSD-3-Clause
// What a kernel entry asks of the result it has made: whether its cells
// must start at zero (the entry accumulates into them) or the entry writes
// every one of them, so that the host may hand over uninitialised memory.
#ifndef POTABLE_FILL_H
#define POTABLE_FILL_H

namespace potable {

enum class Fill { written, zeros };

}  // namespace potable

#endif
