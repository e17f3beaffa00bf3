// SPDX-License-Identifier: BSD-3-Clause
/* The build identification a host's build kit lays into every Linux module. */
#if defined(__GNUC__)
__attribute__((visibility("default")))
#endif
const char *mexVersion(void) { return "MATLAB R12 native"; }
