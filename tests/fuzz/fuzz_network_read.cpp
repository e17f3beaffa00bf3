// SPDX-License-Identifier: BSD-3-Clause
// libFuzzer entry for the network readers, called directly: the first byte
// picks the format, the rest is the file.  A parse that succeeds must
// describe a network whose every count and index agrees with the others.
#include "network/parse_network.h"

#include <cstdlib>

using namespace potable;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  static const net::Format formats[] = {net::Format::bif, net::Format::xmlbif, net::Format::net, net::Format::uai};
  const net::Format f = formats[data[0] % 4];
  net::Network n;
  net::Status st;
  net::Limits limits;
  limits.max_cells = size_t{1} << 20;
  const char *text = reinterpret_cast<const char *>(data + 1);
  if (!net::parse_network(text, size - 1, f, &n, &st, limits)) {
    if (!st.reason || !st.message[0]) std::abort();
    return 0;
  }
  const size_t vars = n.variables();
  for (size_t fac = 0; fac < n.factors(); ++fac) {
    size_t cells = 1;
    for (size_t j = 0; j < n.domain_size(fac); ++j) {
      const int32_t v = n.domain(fac)[j];
      if (v < 0 || static_cast<size_t>(v) >= vars) std::abort();
      cells *= n.states(static_cast<size_t>(v));
    }
    if (cells != n.table_size(fac)) std::abort();
    for (size_t i = 0; i < cells; ++i)
      if (!(n.table(fac)[i] >= 0)) std::abort();
  }
  if (n.kind == net::Kind::bayes)
    for (size_t v = 0; v < vars; ++v)
      if (n.cpt[v] < 0 || n.domain(static_cast<size_t>(n.cpt[v]))[0] != static_cast<int32_t>(v)) std::abort();
  return 0;
}
