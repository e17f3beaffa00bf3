// SPDX-License-Identifier: BSD-3-Clause
// Test helpers: the three index maps built straight from their definitions
// (coordinates of every cell), and slow references of the nine operations
// that follow the documented algorithms step by step on a copy.
#ifndef POTABLE_TESTS_TABLEMAP_MAPS_H
#define POTABLE_TESTS_TABLEMAP_MAPS_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace maps {

// A big table's extents, first fastest, and which of its variables the
// small table keeps (laid out in the big table's order).
struct Pair {
  std::vector<int> ext;
  std::vector<bool> small;

  size_t big_cells() const {
    size_t n = 1;
    for (int e : ext) n *= static_cast<size_t>(e);
    return n;
  }
  size_t small_cells() const {
    size_t m = 1;
    for (size_t i = 0; i < ext.size(); ++i)
      if (small[i]) m *= static_cast<size_t>(ext[i]);
    return m;
  }
  // The small cell of big cell c, from c's coordinates.
  size_t small_of(size_t c) const {
    size_t s = 0, stride = 1;
    for (size_t i = 0; i < ext.size(); ++i) {
      const size_t x = c % ext[i];
      c /= ext[i];
      if (small[i]) s += x * stride, stride *= ext[i];
    }
    return s;
  }
};

inline std::vector<int32_t> full_map(const Pair &p) {
  std::vector<int32_t> m(p.big_cells());
  for (size_t c = 0; c < m.size(); ++c) m[c] = static_cast<int32_t>(p.small_of(c));
  return m;
}

// The big cells of small cell 0's block, ascending.
inline std::vector<int32_t> pattern_map(const Pair &p) {
  std::vector<int32_t> m;
  for (size_t c = 0; c < p.big_cells(); ++c)
    if (p.small_of(c) == 0) m.push_back(static_cast<int32_t>(c));
  return m;
}

// The lowest big cell of every block, in small-cell order.
inline std::vector<int32_t> split_bases(const Pair &p) {
  std::vector<int32_t> b(p.small_cells(), -1);
  for (size_t c = p.big_cells(); c-- > 0;) b[p.small_of(c)] = static_cast<int32_t>(c);
  return b;
}

// ---- the documented algorithms, literally ---------------------------------

enum class Spread { mul, div };

inline double spread_cell(Spread how, double big, double small) {
  if (how == Spread::mul) return small * big;
  return (small == 0 || small != small) ? big : big / small;
}

inline double fold(bool max, double acc, double cell) {
  if (!max) return cell + acc;
  return acc >= cell ? acc : cell;
}

// The visited-mask walk over n big cells: visit(s, p) for block s = 0..q-1
// and each of its cells p, in map order; false where it would leave the table.
// A cell that two visits reach would count twice: the walk fails there too.
template <class Visit>
bool mask_walk(size_t n, const std::vector<int32_t> &map, size_t q, Visit visit) {
  std::vector<char> mask(n, 0), hit(n, 0);
  size_t c = 0;
  for (size_t s = 0; s < q; ++s) {
    while (c < n && mask[c]) ++c;
    if (c == n) return false;
    mask[c] = 1;
    for (int32_t offset : map) {
      const int64_t p = static_cast<int64_t>(c) + offset;
      if (p < 0 || p >= static_cast<int64_t>(n) || hit[p]) return false;
      hit[p] = 1;
      visit(s, static_cast<size_t>(p));
      mask[p] = 1;
    }
    ++c;
  }
  return true;
}

// Spread through a pattern map on a copy of big; nullopt where the walk
// would leave the big table or read past the small table.
inline std::optional<std::vector<double>> pattern_spread(Spread how, std::vector<double> big,
                                                         const std::vector<double> &small,
                                                         const std::vector<int32_t> &map) {
  const size_t n = big.size(), k = map.size(), q = n / k;
  if (k == 1) {
    if (small.size() < n) return std::nullopt;
    for (size_t i = 0; i < n; ++i) big[i] = spread_cell(how, big[i], small[i]);
    return big;
  }
  if (q == 1) {
    if (small.empty()) return std::nullopt;
    double d = small[0];
    if (how == Spread::div && (d == 0 || d != d)) d = 1;
    for (double &v : big) v = how == Spread::mul ? d * v : v / d;
    return big;
  }
  if (q > small.size()) return std::nullopt;
  if (!mask_walk(n, map, q, [&](size_t s, size_t p) { big[p] = spread_cell(how, big[p], small[s]); }))
    return std::nullopt;
  return big;
}

inline std::optional<std::vector<double>> pattern_collapse(bool max, const std::vector<double> &big,
                                                           const std::vector<int32_t> &map) {
  const size_t n = big.size(), k = map.size(), q = n / k;
  if (k == 1) return big;
  if (q == 1) {
    double acc = 0;
    for (double v : big) acc = fold(max, acc, v);
    return std::vector<double>{acc};
  }
  std::vector<double> out(q, 0.0);
  if (!mask_walk(n, map, q, [&](size_t s, size_t p) { out[s] = fold(max, out[s], big[p]); }))
    return std::nullopt;
  return out;
}

inline std::optional<std::vector<double>> split_spread(Spread how, std::vector<double> big,
                                                       const std::vector<double> &small,
                                                       const std::vector<int32_t> &base,
                                                       const std::vector<int32_t> &diff) {
  if (!diff.empty() && small.size() < base.size()) return std::nullopt;
  for (size_t s = 0; s < base.size(); ++s)
    for (int32_t d : diff) {
      const int64_t p = int64_t{base[s]} + d;
      if (p < 0 || p >= static_cast<int64_t>(big.size())) return std::nullopt;
      big[p] = spread_cell(how, big[p], small[s]);
    }
  return big;
}

inline std::optional<std::vector<double>> split_collapse(bool max, const std::vector<double> &big,
                                                         const std::vector<int32_t> &base,
                                                         const std::vector<int32_t> &diff) {
  std::vector<double> out(base.size());
  for (size_t s = 0; s < base.size(); ++s) {
    double acc = max ? -1e-20 : 0.0;
    for (int32_t d : diff) {
      const int64_t p = int64_t{base[s]} + d;
      if (p < 0 || p >= static_cast<int64_t>(big.size())) return std::nullopt;
      acc = fold(max, acc, big[p]);
    }
    out[s] = acc;
  }
  return out;
}

// The warning a call that succeeds gives, by its reason ("" for none).
// Pattern maps: a single block that is not the whole table's 0 .. n-1 (or,
// for a spread, beside a small table of more than one cell); cells that no
// block reaches.
inline std::string pattern_note(size_t n, const std::vector<int32_t> &map, size_t small_cells, bool spread) {
  const size_t k = map.size(), q = n / k;
  if (k == 1) return "";
  if (q == 1) {
    const bool whole = k == n && map[0] == 0 && static_cast<size_t>(map[k - 1]) == n - 1;
    return !whole || (spread && small_cells > 1) ? "singleBlock" : "";
  }
  size_t reached = 0;
  mask_walk(n, map, q, [&](size_t, size_t) { ++reached; });
  return reached < n ? "unreached" : "";
}

// Split maps: fewer visits than cells leave some out; more, or as many that
// meet a cell twice, overlap.
inline std::string split_note(size_t n, const std::vector<int32_t> &base, const std::vector<int32_t> &diff) {
  const size_t visits = base.size() * diff.size();
  if (visits < n) return "unreached";
  if (visits > n) return "overlap";
  std::vector<int> hits(n, 0);
  for (int32_t b : base)
    for (int32_t d : diff) {
      const int64_t p = int64_t{b} + d;
      if (p < 0 || p >= static_cast<int64_t>(n)) return "";  // a call that fails
      ++hits[static_cast<size_t>(p)];
    }
  for (int h : hits)
    if (h != 1) return "overlap";
  return "";
}

}  // namespace maps

#endif
