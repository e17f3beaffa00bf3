% SPDX-License-Identifier: BSD-3-Clause

## -*- texinfo -*-
## @deftypefn {} {@var{jt} =} jt_compile (@var{net})
## The junction tree of a network: moralise, triangulate by greedy
## elimination (fewest fill-in edges first, then the smallest clique), keep
## the maximal elimination cliques, and join them by a maximum spanning tree
## on separator size.  Fields of @var{jt}:
##
## @table @code
## @item cliques
## each clique's variables, sorted
## @item parent, sep
## the neighbour of each clique towards the root (0 for the root, clique 1)
## and the variables they share, sorted
## @item order
## the cliques from the root outwards: parents before children
## @item assign
## for each conditional table, a clique that holds its family
## @item home
## for each variable, the smallest clique that holds it (where its evidence
## goes in and its marginal comes out)
## @end table
## @end deftypefn

function jt = jt_compile (net)
  n = numel (net.sizes);
  adj = false (n);
  for k = 1:numel (net.cpts)
    f = net.cpts{k}.domain;
    adj(f, f) = true;                  # parents married, family joined
  endfor
  adj(logical (eye (n))) = false;

  ## eliminate one variable at a time, filling in between its neighbours
  cliques = {};
  left = true (1, n);
  for step = 1:n
    best = [Inf Inf];
    for v = find (left)
      nb = find (adj(v, :) & left);
      fill = (numel (nb) ^ 2 - numel (nb) - nnz (adj(nb, nb))) / 2;
      cost = [fill, prod(net.sizes([v nb]))];
      if (fill < best(1) || (fill == best(1) && cost(2) < best(2)))
        best = cost;
        pick = v;
      endif
    endfor
    nb = find (adj(pick, :) & left);
    adj(nb, nb) = true;
    adj(logical (eye (n))) = false;
    c = sort ([pick nb]);
    if (! any (cellfun (@(d) all (ismember (c, d)), cliques)))
      cliques{end + 1} = c;
    endif
    left(pick) = false;
  endfor

  ## Prim's maximum spanning tree from clique 1, weight = shared variables
  nc = numel (cliques);
  w = zeros (nc);
  for a = 1:nc
    for b = 1:nc
      w(a, b) = numel (intersect (cliques{a}, cliques{b}));
    endfor
  endfor
  jt.cliques = cliques;
  jt.parent = zeros (1, nc);
  jt.sep = cell (1, nc);
  jt.order = 1;
  while (numel (jt.order) < nc)
    out = setdiff (1:nc, jt.order);
    [best, at] = max (reshape (w(jt.order, out), [], 1));
    [i, j] = ind2sub ([numel(jt.order), numel(out)], at);
    c = out(j);
    jt.parent(c) = jt.order(i);
    jt.sep{c} = intersect (cliques{c}, cliques{jt.order(i)});
    jt.order(end + 1) = c;
  endwhile

  cells = cellfun (@(c) prod (net.sizes(c)), cliques);
  jt.assign = zeros (1, numel (net.cpts));
  for k = 1:numel (net.cpts)
    holds = find (cellfun (@(c) all (ismember (net.cpts{k}.domain, c)), cliques));
    [~, i] = min (cells(holds));
    jt.assign(k) = holds(i);
  endfor
  jt.home = zeros (1, n);
  for v = 1:n
    holds = find (cellfun (@(c) any (c == v), cliques));
    [~, i] = min (cells(holds));
    jt.home(v) = holds(i);
  endfor
endfunction
