// SPDX-License-Identifier: BSD-3-Clause
// The XMLBIF 0.3 reader: <BIF><NETWORK><NAME>, then <VARIABLE> elements
// (<NAME>, <OUTCOME>s) and <DEFINITION> elements (<FOR>, <GIVEN>s,
// <TABLE>), whose table lists the parents' states in lexicographic order
// (the first <GIVEN> slowest) and the child's fastest within each.  The older <VALUE> and <PROBABILITY> are taken for <OUTCOME>
// and <DEFINITION>; element names in any case; <PROPERTY> and unknown
// elements are skipped; names are trimmed and their entities decoded.  A
// small scanner of its own: declarations, comments and attributes other
// than a variable's TYPE are passed over.
#ifndef POTABLE_NETWORK_PARSE_XMLBIF_H
#define POTABLE_NETWORK_PARSE_XMLBIF_H

#include "network/parse.h"

namespace potable {
namespace net {

// Reads the markup in one pass, without building a tree. next() cuts the bytes into text runs and
// tags, and read() keeps the nesting depth and the depths at which a variable, a definition and
// the network opened. When a text element closes, leaf_text() files its content: names go decoded
// into names_, a table is kept as a span of the file. The closing tag of a variable or definition
// then runs end_variable() or end_definition(), which pass the gathered pieces to the Builder.
// Both kinds of element share the name buffers, so they cannot nest, and read() clears the buffers
// when either opens.
class XmlBifReader {
 public:
  // The bytes are not copied: items and table_ point into them, so they must outlive the reader.
  XmlBifReader(const char *bytes, size_t len, Builder *b) : base_(bytes), p_(bytes), end_(bytes + len), b_(*b) {}

  bool read() {
    if (!b_.start(Kind::bayes)) return false;
    int depth = 0;       // open elements
    // Each holds the depth of its open element, 0 for none. With <BIF> at 1 and <NETWORK> at 2, a
    // <VARIABLE> sets in_var to 3 and its own <NAME> sits at depth 4.
    int in_var = 0, in_def = 0, in_net = 0;
    Elem leaf = Elem::other;  // the text element open, if any
    size_t leaf_at = 0;
    const char *text_from = nullptr;
    bool seen_root = false;
    for (;;) {
      Item it;
      if (!next(&it)) return false;
      if (it.kind == Item::end) break;
      if (it.kind == Item::text) {
        // Text inside the root is ignored here; a text element's content is taken as a span when
        // its closing tag comes.
        if (depth == 0 && !blank(it.s)) return b_.fail("syntax", it.at, "text outside the <BIF> element; expected '<'");
        continue;
      }
      const Elem e = elem(it.s);
      if (it.kind == Item::open || it.kind == Item::empty) {
        if (depth == 0) {
          // Elements at depth 0 must be the root, and seen_root refuses a second one.
          if (seen_root || e != Elem::bif) return b_.fail("syntax", it.at, "expected the element <BIF>, got <%s>", quoted(it.s).text);
          seen_root = true;
        }
        if (leaf != Elem::other) return b_.fail("syntax", it.at, "an element inside a <%s>; expected text", leaf_name(leaf));
        if (e == Elem::network) in_net = depth + 1;
        if (e == Elem::variable) {
          if (in_var || in_def) return b_.fail("syntax", it.at, "a <VARIABLE> inside another element");
          if (!variable_type(it)) return false;
          in_var = depth + 1;
          var_at_ = it.at;
          names_.clear();
          name_at_.clear();
          name_from_.clear();
          var_named_ = false;
        }
        if (e == Elem::definition) {
          if (in_var || in_def) return b_.fail("syntax", it.at, "a <DEFINITION> inside another element");
          in_def = depth + 1;
          def_at_ = it.at;
          names_.clear();
          name_at_.clear();
          name_from_.clear();
          var_named_ = false;
          table_ = {nullptr, 0};
        }
        if (is_leaf(e) && it.kind == Item::open) {
          leaf = e;
          leaf_at = it.at;
          // next() has left p_ just past the '>', where the element's content begins.
          text_from = p_;
        }
        if (it.kind == Item::open) ++depth;
        else if (is_leaf(e) && !leaf_text(e, it.at, {p_, 0}, in_var, in_def, in_net, depth + 1)) return false;
        continue;
      }
      // a closing tag
      if (depth == 0) return b_.fail("syntax", it.at, "</%s> closes no element", quoted(it.s).text);
      if (leaf != Elem::other) {
        // Kinds are compared, not spellings, so a <VALUE> may be closed by </OUTCOME>.
        if (e != leaf) return b_.fail("syntax", it.at, "</%s> closes a <%s>", quoted(it.s).text, leaf_name(leaf));
        // it_start_ is the '<' of this closing tag, so the span ends just before it. This must
        // come before the checks below, which use what leaf_text() has stored.
        if (!leaf_text(leaf, leaf_at, {text_from, static_cast<size_t>(it_start_ - text_from)}, in_var, in_def, in_net, depth))
          return false;
        leaf = Elem::other;
      }
      // depth still counts the element being closed, so it equals in_var exactly at the variable's
      // own end; it drops only after these checks.
      if (depth == in_var) {
        if (!end_variable(it.at)) return false;
        in_var = 0;
      }
      if (depth == in_def) {
        if (!end_definition()) return false;
        in_def = 0;
      }
      if (depth == in_net) in_net = 0;
      --depth;
    }
    if (depth) return b_.fail("syntax", static_cast<size_t>(end_ - base_), "the file ends inside an element; expected its closing tag");
    if (!seen_root) return b_.fail("syntax", static_cast<size_t>(end_ - base_), "no <BIF> element");
    return b_.finish();
  }

 private:
  // name to table must stay together and in this order of ends, because is_leaf() tests the range
  // between them.
  enum class Elem { bif, network, variable, definition, name, outcome, for_, given, table, other };
  // s is set for text and tags, attrs for tags alone; at the end neither holds anything to read.
  struct Item {
    enum Kind { text, open, empty, close, end } kind;
    Span s;       // text, or the element's name
    Span attrs;   // an opening tag's attributes
    size_t at;
  };

  static char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
  // Only the span is folded to upper case, so w must be given in capitals.
  static bool named(Span s, const char *w) {
    const size_t n = std::strlen(w);
    if (s.n != n) return false;
    for (size_t i = 0; i < n; ++i)
      if (upper(s.p[i]) != w[i]) return false;
    return true;
  }
  static Elem elem(Span s) {
    if (named(s, "BIF")) return Elem::bif;
    if (named(s, "NETWORK")) return Elem::network;
    if (named(s, "VARIABLE")) return Elem::variable;
    if (named(s, "DEFINITION") || named(s, "PROBABILITY")) return Elem::definition;
    if (named(s, "NAME")) return Elem::name;
    if (named(s, "OUTCOME") || named(s, "VALUE")) return Elem::outcome;
    if (named(s, "FOR")) return Elem::for_;
    if (named(s, "GIVEN")) return Elem::given;
    if (named(s, "TABLE")) return Elem::table;
    return Elem::other;
  }
  static bool is_leaf(Elem e) { return e >= Elem::name && e <= Elem::table; }
  static const char *leaf_name(Elem e) {
    switch (e) {
      case Elem::name: return "NAME";
      case Elem::outcome: return "OUTCOME";
      case Elem::for_: return "FOR";
      case Elem::given: return "GIVEN";
      default: return "TABLE";
    }
  }
  static bool is_space(char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }
  static bool blank(Span s) {
    for (size_t i = 0; i < s.n; ++i)
      if (!is_space(s.p[i])) return false;
    return true;
  }
  size_t at(const char *p) const { return static_cast<size_t>(p - base_); }

  // Skips to just past `close`; false (a fault at `from`) when it never comes.
  bool skip_past(const char *close, const char *from, const char *what) {
    // The bound is tested before the compare, so memcmp never reads past end_. The fault is placed
    // at the opening mark, not at the end of the file where the search stopped.
    const size_t n = std::strlen(close);
    while (p_ + n <= end_ && std::memcmp(p_, close, n) != 0) ++p_;
    if (p_ + n > end_) return b_.fail("syntax", at(from), "%s that does not end; expected '%s'", what, close);
    p_ += n;
    return true;
  }

  // The next text run or tag.
  bool next(Item *it) {
    for (;;) {
      // Set anew on each turn, so after a skipped comment or declaration they belong to the item
      // that is returned.
      it->at = at(p_);
      it_start_ = p_;
      if (p_ == end_) {
        it->kind = Item::end;
        return true;
      }
      if (*p_ != '<') {
        const char *t = p_;
        while (p_ < end_ && *p_ != '<') ++p_;
        it->kind = Item::text;
        it->s = {t, static_cast<size_t>(p_ - t)};
        return true;
      }
      const char *open = p_;
      if (end_ - p_ >= 4 && std::memcmp(p_, "<!--", 4) == 0) {
        p_ += 4;
        if (!skip_past("-->", open, "a comment")) return false;
        continue;
      }
      if (end_ - p_ >= 2 && p_[1] == '?') {
        p_ += 2;
        if (!skip_past("?>", open, "a declaration")) return false;
        continue;
      }
      // This test and the comment's come before the plain '!' one, since both marks also begin
      // with "<!" and would otherwise be skipped as declarations.
      if (end_ - p_ >= 9 && std::memcmp(p_, "<![CDATA[", 9) == 0)
        return b_.fail("syntax", at(open), "a CDATA section; expected plain text");
      if (end_ - p_ >= 2 && p_[1] == '!') {
        // <!DOCTYPE ...>, with an internal subset in brackets
        int bracket = 0;
        // In `<!DOCTYPE BIF [ <!ELEMENT BIF (NETWORK)> ]>` the first '>' is met with bracket at 1
        // and passed over; the last, at 0, ends the declaration.
        for (p_ += 2; p_ < end_ && !(*p_ == '>' && bracket == 0); ++p_) bracket += *p_ == '[' ? 1 : *p_ == ']' ? -1 : 0;
        if (p_ == end_) return b_.fail("syntax", at(open), "a declaration that does not end; expected '>'");
        ++p_;
        continue;
      }
      ++p_;
      const bool closing = p_ < end_ && *p_ == '/';
      if (closing) ++p_;
      const char *name = p_;
      while (p_ < end_ && !is_space(*p_) && *p_ != '>' && *p_ != '/' && *p_ != '<') ++p_;
      it->s = {name, static_cast<size_t>(p_ - name)};
      if (it->s.n == 0) return b_.fail("syntax", at(open), "'<' without an element name");
      const char *attrs = p_;
      char quote = 0;
      while (p_ < end_ && (quote || (*p_ != '>' && *p_ != '<'))) {
        // Inside quotes only the mark that opened them closes them, so a '>' or the other mark
        // within a value does not end the tag.
        if (quote ? *p_ == quote : *p_ == '"' || *p_ == '\'') quote = quote ? 0 : *p_;
        ++p_;
      }
      if (p_ == end_ || *p_ == '<') return b_.fail("syntax", at(open), "a tag that does not end; expected '>'");
      // The name stops at '/', so for <TABLE/> attrs starts on the slash and p_[-1] is that same
      // slash. It is then left out of the attributes.
      const bool empty = p_ > attrs && p_[-1] == '/';
      it->attrs = {attrs, static_cast<size_t>(p_ - attrs - (empty ? 1 : 0))};
      ++p_;
      if (closing && !blank(it->attrs)) return b_.fail("syntax", at(open), "a closing tag with attributes");
      it->kind = closing ? Item::close : empty ? Item::empty : Item::open;
      return true;
    }
  }

  // A variable's TYPE attribute, where given, is "nature".
  bool variable_type(const Item &it) {
    const Span a = it.attrs;
    for (size_t i = 0; i + 4 <= a.n; ++i) {
      // The word must start the attributes or follow a space, so SUBTYPE="x" is not taken for
      // TYPE. The loop's bound keeps the four bytes inside the span.
      if (!named({a.p + i, 4}, "TYPE") || (i && !is_space(a.p[i - 1]))) continue;
      size_t j = i + 4;
      while (j < a.n && is_space(a.p[j])) ++j;
      if (j >= a.n || a.p[j] != '=') continue;
      ++j;
      while (j < a.n && is_space(a.p[j])) ++j;
      if (j >= a.n || (a.p[j] != '"' && a.p[j] != '\'')) continue;
      const char q = a.p[j++];
      const size_t from = j;
      while (j < a.n && a.p[j] != q) ++j;
      const Span type = {a.p + from, j - from};
      if (!named(type, "NATURE"))
        return b_.fail("unsupported", it.at, "a variable of type '%s'; expected type \"nature\"", quoted(type).text);
      return true;
    }
    return true;
  }

  // A name's text, trimmed and its entities decoded, into names_.
  bool keep_name(Span s, size_t where) {
    while (s.n && is_space(s.p[0])) ++s.p, --s.n;
    while (s.n && is_space(s.p[s.n - 1])) --s.n;
    // The name's start is recorded before its bytes are added. An offset, unlike a pointer, stays
    // right when names_ grows, and the two arrays keep the same index for the same name.
    if (!name_at_.push(static_cast<uint32_t>(names_.size())) || !name_from_.push(where)) return b_.out_of_memory();
    for (size_t i = 0; i < s.n; ++i) {
      char c = s.p[i];
      if (c == '&') {
        size_t j = i + 1;
        while (j < s.n && j < i + 12 && s.p[j] != ';') ++j;
        if (j >= s.n || s.p[j] != ';') return b_.fail("syntax", where, "an '&' that starts no entity; expected '&amp;'");
        const Span ent = {s.p + i + 1, j - i - 1};
        unsigned long code = 0;
        if (ent.is("lt")) code = '<';
        else if (ent.is("gt")) code = '>';
        else if (ent.is("amp")) code = '&';
        else if (ent.is("quot")) code = '"';
        else if (ent.is("apos")) code = '\'';
        else if (ent.n >= 2 && ent.p[0] == '#') {
          const bool hex = ent.p[1] == 'x' || ent.p[1] == 'X';
          for (size_t k = hex ? 2 : 1; k < ent.n; ++k) {
            const char d = ent.p[k];
            const int digit = d >= '0' && d <= '9' ? d - '0'
                              : hex && upper(d) >= 'A' && upper(d) <= 'F' ? upper(d) - 'A' + 10
                                                                          : -1;
            // The range is tested before each multiplication, so code is at most 0x10FFFF there
            // and the product cannot overflow.
            if (digit < 0 || code > 0x10FFFF) return b_.fail("syntax", where, "a bad character reference");
            code = code * (hex ? 16 : 10) + static_cast<unsigned long>(digit);
          }
          // Zero is refused because it would end the stored name early; it also catches `&#x;`,
          // which has no digits.
          if (code == 0 || code > 0x10FFFF) return b_.fail("syntax", where, "a bad character reference");
        } else {
          return b_.fail("syntax", where, "unknown entity '&%s;'", quoted(ent).text);
        }
        // UTF-8
        char u[4];
        size_t un;
        // For example &#233; is 0xE9: its top bits give 0xC0 | 3 = 0xC3 and its low six give 0x80
        // | 0x29 = 0xA9, two bytes.
        if (code < 0x80) { u[0] = static_cast<char>(code); un = 1; }
        else if (code < 0x800) { u[0] = static_cast<char>(0xC0 | (code >> 6)); u[1] = static_cast<char>(0x80 | (code & 63)); un = 2; }
        else if (code < 0x10000) { u[0] = static_cast<char>(0xE0 | (code >> 12)); u[1] = static_cast<char>(0x80 | ((code >> 6) & 63)); u[2] = static_cast<char>(0x80 | (code & 63)); un = 3; }
        else { u[0] = static_cast<char>(0xF0 | (code >> 18)); u[1] = static_cast<char>(0x80 | ((code >> 12) & 63)); u[2] = static_cast<char>(0x80 | ((code >> 6) & 63)); u[3] = static_cast<char>(0x80 | (code & 63)); un = 4; }
        for (size_t k = 0; k < un; ++k)
          if (!names_.push(u[k])) return b_.out_of_memory();
        // i now stands on the ';' and the loop's ++i steps past it.
        i = j;
        continue;
      }
      if (!names_.push(c)) return b_.out_of_memory();
    }
    // kept() finds a name's length by this terminator, and messages print the name with %s.
    if (!names_.push('\0')) return b_.out_of_memory();
    return true;
  }
  // The span points into names_, so it holds until a name is next added or the buffer cleared.
  Span kept(size_t i) const {
    const char *p = names_.data() + name_at_[i];
    return {p, std::strlen(p)};
  }

  // The text of a closed leaf element.
  bool leaf_text(Elem e, size_t where, Span s, int in_var, int in_def, int in_net, int depth) {
    // depth is the text element's own, so direct children count and a <NAME> nested deeper, say in
    // a <PROPERTY>, is ignored.
    if (in_var && depth == in_var + 1) {
      if (e == Elem::name) {
        if (var_named_) return b_.fail("syntax", where, "a second <NAME> in one <VARIABLE>");
        var_named_ = true;
        // The index keep_name() is about to fill. The name may thus follow the outcomes: after two
        // of them it is number 2, and 0 and 1 are still states.
        var_name_ = static_cast<uint32_t>(name_at_.size());
        return keep_name(s, where);
      }
      if (e == Elem::outcome) return keep_name(s, where);
      return true;
    }
    if (in_def && depth == in_def + 1) {
      if (e == Elem::for_) {
        if (var_named_) return b_.fail("syntax", where, "a second <FOR> in one <DEFINITION>");
        var_named_ = true;
        var_name_ = static_cast<uint32_t>(name_at_.size());
        return keep_name(s, where);
      }
      if (e == Elem::given) return keep_name(s, where);
      if (e == Elem::table) {
        // A null p means no table yet. An empty <TABLE/> has a p into the file, so it counts as
        // the one table, with no values.
        if (table_.p) return b_.fail("syntax", where, "a second <TABLE> in one <DEFINITION>");
        // Its numbers are read at the definition's end, since a <FOR> or <GIVEN> may still follow.
        table_ = s;
        table_at_ = where;
      }
      return true;
    }
    if (in_net && !in_var && !in_def && depth == in_net + 1 && e == Elem::name) {
      // No variable or definition is open here, so the shared buffers are free to use.
      names_.clear();
      name_at_.clear();
      name_from_.clear();
      if (!keep_name(s, where)) return false;
      return b_.set_name(kept(0));
    }
    return true;
  }

  bool end_variable(size_t where) {
    if (!var_named_) return b_.fail("syntax", var_at_, "a <VARIABLE> without a <NAME>");
    if (!b_.add_variable(kept(var_name_), name_from_[var_name_])) return false;
    // Whatever is not the variable's name is an outcome, added in the file's order.
    for (size_t i = 0; i < name_at_.size(); ++i)
      if (i != var_name_ && !b_.add_state(kept(i), name_from_[i])) return false;
    (void)where;
    return b_.end_variable(var_at_);
  }

  bool end_definition() {
    if (!var_named_) return b_.fail("syntax", def_at_, "a <DEFINITION> without a <FOR>");
    dom_.clear();
    int32_t v = 0;
    // The child goes first whatever its place among the elements; the loop below adds the parents
    // in the file's order. A failed lookup has reported its fault already, a failed push has not,
    // hence the failed() test.
    if (!b_.variable(kept(var_name_), name_from_[var_name_], &v) || !dom_.push(v)) return !b_.failed() ? b_.out_of_memory() : false;
    for (size_t i = 0; i < name_at_.size(); ++i) {
      if (i == var_name_) continue;
      if (!b_.variable(kept(i), name_from_[i], &v) || !dom_.push(v)) return !b_.failed() ? b_.out_of_memory() : false;
    }
    if (!table_.p) return b_.fail("tableLength", def_at_, "the <DEFINITION> of '%s' has no <TABLE>", kept(var_name_).p);
    vals_.clear();
    const char *q = table_.p, *e = table_.p + table_.n;
    // The table is split at white space alone, so a comma would become part of a number's text.
    for (;;) {
      while (q < e && is_space(*q)) ++q;
      if (q == e) break;
      const char *w = q;
      while (q < e && !is_space(*q)) ++q;
      const Span s = {w, static_cast<size_t>(q - w)};
      double x;
      if (!parse_number(s, &x)) return b_.fail("syntax", at(w), "expected a number, got '%s'", quoted(s).text);
      if (!b_.probability(x, at(w), s)) return false;
      if (!vals_.push(x)) return b_.out_of_memory();
    }
    double *cells;
    size_t n;
    if (!b_.add_factor(dom_.data(), dom_.size(), table_at_, vals_.size(), &cells, &n)) return false;
    // n is the number of cells the domain calls for; scatter() below reads that many values, so
    // the counts must agree first.
    if (vals_.size() != n)
      return b_.fail("tableLength", table_at_, "the table of variable '%s' has %zu values; expected %zu",
                     b_.net().variable_name(static_cast<size_t>(dom_[0])), vals_.size(), n);
    // the child fastest, then the parents from the last
    const size_t d = dom_.size();
    // Child of 2 states, first parent P1 of 2, second P2 of 3: the file's value 3 (from 0) has
    // child 1, P2 = 1, P1 = 0. The cells run child, P1, P2 with the first fastest, so it lands in
    // cell 1 + 2 * 0 + 4 * 1 = 5.
    if (!walk_.child_then_last_parents(d, [this](size_t p) { return b_.net().states(static_cast<size_t>(dom_[p])); }))
      return b_.out_of_memory();
    scatter(vals_.data(), n, d, walk_.extent.data(), walk_.stride.data(), cells);
    return true;
  }

  const char *base_, *p_, *end_;
  const char *it_start_ = nullptr;  // the first byte of the last item
  Builder &b_;
  Grow<char> names_;          // the names of the element being read
  // Where each name starts in names_.
  Grow<uint32_t> name_at_;
  // Where each name's element stands in the file, for placing faults.
  Grow<size_t> name_from_;
  uint32_t var_name_ = 0;     // which of them names the variable
  bool var_named_ = false;
  // The places of the open <VARIABLE>, <DEFINITION> and <TABLE> tags, kept because their faults
  // may be found only at the closing tag.
  size_t var_at_ = 0, def_at_ = 0, table_at_ = 0;
  Span table_ = {nullptr, 0};
  Grow<int32_t> dom_;
  Grow<double> vals_;
  Walk walk_;
};

}  // namespace net
}  // namespace potable

#endif
