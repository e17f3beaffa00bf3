// SPDX-License-Identifier: BSD-3-Clause
// The Hugin NET reader: `net { attributes }`, `node NAME { states = ( "s1"
// "s2" ... ); attributes }` (a chance node, optionally `discrete`) and
// `potential ( CHILD | P1 P2 ) { data = ( ... ); }`, whose data lists the
// first parent slowest and the child fastest (the parentheses only group
// them).  Other attributes (`NAME = value;`) are skipped; `%` starts a
// comment.  Nodes are declared before their potentials.
#ifndef POTABLE_NETWORK_PARSE_NET_H
#define POTABLE_NETWORK_PARSE_NET_H

#include "network/parse_lexer.h"

namespace potable {
namespace net {

// Parses the network by recursive descent with one token of lookahead: t_ holds the token being
// looked at and advance() replaces it. read() goes by the leading word and hands over to
// network(), node() or potential(), which start with t_ on that word and leave it just past the
// closing brace. Variables, states and factors go to the Builder as they are met, and a false
// return ends the read. dom_, vals_ and walk_ are scratch, reused from one potential to the next.
class NetReader {
 public:
  NetReader(const char *bytes, size_t len, Builder *b) : lx_(bytes, len, Lexer::percent), b_(*b) {}

  bool read() {
    if (!b_.start(Kind::bayes)) return false;
    advance();
    while (t_.kind != Tok::end) {
      if (t_.word("net")) {
        if (!network()) return false;
      } else if (t_.word("node") || t_.word("discrete")) {
        if (!node()) return false;
      } else if (t_.word("potential")) {
        if (!potential()) return false;
      } else if (t_.word("continuous") || t_.word("decision") || t_.word("utility") || t_.word("function")) {
        return b_.fail("unsupported", t_.at, "a %s node; expected discrete chance nodes only", quoted(t_.s).text);
      } else {
        return expected("'net', 'node' or 'potential'");
      }
    }
    return b_.finish();
  }

 private:
  void advance() { t_ = lx_.next(); }
  // Tok::bad is told apart first. With percent comments the lexer gives it for an unclosed string
  // alone, as a '%' comment may end with the file.
  bool expected(const char *what) {
    if (t_.kind == Tok::bad) return b_.fail("syntax", t_.at, "a quoted string that does not end");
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
  // After an attribute's '=': its value up to the ';' (parentheses nest).
  bool skip_value() {
    int depth = 0;
    while (!(depth == 0 && t_.is(';'))) {
      // The end of the file and a bad token stop the loop at any depth, since next() would go on
      // returning the end. At depth 0 a '}' means the ';' was left out.
      if (t_.kind == Tok::end || t_.kind == Tok::bad || (depth == 0 && t_.is('}'))) return expected("';'");
      // For `( 10 20 );` depth goes 0, 1, 0 and the ';' then ends the value; a ';' inside
      // parentheses is passed over.
      depth += t_.is('(') ? 1 : t_.is(')') ? -1 : 0;
      if (depth < 0) return expected("';'");
      advance();
    }
    advance();
    return true;
  }

  bool network() {
    advance();
    if (!punct('{')) return false;
    while (!t_.is('}')) {
      if (t_.kind != Tok::word) return expected("an attribute or '}'");
      const bool name = t_.word("name");
      advance();
      if (!punct('=')) return false;
      // t_ stays on the string, which skip_value() then steps over on its way to the ';'.
      if (name && t_.kind == Tok::string) {
        if (!b_.set_name(t_.s)) return false;
      }
      if (!skip_value()) return false;
    }
    advance();
    return true;
  }

  bool node() {
    if (t_.word("discrete")) advance();
    if (t_.word("nature") || t_.word("chance")) advance();
    if (!t_.word("node")) return expected("'node'");
    advance();
    if (!t_.name()) return expected("a node name");
    if (!b_.add_variable(t_.s, t_.at)) return false;
    advance();
    if (!punct('{')) return false;
    bool listed = false;
    while (!t_.is('}')) {
      if (t_.kind != Tok::word) return expected("an attribute or '}'");
      // The first list gives the states; a later `states` falls through to the skipped attributes.
      if (t_.word("states") && !listed) {
        listed = true;
        advance();
        if (!punct('=') || !punct('(')) return false;
        while (!t_.is(')')) {
          if (!t_.name()) return expected("a state name in quotes or ')'");
          if (!b_.add_state(t_.s, t_.at)) return false;
          advance();
        }
        advance();
        if (!punct(';')) return false;
        continue;
      }
      advance();
      if (!punct('=') || !skip_value()) return false;
    }
    if (!listed) return expected("'states = ( ... );'");
    // t_ is still on the '}' here, so a fault is placed at the end of the node's block.
    if (!b_.end_variable(t_.at)) return false;
    advance();
    return true;
  }

  bool potential() {
    const size_t at = t_.at;
    advance();
    if (!punct('(')) return false;
    dom_.clear();
    bool bar = false;
    while (!t_.is(')')) {
      // The bar is taken once, right after the first name, which makes dom_[0] the child and the
      // rest its parents. `( A )` and `( A | )` both give a domain of one.
      if (t_.is('|') && dom_.size() == 1 && !bar) {
        bar = true;
        advance();
        continue;
      }
      if (!t_.name()) return expected(dom_.size() == 1 && !bar ? "'|' or ')'" : "a node name or ')'");
      if (dom_.size() == 1 && !bar) return expected("'|' or ')'");
      int32_t v = 0;
      if (!b_.variable(t_.s, t_.at, &v)) return false;
      if (!dom_.push(v)) return b_.out_of_memory();
      advance();
    }
    if (dom_.size() == 0) return expected("a node name");
    advance();
    if (!punct('{')) return false;
    bool have = false;
    while (!t_.is('}')) {
      if (t_.kind != Tok::word) return expected("an attribute or '}'");
      if (!t_.word("data") || have) {
        advance();
        if (!punct('=') || !skip_value()) return false;
        continue;
      }
      have = true;
      const size_t data_at = t_.at;
      advance();
      if (!punct('=')) return false;
      vals_.clear();
      int depth = 0;
      while (!(depth == 0 && t_.is(';'))) {
        if (t_.is('(')) {
          ++depth;
        } else if (t_.is(')')) {
          if (--depth < 0) return expected("';'");
        } else if (t_.kind == Tok::word) {
          double v;
          if (!parse_number(t_.s, &v)) return expected("a number");
          // probability() reports its own fault but a failed push does not, so failed() tells
          // which of the two went wrong.
          if (!b_.probability(v, t_.at, t_.s) || !vals_.push(v)) return !b_.failed() ? b_.out_of_memory() : false;
        } else {
          return expected(depth ? "a number, '(' or ')'" : "';'");
        }
        advance();
      }
      advance();
      double *cells;
      size_t n;
      if (!b_.add_factor(dom_.data(), dom_.size(), data_at, vals_.size(), &cells, &n)) return false;
      if (vals_.size() != n)
        return b_.fail("tableLength", data_at, "the data of node '%s' has %zu values; expected %zu",
                       b_.net().variable_name(static_cast<size_t>(dom_[0])), vals_.size(), n);
      // the child fastest, then the parents from the last
      const size_t d = dom_.size();
      // Child A and parents P1, P2 of 2 states each: the file runs A, then P2, then P1, while the
      // cells run A, P1, P2, the first fastest. The file's value 2 (from 0) has A = 0, P2 = 1, P1
      // = 0 and so lands in cell 4.
      if (!walk_.child_then_last_parents(d, [this](size_t p) { return b_.net().states(static_cast<size_t>(dom_[p])); }))
        return b_.out_of_memory();
      scatter(vals_.data(), n, d, walk_.extent.data(), walk_.stride.data(), cells);
    }
    if (!have) return b_.fail("tableLength", at, "the potential of node '%s' has no data",
                              b_.net().variable_name(static_cast<size_t>(dom_[0])));
    advance();
    return true;
  }

  Lexer lx_;
  Builder &b_;
  Token t_;
  Grow<int32_t> dom_;
  Grow<double> vals_;
  Walk walk_;
};

}  // namespace net
}  // namespace potable

#endif
