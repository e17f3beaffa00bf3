// SPDX-License-Identifier: BSD-3-Clause
// Hostile argument lists for any module, decoded from a stream of bytes, so
// the same generator serves the seeded robustness test and libFuzzer.
#ifndef POTABLE_FUZZ_INPUTS_H
#define POTABLE_FUZZ_INPUTS_H

#include "jtree/compile.h"
#include "loader.h"
#include "potable_modules.h"

#if defined(_WIN32)
#include <process.h>
#else
#include <unistd.h>
#endif

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace fuzz {

// Reads bytes from the front; zeros once exhausted.
class Bytes {
 public:
  Bytes(const uint8_t *data, size_t size) : p_(data), end_(data + size) {}
  uint8_t byte() { return p_ < end_ ? *p_++ : 0; }
  size_t below(size_t n) { return n ? byte() % n : 0; }

  // Values that sit on the edges of every check: indices, counts, signs,
  // fractions, NaN, infinities, the 32-bit limits.
  double number() {
    static const double special[] = {0.0, -0.0, 1.0, 2.0, 3.0, -1.0, 0.5, 1.5, 2.9, -0.5,
                                     std::numeric_limits<double>::quiet_NaN(),
                                     std::numeric_limits<double>::infinity(),
                                     -std::numeric_limits<double>::infinity(),
                                     2147483647.0, 2147483648.0, -2147483648.0, 4294967296.0,
                                     1e300, -1e300, 5e-324, -0.36787944117144233, 46341.0,
                                     65536.0, 1e-20, 37.0, 20.0, 6e17, 700.0, -3.0, 1e100};
    const uint8_t b = byte();
    if (b < 128) return b % 12;  // small whole numbers dominate: they pass checks
    if (b < 224) return special[b % (sizeof special / sizeof special[0])];
    return (static_cast<int>(byte()) - 128) / 16.0;
  }

  int32_t integer() {
    const uint8_t b = byte();
    if (b < 160) return b % 14;
    if (b < 200) return -static_cast<int32_t>(b % 5) - 1;
    static const int32_t special[] = {2147483647, -2147483647 - 1, 65536, 1 << 30, 255, 256};
    return special[b % 6];
  }

 private:
  const uint8_t *p_, *end_;
};

inline mxArray *numbers(Bytes &in, size_t m, size_t n) {
  mxArray *a = mxCreateDoubleMatrix(m, n, mxREAL);
  double *p = mxGetPr(a);
  for (size_t i = 0; i < m * n; ++i) p[i] = in.number();
  return a;
}

inline mxArray *int32s(Bytes &in, size_t m, size_t n) {
  mxArray *a = mxCreateNumericMatrix(m, n, mxINT32_CLASS, mxREAL);
  int32_t *p = static_cast<int32_t *>(mxGetData(a));
  for (size_t i = 0; i < m * n; ++i) p[i] = in.integer();
  return a;
}

inline void shape(Bytes &in, size_t *m, size_t *n) {
  switch (in.below(6)) {
    case 0: *m = 0, *n = in.below(3); break;
    case 1: *m = 1, *n = 1; break;
    case 2: *m = in.below(5), *n = 1; break;
    default: *m = 1 + in.below(4), *n = in.below(7); break;
  }
}

// One argument: mostly the classes the modules read, sometimes anything.
inline mxArray *argument(Bytes &in, int depth = 0) {
  size_t m, n;
  shape(in, &m, &n);
  switch (in.below(16)) {
    case 0: case 1: case 2: case 3: case 4: return numbers(in, m, n);
    case 5: case 6: case 7: return int32s(in, m, n);
    case 8: case 9: case 10: {
      if (depth > 1) return numbers(in, m, n);
      // records and split maps, with fields that may be missing or wrong
      static const char *names[] = {"domain", "sizes", "T", "small", "diff", "other"};
      const size_t elems = in.below(4) == 0 ? in.below(3) : 1;
      mxArray *s = mxCreateStructMatrix(1, elems, 0, nullptr);
      for (const char *name : names)
        if (in.below(4) != 0) mxAddField(s, name);
      for (size_t e = 0; e < elems; ++e)
        for (int f = 0; f < mxGetNumberOfFields(s); ++f)
          if (in.below(8) != 0) mxSetField(s, e, mxGetFieldNameByNumber(s, f), argument(in, depth + 1));
      return s;
    }
    case 11: {
      mxArray *a = mxCreateNumericMatrix(m, n, static_cast<mxClassID>(mxSINGLE_CLASS + in.below(9)), mxREAL);
      std::memset(mxGetData(a), in.byte(), m * n * mxGetElementSize(a));
      return a;
    }
    case 12: return mxCreateLogicalMatrix(m, n);
    case 13: return mxCreateString(in.below(2) ? "ab" : "");
    case 14: return in.below(2) ? mxCreateCellMatrix(m, n) : mxCreateSparse(m, n, 1, mxREAL);
    default: {
      mxArray *a = mxCreateNumericMatrix(m, n, mxDOUBLE_CLASS, mxCOMPLEX);
      return a;
    }
  }
}

struct Call {
  int nlhs;
  std::vector<mexhost::Array> inputs;
  std::vector<const mxArray *> pointers() const {
    std::vector<const mxArray *> p;
    for (auto &a : inputs) p.push_back(a.get());
    return p;
  }
};

inline Call call(Bytes &in) {
  Call c;
  c.nlhs = static_cast<int>(in.below(3));
  const size_t nrhs = in.below(8) == 0 ? in.below(6) : 3;
  for (size_t i = 0; i < nrhs; ++i) c.inputs.emplace_back(argument(in));
  return c;
}

// Mostly well-formed argument lists for one module, each part of which
// may still be wrong, so the calls reach the kernels and their edges.
inline double maybe(Bytes &in, double good) { return in.below(24) == 0 ? in.number() : good; }

inline mxArray *row_of(Bytes &in, const std::vector<double> &v) {
  mxArray *a = mxCreateDoubleMatrix(1, v.size(), mxREAL);
  for (size_t i = 0; i < v.size(); ++i) mxGetPr(a)[i] = maybe(in, v[i]);
  return a;
}

inline mxArray *potential(Bytes &in, const std::vector<double> &dom, const std::vector<double> &sizes) {
  const char *names[] = {"domain", "sizes", "T"};
  mxArray *s = mxCreateStructMatrix(1, 1, 3, names);
  size_t cells = 1;
  for (double v : sizes) cells *= static_cast<size_t>(v);
  if (in.below(16) == 0) cells = in.below(30);
  mxSetField(s, 0, "domain", row_of(in, dom));
  mxSetField(s, 0, "sizes", row_of(in, sizes));
  mxSetField(s, 0, "T", numbers(in, 1, cells));
  return s;
}

// A small network value and, beside it, the clean parts it was made from:
// n variables of 1 to 3 states, each with a factor over itself and up to
// two other variables.
struct NetParts {
  std::vector<int32_t> sizes, start{0}, scope;
  std::vector<std::vector<double>> tables;
};

inline mxArray *network_value(Bytes &in, NetParts *parts) {
  const size_t n = 1 + in.below(5);
  mxArray *names = mxCreateCellMatrix(1, n), *states = mxCreateCellMatrix(1, n), *factors = mxCreateCellMatrix(1, n);
  std::vector<double> sizes;
  for (size_t v = 0; v < n; ++v) {
    sizes.push_back(static_cast<double>(1 + in.below(3)));
    parts->sizes.push_back(static_cast<int32_t>(sizes.back()));
    const std::string name = "v" + std::to_string(v);
    mxSetCell(names, v, mxCreateString(name.c_str()));
    mxArray *st = mxCreateCellMatrix(1, static_cast<size_t>(sizes.back()));
    for (size_t k = 0; k < static_cast<size_t>(sizes.back()); ++k)
      mxSetCell(st, k, mxCreateString(("s" + std::to_string(k)).c_str()));
    mxSetCell(states, v, st);
  }
  for (size_t v = 0; v < n; ++v) {
    std::vector<double> dom = {static_cast<double>(v + 1)}, ds = {sizes[v]};
    for (size_t k = 0, w = in.below(3); k < w; ++k) {
      const size_t u = in.below(n);
      bool have = false;
      for (double d : dom) have = have || d == u + 1.0;
      if (have) continue;
      dom.push_back(static_cast<double>(u + 1));
      ds.push_back(sizes[u]);
    }
    std::vector<double> t;
    size_t cells = 1;
    for (double d : ds) cells *= static_cast<size_t>(d);
    for (size_t c = 0; c < cells; ++c) t.push_back(static_cast<double>(in.below(4)));
    for (double d : dom) parts->scope.push_back(static_cast<int32_t>(d) - 1);
    parts->start.push_back(static_cast<int32_t>(parts->scope.size()));
    parts->tables.push_back(t);
    mxArray *rec = potential(in, dom, ds);
    mxArray *T = mxGetField(rec, 0, "T");
    if (in.below(8) && mxGetNumberOfElements(T) == t.size()) std::memcpy(mxGetPr(T), t.data(), t.size() * sizeof(double));
    mxSetCell(factors, v, rec);
  }
  const char *fields[] = {"kind", "name", "names", "states", "sizes", "factors"};
  mxArray *net = mxCreateStructMatrix(1, 1, 6, fields);
  mxSetField(net, 0, "kind", mxCreateString(in.below(2) ? "bayes" : "markov"));
  mxSetField(net, 0, "name", mxCreateString("fuzz"));
  mxSetField(net, 0, "names", names);
  mxSetField(net, 0, "states", states);
  mxSetField(net, 0, "sizes", row_of(in, sizes));
  mxSetField(net, 0, "factors", factors);
  return net;
}

// A compiled tree of such a network, made by the compiler itself, its
// cliques, parents or sizes now and then edited.
inline mxArray *compiled_tree(Bytes &in, mxArray *net, const NetParts &parts) {
  std::vector<const double *> tables;
  for (const auto &t : parts.tables) tables.push_back(t.data());
  potable::jtree::Network kn;
  kn.n = static_cast<int32_t>(parts.sizes.size());
  kn.sizes = parts.sizes.data();
  kn.m = static_cast<int32_t>(tables.size());
  kn.scope_start = parts.start.data();
  kn.scope = parts.scope.data();
  kn.table = tables.data();
  potable::jtree::TreeSummary sum;
  std::vector<int32_t> plan;
  mxArray *prior = nullptr;
  potable::jtree::compile_tree(kn, potable::jtree::CompileOptions(), &sum, [&](size_t len, size_t cells) {
    plan.resize(len);
    prior = mxCreateDoubleMatrix(cells, 1, mxREAL);
    return potable::jtree::TreeOut{plan.data(), mxGetPr(prior)};
  });
  const char *fields[] = {"names", "states", "sizes", "cliques", "parent", "prior"};
  mxArray *jt = mxCreateStructMatrix(1, 1, 6, fields);
  for (const char *f : {"names", "states", "sizes"}) mxSetField(jt, 0, f, mxDuplicateArray(mxGetField(net, 0, f)));
  potable::jtree::Plan p;
  if (prior && potable::jtree::read_plan(plan.data(), plan.size(), mxGetNumberOfElements(prior), &p).code ==
                   potable::jtree::PlanCheck::ok) {
    mxArray *cliques = mxCreateCellMatrix(1, static_cast<size_t>(p.c));
    mxArray *parent = mxCreateDoubleMatrix(1, static_cast<size_t>(p.c), mxREAL);
    for (int32_t k = 0; k < p.c; ++k) {
      const int32_t d = p.start[k + 1] - p.start[k];
      mxArray *row = mxCreateDoubleMatrix(1, static_cast<size_t>(d), mxREAL);
      for (int32_t j = 0; j < d; ++j) mxGetPr(row)[j] = p.vars[p.start[k] + j] + 1.0;
      mxSetCell(cliques, static_cast<size_t>(k), row);
      mxGetPr(parent)[k] = p.parent[k] + 1.0;
    }
    // one edit now and then: a clique's variable, a parent or a size
    const int what = static_cast<int>(in.below(16));
    if (what == 0) {
      mxArray *row = mxGetCell(cliques, in.below(static_cast<size_t>(p.c)));
      mxGetPr(row)[in.below(mxGetNumberOfElements(row))] = in.number();
    } else if (what == 1) {
      mxGetPr(parent)[in.below(static_cast<size_t>(p.c))] = in.number();
    } else if (what == 2) {
      mxArray *sz = mxGetField(jt, 0, "sizes");
      mxGetPr(sz)[in.below(mxGetNumberOfElements(sz))] = in.number();
    }
    mxSetField(jt, 0, "cliques", cliques);
    mxSetField(jt, 0, "parent", parent);
  }
  mxSetField(jt, 0, "prior", prior);
  mxDestroyArray(net);
  return jt;
}

inline mxArray *map_values(Bytes &in, size_t m, size_t n, int32_t below) {
  mxArray *a = mxCreateNumericMatrix(m, n, mxINT32_CLASS, mxREAL);
  int32_t *p = static_cast<int32_t *>(mxGetData(a));
  for (size_t i = 0; i < m * n; ++i)
    p[i] = in.below(24) == 0 ? in.integer() : static_cast<int32_t>(in.below(below > 0 ? below : 1));
  return a;
}

inline long process_id() {
#if defined(_WIN32)
  return static_cast<long>(_getpid());
#else
  return static_cast<long>(getpid());
#endif
}

// The file network_file writes for template `which` (0 to 5): in the
// temporary folder, one per process and extension, so that runs side by
// side keep apart.
inline std::string network_file_name(size_t which) {
  static const char *const exts[] = {".bif", ".bif", ".xml", ".net", ".uai", ".uai"};
#if defined(_WIN32)
  const char *tmp = std::getenv("TEMP");
  const std::string dir = tmp ? tmp : ".";
#else
  const char *tmp = std::getenv("TMPDIR");
  const std::string dir = tmp ? tmp : "/tmp";
#endif
  return dir + "/potable_fuzz_" + std::to_string(process_id()) + exts[which % 6];
}

// A small network value, mostly well formed: variables after their
// parents, CPTs child first, now and then a wrong part.
inline mxArray *network_value(Bytes &in) {
  const size_t n = in.below(5);
  std::vector<std::vector<double>> parents(n);
  std::vector<double> sizes(n), cpt(n);
  mxArray *names = mxCreateCellMatrix(1, n), *states = mxCreateCellMatrix(1, n), *factors = mxCreateCellMatrix(1, n),
          *pcell = mxCreateCellMatrix(1, n);
  for (size_t i = 0; i < n; ++i) {
    sizes[i] = static_cast<double>(1 + in.below(3));
    cpt[i] = static_cast<double>(i + 1);
    const std::string name = in.below(16) == 0 ? "a b" : "v" + std::to_string(i);
    mxSetCell(names, i, mxCreateString(name.c_str()));
    mxArray *st = mxCreateCellMatrix(1, static_cast<size_t>(sizes[i]));
    for (size_t k = 0; k < static_cast<size_t>(sizes[i]); ++k) mxSetCell(st, k, mxCreateString(("s" + std::to_string(k)).c_str()));
    mxSetCell(states, i, st);
    std::vector<double> dom = {static_cast<double>(i + 1)}, ks = {sizes[i]};
    for (size_t j = 0; j < i; ++j)
      if (in.below(2)) parents[i].push_back(static_cast<double>(j + 1)), dom.push_back(j + 1.0), ks.push_back(sizes[j]);
    const char *fields[] = {"domain", "sizes", "T"};
    mxArray *r = mxCreateStructMatrix(1, 1, 3, fields);
    size_t cells = 1;
    for (double k : ks) cells *= static_cast<size_t>(k);
    mxArray *t = mxCreateDoubleMatrix(cells, 1, mxREAL);
    for (size_t c = 0; c < cells; ++c) mxGetPr(t)[c] = in.below(24) == 0 ? in.number() : 0.125 * static_cast<double>(in.below(9));
    mxSetField(r, 0, "domain", row_of(in, dom));
    mxSetField(r, 0, "sizes", row_of(in, ks));
    mxSetField(r, 0, "T", t);
    mxSetCell(factors, i, r);
    mxSetCell(pcell, i, row_of(in, parents[i]));
  }
  const char *fields[] = {"kind", "name", "names", "states", "sizes", "factors", "parents", "cpt"};
  mxArray *net = mxCreateStructMatrix(1, 1, 8, fields);
  mxSetField(net, 0, "kind", mxCreateString(in.below(8) == 0 ? "markov" : "bayes"));
  mxSetField(net, 0, "name", mxCreateString(""));
  mxSetField(net, 0, "names", names);
  mxSetField(net, 0, "states", states);
  mxSetField(net, 0, "sizes", row_of(in, sizes));
  mxSetField(net, 0, "factors", factors);
  mxSetField(net, 0, "parents", pcell);
  mxSetField(net, 0, "cpt", row_of(in, cpt));
  if (in.below(8) == 0) mxSetField(net, 0, fields[in.below(8)], argument(in));
  return net;
}

// A scratch file for the writers: in the temporary folder, one per process
// and extension, so that runs side by side keep apart.
inline std::string scratch_file(const char *ext) {
#if defined(_WIN32)
  const char *tmp = std::getenv("TEMP");
  const std::string dir = tmp ? tmp : ".";
#else
  const char *tmp = std::getenv("TMPDIR");
  const std::string dir = tmp ? tmp : "/tmp";
#endif
  return dir + "/potable_fuzz_write_" + std::to_string(process_id()) + ext;
}

// A small network file in one of the formats network_read reads, with a
// few bytes changed, written to a file of its own; its name, and the
// format's option name.
inline std::string network_file(Bytes &in, const char **format) {
  static const char *const texts[] = {
      "network n { property p = 1; }\nvariable a { type discrete [ 2 ] { x, y }; }\n"
      "variable \"b c\" { type discrete [ 3 ] { u, v, w }; }\nprobability ( a ) { table 0.5, 0.5; }\n"
      "probability ( \"b c\" | a ) { (x) 0.2, 0.3, 0.5; default 1, 0, 0; }\n",
      "// old\nvariable a { type discrete[2] { x y }; }\nvariable b { type discrete[2] { x, y }; }\n"
      "probability ( a ) { table 0.5 0.5 ; }\nprobability ( b | a ) { table 0.9 0.2 0.1 0.8 ; }\n",
      "<?xml version=\"1.0\"?>\n<BIF VERSION=\"0.3\"><NETWORK><NAME>n</NAME>\n"
      "<VARIABLE TYPE=\"nature\"><NAME>a</NAME><OUTCOME>x</OUTCOME><OUTCOME>y</OUTCOME></VARIABLE>\n"
      "<VARIABLE TYPE=\"nature\"><NAME>b</NAME><OUTCOME>x</OUTCOME><OUTCOME>y</OUTCOME></VARIABLE>\n"
      "<DEFINITION><FOR>a</FOR><TABLE>0.5 0.5</TABLE></DEFINITION>\n"
      "<DEFINITION><FOR>b</FOR><GIVEN>a</GIVEN><TABLE>0.9 0.1 0.2 0.8</TABLE></DEFINITION></NETWORK></BIF>\n",
      "net { }\nnode a { states = ( \"x\" \"y\" ); }\nnode b { states = ( \"x\" \"y\" ); label = \"b\"; }\n"
      "potential ( a ) { data = ( 0.5 0.5 ); }\npotential ( b | a ) { data = ((0.9 0.1)(0.2 0.8)); }\n",
      "BAYES\n3\n2 2 3\n3\n1 0\n2 0 1\n3 0 1 2\n2 0.5 0.5\n4 0.9 0.1 0.2 0.8\n12\n"
      "0.2 0.3 0.5 1 0 0 0 1 0 0 0 1\n",
      "MARKOV\n2\n2 3\n2\n2 0 1\n1 1\n6 1 2 3 4 5 6\n3 0.5 1e-3 2\n",
  };
  static const char *const formats[] = {"bif", "bif", "xmlbif", "net", "uai", "uai"};
  static const char marks[] = "{}()[];,|=\"<>/ \n0123456789.e-+#%&abxy";
  const size_t which = in.below(6);
  std::string text = texts[which];
  for (size_t k = 0, n = in.below(5); k < n && !text.empty(); ++k) {
    const size_t at = in.below(text.size());
    switch (in.below(3)) {
      case 0: text[at] = marks[in.below(sizeof marks - 1)]; break;
      case 1: text.erase(at, 1 + in.below(4)); break;
      default: text.insert(at, 1, marks[in.below(sizeof marks - 1)]); break;
    }
  }
  *format = formats[which];
  const std::string name = network_file_name(which);
  if (std::FILE *f = std::fopen(name.c_str(), "wb")) {
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  }
  return name;
}

inline Call plausible(Bytes &in, const std::string &module) {
  Call c;
  c.nlhs = in.below(6) == 0 ? 0 : (module == "factor_normalize" || module == "factor_argmax" || module == "jtree_propagate") ? 1 + in.below(2) : 1;
  auto add = [&](mxArray *a) { c.inputs.emplace_back(a); };
  const size_t n = 1 + in.below(24), m = 1 + in.below(6);
  if (module.rfind("build_", 0) == 0) {  // the map builders, whose names hold _full, _pattern, _split
    std::vector<double> dom, sdom, sizes;
    for (size_t i = 0, k = in.below(5); i < k; ++i) {
      dom.push_back(static_cast<double>(1 + in.below(6)));
      if (in.below(2)) sdom.push_back(dom.back());
    }
    for (size_t i = 0; i < 6; ++i) sizes.push_back(static_cast<double>(1 + in.below(3)));
    add(row_of(in, dom));
    add(row_of(in, sdom));
    add(row_of(in, sizes));
  } else if (module.rfind("factor_", 0) == 0) {
    std::vector<double> dom, sizes, sdom, ssizes;
    const size_t nb = in.below(5);
    for (size_t i = 0; i < nb; ++i) {
      dom.push_back(static_cast<double>(1 + in.below(7)));
      sizes.push_back(static_cast<double>(1 + in.below(3)));
      if (in.below(2)) sdom.push_back(dom.back()), ssizes.push_back(sizes.back());
    }
    add(potential(in, dom, sizes));
    if (module == "factor_reduce") {
      // some of the variables and states within their sizes
      std::vector<double> vars, states;
      for (size_t i = 0; i < sdom.size(); ++i) {
        vars.push_back(sdom[i]);
        states.push_back(static_cast<double>(1 + in.below(static_cast<size_t>(ssizes[i]) + (in.below(8) == 0))));
      }
      add(row_of(in, vars));
      add(row_of(in, states));
    } else if (module == "factor_reorder" || module == "factor_marginal") {
      std::vector<double> order = module == "factor_reorder" ? dom : sdom;
      for (size_t i = order.size(); i > 1; --i) std::swap(order[i - 1], order[in.below(i)]);
      add(row_of(in, order));
      if (module == "factor_marginal" && in.below(2)) {
        static const char *const hows[] = {"sum", "max", "logsumexp", "other"};
        add(in.below(3) ? mxCreateString(hows[in.below(4)]) : numbers(in, 1, 1));
      }
    } else if (module != "factor_normalize" && module != "factor_argmax") {
      // the second record over some of the first's variables (and, for a
      // product, others), in the first's order for factor_product and
      // factor_quotient
      if (module == "factor_multiply")
        for (size_t i = 0, k = in.below(3); i < k; ++i) {
          sdom.push_back(static_cast<double>(1 + in.below(9)));
          ssizes.push_back(static_cast<double>(1 + in.below(3)));
        }
      const bool any_order = module == "factor_multiply" || module == "factor_divide";
      for (size_t i = sdom.size(); i > 1 && any_order; --i) {
        const size_t j = in.below(i);
        std::swap(sdom[i - 1], sdom[j]);
        std::swap(ssizes[i - 1], ssizes[j]);
      }
      add(potential(in, sdom, ssizes));
    }
  } else if (module.rfind("jtree_", 0) == 0) {
    NetParts parts;
    mxArray *net = network_value(in, &parts);
    if (module == "jtree_compile") {
      add(net);
      if (in.below(2)) {
        static const char *const opts[] = {"heuristic", "order", "budget", "other"};
        static const char *const hs[] = {"minfill", "wminfill", "minweight", "minsize", "best", "x"};
        const char *o = opts[in.below(4)];
        add(mxCreateString(o));
        if (std::strcmp(o, "heuristic") == 0) {
          add(mxCreateString(hs[in.below(6)]));
        } else if (std::strcmp(o, "order") == 0) {
          std::vector<double> order;
          for (size_t v = 0; v < parts.sizes.size(); ++v) order.push_back(static_cast<double>(v + 1));
          for (size_t i = order.size(); i > 1; --i) std::swap(order[i - 1], order[in.below(i)]);
          add(row_of(in, order));
        } else {
          add(numbers(in, 1, 1));
        }
      }
    } else {
      add(compiled_tree(in, net, parts));
      const size_t nv = parts.sizes.size();
      if (in.below(4) == 0) {
        mxArray *cell = mxCreateCellMatrix(1, nv + (in.below(12) == 0));
        for (size_t v = 0; v < nv; ++v) {
          const size_t what = in.below(4);
          if (what == 1) mxSetCell(cell, v, mxCreateString(in.below(6) ? "s0" : "s7"));
          if (what == 2) mxSetCell(cell, v, numbers(in, 1, static_cast<size_t>(parts.sizes[v]) + (in.below(8) == 0)));
        }
        add(cell);
      } else {
        const size_t k = 1 + in.below(3);
        mxArray *ev = mxCreateDoubleMatrix(k, nv + (in.below(12) == 0), mxREAL);
        for (size_t i = 0; i < mxGetNumberOfElements(ev); ++i)
          mxGetPr(ev)[i] = in.below(2) ? 0.0 : maybe(in, static_cast<double>(1 + in.below(3)));
        add(ev);
      }
      if (module == "jtree_marginal") {
        std::vector<double> vars;
        for (size_t i = 0, q = 1 + in.below(3); i < q; ++i) vars.push_back(static_cast<double>(1 + in.below(nv)));
        add(row_of(in, vars));
      } else if (in.below(2)) {
        add(mxCreateString(in.below(4) ? "max" : "sum"));
      }
    }
  } else if (module.find("_full") != std::string::npos) {
    add(numbers(in, 1, n));
    add(module.rfind("collapse", 0) == 0 ? numbers(in, 1, 1) : numbers(in, 1, m));
    const size_t rows = in.below(4) == 0 ? 1 : m;
    add(map_values(in, rows, in.below(8) == 0 ? 1 : (n + rows - 1) / rows, static_cast<int32_t>(m)));
  } else if (module.find("_pattern") != std::string::npos) {
    add(numbers(in, 1, n));
    add(module.rfind("collapse", 0) == 0 ? numbers(in, 1, 1) : numbers(in, 1, m));
    add(map_values(in, 1, in.below(4), static_cast<int32_t>(n)));
  } else if (module.find("_split") != std::string::npos) {
    add(numbers(in, 1, n));
    add(module.rfind("collapse", 0) == 0 ? numbers(in, 1, 1) : numbers(in, 1, m));
    const char *names[] = {"small", "diff"};
    mxArray *s = mxCreateStructMatrix(1, 1, 2, names);
    mxSetField(s, 0, "small", map_values(in, 1, in.below(m + 1), static_cast<int32_t>(n)));
    mxSetField(s, 0, "diff", map_values(in, 1, in.below(4), static_cast<int32_t>(n)));
    add(s);
  } else if (module == "offset_to_coords" || module == "coords_to_offset") {
    std::vector<double> sizes;
    size_t cells = 1;
    for (size_t i = 0, k = in.below(4); i < k; ++i) {
      sizes.push_back(static_cast<double>(1 + in.below(4)));
      cells *= static_cast<size_t>(sizes.back());
    }
    add(row_of(in, sizes));
    if (module == "offset_to_coords") {
      mxArray *ix = mxCreateDoubleMatrix(1, in.below(6), mxREAL);
      for (size_t i = 0; i < mxGetNumberOfElements(ix); ++i) mxGetPr(ix)[i] = maybe(in, 1.0 + in.below(cells));
      add(ix);
    } else {
      const size_t rows = in.below(5), cols = sizes.size() + (in.below(8) == 0);
      mxArray *sub = mxCreateDoubleMatrix(rows, cols, mxREAL);
      for (size_t j = 0; j < cols; ++j)
        for (size_t r = 0; r < rows; ++r)
          mxGetPr(sub)[r + rows * j] = maybe(in, 1.0 + in.below(j < sizes.size() ? static_cast<size_t>(sizes[j]) : 3));
      add(sub);
    }
  } else if (module == "network_sample" || module == "network_write") {
    add(network_value(in));
    if (module == "network_sample") {
      add(mxCreateDoubleScalar(in.below(8) ? static_cast<double>(in.below(40)) : in.number()));
      if (in.below(2)) add(mxCreateDoubleScalar(in.below(8) ? static_cast<double>(in.byte()) : in.number()));
    } else {
      static const char *const exts[] = {".bif", ".uai", ".UAI", ".txt"};
      add(mxCreateString(scratch_file(exts[in.below(4)]).c_str()));
      if (in.below(4) == 0) {
        add(mxCreateString(in.below(4) ? "format" : "form"));
        add(mxCreateString(in.below(2) ? "uai" : in.below(2) ? "bif" : "xml"));
      }
    }
  } else if (module == "network_read") {
    const char *format = "";
    add(mxCreateString(network_file(in, &format).c_str()));
    if (in.below(3) == 0) {
      add(mxCreateString(in.below(4) ? "format" : "evidence"));
      add(mxCreateString(in.below(4) ? format : "dsl"));
    }
  } else {
    add(numbers(in, in.below(3), 1 + in.below(4)));
  }
  // now and then one argument is replaced by anything at all
  if (!c.inputs.empty() && in.below(6) == 0) c.inputs[in.below(c.inputs.size())].reset(argument(in));
  return c;
}

// Every module the build makes.
inline const std::vector<std::string> &modules() {
  static const std::vector<std::string> names = {POTABLE_MODULE_NAMES};
  return names;
}

// What a call may end in: a result, or an error that names its module,
// with warnings that name it too.
inline bool acceptable(const std::string &module, const mexhost::CallResult &r, std::string *why) {
  if (!r.inputs_intact) return *why = "an input was changed", false;
  // Warnings name their module, and the table modules give each at most once
  // (the Lambert W ones warn per element).
  if (module.rfind("omega", 0) != 0 && POTABLE_HOST_HAS_IDENTIFIERS) {
    for (size_t i = 0; i < r.warnings.size(); ++i) {
      const std::string &id = r.warnings[i].id;
      if (id.rfind("potable:" + module + ":", 0) != 0) return *why = "warning id '" + id + "'", false;
      for (size_t j = 0; j < i; ++j)
        if (r.warnings[j].id == id) return *why = "warning '" + id + "' twice in one call", false;
    }
  }
  if (!r.failed) return true;
  if (r.error_id == "mexhost:outOfMemory") return true;  // a valid but huge result
  if (r.error_id.rfind("mexhost:", 0) == 0) return *why = r.error_id + ": " + r.error_text, false;
  const bool omega = module.rfind("omega", 0) == 0;
  // (a host without identifiers: the message alone)
  if (r.error_id.rfind("potable:" + module + ":", 0) == 0 || (omega && r.error_id.empty()) ||
      (!POTABLE_HOST_HAS_IDENTIFIERS && r.error_id.empty() && !r.error_text.empty()))
    return true;
  return *why = "error id '" + r.error_id + "' (" + r.error_text + ")", false;
}

}  // namespace fuzz

#endif
