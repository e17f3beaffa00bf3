// SPDX-License-Identifier: BSD-3-Clause
// The UAI reader (the inference competitions' format, BAYES or MARKOV):
// the kind, the variables' state counts, each factor's scope, then each
// factor's table, row-major over its scope (the last variable fastest).
// The variables, which the format leaves unnamed, are named v0, v1, ... by
// their 0-based number, their states s0, s1, ...  A MARKOV factor's domain
// is its scope reversed (so its table is the file's, as it stands); a BAYES
// factor is the CPT of its scope's last variable, whose parents are the
// others in the file's order, and its table is reordered to the child
// first and then those parents.  '#' starts a comment to the end of the line.
#ifndef POTABLE_NETWORK_PARSE_UAI_H
#define POTABLE_NETWORK_PARSE_UAI_H

#include "network/parse.h"

namespace potable {
namespace net {

class UaiReader {
 public:
  UaiReader(const char *bytes, size_t len, Builder *b) : base_(bytes), p_(bytes), end_(bytes + len), b_(*b) {}

  bool read() {
    next();
    Kind kind;
    if (same_word(tok_, "BAYES")) {
      kind = Kind::bayes;
    } else if (same_word(tok_, "MARKOV")) {
      kind = Kind::markov;
    } else {
      return expected("'BAYES' or 'MARKOV'");
    }
    if (!b_.start(kind)) return false;
    next();
    int32_t n = 0;
    if (!count(&n, "the number of variables")) return false;
    Grow<int32_t> cards;
    Grow<size_t> card_at;
    uint64_t total = 0;
    for (int32_t v = 0; v < n; ++v) {
      int32_t k = 0;
      const size_t at = b_.offset(tok_.p);
      if (!count(&k, "a state count")) return false;
      if (k == 0) return b_.fail("syntax", at, "variable v%d has 0 states; expected 1 or more", static_cast<int>(v));
      if (!cards.push(k) || !card_at.push(at)) return b_.out_of_memory();
      total += static_cast<uint64_t>(k);
      // every state is given values by some table: more than the file could
      // hold is a fault, found before the names are made
      if (total > static_cast<uint64_t>(end_ - base_) + 2 * static_cast<uint64_t>(n))
        return b_.fail("tooLarge", at, "variable v%d's %d states are more than the file gives values for", static_cast<int>(v),
                       static_cast<int>(k));
    }
    for (int32_t v = 0; v < n; ++v) {
      char name[16];
      const int w = std::snprintf(name, sizeof name, "v%d", static_cast<int>(v));
      if (!b_.add_variable({name, static_cast<size_t>(w)}, card_at[static_cast<size_t>(v)])) return false;
      for (int32_t s = 0; s < cards[static_cast<size_t>(v)]; ++s) {
        const int ws = std::snprintf(name, sizeof name, "s%d", static_cast<int>(s));
        if (!b_.add_state({name, static_cast<size_t>(ws)}, 0)) return false;
      }
    }
    int32_t m = 0;
    if (!count(&m, "the number of factors")) return false;
    Grow<uint32_t> first;
    Grow<int32_t> scopes;
    if (!first.push(0)) return b_.out_of_memory();
    for (int32_t f = 0; f < m; ++f) {
      int32_t d = 0;
      const size_t at = b_.offset(tok_.p);
      if (!count(&d, "a scope's size")) return false;
      if (kind == Kind::bayes && d == 0)
        return b_.fail("syntax", at, "an empty scope; expected the child and its parents");
      for (int32_t i = 0; i < d; ++i) {
        int32_t v = 0;
        const size_t vat = b_.offset(tok_.p);
        if (!count(&v, "a variable number")) return false;
        if (v >= n)
          return b_.fail("unknownVariable", vat, "variable number %d; expected 0 to %d", static_cast<int>(v),
                         static_cast<int>(n) - 1);
        for (int32_t j = 0; j < i; ++j)
          if (scopes[scopes.size() - 1 - static_cast<size_t>(j)] == v)
            return b_.fail("duplicateName", vat, "variable v%d twice in one scope", static_cast<int>(v));
        if (!scopes.push(v)) return b_.out_of_memory();
      }
      if (!first.push(static_cast<uint32_t>(scopes.size()))) return b_.out_of_memory();
    }
    Grow<int32_t> dom;
    Grow<double> vals;
    for (int32_t f = 0; f < m; ++f) {
      const int32_t *scope = scopes.data() + first[static_cast<size_t>(f)];
      const size_t d = first[static_cast<size_t>(f) + 1] - first[static_cast<size_t>(f)];
      int32_t listed = 0;
      const size_t at = b_.offset(tok_.p);
      if (!count(&listed, "a table's size")) return false;
      dom.clear();
      if (!dom.extend(d)) return b_.out_of_memory();
      const bool bayes = kind == Kind::bayes;
      for (size_t i = 0; i < d; ++i) dom[i] = bayes ? (i ? scope[i - 1] : scope[d - 1]) : scope[d - 1 - i];
      double *cells;
      size_t cells_n;
      const size_t most = b_.values_after(tok_.p);
      if (!b_.add_factor(dom.data(), d, at, static_cast<size_t>(listed) < most ? static_cast<size_t>(listed) : most, &cells,
                         &cells_n))
        return false;
      if (static_cast<size_t>(listed) != cells_n)
        return b_.fail("tableLength", at, "factor %d's table has %d values; its scope has %zu cells", static_cast<int>(f),
                       static_cast<int>(listed), cells_n);
      vals.clear();
      double *v = vals.extend(cells_n);
      if (!v) return b_.out_of_memory();
      for (size_t i = 0; i < cells_n; ++i) {
        const size_t vat = b_.offset(tok_.p);
        if (tok_.n == 0) return expected("a number");
        if (!parse_number(tok_, &v[i])) return expected("a number");
        if (!b_.probability(v[i], vat, tok_)) return false;
        next();
      }
      cells = b_.last_table();
      if (!bayes || d == 1) {
        std::memcpy(cells, v, cells_n * sizeof(double));
        continue;
      }
      // the file walks the scope last first: the child (last) fastest,
      // then the parents from the last; in the domain the child goes
      // first, the parents after it in scope order
      if (!walk_.child_then_last_parents(d, [&](size_t p) { return b_.net().states(static_cast<size_t>(dom[p])); }))
        return b_.out_of_memory();
      scatter(v, cells_n, d, walk_.extent.data(), walk_.stride.data(), cells);
    }
    if (tok_.n != 0) return expected("the end of the file");
    return b_.finish();
  }

 private:
  static bool same_word(Span s, const char *w) {
    const size_t n = std::strlen(w);
    if (s.n != n) return false;
    for (size_t i = 0; i < n; ++i) {
      char c = s.p[i];
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      if (c != w[i]) return false;
    }
    return true;
  }
  static bool is_space(char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }
  // The next word into tok_ (empty at the end).
  void next() {
    for (;;) {
      while (p_ < end_ && is_space(*p_)) ++p_;
      if (p_ < end_ && *p_ == '#') {
        while (p_ < end_ && *p_ != '\n') ++p_;
        continue;
      }
      break;
    }
    const char *w = p_;
    while (p_ < end_ && !is_space(*p_) && *p_ != '#') ++p_;
    tok_ = {w, static_cast<size_t>(p_ - w)};
  }
  bool expected(const char *what) {
    const size_t at = b_.offset(tok_.p);
    if (tok_.n == 0) return b_.fail("syntax", at, "expected %s, got the end of the file", what);
    return b_.fail("syntax", at, "expected %s, got '%s'", what, quoted(tok_).text);
  }
  bool count(int32_t *v, const char *what) {
    if (tok_.n == 0 || !parse_count(tok_, v)) return expected(what);
    next();
    return true;
  }

  const char *base_, *p_, *end_;
  Builder &b_;
  Span tok_ = {nullptr, 0};
  Walk walk_;
};

}  // namespace net
}  // namespace potable

#endif
