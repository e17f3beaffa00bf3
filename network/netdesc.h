// SPDX-License-Identifier: BSD-3-Clause
// A network as the writer and the sampler take it, host-free: counts,
// 0-based indices and pointers into the caller's arrays, laid out as the
// network value lays them out (a CPT over [child, parents...], the child
// fastest; a factor's table column-major over its domain).
#ifndef POTABLE_NETWORK_NETDESC_H
#define POTABLE_NETWORK_NETDESC_H

#include <cstddef>
#include <cstdint>

namespace potable {

enum class NetKind { bayes, markov };

// A name as the host holds it: n characters of `width` bytes (1: bytes as
// given, 2: 16-bit units).
struct NetText {
  const void *p;
  uint32_t n;
  uint32_t width;
  unsigned unit(uint32_t i) const {
    return width == 1 ? static_cast<const unsigned char *>(p)[i] : static_cast<const uint16_t *>(p)[i];
  }
};

struct NetDesc {
  NetKind kind;
  NetText name;
  size_t n;                     // variables
  const NetText *names;         // n (null when not needed)
  const uint32_t *sizes;        // n state counts
  const size_t *state_first;    // n + 1 offsets into states (null when not needed)
  const NetText *states;        // every variable's state names, in turn
  size_t m;                     // factors
  const size_t *dom_first;      // m + 1 offsets into dom
  const uint32_t *dom;          // each factor's variables, 0-based
  const double *const *tables;  // m tables, cells as the domain lays them out
  const uint32_t *cpt;          // n: the factor that is each variable's CPT (bayes)
};

}  // namespace potable

#endif
