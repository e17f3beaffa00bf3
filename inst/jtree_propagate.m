% SPDX-License-Identifier: BSD-3-Clause

% JTREE_PROPAGATE  Posteriors and log P(evidence), or the most probable explanation, in one call.  -*- texinfo -*-
% @deftypefn  {} {[@var{post}, @var{lnpe}] =} jtree_propagate (@var{jt}, @var{evidence})
% @deftypefnx {} {[@var{mpe}, @var{lnp}] =} jtree_propagate (@var{jt}, @var{evidence}, "max")
% Posteriors and log P(evidence), or the most probable explanation, in one call.
%
% @var{jt} is a compiled tree from @code{jtree_compile}.  @var{evidence}
% is one of:
% @itemize
% @item
% a k-by-n matrix of 1-based states, one row per case, 0 or NaN where a
% variable is unobserved (as @code{network_evidence} makes it); @code{[]}
% is one case with nothing observed;
% @item
% a 1-by-n cell for one case: entry i is @code{[]} (nothing), a state name
% of variable i (hard evidence), or a likelihood: a vector of
% @code{@var{jt}.sizes(i)} finite values >= 0 by which that variable's
% states are weighed (soft evidence).
% @end itemize
%
% Each case is one propagation over the compiled tables: the prior clique
% tables are copied, the evidence is entered into one clique per observed
% variable, messages are collected towards the roots and (for the sum)
% distributed back, all in compiled code.  Every message is divided by its
% own total (its maximum for @qcode{"max"}) and the logarithm of that scale
% is added to the result, so nothing underflows and @var{lnpe} stays
% accurate far below the smallest double (a network of thousands of
% observed variables).  Changing or retracting evidence between calls costs
% nothing beyond the propagation: the prior tables are never changed.  The
% work tables of a propagation are kept for the next call where they take
% at most an eighth of the physical memory (128 MiB in a 32-bit
% process), so that a loop of calls does not fault fresh memory in each
% time, and with them the walks over the tables, made once for a loop of
% calls on one tree; @code{clear jtree_propagate} gives them back.
%
% The sum gives @var{post}, a 1-by-n cell whose entry i is k-by-(states of
% i), each row the posterior of variable i in that case, and @var{lnpe},
% k-by-1, the natural logarithm of P(evidence).  With @qcode{"max"} the
% result is @var{mpe}, k-by-n, the state of every variable in the most
% probable explanation (the observed ones keep their states), and
% @var{lnp}, k-by-1, the natural logarithm of P(mpe, evidence).  Of equal
% maxima the lowest state wins: the states are chosen clique by clique
% from each root outwards, each clique taking its first largest cell in
% storage order (its first variable fastest) among those agreeing with the
% states already chosen, so that results are the same on every run and
% machine.
%
% Evidence of probability 0 is an error @code{impossibleEvidence} that
% lists the observed variables; in a batch of more than one case that
% case's row of every result is NaN instead, with one warning
% @code{potable:jtree_propagate:impossibleEvidence} for the whole call.
% Neither @var{jt} nor the evidence is ever changed.
%
% Errors (identifier @code{potable:jtree_propagate:@var{reason}}):
% @code{badTree} (not a compiled tree, or one whose sizes, cliques, parents
% or prior were edited); @code{badEvidence} (not a matrix with one column per variable,
% nor a cell of one entry per variable); @code{badState} (a state that is
% not a whole number from 1 to the variable's states);
% @code{unknownState} (a state name the variable does not have);
% @code{badLikelihood} (of the wrong length, negative, NaN or infinite);
% @code{badMode}; @code{impossibleEvidence}; @code{nargin};
% @code{nargout}.
%
% @example
% @group
% [post, lnpe] = jtree_propagate (jt, [0 0 0 2]);  # wet = yes
% post@{3@}                                      # P(rain | wet)
%   @result{} 0.2921   0.7079
% @end group
% @end example
%
% @seealso{jtree_compile, jtree_marginal}
% @end deftypefn

%!shared net, jt, J
%! ## cloudy, sprinkler, rain, wet grass; wet's table over (rain, wet, sprinkler)
%! f{1} = struct ("domain", 1, "sizes", 2, "T", [0.5; 0.5]);
%! f{2} = struct ("domain", [2 1], "sizes", [2 2], "T", [0.5 0.5; 0.9 0.1]');
%! f{3} = struct ("domain", [3 1], "sizes", [2 2], "T", [0.8 0.2; 0.2 0.8]');
%! W = zeros (2, 2, 2); W(:, 2, 1) = [0 0.9]; W(:, 2, 2) = [0.9 0.99]; W(:, 1, :) = 1 - W(:, 2, :);
%! f{4} = struct ("domain", [3 4 2], "sizes", [2 2 2], "T", W);
%! yn = {"no", "yes"};
%! net = struct ("kind", "bayes", "name", "sprinkler", "names", {{"cloudy", "sprinkler", "rain", "wet"}}, ...
%!               "states", {{yn, yn, yn, yn}}, "sizes", [2 2 2 2], "factors", {f}, ...
%!               "parents", {{[], 1, 1, [2 3]}}, "cpt", 1:4);
%! jt = jtree_compile (net);
%! ## the joint J(c, s, r, w) by enumeration
%! J = zeros (2, 2, 2, 2);
%! for c = 1:2, for s = 1:2, for r = 1:2, for w = 1:2
%!   J(c, s, r, w) = f{1}.T(c) * f{2}.T(s, c) * f{3}.T(r, c) * W(r, w, s);
%! end, end, end, end

## posteriors and ln P(e) against enumeration, for several cases in one call
%!test
%! E = [0 0 0 0; 0 0 0 2; 1 0 0 2; 0 2 NaN 1; 2 1 2 2];
%! [post, lnpe] = jtree_propagate (jt, E);
%! assert (size (post), [1 4]);
%! for i = 1:rows (E)
%!   K = J;
%!   for v = 1:4
%!     if E(i, v) > 0, idx = repmat ({":"}, 1, 4); idx{v} = 3 - E(i, v); K(idx{:}) = 0; end
%!   end
%!   assert (lnpe(i), log (sum (K(:))), 1e-14);
%!   for v = 1:4
%!     m = K; for d = setdiff (1:4, v), m = sum (m, d); end
%!     assert (post{v}(i, :), m(:)' / sum (K(:)), 1e-14);
%!   end
%! end

## soft and named evidence in a cell; a likelihood weighs the states
%!test
%! [post, lnpe] = jtree_propagate (jt, {[], [], [0.3 0.6], "yes"});
%! L = reshape ([0.3 0.6], 1, 1, 2);
%! K = J .* L; K(:, :, :, 1) = 0;
%! assert (lnpe, log (sum (K(:))), 1e-14);
%! assert (post{1}, squeeze (sum (sum (sum (K, 2), 3), 4))' / sum (K(:)), 1e-14);
%! assert (jtree_propagate (jt, {[], [], [], "yes"}), jtree_propagate (jt, [0 0 0 2]));

## max: the joint maximum and its probability; ties to the lowest states
%!test
%! [mpe, lnp] = jtree_propagate (jt, [0 0 0 2; 0 0 0 0], "max");
%! K = J; K(:, :, :, 1) = 0;
%! [m, at] = max (K(:)); [c, s, r, w] = ind2sub ([2 2 2 2], at);
%! assert (mpe(1, :), [c s r w]);
%! assert (lnp(1), log (m), 1e-14);
%! assert (lnp(2), log (max (J(:))), 1e-14);
%!test
%! flat = net;
%! for i = 1:4, flat.factors{i}.T(:) = 0.5; end
%! assert (jtree_propagate (jtree_compile (flat), [], "max"), [1 1 1 1]);

## impossible evidence: an error for one case, a NaN row and a warning in a batch
%!error id=potable:jtree_propagate:impossibleEvidence jtree_propagate (jt, [0 1 1 2])
%!error <probability 0 .*'sprinkler' = 1, 'rain' = 1, 'wet' = 2> jtree_propagate (jt, [0 1 1 2])
%!warning id=potable:jtree_propagate:impossibleEvidence jtree_propagate (jt, [0 1 1 2; 0 0 0 2]);
%!test
%! warning ("off", "potable:jtree_propagate:impossibleEvidence", "local");
%! [post, lnpe] = jtree_propagate (jt, [0 0 0 2; 0 1 1 2]);
%! assert (isnan (lnpe'), [false true]);
%! assert (all (isnan (post{1}(2, :))));
%! assert (post{1}(1, :), jtree_propagate (jt, [0 0 0 2]){1});
%! [mpe, lnp] = jtree_propagate (jt, [0 1 1 2; 0 0 0 2], "max");
%! assert (isnan (mpe(1, :)));

## the compiled tree is never changed
%!test
%! jt0 = jt;
%! jtree_propagate (jt, [1 2 1 2]);
%! assert (isequal (jt, jt0));

## checks
%!error id=potable:jtree_propagate:badTree jtree_propagate (net, [0 0 0 0])
%!error id=potable:jtree_propagate:badTree jtree_propagate (setfield (jt, "prior", jt.prior(1:end-1)), [0 0 0 0])
%!error id=potable:jtree_propagate:badTree jtree_propagate (setfield (jt, "cliques", jt.cliques(2:end)), [0 0 0 0])
%!error <jt's parents> jtree_propagate (setfield (jt, "parent", fliplr (jt.parent)), [0 0 0 0])
%!error id=potable:jtree_propagate:badEvidence jtree_propagate (jt, [0 0 0])
%!error id=potable:jtree_propagate:badEvidence jtree_propagate (jt, {[], 1})
%!error id=potable:jtree_propagate:badEvidence jtree_propagate (jt, int8 ([0 0 0 1]))
%!error id=potable:jtree_propagate:badState jtree_propagate (jt, [0 3 0 0])
%!error id=potable:jtree_propagate:badState jtree_propagate (jt, [0 0 1.5 0])
%!error <state -1 of variable 'rain' \(case 2\)> jtree_propagate (jt, [0 0 0 0; 0 0 -1 0])
%!error id=potable:jtree_propagate:unknownState jtree_propagate (jt, {[], "maybe", [], []})
%!error id=potable:jtree_propagate:badLikelihood jtree_propagate (jt, {[], [], [1 2 3], []})
%!error id=potable:jtree_propagate:badLikelihood jtree_propagate (jt, {[], [], [1 -2], []})
%!error id=potable:jtree_propagate:badLikelihood jtree_propagate (jt, {[], [], [1 NaN], []})
%!error id=potable:jtree_propagate:badMode jtree_propagate (jt, [], "product")
%!error id=potable:jtree_propagate:nargin jtree_propagate (jt)

%!demo
%! f{1} = struct ("domain", 1, "sizes", 2, "T", [0.5; 0.5]);
%! f{2} = struct ("domain", [2 1], "sizes", [2 2], "T", [0.5 0.5; 0.9 0.1]');
%! f{3} = struct ("domain", [3 1], "sizes", [2 2], "T", [0.8 0.2; 0.2 0.8]');
%! W = zeros (2, 2, 2); W(:, 2, 1) = [0 0.9]; W(:, 2, 2) = [0.9 0.99]; W(:, 1, :) = 1 - W(:, 2, :);
%! f{4} = struct ("domain", [3 4 2], "sizes", [2 2 2], "T", W);
%! yn = {"no", "yes"};
%! net = struct ("kind", "bayes", "name", "sprinkler", "names", {{"cloudy", "sprinkler", "rain", "wet"}}, ...
%!               "states", {{yn, yn, yn, yn}}, "sizes", [2 2 2 2], "factors", {f}, ...
%!               "parents", {{[], 1, 1, [2 3]}}, "cpt", 1:4);
%! jt = jtree_compile (net);
%! ## the grass is wet: did it rain, or was it the sprinkler?
%! [post, lnpe] = jtree_propagate (jt, {[], [], [], "yes"});
%! printf ("P(wet) = %.4f\n", exp (lnpe));
%! printf ("P(rain | wet) = %.4f, P(sprinkler | wet) = %.4f\n", post{3}(2), post{2}(2));
%! [mpe, lnp] = jtree_propagate (jt, {[], [], [], "yes"}, "max");
%! printf ("most probable: %s (P = %.4f)\n", strjoin (cellfun (@(s, x) s{x}, jt.states, num2cell (mpe), "UniformOutput", false), ", "), exp (lnp));
