// SPDX-License-Identifier: BSD-3-Clause
// What every network reader makes, host-free: a description of the network
// (variables, states, factors over 0-based variable numbers, each factor's
// table column-major over its domain, and for a Bayesian network which
// factor is each variable's CPT, whose domain is the child and then its
// parents in the file's order), and a status that names the byte, line and
// column of the first fault and what was expected there.  The readers of
// each format (parse_bif.h, parse_xmlbif.h, parse_net.h, parse_uai.h)
// build it through the one Builder below, which makes every check that is
// not about a format's syntax; parse_network.h is their entry.
#ifndef POTABLE_NETWORK_PARSE_H
#define POTABLE_NETWORK_PARSE_H

#include "host/heap.h"
#include "host/platform.h"
#include "network/parse_buffer.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace potable {
namespace net {

enum class Kind { bayes, markov };

// A reader's result.  Offsets into `text` name each string.
struct Network {
  Kind kind = Kind::bayes;
  Grow<char> text;            // every name, each 0-terminated
  uint32_t name = 0;          // the network's name ("" when none)
  Grow<uint32_t> var_name;    // per variable
  Grow<uint32_t> var_first;   // per variable and one more: its states in state_name
  Grow<uint32_t> state_name;
  Grow<size_t> var_at;        // per variable, the byte where the file declares it
  Grow<uint32_t> fac_first;   // per factor and one more: its domain in dom
  Grow<int32_t> dom;          // variable numbers
  Grow<size_t> cell_first;    // per factor and one more: its table in cells
  Grow<double> cells;
  Grow<size_t> fac_at;        // per factor, the byte where its table begins
  Grow<int32_t> cpt;          // per variable, its CPT's factor (bayes), else -1
  Grow<int32_t> unnormalized; // variables with a CPT column that does not sum to 1

  size_t variables() const { return var_name.size(); }
  size_t factors() const { return fac_at.size(); }
  const char *variable_name(size_t v) const { return text.data() + var_name[v]; }
  size_t states(size_t v) const { return var_first[v + 1] - var_first[v]; }
  const char *state(size_t v, size_t s) const { return text.data() + state_name[var_first[v] + s]; }
  const char *network_name() const { return text.data() + name; }
  size_t domain_size(size_t f) const { return fac_first[f + 1] - fac_first[f]; }
  const int32_t *domain(size_t f) const { return dom.data() + fac_first[f]; }
  size_t table_size(size_t f) const { return cell_first[f + 1] - cell_first[f]; }
  const double *table(size_t f) const { return cells.data() + cell_first[f]; }
};

// The first fault: reason is the last part of the error identifier
// (potable:network_read:<reason>), null while there is none.
struct Status {
  const char *reason = nullptr;
  size_t at = 0;           // byte offset
  uint32_t line = 0;       // 1-based; 0 when the fault has no place
  uint32_t column = 0;     // 1-based, in bytes
  char message[400] = "";
  bool ok() const { return reason == nullptr; }
};

// Limits of what a reader accepts, beyond the toolbox's own (a table's
// cells and every count within int32).
struct Limits {
  size_t max_cells = SIZE_MAX;  // all tables together
};

// A value's text as a message quotes it, cut to fit.
struct Quoted {
  char text[72];
};
inline Quoted quoted(Span s) {
  Quoted q;
  const size_t n = s.n < 60 ? s.n : 60;
  size_t o = 0;
  for (size_t i = 0; i < n; ++i) {
    const unsigned char c = static_cast<unsigned char>(s.p[i]);
    q.text[o++] = c >= 32 && c != 127 ? static_cast<char>(c) : '?';
  }
  if (n < s.n) {
    q.text[o++] = '.';
    q.text[o++] = '.';
    q.text[o++] = '.';
  }
  q.text[o] = '\0';
  return q;
}

// Whether s is a decimal number: [+-] digits [. digits] [e [+-] digits]
// (digits on at least one side of the point), or inf, infinity or nan in
// any case, with a sign.  The same text is a number on every build.
inline bool number_syntax(Span s) {
  size_t i = 0;
  if (i < s.n && (s.p[i] == '+' || s.p[i] == '-')) ++i;
  auto letters = [&](const char *w) {
    const size_t k = std::strlen(w);
    if (s.n - i != k) return false;
    for (size_t j = 0; j < k; ++j)
      if ((s.p[i + j] | 0x20) != w[j]) return false;
    return true;
  };
  if (letters("inf") || letters("infinity") || letters("nan")) return true;
  size_t digits = 0;
  while (i < s.n && s.p[i] >= '0' && s.p[i] <= '9') ++i, ++digits;
  if (i < s.n && s.p[i] == '.') {
    ++i;
    while (i < s.n && s.p[i] >= '0' && s.p[i] <= '9') ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < s.n && (s.p[i] == 'e' || s.p[i] == 'E')) {
    ++i;
    if (i < s.n && (s.p[i] == '+' || s.p[i] == '-')) ++i;
    size_t e = 0;
    while (i < s.n && s.p[i] >= '0' && s.p[i] <= '9') ++i, ++e;
    if (e == 0) return false;
  }
  return i == s.n;
}

// A number as every reader takes it: the whole of s, correctly rounded, in
// any locale.  The 32-bit x86 modules convert with a C library's strtod
// (correctly rounded, the point swapped for the locale's): there the C++
// library is built for x87, and its conversion's fast path (a few digits
// times a power of ten up to 10^22) rounds twice, misreading some 20 in a
// million such numbers.  On Windows that strtod is mingw-w64's own, linked
// in; on Linux the C++ conversion would also bring in the dynamic loader's
// thread-local storage, which that host's modules must not need.
#if defined(POTABLE_LEGACY_HOST) || defined(__i386__)
#define POTABLE_NUMBER_BY_STRTOD 1
inline double c_strtod(const char *text, char **stop) {
#if defined(_WIN32)
  return __mingw_strtod(text, stop);
#else
  return std::strtod(text, stop);
#endif
}
#endif
inline bool parse_number(Span s, double *v) {
  if (!number_syntax(s)) return false;
  const char *p = s.p, *end = s.p + s.n;
  if (*p == '+') ++p;
#if defined(POTABLE_NUMBER_BY_STRTOD)
  char local[128];
  char *buf = s.n < sizeof local ? local : static_cast<char *>(heap_get(s.n + 1));
  if (!buf) return false;
  const char point = *std::localeconv()->decimal_point;
  const size_t n = static_cast<size_t>(end - p);
  for (size_t i = 0; i < n; ++i) buf[i] = p[i] == '.' ? point : p[i];
  buf[n] = '\0';
  char *stop = nullptr;
  *v = c_strtod(buf, &stop);
  const bool whole = stop == buf + n;
  if (buf != local) heap_free(buf);
  return whole;
#else
  const std::from_chars_result r = std::from_chars(p, end, *v);
  if (r.ec == std::errc::result_out_of_range) {
    // beyond the doubles: to infinity or zero, with the sign, as strtod
    // gives it; the leading digit's power of ten tells which
    int64_t e10 = 0, lead = 0;
    bool seen = false, point = false;
    const char *q = p + (*p == '-');
    for (; q < end && *q != 'e' && *q != 'E'; ++q) {
      if (*q == '.') {
        point = true;
      } else if (!seen) {
        seen = *q != '0';
        lead -= point;  // 0.001: the 1 is at 10^-3
      } else if (!point) {
        ++lead;  // 123: the 1 is at 10^2
      }
    }
    if (q < end) {
      // the exponent, held at 10^9 (the file's bytes end at end, unterminated)
      const char *x = q + 1;
      const bool negative = x < end && *x == '-';
      if (x < end && (*x == '-' || *x == '+')) ++x;
      for (; x < end; ++x) e10 = e10 < 1000000000 ? e10 * 10 + (*x - '0') : e10;
      if (negative) e10 = -e10;
    }
    const double big = e10 + lead > 0 ? HUGE_VAL : 0.0;
    *v = *p == '-' ? -big : big;
    return true;
  }
  return r.ec == std::errc() && r.ptr == end;
#endif
}

// A non-negative integer below 2^31, the whole of s.
inline bool parse_count(Span s, int32_t *v) {
  if (s.n == 0 || s.n > 10) return false;
  int64_t x = 0;
  for (size_t i = 0; i < s.n; ++i) {
    if (s.p[i] < '0' || s.p[i] > '9') return false;
    x = x * 10 + (s.p[i] - '0');
  }
  if (x > INT32_MAX) return false;
  *v = static_cast<int32_t>(x);
  return true;
}

// Copies src (n cells, read in order) into dst, where src's order walks d
// dimensions, the first fastest, with extents extent[] and dst's strides
// stride[]: the one reordering of every format's table into the
// description's layout.  Dimensions of one state never move; of the others
// a table below 2^31 cells has at most 31.
inline void scatter(const double *src, size_t n, size_t d, const int32_t *extent, const size_t *stride, double *dst) {
  int32_t ext[32], count[32] = {0};
  size_t str[32], kept = 0;
  for (size_t k = 0; k < d && kept < 32; ++k)
    if (extent[k] > 1) {
      ext[kept] = extent[k];
      str[kept++] = stride[k];
    }
  size_t at = 0;
  for (size_t i = 0; i < n; ++i) {
    dst[at] = src[i];
    for (size_t k = 0; k < kept; ++k) {
      at += str[k];
      if (++count[k] < ext[k]) break;
      count[k] = 0;
      at -= str[k] * static_cast<size_t>(ext[k]);
    }
  }
}

// The extents and strides of a scatter, as long as a table's domain.
struct Walk {
  Grow<int32_t> extent;
  Grow<size_t> stride;
  bool size(size_t d) {
    extent.clear();
    stride.clear();
    return extent.extend(d) && stride.extend(d);
  }
  // The walk of a table listed with the child fastest, then the parents
  // from the last, into the layout over [child, parents...]; states(p) is
  // the state count of the domain's p-th variable, d its length.  False
  // when there is no memory.
  template <class States>
  bool child_then_last_parents(size_t d, States states) {
    if (!size(d)) return false;
    size_t s = states(0);
    extent[0] = static_cast<int32_t>(s);
    stride[0] = 1;
    for (size_t p = 1; p < d; ++p) {
      const size_t k = states(p);
      extent[d - p] = static_cast<int32_t>(k);
      stride[d - p] = s;
      s *= k;
    }
    return true;
  }
};

// The checks and bookkeeping every reader shares.
class Builder {
 public:
  Builder(const char *bytes, size_t len, Network *net, Status *st, Limits limits = Limits())
      : bytes_(bytes), len_(len), net_(*net), st_(*st), limits_(limits) {}

  Network &net() { return net_; }
  bool failed() const { return !st_.ok(); }

  // Records the first fault (at byte `at`) and returns false.
  bool fail(const char *reason, size_t at, const char *fmt, ...) POTABLE_PRINTF(4, 5) {
    if (!st_.ok()) return false;
    st_.reason = reason;
    st_.at = at;
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(st_.message, sizeof st_.message, fmt, ap);
    va_end(ap);
    if (at <= len_) {
      uint32_t line = 1;
      size_t start = 0;
      for (size_t i = 0; i < at; ++i)
        if (bytes_[i] == '\n') {
          ++line;
          start = i + 1;
        }
      st_.line = line;
      st_.column = static_cast<uint32_t>(at - start + 1);
    }
    return false;
  }
  bool out_of_memory() { return fail("outOfMemory", len_ + 1, "out of memory while reading the network"); }
  size_t offset(const char *p) const { return static_cast<size_t>(p - bytes_); }
  // The offset of p where it lies in the file; else none (a name a reader
  // decoded into its own memory).
  size_t place(const char *p) const {
    const uintptr_t a = reinterpret_cast<uintptr_t>(p), b = reinterpret_cast<uintptr_t>(bytes_);
    return a >= b && a - b <= len_ ? static_cast<size_t>(a - b) : len_ + 1;
  }
  // The most numbers the bytes from p on can hold.
  size_t values_after(const char *p) const { return (len_ - offset(p)) / 2 + 1; }

  bool start(Kind kind) {
    net_.kind = kind;
    return (net_.text.push('\0') && net_.var_first.push(0) && net_.fac_first.push(0) && net_.cell_first.push(0)) ||
           out_of_memory();
  }

  // A string into the text pool; its offset in *at.
  bool text(Span s, uint32_t *at) {
    if (std::memchr(s.p, '\0', s.n)) return fail("syntax", place(s.p), "a name holds a NUL byte");
    if (net_.text.size() + s.n + 1 > UINT32_MAX) return fail("tooLarge", place(s.p), "the file's names exceed 4 GB");
    *at = static_cast<uint32_t>(net_.text.size());
    char *p = net_.text.extend(s.n + 1);
    if (!p) return out_of_memory();
    std::memcpy(p, s.p, s.n);
    p[s.n] = '\0';
    return true;
  }
  bool set_name(Span s) { return text(s, &net_.name); }

  // A new variable named s (declared at byte at), with no states yet.
  bool add_variable(Span s, size_t at) {
    if (s.n == 0) return fail("syntax", at, "empty variable name; expected a name");
    const int32_t seen = find_variable(s);
    if (seen >= 0)
      return fail("duplicateName", at, "variable '%s' is declared twice (first at line %u)", quoted(s).text,
                  line_of(net_.var_at[static_cast<size_t>(seen)]));
    if (net_.variables() >= INT32_MAX) return fail("tooLarge", at, "more than 2^31 variables");
    uint32_t t = 0;
    if (!text(s, &t)) return false;
    const size_t v = net_.variables();
    if (!net_.var_name.push(t) || !net_.var_at.push(at) || !net_.var_first.push(net_.var_first.back()) ||
        !net_.cpt.push(-1) || !names_.add(net_.text.data(), net_.var_name.data(), static_cast<int32_t>(v), v))
      return out_of_memory();
    return true;
  }
  // A state of the last variable.
  bool add_state(Span s, size_t at) {
    const size_t v = net_.variables() - 1;
    if (s.n == 0) return fail("syntax", at, "empty state name of variable '%s'; expected a name", net_.variable_name(v));
    for (uint32_t i = net_.var_first[v]; i < net_.state_name.size(); ++i) {
      const char *t = net_.text.data() + net_.state_name[i];
      if (same_name(t, s))
        return fail("duplicateName", at, "variable '%s' has state '%s' twice", net_.variable_name(v), quoted(s).text);
    }
    if (net_.state_name.size() - net_.var_first[v] >= INT32_MAX)
      return fail("tooLarge", at, "variable '%s' has more than 2^31 states", net_.variable_name(v));
    uint32_t t = 0;
    if (!text(s, &t)) return false;
    if (!net_.state_name.push(t)) return out_of_memory();
    net_.var_first.back() = static_cast<uint32_t>(net_.state_name.size());
    return true;
  }
  // Ends the last variable's declaration (at byte at).
  bool end_variable(size_t at) {
    const size_t v = net_.variables() - 1;
    if (net_.states(v) == 0) return fail("syntax", at, "variable '%s' has no states; expected at least one", net_.variable_name(v));
    return true;
  }

  int32_t find_variable(Span s) const { return names_.find(net_.text.data(), net_.var_name.data(), s); }
  // Variable v named s, or a fault at byte at.
  bool variable(Span s, size_t at, int32_t *v) {
    *v = find_variable(s);
    return *v >= 0 || fail("unknownVariable", at, "unknown variable '%s'; expected a variable declared before", quoted(s).text);
  }
  // The state of v named s, looked for from `hint` on (files list states in
  // order, so the next one is most often the one).
  bool state(int32_t v, Span s, size_t at, int32_t hint, int32_t *out) {
    const uint32_t first = net_.var_first[static_cast<size_t>(v)];
    const int32_t k = static_cast<int32_t>(net_.states(static_cast<size_t>(v)));
    for (int32_t j = 0; j < k; ++j) {
      int32_t i = hint + j;
      if (i >= k) i -= k;
      const char *t = net_.text.data() + net_.state_name[first + static_cast<uint32_t>(i)];
      if (same_name(t, s)) {
        *out = i;
        return true;
      }
    }
    return fail("unknownState", at, "variable '%s' has no state '%s'", net_.variable_name(static_cast<size_t>(v)),
                quoted(s).text);
  }

  // A new factor over the d variables dom (the child first for a CPT),
  // whose table begins at byte at; *cells gets its uninitialised table of
  // *n cells.  For a Bayesian network it becomes dom[0]'s CPT.  given is
  // the most values the file gives it (a table is never made larger than
  // the file could fill).
  bool add_factor(const int32_t *dom, size_t d, size_t at, size_t given, double **cells, size_t *n) {
    uint64_t count = 1;  // in 64 bits, so that no product wraps on a 32-bit build
    for (size_t i = 0; i < d; ++i) {
      for (size_t j = 0; j < i; ++j)
        if (dom[j] == dom[i])
          return fail("duplicateName", at, "variable '%s' appears twice in one table's variables",
                      net_.variable_name(static_cast<size_t>(dom[i])));
      count *= net_.states(static_cast<size_t>(dom[i]));
      if (count > INT32_MAX) return fail("tooLarge", at, "a table of more than 2^31-1 cells");
    }
    if (d > 31 && count > 1) {
      // more than 31 variables of two or more states cannot fit; of one
      // state they are harmless
      size_t moving = 0;
      for (size_t i = 0; i < d; ++i) moving += net_.states(static_cast<size_t>(dom[i])) > 1;
      if (moving > 31) return fail("tooLarge", at, "a table of more than 2^31-1 cells");
    }
    if (count > given)
      return fail("tableLength", at, "a table of %zu cells; the file gives it %zu values", static_cast<size_t>(count),
                  given);
    if (count > limits_.max_cells - net_.cells.size())
      return fail("tooLarge", at, "the tables exceed the reader's limit of %zu cells", limits_.max_cells);
    if (net_.kind == Kind::bayes) {
      const int32_t had = net_.cpt[static_cast<size_t>(dom[0])];
      if (had >= 0)
        return fail("duplicateCpt", at, "a second table for variable '%s' (the first at line %u)",
                    net_.variable_name(static_cast<size_t>(dom[0])), line_of(net_.fac_at[static_cast<size_t>(had)]));
      net_.cpt[static_cast<size_t>(dom[0])] = static_cast<int32_t>(net_.factors());
    }
    int32_t *dp = net_.dom.extend(d);
    if (!dp) return out_of_memory();
    std::memcpy(dp, dom, d * sizeof *dom);
    *cells = net_.cells.extend(static_cast<size_t>(count));
    if (!*cells || !net_.fac_first.push(static_cast<uint32_t>(net_.dom.size())) ||
        !net_.cell_first.push(net_.cells.size()) || !net_.fac_at.push(at))
      return out_of_memory();
    *n = static_cast<size_t>(count);
    return true;
  }
  // The table of the last factor, after add_factor (its cells may move as
  // later factors are added).
  double *last_table() { return net_.cells.data() + net_.cell_first[net_.factors() - 1]; }

  // A value of a table (at byte at): a probability is finite and not negative.
  bool probability(double v, size_t at, Span s) {
    return (v >= 0.0 && v < HUGE_VAL) ||
           fail("badProbability", at, "probability %s; expected a finite value of 0 or more", quoted(s).text);
  }

  // The checks of the whole network: every variable has its CPT, the
  // parents have no cycle; CPT columns that do not sum to 1 within 1e-6
  // are listed in net.unnormalized (kept as written).  The bound allows
  // for the rounding of the sum and of the values' decimals, so that
  // 0.333333 three times, 1e-6 short in decimal, passes.
  bool finish() {
    if (net_.kind == Kind::markov) return true;
    const size_t n = net_.variables();
    for (size_t v = 0; v < n; ++v)
      if (net_.cpt[v] < 0)
        return fail("missingCpt", net_.var_at[v], "variable '%s' has no probability table", net_.variable_name(v));
    if (!acyclic()) return false;
    for (size_t v = 0; v < n; ++v) {
      const size_t f = static_cast<size_t>(net_.cpt[v]);
      const size_t k = net_.states(v), cells = net_.table_size(f);
      const double *t = net_.table(f);
      const double bound = 1e-6 + static_cast<double>(k + 1) * 2.220446049250313e-16;
      for (size_t c = 0; c < cells; c += k) {
        double s = 0.0;
        for (size_t i = 0; i < k; ++i) s += t[c + i];
        if (!(std::fabs(s - 1.0) <= bound)) {
          if (!net_.unnormalized.push(static_cast<int32_t>(v))) return out_of_memory();
          break;
        }
      }
    }
    return true;
  }

  uint32_t line_of(size_t at) const {
    uint32_t line = 1;
    for (size_t i = 0; i < at && i < len_; ++i) line += bytes_[i] == '\n';
    return line;
  }

 private:
  // Kahn's order over the parents; on a cycle, the variables around it.
  bool acyclic() {
    const size_t n = net_.variables();
    Grow<int32_t> waiting, ready, children, child_first;
    if (!waiting.extend(n) || !child_first.extend(n + 1)) return out_of_memory();
    for (size_t v = 0; v <= n; ++v) child_first[v] = 0;
    for (size_t v = 0; v < n; ++v) {
      const size_t f = static_cast<size_t>(net_.cpt[v]);
      waiting[v] = static_cast<int32_t>(net_.domain_size(f) - 1);
      for (size_t j = 1; j < net_.domain_size(f); ++j) ++child_first[static_cast<size_t>(net_.domain(f)[j]) + 1];
    }
    for (size_t v = 0; v < n; ++v) child_first[v + 1] += child_first[v];
    if (!children.extend(static_cast<size_t>(child_first[n])) || !ready.room(n)) return out_of_memory();
    {
      Grow<int32_t> fill;
      if (!fill.extend(n)) return out_of_memory();
      for (size_t v = 0; v < n; ++v) fill[v] = child_first[v];
      for (size_t v = 0; v < n; ++v) {
        const size_t f = static_cast<size_t>(net_.cpt[v]);
        for (size_t j = 1; j < net_.domain_size(f); ++j)
          children[static_cast<size_t>(fill[static_cast<size_t>(net_.domain(f)[j])]++)] = static_cast<int32_t>(v);
      }
    }
    for (size_t v = 0; v < n; ++v)
      if (waiting[v] == 0) ready.push(static_cast<int32_t>(v));
    for (size_t i = 0; i < ready.size(); ++i) {
      const size_t v = static_cast<size_t>(ready[i]);
      for (int32_t c = child_first[v]; c < child_first[v + 1]; ++c)
        if (--waiting[static_cast<size_t>(children[static_cast<size_t>(c)])] == 0) ready.push(children[static_cast<size_t>(c)]);
    }
    if (ready.size() == n) return true;
    // From a variable left waiting, a waiting parent always exists: walk to
    // one until a variable repeats; the walk from there is a cycle.
    size_t v = 0;
    while (waiting[v] == 0) ++v;
    Grow<uint8_t> seen;
    if (!seen.extend(n)) return out_of_memory();
    std::memset(seen.data(), 0, n);
    while (!seen[v]) {
      seen[v] = 1;
      const size_t f = static_cast<size_t>(net_.cpt[v]);
      for (size_t j = 1; j < net_.domain_size(f); ++j) {
        const size_t p = static_cast<size_t>(net_.domain(f)[j]);
        if (waiting[p] > 0) {
          v = p;
          break;
        }
      }
    }
    // v is on the cycle: name its members, child before parent, as far as
    // the message holds them.
    char list[300];
    size_t at = 0;
    const size_t first = v;
    do {
      const char *name = net_.variable_name(v);
      const int w = std::snprintf(list + at, sizeof list - at, "%s'%s'", at ? " <- " : "", name);
      if (w < 0 || static_cast<size_t>(w) >= sizeof list - at) {
        std::snprintf(list + (at < sizeof list - 5 ? at : sizeof list - 5), 5, " ...");
        break;
      }
      at += static_cast<size_t>(w);
      const size_t f = static_cast<size_t>(net_.cpt[v]);
      for (size_t j = 1; j < net_.domain_size(f); ++j) {
        const size_t p = static_cast<size_t>(net_.domain(f)[j]);
        if (waiting[p] > 0) {  // the first walk's choice, so the walk comes round
          v = p;
          break;
        }
      }
    } while (v != first);
    return fail("cycle", net_.fac_at[static_cast<size_t>(net_.cpt[first])],
                "the parents form a cycle: %s <- '%s'; expected a directed acyclic graph", list,
                net_.variable_name(first));
  }

  const char *bytes_;
  size_t len_;
  Network &net_;
  Status &st_;
  Limits limits_;
  NameTable names_;
};

}  // namespace net
}  // namespace potable

#endif
