% SPDX-License-Identifier: BSD-3-Clause

## Exact inference with potable's engine: compile a network once, then one
## compiled call per propagation.
##
##   octave-cli --no-history --norc -q examples/inference/inference_demo.m
##
## 1. The "chest clinic" network, built in code with network_create:
##    compile it (jtree_compile), enter evidence by state name
##    (network_evidence), and read every variable's posterior, log P(e), the
##    most probable explanation, a joint posterior, soft evidence and a
##    batch of cases, each checked against enumeration of the joint table.
## 2. A 36-variable network with cliques of up to 2^22 cells: the engine
##    beside the same Hugin propagation written in plain vectorised Octave
##    (jt_plain_prepare, jt_plain_propagate) on the engine's own tree.
##
## Uses build/octave unless the modules are already on the path.

here = fileparts (mfilename ("fullpath"));
addpath (here);
if (! exist ("jtree_propagate"))
  addpath (fullfile (here, "..", "..", "build", "octave"));
endif

## ---- 1. the chest clinic ---------------------------------------------------
## Each CPT has the child's states down its first dimension, then one
## dimension per parent in the order the parents are listed.
yes = @(p) [p(:).'; 1 - p(:).'];              # P(yes), P(no) per parent state
names = {"asia", "smoke", "tub", "lung", "bronc", "either", "xray", "dysp"};
states = repmat ({{"yes", "no"}}, 1, 8);
parents = {[], [], "asia", "smoke", "smoke", {"tub", "lung"}, "either", {"bronc", "either"}};
cpts = {yes(0.01), yes(0.5), yes([0.05 0.01]), yes([0.1 0.01]), yes([0.6 0.3]), ...
        reshape(yes ([1 1 1 0]), 2, 2, 2), ...                 # either = tub or lung
        yes([0.98 0.05]), reshape(yes ([0.9 0.7 0.8 0.1]), 2, 2, 2)};
net = network_create (names, states, parents, cpts, "name", "chest clinic");

jt = jtree_compile (net);
printf ("%s: %d variables, %d cliques, treewidth %d, %d clique cells, %d bytes held\n", net.name, ...
        numel (net.names), numel (jt.cliques), jt.treewidth, jt.total_cells, jt.bytes);
for c = 1:numel (jt.cliques)
  printf ("  {%s}", strjoin (net.names(jt.cliques{c}), ", "));
  if (jt.parent(c))
    printf ("  joined to {%s}", strjoin (net.names(jt.cliques{jt.parent(c)}), ", "));
  endif
  printf ("\n");
endfor

## A visitor to Asia with a positive x-ray and shortness of breath.  The
## first column is each variable's own posterior (sum-propagation); the
## second its state in the single most probable assignment of all eight
## variables together (max-propagation), which need not be the state its
## own posterior favours.
e = network_evidence (net, {"asia", "yes", "xray", "yes", "dysp", "yes"});
[post, lnpe] = jtree_propagate (jt, e);
[mpe, lnp] = jtree_propagate (jt, e, "max");
printf ("\nevidence: asia = yes, xray = yes, dysp = yes\n");
printf ("%-8s %10s %12s\n", "", "P(yes | e)", "most likely");
for v = 1:8
  printf ("%-8s %10.4f %12s\n", net.names{v}, post{v}(1), net.states{v}{mpe(v)});
endfor
printf ("P(e) = %.4g, P(explanation, e) = %.4g, P(explanation | e) = %.4f\n", ...
        exp (lnpe), exp (lnp), exp (lnp - lnpe));

## The joint posterior of two variables as a record (domain, sizes, T),
## its domain in the order asked for: tub down, lung across.
p = jtree_marginal (jt, e, {"tub", "lung"});
P = reshape (p.T, p.sizes);
printf ("\nP(tub, lung | e)   lung = yes   lung = no\n");
printf ("  tub = yes %12.4f %11.4f\n  tub = no  %12.4f %11.4f\n", P.');

## Soft evidence: an x-ray reading that is four times as likely when the
## chest shows something as when it does not, instead of a certain one.
soft = cell (1, 8);
soft{1} = [1 0];
soft{7} = [0.8 0.2];
soft{8} = "yes";                               # a state name is hard evidence
post_soft = jtree_propagate (jt, soft);
printf ("\nwith an uncertain x-ray: P(tub = yes) %.4f, P(lung = yes) %.4f (certain: %.4f, %.4f)\n", ...
        post_soft{3}(1), post_soft{4}(1), post{3}(1), post{4}(1));

## Many cases in one call: one row each, 0 where unobserved.  A case of
## probability zero (tub = yes, either = no contradicts either = tub or
## lung) has a NaN row and a warning; alone it would be an error.
cases = [0 0 0 0 0 0 0 0; 1 0 0 0 0 0 1 1; 0 2 0 0 0 0 1 0; 0 0 1 2 0 0 0 0; 2 1 0 0 1 0 2 1; 0 0 1 0 0 2 0 0];
printf ("\n");
[P, lnpe_all] = jtree_propagate (jt, cases);
printf ("P(lung = yes) per case: %s\n", mat2str (P{4}(:, 1).', 4));
cases(end, :) = [];

## Every case against enumeration of the whole joint table.
J = ones (2 * ones (1, 8));
for f = net.factors
  r = f{1};
  [d, order] = sort (r.domain);
  T = reshape (r.T, [r.sizes 1]);
  if (numel (order) > 1)
    T = permute (T, order);
  endif
  shape = ones (1, 8);
  shape(d) = r.sizes(order);
  J = J .* reshape (T, shape);
endfor
worst = 0;
for k = 1:rows (cases)
  Jk = J;
  for v = find (cases(k, :))
    keep = zeros (2, 1);
    keep(cases(k, v)) = 1;
    Jk = Jk .* reshape (keep, [ones(1, v - 1), 2, 1]);
  endfor
  for v = 1:8
    m = Jk;
    for d = [1:v-1, v+1:8]
      m = sum (m, d);
    endfor
    worst = max ([worst; abs(m(:) / sum (Jk(:)) - P{v}(k, :).')]);
  endfor
  worst = max (worst, abs (log (sum (Jk(:))) - lnpe_all(k)));
endfor
printf ("largest difference from enumeration over %d cases, posteriors and log P(e): %.1e\n", rows (cases), worst);

## On tables this small a propagation is mostly the cost of the call.
tic;
for k = 1:1000
  post = jtree_propagate (jt, cases(1 + mod (k, rows (cases)), :));
endfor
printf ("one propagation: %.1f us\n", 1e3 * toc);

## ---- 2. a 36-variable network ------------------------------------------------
## The example's synthetic network keeps sorted records, one per variable,
## which is a network value as it stands: the engine matches variables by
## identifier, whatever the order of a record's domain.
syn = synthetic_network ();
n = numel (syn.sizes);
parents = cell (1, n);
for v = 1:n
  parents{v} = setdiff (syn.cpts{v}.domain, v);
endfor
snet = struct ("kind", "bayes", "name", "synthetic", "names", {syn.names}, ...
               "states", {arrayfun(@(k) arrayfun (@(s) sprintf ("s%d", s - 1), 1:k, "uniformoutput", false), ...
                                   syn.sizes, "uniformoutput", false)}, ...
               "sizes", syn.sizes, "factors", {reshape(syn.cpts, 1, [])}, "parents", {parents}, "cpt", 1:n);
tic; sjt = jtree_compile (snet); t_compile = toc;
printf ("\nsynthetic network: %d variables, %d cliques of 2^[%s] cells, compiled in %.2f s\n", n, ...
        numel (sjt.cliques), strtrim (sprintf ("%.1f ", log2 (cellfun (@(c) prod (syn.sizes(c)), sjt.cliques)))), t_compile);

## the plain-Octave tree on the same cliques (which it takes sorted)
pjt.cliques = cellfun (@sort, sjt.cliques, "uniformoutput", false);
pjt.parent = sjt.parent;
pjt.order = find (sjt.parent == 0);
while (numel (pjt.order) < numel (sjt.cliques))
  pjt.order = [pjt.order, setdiff(find (ismember (sjt.parent, pjt.order)), pjt.order)];
endwhile
pjt.sep = cell (size (sjt.cliques));
for c = find (sjt.parent)
  pjt.sep{c} = intersect (sjt.cliques{c}, sjt.cliques{sjt.parent(c)});
endfor
cells = cellfun (@(c) prod (syn.sizes(c)), sjt.cliques);
for k = 1:n
  holds = find (cellfun (@(c) all (ismember (syn.cpts{k}.domain, c)), sjt.cliques));
  [~, i] = min (cells(holds));
  pjt.assign(k) = holds(i);
  holds = find (cellfun (@(c) any (c == k), sjt.cliques));
  [~, i] = min (cells(holds));
  pjt.home(k) = holds(i);
endfor
tic; pl = jt_plain_prepare (syn, pjt); t_plain = toc;
printf ("plain Octave's preparation of the same tree: %.2f s\n", t_plain);

rand ("state", 9);
queries = jt_random_queries (syn, 4, 6);
gap = 0;
best = [Inf Inf];
for trial = 1:3
  tic;
  for q = 1:rows (queries)
    a = jtree_propagate (sjt, queries(q, :));
  endfor
  best(1) = min (best(1), toc / rows (queries));
  tic;
  for q = 1:rows (queries)
    b = jt_plain_propagate (pl, queries(q, :), false);
  endfor
  best(2) = min (best(2), toc / rows (queries));
  gap = max (gap, max (abs ([a{:}](:) - vertcat (b{:}))));
endfor
printf ("one propagation, best of 3: engine %.3f s, plain Octave %.3f s (ratio %.3f); posteriors differ by %.1e\n", ...
        best, best(1) / best(2), gap);
