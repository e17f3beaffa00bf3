// SPDX-License-Identifier: BSD-3-Clause
// The growable arrays and the name table the network readers build with:
// malloc-backed, reporting a failed allocation instead of aborting (the
// 32-bit and Windows modules build without exceptions), and released when
// the reader's description goes (before any host error is raised).
#ifndef POTABLE_NETWORK_PARSE_BUFFER_H
#define POTABLE_NETWORK_PARSE_BUFFER_H

#include "host/heap.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <type_traits>

namespace potable {
namespace net {

// A growable array of plain values.
template <class T>
class Grow {
  static_assert(std::is_trivially_copyable<T>::value, "plain values only");

 public:
  Grow() = default;
  Grow(const Grow &) = delete;
  Grow &operator=(const Grow &) = delete;
  ~Grow() { heap_free(p_); }

  size_t size() const { return n_; }
  T *data() { return p_; }
  const T *data() const { return p_; }
  T &operator[](size_t i) { return p_[i]; }
  const T &operator[](size_t i) const { return p_[i]; }
  T &back() { return p_[n_ - 1]; }
  void clear() { n_ = 0; }
  void shrink(size_t n) { n_ = n < n_ ? n : n_; }

  // Room for `more` values beyond the current ones; false when there is none.
  bool room(size_t more) {
    if (more <= cap_ - n_) return true;
    if (more > SIZE_MAX / sizeof(T) - n_) return false;
    size_t want = n_ + more;
    size_t cap = cap_ ? cap_ : 16;
    while (cap < want) cap = cap > SIZE_MAX / sizeof(T) / 2 ? want : cap * 2;
    T *p = static_cast<T *>(heap_resize(p_, cap_ * sizeof(T), cap * sizeof(T)));
    if (!p) return false;
    p_ = p;
    cap_ = cap;
    return true;
  }
  // (v is taken by value: it may be one of this array's own, which growing
  // moves)
  bool push(T v) {
    if (n_ == cap_ && !room(1)) return false;
    p_[n_++] = v;
    return true;
  }
  // n more values, uninitialised; null when there is no room (never for
  // n = 0, so a check of the pointer holds for every n).
  T *extend(size_t n) {
    if (!room(n ? n : 1)) return nullptr;
    T *at = p_ + n_;
    n_ += n;
    return at;
  }

 private:
  T *p_ = nullptr;
  size_t n_ = 0, cap_ = 0;
};

// A run of bytes in the file (or in the reader's own text).
struct Span {
  const char *p;
  size_t n;
  bool is(const char *word) const {
    const size_t k = std::strlen(word);
    return k == n && std::memcmp(p, word, n) == 0;
  }
};

// Whether the 0-terminated t is the name s.
inline bool same_name(const char *t, Span s) {
  for (size_t i = 0; i < s.n; ++i)
    if (t[i] != s.p[i] || t[i] == '\0') return false;
  return t[s.n] == '\0';
}

inline uint32_t hash_bytes(const char *p, size_t n) {
  uint32_t h = 2166136261u;  // FNV-1a
  for (size_t i = 0; i < n; ++i) h = (h ^ static_cast<unsigned char>(p[i])) * 16777619u;
  return h;
}

// Names (0-terminated, in one text pool) to their 0-based numbers, by open
// addressing: the variables of a network, looked up once per mention.
class NameTable {
 public:
  // The number of `name` or -1 when it has none; text is the pool the
  // names' offsets point into.
  int32_t find(const char *text, const uint32_t *offsets, Span name) const {
    if (!slots_.size()) return -1;
    const size_t mask = slots_.size() - 1;
    for (size_t s = hash_bytes(name.p, name.n) & mask;; s = (s + 1) & mask) {
      const int32_t v = slots_[s];
      if (v < 0) return -1;
      const char *t = text + offsets[v];
      if (same_name(t, name)) return v;
    }
  }
  // Enters number v, whose name is not in the table yet; false when memory
  // runs out.  count is the number of names entered before.
  bool add(const char *text, const uint32_t *offsets, int32_t v, size_t count) {
    if ((count + 1) * 2 > slots_.size() && !rehash(text, offsets, count, slots_.size() ? slots_.size() * 2 : 64))
      return false;
    place(text, offsets, v);
    return true;
  }

 private:
  void place(const char *text, const uint32_t *offsets, int32_t v) {
    const char *t = text + offsets[v];
    const size_t mask = slots_.size() - 1;
    size_t s = hash_bytes(t, std::strlen(t)) & mask;
    while (slots_[s] >= 0) s = (s + 1) & mask;
    slots_[s] = v;
  }
  bool rehash(const char *text, const uint32_t *offsets, size_t count, size_t size) {
    slots_.clear();
    if (!slots_.extend(size)) return false;
    for (size_t i = 0; i < size; ++i) slots_[i] = -1;
    for (size_t v = 0; v < count; ++v) place(text, offsets, static_cast<int32_t>(v));
    return true;
  }
  Grow<int32_t> slots_;
};

}  // namespace net
}  // namespace potable

#endif
