// SPDX-License-Identifier: BSD-3-Clause
// Compiling a network into a junction tree, host-free: the moral graph
// (every factor's scope made a clique, which for a Bayesian network marries
// each variable's parents), a greedy elimination order by a named
// heuristic or the caller's, the maximal cliques of that triangulation, a
// maximum spanning tree on separator size (a forest for a network in
// several parts), each factor assigned to the smallest clique holding its
// variables, and the prior clique tables (the product of the assigned
// factors, matched by variable whatever a table's variable order).
#ifndef POTABLE_JTREE_COMPILE_H
#define POTABLE_JTREE_COMPILE_H

#include "host/heap.h"
#include "jtree/plan.h"
#include "tables/counts.h"
#include "tables/odometer.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace potable {
namespace jtree {

enum class Heuristic { minfill, wminfill, minweight, minsize, best, order };

inline const char *heuristic_name(Heuristic h) {
  switch (h) {
    case Heuristic::minfill: return "minfill";
    case Heuristic::wminfill: return "wminfill";
    case Heuristic::minweight: return "minweight";
    case Heuristic::minsize: return "minsize";
    case Heuristic::best: return "best";
    default: return "order";
  }
}

// A network as the compiler takes it, checked by the caller: n variables
// of sizes[v] >= 1 states, m factors, factor f over the variables
// scope[scope_start[f] .. scope_start[f+1]) (0-based, each once, in the
// order of its table, first fastest) with table[f] its cells.
struct Network {
  int32_t n = 0;
  const int32_t *sizes = nullptr;
  int32_t m = 0;
  const int32_t *scope_start = nullptr;
  const int32_t *scope = nullptr;
  const double *const *table = nullptr;
};

// "best" tries each heuristic once, and on trees of best_restart_cells and
// more again with ties broken best_restarts other ways.
constexpr uint64_t best_restarts = 128;
constexpr double best_restart_cells = 1e6;

struct CompileOptions {
  Heuristic heuristic = Heuristic::minfill;
  const int32_t *order = nullptr;  // Heuristic::order: a permutation of the n variables, 0-based
  double budget = 0;               // bytes; 0 for none
};

// What the compiled value reports.
struct TreeSummary {
  int32_t cliques = 0, treewidth = 0;
  int64_t total_cells = 0, largest_clique = 0, separator_cells = 0;
  double need = 0;     // bytes a compiled tree and one propagation hold
  double bytes = 0;    // bytes of the compiled value's tables, cliques and parents
  Heuristic used = Heuristic::minfill;
  size_t plan_len = 0;
};

struct CompileStatus {
  enum Code { ok, too_many_cells, budget, out_of_memory } code = ok;
  double cells = 0;  // too_many_cells: the largest clique's cells
};

// The output arrays, asked for once the tree is known and fits the budget.
struct TreeOut {
  int32_t *plan;
  double *prior;
};

namespace detail {

using Word = uint64_t;

// Bits set in w, in plain arithmetic: the builtin is a library call
// wherever the build may not assume the processor's instruction.
inline int popcount(Word w) {
  w -= (w >> 1) & 0x5555555555555555ULL;
  w = (w & 0x3333333333333333ULL) + ((w >> 2) & 0x3333333333333333ULL);
  w = (w + (w >> 4)) & 0x0f0f0f0f0f0f0f0fULL;
  return static_cast<int>((w * 0x0101010101010101ULL) >> 56);
}

// A greedy elimination over the moral graph's bitsets.  adj holds n rows
// of W words; it is consumed.
struct Eliminator {
  int32_t n = 0;
  size_t W = 0;
  const int32_t *sizes = nullptr;
  Word *adj = nullptr;      // n x W
  Word *alive = nullptr;    // W
  Word *dirty = nullptr;    // W
  double *key1 = nullptr, *key2 = nullptr;  // n scores
  uint64_t *rank = nullptr;                  // n tie-breaking ranks of a restart
  bool ranked = false;                       // ties by rank (a restart), else by key2 and index
  int32_t *heap = nullptr, *pos = nullptr;   // the live variables by score, each one's place
  int32_t size = 0;

  bool before(int32_t a, int32_t b) const {
    if (key1[a] != key1[b]) return key1[a] < key1[b];
    if (ranked) return rank[a] != rank[b] ? rank[a] < rank[b] : a < b;
    if (key2[a] != key2[b]) return key2[a] < key2[b];
    return a < b;
  }
  void place(int32_t i, int32_t v) {
    heap[i] = v;
    pos[v] = i;
  }
  void sift_up(int32_t i) {
    const int32_t v = heap[i];
    while (i > 0 && before(v, heap[(i - 1) / 2])) {
      place(i, heap[(i - 1) / 2]);
      i = (i - 1) / 2;
    }
    place(i, v);
  }
  void sift_down(int32_t i) {
    const int32_t v = heap[i];
    for (;;) {
      int32_t c = 2 * i + 1;
      if (c >= size) break;
      if (c + 1 < size && before(heap[c + 1], heap[c])) ++c;
      if (!before(heap[c], v)) break;
      place(i, heap[c]);
      i = c;
    }
    place(i, v);
  }
  // v's score changed: its place again
  void rescored(int32_t v) {
    sift_up(pos[v]);
    sift_down(pos[v]);
  }
  int32_t pop() {
    const int32_t v = heap[0];
    --size;
    if (size > 0) {
      place(0, heap[size]);
      sift_down(0);
    }
    return v;
  }

  bool has(const Word *row, int32_t v) const { return (row[v >> 6] >> (v & 63)) & 1; }

  double weight(int32_t v) const {
    double w = sizes[v];
    const Word *row = adj + static_cast<size_t>(v) * W;
    for (size_t i = 0; i < W; ++i)
      for (Word b = row[i]; b; b &= b - 1) w *= sizes[static_cast<int32_t>(i * 64 + __builtin_ctzll(b))];
    return w;
  }

  // The edges elimination of v adds, counted (weighted: the product of the
  // two ends' state counts each).
  double fill(int32_t v, bool weighted) const {
    const Word *row = adj + static_cast<size_t>(v) * W;
    double f = 0;
    for (size_t i = 0; i < W; ++i)
      for (Word b = row[i]; b; b &= b - 1) {
        const int32_t u = static_cast<int32_t>(i * 64 + __builtin_ctzll(b));
        const Word *ru = adj + static_cast<size_t>(u) * W;
        if (!weighted) {
          int missing = 0;
          for (size_t j = 0; j < W; ++j) missing += popcount(row[j] & ~ru[j]);
          f += missing - 1;  // u itself is in row but not in ru
        } else {
          for (size_t j = 0; j < W; ++j)
            for (Word x = row[j] & ~ru[j]; x; x &= x - 1) {
              const int32_t w = static_cast<int32_t>(j * 64 + __builtin_ctzll(x));
              if (w != u) f += static_cast<double>(sizes[u]) * sizes[w];
            }
        }
      }
    return f / 2;
  }

  int degree(int32_t v) const {
    const Word *row = adj + static_cast<size_t>(v) * W;
    int d = 0;
    for (size_t i = 0; i < W; ++i) d += popcount(row[i]);
    return d;
  }

  void score(int32_t v, Heuristic h) {
    switch (h) {
      case Heuristic::minfill: key1[v] = fill(v, false); key2[v] = weight(v); break;
      case Heuristic::wminfill: key1[v] = fill(v, true); key2[v] = weight(v); break;
      case Heuristic::minweight: key1[v] = weight(v); key2[v] = fill(v, false); break;
      default: key1[v] = degree(v); key2[v] = weight(v); break;
    }
  }

  // Removes v, joining its neighbours; marks whose scores changed.
  void eliminate(int32_t v) {
    Word *row = adj + static_cast<size_t>(v) * W;
    std::memset(dirty, 0, W * sizeof(Word));
    for (size_t i = 0; i < W; ++i)
      for (Word b = row[i]; b; b &= b - 1) {
        const int32_t u = static_cast<int32_t>(i * 64 + __builtin_ctzll(b));
        Word *ru = adj + static_cast<size_t>(u) * W;
        for (size_t j = 0; j < W; ++j) ru[j] |= row[j];
        ru[u >> 6] &= ~(Word{1} << (u & 63));
        ru[v >> 6] &= ~(Word{1} << (v & 63));
      }
    for (size_t i = 0; i < W; ++i)
      for (Word b = row[i]; b; b &= b - 1) {
        const int32_t u = static_cast<int32_t>(i * 64 + __builtin_ctzll(b));
        const Word *ru = adj + static_cast<size_t>(u) * W;
        for (size_t j = 0; j < W; ++j) dirty[j] |= ru[j];
        dirty[u >> 6] |= Word{1} << (u & 63);
      }
    alive[v >> 6] &= ~(Word{1} << (v & 63));
    for (size_t j = 0; j < W; ++j) dirty[j] &= alive[j];
  }
};

// Words of the bitsets over n variables.
inline size_t words_of(int32_t n) { return (static_cast<size_t>(n) + 63) / 64; }

// The moral graph into adj (n x W words, zeroed here).
inline void moral_graph(const Network &net, size_t W, Word *adj) {
  std::memset(adj, 0, static_cast<size_t>(net.n) * W * sizeof(Word));
  for (int32_t f = 0; f < net.m; ++f)
    for (int32_t a = net.scope_start[f]; a < net.scope_start[f + 1]; ++a)
      for (int32_t b = net.scope_start[f]; b < net.scope_start[f + 1]; ++b) {
        const int32_t u = net.scope[a], w = net.scope[b];
        if (u != w) adj[static_cast<size_t>(u) * W + (w >> 6)] |= Word{1} << (w & 63);
      }
}

// One triangulation: the maximal cliques as bitsets (rows of cliques,
// which has room for n), their cells, and the order.
struct Triangulation {
  int32_t c = 0;
  double total = 0, largest = 0;
};

// Eliminates every variable (by heuristic h, or in the given order) on a
// fresh copy of the moral graph; the maximal cliques go to cliques
// (n x W), their cells to cells.
// A well-mixed 64-bit hash (splitmix64's finaliser), for tie-breaking.
inline uint64_t mixed(uint64_t x) {
  x += 0x9e3779b97f4a7c15ULL;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
  return x ^ (x >> 31);
}

// seed 0 breaks a tie on the heuristic's score by its second key, then the
// lower index; any other seed by a hash of the seed and the variable.
inline Triangulation triangulate(Eliminator &e, const Word *moral, Heuristic h, const int32_t *order, Word *cliques,
                                 double *cells, Word *cand, uint64_t seed = 0) {
  const int32_t n = e.n;
  const size_t W = e.W;
  std::memcpy(e.adj, moral, static_cast<size_t>(n) * W * sizeof(Word));
  std::memset(e.alive, 0, W * sizeof(Word));
  for (int32_t v = 0; v < n; ++v) e.alive[v >> 6] |= Word{1} << (v & 63);
  if (!order) {
    for (int32_t v = 0; v < n; ++v) e.score(v, h);
    e.ranked = seed != 0;
    if (seed)
      for (int32_t v = 0; v < n; ++v) e.rank[v] = mixed(seed * 1000003u + static_cast<uint64_t>(v));
    e.size = n;
    for (int32_t v = 0; v < n; ++v) e.place(v, v);
    for (int32_t i = n / 2 - 1; i >= 0; --i) e.sift_down(i);
  }
  Triangulation t;
  for (int32_t step = 0; step < n; ++step) {
    const int32_t best = order ? order[step] : e.pop();
    // the candidate clique: best and its neighbours left
    const Word *row = e.adj + static_cast<size_t>(best) * W;
    std::memcpy(cand, row, W * sizeof(Word));
    cand[best >> 6] |= Word{1} << (best & 63);
    bool maximal = true;
    const size_t bw = static_cast<size_t>(best >> 6);
    const Word bb = Word{1} << (best & 63);
    for (int32_t k = 0; k < t.c && maximal; ++k) {
      const Word *q = cliques + static_cast<size_t>(k) * W;
      if (!(q[bw] & bb)) continue;  // a clique without best holds no candidate
      bool subset = true;
      for (size_t j = 0; j < W && subset; ++j) subset = (cand[j] & ~q[j]) == 0;
      maximal = !subset;
    }
    if (maximal) {
      std::memcpy(cliques + static_cast<size_t>(t.c) * W, cand, W * sizeof(Word));
      const double w = e.weight(best);
      cells[t.c++] = w;
      t.total += w;
      t.largest = std::max(t.largest, w);
    }
    e.eliminate(best);
    if (!order)
      for (size_t j = 0; j < W; ++j)
        for (Word b = e.dirty[j]; b; b &= b - 1) {
          const int32_t v = static_cast<int32_t>(j * 64 + __builtin_ctzll(b));
          e.score(v, h);
          e.rescored(v);
        }
  }
  return t;
}

struct Edge {
  int32_t weight, a, b;
};

inline int32_t find_root(int32_t *up, int32_t x) {
  while (up[x] != x) x = up[x] = up[up[x]];
  return x;
}

}  // namespace detail

// Compiles net with the options.  summary is filled as soon as the tree is
// known (also when it does not fit the budget); make(plan_len, total_cells)
// returns the arrays to write, or {nullptr, nullptr} for none (out of
// memory).
template <class Make>
CompileStatus compile_tree(const Network &net, const CompileOptions &opt, TreeSummary *summary, Make &&make) {
  using namespace detail;
  CompileStatus st;
  const int32_t n = net.n;
  const size_t W = words_of(n);
  const size_t nW = static_cast<size_t>(n) * W;
  // bitsets: moral, adj, two clique sets, candidate, alive, dirty; doubles:
  // key1, key2, two cell lists
  // the bitsets grow with the square of the variables: counted in doubles
  // first, so that no size arithmetic wraps in a 32-bit process
  if ((4.0 * static_cast<double>(n) * static_cast<double>(W) + 3.0 * static_cast<double>(W)) * sizeof(Word) + 64.0 * n >
      static_cast<double>(SIZE_MAX) / 4) {
    st.code = CompileStatus::out_of_memory;
    return st;
  }
  const size_t bytes = (4 * nW + 3 * W) * sizeof(Word) + 4 * static_cast<size_t>(n) * sizeof(double) +
                       static_cast<size_t>(n) * (sizeof(uint64_t) + 2 * sizeof(int32_t));
  void *block = heap_get(bytes);
  if (!block) {
    st.code = CompileStatus::out_of_memory;
    return st;
  }
  Word *moral = static_cast<Word *>(block);
  Eliminator e;
  e.n = n;
  e.W = W;
  e.sizes = net.sizes;
  e.adj = moral + nW;
  Word *cl_a = e.adj + nW, *cl_b = cl_a + nW;
  Word *cand = cl_b + nW;
  e.alive = cand + W;
  e.dirty = e.alive + W;
  e.key1 = reinterpret_cast<double *>(e.dirty + W);
  e.key2 = e.key1 + n;
  double *cells_a = e.key2 + n, *cells_b = cells_a + n;
  e.rank = reinterpret_cast<uint64_t *>(cells_b + n);
  e.heap = reinterpret_cast<int32_t *>(e.rank + n);
  e.pos = e.heap + n;
  moral_graph(net, W, moral);

  Triangulation tri;
  Heuristic used = opt.heuristic;
  if (opt.heuristic == Heuristic::order) {
    tri = triangulate(e, moral, Heuristic::minfill, opt.order, cl_a, cells_a, cand);
  } else if (opt.heuristic != Heuristic::best) {
    tri = triangulate(e, moral, opt.heuristic, nullptr, cl_a, cells_a, cand);
  } else {
    // each heuristic in turn, the smallest total kept (the first on a tie)
    // each heuristic in turn, the smallest total kept (the first on a tie);
    // where that is a tree of 10^6 cells or more, whose propagations cost
    // far more than a compile, each heuristic again with its ties broken
    // best_restarts other ways
    const Heuristic each[4] = {Heuristic::minfill, Heuristic::wminfill, Heuristic::minweight, Heuristic::minsize};
    bool have = false;
    for (uint64_t seed = 0; seed <= best_restarts; ++seed) {
      if (seed == 1 && tri.total < best_restart_cells) break;
      for (Heuristic h : each) {
        const Triangulation t =
            triangulate(e, moral, h, nullptr, have ? cl_b : cl_a, have ? cells_b : cells_a, cand, seed);
        if (!have) {
          tri = t;
          used = h;
          have = true;
        } else if (t.total < tri.total) {
          tri = t;
          used = h;
          std::swap(cl_a, cl_b);
          std::swap(cells_a, cells_b);
        }
      }
    }
  }
  summary->used = used;
  const int32_t c = tri.c;
  summary->cliques = c;
  summary->largest_clique = static_cast<int64_t>(tri.largest);
  if (tri.largest > int32_max) {
    heap_free(block);
    st.code = CompileStatus::too_many_cells;
    st.cells = tri.largest;
    return st;
  }
  const Word *cliques = cl_a;
  const double *ccells = cells_a;
  summary->total_cells = static_cast<int64_t>(tri.total);

  // The tree: Kruskal over the pairs that share a variable, heaviest first,
  // ties to the lower pair of indices; then, per part, the largest clique
  // as its root and the cliques renumbered in breadth-first order from it.
  // the pairs that share a variable, found through each variable's list of
  // cliques (a scan of all pairs grows with the square of the cliques)
  size_t listed = 0;
  for (size_t i = 0; i < static_cast<size_t>(c) * W; ++i) listed += static_cast<size_t>(popcount(cliques[i]));
  int32_t *lists = static_cast<int32_t *>(heap_get(sizeof(int32_t) * (listed + 2 * static_cast<size_t>(n) + static_cast<size_t>(c) + 2)));
  if (!lists) {
    heap_free(block);
    st.code = CompileStatus::out_of_memory;
    return st;
  }
  int32_t *vstart = lists + listed, *stamp = vstart + n + 1;
  for (int32_t v = 0; v <= n; ++v) vstart[v] = 0;
  for (int32_t k = 0; k < c; ++k)
    for (size_t j = 0; j < W; ++j)
      for (Word b = cliques[static_cast<size_t>(k) * W + j]; b; b &= b - 1) ++vstart[j * 64 + __builtin_ctzll(b) + 1];
  for (int32_t v = 0; v < n; ++v) vstart[v + 1] += vstart[v];
  for (int32_t k = 0; k < c; ++k) {
    stamp[k] = -1;
    for (size_t j = 0; j < W; ++j)
      for (Word b = cliques[static_cast<size_t>(k) * W + j]; b; b &= b - 1) {
        const size_t v = j * 64 + __builtin_ctzll(b);
        lists[vstart[v]++] = k;  // vstart[v] now ends v's list; rewound below
      }
  }
  for (int32_t v = n; v > 0; --v) vstart[v] = vstart[v - 1];
  vstart[0] = 0;
  // each pair (a, b), a < b, once: visit(a, b)
  auto each_pair = [&](auto &&visit) {
    for (int32_t k = 0; k < c; ++k) stamp[k] = -1;
    for (int32_t a = 0; a < c; ++a)
      for (size_t j = 0; j < W; ++j)
        for (Word bits = cliques[static_cast<size_t>(a) * W + j]; bits; bits &= bits - 1) {
          const size_t v = j * 64 + __builtin_ctzll(bits);
          for (int32_t i = vstart[v]; i < vstart[v + 1]; ++i) {
            const int32_t b = lists[i];
            if (b > a && stamp[b] != a) {
              stamp[b] = a;
              visit(a, b);
            }
          }
        }
  };
  size_t pairs = 0;
  each_pair([&pairs](int32_t, int32_t) { ++pairs; });
  // edges, union-find, tree adjacency, order, new numbers, parents, homes,
  // vars, factor clique
  if (static_cast<double>(pairs) * sizeof(Edge) + 64.0 * c + 16.0 * n + 4.0 * net.m > static_cast<double>(SIZE_MAX) / 4) {
    heap_free(lists);
    heap_free(block);
    st.code = CompileStatus::out_of_memory;
    return st;
  }
  const size_t tree_bytes = pairs * sizeof(Edge) + static_cast<size_t>(c) * 8 * sizeof(int32_t) +
                            static_cast<size_t>(n) * (sizeof(int32_t) * 2 + 1) +
                            static_cast<size_t>(net.m) * sizeof(int32_t) + 64;
  void *tblock = heap_get(tree_bytes);
  if (!tblock) {
    heap_free(lists);
    heap_free(block);
    st.code = CompileStatus::out_of_memory;
    return st;
  }
  Edge *edges = static_cast<Edge *>(tblock);
  size_t ne = 0;
  each_pair([&](int32_t a, int32_t b) {
    const Word *qa = cliques + static_cast<size_t>(a) * W, *qb = cliques + static_cast<size_t>(b) * W;
    int32_t w = 0;
    for (size_t j = 0; j < W; ++j) w += popcount(qa[j] & qb[j]);
    edges[ne++] = {w, a, b};
  });
  heap_free(lists);
  std::sort(edges, edges + ne, [](const Edge &x, const Edge &y) {
    return x.weight != y.weight ? x.weight > y.weight : (x.a != y.a ? x.a < y.a : x.b < y.b);
  });
  int32_t *up = reinterpret_cast<int32_t *>(edges + ne);
  int32_t *deg = up + c;        // tree neighbours of each clique
  int32_t *first = deg + c;     // c + 1 offsets into nbr
  int32_t *nbr = first + c + 1; // 2(c-1) at most
  int32_t *queue = nbr + 2 * c; // cliques in the new order
  int32_t *renum = queue + c;   // old -> new
  int32_t *home = renum + c;    // n
  int32_t *var_order = home + n;  // n, scratch for homes
  int32_t *fclique = var_order + n;  // m
  for (int32_t k = 0; k < c; ++k) up[k] = k, deg[k] = 0;
  // the chosen edges, kept at the front of edges
  size_t kept = 0;
  for (size_t i = 0; i < ne; ++i) {
    const int32_t ra = find_root(up, edges[i].a), rb = find_root(up, edges[i].b);
    if (ra == rb) continue;
    up[ra] = rb;
    edges[kept++] = edges[i];
    ++deg[edges[i].a];
    ++deg[edges[i].b];
  }
  first[0] = 0;
  for (int32_t k = 0; k < c; ++k) first[k + 1] = first[k] + deg[k], deg[k] = 0;
  for (size_t i = 0; i < kept; ++i) {
    nbr[first[edges[i].a] + deg[edges[i].a]++] = edges[i].b;
    nbr[first[edges[i].b] + deg[edges[i].b]++] = edges[i].a;
  }
  int32_t *parent_old = up;  // reused: parent by old number
  for (int32_t k = 0; k < c; ++k) renum[k] = -1;
  int32_t placed = 0;
  // parts in the order of their lowest clique; each rooted at its largest
  for (int32_t k = 0; k < c; ++k) {
    if (renum[k] >= 0) continue;
    // find the part's largest clique by a walk from k (marking with -2)
    int32_t head = placed, tail = placed;
    queue[tail++] = k;
    renum[k] = -2;
    int32_t root = k;
    while (head < tail) {
      const int32_t x = queue[head++];
      if (ccells[x] > ccells[root] || (ccells[x] == ccells[root] && x < root)) root = x;
      for (int32_t j = first[x]; j < first[x + 1]; ++j)
        if (renum[nbr[j]] == -1) renum[nbr[j]] = -2, queue[tail++] = nbr[j];
    }
    // breadth first from the root
    head = tail = placed;
    queue[tail++] = root;
    renum[root] = placed;
    parent_old[root] = -1;
    while (head < tail) {
      const int32_t x = queue[head++];
      for (int32_t j = first[x]; j < first[x + 1]; ++j)
        if (renum[nbr[j]] == -2) {
          renum[nbr[j]] = tail;
          parent_old[nbr[j]] = x;
          queue[tail++] = nbr[j];
        }
    }
    placed = tail;
  }

  // sizes of the plan and the separators
  int64_t clique_vars = 0, sep_cells = 0;
  int32_t width = 0;
  for (int32_t k = 0; k < c; ++k) {
    const Word *q = cliques + static_cast<size_t>(k) * W;
    int32_t d = 0;
    for (size_t j = 0; j < W; ++j) d += popcount(q[j]);
    clique_vars += d;
    width = std::max(width, d - 1);
    if (parent_old[k] >= 0) {
      const Word *p = cliques + static_cast<size_t>(parent_old[k]) * W;
      double s = 1;
      for (size_t j = 0; j < W; ++j)
        for (Word b = q[j] & p[j]; b; b &= b - 1) s *= net.sizes[j * 64 + __builtin_ctzll(b)];
      sep_cells += static_cast<int64_t>(s);
    }
  }
  summary->treewidth = width;
  summary->separator_cells = sep_cells;
  summary->plan_len = plan_length(n, c, clique_vars);
  summary->bytes = 8.0 * static_cast<double>(tri.total + clique_vars + c);
  // a propagation holds the work tables and two buffers per separator
  summary->need = summary->bytes + 8.0 * static_cast<double>(tri.total) + 16.0 * static_cast<double>(sep_cells);
  if (opt.budget > 0 && summary->need > opt.budget) {
    heap_free(tblock);
    heap_free(block);
    st.code = CompileStatus::budget;
    return st;
  }

  // homes: the clique of fewest cells holding each variable (ties to the
  // lower new number), and each factor's clique the same way
  for (int32_t v = 0; v < n; ++v) home[v] = -1;
  for (int32_t k = 0; k < c; ++k) {
    const Word *q = cliques + static_cast<size_t>(k) * W;
    for (size_t j = 0; j < W; ++j)
      for (Word b = q[j]; b; b &= b - 1) {
        const int32_t v = static_cast<int32_t>(j * 64 + __builtin_ctzll(b));
        const int32_t h = home[v];
        if (h < 0 || ccells[k] < ccells[h] || (ccells[k] == ccells[h] && renum[k] < renum[h])) home[v] = k;
      }
  }
  for (int32_t f = 0; f < net.m; ++f) {
    int32_t best = -1;
    for (int32_t k = 0; k < c; ++k) {
      const Word *q = cliques + static_cast<size_t>(k) * W;
      bool holds = true;
      for (int32_t a = net.scope_start[f]; a < net.scope_start[f + 1] && holds; ++a)
        holds = (q[net.scope[a] >> 6] >> (net.scope[a] & 63)) & 1;
      if (holds && (best < 0 || ccells[k] < ccells[best] || (ccells[k] == ccells[best] && renum[k] < renum[best])))
        best = k;
    }
    fclique[f] = best;  // a clique of the moral graph lies in some maximal clique
  }

  const TreeOut out = make(summary->plan_len, static_cast<size_t>(tri.total));
  if (!out.plan || !out.prior) {
    heap_free(tblock);
    heap_free(block);
    st.code = CompileStatus::out_of_memory;
    return st;
  }
  // the plan, in the new numbering
  int32_t *plan = out.plan;
  plan[0] = plan_tag;
  plan[1] = n;
  plan[2] = c;
  plan[3] = static_cast<int32_t>(summary->plan_len);
  int32_t *sizes = plan + plan_header;
  int32_t *start = sizes + n;
  int32_t *vars = start + c + 1;
  int32_t *parent = vars + clique_vars;
  int32_t *homes = parent + c;
  std::memcpy(sizes, net.sizes, static_cast<size_t>(n) * sizeof(int32_t));
  start[0] = 0;
  for (int32_t k = 0; k < c; ++k) {
    const int32_t old = queue[k];
    const Word *q = cliques + static_cast<size_t>(old) * W;
    int32_t at = start[k];
    for (size_t j = 0; j < W; ++j)
      for (Word b = q[j]; b; b &= b - 1) vars[at++] = static_cast<int32_t>(j * 64 + __builtin_ctzll(b));
    start[k + 1] = at;
    parent[k] = parent_old[old] < 0 ? -1 : renum[parent_old[old]];
  }
  for (int32_t v = 0; v < n; ++v) homes[v] = renum[home[v]];

  // the prior tables: 1, times each assigned factor, walked over the
  // clique's cells with the factor's stride for each clique variable
  int64_t offset = 0;
  int32_t *fstride = var_order;  // the factor's stride of each variable, 0 if absent
  for (int32_t v = 0; v < n; ++v) fstride[v] = 0;
  for (int32_t k = 0; k < c; ++k) {
    const int32_t old = queue[k];
    const int64_t cells = static_cast<int64_t>(ccells[old]);
    double *t = out.prior + offset;
    for (int64_t x = 0; x < cells; ++x) t[x] = 1.0;
    for (int32_t f = 0; f < net.m; ++f) {
      if (fclique[f] != old) continue;
      int32_t s = 1;
      for (int32_t a = net.scope_start[f]; a < net.scope_start[f + 1]; ++a) {
        fstride[net.scope[a]] = s;
        s *= net.sizes[net.scope[a]];
      }
      PairShape shape;
      int32_t cs = 1;
      for (int32_t j = start[k]; j < start[k + 1]; ++j) {
        pair_dim(&shape, net.sizes[vars[j]], cs, fstride[vars[j]]);
        cs *= net.sizes[vars[j]];
      }
      const double *ft = net.table[f];
      pair_runs(shape, 0, 0, [t, ft](int64_t at, int64_t, int64_t rb, int64_t len, int64_t, int64_t sb) {
        for (int64_t x = 0; x < len; ++x) t[at + x] *= ft[rb + x * sb];
      });
      for (int32_t a = net.scope_start[f]; a < net.scope_start[f + 1]; ++a) fstride[net.scope[a]] = 0;
    }
    offset += cells;
  }
  heap_free(tblock);
  heap_free(block);
  return st;
}

}  // namespace jtree
}  // namespace potable

#endif
