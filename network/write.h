// SPDX-License-Identifier: BSD-3-Clause
// Writing a network as BIF or UAI text, host-free: the gateway hands over
// the network as plain arrays (netdesc.h), the writer streams the text
// through a sink.  Every number is written with the fewest digits that read
// back to the very double (std::to_chars' shortest form, the same text on
// every target), so that reading the file gives the tables bit for bit.
#ifndef POTABLE_NETWORK_WRITE_H
#define POTABLE_NETWORK_WRITE_H

#include "host/heap.h"
#include "network/netdesc.h"

#include <cerrno>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace potable {

enum class NetFormat { bif, uai };

struct WriteStatus {
  enum Code { ok, open_failed, write_failed, out_of_memory } code;
  int err;      // errno of a failed open or write
  size_t bytes;  // written
};

// Where the text goes: put returns false when it could not take the bytes.
struct TextSink {
  bool (*put)(void *ctx, const char *p, size_t n);
  void *ctx;
};

// Room for any double in its shortest form ("-2.2250738585072014e-308").
constexpr size_t double_text_max = 32;

// v in the fewest digits that read back to v; returns the end.  Finite
// values only (the gateway refuses the others).
inline char *put_double(char *p, double v) {
  return std::to_chars(p, p + double_text_max, v).ptr;
}

// Whether a name can stand in BIF as one word: no white space or control
// characters, none of the punctuation that ends a word, no comment opener.
inline bool bif_word_ok(const NetText &t) {
  if (t.n == 0) return false;
  unsigned prev = 0;
  for (uint32_t i = 0; i < t.n; ++i) {
    const unsigned c = t.unit(i);
    if (c <= ' ' || c == 127) return false;
    switch (c) {
      case '{': case '}': case '(': case ')': case '[': case ']':
      case ',': case ';': case '|': case '"': case '\'':
        return false;
      case '/': case '*':
        if (prev == '/') return false;
        break;
      default:
        break;
    }
    prev = c;
  }
  return true;
}

namespace detail {

// A buffered writer over a sink; the first failure sticks.
class TextOut {
 public:
  TextOut(char *buf, size_t cap, TextSink sink) : buf_(buf), cap_(cap), sink_(sink) {}
  // Room for `need` more bytes (need <= cap - double_text_max).
  char *room(size_t need) {
    if (at_ + need > cap_) flush();
    return buf_ + at_;
  }
  void advance(char *end) { at_ = static_cast<size_t>(end - buf_); }
  void text(const char *s, size_t n) {
    while (n > 0) {
      if (at_ == cap_) flush();
      const size_t k = n < cap_ - at_ ? n : cap_ - at_;
      std::memcpy(buf_ + at_, s, k);
      at_ += k;
      s += k;
      n -= k;
    }
  }
  void text(const char *s) { text(s, std::strlen(s)); }
  // A host's characters, 16-bit ones as UTF-8.
  void name(const NetText &t) {
    if (t.width == 1) {
      text(static_cast<const char *>(t.p), t.n);
      return;
    }
    for (uint32_t i = 0; i < t.n; ++i) {
      char *p = room(3);
      const unsigned c = t.unit(i);
      if (c < 0x80) {
        *p++ = static_cast<char>(c);
      } else if (c < 0x800) {
        *p++ = static_cast<char>(0xC0 | (c >> 6));
        *p++ = static_cast<char>(0x80 | (c & 0x3F));
      } else {
        *p++ = static_cast<char>(0xE0 | (c >> 12));
        *p++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *p++ = static_cast<char>(0x80 | (c & 0x3F));
      }
      advance(p);
    }
  }
  void number(uint64_t v) {
    char *p = room(24);
    advance(std::to_chars(p, p + 24, v).ptr);
  }
  void flush() {
    if (ok_ && at_ > 0) ok_ = sink_.put(sink_.ctx, buf_, at_);
    total_ += at_;
    at_ = 0;
  }
  bool ok() const { return ok_; }
  size_t total() const { return total_; }

 private:
  char *buf_;
  size_t cap_;
  size_t at_ = 0;
  size_t total_ = 0;
  TextSink sink_;
  bool ok_ = true;
};

// count cells of a table, after a space and then each behind ", " (BIF)
// or a space (UAI).
inline void put_cells(TextOut &out, const double *t, size_t count, bool commas) {
  for (size_t c = 0; c < count; ++c) {
    char *p = out.room(double_text_max + 2);
    if (c && commas) *p++ = ',';
    *p++ = ' ';
    out.advance(put_double(p, t[c]));
  }
}

inline void write_bif(TextOut &out, const NetDesc &net, uint32_t *digit) {
  out.text("network ");
  if (net.name.n)
    out.name(net.name);
  else
    out.text("unknown");
  out.text(" {\n}\n");
  for (size_t i = 0; i < net.n; ++i) {
    out.text("variable ");
    out.name(net.names[i]);
    out.text(" {\n  type discrete [ ");
    out.number(net.sizes[i]);
    out.text(" ] { ");
    for (size_t s = net.state_first[i]; s < net.state_first[i + 1]; ++s) {
      if (s > net.state_first[i]) out.text(", ");
      out.name(net.states[s]);
    }
    out.text(" };\n}\n");
  }
  for (size_t i = 0; i < net.n; ++i) {
    const size_t f = net.cpt[i];
    const uint32_t *dom = net.dom + net.dom_first[f];
    const size_t np = net.dom_first[f + 1] - net.dom_first[f] - 1;
    const size_t k = net.sizes[i];
    const double *t = net.tables[f];
    out.text("probability ( ");
    out.name(net.names[i]);
    for (size_t j = 0; j < np; ++j) {
      out.text(j ? ", " : " | ");
      out.name(net.names[dom[1 + j]]);
    }
    out.text(" ) {\n");
    if (np == 0) {
      out.text("  table");
      put_cells(out, t, k, true);
      out.text(";\n}\n");
      continue;
    }
    // one row per configuration of the parents, the first parent fastest
    // (the table's own order), each labelled with its parents' states
    for (size_t j = 0; j < np; ++j) digit[j] = 0;
    for (size_t col = 0;; ++col) {
      out.text("  (");
      for (size_t j = 0; j < np; ++j) {
        if (j) out.text(", ");
        const uint32_t p = dom[1 + j];
        out.name(net.states[net.state_first[p] + digit[j]]);
      }
      out.text(")");
      put_cells(out, t + col * k, k, true);
      out.text(";\n");
      size_t j = 0;
      while (j < np && ++digit[j] == net.sizes[dom[1 + j]]) digit[j++] = 0;
      if (j == np) break;
    }
    out.text("}\n");
  }
}

inline void write_uai(TextOut &out, const NetDesc &net, uint32_t *digit, size_t *stride) {
  const bool bayes = net.kind == NetKind::bayes;
  out.text(bayes ? "BAYES\n" : "MARKOV\n");
  out.number(net.n);
  out.text("\n");
  for (size_t i = 0; i < net.n; ++i) {
    if (i) out.text(" ");
    out.number(net.sizes[i]);
  }
  const size_t m = bayes ? net.n : net.m;
  out.text("\n");
  out.number(m);
  out.text("\n");
  // A CPT's scope is its parents in order, then the child; a factor's scope
  // is its domain reversed, so that its table reads in its own order.
  for (size_t g = 0; g < m; ++g) {
    const size_t f = bayes ? net.cpt[g] : g;
    const uint32_t *dom = net.dom + net.dom_first[f];
    const size_t d = net.dom_first[f + 1] - net.dom_first[f];
    out.number(d);
    for (size_t j = 0; j < d; ++j) {
      out.text(" ");
      out.number(bayes ? dom[j + 1 < d ? j + 1 : 0] : dom[d - 1 - j]);
    }
    out.text("\n");
  }
  for (size_t g = 0; g < m; ++g) {
    const size_t f = bayes ? net.cpt[g] : g;
    const uint32_t *dom = net.dom + net.dom_first[f];
    const size_t d = net.dom_first[f + 1] - net.dom_first[f];
    const double *t = net.tables[f];
    size_t cells = 1;
    for (size_t j = 0; j < d; ++j) cells *= net.sizes[dom[j]];
    out.text("\n");
    out.number(cells);
    out.text("\n");
    if (!bayes || d <= 2) {
      // in the table's own order (a CPT with one parent too: the child is
      // fastest either way)
      put_cells(out, t, cells, false);
      out.text("\n");
      continue;
    }
    // The child fastest, then the parents from the last: the table's
    // columns, visited with the last parent fastest.
    const size_t k = net.sizes[dom[0]];
    const size_t np = d - 1;
    size_t s = 1;
    for (size_t j = 0; j < np; ++j) {
      stride[j] = s;
      s *= net.sizes[dom[1 + j]];
      digit[j] = 0;
    }
    size_t col = 0;
    for (bool more = true; more;) {
      put_cells(out, t + col * k, k, false);
      more = false;
      for (size_t j = np; j-- > 0;) {
        const size_t extent = net.sizes[dom[1 + j]];
        if (++digit[j] < extent) {
          col += stride[j];
          more = true;
          break;
        }
        digit[j] = 0;
        col -= stride[j] * (extent - 1);
      }
    }
    out.text("\n");
  }
}

inline bool file_put(void *ctx, const char *p, size_t n) {
  return std::fwrite(p, 1, n, static_cast<std::FILE *>(ctx)) == n;
}

}  // namespace detail

// Writes net in the given format through sink.  A BIF file needs a
// Bayesian network and names that are BIF words (bif_word_ok), which the
// caller has checked.
inline WriteStatus write_network(const NetDesc &net, NetFormat format, TextSink sink) {
  // the buffer (below the C library's mmap threshold, so a small network
  // pays no fresh pages), and per parent a digit and a stride for the walks
  const size_t cap = size_t{1} << 16;
  size_t most = 1;
  for (size_t f = 0; f < net.m; ++f) {
    const size_t d = net.dom_first[f + 1] - net.dom_first[f];
    if (d > most) most = d;
  }
  char *block = static_cast<char *>(heap_get(cap + most * (sizeof(uint32_t) + sizeof(size_t))));
  if (!block) return {WriteStatus::out_of_memory, 0, 0};
  size_t *stride = reinterpret_cast<size_t *>(block + cap);
  uint32_t *digit = reinterpret_cast<uint32_t *>(stride + most);
  detail::TextOut out(block, cap, sink);
  if (format == NetFormat::bif)
    detail::write_bif(out, net, digit);
  else
    detail::write_uai(out, net, digit, stride);
  out.flush();
  const bool ok = out.ok();
  heap_free(block);
  return {ok ? WriteStatus::ok : WriteStatus::write_failed, 0, out.total()};
}

// The same into the file at path (created or truncated); the file is
// closed before this returns, also on failure.
inline WriteStatus write_network_file(const NetDesc &net, NetFormat format, const char *path) {
  std::FILE *f = std::fopen(path, "wb");
  if (!f) return {WriteStatus::open_failed, errno, 0};
  std::setvbuf(f, nullptr, _IONBF, 0);  // the writer buffers: no second copy
  WriteStatus s = write_network(net, format, {detail::file_put, f});
  int err = s.code == WriteStatus::write_failed ? errno : 0;
  if (std::fclose(f) != 0 && s.code == WriteStatus::ok) {
    s.code = WriteStatus::write_failed;
    err = errno;
  }
  s.err = err;
  return s;
}

}  // namespace potable

#endif
