// SPDX-License-Identifier: BSD-3-Clause
/* What differs between the platforms the modules are built for, in one
 * place; kernels and gateways use these names and test no platform macro.
 * Plain C, so the embedded host's mex.h and the C sources include it too.
 *
 * The build files define POTABLE_LEGACY_HOST for the 32-bit targets: the host
 * of that era knows no error identifiers and only the older array
 * functions. */
#ifndef POTABLE_PLATFORM_H
#define POTABLE_PLATFORM_H

#include <float.h>

/* Every result is specified in plain double arithmetic.  x87 code keeps
 * intermediates in 80 bits (FLT_EVAL_METHOD 2) and gives other answers, some
 * of them wrong (a Newton loop that never ends, 2.5 taken for a whole
 * index); 32-bit x86 builds therefore need -msse2 -mfpmath=sse. */
#if !defined(FLT_EVAL_METHOD) || FLT_EVAL_METHOD != 0
#error "floating-point evaluation is not plain double: build 32-bit x86 with -msse2 -mfpmath=sse"
#endif

/* Symbols a shared library gives to, or takes from, another. */
#if defined(_WIN32)
#define POTABLE_EXPORT __declspec(dllexport)
#define POTABLE_IMPORT __declspec(dllimport)
#elif defined(__GNUC__)
#define POTABLE_EXPORT __attribute__((visibility("default")))
#define POTABLE_IMPORT
#else
#define POTABLE_EXPORT
#define POTABLE_IMPORT
#endif

/* printf-style format checking: mingw's printf family is its own ANSI
 * implementation (%zu, %lld), which GCC knows as gnu_printf. */
#if defined(__MINGW32__)
#define POTABLE_PRINTF(fmt, first) __attribute__((format(gnu_printf, fmt, first)))
#elif defined(__GNUC__)
#define POTABLE_PRINTF(fmt, first) __attribute__((format(printf, fmt, first)))
#else
#define POTABLE_PRINTF(fmt, first)
#endif

/* omegadown(0): W-1 tends to -inf at 0.  The Windows modules have always
 * given -1e100 there, and callers on Windows rely on a finite value. */
#if defined(_WIN32)
#define POTABLE_OMEGADOWN_AT_ZERO (-1e100)
#else
#define POTABLE_OMEGADOWN_AT_ZERO (-__builtin_inf())
#endif

/* Whether the host reports errors and warnings with identifiers. */
#if defined(POTABLE_LEGACY_HOST)
#define POTABLE_HOST_HAS_IDENTIFIERS 0
#else
#define POTABLE_HOST_HAS_IDENTIFIERS 1
#endif

#endif
