// SPDX-License-Identifier: BSD-3-Clause
// The BIF reader: `network NAME { ... }`, `variable NAME { type discrete
// [ k ] { s1, s2, ... }; property ...; }` and `probability ( CHILD | P1,
// P2 ) { (p1state, p2state) v1, ..., vk; ... }`, whose table may also be
// given whole (`table v...;`, the child slowest and the last parent
// fastest) or in part with a `default v1, ..., vk;` row for the parent
// states not listed.  Names may be quoted; commas between values and names
// are optional (the older dialect leaves them out); `property` lines and
// comments are skipped.  Variables are declared before their tables.
#ifndef POTABLE_NETWORK_PARSE_BIF_H
#define POTABLE_NETWORK_PARSE_BIF_H

#include "network/parse_lexer.h"

namespace potable {
namespace net {

// Recursive-descent reader with one token of lookahead: t_ holds the current token, and read()
// picks a block parser from its keyword. Each block parser starts on that keyword, consumes its
// own closing brace and leaves t_ on the token after it. What is read goes to the Builder, which
// also records the error, so a false result means stop at once and pass it up. Within a
// probability block, dom_ is filled first because the table layout, the length checks and their
// messages depend on it; vals_ holds one run of numbers at a time and is overwritten by the next.
class BifReader {
 public:
  // Keeps a reference to *b, so b must not be null and must outlive the reader.
  BifReader(const char *bytes, size_t len, Builder *b) : lx_(bytes, len, Lexer::slashes), b_(*b) {}

  bool read() {
    if (!b_.start(Kind::bayes)) return false;
    advance();
    while (t_.kind != Tok::end) {
      if (t_.word("network")) {
        if (!network()) return false;
      } else if (t_.word("variable")) {
        if (!variable()) return false;
      } else if (t_.word("probability")) {
        if (!probability()) return false;
      } else {
        return expected("'network', 'variable' or 'probability'");
      }
    }
    return b_.finish();
  }

 private:
  void advance() { t_ = lx_.next(); }
  // Reports the current token as the error, so call it before advancing past the offending token.
  // A bad token gets its own message, chosen by whether its text begins with a quote.
  bool expected(const char *what) {
    if (t_.kind == Tok::bad)
      return b_.fail("syntax", t_.at, t_.s.p[0] == '"' ? "a quoted name that does not end" : "a comment that does not end");
    return b_.fail("syntax", t_.at, "expected %s, got %s", what, described(t_).text);
  }
  bool punct(char c) {
    if (!t_.is(c)) {
      char what[8] = {'\'', c, '\'', '\0'};
      return expected(what);
    }
    advance();
    return true;
  }
  // The tokens up to and including the next ';' (a property's value).
  bool skip_statement() {
    // Stopping at '}' as well as at the end reports a missing ';' here instead of swallowing the
    // rest of the block and whatever follows.
    while (!t_.is(';')) {
      if (t_.kind == Tok::end || t_.kind == Tok::bad || t_.is('}')) return expected("';'");
      advance();
    }
    advance();
    return true;
  }

  bool network() {
    advance();
    if (t_.name()) {
      if (!b_.set_name(t_.s)) return false;
      advance();
    }
    if (!punct('{')) return false;
    while (!t_.is('}')) {
      if (!t_.word("property")) return expected("'property' or '}'");
      if (!skip_statement()) return false;
    }
    advance();
    return true;
  }

  bool variable() {
    advance();
    if (!t_.name()) return expected("a variable name");
    const size_t at = t_.at;
    if (!b_.add_variable(t_.s, at)) return false;
    advance();
    if (!punct('{')) return false;
    // Exactly one type statement is accepted, before, between or after properties; a second one
    // fails with the message that no longer offers 'type'.
    bool typed = false;
    while (!t_.is('}')) {
      if (t_.word("property")) {
        if (!skip_statement()) return false;
        continue;
      }
      if (!t_.word("type") || typed) return expected(typed ? "'property' or '}'" : "'type' or 'property'");
      typed = true;
      advance();
      if (!t_.word("discrete")) return expected("'discrete'");
      advance();
      if (!punct('[')) return false;
      int32_t k = 0;
      const size_t count_at = t_.at;
      if (t_.kind != Tok::word || !parse_count(t_.s, &k)) return expected("a state count");
      advance();
      if (!punct(']') || !punct('{')) return false;
      // The name is demanded before '}' is tested, so an empty list fails, while a comma after the
      // last state is accepted.
      for (;;) {
        if (!t_.name()) return expected("a state name");
        if (!b_.add_state(t_.s, t_.at)) return false;
        advance();
        if (t_.is(',')) advance();
        if (t_.is('}')) break;
      }
      // The variable being read is the last one added, hence the index variables() - 1.
      const Network &n = b_.net();
      const size_t listed = n.states(n.variables() - 1);
      if (listed != static_cast<size_t>(k))
        return b_.fail("stateCount", count_at, "variable '%s' declares %d states and lists %zu", n.variable_name(n.variables() - 1),
                       static_cast<int>(k), listed);
      advance();
      if (!punct(';')) return false;
    }
    if (!typed) return expected("'type discrete [ k ] { ... };'");
    if (!b_.end_variable(t_.at)) return false;
    advance();
    return true;
  }

  // The values up to ';' into vals_.
  bool values() {
    // Leaves t_ on the ';' so that the caller can check the count before advancing. An empty list
    // is no error here; it leaves vals_ empty for length() to judge.
    vals_.clear();
    while (!t_.is(';')) {
      if (t_.kind != Tok::word) return expected(vals_.size() ? "a number, ',' or ';'" : "a number");
      double v;
      if (!parse_number(t_.s, &v)) return expected("a number");
      if (!b_.probability(v, t_.at, t_.s)) return false;
      if (!vals_.push(v)) return b_.out_of_memory();
      advance();
      if (t_.is(',')) advance();
    }
    return true;
  }
  // Needs dom_ filled, as the message names the child, dom_[0].
  bool length(size_t want, size_t at, const char *what) {
    if (vals_.size() == want) return true;
    const Network &n = b_.net();
    return b_.fail("tableLength", at, "%s of variable '%s' has %zu values; expected %zu", what,
                   n.variable_name(static_cast<size_t>(dom_[0])), vals_.size(), want);
  }

  bool probability() {
    advance();
    if (!punct('(')) return false;
    dom_.clear();
    for (;;) {
      if (!t_.name()) return expected("a variable name");
      int32_t v = 0;
      if (!b_.variable(t_.s, t_.at, &v)) return false;
      if (!dom_.push(v)) return b_.out_of_memory();
      advance();
      // Only the child has been read at this point: ')' means no parents, and otherwise '|' must
      // follow with at least one parent name.
      if (dom_.size() == 1) {
        if (t_.is(')')) break;
        if (!punct('|')) return false;
        continue;
      }
      if (t_.is(',')) advance();
      if (t_.is(')')) break;
    }
    advance();
    const size_t block_at = t_.at;
    if (!punct('{')) return false;
    double *cells;
    size_t n;
    // a default row may fill any table: bounded by the cell limits alone
    if (!b_.add_factor(dom_.data(), dom_.size(), block_at, SIZE_MAX, &cells, &n)) return false;
    const Network &net = b_.net();
    const size_t k = net.states(static_cast<size_t>(dom_[0]));
    // The table is stored as columns of k child values, one column per parent configuration. With
    // 2 child states and parents of 3 and 2 states, n = 12, columns = 6 and d = 2; without parents
    // there is a single column.
    const size_t columns = n / k, d = dom_.size() - 1;
    // One flag per column, raised when a row lists it, to detect repeats and to find the columns a
    // default must fill.
    set_.clear();
    if (!set_.extend(columns)) return b_.out_of_memory();
    std::memset(set_.data(), 0, columns);
    size_t listed = 0;
    bool whole = false, have_default = false;
    double *defaults = nullptr;
    while (!t_.is('}')) {
      const size_t at = t_.at;
      if (t_.word("property")) {
        if (!skip_statement()) return false;
      } else if (t_.word("table")) {
        advance();
        if (!values() || !length(n, at, "the table")) return false;
        cells = b_.last_table();
        // the child slowest, the last parent fastest
        if (!walk_.size(d + 1)) return b_.out_of_memory();
        // Axes run from fastest to slowest in the file, strides are those of the stored table,
        // where the child is fastest and the first parent comes next. For a child of 2 states and
        // parents of 3 and 2, the extents are 2, 3, 2 and the strides 6, 2, 1: the file's second
        // value, the last parent's second state, lands in cell 6.
        size_t s = k;
        for (size_t j = 0; j < d; ++j) {
          walk_.extent[d - 1 - j] = static_cast<int32_t>(net.states(static_cast<size_t>(dom_[j + 1])));
          walk_.stride[d - 1 - j] = s;
          s *= static_cast<size_t>(walk_.extent[d - 1 - j]);
        }
        walk_.extent[d] = static_cast<int32_t>(k);
        walk_.stride[d] = 1;
        scatter(vals_.data(), n, d + 1, walk_.extent.data(), walk_.stride.data(), cells);
        whole = true;
        advance();
      } else if (t_.word("default")) {
        advance();
        if (!values() || !length(k, at, "the default row")) return false;
        // The row needs its own copy because the next values() call clears vals_. It is applied
        // only after the closing brace, so it may stand before or after the rows it completes.
        defaults_.clear();
        defaults = defaults_.extend(k);
        if (!defaults) return b_.out_of_memory();
        std::memcpy(defaults, vals_.data(), k * sizeof(double));
        have_default = true;
        advance();
      } else if (t_.is('(')) {
        advance();
        // Mixed-radix column number, first parent fastest, matching the strides used for a whole
        // table. With parents of 3 and 2 states, the states 2 and 1 give 2 + 3 * 1 = column 5.
        // Without parents the loop is skipped and "()" means column 0.
        size_t column = 0, scale = 1;
        for (size_t j = 0; j < d; ++j) {
          if (!t_.name()) return expected(j ? "a state name or ','" : "a state name");
          const int32_t p = dom_[j + 1];
          int32_t s = 0;
          if (!b_.state(p, t_.s, t_.at, hint_[j < 32 ? j : 31], &s)) return false;
          // Rows often step through states in order, so the state after this one is kept as the
          // next hint, wrapping to 0 after the last. Parents from the 33rd on share the last slot
          // for reading and do not update it.
          if (j < 32) hint_[j] = s + 1 < static_cast<int32_t>(net.states(static_cast<size_t>(p))) ? s + 1 : 0;
          column += scale * static_cast<size_t>(s);
          scale *= net.states(static_cast<size_t>(p));
          advance();
          // The comma is skipped only between states, so one before ')' is an error.
          if (t_.is(',') && j + 1 < d) advance();
        }
        if (!t_.is(')')) return expected(d ? "')' after the parents' states" : "')'");
        advance();
        if (!values() || !length(k, at, "a row")) return false;
        if (set_[column])
          return b_.fail("duplicateEntry", at, "the table of variable '%s' lists these parent states twice",
                         net.variable_name(static_cast<size_t>(dom_[0])));
        set_[column] = 1;
        // Repeated columns have already failed, so this counts distinct ones and can be compared
        // with columns below.
        ++listed;
        std::memcpy(b_.last_table() + column * k, vals_.data(), k * sizeof(double));
        advance();
      } else {
        return expected("'(', 'table', 'default', 'property' or '}'");
      }
    }
    // A whole table has written every cell, so nothing can be missing after one.
    if (!whole && listed < columns) {
      if (!have_default)
        return b_.fail("tableLength", t_.at, "the table of variable '%s' lists %zu of its %zu parent configurations",
                       net.variable_name(static_cast<size_t>(dom_[0])), listed, columns);
      cells = b_.last_table();
      for (size_t c = 0; c < columns; ++c)
        if (!set_[c]) std::memcpy(cells + c * k, defaults, k * sizeof(double));
    }
    // The next block has other parents, so the hints start again from state 0.
    for (int32_t &h : hint_) h = 0;
    advance();
    return true;
  }

  Lexer lx_;
  Builder &b_;
  Token t_;
  // The child first, then its parents in file order. Like the buffers below, it is cleared rather
  // than freed between blocks, so its memory is reused.
  Grow<int32_t> dom_;
  Grow<double> vals_, defaults_;
  Grow<uint8_t> set_;
  Walk walk_;
  int32_t hint_[32] = {0};
};

}  // namespace net
}  // namespace potable

#endif
