% SPDX-License-Identifier: BSD-3-Clause

## -*- texinfo -*-
## @deftypefn  {} {@var{goals} =} bench_jtree ()
## @deftypefnx {} {@var{goals} =} bench_jtree ("quick")
## @deftypefnx {} {@var{goals} =} bench_jtree (@dots{}, @var{names})
## Time the inference engine (@code{jtree_compile}, @code{jtree_propagate})
## on the repository's networks (@env{POTABLE_NETWORKS}, default
## @file{../shared/networks} beside the source) as a user sees it in Octave,
## against peers timed in the same process, and print the ratios beside
## their goals:
##
## @itemize
## @item one sum-propagation with evidence on 10 % of the variables (forward
## samples, so possible) over the same propagation by the examples'
## plain-Octave junction tree (@file{examples/inference/jt_plain_*.m}) on the
## engine's own tree, on the networks of up to 10^4 clique cells;
## @item the same on the networks of 10^6 cells and more over one read and
## one write of every clique table: a copy of as many doubles, made by
## Octave in the same run, slice by slice (@code{x(a:b) + 0} over slices of
## 2^20 doubles, so that the memory is reused rather than mapped afresh);
## @item max-propagation over sum-propagation, on both groups;
## @item one compile over one propagation, below 10^6 cells;
## @item the total cells of @qcode{"heuristic", "best"} over the best
## heuristic's figure in the networks' README;
## @item a batch of 10^4 cases on alarm over 10^4 single calls;
## @item the bytes a compiled tree holds (@code{whos}) over those of its
## clique and separator tables.
## @end itemize
##
## Each figure is the best of several timed runs, the contenders
## interleaved.  @var{goals} is a cell with one row per goal: the work, the
## peer, the goal, the worst ratio and its network.  With @qcode{"quick"} it
## runs on asia and alarm alone with short runs and checks the engine's
## posteriors against the plain-Octave tree: a smoke run, its ratios mean
## nothing.  @var{names} (a cellstr) limits the run to those networks.
##
## @example
## octave-cli --no-history --norc -q --eval "addpath bench/octave; bench_jtree"
## @end example
## @end deftypefn

function goals = bench_jtree (varargin)
  root = fullfile (fileparts (mfilename ("fullpath")), "..", "..");
  addpath (fullfile (root, "examples", "inference"));
  addpath (fullfile (root, "tests", "octave"));      # forward samples, the fixtures
  if (! exist ("jtree_propagate"))
    addpath (fullfile (root, "build", "octave"));
  endif
  quick = any (strcmp (varargin, "quick"));
  only = varargin(cellfun (@iscell, varargin));
  dir = networks_folder ();
  readme = readme_best (fullfile (dir, "README.md"));

  if (quick)
    small = {"asia", "alarm"};  large = {};  o.trials = 2;  o.mintime = 1e-3;  nbatch = 100;
  else
    small = {"cancer", "earthquake", "survey", "asia", "sachs", "child", "alarm", "win95pts", "hailfinder", "hepar2"};
    large = {"water", "mildew", "andes", "diabetes", "barley", "munin", "link", "munin1"};
    o.trials = 5;  o.mintime = 0.05;  nbatch = 1e4;
  endif
  middle = {};
  if (! quick)
    middle = {"insurance", "pathfinder", "pigs", "munin2", "munin3", "munin4"};
  endif
  if (! isempty (only))
    keep = @(list) list(ismember (list, only{1}));
    small = keep (small);  middle = keep (middle);  large = keep (large);
  endif

  ## The C library maps a block above its threshold afresh (a page fault
  ## per 4 KiB) and raises the threshold only when such a block is freed:
  ## freeing one of 16 MiB first lets the copy's slices of 8 MiB reuse the
  ## heap, whatever the runs before left (the engine keeps its own work
  ## memory, so it frees none)
  warm = ones (2^21, 1);
  clear warm;
  printf ("\ninference engine, one propagation, evidence on 10 %% of the variables (best of %d)\n", o.trials);
  printf ("%-11s %10s %9s %9s %9s %9s %8s %8s %8s %8s %7s %7s %5s %5s\n", "network", "cells", "sum us", "max us", ...
          "peer us", "compile", "sum/peer", "max/sum", "comp/sum", "best/RM", "bytes", "ns/cell", "walk", "kind");
  R = struct ("name", {}, "cells", {}, "sum", {}, "max", {}, "peer", {}, "peerkind", {}, "compile", {}, ...
              "best", {}, "readme", {}, "mem", {}, "visits", {});
  for name = [small, middle, large]
    name = name{1};
    t0 = tic;
    net = network_read (fullfile (dir, "bif", [name ".bif"]));
    r = one_network (net, name, o, ismember (name, small), quick);
    r.readme = NaN;
    if (isfield (readme, name))
      r.readme = readme.(name);
    endif
    R(end + 1) = r;
    printf ("%-11s %10.3g %9.1f %9.1f %9.1f %9.1f %8.4f %8.2f %8.1f %8.3f %7.2f %7.2f %5.1f %5s  (%.0f s)\n", name, r.cells, ...
            1e6 * [r.sum, r.max, r.peer, r.compile], r.sum / r.peer, r.max / r.sum, r.compile / r.sum, ...
            r.best / r.readme, r.mem, 1e9 * r.sum / r.visits, r.visits / r.cells, r.peerkind, toc (t0));
    fflush (stdout);
  endfor
  printf ("peer: plain = the examples' plain-Octave junction tree on the same tree;\n");
  printf ("      copy = Octave copying as many doubles as the clique tables hold, in\n");
  printf ("      slices of 8 MiB that reuse the memory (no page faults)\n");
  printf ("best/RM: total cells of \"best\" / the README's best heuristic (three digits)\n");
  printf ("bytes: whos of the compiled tree / its clique and separator tables' bytes\n");
  printf ("ns/cell: sum-propagation time per cell that the Hugin schedule walks (the\n");
  printf ("      priors copied, each edge's two marginals and two products, each\n");
  printf ("      variable's posterior from its smallest clique); walk: those cells over\n");
  printf ("      the clique cells, the passes a propagation makes over its tables\n");
  fixed = call_cost (o);
  printf ("one call on a network of one variable (the host's share of every call): %.1f us\n", 1e6 * fixed);

  batch = batch_ratio (dir, o, nbatch);

  ## the goals, each as its worst ratio and where
  goals = {};
  in = @(list) ismember ({R.name}, list);
  ## the goal's group runs from asia up; the three smaller ones are shown
  tiny = {"cancer", "earthquake", "survey"};
  goals(end + 1, :) = worst ("sum-propagation, asia .. 1e4 cells", "plain-Octave tree", 0.02, ...
                             [R.sum] ./ [R.peer], in (setdiff (small, tiny)), R);
  goals(end + 1, :) = worst ("sum-propagation, andes and 1e6 cells and more", "copy of the tables", 4, ...
                             [R.sum] ./ [R.peer], in (large), R);
  goals(end + 1, :) = worst ("max-propagation and MPE", "sum-propagation", 1.2, [R.max] ./ [R.sum], true (size (R)), R);
  goals(end + 1, :) = worst ("compile", "one propagation", 20, [R.compile] ./ [R.sum], [R.cells] < 1e6, R);
  goals(end + 1, :) = worst ("total cells, \"best\"", "README's best heuristic", 1, [R.best] ./ [R.readme], ...
                             ! isnan ([R.readme]), R);
  goals(end + 1, :) = {sprintf("a batch of %d cases on alarm", nbatch), sprintf("%d single calls", nbatch), 0.3, batch, "alarm"};
  goals(end + 1, :) = worst ("memory held by a compiled tree", "clique and separator bytes", 2.5, [R.mem], true (size (R)), R);
  printf ("\ninference engine goals (worst ratio over the networks measured)\n");
  printf ("%-48s %-28s %6s %8s  %-11s %s\n", "work", "peer", "goal", "worst", "at", "verdict");
  for g = 1:rows (goals)
    printf ("%-48s %-28s %6.2f %8.4f  %-11s %s\n", goals{g, 1:5}, met (goals{g, 4} <= goals{g, 3}));
  endfor
  if (quick)
    printf ("quick run: networks and runs too small for the ratios to mean anything\n");
  endif
endfunction

function r = one_network (net, name, o, small, quick)
  jt = jtree_compile (net, "heuristic", "best");
  r.name = name;
  r.cells = jt.total_cells;
  r.best = jt.total_cells;
  e = ref_sample (net, 4, 0.1, numel (net.names));
  ## small networks: the cases repeated, so that a timed run is many calls
  ## of a plain loop and no interpreted wrapper per call
  reps = 1 + 15 * small;
  E = repmat (e, reps, 1);
  fs = {@() loop_sum(jt, E), @() loop_max(jt, E)};
  if (small)
    [pnet, pjt] = plain_tree (net, jt);
    pl = jt_plain_prepare (pnet, pjt);
    ev = E;
    ev(isnan (ev)) = 0;
    fs{3} = @() loop_plain (pl, ev);
    r.peerkind = "plain";
    ## the two agree before either is timed
    for k = 1:rows (e)
      a = jtree_propagate (jt, e(k, :));
      b = jt_plain_propagate (pl, ev(k, :), false);
      gap = max (abs ([a{:}](:) - vertcat (b{:})));
      if (gap > 1e-12)
        error ("bench_jtree: %s: the engine and the plain-Octave tree differ by %g", name, gap);
      endif
    endfor
  else
    x = ones (jt.total_cells, 1);
    fs{3} = @() copy_of (x);
    r.peerkind = "copy";
  endif
  if (jt.total_cells < 1e6)
    fs{4} = @() jtree_compile (net, "heuristic", "best");
  endif
  t = race (fs, o);
  r.sum = t(1) / rows (E);
  r.max = t(2) / rows (E);
  r.peer = t(3);
  if (small)
    r.peer /= rows (E);
  endif
  r.compile = NaN;
  if (numel (t) > 3)
    r.compile = t(4);
  endif
  clear x;
  sep = 0;
  for c = find (jt.parent)
    sep += prod (net.sizes(intersect (jt.cliques{c}, jt.cliques{jt.parent(c)})));
  endfor
  w = whos ("jt");
  r.mem = w.bytes / (8 * (jt.total_cells + sep));
  r.visits = cells_walked (net, jt);
endfunction

## The cells a Hugin propagation touches: the priors copied, for every edge
## the child's and the parent's table once in the collect and once in the
## distribute, and every variable's smallest clique for its posterior.
function v = cells_walked (net, jt)
  cells = cellfun (@(c) prod (net.sizes(c)), jt.cliques);
  edges = find (jt.parent);
  v = sum (cells) + 2 * sum (cells(edges) + cells(jt.parent(edges)));
  for x = 1:numel (net.sizes)
    v += min (cells(cellfun (@(c) any (c == x), jt.cliques)));
  endfor
endfunction

## What a call costs beyond its arithmetic: a network of one two-state
## variable, no evidence.
function t = call_cost (o)
  f = struct ("domain", 1, "sizes", 2, "T", [0.3; 0.7]);
  net = struct ("kind", "bayes", "name", "", "names", {{"x"}}, "states", {{{"a", "b"}}}, "sizes", 2, ...
                "factors", {{f}}, "parents", {{zeros(1, 0)}}, "cpt", 1);
  jt = jtree_compile (net);
  t = race ({@() loop_sum(jt, zeros (100, 1))}, o) / 100;
endfunction

function loop_sum (jt, E)
  for k = 1:rows (E)
    jtree_propagate (jt, E(k, :));
  endfor
endfunction

function loop_max (jt, E)
  for k = 1:rows (E)
    jtree_propagate (jt, E(k, :), "max");
  endfor
endfunction

function loop_plain (pl, E)
  for k = 1:rows (E)
    jt_plain_propagate (pl, E(k, :), false);
  endfor
endfunction

## One read and one write of every cell: a fresh copy of each slice of 2^20
## doubles.  A copy of the whole would be a fresh array of that size, which
## above 32 MiB the C library maps anew, so the copy would pay a page fault
## per 4 KiB; slices of 8 MiB reuse the memory freed by the one before.
function copy_of (x)
  n = numel (x);
  step = 2^20;
  for a = 1:step:n
    y = x(a:min (n, a + step - 1)) + 0;
  endfor
endfunction

## The examples' network and tree from the engine's: sorted records and the
## engine's cliques and parents, cliques ordered from the root outwards.
## The examples propagate one tree: a forest's other roots hang from the
## first through empty separators, whose messages are the parts' totals.
function [pnet, pjt] = plain_tree (net, jt)
  roots = find (jt.parent == 0);
  jt.parent(roots(2:end)) = roots(1);
  pnet.names = net.names;
  pnet.sizes = net.sizes;
  pnet.cpts = cell (numel (net.factors), 1);
  for k = 1:numel (net.factors)
    f = net.factors{k};
    [d, p] = sort (f.domain);
    T = reshape (f.T, [f.sizes 1]);
    if (numel (p) > 1)
      T = permute (T, p);
    endif
    pnet.cpts{k} = struct ("domain", d, "sizes", f.sizes(p), "T", T(:));
  endfor
  nc = numel (jt.cliques);
  pjt.cliques = cellfun (@sort, jt.cliques, "uniformoutput", false);
  pjt.parent = jt.parent;
  pjt.order = find (jt.parent == 0);
  while (numel (pjt.order) < nc)
    pjt.order = [pjt.order, find(ismember (jt.parent, pjt.order) & ! ismember (1:nc, pjt.order))];
  endwhile
  pjt.sep = cell (1, nc);
  for c = find (jt.parent)
    pjt.sep{c} = intersect (jt.cliques{c}, jt.cliques{jt.parent(c)});
  endfor
  cells = cellfun (@(c) prod (net.sizes(c)), jt.cliques);
  pjt.assign = zeros (1, numel (net.factors));
  for k = 1:numel (net.factors)
    holds = find (cellfun (@(c) all (ismember (net.factors{k}.domain, c)), jt.cliques));
    [~, i] = min (cells(holds));
    pjt.assign(k) = holds(i);
  endfor
  pjt.home = zeros (1, numel (net.sizes));
  for v = 1:numel (net.sizes)
    holds = find (cellfun (@(c) any (c == v), jt.cliques));
    [~, i] = min (cells(holds));
    pjt.home(v) = holds(i);
  endfor
endfunction

## 10^4 cases on alarm in one call over 10^4 calls of one case each
function ratio = batch_ratio (dir, o, k)
  net = network_read (fullfile (dir, "bif", "alarm.bif"));
  jt = jtree_compile (net);
  E = repmat (ref_sample (net, min (k, 500), 0.1, 3), ceil (k / min (k, 500)), 1)(1:k, :);
  [pa, la] = jtree_propagate (jt, E);
  [p1, l1] = jtree_propagate (jt, E(end, :));
  if (! isequal (cellfun (@(p) p(end, :), pa, "uniformoutput", false), p1) || la(end) != l1)
    error ("bench_jtree: a batch's last case differs from the same case alone");
  endif
  more = o;
  more.trials = min (o.trials, 3);
  more.mintime = 0;
  t = race ({@() jtree_propagate(jt, E), @() loop_sum(jt, E)}, more);
  ratio = t(1) / t(2);
  printf ("\nalarm, %d cases: one batch %.1f ms, %d single calls %.1f ms (%.0f us each), ratio %.3f\n", ...
          k, 1e3 * t(1), k, 1e3 * t(2), 1e6 * t(2) / k, ratio);
endfunction

## The README's "its total cells" of the best-heuristic table, by network.
function best = readme_best (file)
  best = struct ();
  if (! exist (file, "file"))
    return;
  endif
  text = fileread (file);
  part = text(strfind (text, "## Heuristics differ"):end);
  rows_ = regexp (part, '\n\| *([a-z0-9]+) *\| *[0-9]+ *\|[^|]*\|[^|]*\| *[a-z]+ *\| *([0-9.e+]+) *\|', "tokens");
  for r = 1:numel (rows_)
    cells = str2double (rows_{r}{2});
    ## three digits: the largest count that rounds to the figure
    best.(rows_{r}{1}) = cells + 0.5 * 10 ^ (floor (log10 (cells)) - 2);
  endfor
endfunction

## Best time per call of each function, the calls interleaved.
## Each contender timed after an untimed call of its own, so that no timed
## loop starts by faulting in memory that the one before gave back.
function best = race (fs, o)
  best = Inf (1, numel (fs));
  for trial = 1:o.trials
    for i = 1:numel (fs)
      fs{i} ();
      n = 0;
      t0 = tic;
      do
        fs{i} ();
        n++;
      until (toc (t0) >= o.mintime)
      best(i) = min (best(i), toc (t0) / n);
    endfor
  endfor
endfunction

function row = worst (work, peer, goal, ratio, pick, R)
  ratio(! pick) = NaN;
  [w, at] = max (ratio);
  if (isnan (w))
    row = {work, peer, goal, NaN, "-"};
  else
    row = {work, peer, goal, w, R(at).name};
  endif
endfunction

function v = met (ok)
  if (ok)
    v = "met";
  else
    v = "missed";
  endif
endfunction
