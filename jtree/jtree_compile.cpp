// SPDX-License-Identifier: BSD-3-Clause
// jt = jtree_compile(net, name, value, ...): a network compiled once into
// a junction tree with its prior clique tables, its cliques and their
// parents.  The network is checked whole before any memory is taken.
#include "host/heap.h"
#include "jtree/compile.h"
#include "jtree/gateway.h"
#include "memory.h"
#include "potential/records.h"

using namespace potable;
using namespace potable::jtree;

namespace {
// Positions in prhs. in_options is also the number of arguments before the first option, which is
// why options_of subtracts it from nrhs.
enum { in_net, in_options };
// The checks in this file count on fail not returning: the lines after a check use the value it
// tested without a second look.
const Gate gate("jtree_compile");

// The network's parts, checked: sizes, names and states agree, and every
// factor is a record over known variables of the right sizes.
struct NetIn {
  // scope_total adds up the domain lengths of the factors, so that mexFunction can take one block
  // for every scope at once.
  size_t n = 0, m = 0, scope_total = 0;
  // These pointers borrow from the network argument and own nothing. They hold for the length of
  // the call.
  const double *sizes = nullptr;
  const mxArray *names = nullptr, *states = nullptr, *factors = nullptr;
};

// The result is non-null, so callers may use it straight away.
const mxArray *net_field(const mxArray *net, const char *name) {
  const mxArray *f = mxGetField(net, 0, name);
  if (!f) gate.fail("badNetwork", "the network has no field '%s'; expected a network value (kind, names, states, sizes, factors)", name);
  return f;
}

// Sizes are read first because their count n is what names, states and factor domains are measured
// against. The first fault found ends the call, and since nothing has been allocated yet there is
// nothing to release.
NetIn network_of(const mxArray *net) {
  if (!is_struct(net) || mxGetNumberOfElements(net) != 1) {
    char d[96];
    gate.fail("badNetwork", "the network must be a 1x1 struct (a network value), got a %s", describe(net, d, sizeof d));
  }
  NetIn r;
  char kind[16];
  const mxArray *k = net_field(net, "kind");
  // The kind is checked but not kept: both kinds go through the same compilation from here on.
  if (!short_text(k, kind, sizeof kind) || (std::strcmp(kind, "bayes") != 0 && std::strcmp(kind, "markov") != 0))
    gate.fail("badNetwork", "the network's kind must be \"bayes\" or \"markov\"");
  r.names = net_field(net, "names");
  r.states = net_field(net, "states");
  const mxArray *sizes = net_field(net, "sizes");
  r.factors = net_field(net, "factors");
  r.sizes = gate.real_double(sizes, "the network's sizes");
  r.n = static_cast<size_t>(mxGetNumberOfElements(sizes));
  if (r.n == 0) gate.fail("badNetwork", "the network has no variables");
  // The cap keeps the later casts of n to int32_t exact; the factor count m has the same cap
  // below.
  if (r.n > static_cast<size_t>(int32_max) / 4) gate.fail("badNetwork", "the network has too many variables");
  if (mxGetClassID(r.names) != mxCELL_CLASS || mxGetNumberOfElements(r.names) != r.n)
    gate.fail("badNetwork", "the network's names must be a cell of %zu names, one per entry of its sizes", r.n);
  if (mxGetClassID(r.states) != mxCELL_CLASS || mxGetNumberOfElements(r.states) != r.n)
    gate.fail("badNetwork", "the network's states must be a cell of %zu state lists, one per entry of its sizes", r.n);
  for (size_t v = 0; v < r.n; ++v) {
    const double s = r.sizes[v];
    // Written as a negated range so that NaN, which fails every comparison, is refused too.
    // Passing it also makes the casts of s to size_t and int32_t exact.
    if (!(s >= 1 && s <= int32_max && s == std::floor(s)))
      gate.fail("badSize", "size %s of variable %zu is not a whole state count of at least 1", shown(s).text, v + 1);
    const mxArray *name = mxGetCell(r.names, static_cast<mwIndex>(v));
    if (!name || !is_char(name)) gate.fail("badNetwork", "name %zu of the network is not a char row", v + 1);
    const mxArray *st = mxGetCell(r.states, static_cast<mwIndex>(v));
    if (!st || mxGetClassID(st) != mxCELL_CLASS || mxGetNumberOfElements(st) != static_cast<size_t>(s))
      gate.fail("badNetwork", "the states of variable %zu must be a cell of its %s names", v + 1, shown(s).text);
  }
  if (mxGetClassID(r.factors) != mxCELL_CLASS)
    gate.fail("badNetwork", "the network's factors must be a cell of potential records");
  // An empty cell is accepted: m is then 0 and the loop over factors does not run.
  r.m = static_cast<size_t>(mxGetNumberOfElements(r.factors));
  if (r.m > static_cast<size_t>(int32_max) / 4) gate.fail("badNetwork", "the network has too many factors");
  for (size_t f = 0; f < r.m; ++f) {
    char what[48];
    std::snprintf(what, sizeof what, "factor %zu", f + 1);
    const mxArray *rec = mxGetCell(r.factors, static_cast<mwIndex>(f));
    if (!rec) gate.fail("badNetwork", "%s is empty; expected a potential record", what);
    const PotentialParts fp = factor_record(gate, rec, what);
    check_unique(gate, fp, what);
    for (size_t j = 0; j < fp.n_domain; ++j) {
      const double v = fp.domain[j];
      // Only the upper end is tested here; the index v - 1 below relies on factor_record for whole
      // values of at least 1. This test must come before the size comparison, which reads r.sizes
      // at that index.
      if (v > static_cast<double>(r.n))
        gate.fail("badDomain", "%s lists variable %s, beyond the network's %zu variables", what, shown(v).text, r.n);
      if (fp.sizes[j] != r.sizes[static_cast<size_t>(v) - 1])
        gate.fail("sizeMismatch", "%s gives variable %s %s states but the network %s", what, shown(v).text,
                  shown(fp.sizes[j]).text, shown(r.sizes[static_cast<size_t>(v) - 1]).text);
    }
    // Refuses negative cells, infinities and, through the negation, NaN. Zeros pass.
    for (size_t x = 0; x < fp.n_table; ++x)
      if (!(fp.table[x] >= 0 && fp.table[x] < HUGE_VAL))
        gate.fail("badTable", "cell %zu of %s is %s; expected a finite value >= 0", x + 1, what, shown(fp.table[x]).text);
    r.scope_total += fp.n_domain;
  }
  return r;
}

// order keeps the caller's 1-based doubles, or null when none was given. mexFunction converts them
// to 0-based integers and only then sets opt.order.
struct Options {
  CompileOptions opt;
  const double *order = nullptr;
};

// Pairs are read from left to right, so a repeated name takes its last value. The heuristic and
// order options both write opt.heuristic, and the later one decides it.
Options options_of(int nrhs, const mxArray *prhs[], size_t n) {
  Options o;
  o.opt.budget = default_budget();
  // The network does not count: a call with 4 arguments has 3 after it, so one name lacks its
  // value and the call is refused.
  if ((nrhs - in_options) % 2)
    gate.fail("badOption", "options come in name/value pairs; got %d arguments after the network", nrhs - in_options);
  for (int a = in_options; a < nrhs; a += 2) {
    char name[32], value[32];
    if (!short_text(prhs[a], name, sizeof name))
      gate.fail("badOption", "option %d must be the name of an option (\"heuristic\", \"order\" or \"budget\")",
                (a - in_options) / 2 + 1);
    const mxArray *v = prhs[a + 1];
    if (std::strcmp(name, "heuristic") == 0) {
      // When the text does not fit, value is not to be read; fits therefore guards both the
      // comparison and the error message.
      const bool fits = short_text(v, value, sizeof value);
      // Heuristic::order is left out because it needs a list of variables; the order option is
      // what selects it.
      const Heuristic all[5] = {Heuristic::minfill, Heuristic::wminfill, Heuristic::minweight, Heuristic::minsize,
                                Heuristic::best};
      bool known = false;
      for (Heuristic h : all)
        if (fits && std::strcmp(value, heuristic_name(h)) == 0) o.opt.heuristic = h, known = true;
      if (!known)
        gate.fail("badHeuristic", "the heuristic must be \"minfill\", \"wminfill\", \"minweight\", \"minsize\" or \"best\", got %s",
                  fits ? value : "something else");
    } else if (std::strcmp(name, "order") == 0) {
      const Span<double> s = gate.doubles(v, "the order");
      if (s.n != n)
        gate.fail("badOrder", "the order lists %s; expected every one of the network's %zu variables once",
                  counted(s.n, "variable").text, n);
      for (size_t i = 0; i < n; ++i)
        if (!(s.p[i] >= 1 && s.p[i] <= static_cast<double>(n) && s.p[i] == std::floor(s.p[i])))
          gate.fail("badOrder", "entry %zu of the order is %s; expected a variable index from 1 to %zu", i + 1,
                    shown(s.p[i]).text, n);
      // With n entries, all whole and within 1 to n, the absence of repeats proves a permutation.
      // Comparing pairs takes no memory but up to n(n-1)/2 steps, 499500 for 1000 variables.
      for (size_t i = 0; i < n; ++i)  // a repeat means some variable is missing
        for (size_t j = 0; j < i; ++j)
          if (s.p[i] == s.p[j])
            gate.fail("badOrder", "the order lists variable %s twice (entries %zu and %zu)", shown(s.p[i]).text, j + 1,
                      i + 1);
      o.order = s.p;
      o.opt.heuristic = Heuristic::order;
    } else if (std::strcmp(name, "budget") == 0) {
      // The tests run in this order so that mxGetScalar reads one real double. NaN is refused by
      // the negated comparison, while Inf passes.
      if (!is_real_double(v) || mxGetNumberOfElements(v) != 1 || !(mxGetScalar(v) > 0))
        gate.fail("badBudget", "the budget must be a positive number of bytes");
      o.opt.budget = mxGetScalar(v);
    } else {
      gate.fail("badOption", "unknown option \"%s\"; expected \"heuristic\", \"order\" or \"budget\"", name);
    }
  }
  return o;
}

// The new array belongs to the caller, which hands it to the result struct through mxSetField.
mxArray *scalar(double v) {
  mxArray *a = mxCreateDoubleMatrix(1, 1, mxREAL);
  *mxGetPr(a) = v;
  return a;
}

// The human-readable numbers of a budget message.
struct Bytes {
  // The text travels inside the value, so two results can appear in one message without sharing a
  // buffer, and each lasts until the fail call is done.
  char text[32];
};
// Units are powers of 1024: 1610612736 gives "1.50 GiB", 1572864 gives "1.5 MiB", and 1000000
// stays "1000000 bytes".
Bytes in_bytes(double b) {
  Bytes r;
  if (b >= 1073741824.0)
    std::snprintf(r.text, sizeof r.text, "%.2f GiB", b / 1073741824.0);
  else if (b >= 1048576.0)
    std::snprintf(r.text, sizeof r.text, "%.1f MiB", b / 1048576.0);
  else
    std::snprintf(r.text, sizeof r.text, "%.0f bytes", b);
  return r;
}
}  // namespace

// Checks the arguments, packs the network into 0-based integer arrays, has compile_tree fill a
// plan and the prior, then unpacks the plan into a 1-based struct. Packing repeats no checks, so
// it must follow network_of and options_of.
void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
  if (nlhs > 1) gate.fail("nargout", "returns 1 output, %d were requested", nlhs);
  if (nrhs < 1) gate.fail("nargin", "takes the network and name/value options, got no input");
  const NetIn net = network_of(prhs[in_net]);
  const Options o = options_of(nrhs, prhs, net.n);

  // the kernel's network: every part checked above
  const size_t n = net.n, m = net.m;
  // One block holds five arrays, with the pointers first so that they are aligned. For n = 3, m =
  // 2 and scope_total = 4 that is 2 pointers and 3 + 3 + 4 + 3 = 13 integers. Room for an order is
  // taken even if none was given.
  const size_t bytes = sizeof(int32_t) * (n + m + 1 + net.scope_total + n) + sizeof(double *) * m;
  void *block = heap_get(bytes ? bytes : 1);
  if (!block) gate.fail("outOfMemory", "no memory for the network's %s", counted(m, "factor").text);
  const double **tables = static_cast<const double **>(block);
  int32_t *sizes = reinterpret_cast<int32_t *>(tables + m);
  int32_t *scope_start = sizes + n;
  int32_t *scope = scope_start + m + 1;
  int32_t *order = scope + net.scope_total;
  for (size_t v = 0; v < n; ++v) sizes[v] = static_cast<int32_t>(net.sizes[v]);
  // Factor f's variables lie in scope from scope_start[f] up to, not including, scope_start[f +
  // 1]. Domains [1 2] and [2 3] give scope_start 0, 2, 4 and scope 0, 1, 1, 2.
  scope_start[0] = 0;
  for (size_t f = 0; f < m; ++f) {
    const mxArray *rec = mxGetCell(net.factors, static_cast<mwIndex>(f));
    const mxArray *d = mxGetField(rec, 0, "domain");
    const double *dom = mxGetPr(d);
    const size_t nd = static_cast<size_t>(mxGetNumberOfElements(d));
    for (size_t j = 0; j < nd; ++j) scope[scope_start[f] + j] = static_cast<int32_t>(dom[j]) - 1;
    scope_start[f + 1] = scope_start[f] + static_cast<int32_t>(nd);
    // The tables are not copied; the kernel reads the caller's cells in place.
    tables[f] = mxGetPr(mxGetField(rec, 0, "T"));
  }
  CompileOptions opt = o.opt;
  if (o.order) {
    for (size_t i = 0; i < n; ++i) order[i] = static_cast<int32_t>(o.order[i]) - 1;
    opt.order = order;
  }
  Network kn;
  kn.n = static_cast<int32_t>(n);
  kn.sizes = sizes;
  kn.m = static_cast<int32_t>(m);
  kn.scope_start = scope_start;
  kn.scope = scope;
  kn.table = tables;

  TreeSummary sum;
  // the plan only shapes the value's cliques and parents: the call's heap
  int32_t *plan = nullptr;
  mxArray *prior = nullptr;
  // compile_tree calls back with the lengths it needs, and the callback allocates both outputs.
  // Capturing by reference leaves plan and prior visible here for cleanup. The prior is created
  // only once the plan has its memory, and it is a MATLAB array from the start, so the tables can
  // become the result without a copy.
  const CompileStatus s = compile_tree(kn, opt, &sum, [&](size_t plan_len, size_t cells) {
    plan = static_cast<int32_t *>(heap_get(plan_len * sizeof(int32_t)));
    if (!plan) return TreeOut{nullptr, nullptr};
    prior = new_result(mxDOUBLE_CLASS, cells, 1, Fill::written);
    return TreeOut{plan, result_doubles(prior)};
  });
  // From here on the pointers in kn and opt.order are dead; only sum, s and opt.budget are read
  // below.
  heap_free(block);
  // Release everything before fail, which does not come back. prior is still null if the callback
  // did not get as far as creating it.
  if (s.code != CompileStatus::ok) {
    heap_free(plan);
    if (prior) mxDestroyArray(prior);
    if (s.code == CompileStatus::budget)
      gate.fail("budget", "the tree needs %s (%lld clique cells, with one propagation's work tables) but the budget is %s",
                in_bytes(sum.need).text, static_cast<long long>(sum.total_cells), in_bytes(opt.budget).text);
    if (s.code == CompileStatus::too_many_cells)
      gate.fail("tooManyCells", "the %s triangulation gives a clique of %s cells, beyond %d",
                heuristic_name(sum.used), shown(s.cells).text, int32_max);
    // Any status other than the two above is reported as a lack of memory.
    gate.fail("outOfMemory", "no memory to compile a network of %s", counted(n, "variable").text);
  }

  // the compiled value: the plan's facts, each once
  Plan p;
  // Opens the flat plan as p; the plan is kept until p has been read for the last time.
  read_plan(plan, sum.plan_len, static_cast<size_t>(sum.total_cells), &p);
  mxArray *cliques = mxCreateCellMatrix(1, static_cast<mwSize>(p.c));
  mxArray *parent = mxCreateDoubleMatrix(1, static_cast<mwSize>(p.c), mxREAL);
  for (int32_t k = 0; k < p.c; ++k) {
    // Clique k owns vars from start[k] up to, not including, start[k + 1]. Variables and parents
    // gain 1 because MATLAB counts from 1.
    const int32_t d = p.start[k + 1] - p.start[k];
    mxArray *row = mxCreateDoubleMatrix(1, static_cast<mwSize>(d), mxREAL);
    double *r = mxGetPr(row);
    for (int32_t j = 0; j < d; ++j) r[j] = p.vars[p.start[k] + j] + 1.0;
    // The cell takes over row itself, so it must not be destroyed here.
    mxSetCell(cliques, static_cast<mwIndex>(k), row);
    mxGetPr(parent)[k] = p.parent[k] + 1.0;
  }
  // tree_of looks up sizes, cliques, parent, prior, names and states by these exact names, so a
  // change here needs the same change there. The count passed to mxCreateStructMatrix must match
  // the list.
  static const char *fields[] = {"names", "states", "sizes", "cliques", "parent", "treewidth", "total_cells",
                                 "largest_clique", "bytes", "heuristic", "prior"};
  mxArray *jt = mxCreateStructMatrix(1, 1, 11, fields);
  // Copied because mxSetField takes ownership of what it is given, and the inputs belong to the
  // caller.
  mxSetField(jt, 0, "names", mxDuplicateArray(net.names));
  mxSetField(jt, 0, "states", mxDuplicateArray(net.states));
  mxArray *sz = mxCreateDoubleMatrix(1, static_cast<mwSize>(n), mxREAL);
  // Stored as a row whatever the orientation of the input.
  std::memcpy(mxGetPr(sz), net.sizes, n * sizeof(double));
  mxSetField(jt, 0, "sizes", sz);
  mxSetField(jt, 0, "cliques", cliques);
  mxSetField(jt, 0, "parent", parent);
  mxSetField(jt, 0, "treewidth", scalar(sum.treewidth));
  mxSetField(jt, 0, "total_cells", scalar(static_cast<double>(sum.total_cells)));
  mxSetField(jt, 0, "largest_clique", scalar(static_cast<double>(sum.largest_clique)));
  mxSetField(jt, 0, "bytes", scalar(sum.bytes));
  mxSetField(jt, 0, "heuristic", mxCreateString(heuristic_name(sum.used)));
  mxSetField(jt, 0, "prior", prior);
  heap_free(plan);
  plhs[0] = jt;
}
