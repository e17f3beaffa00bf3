// SPDX-License-Identifier: BSD-3-Clause
// Doubles side by side: the types the Lambert W loops run on, one element per
// lane, and the few lane operations that the arithmetic operators of GCC's
// vector extension do not give.  Every function is written for a plain double
// (one lane) and for the vectors of 2, 4 and 8 lanes, so that one body of code
// serves the scalar evaluators and the vector loops with identical results.
#ifndef POTABLE_NUMERIC_LANES_H
#define POTABLE_NUMERIC_LANES_H

#include <cstdint>
#include <cstring>
#include <type_traits>

#if defined(__x86_64__) || defined(__SSE2__)
#include <immintrin.h>
#endif

#if defined(__clang__)
#pragma STDC FP_CONTRACT OFF
#endif

#define POTABLE_NUMERIC_INLINE inline __attribute__((always_inline))

namespace potable {
namespace numeric {

// ---- types ---------------------------------------------------------------------

template <int W>
struct Lanes {
  typedef double D __attribute__((vector_size(8 * W)));
  typedef int64_t I __attribute__((vector_size(8 * W)));
  typedef uint64_t U __attribute__((vector_size(8 * W)));
};

// lane_traits<T>: the integer types, the mask type and the lane count of a
// value type.
template <class T>
struct lane_traits;

template <>
struct lane_traits<double> {
  typedef int64_t I;
  typedef uint64_t U;
  typedef bool M;
  static constexpr int width = 1;
};

// The masks of 2 and 4 lanes are vectors of all-ones or zero lanes, as the
// comparisons of the vector extension give them.
template <>
struct lane_traits<Lanes<2>::D> {
  typedef Lanes<2>::I I;
  typedef Lanes<2>::U U;
  typedef Lanes<2>::I M;
  static constexpr int width = 2;
};

template <>
struct lane_traits<Lanes<4>::D> {
  typedef Lanes<4>::I I;
  typedef Lanes<4>::U U;
  typedef Lanes<4>::I M;
  static constexpr int width = 4;
};

// Eight lanes are AVX-512's, whose masks are the bits of a mask register.
template <>
struct lane_traits<Lanes<8>::D> {
  typedef Lanes<8>::I I;
  typedef Lanes<8>::U U;
#if defined(__x86_64__)
  typedef __mmask8 M;
#else
  typedef Lanes<8>::I M;
#endif
  static constexpr int width = 8;
};

template <class T>
constexpr bool is_scalar = std::is_same<T, double>::value;

// ---- values and bits ---------------------------------------------------------------

template <class T>
POTABLE_NUMERIC_INLINE T splat(double c) {
  if constexpr (is_scalar<T>) {
    return c;
  } else {
    return T{} + c;
  }
}

template <class T>
POTABLE_NUMERIC_INLINE typename lane_traits<T>::U as_bits(T x) {
  if constexpr (is_scalar<T>) {
    uint64_t u;
    std::memcpy(&u, &x, sizeof u);
    return u;
  } else {
    return (typename lane_traits<T>::U)x;
  }
}

template <class T>
POTABLE_NUMERIC_INLINE T from_bits(typename lane_traits<T>::U u) {
  if constexpr (is_scalar<T>) {
    double x;
    std::memcpy(&x, &u, sizeof x);
    return x;
  } else {
    return (T)u;
  }
}

// An unsigned lane integer read as signed, so that >> shifts arithmetically.
template <class T>
POTABLE_NUMERIC_INLINE typename lane_traits<T>::I as_signed(typename lane_traits<T>::U u) {
  return (typename lane_traits<T>::I)u;
}

template <class T>
POTABLE_NUMERIC_INLINE T abs(T x) {
  if constexpr (is_scalar<T>) {
    return __builtin_fabs(x);  // an and in the vector unit, not a trip through an integer register
  } else {
    return from_bits<T>(as_bits(x) & 0x7fffffffffffffffULL);
  }
}

// x with the sign of s, lane by lane.
template <class T>
POTABLE_NUMERIC_INLINE T copy_sign(T x, T s) {
  if constexpr (is_scalar<T>) {
    return __builtin_copysign(x, s);
  } else {
    return from_bits<T>((as_bits(x) & 0x7fffffffffffffffULL) | (as_bits(s) & 0x8000000000000000ULL));
  }
}

// Correctly rounded square root, lane by lane.
POTABLE_NUMERIC_INLINE double sqrt(double x) { return __builtin_sqrt(x); }

template <class T>
POTABLE_NUMERIC_INLINE T sqrt(T x) {
  for (int k = 0; k < lane_traits<T>::width; ++k) x[k] = __builtin_sqrt(x[k]);
  return x;
}

// Lane k of a value (k = 0 for a double), read and written.
template <class T>
POTABLE_NUMERIC_INLINE double lane(const T &v, int k) {
  if constexpr (is_scalar<T>) {
    (void)k;
    return v;
  } else {
    return v[k];
  }
}

template <class T>
POTABLE_NUMERIC_INLINE void set_lane(T &v, int k, double x) {
  if constexpr (is_scalar<T>) {
    (void)k;
    v = x;
  } else {
    // a blend of whole vectors: a store of one lane into a vector in memory
    // would stall the next load of the vector
    typename lane_traits<T>::I index;
    for (int j = 0; j < lane_traits<T>::width; ++j) index[j] = j;
    v = index == k ? splat<T>(x) : v;
  }
}

// table[index], lane by lane.
POTABLE_NUMERIC_INLINE double gather(const double *table, uint64_t index) { return table[index]; }

template <class U>
POTABLE_NUMERIC_INLINE auto gather(const double *table, U index) {
  typedef typename Lanes<sizeof(U) / 8>::D D;
  D r;
  for (unsigned k = 0; k < sizeof(U) / 8; ++k) r[k] = table[index[k]];
  return r;
}

// table[index] for a table of 16 doubles.
template <class U>
POTABLE_NUMERIC_INLINE auto lookup16(const double *table, U index) {
  return gather(table, index);
}

// ---- masks ------------------------------------------------------------------------

// Comparisons lane by lane, false where a lane is NaN.  Every mask of the
// evaluators is made by these, so that AVX-512 can make its own (below).
template <class T>
POTABLE_NUMERIC_INLINE typename lane_traits<T>::M less(T a, T b) {
  return a < b;
}

template <class T>
POTABLE_NUMERIC_INLINE typename lane_traits<T>::M less_equal(T a, T b) {
  return a <= b;
}

template <class T>
POTABLE_NUMERIC_INLINE typename lane_traits<T>::M equal(T a, T b) {
  return a == b;
}

// Lanes that differ, NaN included.
template <class T>
POTABLE_NUMERIC_INLINE typename lane_traits<T>::M differ(T a, T b) {
  return a != b;
}

POTABLE_NUMERIC_INLINE bool lnot(bool m) { return !m; }

template <class M>
POTABLE_NUMERIC_INLINE M lnot(M m) {
  return !m;
}

// Lanes where either mask holds.
POTABLE_NUMERIC_INLINE bool either(bool a, bool b) { return a || b; }

template <class M>
POTABLE_NUMERIC_INLINE M either(M a, M b) {
  return a | b;
}

// Lanes where m holds take a, the others b.
POTABLE_NUMERIC_INLINE double pick(bool m, double a, double b) { return m ? a : b; }

template <class M, class T>
POTABLE_NUMERIC_INLINE T pick(M m, T a, T b) {
  return m ? a : b;
}

// The lanes of a mask as bits, lane k at bit k.
POTABLE_NUMERIC_INLINE unsigned mask_bits(bool m) { return m ? 1u : 0u; }

template <class M>
POTABLE_NUMERIC_INLINE unsigned mask_bits(M m) {
  unsigned r = 0;
  for (unsigned k = 0; k < sizeof(M) / 8; ++k) r |= (m[k] != 0 ? 1u : 0u) << k;
  return r;
}

// ---- x86-64 ---------------------------------------------------------------------------

#if defined(__x86_64__) || defined(__SSE2__)
// Single instructions where a width's instruction set has them.  Not forced
// inline: they are built for their instruction set and inlined into the
// loops built for it (engine.h), and are called nowhere else.

inline Lanes<2>::D sqrt(Lanes<2>::D x) { return _mm_sqrt_pd(x); }
inline unsigned mask_bits(Lanes<2>::I m) { return static_cast<unsigned>(_mm_movemask_pd((__m128d)m)); }
#endif

#if defined(__x86_64__)

__attribute__((target("avx"))) inline Lanes<4>::D sqrt(Lanes<4>::D x) { return _mm256_sqrt_pd(x); }
__attribute__((target("avx"))) inline unsigned mask_bits(Lanes<4>::I m) {
  return static_cast<unsigned>(_mm256_movemask_pd((__m256d)m));
}

// AVX-512.  GCC does not keep the comparisons of 64-byte vectors in vector
// form inside functions built for an older instruction set, even when they
// end up inlined into AVX-512 code, so the masks of 8 lanes are made and used
// only by these.
typedef Lanes<8>::D D8;

__attribute__((target("avx512f"))) inline __mmask8 less(D8 a, D8 b) { return _mm512_cmp_pd_mask(a, b, _CMP_LT_OQ); }
__attribute__((target("avx512f"))) inline __mmask8 less_equal(D8 a, D8 b) {
  return _mm512_cmp_pd_mask(a, b, _CMP_LE_OQ);
}
__attribute__((target("avx512f"))) inline __mmask8 equal(D8 a, D8 b) { return _mm512_cmp_pd_mask(a, b, _CMP_EQ_OQ); }
__attribute__((target("avx512f"))) inline __mmask8 differ(D8 a, D8 b) { return _mm512_cmp_pd_mask(a, b, _CMP_NEQ_UQ); }
inline __mmask8 lnot(__mmask8 m) { return static_cast<__mmask8>(~m); }
inline unsigned mask_bits(__mmask8 m) { return m; }
__attribute__((target("avx512f"))) inline D8 pick(__mmask8 m, D8 a, D8 b) { return _mm512_mask_blend_pd(m, b, a); }
__attribute__((target("avx512f"))) inline void set_lane(D8 &v, int k, double x) {
  v = _mm512_mask_mov_pd(v, static_cast<__mmask8>(1u << k), _mm512_set1_pd(x));
}
// (the masked form: the plain one leaves its unused source undefined, which
// GCC warns about)
__attribute__((target("avx512f"))) inline D8 sqrt(D8 x) { return _mm512_mask_sqrt_pd(x, 0xff, x); }
// the sixteen entries in two registers, each lane picking its own
__attribute__((target("avx512f"))) inline D8 lookup16(const double *table, Lanes<8>::U index) {
  return _mm512_permutex2var_pd(_mm512_loadu_pd(table), (__m512i)index, _mm512_loadu_pd(table + 8));
}
#endif

}  // namespace numeric
}  // namespace potable

#endif
