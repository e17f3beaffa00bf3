% SPDX-License-Identifier: BSD-3-Clause

## -*- texinfo -*-
## @deftypefn  {} {@var{net} =} net_fixture ("asia")
## @deftypefnx {} {@var{net} =} net_fixture ("random", @var{n}, @var{seed}, @var{maxparents}, @var{maxstates})
## @deftypefnx {} {@var{net} =} net_fixture ("shuffled", @var{net}, @var{seed})
## @deftypefnx {} {@var{net} =} net_fixture ("markov", @var{n}, @var{m}, @var{seed})
## @deftypefnx {} {@var{net} =} net_fixture ("parts", @var{net1}, @var{net2}, @dots{})
## Network values for the inference suites, built field by field in plain
## Octave so that the suites do not rest on the toolbox's own constructors:
##
## @table @code
## @item "asia"
## the chest clinic, states "yes" then "no"; "either" is the logical or of
## "tub" and "lung", so its tables hold zeros;
## @item "random"
## @var{n} variables of 2 to @var{maxstates} states, each with up to
## @var{maxparents} parents drawn among the variables before it in a random
## order (so parents may have higher indices than their children), strictly
## positive CPTs;
## @item "shuffled"
## the same network with every record's variables listed in a random
## order (its table permuted to match) and the records themselves
## shuffled, @code{cpt} following them;
## @item "markov"
## a UAI-style Markov network: @var{m} positive factors over one to three
## variables each, chained so that the graph is connected;
## @item "parts"
## the networks side by side, variables renumbered and renamed apart.
## @end table
## @end deftypefn

function net = net_fixture (kind, varargin)
  switch (kind)
    case "asia"
      net = asia ();
    case "random"
      net = random_bayes (varargin{:});
    case "shuffled"
      net = shuffled (varargin{:});
    case "markov"
      net = random_markov (varargin{:});
    case "parts"
      net = parts (varargin{:});
    otherwise
      error ("net_fixture: unknown kind %s", kind);
  endswitch
endfunction

function net = value (kind, names, states, parents, factors, cpt)
  net = struct ("kind", kind, "name", "", "names", {names}, "states", {states});
  net.sizes = cellfun (@numel, states);
  net.factors = factors;
  net.parents = parents;
  net.cpt = cpt;
endfunction

function r = record (domain, sizes, T)
  r = struct ("domain", domain, "sizes", sizes, "T", reshape (T, [sizes 1]));
endfunction

## Child-first tables: factor i over [i, parents{i}].
function net = bayes (names, states, parents, tables)
  n = numel (names);
  sizes = cellfun (@numel, states);
  factors = cell (1, n);
  for i = 1:n
    d = [i, parents{i}];
    factors{i} = record (d, sizes(d), tables{i});
  endfor
  net = value ("bayes", names, states, parents, factors, 1:n);
endfunction

function net = asia ()
  names = {"asia", "smoke", "tub", "lung", "bronc", "either", "xray", "dysp"};
  states = repmat ({{"yes", "no"}}, 1, 8);
  parents = {[], [], 1, 2, 2, [3 4], 6, [5 6]};
  yes = @(p) [p(:).'; 1 - p(:).'];
  tables = {yes(0.01), yes(0.5), yes([0.05 0.01]), yes([0.1 0.01]), yes([0.6 0.3]), ...
            yes([1 1 1 0]), yes([0.98 0.05]), yes([0.9 0.7 0.8 0.1])};
  parents = cellfun (@(p) reshape (p, 1, []), parents, "uniformoutput", false);
  net = bayes (names, states, parents, tables);
endfunction

function net = random_bayes (n, seed, maxparents = 3, maxstates = 3)
  s = rand ("state");
  rand ("state", seed);
  sizes = 1 + randi (maxstates - 1, 1, n);
  order = randperm (n);                # topological order, not index order
  parents = cell (1, n);
  tables = cell (1, n);
  for k = 1:n
    v = order(k);
    earlier = order(1:k - 1);
    np = min (numel (earlier), randi ([0, maxparents]));
    parents{v} = earlier(randperm (numel (earlier), np));
    T = rand ([sizes([v, parents{v}]), 1]) + 0.02;
    tables{v} = T ./ sum (T, 1);
  endfor
  rand ("state", s);
  names = arrayfun (@(v) sprintf ("x%d", v), 1:n, "uniformoutput", false);
  states = arrayfun (@(k) arrayfun (@(j) sprintf ("s%d", j - 1), 1:k, "uniformoutput", false), ...
                     sizes, "uniformoutput", false);
  parents = cellfun (@(p) reshape (p, 1, []), parents, "uniformoutput", false);
  net = bayes (names, states, parents, tables);
endfunction

## A record over a permuted domain: its table permuted the same way.
function r = permuted (r, p)
  if (numel (r.domain) > 1)
    T = permute (reshape (r.T, [r.sizes 1]), p);
  else
    T = r.T;
  endif
  r = record (r.domain(p), r.sizes(p), T);
endfunction

function net = shuffled (net, seed)
  s = rand ("state");
  rand ("state", seed);
  m = numel (net.factors);
  for f = 1:m
    net.factors{f} = permuted (net.factors{f}, randperm (numel (net.factors{f}.domain)));
  endfor
  q = randperm (m);                    # factor q(j) becomes factor j
  net.factors = net.factors(q);
  if (any (net.cpt))
    back(q) = 1:m;
    net.cpt = back(net.cpt);
  endif
  rand ("state", s);
endfunction

function net = random_markov (n, m, seed)
  s = rand ("state");
  rand ("state", seed);
  sizes = 1 + randi (2, 1, n);
  factors = cell (1, m);
  for f = 1:m
    if (f < n)
      d = [f + 1, randi(f)];          # a tree through every variable
      if (rand () < 0.5 && n > 2)
        d(end + 1) = randi (n);
      endif
    else
      d = randi (n, 1, randi (3));
    endif
    d = unique (d, "stable");
    d = d(randperm (numel (d)));
    factors{f} = record (d, sizes(d), rand ([sizes(d), 1]) * 3 + 0.01);
  endfor
  rand ("state", s);
  names = arrayfun (@(v) sprintf ("v%d", v - 1), 1:n, "uniformoutput", false);
  states = arrayfun (@(k) arrayfun (@(j) sprintf ("s%d", j - 1), 1:k, "uniformoutput", false), ...
                     sizes, "uniformoutput", false);
  net = value ("markov", names, states, repmat ({zeros(1, 0)}, 1, n), factors, zeros (1, n));
endfunction

function net = parts (varargin)
  net = varargin{1};
  for k = 2:numel (varargin)
    b = varargin{k};
    n = numel (net.names);
    m = numel (net.factors);
    for f = 1:numel (b.factors)
      b.factors{f}.domain += n;
    endfor
    net.names = [net.names, cellfun(@(x) sprintf ("p%d_%s", k, x), b.names, "uniformoutput", false)];
    net.states = [net.states, b.states];
    net.sizes = [net.sizes, b.sizes];
    net.factors = [net.factors, b.factors];
    net.parents = [net.parents, cellfun(@(p) p + n, b.parents, "uniformoutput", false)];
    net.cpt = [net.cpt, (b.cpt + m) .* (b.cpt > 0)];
  endfor
endfunction
