// SPDX-License-Identifier: BSD-3-Clause
// net = network_read(file) and network_read(file, "format", FMT): a BIF,
// XMLBIF, Hugin NET or UAI file as the toolbox's network value (kind,
// name, names, states, sizes, factors, parents, cpt; inst/network_read.m).
#include "checks.h"
#include "network/parse_network.h"
#include "network/read_file.h"
#include "result.h"

using namespace potable;

namespace {
enum { in_file, in_option, in_value };
enum { out_net, outputs };
const Gate gate("network_read");

// The characters of a char row into buf (0-terminated).  Octave's chars are
// bytes, passed on as they are (UTF-8 names open as the system has them);
// elsewhere a char is 16 bits and only 7-bit ASCII is taken.  False when
// a is no char row or its text does not fit or is not taken.
bool char_row(const mxArray *a, char *buf, size_t len) {
  if (!is_char(a) || mxGetNumberOfDimensions(a) != 2 || (mxGetM(a) != 1 && mxGetNumberOfElements(a) != 0)) return false;
  const size_t n = static_cast<size_t>(mxGetNumberOfElements(a));
  if (n >= len) return false;
  const void *data = mxGetData(a);
  for (size_t i = 0; i < n; ++i) {
#if defined(POTABLE_HOST_OCT) || defined(POTABLE_HOST_OCTAVE)
    const unsigned c = static_cast<const unsigned char *>(data)[i];
#else
    const unsigned c = static_cast<const uint16_t *>(data)[i];
    if (c >= 128) return false;
#endif
    if (c == 0) return false;
    buf[i] = static_cast<char>(c);
  }
  buf[n] = '\0';
  return true;
}

// A 1-by-n cell of strings.
template <class Name>
mxArray *strings(size_t n, Name name) {
  mxArray *c = mxCreateCellMatrix(1, static_cast<mwSize>(n));
  for (size_t i = 0; i < n; ++i) mxSetCell(c, static_cast<mwIndex>(i), mxCreateString(name(i)));
  return c;
}

// Factor f as a record: domain (1-based), sizes, T shaped [sizes 1].
mxArray *record(const net::Network &net, size_t f, mwSize *dims) {
  static const char *fields[] = {"domain", "sizes", "T"};
  const size_t d = net.domain_size(f);
  const int32_t *dom = net.domain(f);
  mxArray *rec = mxCreateStructMatrix(1, 1, 3, fields);
  mxArray *domain = new_result(mxDOUBLE_CLASS, 1, d, Fill::written);
  mxArray *sizes = new_result(mxDOUBLE_CLASS, 1, d, Fill::written);
  double *dp = result_doubles(domain), *sp = result_doubles(sizes);
  for (size_t i = 0; i < d; ++i) {
    dp[i] = dom[i] + 1.0;
    sp[i] = static_cast<double>(net.states(static_cast<size_t>(dom[i])));
    dims[i] = static_cast<mwSize>(net.states(static_cast<size_t>(dom[i])));
  }
  size_t nd = d;
  for (; nd < 2; ++nd) dims[nd] = 1;
  mxArray *t = new_result(mxDOUBLE_CLASS, nd, dims, Fill::written);
  const size_t cells = net.table_size(f);
  if (cells) std::memcpy(result_doubles(t), net.table(f), cells * sizeof(double));
  mxSetField(rec, 0, "domain", domain);
  mxSetField(rec, 0, "sizes", sizes);
  mxSetField(rec, 0, "T", t);
  return rec;
}

// The network value of a description.
mxArray *network_value(const net::Network &net, mwSize *dims) {
  static const char *fields[] = {"kind", "name", "names", "states", "sizes", "factors", "parents", "cpt"};
  const size_t n = net.variables(), m = net.factors();
  const bool bayes = net.kind == net::Kind::bayes;
  mxArray *v = mxCreateStructMatrix(1, 1, 8, fields);
  mxSetField(v, 0, "kind", mxCreateString(bayes ? "bayes" : "markov"));
  mxSetField(v, 0, "name", mxCreateString(net.network_name()));
  mxSetField(v, 0, "names", strings(n, [&](size_t i) { return net.variable_name(i); }));
  mxArray *states = mxCreateCellMatrix(1, static_cast<mwSize>(n));
  mxArray *sizes = new_result(mxDOUBLE_CLASS, 1, n, Fill::written);
  mxArray *parents = mxCreateCellMatrix(1, static_cast<mwSize>(n));
  mxArray *cpt = new_result(mxDOUBLE_CLASS, 1, n, Fill::written);
  double *sp = result_doubles(sizes), *cp = result_doubles(cpt);
  for (size_t i = 0; i < n; ++i) {
    mxSetCell(states, static_cast<mwIndex>(i), strings(net.states(i), [&](size_t s) { return net.state(i, s); }));
    sp[i] = static_cast<double>(net.states(i));
    // a Bayesian network's factor i is variable i's CPT, its domain the
    // child and then the parents
    const size_t f = bayes ? static_cast<size_t>(net.cpt[i]) : 0;
    const size_t p = bayes ? net.domain_size(f) - 1 : 0;
    mxArray *pa = new_result(mxDOUBLE_CLASS, 1, p, Fill::written);
    double *pp = result_doubles(pa);
    for (size_t j = 0; j < p; ++j) pp[j] = net.domain(f)[j + 1] + 1.0;
    mxSetCell(parents, static_cast<mwIndex>(i), pa);
    cp[i] = bayes ? static_cast<double>(i + 1) : 0.0;
  }
  mxArray *factors = mxCreateCellMatrix(1, static_cast<mwSize>(m));
  for (size_t j = 0; j < m; ++j)
    mxSetCell(factors, static_cast<mwIndex>(j), record(net, bayes ? static_cast<size_t>(net.cpt[j]) : j, dims));
  mxSetField(v, 0, "states", states);
  mxSetField(v, 0, "sizes", sizes);
  mxSetField(v, 0, "factors", factors);
  mxSetField(v, 0, "parents", parents);
  mxSetField(v, 0, "cpt", cpt);
  return v;
}

// The warning's text for the variables whose CPT has a column that does
// not sum to 1.
void unnormalized_text(const net::Network &net, const char *file, char *text, size_t len) {
  const size_t count = net.unnormalized.size();
  size_t at = static_cast<size_t>(std::snprintf(text, len, "%.200s: ", file));
  const size_t named = count < 4 ? count : 3;
  for (size_t i = 0; i < named && at < len; ++i)
    at += static_cast<size_t>(std::snprintf(text + at, len - at, "%s'%s'", i == 0 ? "" : i + 1 == count ? " and " : ", ",
                                            net.variable_name(static_cast<size_t>(net.unnormalized[i]))));
  if (count > named && at < len) at += static_cast<size_t>(std::snprintf(text + at, len - at, " and %zu more", count - named));
  if (at < len)
    std::snprintf(text + at, len - at, "%s a CPT column that does not sum to 1 within 1e-6; kept as written",
                  count == 1 ? " has" : " have");
}
}  // namespace

void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
  gate.need_counts(nlhs, nrhs, 1, 3, outputs);
  char file[4096];
  if (!char_row(prhs[in_file], file, sizeof file)) {
    char d[96];
    gate.fail("badFile", "the file name must be a char row of fewer than 4096 characters%s, got a %s",
#if defined(POTABLE_HOST_OCT) || defined(POTABLE_HOST_OCTAVE)
              "",
#else
              " in 7-bit ASCII",
#endif
              describe(prhs[in_file], d, sizeof d));
  }
  net::Format format = net::format_of_file(file);
  if (nrhs == 2) gate.fail("badOption", "options come in name-value pairs; got the name alone");
  if (nrhs == 3) {
    char option[16], value[16];
    if (!char_row(prhs[in_option], option, sizeof option) || !net::same_letters(option, std::strlen(option), "format")) {
      if (char_row(prhs[in_option], option, sizeof option) && net::same_letters(option, std::strlen(option), "evidence"))
        gate.fail("badOption", "network_read reads the model; read the evidence file with network_evidence (net, file)");
      gate.fail("badOption", "input 2 must be the option name \"format\"");
    }
    if (!char_row(prhs[in_value], value, sizeof value) ||
        (format = net::format_named(value, std::strlen(value))) == net::Format::unknown)
      gate.fail("badFormat", "the format must be \"bif\", \"xmlbif\", \"net\" or \"uai\"");
  }
  if (format == net::Format::unknown)
    gate.fail("badFormat",
              "%s: no format for this file name; expected the extension .bif, .xmlbif, .bifxml, .xml, .net or .uai, or the "
              "option \"format\"",
              file);

  // Everything that needs releasing lives in this block; a fault is raised
  // after it, the warning too (a host may turn it into an error).
  char reason[32] = "", text[520] = "";
  bool warn = false;
  mxArray *value = nullptr;
  {
    net::Grow<char> bytes;
    int err = 0;
    const net::FileStatus fs = net::read_whole_file(file, &bytes, &err);
    if (fs != net::FileStatus::ok) {
      std::snprintf(reason, sizeof reason, "%s", fs == net::FileStatus::out_of_memory ? "outOfMemory" : "cannotRead");
      std::snprintf(text, sizeof text, "%.300s: %s%s%s", file,
                    fs == net::FileStatus::cannot_open ? "cannot open the file"
                    : fs == net::FileStatus::cannot_read ? "cannot read the file"
                                                         : "out of memory reading the file",
                    err ? ": " : "", err ? std::strerror(err) : "");
    } else {
      net::Network net;
      net::Status st;
      if (!net::parse_network(bytes.data(), bytes.size(), format, &net, &st)) {
        std::snprintf(reason, sizeof reason, "%s", st.reason);
        if (st.line)
          std::snprintf(text, sizeof text, "%.100s:%u:%u: %s", file, st.line, st.column, st.message);
        else
          std::snprintf(text, sizeof text, "%.100s: %s", file, st.message);
      } else {
        bytes.clear();
        size_t most = 2;
        for (size_t f = 0; f < net.factors(); ++f) most = net.domain_size(f) > most ? net.domain_size(f) : most;
        net::Grow<mwSize> dims;
        if (!dims.extend(most)) {
          std::snprintf(reason, sizeof reason, "outOfMemory");
          std::snprintf(text, sizeof text, "%.300s: out of memory", file);
        } else {
          // only running out of memory ends the call in here
          value = network_value(net, dims.data());
          warn = net.unnormalized.size() > 0;
          if (warn) unnormalized_text(net, file, text, sizeof text);
        }
      }
    }
  }
  if (!value) gate.fail(reason, "%s", text);
  if (warn) gate.warn("notNormalized", "%s", text);
  plhs[out_net] = value;
}
