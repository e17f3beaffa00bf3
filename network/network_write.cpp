// SPDX-License-Identifier: BSD-3-Clause
// bytes = network_write(net, file) and network_write(net, file, "format",
// fmt): the network as a BIF or UAI file, the format from the file's
// extension unless given; the result is the count of bytes written.
#include "network/netvalue.h"
#include "network/write.h"

#include <cstring>

using namespace potable;

namespace {
// Turns a network value into a BIF or UAI file and returns the byte count as a double. The path
// and format are settled first, while an error can still be raised with nothing held. The network
// is then read into a description, checked against what BIF can express, written and released.
// Failures after that point are carried in a fault record or a write status and raised only once
// the block is released.
enum { in_net, in_file, in_option, in_format, inputs_max };
const Gate gate("network_write");

// The path's bytes (16-bit characters as UTF-8), 0-terminated; false when
// it does not fit.
bool path_of(const mxArray *a, char *buf, size_t len) {
  // Single-byte text is copied unchanged; wider units are encoded one at a time, so 0xE9 becomes
  // C3 A9 and 0x20AC becomes E2 82 AC.
  const NetText t = detail::text_of(a);
  size_t at = 0;
  for (uint32_t i = 0; i < t.n; ++i) {
    const unsigned c = t.unit(i);
    // A zero inside the path would end the C string early and name a different file.
    if (c == 0) return false;
    char enc[3];
    size_t k = 0;
    if (c < 0x80 || t.width == 1) {
      enc[k++] = static_cast<char>(c);
    } else if (c < 0x800) {
      enc[k++] = static_cast<char>(0xC0 | (c >> 6));
      enc[k++] = static_cast<char>(0x80 | (c & 0x3F));
    } else {
      enc[k++] = static_cast<char>(0xE0 | (c >> 12));
      enc[k++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      enc[k++] = static_cast<char>(0x80 | (c & 0x3F));
    }
    // Using >= keeps one byte for the terminator: a 4096-byte buffer holds at most 4095 bytes of
    // path.
    if (at + k >= len) return false;
    std::memcpy(buf + at, enc, k);
    at += k;
  }
  buf[at] = '\0';
  // An empty path counts as a failure too.
  return at > 0;
}

// Only s is folded to lower case, so tail must be given in lower case: "NET.BIF" ends with ".bif".
bool ends_with(const char *s, const char *tail) {
  const size_t n = std::strlen(s), k = std::strlen(tail);
  if (n < k) return false;
  for (size_t i = 0; i < k; ++i) {
    char c = s[n - k + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != tail[i]) return false;
  }
  return true;
}

// A given option wins over the extension, which is then not looked at. The option's name must
// match exactly, while its value may be in any case.
NetFormat format_of(const mxArray *const *prhs, int nrhs, const char *path) {
  if (nrhs > in_option) {
    char opt[16], fmt[16];
    if (!short_text(prhs[in_option], opt, sizeof opt) || std::strcmp(opt, "format") != 0)
      gate.fail("badOption", "the third input must be the option \"format\"");
    if (nrhs <= in_format) gate.fail("nargin", "the option \"format\" needs a value, \"bif\" or \"uai\"");
    if (short_text(prhs[in_format], fmt, sizeof fmt)) {
      for (char *c = fmt; *c; ++c)
        if (*c >= 'A' && *c <= 'Z') *c = static_cast<char>(*c - 'A' + 'a');
      if (std::strcmp(fmt, "bif") == 0) return NetFormat::bif;
      if (std::strcmp(fmt, "uai") == 0) return NetFormat::uai;
    }
    // Reached both for a value that is no short text and for an unknown word such as "xmlbif".
    gate.fail("badFormat", "the format must be \"bif\" or \"uai\"");
  }
  if (ends_with(path, ".bif")) return NetFormat::bif;
  if (ends_with(path, ".uai")) return NetFormat::uai;
  gate.fail("badFormat", "cannot tell the format of '%s' from its extension: expected .bif or .uai, or the option "
            "\"format\"", path);
}

// The first name that is no BIF word, as a fault.
bool bif_words(const NetDesc &d, NetFault *f) {
  const char *rule = "cannot be written as a BIF word (no white space, none of {}()[],;|\"', no comment opener)";
  // An empty network name is let through; variable and state names are all checked.
  if (d.name.n && !bif_word_ok(d.name)) return detail::fault(f, "badName", "the network's name %s", rule);
  for (size_t i = 0; i < d.n; ++i) {
    if (!bif_word_ok(d.names[i])) return detail::fault(f, "badName", "the name of variable %zu %s", i + 1, rule);
    // States of all variables share one array: with state_first 0, 2, 5, j = 4 is reported as
    // state 3 of variable 2.
    for (size_t j = d.state_first[i]; j < d.state_first[i + 1]; ++j)
      if (!bif_word_ok(d.states[j]))
        return detail::fault(f, "badName", "state %zu of variable %zu %s", j - d.state_first[i] + 1, i + 1, rule);
  }
  return true;
}
}  // namespace

void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
  gate.need_counts(nlhs, nrhs, 2, inputs_max, 1);
  char path[4096];
  if (!detail::is_char_row(prhs[in_file]) || !path_of(prhs[in_file], path, sizeof path))
    gate.fail("badFile", "the file must be a non-empty char row naming the file to write (at most %zu bytes)",
              sizeof path - 1);
  const NetFormat format = format_of(prhs, nrhs, path);
  // nothing below raises before the description is released
  NetDesc desc;
  NetBlock block;
  NetFault fault;
  WriteStatus s{WriteStatus::ok, 0, 0};
  const bool bif = format == NetFormat::bif;
  if (read_network(prhs[in_net], bif, &desc, &block, &fault)) {
    // Tested before the names, so a Markov network is reported as such whatever its names are.
    if (bif && desc.kind != NetKind::bayes)
      detail::fault(&fault, "markovBif", "a Markov network has no BIF form: write it as UAI");
    else if (!bif || bif_words(desc, &fault))
      s = write_network_file(desc, format, path);
    block.release();
  }
  // Must come before the switch: s still says ok when a fault kept the writer from running.
  if (fault.reason) gate.fail(fault.reason, "%s", fault.text);
  switch (s.code) {
    case WriteStatus::ok:
      plhs[0] = mxCreateDoubleMatrix(1, 1, mxREAL);
      mxGetPr(plhs[0])[0] = static_cast<double>(s.bytes);
      return;
    case WriteStatus::open_failed:
      // The cases need no break because gate.fail does not return.
      gate.fail("openFailed", "cannot open '%s' for writing: %s", path, std::strerror(s.err));
    case WriteStatus::write_failed:
      gate.fail("writeFailed", "writing '%s' failed: %s", path, std::strerror(s.err));
    default:
      gate.fail("outOfMemory", "no memory to write the network");
  }
}
