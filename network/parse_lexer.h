// SPDX-License-Identifier: BSD-3-Clause
// The tokens of the brace formats (BIF and Hugin NET): words (names and
// numbers alike), quoted strings, and the single-character punctuation
// { } ( ) [ ] , ; | (and NET's =; in BIF '=' is a name's character, as in
// the state ">=7.5"), with comments skipped (BIF's // and /* */, NET's %).
#ifndef POTABLE_NETWORK_PARSE_LEXER_H
#define POTABLE_NETWORK_PARSE_LEXER_H

#include "network/parse.h"

namespace potable {
namespace net {

enum class Tok { end, word, string, punct, bad };

struct Token {
  Tok kind = Tok::end;
  Span s = {nullptr, 0};  // a word, or a string's inside
  size_t at = 0;          // its first byte
  bool is(char c) const { return kind == Tok::punct && *s.p == c; }
  bool word(const char *w) const { return kind == Tok::word && s.is(w); }
  bool name() const { return kind == Tok::word || kind == Tok::string; }
};

// A token as a message names it: "'{'", "'abc'", "end of file".
inline Quoted described(const Token &t) {
  Quoted q;
  if (t.kind == Tok::end) {
    std::snprintf(q.text, sizeof q.text, "end of file");
  } else {
    // quoted() keeps 63 bytes at most, so the marks fit
    const Quoted inner = quoted(t.s);
    const char mark = t.kind == Tok::string ? '"' : '\'';
    const size_t n = std::strlen(inner.text);
    q.text[0] = mark;
    std::memcpy(q.text + 1, inner.text, n);
    q.text[n + 1] = mark;
    q.text[n + 2] = '\0';
  }
  return q;
}

class Lexer {
 public:
  enum Comments { slashes, percent };
  Lexer(const char *bytes, size_t len, Comments comments)
      : base_(bytes), p_(bytes), end_(bytes + len), percent_(comments == percent) {}

  // The next token; Tok::bad (at its start) for a string or comment that
  // does not end.
  Token next() {
    Token t;
    for (;;) {
      while (p_ < end_ && is_space(*p_)) ++p_;
      if (p_ == end_) {
        t.at = static_cast<size_t>(p_ - base_);
        return t;
      }
      if (percent_ ? *p_ == '%' : *p_ == '/' && p_ + 1 < end_ && p_[1] == '/') {
        while (p_ < end_ && *p_ != '\n') ++p_;
        continue;
      }
      if (!percent_ && *p_ == '/' && p_ + 1 < end_ && p_[1] == '*') {
        const char *open = p_;
        p_ += 2;
        while (p_ + 1 < end_ && !(p_[0] == '*' && p_[1] == '/')) ++p_;
        if (p_ + 1 >= end_) {
          t.kind = Tok::bad;
          t.at = static_cast<size_t>(open - base_);
          t.s = {open, 2};
          p_ = end_;
          return t;
        }
        p_ += 2;
        continue;
      }
      break;
    }
    t.at = static_cast<size_t>(p_ - base_);
    const char c = *p_;
    if (is_punct(c)) {
      t.kind = Tok::punct;
      t.s = {p_++, 1};
      return t;
    }
    if (c == '"') {
      const char *q = ++p_;
      while (p_ < end_ && *p_ != '"') ++p_;
      if (p_ == end_) {
        t.kind = Tok::bad;
        t.s = {q - 1, 1};
        return t;
      }
      t.kind = Tok::string;
      t.s = {q, static_cast<size_t>(p_ - q)};
      ++p_;
      return t;
    }
    const char *w = p_;
    while (p_ < end_ && !is_space(*p_) && !is_punct(*p_) && *p_ != '"') {
      if (percent_ ? *p_ == '%' : *p_ == '/' && p_ + 1 < end_ && (p_[1] == '/' || p_[1] == '*')) break;
      ++p_;
    }
    t.kind = Tok::word;
    t.s = {w, static_cast<size_t>(p_ - w)};
    return t;
  }

 private:
  static bool is_space(char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }
  bool is_punct(char c) const {
    switch (c) {
      case '{': case '}': case '(': case ')': case '[': case ']': case ',': case ';': case '|':
        return true;
      case '=':
        return percent_;
      default:
        return false;
    }
  }

  const char *base_, *p_, *end_;
  bool percent_;
};

}  // namespace net
}  // namespace potable

#endif
