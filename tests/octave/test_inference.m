% SPDX-License-Identifier: BSD-3-Clause

## The inference example on the chest clinic network: Hugin propagation
## through the toolbox and in plain Octave against enumeration of the joint
## table, sum- and max-product.  The logical node "either" puts zeros in
## the clique tables, so separators hold zeros and the 0/0 rule is used.

%!shared net, tbs, pl
%! addpath (fullfile (fileparts (which ("test_inference")), "..", "..", "examples", "inference"));
%! net = asia_network ();
%! jt = jt_compile (net);
%! ## every map kind the example offers, and its default
%! tbs = cellfun (@(k) jt_toolbox_prepare (net, jt, k), {"full", "pattern", "split", "records"}, "uniformoutput", false);
%! tbs{end+1} = jt_toolbox_prepare (net, jt);
%! pl = jt_plain_prepare (net, jt);

%!test
%! ## rows: no evidence; a visitor to Asia with a positive x-ray and
%! ## dyspnoea; evidence on the logical node's parents, then on the node
%! ## itself; evidence on most variables
%! cases = [0 0 0 0 0 0 0 0; 1 0 0 0 0 0 1 1; 0 0 1 2 0 0 0 0; 0 0 0 0 0 2 1 0; 2 1 0 1 1 0 2 1];
%! for k = 1:rows (cases)
%!   for maxprod = [false true]
%!     want = vertcat (jt_brute_force (net, cases(k, :), maxprod){:});
%!     for t = 1:numel (tbs)
%!       assert (vertcat (jt_toolbox_propagate (tbs{t}, cases(k, :), maxprod){:}), want, 1e-14);
%!     endfor
%!     assert (vertcat (jt_plain_propagate (pl, cases(k, :), maxprod){:}), want, 1e-14);
%!   endfor
%! endfor

## brute force is itself right: P(either) from the tables by hand
%!test
%! m = jt_brute_force (net, zeros (1, 8), false);
%! ptub = 0.01 * 0.05 + 0.99 * 0.01;
%! plung = 0.5 * 0.1 + 0.5 * 0.01;
%! assert (m{6}(1), 1 - (1 - ptub) * (1 - plung), 1e-15);

## Decoding after max-product: the traceback's assignment is enumeration's
## most probable one, and its value the joint's maximum, for every map kind
%!test
%! cases = [0 0 0 0 0 0 0 0; 1 0 0 0 0 0 1 1; 0 2 0 0 0 0 1 0; 0 0 0 0 0 2 1 0; 2 1 0 1 1 0 2 1];
%! for k = 1:rows (cases)
%!   [~, joint] = jt_brute_force (net, cases(k, :), true);
%!   [pmax, at] = max (joint(:));
%!   want = cell (1, 8);
%!   [want{:}] = ind2sub (size (joint), at);
%!   for t = 1:numel (tbs)
%!     [~, phi] = jt_toolbox_propagate (tbs{t}, cases(k, :), true);
%!     [x, p] = jt_decode (tbs{t}, phi);
%!     assert (x, [want{:}]);
%!     assert (p, pmax, 1e-14 * pmax);
%!   endfor
%! endfor

## Ties between cliques: B = not A, C = not B, A fair.  Each clique alone
## has two best cells, and the first of each disagrees on B; the traceback
## must fix the second clique at the first's choice.
%!test
%! sizes = [2 2 2];
%! flip = [0 1; 1 0];
%! tied.names = {"a", "b", "c"};
%! tied.sizes = sizes;
%! tied.cpts = {cpt(1, [], sizes, [0.5; 0.5]); cpt(2, 1, sizes, flip); cpt(3, 2, sizes, flip)};
%! jt = jt_compile (tied);
%! assert (numel (jt.cliques), 2);
%! [~, joint] = jt_brute_force (tied, zeros (1, 3), true);
%! for kind = {"full", "pattern", "split", "records"}
%!   tb = jt_toolbox_prepare (tied, jt, kind{1});
%!   [~, phi] = jt_toolbox_propagate (tb, zeros (1, 3), true);
%!   [x, p] = jt_decode (tb, phi);
%!   assert (p, 0.5);
%!   assert (joint(x(1), x(2), x(3)), 0.5);
%! endfor

## cpt puts the table in the sorted domain's layout: P(child | parents)
## read back by the child's and parents' states
%!test
%! sizes = [2 3 4];
%! P = reshape (1:24, [4 2 3]);        # child 3, parents 1 then 2
%! p = cpt (3, [1 2], sizes, P);
%! assert (p.domain, [1 2 3]);
%! assert (p.sizes, [2 3 4]);
%! T = reshape (p.T, [2 3 4]);
%! assert (T(2, 3, 4), P(4, 2, 3));
%! assert (T(1, 2, 3), P(3, 1, 2));
%! assert (permute (T, [3 1 2]), P);

## Conditional tables whose domains list their variables in any order: a
## six-variable network with a loop and state counts 2 to 4, each table's
## domain shuffled (its table permuted to match).  The toolbox's tree of
## every map kind, the plain tree and enumeration of the shuffled network
## all give the posteriors of enumeration over the sorted tables, and the
## toolbox's preparation warns of nothing.
%!test
%! sizes = [2 3 4 2 3 2];
%! family = {1, []; 2, 1; 3, 1; 4, [2 3]; 5, [3 4]; 6, [5 2]};
%! state = rand ("state");
%! rand ("state", 30);
%! sorted.sizes = sizes;
%! shuffled.sizes = sizes;
%! for k = 1:rows (family)
%!   [v, pa] = family{k, :};
%!   P = rand ([sizes([v pa]), 1]) + 0.05;
%!   sorted.cpts{k, 1} = cpt (v, pa, sizes, P ./ sum (P, 1));
%!   d = sorted.cpts{k}.domain;
%!   perm = fliplr (1:numel (d));
%!   if (numel (d) > 2)
%!     perm = perm([2 3 1]);          # neither sorted nor reversed
%!   endif
%!   T = permute (reshape (sorted.cpts{k}.T, [sizes(d), 1, 1]), [perm, numel(perm) + 1:2]);
%!   shuffled.cpts{k, 1} = struct ("domain", d(perm), "sizes", sizes(d(perm)), "T", T(:));
%! endfor
%! rand ("state", state);
%! jt = jt_compile (shuffled);
%! lastwarn ("");
%! tbs = cellfun (@(k) jt_toolbox_prepare (shuffled, jt, k), {"full", "pattern", "split", "records"}, "uniformoutput", false);
%! assert (lastwarn (), "");
%! pl = jt_plain_prepare (shuffled, jt);
%! cases = [0 0 0 0 0 0; 0 0 0 0 3 1; 2 0 4 0 0 0; 0 3 0 2 0 2];
%! for k = 1:rows (cases)
%!   for maxprod = [false true]
%!     want = vertcat (jt_brute_force (sorted, cases(k, :), maxprod){:});
%!     assert (vertcat (jt_brute_force (shuffled, cases(k, :), maxprod){:}), want, 1e-15);
%!     for t = 1:numel (tbs)
%!       assert (vertcat (jt_toolbox_propagate (tbs{t}, cases(k, :), maxprod){:}), want, 1e-14);
%!     endfor
%!     assert (vertcat (jt_plain_propagate (pl, cases(k, :), maxprod){:}), want, 1e-14);
%!   endfor
%! endfor
