// SPDX-License-Identifier: BSD-3-Clause
// A whole file into memory, host-free: the bytes the readers parse.
#ifndef POTABLE_NETWORK_READ_FILE_H
#define POTABLE_NETWORK_READ_FILE_H

#include "network/parse_buffer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace potable {
namespace net {

enum class FileStatus { ok, cannot_open, cannot_read, out_of_memory };

// The bytes of the file at path into *bytes (one 0 byte beyond them, not
// counted); *err is errno's value where the system gave one.
inline FileStatus read_whole_file(const char *path, Grow<char> *bytes, int *err) {
  *err = 0;
  errno = 0;
  std::FILE *f = std::fopen(path, "rb");
  if (!f) {
    *err = errno;
    return FileStatus::cannot_open;
  }
  size_t chunk = size_t{1} << 16;
  for (;;) {
    char *p = bytes->extend(chunk);
    if (!p) {
      std::fclose(f);
      return FileStatus::out_of_memory;
    }
    const size_t got = std::fread(p, 1, chunk, f);
    bytes->shrink(bytes->size() - (chunk - got));
    if (got < chunk) break;
    if (chunk < (size_t{1} << 24)) chunk *= 2;
  }
  const bool bad = std::ferror(f) != 0;
  *err = bad ? errno : 0;
  std::fclose(f);
  if (bad) return FileStatus::cannot_read;
  if (!bytes->push('\0')) return FileStatus::out_of_memory;
  bytes->shrink(bytes->size() - 1);
  return FileStatus::ok;
}

}  // namespace net
}  // namespace potable

#endif
