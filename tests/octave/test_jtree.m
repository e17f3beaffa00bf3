% SPDX-License-Identifier: BSD-3-Clause

## The inference engine (jtree_compile, jtree_propagate, jtree_marginal) on
## networks built here, against enumeration of the joint table: posteriors
## and log P(e), the most probable explanation, soft evidence, batches,
## impossible evidence, evidence changed between calls, joint posteriors,
## the compiled tree's structure, and bad input.

%!shared nets, tags
%! asia = net_fixture ("asia");
%! r9 = net_fixture ("random", 9, 3, 3, 3);
%! nets = {asia, net_fixture("random", 5, 1, 2, 2), r9, net_fixture("random", 12, 2, 4, 3), ...
%!         net_fixture("shuffled", r9, 5), net_fixture("shuffled", asia, 6), ...
%!         net_fixture("markov", 8, 12, 4), ...
%!         net_fixture("parts", asia, net_fixture ("random", 4, 8, 2, 2), net_fixture ("random", 3, 9, 2, 3)), ...
%!         net_fixture("parts", net_fixture ("markov", 4, 5, 9), net_fixture ("markov", 5, 7, 10))};
%! tags = {"asia", "random 5", "random 9", "random 12", "shuffled random 9", "shuffled asia", ...
%!         "markov 8", "three parts", "markov in two parts"};

%!function d = gap (a, b)
%!  d = max (abs (cell2mat (a) - cell2mat (b))(:));
%!endfunction

## the number of connected parts of a network's graph
%!function k = components (net)
%!  n = numel (net.sizes);
%!  adj = logical (eye (n));
%!  for f = 1:numel (net.factors)
%!    adj(net.factors{f}.domain, net.factors{f}.domain) = true;
%!  endfor
%!  reach = adj;
%!  do
%!    before = reach;
%!    reach = (double (reach) * double (adj)) > 0;
%!  until (isequal (reach, before))
%!  k = rows (unique (reach, "rows"));
%!endfunction

## Evidence rows for a network: none, forward samples (possible on every
## network: the Markov ones are positive), and NaN for unobserved.
%!function e = cases_of (net)
%!  n = numel (net.sizes);
%!  if (strcmp (net.kind, "bayes"))
%!    e = [zeros(1, n); ref_sample(net, 4, 0.3, n)];
%!  else
%!    rand ("state", n);
%!    seen = rand (3, n) < 0.3;
%!    e = [zeros(1, n); seen .* ceil(rand (3, n) .* net.sizes)];
%!  endif
%!  e(end, e(end, :) == 0) = NaN;
%!endfunction

## ---- posteriors and log P(e) -------------------------------------------------
%!test
%! for t = 1:numel (nets)
%!   net = nets{t};
%!   jt = jtree_compile (net);
%!   E = cases_of (net);
%!   for k = 1:rows (E)
%!     [want, wl] = ref_joint (net, E(k, :));
%!     [post, lnpe] = jtree_propagate (jt, E(k, :));
%!     assert (size (post), [1, numel(net.sizes)]);
%!     assert (cellfun (@columns, post), net.sizes);
%!     assert (gap (post, want) < 1e-12, "%s, case %d: posteriors off by %g", tags{t}, k, gap (post, want));
%!     assert (abs (lnpe - wl) < 1e-12, "%s, case %d: log P(e) off by %g", tags{t}, k, lnpe - wl);
%!   endfor
%! endfor

## an observed variable's posterior is its state; P(e) by hand on the chest
## clinic: P(asia = yes) = 0.01
%!test
%! jt = jtree_compile (nets{1});
%! post = jtree_propagate (jt, [1 0 0 0 0 0 0 2]);
%! assert (post{1}, [1 0]);
%! assert (post{8}, [0 1]);
%! [~, lnpe] = jtree_propagate (jt, [1 0 0 0 0 0 0 0]);
%! assert (lnpe, log (0.01), 1e-14);

## every heuristic and a given elimination order build a tree that answers
## the same
%!test
%! for t = [3 5 7 8]
%!   net = nets{t};
%!   E = cases_of (net);
%!   [want, wl] = ref_joint (net, E(2, :));
%!   n = numel (net.sizes);
%!   rand ("state", t);
%!   opts = {{"heuristic", "minfill"}, {"heuristic", "wminfill"}, {"heuristic", "minweight"}, ...
%!           {"heuristic", "minsize"}, {"heuristic", "best"}, {"order", n:-1:1}, {"order", randperm(n)}};
%!   for o = 1:numel (opts)
%!     jt = jtree_compile (net, opts{o}{:});
%!     [post, lnpe] = jtree_propagate (jt, E(2, :));
%!     assert (gap (post, want) < 1e-12, "%s, option %d", tags{t}, o);
%!     assert (lnpe, wl, 1e-12);
%!   endfor
%! endfor

## ---- the compiled tree -------------------------------------------------------
## cliques of distinct variables (in their tables' order), a forest whose
## every variable's cliques are connected
## (running intersection), every factor inside a clique, and the figures
## it reports agree with its cliques
%!test
%! for t = 1:numel (nets)
%!   net = nets{t};
%!   jt = jtree_compile (net);
%!   n = numel (net.sizes);
%!   c = numel (jt.cliques);
%!   assert (jt.names, net.names);
%!   assert (jt.states, net.states);
%!   assert (jt.sizes, net.sizes);
%!   assert (all (cellfun (@(q) numel (unique (q)) == numel (q), jt.cliques)));
%!   assert (isempty (setxor ([jt.cliques{:}], 1:n)));
%!   assert (size (jt.parent), [1 c]);
%!   ## parents lead to a root without a cycle
%!   for q = 1:c
%!     p = q;
%!     for step = 1:c
%!       if (p == 0) break; endif
%!       p = jt.parent(p);
%!     endfor
%!     assert (p == 0, "%s: clique %d does not reach a root", tags{t}, q);
%!   endfor
%!   ## running intersection: the cliques holding v and their tree edges
%!   ## form one subtree (exactly one of them has its parent without v)
%!   for v = 1:n
%!     holds = find (cellfun (@(q) any (q == v), jt.cliques));
%!     tops = 0;
%!     for q = holds
%!       tops += (jt.parent(q) == 0 || ! any (jt.cliques{jt.parent(q)} == v));
%!     endfor
%!     assert (tops == 1, "%s: variable %d's cliques are not connected", tags{t}, v);
%!   endfor
%!   for f = 1:numel (net.factors)
%!     d = net.factors{f}.domain;
%!     assert (any (cellfun (@(q) all (ismember (d, q)), jt.cliques)));
%!   endfor
%!   cells = cellfun (@(q) prod (net.sizes(q)), jt.cliques);
%!   assert (jt.total_cells, sum (cells));
%!   assert (jt.largest_clique, max (cells));
%!   assert (jt.treewidth, max (cellfun (@numel, jt.cliques)) - 1);
%!   assert (jt.bytes >= 8 * sum (cells));
%! endfor

## a network in several parts is a forest with one root per part, and its
## log P(e) the sum of the parts' (a Markov part's total is not 1)
%!test
%! jt = jtree_compile (nets{8});
%! assert (nnz (jt.parent == 0), components (nets{8}));
%! assert (components (nets{8}) >= 3);
%! e = [1 0 0 0 0 0 1 0, 0 2 0 0, 0 0 1];
%! [~, want] = ref_joint (nets{8}, e);
%! [~, l] = jtree_propagate (jt, e);
%! assert (l, want, 1e-12);
%! [~, la] = ref_joint (nets{1}, e(1:8));
%! [~, lr] = ref_joint (net_fixture ("random", 4, 8, 2, 2), e(9:12));
%! [~, ls] = ref_joint (net_fixture ("random", 3, 9, 2, 3), e(13:15));
%! assert (l, la + lr + ls, 1e-12);
%! jt = jtree_compile (nets{9});
%! assert (nnz (jt.parent == 0), 2);
%! assert (components (nets{9}), 2);
%! [~, l] = jtree_propagate (jt, zeros (1, 9));
%! [~, l1] = ref_joint (net_fixture ("markov", 4, 5, 9), zeros (1, 4));
%! [~, l2] = ref_joint (net_fixture ("markov", 5, 7, 10), zeros (1, 5));
%! assert (l, l1 + l2, 1e-12);

## ---- the most probable explanation ------------------------------------------
%!test
%! for t = 1:numel (nets)
%!   net = nets{t};
%!   jt = jtree_compile (net);
%!   E = cases_of (net);
%!   for k = 1:rows (E)
%!     [~, ~, want, wl] = ref_joint (net, E(k, :));
%!     [mpe, lnp] = jtree_propagate (jt, E(k, :), "max");
%!     assert (isequal (mpe, want), "%s, case %d: MPE %s, enumeration %s", tags{t}, k, mat2str (mpe), mat2str (want));
%!     assert (abs (lnp - wl) < 1e-12, "%s, case %d: log P(mpe, e) off by %g", tags{t}, k, lnp - wl);
%!   endfor
%! endfor

## The documented rule for equal maxima, from the joint table: clique by
## clique from each root outwards, the first largest cell in storage order
## (the clique's variables in jt.cliques' order, the first fastest) of the clique's
## max-marginal among the cells that agree with the states already chosen.
%!function x = tie_rule (jt, J, n)
%!  x = zeros (1, n);
%!  todo = find (jt.parent == 0);
%!  while (! isempty (todo))
%!    c = todo(1);
%!    todo(1) = [];
%!    q = jt.cliques{c};
%!    m = J;
%!    for d = setdiff (1:n, q)
%!      m = max (m, [], d);
%!    endfor
%!    m = reshape (permute (m, [q, setdiff(1:n, q)]), [jt.sizes(q) 1]);
%!    for j = find (x(q))
%!      idx = repmat ({':'}, 1, numel (q));
%!      idx{j} = setdiff (1:jt.sizes(q(j)), x(q(j)));
%!      m(idx{:}) = -Inf;
%!    endfor
%!    [~, at] = max (m(:));
%!    sub = cell (1, max (2, numel (q)));
%!    [sub{:}] = ind2sub ([jt.sizes(q) 1], at);
%!    x(q) = [sub{1:numel(q)}];
%!    todo = [todo, find(jt.parent == c)];
%!  endwhile
%!endfunction

## Ties: b copies (or negates) a fair a and c copies b, so every clique has
## two best cells; then random networks whose CPT columns are fair or
## certain (every cell 0, 1/2 or 1: products exact), full of equal maxima.
## The answer is a joint maximum, the one the rule picks, on every tree.
%!test
%! st = repmat ({{"s0", "s1"}}, 1, 3);
%! tied = {};
%! for flip = {eye(2), [0 1; 1 0]}
%!   T = {[0.5; 0.5], flip{1}, flip{1}};
%!   f = cellfun (@(d, t) struct ("domain", d, "sizes", [2 2](1:numel (d)), "T", t), {1, [2 1], [3 2]}, T, "uniformoutput", false);
%!   tied{end + 1} = struct ("kind", "bayes", "name", "", "names", {{"a", "b", "c"}}, "states", {st}, "sizes", [2 2 2], ...
%!                           "factors", {f}, "parents", {{zeros(1, 0), 1, 2}}, "cpt", 1:3);
%! endfor
%! for seed = 1:4
%!   net = net_fixture ("random", 9, 30 + seed, 2, 2);
%!   rand ("state", seed);
%!   for v = 1:9
%!     r = net.factors{net.cpt(v)};
%!     T = reshape (r.T, 2, []);
%!     for j = 1:columns (T)
%!       T(:, j) = {[0.5; 0.5], [0.5; 0.5], [1; 0], [0; 1]}{randi(4)};
%!     endfor
%!     net.factors{net.cpt(v)}.T = reshape (T, size (r.T));
%!   endfor
%!   tied{end + 1} = net_fixture ("shuffled", net, seed);
%! endfor
%! for t = 1:numel (tied)
%!   net = tied{t};
%!   n = numel (net.sizes);
%!   [~, ~, ~, wl, J] = ref_joint (net, zeros (1, n));
%!   for o = {{}, {"order", n:-1:1}, {"heuristic", "minsize"}}
%!     jt = jtree_compile (net, o{1}{:});
%!     [x, lnp] = jtree_propagate (jt, zeros (1, n), "max");
%!     assert (lnp, wl, 1e-15);
%!     assert (log (J(num2cell (x){:})), wl, 1e-15);
%!     want = tie_rule (jt, J, n);
%!     assert (isequal (x, want), "network %d: %s, the rule gives %s", t, mat2str (x), mat2str (want));
%!     assert (jtree_propagate (jt, zeros (1, n), "max"), x);
%!   endfor
%! endfor

## ---- soft evidence -----------------------------------------------------------
## random likelihoods on a third of the variables against enumeration; a
## likelihood of ones is no evidence, an indicator is hard evidence
%!test
%! rand ("state", 11);
%! for t = [1 3 5 7 8]
%!   net = nets{t};
%!   n = numel (net.sizes);
%!   jt = jtree_compile (net);
%!   soft = cell (1, n);
%!   for v = find (rand (1, n) < 0.35)
%!     soft{v} = rand (1, net.sizes(v)) * 2;
%!   endfor
%!   [want, wl] = ref_joint (net, soft);
%!   [post, lnpe] = jtree_propagate (jt, soft);
%!   assert (gap (post, want) < 1e-12, tags{t});
%!   assert (lnpe, wl, 1e-12);
%!   E = cases_of (net)(2, :);
%!   [hp, hl] = jtree_propagate (jt, E);
%!   soft = cell (1, n);
%!   for v = find (E)
%!     soft{v} = double ((1:net.sizes(v)) == E(v));
%!   endfor
%!   soft{find (! E, 1)} = ones (net.sizes(find (! E, 1)), 1);   # a column is a vector too
%!   v = find (E, 1);
%!   named = soft;
%!   named{v} = net.states{v}{E(v)};                             # a state name is hard evidence
%!   assert (jtree_propagate (jt, named), jtree_propagate (jt, soft));
%!   [sp, sl] = jtree_propagate (jt, soft);
%!   assert (gap (sp, hp) < 1e-14);
%!   assert (sl, hl, 1e-14);
%! endfor

## a zero likelihood that leaves nothing possible is impossible evidence
%!error id=potable:jtree_propagate:impossibleEvidence jtree_propagate (jtree_compile (net_fixture ("asia")), {[], [], [0 0], [], [], [], [], []})

## ---- batches -----------------------------------------------------------------
## a batch gives each case what a single call gives, sum and max
%!test
%! for t = [1 4 5 7 8]
%!   net = nets{t};
%!   jt = jtree_compile (net);
%!   E = cases_of (net);
%!   [post, lnpe] = jtree_propagate (jt, E);
%!   [mpe, lnp] = jtree_propagate (jt, E, "max");
%!   assert (size (lnpe), [rows(E) 1]);
%!   assert (size (mpe), size (E));
%!   for k = 1:rows (E)
%!     [p1, l1] = jtree_propagate (jt, E(k, :));
%!     assert (cellfun (@(p) p(k, :), post, "uniformoutput", false), p1);
%!     assert (lnpe(k), l1);
%!     [m1, q1] = jtree_propagate (jt, E(k, :), "max");
%!     assert (mpe(k, :), m1);
%!     assert (lnp(k), q1);
%!   endfor
%! endfor

## [] is one case with nothing observed
%!test
%! jt = jtree_compile (nets{1});
%! [post, lnpe] = jtree_propagate (jt, []);
%! [p0, l0] = jtree_propagate (jt, zeros (1, 8));
%! assert (post, p0);
%! assert (lnpe, l0);

## ---- impossible evidence -----------------------------------------------------
## tub = yes with either = no contradicts either = tub or lung: an error
## alone, a NaN row with one warning in a batch (however many such rows),
## the other rows as single calls give them
%!test
%! jt = jtree_compile (nets{1});
%! bad = [0 0 1 0 0 2 0 0];
%! try
%!   jtree_propagate (jt, bad);
%!   error ("no error");
%! catch err
%!   assert (strncmp (err.identifier, "potable:jtree_propagate:", 24), err.identifier);
%!   assert (! isempty (regexpi (err.message, "impossible|probability 0", "once")), err.message);
%! end_try_catch
%! try
%!   jtree_propagate (jt, bad, "max");
%!   error ("no error");
%! catch err
%!   assert (strncmp (err.identifier, "potable:jtree_propagate:", 24), err.identifier);
%! end_try_catch
%! E = [1 0 0 0 0 0 1 1; bad; 0 1 0 0 0 0 0 0; bad];
%! for how = {{}, {"max"}}
%!   lastwarn ("");
%!   out = evalc ("[a, l] = jtree_propagate (jt, E, how{1}{:});");
%!   assert (numel (strfind (out, "warning: jtree_propagate")) == 1, out);
%!   [~, id] = lastwarn ();
%!   assert (strncmp (id, "potable:jtree_propagate:", 24), id);
%!   assert (isnan (l([2 4])) | l([2 4]) == -Inf);
%!   [a1, l1] = jtree_propagate (jt, E(3, :), how{1}{:});
%!   assert (l(3), l1);
%!   if (isempty (how{1}))
%!     assert (all (cellfun (@(p) all (isnan (p([2 4], :))(:)), a)));
%!     assert (cellfun (@(p) p(3, :), a, "uniformoutput", false), a1);
%!   else
%!     assert (all (isnan (a([2 4], :))(:)));
%!     assert (a(3, :), a1);
%!   endif
%! endfor

## ---- evidence changed and retracted between calls ----------------------------
%!test
%! net = nets{4};
%! jt = jtree_compile (net);
%! E = ref_sample (net, 3, 0.5, 21);
%! seq = [1 2 0 3 1 0 2];             # 0: nothing observed
%! first = {};
%! for s = seq
%!   if (s)
%!     e = E(s, :);
%!   else
%!     e = zeros (1, numel (net.sizes));
%!   endif
%!   [post, lnpe] = jtree_propagate (jt, e);
%!   [want, wl] = ref_joint (net, e);
%!   assert (gap (post, want) < 1e-12);
%!   assert (lnpe, wl, 1e-12);
%!   if (s && numel (first) < s)
%!     first{s} = post;
%!   elseif (s)
%!     assert (post, first{s});       # the same bits as the first time
%!   endif
%! endfor

## ---- joint posteriors --------------------------------------------------------
## in one clique, across cliques, in the caller's order, one variable, and
## across the parts of a forest: against the joint table
%!test
%! for t = [1 3 5 8 9]
%!   net = nets{t};
%!   jt = jtree_compile (net);
%!   n = numel (net.sizes);
%!   e = cases_of (net)(2, :);
%!   [post, ~, ~, ~, J] = ref_joint (net, e);
%!   far = [jt.cliques{1}(1), jt.cliques{end}(end)];
%!   for vars = {jt.cliques{1}, fliplr(jt.cliques{1}), far, 2, [n 1 3], [1 n]}
%!     v = unique (vars{1}, "stable");
%!     p = jtree_marginal (jt, e, v);
%!     assert (p.domain, v);
%!     assert (p.sizes, net.sizes(p.domain));
%!     want = J;
%!     for d = setdiff (1:n, v)
%!       want = sum (want, d);
%!     endfor
%!     [~, order] = sort (p.domain);
%!     got = reshape (p.T, [p.sizes 1]);
%!     if (numel (v) > 1)
%!       got = permute (got, order);
%!     endif
%!     want = want(:) / sum (want(:));
%!     assert (max (abs (got(:) - want)) < 1e-12, "%s: vars %s", tags{t}, mat2str (v));
%!   endfor
%!   p = jtree_marginal (jt, e, 2);
%!   assert (p.T(:), post{2}(:), 1e-14);
%!   assert (jtree_marginal (jt, e, net.names([n 1])), jtree_marginal (jt, e, [n 1]));
%! endfor

## ---- queries change neither the tree nor the network -------------------------
## compared with a second compile and a second build, not with copies that
## might share the same buffers
%!test
%! net = net_fixture ("shuffled", net_fixture ("random", 9, 3, 3, 3), 5);
%! jt = jtree_compile (net);
%! E = ref_sample (net, 3, 0.4, 2);
%! jtree_propagate (jt, E);
%! jtree_propagate (jt, E, "max");
%! jtree_propagate (jt, E(1, :));
%! soft = cell (1, 9);  soft{2} = [0.2 0.5 0.1](1:net.sizes(2));
%! jtree_propagate (jt, soft);
%! jtree_marginal (jt, E(1, :), [1 5]);
%! try
%!   jtree_propagate (jt, [E(1, 1:8), 99]);
%! end_try_catch
%! assert (isequal (jt, jtree_compile (net_fixture ("shuffled", net_fixture ("random", 9, 3, 3, 3), 5))));
%! assert (isequal (net, net_fixture ("shuffled", net_fixture ("random", 9, 3, 3, 3), 5)));
%! assert (isequal (E, ref_sample (net, 3, 0.4, 2)));

## ---- the memory budget -------------------------------------------------------
## refused before allocating, quoting the need and the budget; a budget of
## exactly the need is enough
%!test
%! jt = jtree_compile (nets{4});
%! try
%!   jtree_compile (nets{4}, "budget", 100);
%!   error ("no error");
%! catch err
%!   assert (err.identifier, "potable:jtree_compile:budget");
%!   assert (! isempty (strfind (err.message, "100")), err.message);
%!   need = str2double (regexp (err.message, "(\\d+) bytes", "tokens", "once"){1});
%! end_try_catch
%! assert (need >= 8 * jt.total_cells);
%! assert (jtree_compile (nets{4}, "budget", need), jt);
%! try
%!   jtree_compile (nets{4}, "budget", need - 1);
%!   error ("no error");
%! catch err
%!   assert (err.identifier, "potable:jtree_compile:budget");
%! end_try_catch

## ---- bad input ---------------------------------------------------------------
## each an error of the function that was called, with its own identifier
%!test
%! net = nets{1};
%! jt = jtree_compile (net);
%! nomarkov = rmfield (net, "factors");
%! wrongsize = net;  wrongsize.factors{3}.T = wrongsize.factors{3}.T(1:3);
%! outside = net;  outside.factors{2}.domain = 9;
%! soft = cell (1, 8);
%! bad = {
%!   "jtree_compile", {}
%!   "jtree_compile", {42}
%!   "jtree_compile", {nomarkov}
%!   "jtree_compile", {wrongsize}
%!   "jtree_compile", {outside}
%!   "jtree_compile", {net, "heuristic", "fewest"}
%!   "jtree_compile", {net, "heuristic"}
%!   "jtree_compile", {net, "order", [1 2 3]}
%!   "jtree_compile", {net, "order", [1 1 2 3 4 5 6 7]}
%!   "jtree_compile", {net, "order", [0 1 2 3 4 5 6 7]}
%!   "jtree_compile", {net, "budget", -1}
%!   "jtree_compile", {net, "colour", 1}
%!   "jtree_propagate", {jt}
%!   "jtree_propagate", {net, zeros(1, 8)}
%!   "jtree_propagate", {jt, zeros(1, 7)}
%!   "jtree_propagate", {jt, [3 0 0 0 0 0 0 0]}
%!   "jtree_propagate", {jt, [-1 0 0 0 0 0 0 0]}
%!   "jtree_propagate", {jt, [1.5 0 0 0 0 0 0 0]}
%!   "jtree_propagate", {jt, [Inf 0 0 0 0 0 0 0]}
%!   "jtree_propagate", {jt, int32([1 0 0 0 0 0 0 0])}
%!   "jtree_propagate", {jt, "asia"}
%!   "jtree_propagate", {jt, zeros(1, 8), "min"}
%!   "jtree_propagate", {jt, cell(1, 7)}
%!   "jtree_propagate", {jt, [soft(1:2), {[1 2 3]}, soft(4:8)]}
%!   "jtree_propagate", {jt, [soft(1:2), {[1 -2]}, soft(4:8)]}
%!   "jtree_propagate", {jt, [soft(1:2), {[1 NaN]}, soft(4:8)]}
%!   "jtree_propagate", {jt, [soft(1:2), {{1, 2}}, soft(4:8)]}
%!   "jtree_propagate", {jt, [soft(1:2), {"maybe"}, soft(4:8)]}
%!   "jtree_marginal", {jt, zeros(1, 8)}
%!   "jtree_marginal", {jt, zeros(1, 8), 9}
%!   "jtree_marginal", {jt, zeros(1, 8), 0}
%!   "jtree_marginal", {jt, zeros(1, 8), [1 1]}
%!   "jtree_marginal", {jt, zeros(1, 8), "nosuch"}
%!   "jtree_marginal", {jt, [0 0 1 0 0 2 0 0], 1}
%! };
%! for k = 1:rows (bad)
%!   [f, args] = bad{k, :};
%!   try
%!     feval (f, args{:});
%!     error ("test:none", "%s case %d: no error", f, k);
%!   catch err
%!     assert (strncmp (err.identifier, ["potable:" f ":"], numel (f) + 9), ...
%!             "%s case %d: identifier '%s' (%s)", f, k, err.identifier, err.message);
%!   end_try_catch
%! endfor
