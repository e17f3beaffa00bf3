% SPDX-License-Identifier: BSD-3-Clause

## Junction-tree (Hugin) propagation with potable, next to the same
## propagation in plain vectorised Octave.
##
##   octave-cli --no-history --norc -q examples/inference/inference_demo.m
##
## 1. The "chest clinic" network: posterior marginals and max-marginals of
##    every variable given evidence, both ways, and the most probable
##    explanation decoded by traceback, checked against brute-force
##    enumeration of the joint table.
## 2. A 36-variable network with cliques of up to 2^22 cells: the one-time
##    preparation (maps, initial clique tables) timed apart from the
##    propagation that is repeated for every new set of evidence, and one
##    line per map kind (full, pattern, split, records) against plain
##    Octave.  The example uses pattern maps, the fastest kind there.
##
## Every table is a column in the layout of its sorted variable list, the
## first variable fastest.  Uses build/octave unless the modules are already
## on the path.

here = fileparts (mfilename ("fullpath"));
addpath (here);
if (! exist ("spread_mul_full"))
  addpath (fullfile (here, "..", "..", "build", "octave"));
endif

## ---- 1. the chest clinic ---------------------------------------------------
net = asia_network ();
jt = jt_compile (net);
printf ("chest clinic: %d cliques\n", numel (jt.cliques));
for c = jt.order
  printf ("  {%s}", strjoin (net.names(jt.cliques{c}), ", "));
  if (jt.parent(c))
    printf ("  joined to {%s} through {%s}", strjoin (net.names(jt.cliques{jt.parent(c)}), ", "), ...
            strjoin (net.names(jt.sep{c}), ", "));
  endif
  printf ("\n");
endfor
tb = jt_toolbox_prepare (net, jt);
pl = jt_plain_prepare (net, jt);

## A visitor to Asia with a positive x-ray and shortness of breath.  The
## first column is each variable's own posterior (sum-product); the second
## is its state in the single most probable assignment of all eight
## variables together (max-product), which need not be each variable's own
## most probable state.
yes = 1;  no = 2;
evidence = zeros (1, 8);
evidence([1 7 8]) = yes;
post = jt_toolbox_propagate (tb, evidence, false);
mpe = jt_toolbox_propagate (tb, evidence, true);
printf ("\nevidence: asia = yes, xray = yes, dysp = yes\n");
printf ("%-8s %10s %12s\n", "", "P(yes | e)", "most likely");
states = {"yes", "no"};
for v = 1:8
  [~, s] = max (mpe{v});
  printf ("%-8s %10.4f %12s\n", net.names{v}, post{v}(1), states{s});
endfor
printf ("P(yes | e): each variable's own posterior, from sum-product.\n");
printf ("most likely: its state in the jointly most probable assignment of all\n");
printf ("eight variables, from max-product; it need not be the state each\n");
printf ("variable's own posterior favours (lung = yes beside P < 0.5 is no fault).\n");

## The most probable explanation itself, decoded from the clique tables of
## the max-product propagation by traceback (jt_decode: the root clique's
## factor_argmax, then each clique fixed with factor_reduce at the states
## already chosen).  Its value is P(explanation, e); the sum-product root
## clique's total, from factor_normalize, is P(e).
[~, phi] = jt_toolbox_propagate (tb, evidence, true);
[x, p] = jt_decode (tb, phi);
[~, phi] = jt_toolbox_propagate (tb, evidence, false);
root = jt.order(1);
[~, pe] = factor_normalize (struct ("domain", jt.cliques{root}, "sizes", net.sizes(jt.cliques{root}), "T", phi{root}));
printf ("\nmost probable explanation, by traceback:\n  %s\n", strjoin (cellfun (@(n, s) [n " = " s], net.names, states(x), "uniformoutput", false), ", "));
printf ("P(explanation, e) = %.4g, P(e) = %.4g, P(explanation | e) = %.4f\n", p, pe, p / pe);

## the toolbox, plain Octave and enumeration agree on several evidence sets
cases = [0 0 0 0 0 0 0 0; 1 0 0 0 0 0 1 1; 0 2 0 0 0 0 1 0; 0 0 1 2 0 0 0 0; 2 1 0 0 1 0 2 1];
## and the traceback finds the assignment that enumeration finds
worst = 0;
decoded = 0;
for k = 1:rows (cases)
  for maxprod = [false true]
    [want, joint] = jt_brute_force (net, cases(k, :), maxprod);
    [a, phi] = jt_toolbox_propagate (tb, cases(k, :), maxprod);
    b = jt_plain_propagate (pl, cases(k, :), maxprod);
    worst = max ([worst; abs(vertcat (a{:}) - vertcat (want{:})); abs(vertcat (b{:}) - vertcat (want{:}))]);
  endfor
  [x, p] = jt_decode (tb, phi);
  [pmax, at] = max (joint(:));
  sub = num2cell (x);
  decoded += (at == sub2ind (size (joint), sub{:}) && abs (p - pmax) <= 1e-14 * pmax);
endfor
printf ("largest difference from brute force over %d evidence sets, sum and max: %.1e\n", rows (cases), worst);
printf ("most probable explanation by traceback equal to enumeration's: %d of %d evidence sets\n", decoded, rows (cases));

## on tables this small a propagation is mostly the cost of the calls
best = [Inf Inf];
for trial = 1:5
  tic;
  for k = 1:100
    a = jt_toolbox_propagate (tb, cases(1 + mod (k, rows (cases)), :), false);
  endfor
  best(1) = min (best(1), toc / 100);
  tic;
  for k = 1:100
    b = jt_plain_propagate (pl, cases(1 + mod (k, rows (cases)), :), false);
  endfor
  best(2) = min (best(2), toc / 100);
endfor
printf ("one propagation: toolbox %.0f us, plain Octave %.0f us (ratio %.2f)\n", 1e6 * best, best(1) / best(2));

## ---- 2. a 36-variable network ------------------------------------------------
net = synthetic_network ();
jt = jt_compile (net);
cells = cellfun (@(c) prod (net.sizes(c)), jt.cliques);
printf ("\nsynthetic network: %d variables, %d cliques of 2^[%s] cells\n", numel (net.sizes), ...
        numel (jt.cliques), strtrim (sprintf ("%.1f ", log2 (cells))));

kinds = {"full", "pattern", "split", "records"};
for k = 1:numel (kinds)
  tic; tbs{k} = jt_toolbox_prepare (net, jt, kinds{k}); t_tb(k) = toc;
endfor
tb = tbs{2};   # pattern maps: the fastest kind below
tic; pl = jt_plain_prepare (net, jt); t_pl = toc;
printf ("one-time preparation: toolbox %.2f s (pattern maps and initial tables), plain Octave %.2f s\n", ...
        t_tb(2), t_pl);

## four queries, each observing six variables at random
rand ("state", 9);
queries = jt_random_queries (net, 4, 6);

## both ways give the same marginals, to round-off
names = {"sum-product", "max-product"};
for maxprod = [false true]
  gap = 0;
  for q = 1:rows (queries)
    a = vertcat (jt_toolbox_propagate (tb, queries(q, :), maxprod){:});
    b = vertcat (jt_plain_propagate (pl, queries(q, :), maxprod){:});
    gap = max ([gap; abs(a - b) ./ max(b, realmin)]);
  endfor
  printf ("%s over %d queries: toolbox and plain Octave differ by %.1e (relative)\n", ...
          names{maxprod + 1}, rows (queries), gap);
endfor

## one propagation per query, sum and max; best of three runs, interleaved
best = Inf (2, 2);
for trial = 1:3
  for maxprod = [false true]
    tic;
    for q = 1:rows (queries)
      a = jt_toolbox_propagate (tb, queries(q, :), maxprod);
    endfor
    best(1, maxprod + 1) = min (best(1, maxprod + 1), toc / rows (queries));
    tic;
    for q = 1:rows (queries)
      b = jt_plain_propagate (pl, queries(q, :), maxprod);
    endfor
    best(2, maxprod + 1) = min (best(2, maxprod + 1), toc / rows (queries));
  endfor
endfor
printf ("\none propagation (evidence, collect, distribute, every marginal), best of 3:\n");
printf ("%-12s %10s %10s %8s\n", "", "toolbox s", "plain s", "ratio");
for k = 1:2
  printf ("%-12s %10.3f %10.3f %8.2f\n", names{k}, best(1, k), best(2, k), best(1, k) / best(2, k));
endfor
printf ("ratio: toolbox time / plain Octave time (below 1: the toolbox is faster)\n");

## every map kind, sum-product, against plain Octave; best of three runs,
## interleaved
best = Inf (1, numel (kinds) + 1);
for trial = 1:3
  for k = 1:numel (kinds) + 1
    tic;
    for q = 1:rows (queries)
      if (k <= numel (kinds))
        a = jt_toolbox_propagate (tbs{k}, queries(q, :), false);
      else
        a = jt_plain_propagate (pl, queries(q, :), false);
      endif
    endfor
    best(k) = min (best(k), toc / rows (queries));
  endfor
endfor
printf ("\none sum-product propagation by map kind, best of 3:\n");
printf ("%-12s %10s %10s %8s %10s\n", "kind", "toolbox s", "plain s", "ratio", "prepare s");
for k = 1:numel (kinds)
  printf ("%-12s %10.3f %10.3f %8.2f %10.2f\n", kinds{k}, best(k), best(end), best(k) / best(end), t_tb(k));
endfor
